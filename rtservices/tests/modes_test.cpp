// The threaded modes of the library through its exports: the thread timer
// at its rates, SafeMPMode, the online loop in every trailer mode stopped
// from its own loop routine or from another thread, timers stopped from
// their own routine, stops that race a due tick, and faults inside the
// host's routines. Every wait is bounded.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <windows.h>
#include <winplat/hooks.h>
#include <winplat/kernelhooks.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "../osal.h"
#include "rtlib.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Waits up to the bound for the flag; true when it was set.
bool WaitFor(const std::atomic<int>& flag, std::chrono::seconds bound) {
  auto until = Clock::now() + bound;
  while (flag.load() == 0 && Clock::now() < until) Sleep(1);
  return flag.load() != 0;
}

std::atomic<long> gTicks{0};
int32_t CountTick(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  gTicks.fetch_add(1);
  return 0;
}

class Modes : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/rtservices-modes-XXXXXX";
    dir_ = mkdtemp(dir);
    winplat::SetRegistryFile(dir_ + "/registry");
    ASSERT_TRUE(l.Load());
    ASSERT_TRUE(l.Up());
    gTicks = 0;
  }
  void TearDown() override {
    l.DeInit();
    l.Unload();
    winplat::SetMessageBoxHandler(nullptr);
    winplat::SetRegistryFile("");
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  // A timer of the type at 1 kHz that counts its ticks; 0 when a call failed.
  uint64_t CountingTimer(uint32_t type) {
    uint64_t t = l.Allocate(type, 0, 0, 0);
    return t != 0 && l.TimerInit(t, 1000, CountTick) ? t : 0;
  }
  rtlib::Lib l;
  std::string dir_;
};

// A stop that comes just before, at or just after a due tick of the debug
// timer: the release must wait for a callback that was let through.
TEST_F(Modes, DebugTimerStoppedAroundItsTick) {
  for (int i = 0; i < 300; ++i) {
    unsigned us = 900 + static_cast<unsigned>(i * 37) % 300;
    ASSERT_TRUE(rtlib::TimerCycle(l, 3, 1000, CountTick, us)) << "cycle " << i << ", error " << l.Error();
  }
}

TEST_F(Modes, ThreadTimerTicksAtItsRate) {
  for (double hz : {1000.0, 100000.0}) {
    gTicks = 0;
    uint64_t t = l.Allocate(4, 0, 0, 0);
    ASSERT_NE(t, 0u) << l.Error();
    ASSERT_EQ(l.TimerInit(t, hz, CountTick), 1);
    EXPECT_EQ(l.InitFrequency(t), hz);
    uint32_t* polled = l.Polling(t);
    ASSERT_NE(polled, nullptr);
    ASSERT_EQ(l.Start(t), 1);
    auto t0 = Clock::now();
    Sleep(500);
    ASSERT_EQ(l.Stop(t), 1);
    double seconds = MsSince(t0) / 1000;
    long ticks = gTicks.load();
    EXPECT_EQ(static_cast<long>(*polled), ticks) << hz;  // the polling counter sees every tick
    EXPECT_GT(ticks, 0.5 * hz * 0.5) << hz;               // a fixed grid: late ticks follow at once
    EXPECT_LT(ticks, 1.05 * hz * seconds + 2) << hz;      // and none comes early
    EXPECT_EQ(l.Free(t), 1);
  }
}

// SafeMPMode 1 holds the thread that started the timer while each tick's
// routine runs; 0 lets it run. A starting thread that works the
// kernel-object table all the while (events) must neither deadlock nor
// lose its sleep.
std::atomic<long> gProgress{0};
std::atomic<long> gHeldTicks{0};
std::atomic<long> gRanTicks{0};
int32_t WatchStarter(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  long before = gProgress.load();
  auto until = Clock::now() + std::chrono::microseconds(20);
  while (Clock::now() < until) {
  }
  (gProgress.load() == before ? gHeldTicks : gRanTicks).fetch_add(1);
  return 0;
}

