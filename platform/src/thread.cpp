// Threads, events, waits and critical sections over POSIX threads. A
// suspension is a signal whose handler parks the thread on a futex until
// its suspend count drops to 0; inside a platform call that holds the
// platform's locks the handler only notes the suspension, and the thread
// parks when the call leaves them.
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include "threadstate.h"
#include "winplat/kernelhooks.h"

namespace {

using winplat::detail::KernelObjectBase;

void FutexWait(std::atomic<int>* word, int expected) {
  syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void FutexWake(std::atomic<int>* word) {
  syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAKE_PRIVATE, 1 << 30, nullptr, nullptr, 0);
}

// What a thread's handles name.
struct ThreadState {
  pthread_t thread{};
  std::atomic<pid_t> tid{0};
  std::atomic<int> suspendCount{0};
  std::atomic<int> parked{0};
  std::atomic<int> exiting{0};  // past its routine: a suspension finds nothing to stop
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  std::mutex lock;
  std::condition_variable endedSignal;
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  std::shared_ptr<winplat::detail::MessageQueue> queue;
  LPTHREAD_START_ROUTINE routine = nullptr;
  LPVOID parameter = nullptr;
};

struct ThreadObject : KernelObjectBase {
  std::shared_ptr<ThreadState> state;
};

struct Registry {
  std::mutex lock;
  std::unordered_map<pid_t, std::weak_ptr<ThreadState>> threads;
};
Registry& Threads() {
  static auto* r = new Registry();
  return *r;
}

// The calling thread's state: its own for threads of CreateThread, made on
// first use for others. The raw pointer is what the suspension handler
// reads (initial-exec TLS is safe in a signal handler).
__attribute__((tls_model("initial-exec"))) thread_local ThreadState* tSelf = nullptr;
// Depth of NoSuspendRegion and a suspension noted inside it (read and
// written by the thread itself and its signal handler only).
__attribute__((tls_model("initial-exec"))) thread_local int tRegionDepth = 0;
__attribute__((tls_model("initial-exec"))) thread_local int tDeferred = 0;
// Depth of Park on this thread (a suspension signal handled while the
// thread already waits in Park parks inside it).
__attribute__((tls_model("initial-exec"))) thread_local int tParkDepth = 0;

struct SelfKeeper {
  std::shared_ptr<ThreadState> state;
  ~SelfKeeper() {
    if (!state) return;
    state->exiting.store(1);
    FutexWake(&state->parked);
    winplat::detail::NoSuspendRegion region;
    {
      std::lock_guard<std::mutex> guard(Threads().lock);
      Threads().threads.erase(state->tid);
    }
    {
      std::lock_guard<std::mutex> guard(state->lock);
      state->ended = true;
      if (state->exitCode == STILL_ACTIVE) state->exitCode = 0;
    }
    state->endedSignal.notify_all();
    tSelf = nullptr;
  }
};
thread_local SelfKeeper tKeeper;

void Register(const std::shared_ptr<ThreadState>& s) {
  winplat::detail::NoSuspendRegion region;
  s->thread = pthread_self();
  tKeeper.state = s;
  tSelf = s.get();
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  {
    std::lock_guard<std::mutex> guard(Threads().lock);
    Threads().threads[tid] = s;
  }
  s->tid.store(tid);
}

std::shared_ptr<ThreadState> Self() {
  if (!tKeeper.state) Register(std::make_shared<ThreadState>());
  return tKeeper.state;
}

// Reports the thread stopped and waits while its suspend count is above 0,
// then withdraws the report. A suspension that read the report just before
// it was withdrawn counted the thread stopped, so the thread waits again.
// A call inside another (the next suspension's signal handled while the
// thread waits here: ThreadSanitizer, for one, holds a signal that arrives
// during a system call back until the thread's next atomic operation or
// intercepted call) leaves the report as it found it, so a resume followed
// at once by the next suspension finds the thread reported stopped.
void Park(ThreadState* s) {
  int keep = tParkDepth++ == 0 ? 0 : s->parked.load();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  do {
    s->parked.store(1);
    FutexWake(&s->parked);
    for (int c = s->suspendCount.load(); c > 0; c = s->suspendCount.load()) FutexWait(&s->suspendCount, c);
    s->parked.store(keep);
  } while (keep == 0 && s->suspendCount.load() > 0);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  --tParkDepth;
}

void SuspendHandler(int) {
  int saved = errno;
  ThreadState* s = tSelf;
  if (s != nullptr && tRegionDepth > 0) {
    // Holds platform locks: stops when it leaves them, and runs none of
    // the caller's code before; the suspending thread may go on.
    tDeferred = 1;
    s->parked.store(1);
    FutexWake(&s->parked);
  } else if (s != nullptr) {
    Park(s);
  }
  errno = saved;
}

int SuspendSignal() {
  static int sig = [] {
    int s = SIGRTMIN + 5;
    struct sigaction sa {};
    sa.sa_handler = SuspendHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(s, &sa, nullptr);
    return s;
  }();
  return sig;
}

// True when the thread is no longer there: a thread not made by
// CreateThread may end without passing its thread-exit hooks (a raw
// exit), so the system is asked by its id. What is learnt is kept.
bool Ended(ThreadState& s) {
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.ended) return true;
  }
  if (syscall(SYS_tgkill, getpid(), s.tid.load(), 0) == 0 || errno != ESRCH) return false;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.ended = true;
    if (s.exitCode == STILL_ACTIVE) s.exitCode = 0;
  }
  s.endedSignal.notify_all();
  return true;
}

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

