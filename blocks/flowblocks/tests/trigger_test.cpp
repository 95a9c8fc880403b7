// The trigger and the trigger searcher against a computation of their own
// over the whole stream: a noisy sine read from the store in packets.
#include <cmath>
#include <cstdint>

#include "flowfixture.h"

namespace {

// A sine of period 100 rows with deterministic noise.
std::vector<double> NoisySine(size_t n) {
  std::vector<double> v(n);
  uint32_t seed = 12345;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.2;
    v[i] = std::sin(2 * M_PI * static_cast<double>(i) / 100.0) + noise;
  }
  return v;
}

struct TriggerCase {
  const char* what;
  int type, slope, window;
  double threshold, lower, upper;
  long pretrigger, send;
  bool retrigger;
};

// The stream the trigger must emit: from each event, pretrigger rows
// before it (not before the end of the last output nor before the packet
// ahead of the event's packet), `send` packets of rows; the search goes on
// where the output ended, or in the last input packet that went on whole
// (behind the event in the event's packet). Worked out on the whole stream, with the packet
// boundaries only where they decide when an output can go out.
std::vector<float> Expected(const std::vector<float>& x, size_t packet, const TriggerCase& c) {
  std::vector<float> out;
  bool armed = false, sideInit = true, above = false;
  size_t pos = 0, consumed = 0;
  long emitted = -1;
  auto event = [&](double v) {
    if (c.type == 1) return c.window == 0 ? (c.lower <= v && v <= c.upper) : (v <= c.lower || v >= c.upper);
    if (c.slope == 2) {
      if (sideInit) above = v > c.threshold, sideInit = false;
      return above ? v <= c.threshold : v >= c.threshold;
    }
    bool up = c.slope == 0;
    if (!armed) {
      armed = up ? v < c.threshold : v > c.threshold;
      return false;
    }
    if (up ? v >= c.threshold : v <= c.threshold) {
      armed = false;
      return true;
    }
    return false;
  };
  while (pos < x.size()) {
    size_t e = pos;
    while (e < x.size() && !event(x[e])) ++e;
    if (e >= x.size()) break;
    size_t k = e / packet;
    long start = static_cast<long>(e) - c.pretrigger;
    long floor = std::max<long>(static_cast<long>(consumed), k > 0 ? static_cast<long>((k - 1) * packet) : 0);
    start = std::max(start, floor);
    // An output packet goes out when the input packet that completes it
    // arrives: a sequence that starts on the boundary of the packet where
    // its search began is the input packets themselves; any other output
    // ends inside (or at the start of) the next input packet.
    // An output that starts on a packet's boundary is that input packet
    // itself: the event's packet when the search began before it, or the
    // packet after it when the event lay in a packet that went on whole.
    const size_t packets = x.size() / packet;
    const bool whole = (static_cast<long>(k) != emitted && static_cast<size_t>(start) == k * packet) ||
                       static_cast<size_t>(start) == (k + 1) * packet;
    size_t end = static_cast<size_t>(start);
    for (long i = 0; i < c.send; ++i) {
      size_t s = static_cast<size_t>(start) + static_cast<size_t>(i) * packet;
      bool goes = whole ? s + packet <= x.size() : s / packet + 1 <= packets - 1;
      if (!goes) return out;
      for (size_t r = s; r < s + packet; ++r) out.push_back(x[r]);
      end = s + packet;
    }
    consumed = end;
    // The input packet in which the last output went out: the search goes
    // on there, from where the output ended.
    emitted = static_cast<long>(whole ? end / packet - 1 : end / packet);
    if (!c.retrigger) break;
    // After packets that went on whole the search goes on in the last of
    // them: behind the event when it is the event's packet, else from its
    // start.
    const bool eventPacket = c.send == 1 && static_cast<size_t>(start) == k * packet;
    pos = !whole ? consumed : eventPacket ? e + 1 : end - packet;
    sideInit = true;
  }
  return out;
}

class TriggerDiagram : public FlowDiagram {
 protected:
  void Build(size_t rows, size_t packet) {
    std::vector<double> v = NoisySine(rows);
    for (double d : v) stream_.push_back(static_cast<float>(d));
    hostsim::AddChannel("sine", "V", v);
    NewDiagram();
    reader_ = Block(5001, "rd");
    Choose(reader_, {0});
    Set(reader_, "PkPckSz", std::to_string(packet));
    Set(reader_, "PkRepeatM", "3");
  }
  std::vector<float> stream_;
  int reader_ = 0;
};