TEST_F(Modes, SafeMpModeHoldsTheStarterDuringEachTick) {
  for (DWORD safeMp : {0u, 1u}) {
    ASSERT_TRUE(rtlib::SetSetting("SafeMPMode", safeMp));
    gProgress = 0;
    gHeldTicks = 0;
    gRanTicks = 0;
    std::atomic<int> done{0};
    std::atomic<double> sleptMs{0};
    std::atomic<int> ok{0};
    std::thread starter([&] {
      HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      uint64_t t = l.Allocate(4, 0, 0, 0);
      if (t != 0 && l.TimerInit(t, 5000, WatchStarter) && l.Start(t)) {
        // Works until a few hundred ticks have come and it went 2000 times
        // round, or for 5 s (a slow machine, held for most of each period).
        auto limit = Clock::now() + std::chrono::seconds(5);
        for (int i = 0; (i < 2000 || gHeldTicks.load() + gRanTicks.load() < 300) && Clock::now() < limit; ++i) {
          gProgress.fetch_add(1);
          SetEvent(e);
          ResetEvent(e);
        }
        auto t0 = Clock::now();
        Sleep(300);
        sleptMs = MsSince(t0);
        ok = l.Stop(t) && l.Free(t);
      }
      CloseHandle(e);
      done = 1;
    });
    if (!WaitFor(done, std::chrono::seconds(60))) {
      // The starting thread and the timer thread hold each other: nothing
      // after this could run.
      std::fprintf(stderr, "SafeMPMode %u: the starting thread did not finish within 60 s\n", safeMp);
      std::_Exit(1);
    }
    starter.join();
    EXPECT_EQ(ok.load(), 1) << safeMp;
    EXPECT_LT(sleptMs.load(), 1500) << safeMp;  // 300 ms asked for
    EXPECT_GT(gHeldTicks.load() + gRanTicks.load(), 0) << safeMp;
    if (safeMp == 1) {
      EXPECT_EQ(gRanTicks.load(), 0);  // never ran during a tick
    } else {
      EXPECT_GT(gRanTicks.load(), 0);
    }
  }
}

// The calling thread's affinity as a mask.
DWORD_PTR OwnAffinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  DWORD_PTR mask = 0;
  for (unsigned i = 0; i < sizeof(DWORD_PTR) * 8; ++i) {
    if (CPU_ISSET(i, &set)) mask |= DWORD_PTR{1} << i;
  }
  return mask;
}

// While the thread timer runs, the thread that started it runs on the
// other processors (one left on the timer's core would wait behind the
// timer thread there); a thread bound to the timing core alone stays on
// it. At the stop each gets its own affinity back.
TEST_F(Modes, ThreadTimerKeepsItsStarterOffTheTimingCore) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  DWORD_PTR timing = rts::TimingCoreMask(static_cast<uint32_t>(std::bitset<64>(process).count()), 0, process);
  DWORD_PTR others = process & ~timing;
  if (others == 0) GTEST_SKIP() << "one processor only";
  DWORD_PTR other = others & (~others + 1);  // the lowest of them
  struct {
    const char* name;
    DWORD_PTR own;
    DWORD_PTR during;
  } cases[] = {
      {"every processor", process, others},
      {"the timing core and one other", timing | other, other},
      {"the timing core alone", timing, timing},
      {"another processor alone", other, other},
  };
  for (const auto& c : cases) {
    DWORD_PTR during = 0, after = 0;
    int ok = 0;
    std::thread([&] {
      if (!SetThreadAffinityMask(GetCurrentThread(), c.own)) return;
      uint64_t t = CountingTimer(4);
      if (t == 0 || !l.Start(t)) return;
      during = OwnAffinity();
      ok = l.Stop(t) && l.Free(t);
      after = OwnAffinity();
    }).join();
    EXPECT_EQ(ok, 1) << c.name;
    EXPECT_EQ(during, c.during) << c.name;
    EXPECT_EQ(after, c.own) << c.name;
  }
}

