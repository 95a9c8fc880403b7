// Threads, events, critical sections, message queues and the multimedia
// timer of the platform layer.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <windows.h>
#include <winplat/hooks.h>
#include <winplat/kernelhooks.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testutil.h"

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

// Threads that work the platform's tables of files and memory handles
// while another one suspends them and, during each suspension, works the
// same table: a suspension never lands while its target holds the table,
// so the suspending thread never waits for a suspended one.
struct TableWork {
  const char* name;
  void (*once)(const std::string& path);
};
const TableWork kTableWork[] = {
    {"CreateFile and CloseHandle",
     [](const std::string& path) {
       HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
       if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
     }},
    {"_lcreat and _lclose",
     [](const std::string& path) {
       HFILE f = _lcreat(path.c_str(), 0);
       if (f != HFILE_ERROR) _lclose(f);
     }},
    {"movable global memory",
     [](const std::string&) {
       HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 16);
       if (g != nullptr) GlobalFree(g);
     }},
    {"local memory",
     [](const std::string&) {
       HLOCAL l = LocalAlloc(LMEM_MOVEABLE, 16);
       if (l != nullptr) LocalFree(l);
     }},
};

struct RepeatedWork {
  void (*once)(const std::string& path) = nullptr;
  std::string path;
  std::atomic<int> loops{0};
};
DWORD WINAPI RepeatWork(LPVOID p) {
  auto* w = static_cast<RepeatedWork*>(p);
  for (int i = 0; i < 5000; ++i) {
    w->once(w->path);
    w->loops.fetch_add(1);
  }
  return 0;
}

TEST(Threads, SuspendingAThreadThatUsesTheFileAndMemoryTablesNeverDeadlocks) {
  TempDir dir;
  for (const TableWork& c : kTableWork) {
    RepeatedWork work;
    work.once = c.once;
    work.path = dir / "worker.bin";
    HANDLE h = CreateThread(nullptr, 0, RepeatWork, &work, 0, nullptr);
    ASSERT_NE(h, nullptr);
    std::atomic<int> done{0};
    std::thread suspender([&] {
      std::string own = dir / "suspender.bin";
      while (WaitForSingleObject(h, 0) == static_cast<DWORD>(WAIT_TIMEOUT)) {
        SuspendThread(h);
        c.once(own);
        ResumeThread(h);
      }
      done = 1;
    });
    auto until = Clock::now() + std::chrono::seconds(60);
    while (done.load() == 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (done.load() == 0) {
      // The suspending thread waits for a table its suspended target holds;
      // nothing after this could run.
      std::fprintf(stderr, "%s: the suspended thread did not finish within 60 s (%d loops)\n", c.name,
                   work.loops.load());
      std::_Exit(1);
    }
    suspender.join();
    EXPECT_EQ(work.loops.load(), 5000) << c.name;
    CloseHandle(h);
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

// A thread bound to one processor still sees the process's mask and can
// be given all of it back.
TEST(Threads, ProcessMaskIsNotTheCallingThreadsAffinity) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  DWORD_PTR lowest = process & (~process + 1);
  DWORD_PTR seen = 0, back = 0, previous = 0;
  std::thread([&] {
    if (!SetThreadAffinityMask(GetCurrentThread(), lowest)) return;
    DWORD_PTR ignored = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &seen, &ignored);
    previous = SetThreadAffinityMask(GetCurrentThread(), process);
    back = SetThreadAffinityMask(GetCurrentThread(), process);
  }).join();
  EXPECT_EQ(seen, process);
  EXPECT_EQ(previous, lowest);
  EXPECT_EQ(back, process);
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

// The calling thread without the right to the real-time class (its own
// capabilities only; the process keeps them).
bool DropRealTimeRight() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
  return syscall(SYS_capset, &header, data) == 0;
}

DWORD WINAPI WaitForEvent(LPVOID e) { return WaitForSingleObject(static_cast<HANDLE>(e), 10000); }

// THREAD_PRIORITY_TIME_CRITICAL is the first-in-first-out real-time class
// where the process may use it, and stays the normal class (said once on
// the debug output) where it may not; other levels leave the real-time
// class.
TEST(Threads, TimeCriticalIsRealTimeWhereTheProcessMayUseIt) {
  std::mutex lock;
  std::vector<std::string> said;
  winplat::SetDebugOutputHandler([&](const std::string& text) {
    std::lock_guard<std::mutex> g(lock);
    said.push_back(text);
  });
  struct rlimit rtprio {};
  ASSERT_EQ(getrlimit(RLIMIT_RTPRIO, &rtprio), 0);
  struct rlimit none = rtprio;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_RTPRIO, &none), 0);  // no real-time class without the right
  int refusedPolicy = -1;
  BOOL refusedOk[2] = {FALSE, FALSE};
  std::thread([&] {
    if (!DropRealTimeRight()) return;
    refusedOk[0] = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    refusedOk[1] = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    refusedPolicy = sched_getscheduler(0);
  }).join();
  EXPECT_TRUE(refusedOk[0] && refusedOk[1]);  // the level is kept
  EXPECT_EQ(refusedPolicy, SCHED_OTHER);
  setrlimit(RLIMIT_RTPRIO, &rtprio);
  {
    std::lock_guard<std::mutex> g(lock);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("SCHED_FIFO needs root or CAP_SYS_NICE"), std::string::npos) << said[0];
  }

  struct sched_param probe {};
  probe.sched_priority = 1;
  bool permitted = sched_setscheduler(0, SCHED_FIFO, &probe) == 0;
  if (permitted) {
    struct sched_param normal {};
    sched_setscheduler(0, SCHED_OTHER, &normal);
  }
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, WaitForEvent, e, 0, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_TIME_CRITICAL);
  struct sched_param p {};
  EXPECT_EQ(sched_getscheduler(static_cast<pid_t>(id)), permitted ? SCHED_FIFO | SCHED_RESET_ON_FORK : SCHED_OTHER);
  sched_getparam(static_cast<pid_t>(id), &p);
  EXPECT_EQ(p.sched_priority, permitted ? 80 : 0);
  EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(sched_getscheduler(static_cast<pid_t>(id)), SCHED_OTHER);
  SetEvent(e);
  WaitForSingleObject(h, 10000);
  CloseHandle(h);
  CloseHandle(e);
  winplat::SetDebugOutputHandler(nullptr);
  std::lock_guard<std::mutex> g(lock);
  EXPECT_EQ(said.size(), 1u);  // said once only
}

TEST(WaitableTimers, WaitEndsAtTheRelativeDueTimeAndResetsTheTimer) {
  HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), static_cast<DWORD>(WAIT_FAILED));  // never set: would never end
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  LARGE_INTEGER due;
  due.QuadPart = -2000000;  // 200 ms
  auto t0 = Clock::now();
  ASSERT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(t, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(t, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(200));  // never before the due time
  EXPECT_EQ(WaitForSingleObject(t, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // auto-reset
  struct {
    LONGLONG due;
    LONG period;
  } unsupported[] = {{1, 0}, {-20000, 5}};
  for (const auto& c : unsupported) {
    due.QuadPart = c.due;
    EXPECT_FALSE(SetWaitableTimer(t, &due, c.period, nullptr, nullptr, FALSE)) << c.due;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  }
  CloseHandle(t);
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
