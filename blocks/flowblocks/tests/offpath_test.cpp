// The package off the happy path: packets whose size changes during a run,
// values that are not numbers, counts as large as the fields take, and the
// packets each block refuses. Every diagram runs under the sanitizers; the
// host checks the packet rules after every export call.
#include <host/hostdata.h>

#include <cmath>
#include <limits>

#include "clirun.h"
#include "flowfixture.h"

namespace {

using hostsim::RunResult;
using hostsim::SourceSpec;

SourceSpec Source(LONG channels, LONG values, hostsim::Wave wave = hostsim::Wave::Ramp, double amplitude = 1.0) {
  SourceSpec s;
  s.channels = channels;
  s.values = values;
  s.rate = 10.0;
  s.wave = wave;
  s.amplitude = amplitude;
  return s;
}

std::string Violations(const RunResult& r) {
  std::string all;
  for (const auto& v : r.violations) all += v + "\n";
  return all;
}

class OffPath : public FlowDiagram {};

// The reader's stop-at-end mode shortens its last packet (40, 40, 20 rows);
// the event at row 70 started an output of the 40-row shape. The shorter
// packet gives up what was kept for the old shape and the sequence goes on
// with the packet as it is.
TEST_F(OffPath, TriggerAfterAPacketThatShrinks) {
  std::vector<double> rows(100, 0.0);
  rows[70] = 1.0;
  hostsim::AddChannel("A", "V", rows);
  NewDiagram();
  int r = Block(5001, "r");
  Set(r, "PkRepeatM", "3");
  Set(r, "PkPckSz", "40");
  Set(r, "PkXCh", "2");
  Set(r, "PkXRate", "10");
  Choose(r, {0});
  int t = Block(5002, "t");
  Set(t, "PkThreshold", "0.5");
  int out = Sink("out");
  Connect(r, 0, t, 0);
  Connect(t, 0, out, 0);
  RunResult result = diagram_->Run(4);
  EXPECT_TRUE(result.violations.empty()) << Violations(result);
  const hostsim::SinkResult& s = diagram_->Sinks()[0];
  ASSERT_EQ(s.packets, 1);
  EXPECT_EQ(s.valuesPerChannel, 20);
  EXPECT_DOUBLE_EQ(s.xStart, 8.0);
  EXPECT_EQ(s.values[0], std::vector<float>(20, 0.0f));
  EXPECT_EQ(result.blocks[1].simulation, (std::map<LONG_PTR, long>{{0, 1}, {8, 3}}));
}

// The multi-point scaling of values that are not numbers or infinite,
// through the points (0, 1000), (1, 1001), (2, 1002).
TEST_F(OffPath, MultiPointScalingOfNonFiniteValues) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* factor;
    float first, rest;  // of the ramp 0, 1, 2, ... times the factor
  } cases[] = {{"nan", NAN, NAN}, {"inf", NAN, inf}, {"-inf", NAN, -inf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    NewDiagram();
    int gen = diagram_->AddSource("gen", Source(1, 4));
    int points = diagram_->AddSource("points", Source(2, 3));
    int line = Block(5012, "line");
    Set(line, "PkScale1FactorV", c.factor);
    int mp = Block(5014, "mp");
    int out = Sink("out");
    Connect(gen, 0, line, 0);
    Connect(line, 0, mp, 0);
    Connect(points, 0, mp, 1);
    Connect(mp, 0, out, 0);
    RunResult result = diagram_->Run(2);
    EXPECT_TRUE(result.violations.empty()) << Violations(result);
    const hostsim::SinkResult& s = diagram_->Sinks()[0];
    ASSERT_EQ(s.packets, 2);
    ASSERT_EQ(s.values[0].size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
      const float want = k == 0 ? c.first : c.rest;
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(s.values[0][k])) << k;
      } else {
        EXPECT_EQ(s.values[0][k], want) << k;
      }
    }
  }
}

