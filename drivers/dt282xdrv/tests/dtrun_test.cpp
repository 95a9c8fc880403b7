// DT282x runs: pacer timer words, continuous DMA with values through the
// input step, the DMA recording and the busy board.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "dtrig.h"

namespace {

using drv::Get;
using drv::Put;

// Runs DMA groups against simulated time: the test advances the clock, the board converts, and the
// input step or the recording collects the samples. The first tests stop at set-up and check the
// pacer word, the rate limit and the need for a DMA channel. The others start a prepared run and
// watch the shared block, where bit 0 of byte 0 marks the board busy and byte 3 tells which buffer
// half is read. A stop must follow a start to free the board, and the channel properties call then
// frees the DMA buffers.
TEST_F(DtRig, PacerTimerWordsOfTheDmaPreparation) {
  struct Case {
    double perConversion;
    // The low byte is 255 minus the ticks, the high byte a power of two that stretches the 0.25 us
    // tick. 20 us is 80 ticks, so 255 - 80 = 0xAF. 64 us exceeds 255 ticks and takes exponent 2:
    // 64 ticks of 1 us, 255 - 64 = 0xBF.
    WORD word;
    // 1.3 ms needs exponent 5, ticks of 8 us; 162.5 ticks are cut to 162, which gives 1296 us.
    double actual;
  } cases[] = {
      {10e-6, 0x00D7, 10e-6},   {20e-6, 0x00AF, 20e-6}, {63.75e-6, 0x0000, 63.75e-6}, {64e-6, 0x02BF, 64e-6},
      {100e-6, 0x029B, 100e-6}, {1e-3, 0x0405, 1e-3},   {1.3e-3, 0x055D, 1296e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perConversion);
    TearDown();
    SetUp();
    MakeBoards({{3, 0, 0, 5, 2}});
    // The interval is that of a whole scan, and two channels share it.
    host->sampleInterval = 2 * c.perConversion;
    Open();
    Hardware();
    auto& g = Inputs(2, {{1, 0}, {1, 1}});
    host->CallGroup(drv::eDrvInputSetup, g);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Get<WORD>(host->Board(1), 17), c.word);
    ASSERT_EQ(host->intervals.size(), 1u);
    // The host is told the interval the timer can really keep, not the one it asked for.
    EXPECT_NEAR(host->intervals[0].second, 2 * c.actual, 1e-12);
    host->CallGroup(drv::eDrvChannelProps, g);
    EXPECT_EQ(host->dmaBuffers, 0);
  }
}