// The online loop in every trailer mode, stopped from its own loop routine
// on the fifth call (the first comes before the timer starts).
struct Mode {
  const char* name;
  uint32_t timerType;
  double trailerFrequency;
  int32_t background;
  DWORD thread;      // setting Thread
  DWORD cpuTraffic;  // setting CPUTraffic (1: no OS-timer limit, the trailer polls)
  bool foreground;  // the start call returns once the loop has stopped
};
const Mode kModes[] = {
    {"thread timer", 4, -1, 0, 0, 0, true},
    {"thread timer, background asked (not honoured)", 4, -1, 1, 0, 0, true},
    {"free running", 3, 0, 0, 0, 0, true},
    {"free running in the trailer thread", 3, 0, 1, 0, 0, false},
    {"polling the counter (CPUTraffic 1)", 3, -1, 0, 0, 1, true},
    {"tick event (Thread 0)", 3, -1, 0, 0, 0, true},
    {"in the timer's thread (Thread 1)", 3, -1, 0, 1, 0, true},
    {"in the timer's thread, background (Thread 1)", 3, -1, 1, 1, 0, false},
};

std::atomic<int> gCalls{0};
std::atomic<int> gStopped{0};
std::atomic<double> gStopMs{-1};
decltype(&fStopVorlanOnlineLoopWithTimer) gStop = nullptr;
int32_t StopOnFifthCall(int32_t arg) {
  if (arg != -1) std::abort();
  if (gCalls.fetch_add(1) + 1 == 5) {
    auto t0 = Clock::now();
    gStop();
    gStopMs = MsSince(t0);
    gStopped = 1;
  }
  return 0;
}

TEST_F(Modes, OnlineLoopStopsFromItsLoopRoutineInEveryMode) {
  gStop = l.LoopStop;
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(rtlib::SetSetting("Thread", m.thread));
    ASSERT_TRUE(rtlib::SetSetting("CPUTraffic", m.cpuTraffic));
    gCalls = 0;
    gStopped = 0;
    gStopMs = -1;
    uint64_t t = CountingTimer(m.timerType);
    ASSERT_NE(t, 0u);
    auto t0 = Clock::now();
    ASSERT_EQ(l.LoopStart(t, 2, StopOnFifthCall, m.trailerFrequency, 0, m.background, 0, 0), 1) << l.Error();
    if (m.foreground) {
      EXPECT_EQ(gStopped.load(), 1);
    }
    ASSERT_TRUE(WaitFor(gStopped, std::chrono::seconds(20)));
    EXPECT_LT(gStopMs.load(), 5000);  // the stop never waits for the thread it is called from
    EXPECT_LT(MsSince(t0), 15000);
    Sleep(50);
    int calls = gCalls.load();
    EXPECT_EQ(calls, 5);
    Sleep(100);
    EXPECT_EQ(gCalls.load(), calls);  // stopped means no further call
    EXPECT_EQ(l.Free(t), 1);
  }
}

TEST_F(Modes, BackgroundRefusedWhereTheTrailerCannotRunThere) {
  struct {
    const char* name;
    DWORD thread, cpuTraffic;
  } cases[] = {{"tick event (Thread 0)", 0, 0}, {"polling (CPUTraffic 1)", 0, 1}};
  gStop = l.LoopStop;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(rtlib::SetSetting("Thread", c.thread));
    ASSERT_TRUE(rtlib::SetSetting("CPUTraffic", c.cpuTraffic));
    gCalls = 0;
    uint64_t t = l.Allocate(3, 0, 0, 0);
    ASSERT_EQ(l.TimerInit(t, 1000, CountTick), 1);
    EXPECT_EQ(l.LoopStart(t, 2, StopOnFifthCall, -1, 0, 1, 0, 0), 0);
    EXPECT_EQ(l.Error(), 1);
    EXPECT_EQ(gCalls.load(), 1);  // only the call before the start
    EXPECT_EQ(l.Free(t), 1);
  }
}

// The trailer of a fast thread timer runs one pass per tick, not one per
// check of the counter.
std::atomic<long> gPasses{0};
int32_t StopAfter6000(int32_t) {
  if (gPasses.fetch_add(1) + 1 == 6000) gStop();
  return 0;
}

