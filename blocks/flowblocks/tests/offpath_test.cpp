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

// Control packets name channel 1 once per value: the list holds at most
// 65535 entries, and entries times values beyond what a packet holds get
// no packet, while the data packet still goes on.
TEST_F(OffPath, DistributorControlListIsBounded) {
  struct Case {
    LONG dataValues, controlValues;
    long extracted;     // packets at output A
    LONG channels;      // of each
  } cases[] = {
      {4097, 1048576, 0, 0},  // 65535 x 4097 values: more than the host hands out
      {2, 70000, 2, 65535},   // the list stops at 65535 entries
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

// 8 values a packet times 300000000 packets is beyond any channel length:
// the writer asks for the largest, the host refuses it, nothing is stored
// and the packets still flow on.
TEST_F(OffPath, WriterPacketCountTimesValuesBeyondAChannel) {
  int gen = diagram_->AddSource("gen", Source(1, 8));
  int w = Block(5000, "w");
  Set(w, "PkRepeatM", "2");
  Set(w, "PkNPck", "300000000");
  Set(w, "PkChS", "1");
  int out = Sink("out");
  Connect(gen, 0, w, 0);
  Connect(w, 0, out, 0);
  RunResult result = diagram_->Run(3);
  EXPECT_TRUE(result.violations.empty()) << Violations(result);
  EXPECT_EQ(diagram_->Sinks()[0].packets, 3);
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  ASSERT_FALSE(hostsim::StoreRefusals().empty());
  EXPECT_EQ(hostsim::StoreRefusals()[0].reason, "values per channel 2147483647");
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
// parameter and the value; the block keeps its value.
TEST_F(OffPath, RefusedParameterSetIsAnError) {
  struct Case {
    const char* name;
    const char* value;
    const char* kept;
  } cases[] = {{"PkXRate", "nan", "1000"}, {"PkRepeatM", "5", "1"}, {"PkPckSz", "0", "256"}};
  int r = Block(5001, "r");
  for (const Case& c : cases) {
    bool refused = false;
    EXPECT_FALSE(diagram_->SetParameter(r, c.name, c.value, &error_, &refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(error_, std::string("block r refuses ") + c.name + "=" + c.value + " (it keeps " + c.kept + ")");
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
  EXPECT_EQ(r.err, "hostsim: refused.diagram: line 1: block r refuses PkXRate=nan (it keeps 1000)\n");
}

}  // namespace
