// The replicator in its three modes, driven by a host source.
#include "flowfixture.h"

namespace {

class Replicate : public FlowDiagram {
 protected:
  void Build(const char* repeat, const char* n, const char* incoming) {
    hostsim::SourceSpec spec;
    spec.values = 4;
    spec.rate = 4;
    spec.valueKind = 0xFFFF;  // every bit: the copies keep the defined ones
    src_ = diagram_->AddSource("gen", spec);
    rep_ = Block(5004, "rep");
    sink_ = Sink("out");
    Connect(src_, 0, rep_, 0);
    Connect(rep_, 0, sink_, 0);
    Set(rep_, "PkRepeatM", repeat);
    Set(rep_, "PkNBlock", n);
    Set(rep_, "PkInPacketT", incoming);
  }
  int src_ = 0, rep_ = 0, sink_ = 0;
};

TEST_F(Replicate, ModesAgainstTheStreamTheyMustGive) {
  struct Case {
    const char* what;
    const char* repeat;
    const char* n;
    const char* incoming;
    std::vector<float> firsts;  // the first value of each packet at the sink
    bool copyLast;              // the last packet is a copy
  };
  // The source's packet k starts with value 4 k.
  const Case cases[] = {
      {"3 times", "2", "3", "1", {0, 0, 0, 12, 12, 12}, true},
      {"1 time", "2", "1", "1", {0, 4, 8, 12, 16, 20}, false},
      {"endless, deleted", "1", "10", "1", {0, 0, 0, 0, 0, 0}, true},
      // The packet that arrives while the output is taken goes (deleted).
      {"current packet", "3", "10", "1", {0, 8, 16}, false},
  };
  for (const Case& c : cases) {
    NewDiagram();
    Build(c.repeat, c.n, c.incoming);
    hostsim::RunResult r = diagram_->Run(6);
    EXPECT_TRUE(r.violations.empty()) << c.what;
    const auto& s = diagram_->Sinks()[0];
    ASSERT_EQ(static_cast<size_t>(s.packets), c.firsts.size()) << c.what;
    // Every value of every packet, and the header's x start: a copy is its
    // original's (packet k of the source starts at x = k).
    for (size_t k = 0; k < c.firsts.size(); ++k) {
      for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s.values[0][k * 4 + i], c.firsts[k] + i) << c.what << " " << k;
      EXPECT_EQ(s.xStarts[k], c.firsts[k] / 4) << c.what << " " << k;
    }
    // The last packet at the sink: a copy where the mode copies (bits 5 and
    // 6 are not kept), the original where it does not.
    EXPECT_EQ(s.valueKind, c.copyLast ? 0xFF9F : 0xFFFF) << c.what;
    EXPECT_EQ(s.xDelta, 0.25) << c.what;
    EXPECT_EQ(diagram_->PacketsAlive(), 0u) << c.what;
  }
}

TEST_F(Replicate, HeldUpPacketsWaitAtTheInput) {
  Build("1", "10", "2");
  hostsim::RunResult r = diagram_->Run(5);
  EXPECT_TRUE(r.violations.empty());
  EXPECT_EQ(diagram_->Sinks()[0].packets, 5);
  // Only the first packet and its copies: the second waits for the run.
  EXPECT_EQ(diagram_->Sinks()[0].maximum[0], 3.0);
}

TEST_F(Replicate, RepeatsTheCurrentPacketWhenNoNewOneComes) {
  // Mode 2 with a source that stops: the sink keeps getting the last one.
  hostsim::AddChannel("k", "", {1, 2, 3, 4, 5, 6, 7, 8});
  NewDiagram();
  int rd = Block(5001, "rd");
  Choose(rd, {0});
  Set(rd, "PkPckSz", "4");
  Set(rd, "PkRepeatM", "3");
  int rep = Block(5004, "rep");
  Set(rep, "PkRepeatM", "3");
  Set(rep, "PkInPacketT", "2");  // the second packet waits while the first is out
  int s = Sink("out");
  Connect(rd, 0, rep, 0);
  Connect(rep, 0, s, 0);
  hostsim::RunResult r = diagram_->Run(5);
  EXPECT_TRUE(r.violations.empty());
  EXPECT_EQ(diagram_->Sinks()[0].values[0],
            (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8}));
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

}  // namespace
