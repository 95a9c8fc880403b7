// Packets through a chain of pass-through blocks: every packet is unlocked,
// freed or passed on, none leaked, whatever the blocks do with it.
#include "passfixture.h"

namespace {

using hostsim::RunResult;
using hostsim::SourceSpec;

SourceSpec Spec(LONG channels, LONG values) {
  SourceSpec s;
  s.channels = channels;
  s.values = values;
  s.rate = 100.0;
  return s;
}

long Count(const hostsim::BlockRunResult& b, LONG_PTR result) {
  auto it = b.simulation.find(result);
  return it == b.simulation.end() ? 0 : it->second;
}

TEST_F(PassDiagram, TenThousandCyclesThroughThreeBlocksLeakNothing) {
  Chain(3, Spec(2, 16));
  Set("p2", "PkCopy", "1");  // the middle block copies into new packets and gives the input back
  RunResult r = diagram_->Run(10000);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  ASSERT_EQ(r.blocks.size(), 3u);
  for (const auto& b : r.blocks) {
    EXPECT_EQ(b.initSim, 1) << b.name;
    EXPECT_EQ(b.starten, 1) << b.name;
    EXPECT_EQ(b.stoppen, 1) << b.name;
    EXPECT_EQ(Count(b, ACQR_OK), 10000) << b.name;
  }
  EXPECT_EQ(r.globalInitSim, 0);
  EXPECT_EQ(r.globalStoppen, 1);
  const hostsim::SinkResult& s = diagram_->Sinks().at(0);
  EXPECT_EQ(s.packets, 10000);
  EXPECT_EQ(s.channels, 2);
  EXPECT_EQ(s.valuesPerChannel, 160000);
  EXPECT_DOUBLE_EQ(s.xDelta, 0.01);
  // Ramp: value n of channel c is n + 1000 c.
  EXPECT_EQ(s.values[0][0], 0.0f);
  EXPECT_EQ(s.values[0][17], 17.0f);
  EXPECT_EQ(s.values[1][5], 1005.0f);
  EXPECT_EQ(s.maximum[0], 159999.0);
  // One packet from the source and one copy per cycle, all given back.
  EXPECT_EQ(diagram_->PacketsAllocated(), 20000);
  EXPECT_EQ(diagram_->PacketsFreed(), 20000);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

TEST_F(PassDiagram, GainScalesInPlaceAndAnInactiveBlockGivesPacketsBack) {
  Chain(2, Spec(1, 4));
  Set("p1", "PkGain", "2.5");
  RunResult r = diagram_->Run(3);
  EXPECT_TRUE(r.violations.empty());
  EXPECT_EQ(diagram_->Sinks()[0].values[0], (std::vector<float>{0, 2.5f, 5, 7.5f, 10, 12.5f, 15, 17.5f, 20, 22.5f, 25, 27.5f}));

  Set("p2", "PkActive", "0");
  r = diagram_->Run(5);
  EXPECT_TRUE(r.violations.empty());
  EXPECT_EQ(Count(r.blocks[1], 0), 5);
  EXPECT_EQ(diagram_->Sinks()[0].packets, 0);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

TEST_F(PassDiagram, FailedAllocationLeavesTheInputWaitingAndLosesNothing) {
  Chain(1, Spec(1, 8));
  Set("p1", "PkCopy", "1");
  RunResult r = diagram_->Begin();
  diagram_->Cycle(r);
  diagram_->Cycle(r);
  // From now on the host has no packet to give: the source emits nothing
  // and the block cannot copy the packet that waits at its input.
  diagram_->Settings().failAllocationAt = diagram_->PacketsAllocated();
  diagram_->Cycle(r);
  EXPECT_EQ(Count(r.blocks[0], ACQR_OK), 2);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);  // the source could not make the third packet
  diagram_->Settings().failAllocationAt = -1;
  diagram_->Cycle(r);
  diagram_->End(r);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  EXPECT_EQ(diagram_->Sinks()[0].packets, 3);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

TEST_F(PassDiagram, CopyWithoutANewPacketAnswersNoDataAndKeepsTheInput) {
  Chain(1, Spec(1, 8));
  Set("p1", "PkCopy", "1");
  RunResult r = diagram_->Begin();
  // The source's packet is the last one the host can give.
  diagram_->Settings().failAllocationAt = 1;
  diagram_->Cycle(r);
  diagram_->Cycle(r);
  EXPECT_EQ(Count(r.blocks[0], ACQR_NODATA), 2);
  EXPECT_EQ(diagram_->PacketsAlive(), 1u);  // waiting in the block's input slot
  diagram_->Settings().failAllocationAt = -1;
  diagram_->Cycle(r);
  diagram_->End(r);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  EXPECT_EQ(Count(r.blocks[0], ACQR_OK), 1);
  EXPECT_EQ(diagram_->Sinks()[0].packets, 1);  // the packet that waited
  EXPECT_EQ(diagram_->Sinks()[0].values[0][0], 0.0f);
  EXPECT_EQ(diagram_->PacketsAlive(), 1u);  // the next one waits on the connection, the host's
}

TEST_F(PassDiagram, PacketWithoutChannelsIsRefusedAndGivenBack) {
  Chain(1, Spec(0, 8));
  RunResult r = diagram_->Run(4);
  EXPECT_TRUE(r.violations.empty());
  EXPECT_EQ(Count(r.blocks[0], ACQR_ERROR), 4);
  EXPECT_EQ(diagram_->Sinks()[0].packets, 0);
  EXPECT_EQ(diagram_->PacketsFreed(), 4);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

TEST_F(PassDiagram, AnOpenPinFailsInitSimAndAReadyCheckHoldsTheBlock) {
  int gen = diagram_->AddSource("gen", Spec(1, 4));
  int p = diagram_->AddBlock(5000, "p1");
  ASSERT_TRUE(diagram_->Connect(gen, 0, p, 0, &error_));
  RunResult r = diagram_->Run(2);
  EXPECT_EQ(r.blocks[0].initSim, ACQR_UNCONNECTED);
  // With its output open the block still passes on; the host drops the packets.
  EXPECT_EQ(Count(r.blocks[0], ACQR_OK), 2);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);

  // A block whose input never gets a packet is not ready.
  int lone = diagram_->AddBlock(5000, "lone");
  ASSERT_GE(lone, 0);
  r = diagram_->Run(3);
  EXPECT_EQ(Count(r.blocks[1], ACQR_NODATA), 3);
}

TEST_F(PassDiagram, ConnectRefusesPinsTheBlockDoesNotHave) {
  int gen = diagram_->AddSource("gen", Spec(1, 4));
  int p = diagram_->AddBlock(5000, "p1");
  int sink = diagram_->AddSink("out");
  EXPECT_EQ(diagram_->PortText(p), "E,;A,");
  EXPECT_FALSE(diagram_->Connect(gen, 0, p, 1, &error_));
  EXPECT_EQ(error_, "p1 has no input 1 (ports \"E,;A,\")");
  EXPECT_FALSE(diagram_->Connect(p, 1, sink, 0, &error_));
  ASSERT_TRUE(diagram_->Connect(gen, 0, p, 0, &error_));
  EXPECT_FALSE(diagram_->Connect(gen, 0, sink, 0, &error_));
  EXPECT_EQ(error_, "gen output 0 is already connected");
}

}  // namespace
