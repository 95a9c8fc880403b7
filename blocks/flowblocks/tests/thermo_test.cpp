// The thermo linearisation against the tables of IEC 60584-1 (thermo-
// couples, voltages in mV at whole degrees) and IEC 60751 (Pt100), at the
// ends of each range and inside.
#include <cmath>
#include <cstdlib>

#include "flowfixture.h"

namespace {

class Thermo : public FlowDiagram {
 protected:
  // The values of one channel through the block; its output values.
  std::vector<float> Convert(const std::vector<double>& in, std::vector<std::pair<const char*, const char*>> params) {
    hostsim::Reset();
    hostsim::AddChannel("in", "", in);
    NewDiagram();
    int rd = Block(5001, "rd");
    Choose(rd, {0});
    Set(rd, "PkPckSz", std::to_string(in.size()));
    Set(rd, "PkRepeatM", "4");
    int th = Block(5011, "th");
    for (auto [name, value] : params) Set(th, name, value);
    Connect(rd, 0, th, 0);
    Connect(th, 0, Sink("out"), 0);
    hostsim::RunResult r = diagram_->Run(1);
    EXPECT_TRUE(r.violations.empty());
    const auto& s = diagram_->Sinks()[0];
    return s.values.empty() ? std::vector<float>() : s.values[0];
  }
};

struct Point {
  double celsius;
  double millivolts;
};
struct TypeTable {
  const char* type;  // PkLinThermoType
  const char* name;
  double tolerance;  // °C: the table's rounding to 1 µV and the 0.5 µV taken inward at the ends
  std::vector<Point> points;
};

TEST_F(Thermo, ThermocouplesAgainstTheStandardsTables) {
  const TypeTable tables[] = {
      {"1", "R", 0.35, {{-50, -0.226}, {0, 0}, {100, 0.647}, {250, 1.923}, {500, 4.471}, {1000, 10.506},
                        {1500, 17.451}, {1768.1, 21.103}}},
      {"2", "S", 0.35, {{0, 0}, {100, 0.646}, {250, 1.874}, {500, 4.233}, {1000, 9.587}, {1500, 15.582}}},
      {"3", "B", 0.3, {{250, 0.291}, {500, 1.242}, {700, 2.431}, {1000, 4.834}, {1500, 10.099}, {1820, 13.820}}},
      {"4", "J", 0.1, {{-210, -8.095}, {-100, -4.633}, {0, 0}, {100, 5.269}, {500, 27.393}, {760, 42.919},
                       {1000, 57.953}, {1200, 69.553}}},
      {"5", "T", 0.1, {{-200, -5.603}, {-100, -3.379}, {0, 0}, {100, 4.279}, {200, 9.288}, {400, 20.872}}},
      {"6", "E", 0.1, {{-200, -8.825}, {-100, -5.237}, {0, 0}, {100, 6.319}, {500, 36.999}, {1000, 76.373}}},
      {"7", "K", 0.1, {{-200, -5.891}, {-100, -3.554}, {0, 0}, {100, 4.096}, {500, 20.644}, {1000, 41.276},
                       {1372, 54.886}}},
      {"8", "N", 0.15, {{-200, -3.990}, {-100, -2.407}, {0, 0}, {100, 2.774}, {500, 16.748}, {1000, 36.256},
                       {1300, 47.513}}},
  };
  for (const TypeTable& t : tables) {
    // The packet carries float32 values: a voltage exactly at a range's
    // end may round to just beyond it, so the ends are taken 0.5 µV inside.
    std::vector<double> volts;
    for (size_t i = 0; i < t.points.size(); ++i) {
      const double inward = i == 0 ? 0.0005 : i + 1 == t.points.size() ? -0.0005 : 0;
      volts.push_back((t.points[i].millivolts + inward) / 1000.0);
    }
    // Reference junction at 0 °C: the voltage is the table's.
    std::vector<float> got = Convert(volts, {{"PkLinThermoType", t.type}, {"PkLinOffsConst", "0"}});
    ASSERT_EQ(got.size(), t.points.size()) << t.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i], t.points[i].celsius, t.tolerance) << t.name << " at " << t.points[i].millivolts << " mV";
    }
  }
}

// A reference junction away from 0 °C for every thermocouple type: the
// voltage measured is the table's at the hot junction less the table's at
// the reference, and the block adds the reference back through its own
// reference function.
TEST_F(Thermo, ReferenceJunctionsAgainstTheStandardsTables) {
  struct Pair {
    const char* type;
    const char* name;
    double tolerance;  // °C, the table's rounding to 1 µV of both voltages
    const char* reference;
    double referenceMillivolts, hot, hotMillivolts;
  } pairs[] = {
      {"1", "R", 0.35, "100", 0.647, 1000, 10.506}, {"1", "R", 0.35, "250", 1.923, 1500, 17.451},
      {"2", "S", 0.35, "100", 0.646, 1000, 9.587},  {"2", "S", 0.35, "250", 1.874, 500, 4.233},
      {"3", "B", 0.3, "500", 1.242, 1000, 4.834},   {"3", "B", 0.3, "700", 2.431, 1500, 10.099},
      {"4", "J", 0.1, "100", 5.269, 760, 42.919},   {"4", "J", 0.1, "-100", -4.633, 500, 27.393},
      {"5", "T", 0.1, "100", 4.279, 400, 20.872},   {"5", "T", 0.1, "-100", -3.379, 200, 9.288},
      {"6", "E", 0.1, "100", 6.319, 500, 36.999},   {"6", "E", 0.1, "-100", -5.237, 1000, 76.373},
      {"7", "K", 0.1, "100", 4.096, 1000, 41.276},  {"7", "K", 0.1, "-100", -3.554, 500, 20.644},
      {"8", "N", 0.15, "100", 2.774, 1000, 36.256}, {"8", "N", 0.15, "-100", -2.407, 500, 16.748},
  };
  for (const Pair& p : pairs) {
    const double volts = (p.hotMillivolts - p.referenceMillivolts) / 1000.0;
    std::vector<float> got = Convert({volts, 0.0}, {{"PkLinThermoType", p.type}, {"PkLinOffsConst", p.reference}});
    ASSERT_EQ(got.size(), 2u) << p.name;
    EXPECT_NEAR(got[0], p.hot, p.tolerance) << p.name << " from " << p.reference << " °C";
    // No voltage: the hot junction is at the reference.
    EXPECT_NEAR(got[1], std::atof(p.reference), p.tolerance) << p.name << " at " << p.reference << " °C";
  }
}

