// The spin ladders, stepped repeatedly and at their ends.
#include <blockfw/spin.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Walk feeds each result back in as the next input, with 2 as the second argument, so one list
// shows every stop of a ladder in order. With 2 the stops are the powers of two mixed with 10, 20,
// 50, 100 and so on. The table of single steps then covers what a walk does not reach: other
// second arguments, zero and negative values, saturation, and the level and rate ladders.
std::vector<int32_t> Walk(int32_t from, int32_t (*step)(int32_t, int32_t), int n) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(from = step(from, 2));
  return out;
}

TEST(Spin, PowerLadderUpStopsAtEveryDecadeStep) {
  EXPECT_EQ(Walk(1, lSpinPowerUp, 23),
            (std::vector<int32_t>{2, 4, 8, 10, 16, 20, 32, 50, 64, 100, 128, 200, 256, 500, 512, 1000, 1024, 2000,
                                  2048, 4096, 5000, 8192, 10000}));
}

// The start value 600000 is no stop itself, so the first step must land on the next stop below it,
// 524288, and not skip to 500000.
TEST(Spin, PowerLadderDownStopsAtEveryDecadeStep) {
  EXPECT_EQ(Walk(600000, lSpinPowerDown, 25),
            (std::vector<int32_t>{524288, 500000, 262144, 200000, 131072, 100000, 65536, 50000, 32768, 20000, 16384,
                                  10000, 8192, 5000, 4096, 2048, 2000, 1024, 1000, 512, 500, 256, 200, 128, 100}));
}

TEST(Spin, SingleSteps) {
  struct Case {
    int32_t got, expected;
  };
  // Level inputs outside the 16-bit range are clamped in either direction, so 40000 stepped down
  // gives 32767. A rate between two stops moves to the nearest one in its direction: 11024 goes up
  // to 11025, and 11025 goes on to 22050.
  const Case cases[] = {
      {lSpinPowerUp(10, 10), 20},          {lSpinPowerDown(100, 10), 50},
      {lSpinPowerDown(1, 2), 0},           {lSpinPowerUp(-5, 2), -4},
      {lSpinPowerUp(0, 2), 1},             {lSpinPowerDown(0, 2), -1},
      {lSpinPowerUp(600000, 2), 1048576},  // an exact power, not one past it
      {lSpinPowerUp(1 << 30, 2), 2147483647},  // saturated, no overflow
      {lSpinPowerUp(INT32_MIN, 2), 2147483647},
      {nSpinLevelUp(127), 255},            {nSpinLevelUp(126), 127},
      {nSpinLevelDown(0), -5},             {nSpinLevelUp(255), 32767},
      {nSpinLevelUp(40000), 32767},        {nSpinLevelUp(-40000), -32768},
      {nSpinLevelDown(40000), 32767},      {nSpinLevelDown(-256), -32768},
      {lSpinRateUp(44100), 50000},         {lSpinRateUp(9999), 10000},
      {lSpinRateUp(11024), 11025},         {lSpinRateUp(11025), 22050},
      {lSpinRateDown(50000), 44100},       {lSpinRateDown(200000), 100000},
      {lSpinRateDown(22050), 11025},       {lSpinRateDown(11025), 10000},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << i;
}

}  // namespace