TEST_F(TriggerDiagram, EventsPretriggerAndRetriggerAgainstTheStream) {
  const size_t kRows = 64 * 40, kPacket = 64;
  Build(kRows, kPacket);
  int trig = Block(5002, "tr");
  int sink = Sink("out");
  Connect(reader_, 0, trig, 0);
  Connect(trig, 0, sink, 0);
  const TriggerCase cases[] = {
      {"rising 0.5", 0, 0, 0, 0.5, 0, 0, 0, 1, true},
      {"rising 0.5, pretrigger 10", 0, 0, 0, 0.5, 0, 0, 10, 1, true},
      {"rising 0.5, pretrigger 100 (more than a packet)", 0, 0, 0, 0.5, 0, 0, 100, 1, true},
      {"rising 0.5, 3 packets", 0, 0, 0, 0.5, 0, 0, 5, 3, true},
      {"falling -0.3, pretrigger 20", 0, 1, 0, -0.3, 0, 0, 20, 1, true},
      {"rising or falling 0", 0, 2, 0, 0.0, 0, 0, 7, 1, true},
      {"rising 0.9, no retrigger", 0, 0, 0, 0.9, 0, 0, 3, 2, false},
      {"window entry 0.2..0.4", 1, 0, 0, 0, 0.2, 0.4, 4, 1, true},
      {"window exit -0.8..0.8", 1, 0, 1, 0, -0.8, 0.8, 0, 2, true},
  };
  for (const TriggerCase& c : cases) {
    Set(trig, "PkTrigType", std::to_string(c.type));
    Set(trig, "PkSlopeType", std::to_string(c.slope));
    Set(trig, "PkWindowType", std::to_string(c.window));
    Set(trig, "PkThreshold", std::to_string(c.threshold));
    Set(trig, "PkLowerLim", std::to_string(c.lower));
    Set(trig, "PkUpperLim", std::to_string(c.upper));
    Set(trig, "PkPreTrigRange", std::to_string(c.pretrigger));
    Set(trig, "PkPackToSend", std::to_string(c.send));
    Set(trig, "PkRetrigger", c.retrigger ? "1" : "0");
    hostsim::RunResult r = diagram_->Run(static_cast<long>(kRows / kPacket) + 2);
    EXPECT_TRUE(r.violations.empty()) << c.what;
    std::vector<float> expected = Expected(stream_, kPacket, c);
    ASSERT_FALSE(expected.empty()) << c.what;
    const auto& got = diagram_->Sinks()[0];
    const std::vector<float> values = got.values.empty() ? std::vector<float>() : got.values[0];
    size_t differ = 0;
    while (differ < values.size() && differ < expected.size() && values[differ] == expected[differ]) ++differ;
    EXPECT_EQ(values.size(), expected.size()) << c.what;
    EXPECT_EQ(differ, expected.size()) << c.what;
    EXPECT_EQ(diagram_->PacketsAlive(), 0u) << c.what;
  }
}

TEST_F(TriggerDiagram, OutputStartsAtThePretriggerRowWithItsX) {
  hostsim::AddChannel("s", "", {0, 0.2, 0.7, 0.9, 0.1, 0.1, 0.1, 0.1});
  NewDiagram();
  int rd = Block(5001, "rd");
  Choose(rd, {0});
  Set(rd, "PkPckSz", "4");
  Set(rd, "PkRepeatM", "3");
  int trig = Block(5002, "tr");
  int sink = Sink("out");
  Connect(rd, 0, trig, 0);
  Connect(trig, 0, sink, 0);
  Set(trig, "PkThreshold", "0.5");
  Set(trig, "PkPreTrigRange", "1");
  diagram_->Run(3);
  const auto& s = diagram_->Sinks()[0];
  ASSERT_EQ(s.packets, 1);
  EXPECT_EQ(s.values[0], (std::vector<float>{0.2f, 0.7f, 0.9f, 0.1f}));
  EXPECT_DOUBLE_EQ(s.xStart, 0.001);  // the input's x start + one step
}