std::shared_ptr<ThreadState> StateOf(HANDLE h) {
  if (h == kCurrentThread) return Self();
  auto object = winplat::detail::FindObject<ThreadObject>(h);
  return object ? object->state : nullptr;
}

void* Trampoline(void* arg) {
  std::shared_ptr<ThreadState> s(*static_cast<std::shared_ptr<ThreadState>*>(arg));
  delete static_cast<std::shared_ptr<ThreadState>*>(arg);
  Register(s);
  for (int c = s->suspendCount.load(); c > 0; c = s->suspendCount.load()) FutexWait(&s->suspendCount, c);
  DWORD code = s->routine(s->parameter);
  winplat::detail::NoSuspendRegion region;
  std::lock_guard<std::mutex> guard(s->lock);
  s->exitCode = code;
  return nullptr;
}

std::mutex gCountLock;
DWORD gFixedCount = 0;

// The processors the process may use: those of its main thread when first
// asked. A process's mask is its own, as on Windows: a thread bound to
// fewer processors (the calling one, or later the main thread) neither
// narrows it nor is kept from getting its processors back.
DWORD_PTR MachineMask() {
  static const DWORD_PTR mask = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof set, &set) != 0 && sched_getaffinity(0, sizeof set, &set) != 0) {
      return DWORD_PTR{1};
    }
    DWORD_PTR m = 0;
    for (unsigned i = 0; i < sizeof(DWORD_PTR) * 8; ++i) {
      if (CPU_ISSET(i, &set)) m |= DWORD_PTR{1} << i;
    }
    return m;
  }();
  return mask;
}

// The first-in-first-out real-time priority of THREAD_PRIORITY_TIME_CRITICAL,
// where the process may use that class (root, or CAP_SYS_NICE); the same
// level cyclictest is commonly run at. Children do not inherit the class.
constexpr int kRealTimePriority = 80;
std::atomic<bool> gRealTimeRefusalTold{false};

bool RealTimeLevel(int level) { return level == THREAD_PRIORITY_TIME_CRITICAL; }

