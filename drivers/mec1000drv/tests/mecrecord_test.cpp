// The MEC1000 recording through interrupts into the raw sample file, and
// block mode with and without trigger.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "mecrig.h"

namespace {

using drv::Get;
using drv::Put;

std::string TempDirectory(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string("mecrec_") + name + "_" +
                                                       std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

std::vector<uint16_t> ReadWords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint16_t> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return words;
}

class MecRecord : public MecRig {
 protected:
  // Two channels at the given words per second for the given seconds.
  void Record(double seconds, double wordsPerSecond, LONG freeMemory, double pollAdvance, const char* name) {
    dir = TempDirectory(name);
    board = &AddBoard(0);
    MakeHost(1);
    host->freeMemory = freeMemory;
    host->dataDirectory = dir;
    host->stopPollAdvance = pollAdvance;
    host->sampleInterval = 2.0 / wordsPerSecond;
    drv::PutShort(host->Board(1), 24, "MECREC");
    group = &Group(3, {0, 1});
    Open();
    Hardware();
    host->CallGroup(drv::eDrvInputSetup, *group);
    Query();
    ASSERT_TRUE(ErrorNumbers().empty());
    std::vector<BYTE>& run = host->Run();
    drv::PutPtr(run.data(), 0, group->Record());
    Put<LONG>(run.data(), 21, static_cast<LONG>(seconds * wordsPerSecond / 2));
    host->Call(drv::eDrvStart, run.data());
    host->CallGroup(drv::eDrvChannelProps, *group);
  }
  void TearDown() override {
    MecRig::TearDown();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::string dir;
  devsim::Mec1000Board* board = nullptr;
  hostsim::DriverHost::Group* group = nullptr;
};

TEST_F(MecRecord, AMinuteAt200KBPerSecondReachesTheFileWithoutOverflow) {
  Record(60.0, 100000.0, 1 << 20, 0.005, "minute");
  EXPECT_TRUE(ErrorNumbers().empty());
  EXPECT_TRUE(Sent(*board, "SETUP IRQ 3"));
  EXPECT_TRUE(Sent(*board, "RATE 50000"));
  EXPECT_EQ(board->Overruns(), 0u);
  std::vector<uint16_t> words = ReadWords(dir + "MECREC.I16");
  // Whole ring buffers of 16384 words until the 6 000 000 words are in.
  ASSERT_EQ(words.size(), 367u * 16384u);
  size_t mismatches = 0;
  for (size_t i = 0; i < words.size(); ++i) mismatches += words[i] != board->WordAt(i);
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(host->recordEnded, std::vector<int>{1});
  // The channels of the file, registered in the store.
  hostsim::Channel first = hostsim::GetChannel(1);
  EXPECT_EQ(first.properties.at({61584, 0}).text, "MECREC.I16");
  EXPECT_EQ(first.properties.at({61606, 0}).integer, 2);
  EXPECT_EQ(first.properties.at({61604, 0}).integer, 1);
  EXPECT_EQ(hostsim::GetChannel(2).properties.at({61604, 0}).integer, 2);
  EXPECT_EQ(first.properties.at({61522, 0}).text, "K1.1.1");
  EXPECT_EQ(std::string(hostsim::DataSet().szTitle), "MECREC");
}

TEST_F(MecRecord, ADrainTooSlowSetsTheOverflowAndNeverWritesPastABuffer) {
  // 40000 bytes free: buffers of 18432 bytes (whole 1024-byte blocks); a
  // second of board time between two drains fills all eight.
  Record(10.0, 100000.0, 40000, 1.0, "overflow");
  EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{10});
  std::vector<uint16_t> words = ReadWords(dir + "MECREC.I16");
  ASSERT_EQ(words.size(), 9216u);
  for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(words[i], board->WordAt(i)) << i;
}

TEST_F(MecRecord, NoRingBuffersWithoutEnoughFreeMemory) {
  dir = TempDirectory("nomem");
  AddBoard(0);
  MakeHost(1);
  host->freeMemory = 32768;
  host->dataDirectory = dir;
  auto& g = Group(3, {0});
  Open();
  Hardware();
  host->CallGroup(drv::eDrvInputSetup, g);
  EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{2});
  EXPECT_EQ(Get<WORD>(host->Board(1), 38), 0);
}

