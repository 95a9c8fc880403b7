// The DT282x driver on simulated boards: board check, channel set-up,
// the single-value cycle and the outputs.
#include "dtrig.h"

namespace {

using drv::Get;
using drv::Put;

// Drives the driver through the calls its host makes and checks what it leaves behind. Each test
// fills board records, calls Open and then Hardware, and passes input or output groups to their
// set-up. Results are read from the board and group records, the simulated registers and the list
// of shown messages. The table tests rebuild the whole rig for each case, because messages pile up
// and an open driver keeps its state.
TEST_F(DtRig, BoardConflictsAndModelChecks) {
  struct Case {
    const char* what;
    // Values run in the order model, base, dma, irq, range, outRange, coding, diff, present. DMA
    // choice 3 means channel 5 alone and choice 0 means 5 and 6, so the second case collides on
    // channel 5; choice 4 is channel 6 alone and does not.
    std::vector<DtBoardConfig> boards;
    // Expected message numbers in order; an empty list means the check accepts the boards.
    std::vector<LONG> shown;
  } cases[] = {
      {"same base choice", {{0, 0, 6, 0}, {1, 0, 6, 1}}, {2}},
      {"a shared DMA channel", {{0, 0, 3, 5}, {0, 1, 0, 5}}, {15}},
      {"DMA channels apart", {{0, 0, 3, 5}, {0, 1, 4, 5}}, {}},
      {"same interrupt", {{0, 0, 6, 1}, {0, 1, 6, 1}}, {3}},
      {"model 2 with range 1", {{2, 0, 6, 5, 1}}, {4}},
      {"model 9 with range 0", {{9, 0, 6, 5, 0}}, {4}},
      {"model 9 with range 2", {{9, 0, 6, 5, 2}}, {}},
      {"no board at the base", {{0, 0, 6, 5, 2, 0, 0, 0, false}, {0, 1, 6, 0}}, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework ran SetUp once before the loop, so each pass closes that rig first. On the
    // first pass there is no host yet and TearDown skips the driver calls.
    TearDown();
    SetUp();
    MakeBoards(c.boards);
    Open();
    Hardware();
    EXPECT_EQ(Shown(), c.shown);
  }
}

// Model is the index into both tables, and the words are read from the board record itself, not
// from the shared block its first field points to.
TEST_F(DtRig, TimerWordsAndRatesByModel) {
  const WORD timer[12] = {0x04F9, 0x05FE, 0x05FE, 0x04FE, 0x04FE, 0x08F9, 0x04F9, 0x04F9, 0x04F9, 0x08F9, 0x08F9, 0x05F9};
  const WORD rate[12] = {50, 150, 150, 250, 250, 100, 50, 50, 50, 100, 100, 30};
  for (BYTE m = 0; m < 12; ++m) {
    SCOPED_TRACE(int(m));
    TearDown();
    SetUp();
    // Range 2 is accepted for all twelve models, while range 1 on model 2 or range 0 on model 9
    // would end in message 4.
    MakeBoards({{m, 0, 6, 5, 2}});
    Open();
    Hardware();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Get<WORD>(host->Board(1), 11), timer[m]);
    EXPECT_EQ(Get<WORD>(host->Board(1), 13), rate[m]);
    EXPECT_EQ(Get<WORD>(host->Board(1), 9), 0x200);
    EXPECT_EQ(host->sharedBlocks, 1);
  }
}

TEST_F(DtRig, OnlyTheFirstErrorOfAnOpenIsShown) {
  MakeBoards({{2, 0, 6, 5, 1}});
  Open();
  Hardware();
  // The second check meets the same error but stays quiet; only a new Open lets message 4 appear
  // again.
  Hardware();
  EXPECT_EQ(Shown(), std::vector<LONG>{4});
  Open();
  Hardware();
  EXPECT_EQ(Shown(), (std::vector<LONG>{4, 4}));
  // The host's silent flag suppresses it.
  host->silent = 1;
  Open();
  Hardware();
  EXPECT_EQ(Shown().size(), 2u);
}

TEST_F(DtRig, TheSingleValueCycleDeliversConversionsAndDigitalInputs) {
  MakeBoards({{0, 0, 6, 5, 2, 0, 2}});
  boards[0]->SetDigitalInputs(0xA55A);
  Open();
  Hardware();
  // Kind 1 is an analog channel, 2 a single bit, 3 a byte and 4 the whole word of the digital
  // inputs.
  auto& g = Inputs(0, {{1, 3}, {1, 7}, {2, 9}, {3, 1}, {4, 0}});
  host->CallGroup(drv::eDrvInputSetup, g);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Get<LONG>(g.Record(), drv::kGroupMode), 5);
  // Set-up stores the address of an exported routine in the group record, and the test later calls
  // that routine directly, once per cycle.
  EXPECT_EQ(drv::Ptr<void>(g.Record(), drv::kGroupCycle),
            reinterpret_cast<void*>(GetProcAddress(host->Module(), "IntZyklusHolen005")));
  EXPECT_FALSE(host->locked.empty());
  ASSERT_GE(host->inScales.size(), 2u);
  // The scale spans 20 V over 65536 steps from -10 V, so a value of 32768 stands for 0 V.
  EXPECT_DOUBLE_EQ(host->inScales[0].factor, 20.0 / 65536);
  EXPECT_DOUBLE_EQ(host->inScales[0].offset, -10.0);
  auto cycle = reinterpret_cast<drv::CycleRoutine>(drv::Ptr<void>(g.Record(), drv::kGroupCycle));
  std::vector<BYTE> run(64, 0);
  // The start call finds its group through the pointer at the head of the run record.
  drv::PutPtr(run.data(), 0, g.Record());
  host->Call(drv::eDrvStart, run.data());
  EXPECT_EQ(boards[0]->Register(14), 0x04F9);
  for (int i = 0; i < 3; ++i) cycle(g.Record());
  ASSERT_EQ(host->cycleValues.size(), 15u);
  for (int i = 0; i < 3; ++i) {
    // Values arrive cycle by cycle in entry order, five per cycle, so cycle 2 begins at index 10.
    const auto* v = &host->cycleValues[static_cast<size_t>(5 * i)];
    // 12-bit codes shifted to 16 bits, bit 15 inverted (coding 2).
    EXPECT_EQ(v[0].value, ((boards[0]->CodeFor(3, static_cast<uint64_t>(i)) << 4) ^ 0x8000) & 0xFFFF);
    // A code of 0x801 becomes 0x8010 after the shift and 0x0010 once bit 15 is inverted.
    EXPECT_EQ(v[1].value, ((boards[0]->CodeFor(7, static_cast<uint64_t>(i)) << 4) ^ 0x8000) & 0xFFFF);
    EXPECT_EQ(v[2].value, 0);     // bit 9 of 0xA55A
    EXPECT_EQ(v[3].value, 0xA5);  // high byte
    EXPECT_EQ(v[4].value, 0xA55A);
  }
  host->cycleEnds = true;
  cycle(g.Record());
  // The second call after the end must not report the end again.
  cycle(g.Record());
  EXPECT_EQ(host->cycleEndedCalls, 1);
  host->Call(drv::eDrvStop, run.data());
  host->CallGroup(drv::eDrvChannelProps, g);
  // The list covers everything since SetUp, so this also proves that set-up, start, cycles and
  // stop showed no message.
  ASSERT_EQ(Shown(), std::vector<LONG>{39});
  EXPECT_EQ(hostsim::Messages()[0].parameter, "Gruppe 1");
}