// The thread into the real-time class; false (said once on the debug
// output) where the process may not.
bool EnterRealTime(pid_t tid) {
  struct sched_param p {};
  p.sched_priority = kRealTimePriority;
  if (sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &p) == 0) return true;
  if (errno == EPERM && !gRealTimeRefusalTold.exchange(true)) {
    OutputDebugStringA(
        "THREAD_PRIORITY_TIME_CRITICAL: this process may not use the real-time class (SCHED_FIFO needs root or "
        "CAP_SYS_NICE); such threads run at nice -20 where allowed\n");
  }
  return false;
}

// Back to the normal class when the thread is in the real-time one.
void LeaveRealTime(pid_t tid) {
  if ((sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK) != SCHED_FIFO) return;
  struct sched_param p {};
  sched_setscheduler(tid, SCHED_OTHER, &p);
}

// Windows level to nice value (applied where the process may).
int NiceOf(int level) {
  switch (level) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_NORMAL: return 0;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    case THREAD_PRIORITY_TIME_CRITICAL: return -20;
    default: return 100;
  }
}

struct EventObject : KernelObjectBase {
  std::mutex lock;
  std::condition_variable changed;
  bool manual = false;
  bool signalled = false;
};

struct WaitableTimerObject : KernelObjectBase {
  std::mutex lock;
  bool manual = false;
  bool armed = false;
  std::chrono::steady_clock::time_point due;
};

// Sleeps to the time point on the monotonic clock (the steady clock's).
void SleepUntil(std::chrono::steady_clock::time_point until) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

DWORD WaitForTimer(WaitableTimerObject* t, DWORD ms) {
  auto now = std::chrono::steady_clock::now();
  bool armed;
  std::chrono::steady_clock::time_point due;
  {
    std::lock_guard<std::mutex> guard(t->lock);
    armed = t->armed;
    due = t->due;
  }
  if (!armed && ms == INFINITE) {
    SetLastError(ERROR_NOT_SUPPORTED);  // would never end
    return WAIT_FAILED;
  }
  if (ms != INFINITE && (!armed || due > now + std::chrono::milliseconds(ms))) {
    SleepUntil(now + std::chrono::milliseconds(ms));
    return WAIT_TIMEOUT;
  }
  SleepUntil(due);
  std::lock_guard<std::mutex> guard(t->lock);
  if (!t->manual) t->armed = false;
  return WAIT_OBJECT_0;
}

std::recursive_mutex* LockOf(LPCRITICAL_SECTION cs) { return static_cast<std::recursive_mutex*>(cs->LockSemaphore); }

}  // namespace

namespace winplat {

namespace detail {

NoSuspendRegion::NoSuspendRegion() {
  ++tRegionDepth;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

NoSuspendRegion::~NoSuspendRegion() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (--tRegionDepth != 0) return;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (tDeferred == 0) return;
  tDeferred = 0;
  if (tSelf != nullptr) Park(tSelf);
}

}  // namespace detail

void SetProcessorCount(DWORD count) {
  detail::RegionLock<std::mutex> guard(gCountLock);
  gFixedCount = count > sizeof(DWORD_PTR) * 8 ? sizeof(DWORD_PTR) * 8 : count;
}

namespace detail {

DWORD FixedProcessorCount() {
  RegionLock<std::mutex> guard(gCountLock);
  return gFixedCount;
}

DWORD_PTR ProcessMask() {
  DWORD fixed = FixedProcessorCount();
  if (fixed == 0) return MachineMask();
  return fixed >= sizeof(DWORD_PTR) * 8 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << fixed) - 1;
}

std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId) {
  NoSuspendRegion region;
  std::shared_ptr<ThreadState> s;
  {
    std::lock_guard<std::mutex> guard(Threads().lock);
    auto it = Threads().threads.find(static_cast<pid_t>(threadId));
    if (it != Threads().threads.end()) s = it->second.lock();
  }
  if (!s) return nullptr;
  std::lock_guard<std::mutex> guard(s->lock);
  if (!s->queue) s->queue = std::make_shared<MessageQueue>();
  return s->queue;
}

