// Frequency rules, the timing-core rule, sizes and the version names.
#include <gtest/gtest.h>

#include "../osal.h"

namespace {

// Runs tables of inputs through stand-alone functions and compares the results with literals, with
// no timer or layer started first. The expectations do not stop at a failure, and the loops stream
// the input so that a failing row can be told from the others. The frequency and core rules here
// are the ones the timer service applies when a timer is initialised or a thread timer starts.
TEST(FrequencyRules, DebugAndThreadTimer) {
  struct {
    // -1 asks for the default rate; 0 and other negatives give -1. The debug rule rounds the
    // period down to whole milliseconds: 300 Hz is 3.33 ms, so 3 ms and 333.3 Hz. The thread rule
    // only caps at 500000.
    double in, debug, thread;
  } cases[] = {{-1, 1000, 500000}, {0, -1, -1},       {-5, -1, -1},         {600, 1000, 600},
               {300, 1000.0 / 3, 300}, {0.5, 0.5, 0.5}, {800000, 1000, 500000}, {1000, 1000, 1000}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(rts::DebugTimerFrequencyRule(c.in), c.debug) << c.in;
    EXPECT_DOUBLE_EQ(rts::ThreadTimerFrequencyRule(c.in), c.thread) << c.in;
  }
}

TEST(TimingCore, ProcessorChoice) {
  struct {
    uint32_t cpus, core;
    // One bit per processor. In the last row the automatic choice is 0x04, which 0x03 lacks, so
    // the rule falls back to 0x03 & 2.
    DWORD_PTR process, expected;
  } cases[] = {
      {8, 1, 0xFF, 0x01},  // TimingCore 1: processor 0
      {4, 0, 0x0F, 0x04},  // automatic on 4: processor 2
      {8, 0, 0xFF, 0x08},  // automatic on 6 or more: processor 3
      {8, 9, 0xFF, 0x08},  // beyond the count: automatic
      {4, 0, 0x03, 0x02},  // processor 2 not in the process: processor 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rts::TimingCoreMask(c.cpus, c.core, c.process), c.expected) << c.cpus << " " << c.core;
  }
}

TEST(FormatSize, Cases) {
  struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {{1000, "1000 KB"}, {1001, "0 kB"}, {65536, "64 kB"}, {1025024, "0 MB"}, {1048576000, "1 GB"},
               {0x7FFFFFFEFFFFull, "131072 GB"}};
  for (const auto& c : cases) EXPECT_EQ(rts::FormatSize(c.bytes), c.text) << c.bytes;
}

TEST(VersionNames, NtTableAndServicePack) {
  struct {
    uint32_t major, minor;
    int32_t index;
    const char* name;
  } cases[] = {{4, 0, 1, "Windows NT "},   {5, 0, 2, "Windows 2000 "},   {5, 1, 3, "Windows XP "},
               {6, 1, 5, "Windows 7 "},    {6, 2, 6, "Windows 8 "},      {10, 0, 7, "Windows (NT) "}};
  for (const auto& c : cases) {
    // Starts at a value no row expects, so a call that leaves the index unwritten fails.
    int32_t index = -1;
    EXPECT_STREQ(rts::NtVersionName(c.major, c.minor, &index), c.name);
    EXPECT_EQ(index, c.index);
  }
  EXPECT_EQ(rts::ServicePackNumber("Service Pack 3"), 3);
  EXPECT_EQ(rts::ServicePackNumber("Linux 6.1"), 0);
}

}  // namespace
