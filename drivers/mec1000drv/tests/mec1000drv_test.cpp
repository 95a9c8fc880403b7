// The MEC1000 driver on a simulated board: detection, channel set-up,
// calibration, single values, block mode and the raw-file recording.
#include <winplat/hooks.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "mecrig.h"

namespace {

using drv::Get;
using drv::Put;

TEST_F(MecRig, DetectionReadsTheChannelListAndSetsThePorts) {
  AddBoard(0);
  MakeHost(1);
  Open();
  Hardware();
  EXPECT_TRUE(ErrorNumbers().empty());
  BYTE* b = host->Board(1);
  EXPECT_EQ(Get<WORD>(b, 6), 0x200);
  EXPECT_EQ(Get<WORD>(b, 8), 0x202);
  EXPECT_EQ(Get<WORD>(b, 10), 0x204);
  ASSERT_EQ(Get<WORD>(b, 56), 8);
  WORD* list = drv::Ptr<WORD>(b, 42);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i], i);
  ASSERT_EQ(host->openedPorts.size(), 1u);
  EXPECT_EQ(host->openedPorts[0], std::make_pair(uint16_t{0x200}, 10));
  EXPECT_EQ(boards[0]->Commands().front(), "!");
}

TEST_F(MecRig, ABoardWithAWrongResetAnswerIsSkippedAndTheNextIsSetUp) {
  AddBoard(0).SetResetAnswer(0x55);
  AddBoard(5);
  MakeHost(2);
  host->Board(2)[6] = 5;
  Open();
  Hardware();
  ASSERT_EQ(hostsim::Messages().size(), 1u);
  EXPECT_EQ(hostsim::Messages()[0].number, 1);
  EXPECT_EQ(hostsim::Messages()[0].parameter, "Karte 1");
  EXPECT_EQ(Get<WORD>(host->Board(2), 6), 0x310);
  EXPECT_EQ(Get<WORD>(host->Board(2), 56), 8);
}

TEST_F(MecRig, ABoardThatStopsAnsweringEndsTheSetUpWithinBounds) {
  AddBoard(0).SetDead(true);
  MakeHost(1);
  Open();
  DWORD start = GetTickCount();
  Hardware();
  EXPECT_LT(GetTickCount() - start, 10000u);
  EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{1});
  // Nothing of the garbled lines reached the board.
  EXPECT_TRUE(boards[0]->Commands().empty());
}

TEST_F(MecRig, SetUpConfiguresEachChannelAndCalibratesIt) {
  devsim::Mec1000Board& board = AddBoard(0);
  board.SetCalibration(3, -5.0, -32000.0, 5.0, 32000.0);
  MakeHost(1);
  auto& g = Group(0, {3, 1});
  Put<double>(g.Entry(1), 42, 100.0);  // filter 100: sent as a number
  Put<double>(g.Entry(2), 42, 9.9);    // below 10: the "off" text
  Open();
  Hardware();
  host->CallGroup(drv::eDrvInputSetup, g);
  Query();
  EXPECT_TRUE(ErrorNumbers().empty());
  // The host sorted the entries by channel number.
  EXPECT_EQ(Get<LONG>(g.Entry(1), 1), 1);
  EXPECT_EQ(host->sorts, 1);
  for (const char* line : {"SEL 1", "SEL 3", "CONF 1 R10 DC", "FILT 1 OFF", "FILT 3 100", "FILT 3 ?", "VLIST ?",
                           "APPLY", "RATE 1000", "RATE ?"}) {
    EXPECT_TRUE(Sent(board, line)) << line;
  }
  ASSERT_EQ(host->inScales.size(), 2u);
  EXPECT_DOUBLE_EQ(host->inScales[0].factor, 20.0 / 65535.0);
  EXPECT_NEAR(host->inScales[0].offset, 0.000152590219, 1e-12);
  EXPECT_DOUBLE_EQ(host->inScales[1].factor, 10.0 / 64000.0);
  EXPECT_DOUBLE_EQ(host->inScales[1].offset, 0.0);
  EXPECT_EQ(host->inScales[1].kind, 2);
  // Positions in the board's value list.
  EXPECT_EQ(g.Entry(1)[78], 1);
  EXPECT_EQ(g.Entry(2)[78], 2);
  ASSERT_EQ(host->intervals.size(), 1u);
  EXPECT_DOUBLE_EQ(host->intervals[0].second, 0.001);
}

TEST_F(MecRig, ConfigurationTextsByKind) {
  struct Case {
    BYTE kind, option, opt24;
    double value;
    const char* line;
  } cases[] = {
      {17, 5, 0, 2.5, "CONF 4 1.31 PWM"},     {17, 5, 0, 0.0001, "CONF 4 0.001 PWM"},
      {17, 5, 0, 0.25, "CONF 4 0.250 PWM"},   {18, 1, 0, 30.0, "CONF 4 61.036 F2V"},
      {18, 1, 0, 3e6, "CONF 4 2.0E6 F2V"},    {18, 0, 0, 0.0, "CONF 4 1000 F2V"},
      {4, 1, 1, 0.0, "CONF 4 R2M AC"},         {14, 1, 0, 0.0, "CONF 4 RVDT DC"},
  };
  static const int kTypeOfKind[20] = {0, 0, 28, 7, 4, 27, 5, 29, 1, 1, 1, 1, 11, 3, 2, 6, 8, 8, 8, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    devsim::Mec1000Board& board = AddBoard(0);
    board.SetChannels({{0, 6}, {2, 6}, {4, kTypeOfKind[c.kind]}});
    MakeHost(1);
    auto& g = Group(0, {4}, c.kind);
    g.Entry(1)[6] = c.option;
    if (c.kind == 17 || c.kind == 18) Put<double>(g.Entry(1), 24, c.value);
    else g.Entry(1)[24] = c.opt24;
    Open();
    Hardware();
    host->CallGroup(drv::eDrvInputSetup, g);
    EXPECT_TRUE(ErrorNumbers().empty());
    EXPECT_TRUE(Sent(board, c.line));
  }
}

