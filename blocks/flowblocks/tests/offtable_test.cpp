// Every block type of the package in a small diagram off the happy path:
// packets whose size changes from cycle to cycle (1 and 0 values among
// them), values that are not numbers, infinities and the extreme floats,
// packets without channels, the largest counts the parameters take, and the
// parameters each block refuses at run time. No sanitizer report, no broken
// packet rule, every packet a sink sees fits its header; values where the
// block defines them.
#include <host/hostdata.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include "flowfixture.h"

namespace {

using hostsim::RunResult;
using hostsim::SourceSpec;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every kind of float a packet can carry, one after the other.
const std::vector<double> kLevels = {kNan, kInf, -kInf, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, -FLT_TRUE_MIN, 0.0, 1.0};

SourceSpec Sizes(LONG channels, std::vector<LONG> sizes) {
  SourceSpec s;
  s.channels = channels;
  s.sizes = std::move(sizes);
  s.rate = 10.0;
  return s;
}
// 2 channels, packets of 8, 1, 0 and 5 values per channel: a ramp.
SourceSpec Changing() { return Sizes(2, {8, 1, 0, 5}); }
// The levels in packets of 9, 1, 0 and 4 values per channel, 2 channels.
SourceSpec Levels() {
  SourceSpec s = Sizes(2, {9, 1, 0, 4});
  s.wave = hostsim::Wave::Levels;
  s.levels = kLevels;
  return s;
}
SourceSpec NoChannels() { return Sizes(0, {4}); }

using Params = std::vector<std::pair<const char*, const char*>>;

struct TypeCase {
  LONG type;
  const char* what;
  Params params;
  SourceSpec data;       // at input 0 (the reader reads the store instead)
  SourceSpec second;     // at input 1 when the block has one
  LONG_PTR mustSee = -1;  // a Simulation result the run must give (-1: any)
  // Values of output 0's first channel, all packets joined; empty: not checked.
  std::vector<float> values;
  // The block passes a packet that does not fit its header on as it came.
  bool passesMisfits = false;
};

class OffTable : public FlowDiagram {
 protected:
  // The block with its sources and a sink at every output.
  void Build(const TypeCase& c) {
    if (c.type == 5001) {
      hostsim::AddChannel("A", "V", {kNan, kInf, -kInf, FLT_MAX, 1.0});
      NewDiagram();
    }
    int b = Block(c.type, "b");
    if (c.type == 5001) Choose(b, {0});
    for (auto [name, value] : c.params) Set(b, name, value);
    const std::string& ports = diagram_->PortText(b);
    const size_t semi = ports.find(';');
    const auto count = [](const std::string& part) { return std::count(part.begin(), part.end(), ',' ); };
    const long inputs = count(ports.substr(0, semi)), outputs = count(ports.substr(semi + 1));
    if (inputs > 0) Connect(diagram_->AddSource("data", c.data), 0, b, 0);
    if (inputs > 1) Connect(diagram_->AddSource("second", c.second), 0, b, 1);
    for (long j = 0; j < outputs; ++j) Connect(b, static_cast<int>(j), Sink("out" + std::to_string(j)), 0);
  }
  static bool Same(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    }
    return true;
  }
  static std::string Text(const std::vector<float>& v) {
    std::string s;
    for (float f : v) s += std::to_string(f) + " ";
    return s;
  }
};

const float kFNan = NAN;
const float kFInf = INFINITY;