TEST_F(DtRig, ASingleConversionThatNeverEndsGivesZeroAndTheErrorFlag) {
  MakeBoards({{0, 0, 6, 5, 2}});
  // The second flag blocks the end of a conversion; the first one blocks the multiplexer.
  boards[0]->SetStuck(false, true);
  Open();
  Hardware();
  auto& g = Inputs(0, {{1, 2}});
  host->CallGroup(drv::eDrvInputSetup, g);
  reinterpret_cast<drv::CycleRoutine>(drv::Ptr<void>(g.Record(), drv::kGroupCycle))(g.Record());
  ASSERT_EQ(host->cycleValues.size(), 1u);
  // The failed channel still delivers a value, so the number of values per cycle stays the same,
  // and the flag in the shared block marks it as an error.
  EXPECT_EQ(host->cycleValues[0].value, 0);
  EXPECT_EQ(SharedByte(1, 12), 1);
}

TEST_F(DtRig, ChannelChecks) {
  struct Case {
    const char* what;
    BYTE model;
    LONG mode;
    std::vector<std::pair<BYTE, LONG>> entries;
    // Applied to every entry of the case.
    BYTE gain;
    std::vector<LONG> shown;
  } cases[] = {
      {"gain 2 on model 7", 7, 0, {{1, 0}}, 2, {27}},
      {"channel above the limit", 0, 0, {{1, 16}}, 0, {5}},
      {"model 11 alone", 11, 0, {{1, 3}}, 0, {30}},
      {"model 11 without channel 0", 11, 0, {{1, 3}, {1, 4}}, 0, {31}},
      {"model 11 with channel 0", 11, 0, {{1, 0}, {1, 4}}, 0, {}},
      {"bit above 15", 0, 0, {{2, 16}}, 0, {6}},
      {"digital input recorded", 0, 3, {{2, 1}}, 0, {22}},
      {"block mode", 0, 1, {{1, 1}}, 0, {41}},
      {"unknown kind", 0, 0, {{9, 1}}, 0, {51}},
      {"more than 16 DMA entries", 0, 2, std::vector<std::pair<BYTE, LONG>>(17, {1, 1}), 0, {43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // DMA choice 0 gives the board channels 5 and 6. With choice 6 the DMA case would end in
    // message 37 instead of reaching the limit of 16 entries.
    MakeBoards({{c.model, 0, 0, 5, 2}});
    Open();
    Hardware();
    auto& g = Inputs(c.mode, c.entries, c.gain);
    host->CallGroup(drv::eDrvInputSetup, g);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(DtRig, Model7GainIndex5ScalesWithGain100) {
  MakeBoards({{7, 0, 6, 5, 2}});
  Open();
  Hardware();
  auto& g = Inputs(0, {{1, 1}}, 5);
  host->CallGroup(drv::eDrvInputSetup, g);
  EXPECT_TRUE(Shown().empty());
  ASSERT_EQ(host->inScales.size(), 1u);
  // Gain 100 shrinks the range of -10 to 10 V to -0.1 to 0.1 V, a span of 0.2 V.
  EXPECT_DOUBLE_EQ(host->inScales[0].factor, 0.2 / 65536);
  EXPECT_DOUBLE_EQ(host->inScales[0].offset, -0.1);
  // Gain index 5 sits above the four channel bits: 5 * 16 + 1 = 0x51.
  EXPECT_EQ(Get<WORD>(g.Entry(1), 6), 0x51);
}

TEST_F(DtRig, OutputsNeverDriveABytePortInUseAsInput) {
  struct Case {
    const char* what;
    // Number 0 is the low byte and 1 the high byte; bits 3 and 4 both lie in the low one.
    // Direction is held per byte, so one input bit blocks its whole byte for outputs.
    std::vector<std::pair<BYTE, LONG>> inputs, outputs;
    std::vector<LONG> shown;
  } cases[] = {
      {"word over a low input byte", {{3, 0}}, {{4, 0}}, {13}},
      {"word over both input bytes", {{4, 0}}, {{4, 0}}, {13}},
      {"high byte over a high input", {{3, 1}}, {{3, 1}}, {12}},
      {"low bit over a low input", {{2, 3}}, {{2, 4}}, {13}},
      {"high byte over a low input", {{3, 0}}, {{3, 1}}, {}},
      {"word without inputs", {}, {{4, 0}}, {}},
      {"word number 1", {}, {{4, 1}}, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    MakeBoards({{0, 0, 6, 5, 2}});
    Open();
    Hardware();
    // Inputs go first, because the output set-up is checked against the bytes they already occupy.
    if (!c.inputs.empty()) host->CallGroup(drv::eDrvInputSetup, Inputs(0, c.inputs));
    host->CallGroup(drv::eDrvOutputSetup, Outputs(0, c.outputs));
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(DtRig, DacOutputsAndDigitalOutputsPerCycle) {
  MakeBoards({{0, 0, 6, 5, 2, 0}});
  Open();
  Hardware();
  auto& g = Outputs(0, {{1, 0}, {1, 1}, {3, 1}, {2, 0}});
  host->CallGroup(drv::eDrvOutputSetup, g);
  EXPECT_TRUE(Shown().empty());
  ASSERT_EQ(host->outScales.size(), 4u);
  // Output range 0 puts 5 V at the highest 12-bit code, 4095.
  EXPECT_DOUBLE_EQ(host->outScales[0].factor, 5.0 / 4095);
  EXPECT_DOUBLE_EQ(host->outScales[0].offset, 0.0);
  EXPECT_EQ(host->outScales[0].kind, 3);
  EXPECT_EQ(boards[0]->Register(14), 0x08F9);
  // The byte entry uses the high port and the bit entry the low one, so both bits are set.
  EXPECT_EQ(boards[0]->Register(6) & 3, 3);
  host->outputs = {{true, 0x0123}, {true, 0x0456}, {true, 0x00C3}, {true, 1}};
  host->CallGroup(drv::eDrvOutputStep, g);
  auto dac = boards[0]->DacOutputs();
  ASSERT_EQ(dac.size(), 2u);
  EXPECT_EQ(dac[0], std::make_pair(0, uint16_t{0x0123}));
  EXPECT_EQ(dac[1], std::make_pair(1, uint16_t{0x0456}));
  // The byte value 0xC3 lands in the upper half and bit 0 is set in the lower: 0xC300 + 1.
  EXPECT_EQ(boards[0]->DigitalLatch(), 0xC301);
  // A D/A that never gets ready drops the value with message 42.
  boards[0]->SetDacNotReady(true);
  host->CallGroup(drv::eDrvOutputStep, g);
  EXPECT_EQ(boards[0]->DacOutputs().size(), 2u);
  // Two D/A entries were due in this step, yet the message appears once.
  EXPECT_EQ(Shown(), std::vector<LONG>{42});
}

}  // namespace