TEST_F(Modes, ThreadTimerTrailerRunsOnePassPerTick) {
  gStop = l.LoopStop;
  gPasses = 0;
  uint64_t t = l.Allocate(4, 0, 0, 0);
  ASSERT_EQ(l.TimerInit(t, 20000, CountTick), 1);
  auto t0 = Clock::now();
  ASSERT_EQ(l.LoopStart(t, 2, StopAfter6000, -1, 0, 0, 0, 0), 1) << l.Error();
  double ms = MsSince(t0);
  // 6000 passes at 20 kHz take about 300 ms; one pass per 1 ms check would
  // take six seconds.
  EXPECT_EQ(gPasses.load(), 6000);
  EXPECT_LT(ms, 4000);
  EXPECT_GE(gTicks.load(), 5999);  // never more passes than ticks (the first call comes before them)
  EXPECT_EQ(l.Free(t), 1);
}

// A hardware fault inside a host routine stops that timer or loop and is
// reported with its own exception code, as an exception is.
void NullWrite() {
  // Just above null (a null store the undefined-behaviour checks would
  // catch first): the page is never mapped.
  volatile uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}
int IntegerDivide(int a, int b) {
  int q;
  asm volatile("cltd\n\tidivl %2" : "=a"(q) : "a"(a), "r"(b) : "edx", "cc");
  return q;
}
std::atomic<int> gFaultCalls{0};
int32_t SegvTick(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  gFaultCalls.fetch_add(1);
  NullWrite();
  return 0;
}
int32_t FpeTick(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  gFaultCalls.fetch_add(1);
  return IntegerDivide(1, 0);
}
int32_t SegvOnSecondCall(int32_t) {
  if (gFaultCalls.fetch_add(1) == 1) NullWrite();
  return 0;
}

class Boxes {
 public:
  Boxes() {
    winplat::SetMessageBoxHandler([this](const winplat::MessageBoxRequest& r) {
      std::lock_guard<std::mutex> g(lock_);
      texts_.push_back(r.caption + "|" + r.text.substr(0, r.text.find(" at ")) +
                       r.text.substr(r.text.find(" during")));
      return IDOK;
    });
  }
  ~Boxes() { winplat::SetMessageBoxHandler(nullptr); }
  std::vector<std::string> Wait() {
    auto until = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        std::lock_guard<std::mutex> g(lock_);
        if (!texts_.empty() || Clock::now() > until) break;
      }
      Sleep(5);
    }
    Sleep(50);
    std::lock_guard<std::mutex> g(lock_);
    return texts_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> texts_;
};

TEST_F(Modes, HardwareFaultInATickStopsThatTimerAndReportsItsCode) {
  struct {
    uint32_t type;
    TServiTimerIsr isr;
    const char* box;
  } cases[] = {
      {3, SegvTick, "Vorlan Error|Exception c0000005 during measurement in Debug-Timing.\nThe measurement was stopped."},
      {4, SegvTick, "Vorlan Error|Exception c0000005 during measurement in Thread-Timing.\nThe measurement was stopped."},
      {4, FpeTick, "Vorlan Error|Exception c0000094 during measurement in Thread-Timing.\nThe measurement was stopped."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    Boxes boxes;
    gFaultCalls = 0;
    uint64_t t = l.Allocate(c.type, 0, 0, 0);
    ASSERT_EQ(l.TimerInit(t, 1000, c.isr), 1);
    ASSERT_EQ(l.Start(t), 1);
    std::vector<std::string> seen = boxes.Wait();
    EXPECT_EQ(l.Stop(t), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], c.box);
    EXPECT_EQ(gFaultCalls.load(), 1);  // the timer stopped at the fault
    EXPECT_EQ(l.Free(t), 1);
  }
}