TEST_F(OffTable, EveryTypeOffTheHappyPath) {
  const SourceSpec none;
  const SourceSpec points = Sizes(2, {3});  // a ramp: (0, 1000), (1, 1001), (2, 1002)
  const TypeCase cases[] = {
      // Channel writer: the values are stored as they come.
      {5000, "changing sizes", {}, Changing(), none, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {5000, "levels", {}, Levels(), none, 0, {}},
      {5000, "no channels", {}, NoChannels(), none, ACQR_ERROR, {}, true},
      {5000, "largest value count", {{"PkRepeatM", "3"}, {"PkNVal", "2147483647"}, {"PkChS", "1"}}, Changing(), none, 0, {}},
      {5000, "largest packet count", {{"PkRepeatM", "2"}, {"PkNPck", "2147483647"}, {"PkChS", "1"}}, Changing(), none, 0, {}},
      {5000, "last packet only", {{"PkRepeatM", "4"}}, Changing(), none, 0, {}},
      // Channel reader: the stored values go out as they are.
      {5001, "levels, stop at the end", {{"PkPckSz", "2"}, {"PkRepeatM", "3"}}, none, none, ACQR_OK,
       {kFNan, kFInf, -kFInf, FLT_MAX, 1.0f}},
      {5001, "largest packet size", {{"PkPckSz", "16777216"}}, none, none, ACQR_ERROR, {}},
      {5001, "packet size 1, wrapping", {{"PkPckSz", "1"}, {"PkRepeatM", "2"}}, none, none, ACQR_OK, {}},
      // Trigger.
      {5002, "changing sizes", {{"PkThreshold", "0.5"}, {"PkPreTrigRange", "3"}}, Changing(), none, -1, {}},
      {5002, "levels, window", {{"PkTrigType", "1"}, {"PkLowerLim", "-1"}, {"PkUpperLim", "1"}}, Levels(), none, -1, {}},
      {5002, "levels, either slope, endless", {{"PkSlopeType", "2"}, {"PkDuration", "0"}}, Levels(), none, -1, {}},
      {5002, "largest counts", {{"PkPreTrigRange", "2147483647"}, {"PkPackToSend", "2147483647"}}, Changing(), none, -1, {}},
      {5002, "largest channel", {{"PkSelChan", "2147483647"}}, Changing(), none, ACQR_ERROR, {}},
      {5002, "no channels", {}, NoChannels(), none, ACQR_ERROR, {}},
      {5002, "separate trigger, changing sizes", {{"PkTrigSignal", "1"}}, Changing(), Sizes(1, {8, 1, 0}), ACQR_NODATA, {}},
      // Distributor: the packet goes on at E unchanged.
      {5003, "changing sizes", {}, Changing(), none, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {5003, "levels", {}, Levels(), none, 0, {}},
      {5003, "no channels", {}, NoChannels(), none, ACQR_ERROR, {}},
      // Replicator.
      {5004, "changing sizes, n times", {{"PkRepeatM", "2"}, {"PkNBlock", "2"}}, Changing(), none, 0, {}},
      {5004, "largest count", {{"PkRepeatM", "2"}, {"PkNBlock", "2147483647"}}, Changing(), none, 0, {}},
      {5004, "negative count", {{"PkRepeatM", "2"}, {"PkNBlock", "-2147483648"}}, Changing(), none, 0, {}},
      {5004, "current, levels", {{"PkRepeatM", "3"}}, Levels(), none, 0, {}},
      {5004, "current, no channels", {{"PkRepeatM", "3"}}, NoChannels(), none, ACQR_ERROR, {}},
      // Network server without clients, client without a server.
      {5005, "changing sizes", {}, Changing(), none, -1, {}},
      {5005, "levels", {}, Levels(), none, -1, {}},
      {5005, "no channels", {}, NoChannels(), none, -1, {}},
      {5006, "no server", {}, none, none, -1, {}},
      // Thermo linearisation: what lies outside the tables is the gap marker.
      {5011, "levels, type J", {}, Levels(), none, 0, {}},
      {5011, "levels, Pt100 in kelvin", {{"PkLinThermoType", "9"}, {"PkLinThermoDim", "2"}}, Levels(), none, 0, {}},
      {5011, "reference input of levels", {{"PkLinExtRefTmp", "0"}}, Changing(), Levels(), 0, {}},
      {5011, "no channels", {}, NoChannels(), none, ACQR_ERROR, {}},
      // Straight line 2v + 1.
      {5012, "levels", {{"PkScale1FactorV", "2"}, {"PkScale1OffsV", "1"}}, Levels(), none, 0,
       {kFNan, kFInf, -kFInf, kFInf, -kFInf, 1, 1, 1, 3, kFNan, kFInf, -kFInf, kFInf, -kFInf}},
      {5012, "changing sizes", {{"PkScale1FactorV", "-1"}}, Changing(), none, 0,
       {-0.0f, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13}},
      {5012, "largest factor", {{"PkScale1FactorV", "1.7976931348623157e308"}}, Levels(), none, 0, {}},
      // Two points (0, 0) and (2, 1): v / 2.
      {5013, "levels", {{"PkScale2Phys2V", "2"}}, Levels(), none, 0,
       {kFNan, kFInf, -kFInf, FLT_MAX / 2, -FLT_MAX / 2, 0, -0.0f, 0, 0.5f, kFNan, kFInf, -kFInf, FLT_MAX / 2, -FLT_MAX / 2}},
      {5013, "equal measured values", {{"PkScale2Phys2V", "0"}}, Changing(), none, ACQR_NODATA, {}},
      // Multi-point through the calibration packet (0, 1000), (1, 1001), (2, 1002).
      {5014, "levels", {}, Levels(), points, 0, {}},
      {5014, "changing sizes", {}, Changing(), points, 0,
       {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013}},
      {5014, "calibration of one channel", {}, Changing(), Sizes(1, {3}), 0, {}},
      {5014, "calibration of changing sizes", {{"PkUpdateCP", "1"}}, Changing(), Sizes(2, {3, 1, 0, 2}), 0, {}},
      {5014, "calibration of levels", {{"PkUpdateCP", "1"}}, Changing(), Levels(), 0, {}},
      // Shift register.
      {5015, "changing sizes", {}, Changing(), none, -1, {}},
      {5015, "levels, own size 3", {{"PkChangeSz", "1"}, {"PkPckSz", "3"}}, Levels(), none, -1, {}},
      {5015, "largest size", {{"PkChangeSz", "1"}, {"PkPckSz", "2147483647"}}, Changing(), none, ACQR_ERROR, {}},
      {5015, "largest offset", {{"PkPckOffset", "1e300"}}, Changing(), none, -1, {}},
      {5015, "no channels", {}, NoChannels(), none, ACQR_ERROR, {}},
      // Trigger searcher.
      {5016, "changing sizes", {{"PkThreshold", "0.5"}}, Changing(), none, 0, {}},
      {5016, "levels, window", {{"PkTrigType", "1"}, {"PkLowerLim", "-1"}, {"PkUpperLim", "1"}}, Levels(), none, 0, {}},
      {5016, "levels, retrigger", {{"PkRetrigger", "1"}, {"PkSlopeType", "2"}}, Levels(), none, 0, {}},
      {5016, "largest channel", {{"PkSelChan", "2147483647"}}, Changing(), none, ACQR_ERROR, {}},
      {5016, "no channels", {}, NoChannels(), none, ACQR_ERROR, {}},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.what);
    hostsim::Reset();
    hostsim::HostSettings settings;
    settings.socketWaitMs = 0;
    NewDiagram(settings);
    Build(c);
    if (HasFatalFailure()) return;
    // One packet of each size.
    RunResult r = diagram_->Run(4);
    for (const auto& v : r.violations) ADD_FAILURE() << v;
    for (const auto& s : diagram_->Sinks()) {
      if (c.passesMisfits) {
        EXPECT_EQ(s.problems.size(), 4u);
        continue;
      }
      for (const auto& p : s.problems) ADD_FAILURE() << s.name << ": " << p;
    }
    if (c.mustSee >= 0) {
      EXPECT_EQ(r.blocks[0].simulation.count(c.mustSee), 1u) << "no Simulation result " << c.mustSee;
    }
    if (!c.values.empty()) {
      ASSERT_FALSE(diagram_->Sinks().empty());
      const auto& out = diagram_->Sinks()[0];
      ASSERT_FALSE(out.values.empty());
      EXPECT_TRUE(Same(out.values[0], c.values)) << Text(out.values[0]);
    }
  }
}

}  // namespace