std::shared_ptr<MessageQueue> OwnQueue() { return QueueOfThread(GetCurrentThreadId()); }

}  // namespace detail
}  // namespace winplat

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                                      LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  winplat::detail::NoSuspendRegion region;
  if (lpStartAddress == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto s = std::make_shared<ThreadState>();
  s->routine = lpStartAddress;
  s->parameter = lpParameter;
  if (dwCreationFlags & CREATE_SUSPENDED) s->suspendCount.store(1);
  SuspendSignal();
  auto object = std::make_shared<ThreadObject>();
  object->state = s;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (dwStackSize != 0) pthread_attr_setstacksize(&attr, dwStackSize < 65536 ? 65536 : dwStackSize);
  auto* arg = new std::shared_ptr<ThreadState>(s);
  // The id is known once the thread registered; wait for it.
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, Trampoline, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete arg;
    winplat::detail::SetErrorFromErrno(rc);
    return nullptr;
  }
  while (s->tid.load() == 0) sched_yield();
  if (lpThreadId) *lpThreadId = static_cast<DWORD>(s->tid);
  return winplat::detail::AddKernelObject(object);
}

extern "C" HANDLE WINAPI GetCurrentThread(void) { return kCurrentThread; }
extern "C" DWORD WINAPI GetCurrentThreadId(void) { return static_cast<DWORD>(Self()->tid); }
extern "C" HANDLE WINAPI GetCurrentProcess(void) { return kCurrentProcess; }
extern "C" DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