TEST_F(Modes, HardwareFaultInTheLoopRoutineStopsTheLoop) {
  Boxes boxes;
  gFaultCalls = 0;
  uint64_t t = l.Allocate(3, 0, 0, 0);
  ASSERT_EQ(l.TimerInit(t, 1000, CountTick), 1);
  EXPECT_EQ(l.LoopStart(t, 2, SegvOnSecondCall, -1, 0, 0, 0, 0), 0);
  EXPECT_EQ(l.Error(), 1);
  std::vector<std::string> seen = boxes.Wait();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Vorlan Error|Exception c0000005 during measurement in Trailer.\nThe measurement was stopped.");
  EXPECT_EQ(gFaultCalls.load(), 2);
  EXPECT_EQ(l.Free(t), 1);
}

// Start, stop and free of every timer type, a few hundred times: the short
// form of the stress run (bench/rtservices), for the sanitizers of CI.
TEST_F(Modes, StartStopFreeOfEveryTimerType) {
  for (int i = 0; i < 150; ++i) {
    for (uint32_t type : {3u, 4u}) {
      ASSERT_TRUE(rtlib::TimerCycle(l, type, type == 3 ? 1000 : 20000, CountTick, 200 + (i * 53) % 1000))
          << "type " << type << ", cycle " << i << ", error " << l.Error();
    }
  }
}

// A routine that stops (or frees) its own timer: the call returns at once
// and no tick follows, with or without SafeMPMode (which holds the
// starting thread during each tick); the fast case stops on the first
// tick, which may come before the start has returned.
struct SelfStop {
  const char* name;
  uint32_t type;
  double hz;
  long onTick;
  bool free;
  DWORD safeMp;
};
const SelfStop kSelfStops[] = {
    {"debug timer stops itself", 3, 1000, 10, false, 0},
    {"thread timer stops itself", 4, 1000, 10, false, 0},
    {"thread timer frees itself", 4, 1000, 10, true, 0},
    {"thread timer stops itself, SafeMPMode", 4, 1000, 10, false, 1},
    {"thread timer frees itself, SafeMPMode", 4, 1000, 10, true, 1},
    {"thread timer at 500 kHz stops itself on its first tick", 4, 500000, 1, false, 0},
    {"debug timer frees itself on its first tick", 3, 1000, 1, true, 0},
};
std::atomic<uint64_t> gSelf{0};
std::atomic<long> gSelfOnTick{0};
std::atomic<int> gSelfFree{0};
std::atomic<int> gSelfResult{-1};
std::atomic<double> gSelfMs{-1};
rtlib::Lib* gLib = nullptr;
int32_t StopSelf(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  if (gTicks.fetch_add(1) + 1 == gSelfOnTick.load()) {
    auto t0 = Clock::now();
    gSelfResult = gSelfFree.load() ? gLib->Free(gSelf.load()) : gLib->Stop(gSelf.load());
    gSelfMs = MsSince(t0);
  }
  return 0;
}

TEST_F(Modes, TimerStoppedOrFreedFromItsOwnRoutine) {
  gLib = &l;
  for (const SelfStop& c : kSelfStops) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(rtlib::SetSetting("SafeMPMode", c.safeMp));
    gTicks = 0;
    gSelfOnTick = c.onTick;
    gSelfFree = c.free;
    gSelfResult = -1;
    gSelfMs = -1;
    uint64_t t = l.Allocate(c.type, 0, 0, 0);
    ASSERT_NE(t, 0u);
    gSelf = t;
    ASSERT_EQ(l.TimerInit(t, c.hz, StopSelf), 1);
    auto t0 = Clock::now();
    ASSERT_EQ(l.Start(t), 1);
    // The starting thread keeps turning while the routine's call runs.
    double longestGap = 0;
    auto last = Clock::now();
    while (gSelfResult.load() == -1 && MsSince(t0) < 20000) {
      double gap = MsSince(last);
      if (gap > longestGap) longestGap = gap;
      last = Clock::now();
    }
    EXPECT_EQ(gSelfResult.load(), 1);
    EXPECT_LT(gSelfMs.load(), 1000);
    EXPECT_LT(longestGap, 1000);
    Sleep(50);
    long ticks = gTicks.load();
    Sleep(100);
    EXPECT_EQ(gTicks.load(), ticks);  // no tick after the stop
    EXPECT_EQ(ticks, c.onTick);
    if (c.free) {
      EXPECT_EQ(l.Free(t), 0);  // gone already
    } else {
      EXPECT_EQ(l.Free(t), 1);
    }
  }
  ASSERT_TRUE(rtlib::SetSetting("SafeMPMode", 0));
}