TEST_F(Thermo, ReferenceJunctionUnitsAndTheGapMarker) {
  // Type J at 20 °C: 0 V is 20 °C, 1 mV about 39.2 °C.
  std::vector<float> j = Convert({0, 0.001}, {{"PkLinThermoType", "4"}});
  ASSERT_EQ(j.size(), 2u);
  EXPECT_NEAR(j[0], 20.0, 0.05);
  EXPECT_NEAR(j[1], 39.2, 0.1);
  // Type K, reference 0 °C, and the same junction in kelvin.
  EXPECT_NEAR(Convert({0.004096}, {{"PkLinThermoType", "7"}, {"PkLinOffsConst", "0"}})[0], 100.0, 0.05);
  EXPECT_NEAR(Convert({0.004096}, {{"PkLinThermoType", "7"}, {"PkLinThermoDim", "2"}, {"PkLinOffsConst", "273.15"}})[0],
              373.15, 0.05);
  EXPECT_EQ(diagram_->Sinks()[0].yUnit, 56);
  // Type T below its inverse range (-250 °C is -6.180 mV): the gap marker,
  // in °C and in K.
  const float gap = static_cast<float>(hostsim::kNoValue);
  EXPECT_EQ(Convert({-0.006180}, {{"PkLinThermoType", "5"}, {"PkLinOffsConst", "0"}})[0], gap);
  EXPECT_EQ(Convert({-0.006180}, {{"PkLinThermoType", "5"}, {"PkLinThermoDim", "2"}})[0], gap);
  // The range covers 0 and the converted values; the gap is left out.
  std::vector<float> r = Convert({0.001, 0.00124, hostsim::kNoValue}, {{"PkLinThermoType", "4"}, {"PkLinOffsConst", "0"}});
  EXPECT_EQ(diagram_->Sinks()[0].yOffset, 0.0);
  EXPECT_EQ(diagram_->Sinks()[0].yRange, r[1]);
  EXPECT_NEAR(r[1], 24.2, 0.1);
}

TEST_F(Thermo, Pt100AgainstTheStandardsTable) {
  const Point table[] = {{-200, 18.52}, {-125.1, 50}, {-100, 60.26}, {0, 100}, {100, 138.51}, {500, 280.98},
                         {849.97, 390.47}};
  std::vector<double> ohms;
  for (const Point& p : table) ohms.push_back(p.millivolts);
  ohms.push_back(10);
  ohms.push_back(400);
  std::vector<float> got = Convert(ohms, {{"PkLinThermoType", "9"}});
  ASSERT_EQ(got.size(), std::size(table) + 2);
  for (size_t i = 0; i < std::size(table); ++i) EXPECT_NEAR(got[i], table[i].celsius, 0.1) << table[i].millivolts;
  EXPECT_EQ(got[std::size(table)], static_cast<float>(hostsim::kNoValue));
  EXPECT_EQ(got[std::size(table) + 1], static_cast<float>(hostsim::kNoValue));
  // The conversion sets the reference temperature to 0.
  EXPECT_EQ(Get(1, "PkLinOffsConst"), "0");
}

TEST_F(Thermo, ReferenceFromTheSecondInput) {
  hostsim::AddChannel("v", "", {0, 0});
  hostsim::AddChannel("r0", "", {5, 6, 7, 30});
  hostsim::AddChannel("r1", "", {1, 2, 3, 4});
  NewDiagram();
  int rd = Block(5001, "rd");
  Choose(rd, {0});
  Set(rd, "PkPckSz", "2");
  Set(rd, "PkRepeatM", "4");
  int rr = Block(5001, "rr");
  Choose(rr, {1, 2});
  Set(rr, "PkPckSz", "4");
  Set(rr, "PkRepeatM", "4");
  int th = Block(5011, "th");
  Set(th, "PkLinExtRefTmp", "0");
  Refuse(th, "PkLinThermoDim", "3");  // not a unit: ignored
  EXPECT_EQ(Get(th, "PkLinThermoDim"), "1");
  EXPECT_EQ(diagram_->PortText(th), "E,BEZ,;A,");
  Connect(rd, 0, th, 0);
  Connect(rr, 0, th, 1);
  Connect(th, 0, Sink("out"), 0);
  hostsim::RunResult r = diagram_->Run(1);
  EXPECT_TRUE(r.violations.empty());
  EXPECT_EQ(Get(th, "PkLinOffsConst"), "30");
  ASSERT_EQ(diagram_->Sinks()[0].values.size(), 1u);
  EXPECT_NEAR(diagram_->Sinks()[0].values[0][0], 30.0, 0.05);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

}  // namespace