TEST_F(MecRig, SetUpErrorsNameWhatIsWrong) {
  AddBoard(0).SetChannels({{0, 0}, {1, 5}});
  MakeHost(1);
  Open();
  Hardware();
  auto& twice = Group(0, {0, 0});
  host->CallGroup(drv::eDrvInputSetup, twice);
  EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{7});
  // A shown error stays pending until the next open: later groups are
  // skipped without a message.
  auto& skipped = Group(0, {9}, 1, 5);
  host->CallGroup(drv::eDrvInputSetup, skipped);
  EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{7});
  Open();
  hostsim::ClearMessages();
  auto& missing = Group(0, {9}, 1, 2);
  host->CallGroup(drv::eDrvInputSetup, missing);
  ASSERT_EQ(ErrorNumbers(), std::vector<LONG>{6});
  EXPECT_EQ(hostsim::Messages()[0].parameter, "K2.1.1");
  Open();
  hostsim::ClearMessages();
  auto& wrongType = Group(0, {1}, 1, 3);
  host->CallGroup(drv::eDrvInputSetup, wrongType);
  EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{21});
  Open();
  hostsim::ClearMessages();
  auto& mode2 = Group(2, {1}, 1, 4);
  host->CallGroup(drv::eDrvInputSetup, mode2);
  EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{19});
}

TEST_F(MecRig, ABoardScanningMoreThanItsValueBufferHoldsIsRefused) {
  AddBoard(0);
  MakeHost(1);
  Open();
  Hardware();
  std::vector<LONG> channels(257, 0);
  auto& g = Group(0, channels);
  host->CallGroup(drv::eDrvInputSetup, g);
  EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{74});
  EXPECT_EQ(Get<WORD>(host->Board(1), 66), 0);
}

TEST_F(MecRig, MessageModulesOutsideTheLanguageTableShowNothing) {
  AddBoard(0).SetResetAnswer(0);
  MakeHost(1);
  Put<LONG>(host->CallRecord(), drv::kCallLanguage, 40);
  Open();
  Hardware();
  EXPECT_TRUE(hostsim::Messages().empty());
  EXPECT_TRUE(hostsim::OpenMessageModules().empty());
  Put<LONG>(host->CallRecord(), drv::kCallLanguage, 2);
  Open();
  Hardware();
  EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{1});
}

TEST_F(MecRig, SingleValuesPerCycleAreTheBoardsNewestScan) {
  devsim::Mec1000Board& board = AddBoard(0);
  MakeHost(1);
  auto& g = Group(0, {2, 5});
  Open();
  Hardware();
  host->CallGroup(drv::eDrvInputSetup, g);
  Query();
  std::vector<BYTE> run(64, 0);
  drv::PutPtr(run.data(), 0, g.Record());
  host->Call(drv::eDrvStart, run.data());
  EXPECT_TRUE(board.Started());
  for (int cycle = 1; cycle <= 5; ++cycle) {
    clock.Advance(0.001);
    host->CallGroup(drv::eDrvInputStep, g);
  }
  EXPECT_TRUE(ErrorNumbers().empty());
  for (int j = 0; j < 2; ++j) {
    BYTE* ring = g.rings[static_cast<size_t>(j)].data();
    for (int s = 0; s < 5; ++s) {
      // Ramp: channel * 1000 + scan * 3, bit 0 cleared.
      WORD want = static_cast<WORD>(((j == 0 ? 2 : 5) * 1000 + s * 3) & 0xFFFE);
      EXPECT_EQ(Get<WORD>(ring, 2u * s), want) << "channel " << j << " scan " << s;
    }
    EXPECT_EQ(Get<WORD>(g.slots.data() + j * 84, 2), 5);
    EXPECT_EQ(Get<WORD>(g.slots.data() + j * 84, 12), 0x40);
  }
  host->Run()[8] = 1;
  drv::PutPtr(host->Run().data(), 0, g.Record());
  host->Call(drv::eDrvStop, host->Run().data());
  EXPECT_TRUE(Sent(board, "STOP"));
}

TEST_F(MecRig, ABoardThatDeliversNothingEndsTheCycleWithTheAbortFlag) {
  AddBoard(0);
  MakeHost(1);
  auto& g = Group(0, {1});
  Open();
  Hardware();
  host->CallGroup(drv::eDrvInputSetup, g);
  Query();
  // Not started: no value ever becomes ready.
  DWORD start = GetTickCount();
  host->CallGroup(drv::eDrvInputStep, g);
  EXPECT_LT(GetTickCount() - start, 5000u);
  EXPECT_TRUE(Aborted());
}

}  // namespace
