// The event trailer's passes per tick, and the debug timer's period.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../osal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Raised by the trailer while the test's thread polls it, hence atomic.
std::atomic<int> gPasses{0};
int32_t CountPass(void**) {
  gPasses.fetch_add(1);
  return 1;
}

// SetUp prepares the trailer without starting it. A test that calls Run must call Stop before it
// ends, because destroying a joinable std::thread terminates the process.
class Trailer : public ::testing::Test {
 protected:
  void SetUp() override {
    rts::gLayer.error = 0;
    // Below the 2000 that Run passes, which is what selects the polling loop.
    rts::gSysInfo.intFrequency = 1000;
    gPasses = 0;
    counter_ = 0;
    ASSERT_EQ(rts::fEventTrailerInit(1), 1);
    ASSERT_EQ(rts::fEventTrailerSetTrailerFunction(CountPass), 1);
    // A second registration is refused and leaves 10003 in the error, so a test that checks the
    // error clears it first.
    EXPECT_EQ(rts::fEventTrailerSetTrailerFunction(CountPass), 0);
    EXPECT_EQ(rts::gLayer.error, 10003);
    // The test plays the timer here: adding to counter_ is a tick. The cast relies on the atomic
    // having the layout of a plain uint32_t, as the service's own polling variable does.
    rts::SetTrailerEventSource(reinterpret_cast<uint32_t*>(&counter_));
    ASSERT_EQ(rts::fEventTrailerSetEventInput(rts::hValueToHandle(2, 1, 1)), 1);
  }
  void TearDown() override { rts::fEventTrailerDeInit(); }
  // Runs the trailer in the polling loop of a thread (a timer faster than
  // the OS interrupt frequency).
  void Run(double trailerFrequency) {
    runner_ = std::thread([trailerFrequency] { rts::fEventTrailerStart(2000, trailerFrequency, 0, 0); });
  }
  void Stop() {
    // The stop has to come first: the join waits for fEventTrailerStart to return.
    rts::fEventTrailerStop();
    runner_.join();
  }
  static void Wait(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }
  std::atomic<uint32_t> counter_{0};
  std::thread runner_;
};

TEST_F(Trailer, ThreeTicksBetweenTwoChecksGiveThreePasses) {
  Run(-1);
  Wait(std::chrono::milliseconds(100));  // the first check names the worker
  EXPECT_EQ(gPasses.load(), 0);          // no tick, no pass
  // One addition, so the trailer sees the count jump by three and has to make up each tick.
  counter_.fetch_add(3);
  auto until = Clock::now() + std::chrono::seconds(10);
  while (gPasses.load() < 3 && Clock::now() < until) Wait(std::chrono::milliseconds(1));
  // The loop above ends at the third pass; this pause gives a surplus fourth time to show up.
  Wait(std::chrono::milliseconds(50));
  EXPECT_EQ(gPasses.load(), 3);
  counter_.fetch_add(1);
  until = Clock::now() + std::chrono::seconds(10);
  while (gPasses.load() < 4 && Clock::now() < until) Wait(std::chrono::milliseconds(1));
  Wait(std::chrono::milliseconds(50));
  EXPECT_EQ(gPasses.load(), 4);
  Stop();
}

TEST_F(Trailer, MinimumRateWithoutTicks) {
  Run(10);  // at least one pass every 100 ms
  Wait(std::chrono::milliseconds(100));
  // Passes made during start-up stay out of the measured window.
  int first = gPasses.load();
  auto t0 = Clock::now();
  Wait(std::chrono::milliseconds(1000));
  int passes = gPasses.load() - first;
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  Stop();
  // About ten passes are due in a second; three is enough, so a loaded machine does not fail the
  // test.
  EXPECT_GE(passes, 3);
  // Uses the measured time, as the sleep may overrun: 1000 ms allows 11, the extra one for a pass
  // at the window's edge.
  EXPECT_LE(passes, ms / 100 + 1);  // never more often than the interval
}

TEST_F(Trailer, StartTwiceAndUnsupported) {
  rts::gLayer.error = 0;
  EXPECT_EQ(rts::fEventTrailerInit(1), 0);
  EXPECT_EQ(rts::gLayer.error, 10000);
  rts::gLayer.error = 0;
  EXPECT_EQ(rts::fEventTrailerSetEventInput(rts::hValueToHandle(2, 2, 1)), 0);
  EXPECT_EQ(rts::gLayer.error, 20010);
}

std::atomic<int> gDebugTicks{0};
std::atomic<int64_t> gFirstTickMs{-1};
Clock::time_point gDebugStart;
int32_t DebugTick(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  // fetch_add returns the old count, so only the first tick after a reset records its time.
  if (gDebugTicks.fetch_add(1) == 0) {
    gFirstTickMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gDebugStart).count();
  }
  return 0;
}

TEST(DebugTimer, HalfHertzRunsWithATwoSecondPeriod) {
  rts::gLayer.error = 0;
  ASSERT_EQ(rts::fSeHandleInit(), 1);
  gDebugTicks = 0;
  gFirstTickMs = -1;
  gDebugStart = Clock::now();
  uint64_t h = rts::hOSGISRSetDebugTimer(0.5, DebugTick);
  ASSERT_EQ(h, 0x01030001u);
  auto until = Clock::now() + std::chrono::seconds(15);
  while (gDebugTicks.load() == 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(rts::fOSGISRRelDebugTimer(h), 1);
  // 0.5 Hz is a period of 1000 / 0.5 = 2000 ms; 10 ms are left for timer tolerance.
  EXPECT_GE(gFirstTickMs.load(), 1990);  // not the 1 s a rounded-up rate would give
  // The handle is spent after the first release, so a second one reports failure.
  EXPECT_EQ(rts::fOSGISRRelDebugTimer(h), 0);
  EXPECT_EQ(rts::fSeHandleDeInit(), 1);
}

TEST(DebugTimer, SixHundredHertzTicksEveryMillisecond) {
  rts::gLayer.error = 0;
  ASSERT_EQ(rts::fSeHandleInit(), 1);
  gDebugTicks = 0;
  uint64_t h = rts::hOSGISRSetDebugTimer(600, DebugTick);
  ASSERT_NE(h, 0u);
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  int ticks = gDebugTicks.load();
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  EXPECT_EQ(rts::fOSGISRRelDebugTimer(h), 1);
  // 1000 / 600 rounds down to 1 ms. The bound of 700 lies above the requested 600, so a timer
  // running at the unrounded rate fails.
  EXPECT_GT(ticks / seconds, 700.0);  // 1 ms period: about 1000 ticks a second
  EXPECT_LT(ticks / seconds, 1100.0);
  EXPECT_EQ(rts::fSeHandleDeInit(), 1);
}

}  // namespace