extern "C" HANDLE WINAPI OpenThread(DWORD, BOOL, DWORD dwThreadId) {
  winplat::detail::NoSuspendRegion region;
  std::shared_ptr<ThreadState> s;
  if (dwThreadId == static_cast<DWORD>(Self()->tid)) {
    s = Self();
  } else {
    std::lock_guard<std::mutex> guard(Threads().lock);
    auto it = Threads().threads.find(static_cast<pid_t>(dwThreadId));
    if (it != Threads().threads.end()) s = it->second.lock();
  }
  if (!s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SuspendSignal();
  auto object = std::make_shared<ThreadObject>();
  object->state = s;
  return winplat::detail::AddKernelObject(object);
}

extern "C" DWORD WINAPI SuspendThread(HANDLE hThread) {
  winplat::detail::NoSuspendRegion region;
  auto s = StateOf(hThread);
  if (!s) return static_cast<DWORD>(-1);
  if (Ended(*s)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return static_cast<DWORD>(-1);
  }
  int previous = s->suspendCount.fetch_add(1);
  // A thread reported stopped waits in Park (or parks as it leaves the
  // platform's locks) and reads the count again before it withdraws the
  // report: it needs no signal. Only a running thread is sent one, so a
  // thread resumed and suspended again before it ran never has signals
  // pile up for it (they come from the user's queue of pending signals).
  if (previous == 0 && s->parked.load() == 0) {
    if (pthread_kill(s->thread, SuspendSignal()) != 0) {
      // Not sent (that queue used up): the count goes back, and a thread
      // that read it on its way into Park is woken again.
      if (s->suspendCount.fetch_sub(1) == 1) FutexWake(&s->suspendCount);
      SetLastError(ERROR_ACCESS_DENIED);
      return static_cast<DWORD>(-1);
    }
    // Returns once the thread has stopped (bounded: a thread that never
    // runs its handler, e.g. one not yet started, counts as stopped).
    if (s.get() != tSelf) {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (s->parked.load() == 0 && s->exiting.load() == 0 && std::chrono::steady_clock::now() < until) {
        struct timespec ts {0, 100000};
        syscall(SYS_futex, reinterpret_cast<int*>(&s->parked), FUTEX_WAIT_PRIVATE, 0, &ts, nullptr, 0);
        if (Ended(*s)) break;
      }
    }
  }
  return static_cast<DWORD>(previous);
}

extern "C" DWORD WINAPI ResumeThread(HANDLE hThread) {
  winplat::detail::NoSuspendRegion region;
  auto s = StateOf(hThread);
  if (!s) return static_cast<DWORD>(-1);
  int previous = s->suspendCount.load();
  while (previous > 0 && !s->suspendCount.compare_exchange_weak(previous, previous - 1)) {
  }
  if (previous == 1) FutexWake(&s->suspendCount);
  return static_cast<DWORD>(previous < 0 ? 0 : previous);
}

extern "C" BOOL WINAPI GetProcessAffinityMask(HANDLE hProcess, PDWORD_PTR lpProcessAffinityMask,
                                              PDWORD_PTR lpSystemAffinityMask) {
  if (hProcess != kCurrentProcess || lpProcessAffinityMask == nullptr || lpSystemAffinityMask == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpProcessAffinityMask = *lpSystemAffinityMask = winplat::detail::ProcessMask();
  return TRUE;
}

extern "C" DWORD_PTR WINAPI SetThreadAffinityMask(HANDLE hThread, DWORD_PTR dwThreadAffinityMask) {
  winplat::detail::NoSuspendRegion region;
  auto s = StateOf(hThread);
  if (!s) return 0;
  if (Ended(*s)) {
    // Its pthread handle may name another thread by now.
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (dwThreadAffinityMask == 0 || (dwThreadAffinityMask & ~winplat::detail::ProcessMask()) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  cpu_set_t old;
  CPU_ZERO(&old);
  if (pthread_getaffinity_np(s->thread, sizeof old, &old) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  for (unsigned i = 0; i < sizeof(DWORD_PTR) * 8; ++i) {
    if (dwThreadAffinityMask & (DWORD_PTR{1} << i)) CPU_SET(i, &set);
  }
  int rc = pthread_setaffinity_np(s->thread, sizeof set, &set);
  if (rc != 0) {
    winplat::detail::SetErrorFromErrno(rc);
    return 0;
  }
  DWORD_PTR previous = 0;
  for (unsigned i = 0; i < sizeof(DWORD_PTR) * 8; ++i) {
    if (CPU_ISSET(i, &old)) previous |= DWORD_PTR{1} << i;
  }
  return previous != 0 ? previous : dwThreadAffinityMask;
}

extern "C" BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  auto s = StateOf(hThread);
  if (!s) return FALSE;
  int nice = NiceOf(nPriority);
  if (nice == 100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->priority.store(nPriority);
  pid_t tid = s->tid.load();
  if (RealTimeLevel(nPriority) && EnterRealTime(tid)) return TRUE;
  if (!RealTimeLevel(nPriority)) LeaveRealTime(tid);
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);  // refused without the right: level only kept
  return TRUE;
}

extern "C" int WINAPI GetThreadPriority(HANDLE hThread) {
  auto s = StateOf(hThread);
  return s ? s->priority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

extern "C" BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  winplat::detail::NoSuspendRegion region;
  auto s = StateOf(hThread);
  if (!s || lpExitCode == nullptr) {
    if (s) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(s->lock);
  *lpExitCode = s->ended ? s->exitCode : STILL_ACTIVE;
  return TRUE;
}

namespace {
std::mutex gExitLock;
winplat::ExitProcessHandler gExitHandler;
}  // namespace

namespace winplat {
void SetExitProcessHandler(ExitProcessHandler handler) {
  detail::RegionLock<std::mutex> guard(gExitLock);
  gExitHandler = std::move(handler);
}
}  // namespace winplat

extern "C" void WINAPI ExitProcess(UINT uExitCode) {
  winplat::ExitProcessHandler handler;
  {
    winplat::detail::RegionLock<std::mutex> guard(gExitLock);
    handler = gExitHandler;
  }
  if (handler) handler(uExitCode);
  fflush(nullptr);
  _exit(static_cast<int>(uExitCode));
}

// ---------------------------------------------------------------------------
// Events and waits

extern "C" HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR) {
  winplat::detail::NoSuspendRegion region;
  auto e = std::make_shared<EventObject>();
  e->manual = bManualReset != FALSE;
  e->signalled = bInitialState != FALSE;
  return winplat::detail::AddKernelObject(e);
}

extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES a, BOOL bManualReset, BOOL bInitialState, LPCWSTR) {
  return CreateEventA(a, bManualReset, bInitialState, nullptr);
}

extern "C" BOOL WINAPI SetEvent(HANDLE hEvent) {
  winplat::detail::NoSuspendRegion region;
  auto e = winplat::detail::FindObject<EventObject>(hEvent);
  if (!e) return FALSE;
  {
    std::lock_guard<std::mutex> guard(e->lock);
    e->signalled = true;
  }
  if (e->manual) {
    e->changed.notify_all();
  } else {
    e->changed.notify_one();
  }
  return TRUE;
}

extern "C" BOOL WINAPI ResetEvent(HANDLE hEvent) {
  winplat::detail::NoSuspendRegion region;
  auto e = winplat::detail::FindObject<EventObject>(hEvent);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> guard(e->lock);
  e->signalled = false;
  return TRUE;
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  winplat::detail::NoSuspendRegion region;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
  auto object = winplat::detail::FindKernelObject(hHandle);
  if (auto* t = dynamic_cast<WaitableTimerObject*>(object.get())) return WaitForTimer(t, dwMilliseconds);
  if (auto* e = dynamic_cast<EventObject*>(object.get())) {
    std::unique_lock<std::mutex> guard(e->lock);
    auto ready = [e] { return e->signalled; };
    if (dwMilliseconds == INFINITE) {
      e->changed.wait(guard, ready);
    } else if (!e->changed.wait_until(guard, deadline, ready)) {
      return WAIT_TIMEOUT;
    }
    if (!e->manual) e->signalled = false;
    return WAIT_OBJECT_0;
  }
  std::shared_ptr<ThreadState> s;
  if (auto* t = dynamic_cast<ThreadObject*>(object.get())) s = t->state;
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> guard(s->lock);
  auto ended = [&s] { return s->ended; };
  if (dwMilliseconds == INFINITE) {
    s->endedSignal.wait(guard, ended);
  } else if (!s->endedSignal.wait_until(guard, deadline, ended)) {
    return WAIT_TIMEOUT;
  }
  return WAIT_OBJECT_0;
}

extern "C" HANDLE WINAPI CreateWaitableTimerExW(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD dwFlags, DWORD) {
  winplat::detail::NoSuspendRegion region;
  auto t = std::make_shared<WaitableTimerObject>();
  t->manual = (dwFlags & CREATE_WAITABLE_TIMER_MANUAL_RESET) != 0;
  return winplat::detail::AddKernelObject(t);
}

extern "C" BOOL WINAPI SetWaitableTimer(HANDLE hTimer, const LARGE_INTEGER* lpDueTime, LONG lPeriod,
                                        PTIMERAPCROUTINE pfnCompletionRoutine, LPVOID, BOOL) {
  winplat::detail::NoSuspendRegion region;
  auto t = winplat::detail::FindObject<WaitableTimerObject>(hTimer);
  if (!t || lpDueTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (lpDueTime->QuadPart > 0 || lPeriod != 0 || pfnCompletionRoutine != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(t->lock);
  t->due = std::chrono::steady_clock::now() + std::chrono::nanoseconds(-lpDueTime->QuadPart * 100);
  t->armed = true;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Critical sections

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  *cs = CRITICAL_SECTION{};
  cs->LockCount = -1;
  cs->LockSemaphore = new std::recursive_mutex();
}

extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  LockOf(cs)->lock();
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
  ++cs->RecursionCount;
}

extern "C" BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!LockOf(cs)->try_lock()) return FALSE;
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
  ++cs->RecursionCount;
  return TRUE;
}

extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (--cs->RecursionCount == 0) cs->OwningThread = nullptr;
  LockOf(cs)->unlock();
}

extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete LockOf(cs);
  *cs = CRITICAL_SECTION{};
}