// SafeMPMode with a starting thread the platform did not make, which ends
// without passing its thread-exit hooks (a raw exit): the timer goes on at
// its rate once the holds find the thread gone.
std::atomic<uint64_t> gOrphanTimer{0};
std::atomic<pid_t> gOrphanTid{0};
void* StartAndVanish(void* lib) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();  // what this thread's exit would have freed stays
#endif
  auto* l = static_cast<rtlib::Lib*>(lib);
  uint64_t t = l->Allocate(4, 0, 0, 0);
  if (t != 0 && l->TimerInit(t, 1000, CountTick) && l->Start(t)) gOrphanTimer = t;
  gOrphanTid = static_cast<pid_t>(syscall(SYS_gettid));
  Sleep(20);
  syscall(SYS_exit, 0);
  return nullptr;
}

TEST_F(Modes, SafeMpModeGoesOnAfterAForeignStarterVanished) {
  ASSERT_TRUE(rtlib::SetSetting("SafeMPMode", 1));
  gOrphanTimer = 0;
  gOrphanTid = 0;
  pthread_t starter;
  ASSERT_EQ(pthread_create(&starter, nullptr, StartAndVanish, &l), 0);
  pthread_detach(starter);
  auto t0 = Clock::now();
  while (gOrphanTid.load() == 0 && MsSince(t0) < 10000) Sleep(1);
  std::string task = "/proc/self/task/" + std::to_string(gOrphanTid.load());
  while (access(task.c_str(), F_OK) == 0 && MsSince(t0) < 10000) Sleep(1);
  ASSERT_NE(access(task.c_str(), F_OK), 0);
  uint64_t t = gOrphanTimer.load();
  ASSERT_NE(t, 0u);
  long before = gTicks.load();
  Sleep(1000);
  EXPECT_GT(gTicks.load() - before, 500);  // 1000 due
  EXPECT_EQ(l.Stop(t), 1);
  EXPECT_EQ(l.Free(t), 1);
  ASSERT_TRUE(rtlib::SetSetting("SafeMPMode", 0));
}

// A foreground online loop stopped from another thread while its routine
// runs: the loop ends, the stop returns, the routine is never called twice
// at once nor again after the stop.
std::atomic<int> gInRoutine{0};
std::atomic<int> gMostAtOnce{0};
std::atomic<int> gCallsAfterStop{0};
int32_t SlowRoutine(int32_t) {
  int in = gInRoutine.fetch_add(1) + 1;
  int most = gMostAtOnce.load();
  while (in > most && !gMostAtOnce.compare_exchange_weak(most, in)) {
  }
  if (gStopped.load()) gCallsAfterStop.fetch_add(1);
  gCalls.fetch_add(1);
  Sleep(5);
  gInRoutine.fetch_sub(1);
  return 0;
}

TEST_F(Modes, ForegroundLoopStoppedFromAnotherThread) {
  for (const Mode& m : kModes) {
    if (!m.foreground) continue;
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(rtlib::SetSetting("Thread", m.thread));
    ASSERT_TRUE(rtlib::SetSetting("CPUTraffic", m.cpuTraffic));
    for (int round = 0; round < 5; ++round) {
      gCalls = 0;
      gStopped = 0;
      gInRoutine = 0;
      gMostAtOnce = 0;
      gCallsAfterStop = 0;
      gStopMs = -1;
      uint64_t t = CountingTimer(m.timerType);
      ASSERT_NE(t, 0u);
      std::thread stopper([&] {
        auto t0 = Clock::now();
        while ((gCalls.load() < 3 || gInRoutine.load() == 0) && MsSince(t0) < 10000) {
        }
        auto s0 = Clock::now();
        l.LoopStop();
        gStopMs = MsSince(s0);
        gStopped = 1;
      });
      EXPECT_EQ(l.LoopStart(t, 2, SlowRoutine, m.trailerFrequency, 0, 0, 0, 0), 1) << l.Error();
      stopper.join();
      Sleep(20);
      EXPECT_EQ(gStopped.load(), 1);
      EXPECT_LT(gStopMs.load(), 2000);
      EXPECT_EQ(gMostAtOnce.load(), 1);
      EXPECT_LE(gCallsAfterStop.load(), 1);  // at most the call the stop came into
      EXPECT_EQ(l.Free(t), 1);
    }
  }
}