// Control packets name channel 1 once per value: the list takes every
// value of the packet (more than a typed list holds), and entries times
// values beyond what a packet holds get no packet, while the data packet
// still goes on.
TEST_F(OffPath, DistributorControlListIsBounded) {
  struct Case {
    LONG dataValues, controlValues;
    long extracted;     // packets at output A
    LONG channels;      // of each
  } cases[] = {
      {4097, 1048576, 0, 0},  // 65535 x 4097 values: more than the host hands out
      {2, 65536, 2, 65536},   // beyond a typed list's 65535 entries
      {2, 70000, 2, 70000},
      {3, 3, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controlValues);
    NewDiagram();
    int data = diagram_->AddSource("data", Source(1, c.dataValues));
    int control = diagram_->AddSource("control", Source(1, c.controlValues, hostsim::Wave::Constant, 1.0));
    int d = Block(5003, "d");
    Edit(d, [](winplat::DialogSession& s) {
      s.click(1401);
      s.ok();
    });
    int e = Sink("e"), a = Sink("a");
    Connect(data, 0, d, 0);
    Connect(control, 0, d, 1);
    Connect(d, 0, e, 0);
    Connect(d, 1, a, 0);
    RunResult result = diagram_->Run(2);
    EXPECT_TRUE(result.violations.empty()) << Violations(result);
    EXPECT_EQ(diagram_->Sinks()[0].packets, 2);
    const hostsim::SinkResult& s = diagram_->Sinks()[1];
    ASSERT_EQ(s.packets, c.extracted);
    if (c.extracted == 0) continue;
    EXPECT_EQ(s.channels, c.channels);
    EXPECT_EQ(s.valuesPerChannel, 2 * c.dataValues);
    EXPECT_EQ(s.values.back()[1], 1.0f);  // the data ramp's second value
  }
}

