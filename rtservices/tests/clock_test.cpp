// The CPU clock check and the time base with its stopwatches.
#include <gtest/gtest.h>
#include <winplat/hooks.h>

#include <string>
#include <vector>

#include "../osal.h"

namespace {

// Feeds fixed clocks, times and counts to the frequency comparison, capturing its debug output,
// and then drives a stopwatch through valid and invalid use. A clock is rejected only when the
// interval is long enough and the difference exceeds 10 percent, in either direction.
TEST(ClockCheck, MismatchAboveTenPercent) {
  std::vector<std::string> lines;
  winplat::SetDebugOutputHandler([&](const std::string& t) { lines.push_back(t); });
  struct {
    double clock, seconds;
    uint64_t counts;
    int32_t consistent;
  } cases[] = {
      {2e9, 10, 23000000000ull, 0},   // measured 2300 MHz: 15 %
      {2e9, 10, 21000000000ull, 1},   // 5 %
      {2e9, 9.9, 23000000000ull, 1},  // under 10 s: not checkable
      {2.3e9, 10, 20000000000ull, 0},
      {0, 10, 23000000000ull, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rts::ClockConsistent(c.clock, c.seconds, c.counts), c.consistent) << c.clock << " " << c.seconds;
  }
  // The handler holds a reference to the local vector, so it has to go before the test returns.
  winplat::SetDebugOutputHandler(nullptr);
  // Only the first and fourth cases are mismatches; the other three must print nothing.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "fCPUFrequencyCheck: Real 2300000000.000000 Test 2000000000.000000 Diff 15.000000 \n");
}

TEST(Stopwatch, NeedsAFrequencyAndAValidObject) {
  EXPECT_EQ(rts::StopwatchCreate(-1), nullptr);
  EXPECT_EQ(rts::StopwatchStart(nullptr), 0);
  EXPECT_EQ(rts::StopwatchElapsedSeconds(nullptr), 0.0);
  rts::TStopwatch fake{};
  // A zeroed object must be refused, so a stopwatch has to come from StopwatchCreate.
  EXPECT_EQ(rts::StopwatchStart(&fake), 0);  // its self address is not its own
  rts::TStopwatch* w = rts::StopwatchCreate(1e9);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(rts::StopwatchStart(w), 1);
  EXPECT_GE(rts::StopwatchElapsedCounts(w), 0.0);
  EXPECT_GT(rts::StopwatchLapCounts(w), 0.0);
  EXPECT_EQ(rts::StopwatchFree(w), 1);
}

}  // namespace