// The library built into this program, whose hook holds the trailer
// between the start of its internal timer and the keeping of that
// timer's handle, while the loop routine stops the loop on the timer's
// first tick.
std::atomic<int> gHeldStopped{0};
std::mutex gTidLock;
std::set<DWORD> gTids;
int gStopOnCall = 0;
int32_t StopOnCall(int32_t) {
  {
    std::lock_guard<std::mutex> g(gTidLock);
    gTids.insert(GetCurrentThreadId());
  }
  if (gCalls.fetch_add(1) + 1 == gStopOnCall) {
    fStopVorlanOnlineLoopWithTimer();
    gHeldStopped = 1;
  }
  return 0;
}
void HoldUntilStopped() { WaitFor(gHeldStopped, std::chrono::seconds(5)); }

int32_t CountRecord(void*) {
  gCalls.fetch_add(1);
  return 1;
}
int DebugTimersLeft() {
  gCalls = 0;
  rts::fHandleAction(1, 3, nullptr, CountRecord);
  return gCalls.load();
}

TEST_F(Modes, LoopStoppedBeforeTheTrailerKeptItsTimerEndsThatTimer) {
  l.DeInit();  // the copy built in instead
  TOsalInitParams p{};
  p.lInterfaceVersion = 20060928;
  ASSERT_EQ(fQbxOSALInit(&p), 1);
  ASSERT_TRUE(rtlib::SetSetting("Thread", 1));
  ASSERT_TRUE(rtlib::SetSetting("CPUTraffic", 0));
  for (int32_t background : {0, 1}) {
    SCOPED_TRACE(background ? "background" : "foreground");
    uint64_t t = hServiTimerAllocate(3, 0, 0, 0);
    ASSERT_EQ(fServiTimerInit(t, 1000, CountTick), 1);
    gCalls = 0;
    gHeldStopped = 0;
    gStopOnCall = 2;  // the first pass, on the internal timer's first tick
    rts::gTrailerTimerStartedHook = HoldUntilStopped;
    EXPECT_EQ(fStartVorlanOnlineLoopWithTimer(t, 2, StopOnCall, -1, 0, background, 0, 0), 1);
    rts::gTrailerTimerStartedHook = nullptr;
    ASSERT_TRUE(WaitFor(gHeldStopped, std::chrono::seconds(10)));
    Sleep(50);
    EXPECT_EQ(DebugTimersLeft(), 0);
    // The next loop's routine runs on one thread: no timer of the last
    // loop runs passes beside it.
    gCalls = 0;
    gHeldStopped = 0;
    gStopOnCall = 100;
    {
      std::lock_guard<std::mutex> g(gTidLock);
      gTids.clear();
    }
    EXPECT_EQ(fStartVorlanOnlineLoopWithTimer(t, 2, StopOnCall, -1, 0, 0, 0, 0), 1);
    ASSERT_TRUE(WaitFor(gHeldStopped, std::chrono::seconds(10)));
    Sleep(50);
    {
      std::lock_guard<std::mutex> g(gTidLock);
      gTids.erase(GetCurrentThreadId());  // the call before the start
      EXPECT_EQ(gTids.size(), 1u);
    }
    EXPECT_EQ(fServiTimerFree(t), 1);
  }
  EXPECT_EQ(fQbxOSALDeInit(), 1);
}

}  // namespace