// Values times packets, or the values to store, beyond the most a host
// channel holds (64 M): the one run of channels gets that many rows (whole
// packets in n-packets mode), the log says the rest is not stored, and
// what fits is stored.
TEST_F(OffPath, WriterBeyondTheHostsChannelLengthStoresWhatFitsAndSaysSo) {
  struct Case {
    const char* mode;  // PkRepeatM
    const char* count;
    const char* name;  // of the count
    LONG capacity;
    const char* log;
  } cases[] = {
      {"2", "300000000", "PkNPck", 67108864,
       "DATA_Schreiber: 2400000000 Werte je Kanal sind mehr, als ein Kanal fasst (67108864); gespeichert werden die "
       "ersten 67108864, der Rest nicht."},
      {"3", "100000000", "PkNVal", 67108864,
       "DATA_Schreiber: 100000000 Werte je Kanal sind mehr, als ein Kanal fasst (67108864); gespeichert werden die "
       "ersten 67108864, der Rest nicht."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hostsim::Reset();
    NewDiagram();
    int gen = diagram_->AddSource("gen", Source(1, 8));
    int w = Block(5000, "w");
    Set(w, "PkRepeatM", c.mode);
    Set(w, c.name, c.count);
    Set(w, "PkChS", "1");
    Set(w, "PkXCh", "2");
    int out = Sink("out");
    Connect(gen, 0, w, 0);
    Connect(w, 0, out, 0);
    RunResult result = diagram_->Run(3);
    EXPECT_TRUE(result.violations.empty()) << Violations(result);
    EXPECT_EQ(diagram_->Sinks()[0].packets, 3);
    EXPECT_TRUE(hostsim::StoreRefusals().empty());
    ASSERT_EQ(hostsim::ChannelCount(), 1);
    hostsim::Channel ch = hostsim::GetChannel(1);
    EXPECT_EQ(ch.capacity, c.capacity);
    EXPECT_EQ(ch.count, 24);
    EXPECT_EQ(ch.values[23], 23.0);
    std::vector<std::string> logs;
    for (const hostsim::Message& m : hostsim::Messages()) {
      if (m.kind == hostsim::MessageKind::Log) logs.push_back(m.text);
    }
    EXPECT_EQ(logs, std::vector<std::string>{c.log});
  }
}

// The packets the trigger refuses go back unlocked, every cycle.
TEST_F(OffPath, TriggerRefusalsGiveThePacketsBack) {
  struct Case {
    const char* what;
    LONG channels, triggerValues;  // triggerValues 0: no trigger input
    const char* channel;
    LONG_PTR result;
  } cases[] = {
      {"a channel beyond the packet", 2, 0, "3", ACQR_ERROR},
      {"a packet of 0 channels", 0, 0, "1", ACQR_ERROR},
      {"a trigger packet of another size", 1, 4, "1", ACQR_NODATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewDiagram();
    int gen = diagram_->AddSource("gen", Source(c.channels, 8));
    int t = Block(5002, "t");
    Set(t, "PkSelChan", c.channel);
    Connect(gen, 0, t, 0);
    if (c.triggerValues > 0) {
      Set(t, "PkTrigSignal", "1");
      Connect(diagram_->AddSource("trig", Source(1, c.triggerValues)), 0, t, 1);
    }
    Connect(t, 0, Sink("out"), 0);
    RunResult result = diagram_->Run(3);
    EXPECT_TRUE(result.violations.empty()) << Violations(result);
    EXPECT_EQ(result.blocks[0].simulation, (std::map<LONG_PTR, long>{{c.result, 3}}));
    EXPECT_EQ(diagram_->PacketsAlive(), 0u);
    EXPECT_EQ(diagram_->Sinks()[0].packets, 0);
  }
}

// A set the block does not take is an error that names the block, the
// parameter, the value and the values it takes; the block keeps its value.
TEST_F(OffPath, RefusedParameterSetIsAnError) {
  struct Case {
    const char* name;
    const char* value;
    const char* kept;
    const char* takes;
  } cases[] = {{"PkXRate", "nan", "1000", "above 0"},
               {"PkRepeatM", "5", "1", "1 to 4"},
               {"PkPckSz", "0", "256", "1 to 16777216"}};
  int r = Block(5001, "r");
  for (const Case& c : cases) {
    bool refused = false;
    EXPECT_FALSE(diagram_->SetParameter(r, c.name, c.value, &error_, &refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(error_, std::string("block r refuses ") + c.name + "=" + c.value + " (it keeps " + c.kept +
                          "; it takes " + c.takes + ")");
    EXPECT_EQ(Get(r, c.name), c.kept);
  }
  bool refused = true;
  EXPECT_TRUE(diagram_->SetParameter(r, "PkPckSz", "64", &error_, &refused)) << error_;
  EXPECT_FALSE(refused);
  EXPECT_FALSE(diagram_->SetParameter(r, "PkNoSuch", "1", &error_, &refused));
  EXPECT_FALSE(refused);
}

TEST_F(OffPath, CommandLineRefusedSetExitsWith2) {
  clirun::Folder folder;
  folder.Write("refused.diagram", "block r 5001 PkPckSz=64 PkXRate=nan\nsink out\nconnect r out\n");
  clirun::Result r = folder.Host({"diagram", clirun::Bin("flowblocks.so"), "refused.diagram"});
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_EQ(r.err, "hostsim: refused.diagram: line 1: block r refuses PkXRate=nan (it keeps 1000; it takes above 0)\n");
}

}  // namespace

namespace {

// The run pauses after the cycles the diagram names: every block gets
// Pause with 1, then with 0, and the run goes on.
TEST_F(OffPath, PauseComesBetweenTheCyclesNamed) {
  hostsim::DiagramFile file;
  ASSERT_TRUE(hostsim::ParseDiagramFile(
      "cycles 3\nsource gen channels=1 values=4\nblock a 5012\nblock b 5004\nsink out\nconnect gen a\n"
      "connect a b\nconnect b out\npause 1\npause 3\n",
      &file, &error_))
      << error_;
  EXPECT_EQ(file.pauses, (std::vector<long>{1, 3}));
  ASSERT_TRUE(hostsim::BuildDiagram(file, *diagram_, &error_)) << error_;
  RunResult r = diagram_->Run(2);
  EXPECT_TRUE(r.violations.empty()) << Violations(r);
  // After cycle 1 only: the pause after cycle 3 does not come in 2 cycles.
  EXPECT_EQ(r.blocks[0].pause, (std::map<LONG_PTR, long>{{1, 2}}));
  EXPECT_EQ(r.blocks[1].pause, (std::map<LONG_PTR, long>{{1, 2}}));
  EXPECT_EQ(diagram_->Sinks()[0].packets, 2);
  EXPECT_FALSE(hostsim::ParseDiagramFile("pause 0\n", &file, &error_));
  EXPECT_EQ(error_, "line 1: pause takes the number of a cycle from 1");
}

// A layout saved from one run restores the blocks of the next: the records
// hold what the block lines set.
TEST_F(OffPath, CommandLineLayoutCarriesTheRecords) {
  clirun::Folder folder;
  const std::string source = "cycles 1\nsource gen channels=1 values=4 rate=10\nsink out\nconnect gen sc\nconnect sc out\n";
  folder.Write("set.diagram", source + "block sc 5012 PkScale1FactorV=3 PkScale1OffsV=1\n");
  folder.Write("plain.diagram", source + "block sc 5012\n");
  folder.Write("other.diagram", source + "block sc 5013\n");
  const std::string plugin = clirun::Bin("flowblocks.so");
  clirun::Result saved = folder.Host({"diagram", plugin, "set.diagram", "--save-layout", "scale.vly"});
  ASSERT_EQ(saved.code, 0) << saved.out << saved.err;
  EXPECT_NE(saved.out.find("channel 1 [V]: min 1 max 10, first 1 4 7 10\n"), std::string::npos) << saved.out;
  clirun::Result loaded = folder.Host({"diagram", plugin, "plain.diagram", "--load-layout", "scale.vly"});
  ASSERT_EQ(loaded.code, 0) << loaded.out << loaded.err;
  EXPECT_NE(loaded.out.find("channel 1 [V]: min 1 max 10, first 1 4 7 10\n"), std::string::npos) << loaded.out;
  clirun::Result plain = folder.Host({"diagram", plugin, "plain.diagram"});
  EXPECT_NE(plain.out.find("channel 1 [V]: min 0 max 3, first 0 1 2 3\n"), std::string::npos) << plain.out;
  clirun::Result other = folder.Host({"diagram", plugin, "other.diagram", "--load-layout", "scale.vly"});
  EXPECT_EQ(other.code, 3);
  EXPECT_EQ(other.err,
            "hostsim: other.diagram: line 6: scale.vly holds a block of type 5012 for sc of type 5013\n");
  clirun::Result missing = folder.Host({"diagram", plugin, "plain.diagram", "--load-layout", "none.vly"});
  EXPECT_EQ(missing.code, 3);
  EXPECT_EQ(missing.err, "hostsim: plain.diagram: none.vly: cannot open\n");
}

}  // namespace

namespace {

// The writer's x channel of spectra: the centre frequency of each band,
// from the band index the packet starts at.
TEST_F(OffPath, WriterXChannelOfOctaveAndThirdOctaveBands) {
  struct Case {
    WORD kind;
    long cycles;
    std::vector<double> x;
  } cases[] = {
      {kAcqValueKindOctave, 2, {16, 31.5, 63, 125, 250, 500, 1000, 2000}},
      {kAcqValueKindThirdOctave, 3, {16, 20, 25, 31.5, 40, 50, 63, 80, 100, 125, 160, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    hostsim::Reset();
    NewDiagram();
    SourceSpec spec = Source(1, 4);
    spec.rate = 1.0;  // packet k starts at band 4 k
    spec.valueKind = c.kind;
    int gen = diagram_->AddSource("gen", spec);
    int w = Block(5000, "w");
    Set(w, "PkRepeatM", "2");  // the run's packets in channels made for them
    Set(w, "PkNPck", std::to_string(c.cycles));
    Connect(gen, 0, w, 0);
    Connect(w, 0, Sink("out"), 0);
    RunResult result = diagram_->Run(c.cycles);
    EXPECT_TRUE(result.violations.empty()) << Violations(result);
    EXPECT_EQ(Joined("w_X"), c.x);
    EXPECT_EQ(Joined("w_1").size(), c.x.size());
  }
}

// The multi-point table from the first calibration packet only, or from
// every one with the dynamic switch: points (0, 0), (1, 10), then (0, 0),
// (1, 20), then the first again; the data is 1 throughout.
TEST_F(OffPath, MultiPointDynamicCalibrationSwitch) {
  struct Case {
    const char* dynamic;
    std::vector<float> out;
  } cases[] = {{"0", {10, 10, 10, 10, 10, 10}}, {"1", {10, 10, 20, 20, 10, 10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dynamic);
    hostsim::Reset();
    hostsim::AddChannel("x", "", {0, 1, 0, 1});
    hostsim::AddChannel("y", "", {0, 10, 0, 20});
    NewDiagram();
    int cal = Block(5001, "cal");
    Choose(cal, {0, 1});
    Set(cal, "PkPckSz", "2");
    Set(cal, "PkRepeatM", "2");
    int gen = diagram_->AddSource("gen", Source(1, 2, hostsim::Wave::Constant, 1.0));
    int mp = Block(5014, "mp");
    Set(mp, "PkUpdateCP", c.dynamic);
    Connect(gen, 0, mp, 0);
    Connect(cal, 0, mp, 1);
    Connect(mp, 0, Sink("out"), 0);
    RunResult result = diagram_->Run(3);
    EXPECT_TRUE(result.violations.empty()) << Violations(result);
    ASSERT_EQ(diagram_->Sinks()[0].values.size(), 1u);
    EXPECT_EQ(diagram_->Sinks()[0].values[0], c.out);
  }
}

}  // namespace