TEST_F(TriggerDiagram, SeparateTriggerInputFindsTheRowInTheData) {
  // Data of 4 channels (ramps), a trigger packet of 2 channels rising
  // through 0.5 at row 5 in its second channel.
  std::vector<double> t(10, 0.0);
  for (size_t i = 5; i < 10; ++i) t[i] = 1.0;
  for (int c = 0; c < 4; ++c) {
    std::vector<double> d(10);
    for (int i = 0; i < 10; ++i) d[static_cast<size_t>(i)] = 100 * c + i;
    hostsim::AddChannel("d" + std::to_string(c), "", d);
  }
  hostsim::AddChannel("t0", "", std::vector<double>(10, 0.0));
  hostsim::AddChannel("t1", "", t);
  NewDiagram();
  int rd = Block(5001, "rd");
  Choose(rd, {0, 1, 2, 3});
  int rt = Block(5001, "rt");
  Choose(rt, {4, 5});
  for (int r : {rd, rt}) {
    Set(r, "PkPckSz", "10");
    Set(r, "PkRepeatM", "4");
  }
  int trig = Block(5002, "tr");
  Set(trig, "PkTrigSignal", "1");
  Set(trig, "PkSelChan", "2");
  Set(trig, "PkThreshold", "0.5");
  EXPECT_EQ(diagram_->PortText(trig), "E,Ex,;A,");
  int sink = Sink("out");
  Connect(rd, 0, trig, 0);
  Connect(rt, 0, trig, 1);
  Connect(trig, 0, sink, 0);
  hostsim::RunResult r = diagram_->Run(1);
  EXPECT_TRUE(r.violations.empty());
  // Nothing is emitted until the packet is full: the event row 5 (value
  // index 20 of the data) starts the packet under assembly.
  EXPECT_EQ(r.blocks[2].simulation, (std::map<LONG_PTR, long>{{ACQR_NODATA, 1}}));
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

// A pulse at the first value of every packet, pretrigger 0, retrigger: each
// packet after the first holds an event at its row 0 (the first arms the
// slope), in the data itself and at a separate trigger input. A packet that
// goes on whole is searched on behind its event, so the slope re-arms for
// the next packet's pulse.
TEST_F(TriggerDiagram, EventsAtThePacketsFirstValueAreEachServed) {
  std::vector<double> pulse(40, 0.0);
  pulse[0] = 1.0;
  for (bool separate : {false, true}) {
    SCOPED_TRACE(separate ? "separate trigger input" : "in the data");
    NewDiagram();
    hostsim::SourceSpec s;
    s.channels = 1;
    s.values = 40;
    s.rate = 100.0;
    s.wave = hostsim::Wave::Levels;
    s.levels = pulse;
    hostsim::SourceSpec ramp = s;
    ramp.wave = hostsim::Wave::Ramp;
    int trig = Block(5002, "t");
    Set(trig, "PkTrigSignal", separate ? "1" : "0");
    Set(trig, "PkThreshold", "0.5");
    int out = Sink("out");
    if (separate) {
      Connect(diagram_->AddSource("data", ramp), 0, trig, 0);
      Connect(diagram_->AddSource("tr", s), 0, trig, 1);
    } else {
      Connect(diagram_->AddSource("data", s), 0, trig, 0);
    }
    Connect(trig, 0, out, 0);
    hostsim::RunResult r = diagram_->Run(8);
    EXPECT_TRUE(r.violations.empty());
    const hostsim::SinkResult& got = diagram_->Sinks()[0];
    EXPECT_EQ(got.packets, 7);
    ASSERT_EQ(got.values.size(), 1u);
    ASSERT_EQ(got.values[0].size(), 280u);
    EXPECT_EQ(got.values[0][0], separate ? 40.0f : 1.0f);      // packet 2 from its row 0
    EXPECT_EQ(got.values[0][279], separate ? 319.0f : 0.0f);  // packet 8 to its end
    EXPECT_EQ(diagram_->PacketsAlive(), 0u);
  }
}

TEST_F(TriggerDiagram, SearcherLogicAgainstTheStream) {
  const size_t kRows = 50 * 20, kPacket = 50;
  Build(kRows, kPacket);
  int ts = Block(5016, "ts");
  int copy = Sink("copy");
  int logic = Sink("logic");
  Connect(reader_, 0, ts, 0);
  Connect(ts, 0, copy, 0);
  Connect(ts, 1, logic, 0);
  struct Case {
    const char* what;
    int type, slope, window, region;
    double threshold, lower, upper;
    int automatic, kind, rslope;
    double rthreshold;
  };
  const Case cases[] = {
      {"rising 0.5, automatic", 0, 0, 0, 0, 0.5, 0, 1, 1, 1, 0, 0},
      {"falling 0, re-armed by a rise through 0.6", 0, 1, 0, 0, 0.0, 0, 1, 0, 1, 0, 0.6},
      {"both -0.2", 0, 2, 0, 0, -0.2, 0, 1, 1, 1, 0, 0},
      {"window entry -0.5..0.5", 1, 0, 0, 0, 0, -0.5, 0.5, 1, 1, 0, 0},
      {"window exit -0.5..0.5", 1, 0, 1, 0, 0, -0.5, 0.5, 1, 1, 0, 0},
      {"inside 0.2..0.9", 2, 0, 0, 0, 0, 0.2, 0.9, 1, 1, 0, 0},
      {"outside 0.2..0.9", 2, 0, 0, 1, 0, 0.2, 0.9, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    Set(ts, "PkTrigType", std::to_string(c.type));
    Set(ts, "PkSlopeType", std::to_string(c.slope));
    Set(ts, "PkWindowType", std::to_string(c.window));
    Set(ts, "PkRegionType", std::to_string(c.region));
    Set(ts, "PkThreshold", std::to_string(c.threshold));
    Set(ts, "PkLowerLim", std::to_string(c.lower));
    Set(ts, "PkUpperLim", std::to_string(c.upper));
    Set(ts, "PkRetrigger", std::to_string(c.automatic));
    Set(ts, "PkRetrigType", std::to_string(c.kind));
    Set(ts, "PkSlopeTypeR", std::to_string(c.rslope));
    Set(ts, "PkThresholdR", std::to_string(c.rthreshold));
    diagram_->Run(static_cast<long>(kRows / kPacket));
    // The expected logic: row 0 of the run is left 0; each later row from
    // the pair (previous, current).
    std::vector<float> expected(kRows, 0.0f);
    bool armed = true, cond = false;
    for (size_t k = 1; k < kRows; ++k) {
      const double x1 = stream_[k - 1], x2 = stream_[k];
      auto slope = [](int s, double a, double b, double t) {
        bool up = a < t && t <= b, down = t < a && b <= t;
        return s == 0 ? up : s == 1 ? down : up || down;
      };
      auto window = [](int w, double a, double b, double l, double u) {
        return w == 0 ? ((a < l && l <= b) || (u < a && b <= u)) : ((a >= l && l > b) || (a <= u && u < b));
      };
      if (c.automatic || slope(c.rslope, x1, x2, c.rthreshold)) armed = true;
      bool high = false;
      if (c.type == 2) {
        bool inside = c.lower <= x1 && x1 <= c.upper;
        high = c.region == 1 ? !inside : inside;
      } else {
        if (armed && (c.type == 0 ? slope(c.slope, x1, x2, c.threshold) : window(c.window, x1, x2, c.lower, c.upper)))
          cond = true;
        if (cond && armed) high = true, cond = false, armed = false;
      }
      expected[k] = high ? 5.0f : 0.0f;
    }
    ASSERT_EQ(diagram_->Sinks()[1].values.size(), 1u) << c.what;
    EXPECT_EQ(diagram_->Sinks()[1].values[0], expected) << c.what;
    EXPECT_EQ(diagram_->Sinks()[0].values[0], stream_) << c.what;
    EXPECT_EQ(diagram_->Sinks()[1].yUnit, 5);
  }
}

TEST_F(TriggerDiagram, SearcherRefusesAChannelBeyondThePacket) {
  Build(100, 50);
  int ts = Block(5016, "ts");
  Connect(reader_, 0, ts, 0);
  Connect(ts, 0, Sink("a"), 0);
  Connect(ts, 1, Sink("b"), 0);
  Set(ts, "PkSelChan", "2");
  hostsim::RunResult r = diagram_->Run(2);
  EXPECT_EQ(r.blocks[1].simulation, (std::map<LONG_PTR, long>{{ACQR_ERROR, 2}}));
  EXPECT_EQ(diagram_->Sinks()[0].packets, 0);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

}  // namespace