TEST_F(MecRecord, ATriggeredRecordingStartsAtTheTriggerScan) {
  dir = TempDirectory("trig");
  board = &AddBoard(0);
  board->SetTriggerScan(3000);
  MakeHost(1);
  host->dataDirectory = dir;
  host->stopPollAdvance = 0.005;
  host->sampleInterval = 2.0 / 50000;
  drv::PutShort(host->Board(1), 24, "MECTRIG");
  group = &Group(3, {0, 1});
  host->SetTrigger(*group, 1, 0, 0, 0, "Trigger 1");
  Open();
  Hardware();
  host->CallGroup(drv::eDrvInputSetup, *group);
  Query();
  ASSERT_TRUE(ErrorNumbers().empty());
  std::vector<BYTE>& run = host->Run();
  drv::PutPtr(run.data(), 0, group->Record());
  Put<LONG>(run.data(), 21, 20000);
  Put<LONG>(run.data(), 29, 3);  // external trigger
  host->Call(drv::eDrvStart, run.data());
  host->CallGroup(drv::eDrvChannelProps, *group);
  EXPECT_TRUE(ErrorNumbers().empty());
  std::vector<uint16_t> words = ReadWords(dir + "MECTRIG.I16");
  ASSERT_GE(words.size(), 40000u);
  // The board hands over 512-word blocks: the file starts with the block
  // that holds the trigger scan (word 6000 of the board: block 11 from word
  // 5632), its first channel's word marked, and runs on from there.
  constexpr uint64_t kFirst = 6000 / 512 * 512;
  for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(words[i], board->WordAt(kFirst + i)) << i;
  EXPECT_EQ(words[6000 - kFirst] & 1, 1);
  for (size_t i = 0; i < 6000 - kFirst; ++i) ASSERT_EQ(words[i] & 1, 0) << i;
}

TEST_F(MecRig, ModeSixSendsTheRateOnceAndStartsTheBoard) {
  struct Case {
    double interval;
    const char* rate;  // the rate line, null for none
    std::vector<LONG> errors;
  };
  const Case cases[] = {{0.0005, "RATE 2000", {}}, {0.0, nullptr, {22}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    TearDown();
    SetUp();
    devsim::Mec1000Board& board = AddBoard(0);
    MakeHost(1);
    auto& g = Group(6, {0, 1});
    Open();
    Hardware();
    host->CallGroup(drv::eDrvInputSetup, g);
    Query();
    ASSERT_TRUE(ErrorNumbers().empty());
    size_t before = board.Commands().size();
    std::vector<BYTE>& run = host->Run();
    drv::PutPtr(run.data(), 0, g.Record());
    Put<double>(run.data(), 12, c.interval);
    host->Call(drv::eDrvStart, run.data());
    host->Call(drv::eDrvStart, run.data());  // the board runs already: nothing sent again
    const std::vector<std::string> all = board.Commands();
    std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
    std::vector<std::string> expected;
    if (c.rate != nullptr) expected.push_back(c.rate);
    expected.push_back("START");
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(ErrorNumbers(), c.errors);
    EXPECT_TRUE(board.Started());
  }
}

class MecBlock : public MecRig {
 protected:
  void RunBlock(LONG triggerMode, LONG level1, LONG level2) {
    board = &AddBoard(0);
    board->SetTriggerScan(600);
    MakeHost(1);
    host->samplesPerChannel = 2000;
    g = &Group(1, {1, 3});
    host->SetTrigger(*g, 1, 0, 0, 0, "Trigger 1");
    Open();
    Hardware();
    host->CallGroup(drv::eDrvInputSetup, *g);
    Query();
    ASSERT_TRUE(ErrorNumbers().empty());
    EXPECT_EQ(Get<LONG>(host->Board(1), 24), 4000);
    std::vector<BYTE>& run = host->Run();
    drv::PutPtr(run.data(), 0, g->Record());
    Put<LONG>(run.data(), 29, triggerMode);
    Put<LONG>(run.data(), 33, 2);
    Put<int16_t>(run.data(), 37, 1);
    Put<LONG>(run.data(), 39, level1);
    Put<LONG>(run.data(), 57, level2);
    host->Call(drv::eDrvStart, run.data());
    for (int i = 0; i < 10; ++i) host->CallGroup(drv::eDrvInputStep, *g);
  }
  devsim::Mec1000Board* board = nullptr;
  hostsim::DriverHost::Group* g = nullptr;
};

TEST_F(MecBlock, WithoutTriggerTheBlockIsDeliveredFromItsFirstWord) {
  RunBlock(0, 0, 0);
  ASSERT_EQ(host->values.size(), 20u);
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(host->values[i].value, board->WordAt(i) & 0xFFFE) << i;
    EXPECT_EQ(host->values[i].position, static_cast<int>(i % 2 + 1));
  }
}

TEST_F(MecBlock, TheTriggerSearchStartsAtTheCrossingOrAtTheMarkedWord) {
  struct Case {
    LONG l1, l2;
    const char* command;
    uint64_t first;  // board word of the first value
  } cases[] = {
      // The window holds every value: the first step after the mark.
      {-40000, 40000, "TRIG 1 IN -99.00 99.00", 1202},
      // No value reaches the window: delivery starts at the marked word.
      {30000, 31000, "TRIG 1 IN 91.55 94.60", 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TearDown();
    SetUp();
    RunBlock(1, c.l1, c.l2);
    EXPECT_TRUE(Sent(*board, c.command));
    ASSERT_EQ(host->values.size(), 20u);
    EXPECT_EQ(host->values[0].value, board->WordAt(c.first) & 0xFFFE);
    EXPECT_EQ(host->values[1].value, board->WordAt(c.first + 1) & 0xFFFE);
  }
}

}  // namespace