TEST_F(DtRig, ConversionRateAgainstTheModelsHighestRate) {
  struct Case {
    double groupInterval;
    // Two channels in 40 us leave 20 us per conversion, which model 0 still manages; 38 us leave
    // 19 us and bring message 17.
    std::vector<LONG> shown;
  } cases[] = {{40e-6, {}}, {38e-6, {17}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groupInterval);
    TearDown();
    SetUp();
    MakeBoards({{0, 0, 0, 5, 2}});
    host->sampleInterval = c.groupInterval;
    Open();
    Hardware();
    auto& g = Inputs(2, {{1, 0}, {1, 1}});
    host->CallGroup(drv::eDrvInputSetup, g);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(DtRig, NoDmaChannelRefusesTheDmaGroups) {
  // DMA choice 6 lies past the channel tables, so the board has no DMA channel.
  MakeBoards({{0, 0, 6, 5, 2}});
  Open();
  Hardware();
  host->CallGroup(drv::eDrvInputSetup, Inputs(2, {{1, 0}}));
  EXPECT_EQ(Shown(), std::vector<LONG>{37});
}

class DtDma : public DtRig {
 protected:
  // Leaves a two-channel DMA group set up but not started. Mode 2 with run kind 2 is the
  // continuous run, mode 3 with run kind 0 the recording to a file.
  void Prepare(LONG mode, LONG runKind, const std::string& file = std::string()) {
    MakeBoards({{0, 0, 0, 0, 2}});
    host->recordFile = file;
    host->sampleInterval = 40e-6;
    // Each buffer half holds 256 scans, or 512 words for the two channels.
    host->dmaValues = 256;
    Open();
    Hardware();
    g = &Inputs(mode, {{1, 1}, {1, 4}});
    host->CallGroup(drv::eDrvInputSetup, *g);
    // The message is read only when the assertion fails, that is, when there is one.
    ASSERT_TRUE(Shown().empty()) << hostsim::Messages()[0].number;
    std::vector<BYTE>& run = host->Run();
    drv::PutPtr(run.data(), 0, g->Record());
    Put<LONG>(run.data(), 25, runKind);
  }
  hostsim::DriverHost::Group* g = nullptr;
};

TEST_F(DtDma, AContinuousRunDeliversEveryScanInOrder) {
  Prepare(2, 2);
  host->Call(drv::eDrvStart, host->Run().data());
  EXPECT_EQ(SharedByte(1, 0) & 1, 1);
  EXPECT_EQ(boards[0]->ChannelList(), (std::vector<uint16_t>{1, 4}));
  // 600 scans of 40 us: two buffer halves of 256 scans are finished.
  clock.Advance(600 * 40e-6);
  for (int i = 0; i < 600; ++i) host->CallGroup(drv::eDrvInputStep, *g);
  EXPECT_TRUE(Shown().empty());
  // The two full halves hold 512 scans; the other 88 of the 600 lie in the unfinished half and are
  // not delivered yet.
  ASSERT_EQ(host->values.size(), 2u * 512u);
  for (size_t k = 0; k < host->values.size(); ++k) {
    uint16_t word = k % 2 == 0 ? 1 : 4;
    // Coding is 0 here, so the code is only shifted and bit 15 stays as it is.
    EXPECT_EQ(host->values[k].value, (boards[0]->CodeFor(word, k / 2) << 4) & 0xFFFF) << k;
  }
  EXPECT_EQ(SharedByte(1, 3), 0);  // toggled twice
  EXPECT_EQ(boards[0]->Lost(), 0u);
  host->Call(drv::eDrvStop, host->Run().data());
  EXPECT_EQ(SharedByte(1, 0) & 1, 0);
  host->CallGroup(drv::eDrvChannelProps, *g);
  EXPECT_EQ(host->dmaBuffers, 0);
}

// Every finished buffer half switches the half the input step reads.
TEST_F(DtDma, EveryFinishedBufferHalfTogglesTheHalfTheValuesComeFrom) {
  Prepare(2, 2);
  host->Call(drv::eDrvStart, host->Run().data());
  // Totals of 300, 600 and 900 scans complete one, two and three halves of 256, so the flag reads
  // 1, 0, 1.
  const struct {
    int scans, half;
  } steps[] = {{300, 1}, {300, 0}, {300, 1}};
  int done = 0;
  for (const auto& s : steps) {
    clock.Advance(s.scans * 40e-6);
    for (int i = 0; i < s.scans; ++i) host->CallGroup(drv::eDrvInputStep, *g);
    done += s.scans;
    EXPECT_EQ(SharedByte(1, 3), s.half) << done;
  }
  EXPECT_EQ(boards[0]->Lost(), 0u);
  host->Call(drv::eDrvStop, host->Run().data());
}

TEST_F(DtDma, AStuckMultiplexerAtTheDmaStartIsReportedInWords) {
  Prepare(2, 2);
  // The first flag keeps the multiplexer from getting ready.
  boards[0]->SetStuck(true, false);
  host->Call(drv::eDrvStart, host->Run().data());
  ASSERT_EQ(Shown(), std::vector<LONG>{45});
  EXPECT_EQ(hostsim::Messages()[0].parameter, drv::GetShort(host->Board(1), drv::kBoardName));
  EXPECT_NE(hostsim::Messages()[0].text.find("A/D-Wandler der Karte"), std::string::npos) << hostsim::Messages()[0].text;
  EXPECT_NE(hostsim::Messages()[0].text.find("Multiplexer"), std::string::npos);
  // No run: the board is free again.
  EXPECT_EQ(SharedByte(1, 0) & 1, 0);
  host->Call(drv::eDrvStop, host->Run().data());
}

TEST_F(DtDma, ASecondStartOnABusyBoardIsShownEveryTime) {
  Prepare(2, 2);
  host->Call(drv::eDrvStart, host->Run().data());
  host->Call(drv::eDrvStart, host->Run().data());
  host->CallGroup(drv::eDrvInputSetup, Inputs(1, {{1, 0}}, 0, 2));  // message 41 (once per open)
  // Message 41 has already used up the one message of this open, and 44 still appears again.
  host->Call(drv::eDrvStart, host->Run().data());
  ASSERT_EQ(Shown(), (std::vector<LONG>{44, 41, 44}));
  EXPECT_EQ(hostsim::Messages()[0].parameter, "Karte 1, Gruppe 1");
  host->Call(drv::eDrvStop, host->Run().data());
}

TEST_F(DtDma, ARecordingRunsToItsEndInsideTheStart) {
  // The process number keeps test runs at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("dtrec_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string file = (dir / "REC.DAT").string();
  Prepare(3, 0, file);
  // Scans to record. Two channels of two bytes each make 4000 bytes in the file.
  Put<LONG>(host->Run().data(), 21, 1000);
  // Returns only when the recording is complete, so the file can be read at once. 1000 scans are
  // three full halves and 232 scans of a fourth.
  host->Call(drv::eDrvStart, host->Run().data());
  EXPECT_TRUE(Shown().empty());
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 4000u);
  for (size_t k = 0; k < 2000; ++k) {
    // The low byte comes first. Without the unsigned casts a byte such as 0xFF would turn negative
    // and fill the upper bits.
    uint16_t w = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                       (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    // The file holds the bare converter codes, without the shift by four that the input step
    // applies.
    ASSERT_EQ(w, boards[0]->CodeFor(k % 2 == 0 ? 1 : 4, k / 2)) << k;
  }
  ASSERT_EQ(host->recorded.size(), 1u);
  const auto& d = host->recorded[0].description;
  EXPECT_EQ(Get<LONG>(d.data(), 0), 1000);
  EXPECT_EQ(drv::GetShort(d.data(), 4), "DT1");
  EXPECT_EQ(d[13], 1);
  EXPECT_EQ(d[16], 4);
  EXPECT_EQ(d[17], 3);
  EXPECT_EQ(d[18], 1);
  EXPECT_EQ(host->recordEnded, std::vector<int>{1});
  // The end of the recording does not free the board; only the stop does.
  EXPECT_EQ(SharedByte(1, 0) & 1, 1);
  host->Call(drv::eDrvStop, host->Run().data());
  EXPECT_EQ(SharedByte(1, 0) & 1, 0);
  host->CallGroup(drv::eDrvChannelProps, *g);
  EXPECT_EQ(host->dmaBuffers, 0);
  std::filesystem::remove_all(dir);
}

TEST_F(DtDma, ARecordingStopsWhenTheUserAsks) {
  auto dir = std::filesystem::temp_directory_path() / ("dtstop_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Prepare(3, 0, (dir / "REC.DAT").string());
  host->stopAfterPolls = 30;
  // Thirty polls of 1 ms make about 30 ms, or 750 scans of 40 us, far below the million requested.
  host->stopPollAdvance = 0.001;
  Put<LONG>(host->Run().data(), 21, 1000000);
  host->Call(drv::eDrvStart, host->Run().data());
  ASSERT_EQ(host->recorded.size(), 1u);
  // Whole halves of 256 scans were recorded before the stop.
  LONG perChannel = Get<LONG>(host->recorded[0].description.data(), 0);
  EXPECT_GT(perChannel, 0);
  EXPECT_EQ(perChannel % 256, 0);
  EXPECT_LT(perChannel, 1000000);
  host->Call(drv::eDrvStop, host->Run().data());
  host->CallGroup(drv::eDrvChannelProps, *g);
  std::filesystem::remove_all(dir);
}

}  // namespace
