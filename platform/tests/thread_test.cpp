// Threads, events, critical sections, message queues and the multimedia
// timer of the platform layer.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <windows.h>
#include <winplat/kernelhooks.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

DWORD WINAPI ReturnParameter(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)); }

std::atomic<long> gSpins{0};
std::atomic<bool> gStopSpinning{false};
DWORD WINAPI Spin(LPVOID) {
  while (!gStopSpinning.load()) gSpins.fetch_add(1);
  return 7;
}

TEST(Threads, RunEndAndReportTheirExitCode) {
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(uintptr_t{42}), 0, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Threads, CreatedSuspendedStartsAtResume) {
  HANDLE h = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(uintptr_t{5}), CREATE_SUSPENDED, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 100), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  CloseHandle(h);
}

TEST(Threads, SuspendStopsARunningThreadUntilResumed) {
  gStopSpinning = false;
  gSpins = 0;
  HANDLE h = CreateThread(nullptr, 0, Spin, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  while (gSpins.load() == 0) std::this_thread::yield();
  EXPECT_EQ(SuspendThread(h), 0u);
  EXPECT_EQ(SuspendThread(h), 1u);
  long frozen = gSpins.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(gSpins.load(), frozen);
  EXPECT_EQ(ResumeThread(h), 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(gSpins.load(), frozen);  // still suspended once
  EXPECT_EQ(ResumeThread(h), 1u);
  auto until = Clock::now() + std::chrono::seconds(10);
  while (gSpins.load() == frozen && Clock::now() < until) std::this_thread::yield();
  EXPECT_GT(gSpins.load(), frozen);
  gStopSpinning = true;
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  CloseHandle(h);
}

// A thread that works the kernel-object table (events) while another one
// suspends and resumes it: the suspension never lands while the target
// holds the table, so neither waits for the other.
std::atomic<int> gEventLoops{0};
DWORD WINAPI SetAndResetEvents(LPVOID) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  for (int i = 0; i < 20000; ++i) {
    SetEvent(e);
    ResetEvent(e);
    gEventLoops.fetch_add(1);
  }
  CloseHandle(e);
  return 0;
}

TEST(Threads, SuspendingAThreadThatUsesTheKernelObjectsNeverDeadlocks) {
  gEventLoops = 0;
  HANDLE h = CreateThread(nullptr, 0, SetAndResetEvents, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  std::atomic<int> done{0};
  std::thread suspender([&] {
    while (WaitForSingleObject(h, 0) == static_cast<DWORD>(WAIT_TIMEOUT)) {
      SuspendThread(h);
      auto held = Clock::now() + std::chrono::microseconds(20);
      while (Clock::now() < held) {
      }
      ResumeThread(h);
    }
    done = 1;
  });
  auto until = Clock::now() + std::chrono::seconds(60);
  while (done.load() == 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (done.load() == 0) {
    // Both threads hold each other; nothing after this could run.
    std::fprintf(stderr, "the suspended thread did not finish within 60 s (%d loops)\n", gEventLoops.load());
    std::_Exit(1);
  }
  suspender.join();
  EXPECT_EQ(gEventLoops.load(), 20000);
  CloseHandle(h);
}

// A suspension that comes as the thread leaves the one before (resumed a
// moment earlier) returns only once the thread has stopped again: while it
// is held, the work it counts between its platform calls stands still.
std::atomic<int> gStopCounting{0};
std::atomic<long> gCounted{0};
DWORD WINAPI CountBetweenEventCalls(LPVOID) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  while (gStopCounting.load() == 0) {
    SetEvent(e);
    gCounted.fetch_add(1);
    ResetEvent(e);
    gCounted.fetch_add(1);
  }
  CloseHandle(e);
  return 0;
}

void BusyMicroseconds(int us) {
  auto until = Clock::now() + std::chrono::microseconds(us);
  while (Clock::now() < until) {
  }
}

TEST(Threads, SuspensionRightAfterAResumeReturnsOnceTheThreadStopped) {
  gStopCounting = 0;
  gCounted = 0;
  HANDLE h = CreateThread(nullptr, 0, CountBetweenEventCalls, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  while (gCounted.load() == 0) std::this_thread::yield();
  int counted = 0;  // suspensions that found a suspend count above 0
  int moved = 0;
  int slow = 0;  // suspensions that waited out the platform's bound of 2 s
  for (int i = 0; i < 20000 && slow == 0; ++i) {
    auto t0 = Clock::now();
    if (SuspendThread(h) != 0) ++counted;
    if (Clock::now() - t0 > std::chrono::seconds(1)) ++slow;
    long before = gCounted.load();
    BusyMicroseconds(20);
    if (gCounted.load() != before) ++moved;
    ResumeThread(h);
    BusyMicroseconds(i % 8);  // the next suspension at every point of the thread's way out
  }
  gStopCounting = 1;
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  CloseHandle(h);
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(slow, 0);
  EXPECT_EQ(moved, 0);
}

// A suspension that comes while the thread still waits parked from the one
// before (resumed a moment earlier, not yet run) holds it without a signal
// of its own; one that cannot signal a running thread (no pending signal
// can be queued: here the process's limit is 0) fails and leaves the thread
// running, never parked on a count of 0.
TEST(Threads, SuspensionsHoldAParkedThreadWhenNoSignalCanBeQueued) {
  gStopSpinning = false;
  gSpins = 0;
  HANDLE h = CreateThread(nullptr, 0, Spin, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  while (gSpins.load() == 0) std::this_thread::yield();
  rlimit normal{};
  ASSERT_EQ(getrlimit(RLIMIT_SIGPENDING, &normal), 0);
  rlimit none = normal;
  none.rlim_cur = 0;
  int held = 0;   // suspensions of the still parked thread
  int moved = 0;  // of those, ones the thread ran on through
  for (int i = 0; i < 4000; ++i) {
    setrlimit(RLIMIT_SIGPENDING, &normal);
    if (SuspendThread(h) != 0) continue;
    setrlimit(RLIMIT_SIGPENDING, &none);
    ResumeThread(h);
    BusyMicroseconds(i % 8);  // at every point of the thread's way out
    DWORD previous = SuspendThread(h);
    if (previous == 0) {
      ++held;
      long before = gSpins.load();
      BusyMicroseconds(20);
      if (gSpins.load() != before) ++moved;
      EXPECT_EQ(ResumeThread(h), 1u);
    } else {
      EXPECT_EQ(previous, static_cast<DWORD>(-1));
      EXPECT_EQ(ResumeThread(h), 0u);
    }
    long at = gSpins.load();
    auto until = Clock::now() + std::chrono::seconds(60);
    while (gSpins.load() == at && Clock::now() < until) std::this_thread::yield();
    if (gSpins.load() == at) {
      // Parked for good: nothing wakes it, and the test could not end.
      std::fprintf(stderr, "the resumed thread stayed parked for 60 s (round %d)\n", i);
      std::_Exit(1);
    }
  }
  setrlimit(RLIMIT_SIGPENDING, &normal);
  gStopSpinning = true;
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  CloseHandle(h);
  EXPECT_GT(held, 0);
  EXPECT_EQ(moved, 0);
}

// Time a thread spends suspended counts towards its sleep, as on Windows.
std::atomic<double> gSleptMs{0};
DWORD WINAPI SleepThreeHundred(LPVOID) {
  auto t0 = Clock::now();
  Sleep(300);
  gSleptMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  return 0;
}

TEST(Threads, SuspensionsDoNotLengthenASleep) {
  HANDLE h = CreateThread(nullptr, 0, SleepThreeHundred, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  auto until = Clock::now() + std::chrono::seconds(20);
  while (WaitForSingleObject(h, 0) == static_cast<DWORD>(WAIT_TIMEOUT) && Clock::now() < until) {
    // Held nine tenths of the time: a sleep that paused while held would
    // take up to ten times as long.
    SuspendThread(h);
    auto held = Clock::now() + std::chrono::microseconds(900);
    while (Clock::now() < held) {
    }
    ResumeThread(h);
    auto free = Clock::now() + std::chrono::microseconds(100);
    while (Clock::now() < free) {
    }
  }
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  EXPECT_GE(gSleptMs.load(), 299);
  EXPECT_LT(gSleptMs.load(), 600);
  CloseHandle(h);
}

TEST(Threads, OpenThreadReachesTheCallingThread) {
  HANDLE self = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetCurrentThreadId());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(ResumeThread(self), 0u);  // not suspended
  CloseHandle(self);
  EXPECT_EQ(OpenThread(THREAD_SUSPEND_RESUME, FALSE, 0x7FFFFFF0u), nullptr);
}

TEST(Threads, AffinityStaysInsideTheProcessMask) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  DWORD_PTR lowest = process & (~process + 1);
  HANDLE h = CreateThread(nullptr, 0, Spin, nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(SetThreadAffinityMask(h, lowest), 0u);
  EXPECT_EQ(SetThreadAffinityMask(h, lowest), lowest);  // the previous mask
  EXPECT_EQ(SetThreadAffinityMask(h, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  gStopSpinning = true;
  ResumeThread(h);
  WaitForSingleObject(h, 10000);
  CloseHandle(h);
}

TEST(Threads, FixedProcessorCountGivesTheLowBits) {
  winplat::SetProcessorCount(3);
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  winplat::SetProcessorCount(0);
  EXPECT_EQ(process, DWORD_PTR{7});
  EXPECT_EQ(si.dwNumberOfProcessors, 3u);
}

TEST(Threads, PriorityLevelsTheWindowsSetDefines) {
  struct {
    int level;
    BOOL ok;
  } cases[] = {{THREAD_PRIORITY_HIGHEST, TRUE}, {THREAD_PRIORITY_NORMAL, TRUE}, {16, FALSE}, {3, FALSE}};
  for (const auto& c : cases) {
    EXPECT_EQ(SetThreadPriority(GetCurrentThread(), c.level), c.ok) << c.level;
  }
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

TEST(Events, AutoResetWakesOneWaitManualStaysSignalled) {
  HANDLE autoReset = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(autoReset, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoReset, 1), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(SetEvent(autoReset));
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  std::thread setter([autoReset] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(autoReset);
  });
  EXPECT_EQ(WaitForSingleObject(autoReset, INFINITE), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(autoReset);
  CloseHandle(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
}

TEST(CriticalSections, AreRecursiveAndExcludeOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner enters again
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    other = TryEnterCriticalSection(&cs);
    if (other) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&cs);
}

TEST(MessageQueues, PostedMessagesArriveInOrderAndPeekCanLeaveThem) {
  std::atomic<DWORD> id{0};
  std::atomic<bool> posted{false};
  UINT seen[3] = {0, 0, 0};
  BOOL left = FALSE;
  std::thread receiver([&] {
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    id = GetCurrentThreadId();
    while (!posted) std::this_thread::yield();
    left = PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message == WM_USER + 1;
    for (UINT& s : seen) {
      GetMessageA(&m, nullptr, 0, 0);
      s = m.message;
    }
  });
  while (id == 0) std::this_thread::yield();
  EXPECT_TRUE(PostThreadMessageA(id, WM_USER + 1, 0, 0));
  EXPECT_TRUE(PostThreadMessageA(id, WM_CHAR, 'a', 0));
  EXPECT_TRUE(PostThreadMessageA(id, WM_NULL, 0, 0));
  posted = true;
  receiver.join();
  EXPECT_TRUE(left);
  EXPECT_EQ(seen[0], static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(seen[1], static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(seen[2], static_cast<UINT>(WM_NULL));
  EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0u, WM_NULL, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

std::atomic<int> gTicks{0};
void CALLBACK CountTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  if (user == 0x55) gTicks.fetch_add(1);
}

TEST(MultimediaTimer, PeriodicCallbacksStopAtKill) {
  gTicks = 0;
  ASSERT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  MMRESULT id = timeSetEvent(10, 0, CountTick, 0x55, TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  auto start = Clock::now();
  while (gTicks.load() < 5 && Clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  auto elapsed = Clock::now() - start;
  EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_GE(gTicks.load(), 5);
  EXPECT_GE(elapsed, std::chrono::milliseconds(45));  // five 10 ms periods, not sooner
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int after = gTicks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(gTicks.load(), after);
  EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeSetEvent(0, 0, CountTick, 0, TIME_PERIODIC), 0u);
}

// A kill waits for a callback that is running (or was let through), so
// that what the callback uses can go once the kill returned.
std::atomic<int> gInCallback{0};
std::atomic<int> gRelease{0};
std::atomic<int> gCallbacksEnded{0};
void CALLBACK SlowCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  gInCallback = 1;
  auto until = Clock::now() + std::chrono::seconds(10);
  while (gRelease.load() == 0 && Clock::now() < until) std::this_thread::yield();
  gCallbacksEnded.fetch_add(1);
}

TEST(MultimediaTimer, KillReturnsAfterTheRunningCallback) {
  gInCallback = 0;
  gRelease = 0;
  gCallbacksEnded = 0;
  MMRESULT id = timeSetEvent(1, 0, SlowCallback, 0, TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  auto until = Clock::now() + std::chrono::seconds(10);
  while (gInCallback.load() == 0 && Clock::now() < until) std::this_thread::yield();
  ASSERT_EQ(gInCallback.load(), 1);
  std::atomic<int> killed{0};
  std::thread killer([&] {
    timeKillEvent(id);
    killed = 1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(killed.load(), 0);  // still inside the callback
  gRelease = 1;
  killer.join();
  EXPECT_EQ(gCallbacksEnded.load(), 1);  // it returned after that callback, and no other came
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(gCallbacksEnded.load(), 1);
}

// A callback may kill its own timer: the kill does not wait for itself.
std::atomic<MMRESULT> gSelfId{0};
std::atomic<int> gSelfCalls{0};
void CALLBACK KillSelf(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  if (gSelfId.load() == 0) return;  // before the id is known
  if (gSelfCalls.fetch_add(1) == 0) timeKillEvent(gSelfId.load());
}

TEST(MultimediaTimer, ACallbackKillsItsOwnTimer) {
  gSelfCalls = 0;
  gSelfId = 0;
  gSelfId = timeSetEvent(1, 0, KillSelf, 0, TIME_PERIODIC);
  ASSERT_NE(gSelfId.load(), 0u);
  auto until = Clock::now() + std::chrono::seconds(10);
  while (gSelfCalls.load() == 0 && Clock::now() < until) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(gSelfCalls.load(), 1);
  EXPECT_EQ(timeKillEvent(gSelfId), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

}  // namespace
