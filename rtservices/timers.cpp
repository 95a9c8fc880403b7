// The timer service: debug timers (multimedia timer, whole milliseconds)
// and thread timers (a real-time thread pinned to one processor, sleeping
// most of a long wait and busy-waiting the rest on the time-stamp counter),
// with the divider and the polling variable.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "osal.h"

namespace rts {

uint8_t ucCpuCount = 1;
char gPollingText[256] = "";

void RefreshCpuCount() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  ucCpuCount = static_cast<uint8_t>(si.dwNumberOfProcessors);
  if (ucCpuCount == 255 || ucCpuCount == 0) ucCpuCount = 1;
}

namespace {

typedef double (*TRule)(double);
typedef uint64_t (*TStart)(double, TServiTimerIsr);
typedef int32_t (*TStop)(uint64_t);
typedef uint32_t (*TCounter)(void);
typedef double (*TLatency)(uint16_t);

// Records live in handle-manager slots after a 4-byte in-use word, so they
// are 4-byte aligned.
#pragma pack(push, 4)
struct TServiTimer {
  uint8_t type;
  int32_t state;
  TRule rule;
  TStart start;
  uint64_t runValue;
  TStop stop;
  TCounter counter;
  TLatency latency;
  double initFrequency;
  TServiTimerIsr isr;
  int32_t dividerActive;
  int32_t pollingActive;
};
static_assert(sizeof(TServiTimer) == 80);
#pragma pack(pop)

struct Divider {
  bool inUse = false;
  uint32_t n = 0;
  uint32_t ticks = 0;
  TServiTimerIsr routine = nullptr;
} gDivider;

struct Polling {
  bool inUse = false;
  std::atomic<uint32_t> counter{0};
  uint32_t status = 0;
  bool measure = false;
  uint64_t periodTicks = 0;
  uint64_t longest = 0;
  void* hook = nullptr;  // where the wrapper sits (maybe a 4-aligned record field)
  TServiTimerIsr routine = nullptr;
} gPolling;

int32_t DividerISR(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint32_t e) {
  if (++gDivider.ticks < gDivider.n) return 0;
  gDivider.ticks = 0;
  return gDivider.routine(a, b, c, d, e);
}

int32_t PollingISR(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint32_t) {
  gPolling.counter.fetch_add(1, std::memory_order_release);
  uint64_t before = gPolling.measure ? ReadTsc() : 0;
  gPolling.routine(a, b, c, d, gPolling.status);
  gPolling.status = 0;
  if (gPolling.measure) {
    uint64_t duration = ReadTsc() - before;
    if (duration > gPolling.periodTicks) gPolling.status = 2;
    if (duration > gPolling.longest) gPolling.longest = duration;
  }
  return 0;
}

uint32_t wDebugTimerCounter() { return 15932; }
double dDebugTimerLatency(uint16_t v) { return v; }

// ---------------------------------------------------------------------------
// Thread timer

// One start of the thread timer; its address is the run value. The
// thread that stops it from outside releases it; stopped from its own
// routine, its thread releases it as it leaves.
struct ThreadTimerRun {
  std::atomic<int> running{1};
  std::atomic<int> started{0};
  std::atomic<int> released{0};
  std::atomic<int> finished{0};
  std::atomic<int> holding{0};   // the starting thread is held for a routine call
  std::atomic<int> ownStop{0};   // stopped from its own routine
  uint64_t period = 0;
  bool safeMp = false;
  TServiTimerIsr isr = nullptr;
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  HANDLE starter = nullptr;
  // The starting thread's affinity before the run and during it (0: left
  // as it was).
  DWORD_PTR starterMask = 0;
  DWORD_PTR starterRunMask = 0;
  // Slack before a due tick beyond margin + kLeastSleep is slept, all but
  // the margin (time-stamp ticks); null sleeper: the thread only spins.
  HANDLE sleeper = nullptr;
  uint64_t margin = 0;
  uint64_t leastSleep = 0;
  double ticksPer100ns = 0;
  // Time owed to the core's other work (time-stamp ticks): kShare of all
  // time spun; slept off in one sleep of kOwedSleepUs once it reaches that,
  // right after a tick that leaves at least half a period: not while late
  // ticks catch up, which would make the next ones later still, unless a
  // routine that takes most of each period leaves no such tick (then at
  // four times that).
  uint64_t owed = 0;
  uint64_t owedSleep = 0;
  uint64_t lastCheck = 0;
};

// The thread wakes this long before a tick it slept towards (at most half
// a period), and sleeps no shorter than kLeastSleepUs: the wake-up of a
// real-time thread on a loaded core stays well inside the margin.
constexpr double kWakeMarginUs = 100;
constexpr double kLeastSleepUs = 20;
// The share of the core a rate too fast to sleep between its ticks leaves
// to other work, in short sleeps: above the 5 % the kernel takes by force.
// A sleep is short, so that the tick due during it is late by little more
// than the wake-up; shorter ones lose so much of the share to the switches
// that the other work falls below those 5 % on a loaded machine.
constexpr double kShare = 0.09;
constexpr double kOwedSleepUs = 8;

// The run whose ticks go (one thread timer at a time); never read through.
std::atomic<ThreadTimerRun*> gThreadTimer{nullptr};

void EndTicks(ThreadTimerRun* r) {
  r->running = 0;
  ThreadTimerRun* current = r;
  gThreadTimer.compare_exchange_strong(current, nullptr);
}

// The starting thread gets the timing core back, unless its affinity was
// changed during the run.
void GiveBackTimingCore(ThreadTimerRun* r) {
  if (r->starterMask == 0 || r->starter == nullptr) return;
  DWORD_PTR during = SetThreadAffinityMask(r->starter, r->starterMask);
  if (during != 0 && during != r->starterRunMask) SetThreadAffinityMask(r->starter, during);
}

void ReleaseRun(ThreadTimerRun* r) {
  GiveBackTimingCore(r);
  if (r->sleeper) CloseHandle(r->sleeper);
  if (r->thread) CloseHandle(r->thread);
  if (r->starter) CloseHandle(r->starter);
  delete r;
}

// Most of a long slack before the tick due at start + period is slept:
// other work on the core runs then, so the kernel never has to take the
// core from a real-time thread that never blocks (it does, for tens of
// milliseconds at a time). The rest is spun on the counter.
void SleepFor(ThreadTimerRun* r, uint64_t ticks) {
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(static_cast<double>(ticks) / r->ticksPer100ns);
  if (due.QuadPart < 0 && SetWaitableTimer(r->sleeper, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(r->sleeper, 1000);
  }
}

void SleepTowards(ThreadTimerRun* r, uint64_t start) {
  if (r->sleeper == nullptr) return;
  uint64_t now = ReadTsc();
  r->owed += static_cast<uint64_t>(static_cast<double>(now - r->lastCheck) * kShare);
  uint64_t elapsed = now - start;
  uint64_t slack = elapsed < r->period ? r->period - elapsed : 0;
  if (slack >= r->margin + r->leastSleep) {
    SleepFor(r, slack - r->margin);
    r->owed = 0;
  } else if (r->owed >= r->owedSleep && (slack * 2 >= r->period || r->owed >= 4 * r->owedSleep)) {
    SleepFor(r, r->owedSleep);
    r->owed = 0;
  }
  r->lastCheck = ReadTsc();
}

// The ticks on their grid until the timer stops; with SafeMPMode the
// starting thread is held for the length of each routine call.
void TickLoop(void* p) {
  auto* r = static_cast<ThreadTimerRun*>(p);
  uint64_t start = ReadTsc();
  r->lastCheck = start;
  while (r->running.load(std::memory_order_relaxed)) {
    SleepTowards(r, start);
    while (ReadTsc() - start < r->period) {
      if (!r->running.load(std::memory_order_relaxed)) break;
    }
    if (!r->running.load(std::memory_order_relaxed)) break;
    if (r->safeMp) {
      SuspendThread(r->starter);
      r->holding = 1;
    }
    start += r->period;
    r->isr(start, 0, 0, 0, 0);
    if (r->safeMp) {
      r->holding = 0;
      ResumeThread(r->starter);
    }
  }
}

DWORD WINAPI ThreadTimerLoop(LPVOID p) {
  auto* r = static_cast<ThreadTimerRun*>(p);
  r->started = 1;
  while (!r->released.load()) Sleep(1);
  TFault fault;
  fault.address = reinterpret_cast<const void*>(r->isr);
  bool ok = RunGuarded(TickLoop, r, &fault);
  if (!ok) {
    // This timer stops; the host goes on.
    if (r->holding.exchange(0)) ResumeThread(r->starter);
    EndTicks(r);
  }
  // Set on this thread only: nobody else waits for the run then.
  bool own = r->ownStop.load() != 0;
  r->finished = 1;
  if (own) ReleaseRun(r);
  if (!ok) ShowMeasurementException("Thread-Timing", fault);
  return 0;
}

// The starting thread runs on the other processors while the timer runs.
// The timer thread leaves its core to other work between ticks, and a
// thread of the normal class that the system put on that core in such a
// pause would stay there behind the real-time thread instead of going to
// an idle processor: it would not run during any tick, with SafeMPMode 0
// as with 1. A starter whose affinity is the timing core alone keeps it.
// (Where the host fixed a processor count below the machine's, the
// starter's affinity ends up inside that count.)
void KeepStarterOffTimingCore(ThreadTimerRun* r, DWORD_PTR timing, DWORD_PTR process) {
  DWORD_PTR others = process & ~timing;
  if (others == 0) return;
  DWORD_PTR own = SetThreadAffinityMask(GetCurrentThread(), others);
  if (own == 0) return;
  own = (own & process) != 0 ? own & process : process;
  DWORD_PTR during = own & ~timing;
  if (during == 0) {
    SetThreadAffinityMask(GetCurrentThread(), own);
    return;
  }
  if (during != others) SetThreadAffinityMask(GetCurrentThread(), during);
  r->starterMask = own;
  r->starterRunMask = during;
}

bool Flag(void* p) { return static_cast<std::atomic<int>*>(p)->load() != 0; }

uint64_t fThreadTimerStart(double frequency, TServiTimerIsr isr) {
  if (gThreadTimer.load() != nullptr) return 0;
  double f = ThreadTimerFrequencyRule(frequency);
  if (f <= 0 || gSysInfo.cpuClock <= 0) return 0;
  auto* r = new (std::nothrow) ThreadTimerRun;
  if (r == nullptr) return 0;
  r->period = static_cast<uint64_t>(gSysInfo.cpuClock / f);
  if (r->period == 0) r->period = 1;
  r->ticksPer100ns = gSysInfo.cpuClock / 1e7;
  r->margin = static_cast<uint64_t>(std::min(kWakeMarginUs * 1e-6 * gSysInfo.cpuClock, r->period / 2.0));
  r->leastSleep = static_cast<uint64_t>(kLeastSleepUs * 1e-6 * gSysInfo.cpuClock);
  r->owedSleep = static_cast<uint64_t>(kOwedSleepUs * 1e-6 * gSysInfo.cpuClock);
  r->sleeper = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  r->isr = isr;
  r->starter = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetCurrentThreadId());
  TOsalSettings s;
  fSettingsRead(&s, nullptr);
  r->safeMp = s.SafeMPMode == 1 && r->starter != nullptr;
  r->thread = CreateThread(nullptr, 0, ThreadTimerLoop, r, 0, &r->threadId);
  if (r->thread == nullptr) {
    ReleaseRun(r);
    return 0;
  }
  PumpUntil(Flag, &r->started, 5000);
  DWORD_PTR process = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  DWORD_PTR timing = TimingCoreMask(ucCpuCount, s.TimingCore, process);
  SetThreadAffinityMask(r->thread, timing);
  KeepStarterOffTimingCore(r, timing, process);
  SetThreadPriority(r->thread, THREAD_PRIORITY_TIME_CRITICAL);
  gThreadTimer = r;
  r->released = 1;
  return reinterpret_cast<uint64_t>(r);
}

int32_t fThreadTimerStop(uint64_t run) {
  auto* r = reinterpret_cast<ThreadTimerRun*>(run);
  if (r == nullptr) return 0;
  EndTicks(r);
  if (GetCurrentThreadId() == r->threadId) {
    // From its own routine: the tick that runs is the last, and the thread
    // releases the run as it leaves (as the debug timer's callback does).
    r->ownStop = 1;
    return 1;
  }
  // Bounded: a tick routine that never returns must not hang the host.
  if (!PumpUntil(Flag, &r->finished, 10000)) return 0;
  ReleaseRun(r);
  return 1;
}

uint64_t DebugTimerStart(double frequency, TServiTimerIsr isr) { return hOSGISRSetDebugTimer(frequency, isr); }

TServiTimer* Lookup(uint64_t handle) { return static_cast<TServiTimer*>(pGetHandleData(1, 1, handle)); }

// Timer states: 0 to 2 as the host sees them; 3 to 6 while the start
// routine runs and its first ticks may already call the routine, which
// may stop, de-initialise or free its own timer: the start carries the
// request out once it knows the run value.
constexpr int32_t kAllocated = 0;
constexpr int32_t kInitialised = 1;
constexpr int32_t kRunning = 2;
constexpr int32_t kStarting = 3;
constexpr int32_t kStopAsked = 4;
constexpr int32_t kDeInitAsked = 5;
constexpr int32_t kFreeAsked = 6;

// Read by tick threads while the starting thread writes it.
std::atomic_ref<int32_t> StateOf(TServiTimer* t) { return std::atomic_ref<int32_t>(t->state); }

// Raises the request of a starting timer to at least `asked`; false when
// the timer is not starting.
bool AskWhileStarting(TServiTimer* t, int32_t asked) {
  int32_t state = StateOf(t).load();
  while (state >= kStarting) {
    if (state >= asked || StateOf(t).compare_exchange_weak(state, asked)) return true;
  }
  return false;
}

// The polling variable goes with the stop of the timer that owns it.
void ReleasePolling(TServiTimer* t) {
  if (!t->pollingActive) return;
  gPolling.inUse = false;
  t->pollingActive = 0;
  std::memcpy(gPolling.hook, &gPolling.routine, sizeof gPolling.routine);
  if (gPolling.measure && gPolling.longest != 0) {
    std::snprintf(gPollingText, sizeof gPollingText, "%.0f Hz ", gSysInfo.cpuClock / gPolling.longest);
  }
}

void ReleaseDivider(TServiTimer* t) {
  if (!t->dividerActive) return;
  gDivider.inUse = false;
  t->dividerActive = 0;
}

double FrequencyAndScheduleValue(TServiTimer* t, double x, uint32_t* divider) {
  *divider = 0;
  if (t == nullptr) return -1.0;
  if (x == 0) {
    x = 0.1;
  } else if (x > 0 && x < 1) {
    x = 1;
  }
  double f = t->rule(x);
  if (x > 0 && f > x) {
    *divider = static_cast<uint32_t>(f / x + 0.5);
    if (*divider > 1) f = f / *divider;
  }
  return f;
}

}  // namespace

double DebugTimerFrequencyRule(double x) {
  if (x == -1) return 1000;
  if (x <= 0) return -1;
  double n = std::floor(1000.0 / (x < 1000 ? x : 1000) + 1e-9);
  return 1000.0 / n;
}

double ThreadTimerFrequencyRule(double x) {
  if (x == -1) return 500000;
  if (x <= 0) return -1;
  return x > 500000 ? 500000 : x;
}

DWORD_PTR TimingCoreMask(uint32_t n, uint32_t c, DWORD_PTR processMask) {
  uint32_t index = (c > 0 && c <= n) ? c - 1 : (n >= 6 ? 3 : 2);
  DWORD_PTR mask = index < sizeof(DWORD_PTR) * 8 ? DWORD_PTR{1} << index : 0;
  if ((mask & processMask) == 0) mask = processMask & 2;
  if (mask == 0) mask = processMask;
  return mask;
}

void TimerServiceReset() {
  gDivider.inUse = false;
  gPolling.inUse = false;
}

double dServiTimerGetTimerID(uint64_t handle) {
  TServiTimer* t = Lookup(handle);
  return t ? t->type : 0;
}

}  // namespace rts

using namespace rts;

extern "C" uint64_t hServiTimerAllocate(uint32_t type, uint32_t, uint32_t, uint32_t) {
  if (LayerDown()) return 0;
  Call call("hServiTimerAllocate");
  TServiTimer t{};
  t.type = static_cast<uint8_t>(type & 0xFF);
  switch (t.type) {
    case 1: OsalSetError("hServiTimerAllocate", 86); return call.Done<uint64_t>(410, false, 0);
    case 3:
      t.rule = DebugTimerFrequencyRule;
      t.start = DebugTimerStart;
      t.stop = fOSGISRRelDebugTimer;
      t.counter = wDebugTimerCounter;
      t.latency = dDebugTimerLatency;
      break;
    case 4:
      if (ucCpuCount < 2) {
        OsalSetError("hServiTimerAllocate", 97);
        return call.Done<uint64_t>(420, false, 0);
      }
      t.rule = ThreadTimerFrequencyRule;
      t.start = fThreadTimerStart;
      t.stop = fThreadTimerStop;
      break;
    default: OsalSetError("hServiTimerAllocate", 100); return call.Done<uint64_t>(430, false, 0);
  }
  uint64_t h = hOpenHandle(1, 1, &t, sizeof t);
  return call.Done(440, h != 0, h);
}

extern "C" double dServiTimerGetFrequency(uint64_t handle, double frequency) {
  if (LayerDown()) return -1.0;
  Call call("dServiTimerGetFrequency");
  uint32_t divider = 0;
  TServiTimer* t = Lookup(handle);
  if (t && t->rule == nullptr) t = nullptr;
  double f = FrequencyAndScheduleValue(t, frequency, &divider);
  return call.Done(450, f != -1.0, f);
}

extern "C" int32_t fServiTimerInit(uint64_t handle, double frequency, TServiTimerIsr isr) {
  if (LayerDown()) return 0;
  Call call("fServiTimerInit");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(460, false, 0);
  if (StateOf(t).load() != kAllocated) {
    OsalSetError("fServiTimerInit", 101);
    return call.Done(461, false, 0);
  }
  if (isr == nullptr) {
    OsalSetError("fServiTimerInit", 104);
    return call.Done(462, false, 0);
  }
  t->isr = isr;
  uint32_t divider = 0;
  t->initFrequency = FrequencyAndScheduleValue(t, frequency, &divider);
  if (divider != 0) {
    if (gDivider.inUse) {
      OsalSetError("fServiTimerInit", 1113);
      return call.Done(463, false, 0);
    }
    gDivider.inUse = true;
    gDivider.n = divider;
    gDivider.ticks = 0;
    gDivider.routine = isr;
    t->isr = DividerISR;
    t->dividerActive = 1;
  }
  StateOf(t).store(kInitialised);
  return call.Done(464, true, 1);
}

extern "C" double dServiTimerGetInitFrequency(uint64_t handle) {
  if (LayerDown()) return 0.0;
  Call call("dServiTimerGetInitFrequency");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(530, false, 0.0);
  if (StateOf(t).load() != kInitialised) {
    OsalSetError("dServiTimerGetInitFrequency", 101);
    return call.Done(531, false, 0.0);
  }
  return call.Done(532, true, t->initFrequency);
}

extern "C" int32_t fServiTimerStart(uint64_t handle) {
  if (LayerDown()) return 0;
  Call call("fServiTimerStart");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(480, false, 0);
  int32_t state = StateOf(t).load();
  if (state == kRunning || state >= kStarting) return call.Done(481, true, 1);
  if (state == kAllocated) {
    OsalSetError("fServiTimerStart", 101);
    return call.Done(482, false, 0);
  }
  // With a divider the tick source runs at the undivided base frequency,
  // so that the routine runs at the init frequency the timer reports.
  double base = t->dividerActive ? t->initFrequency * gDivider.n : t->initFrequency;
  StateOf(t).store(kStarting);
  uint64_t run = t->start(base, t->isr);
  if (run == 0) {
    StateOf(t).store(kInitialised);
    return call.Done(959, false, 0);
  }
  t->runValue = run;
  int32_t asked = kStarting;
  if (StateOf(t).compare_exchange_strong(asked, kRunning)) return call.Done(483, true, 1);
  // A routine of the first ticks stopped, de-initialised or freed its timer
  // before this call knew the run value: carried out now.
  if (!t->stop(run)) {
    StateOf(t).store(kRunning);  // a later stop tries again
    return call.Done(484, true, 1);
  }
  StateOf(t).store(kInitialised);
  if (asked >= kDeInitAsked) {
    ReleaseDivider(t);
    StateOf(t).store(kAllocated);
  }
  if (asked == kFreeAsked) fCloseHandle(handle);
  return call.Done(485, true, 1);
}

extern "C" int32_t fServiTimerStop(uint64_t handle) {
  if (LayerDown()) return 0;
  Call call("fServiTimerStop");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(490, false, 0);
  bool ok = true;
  if (!AskWhileStarting(t, kStopAsked)) {
    int32_t state = StateOf(t).load();
    if (state == kRunning) {
      if (!t->stop(t->runValue)) return call.Done(1015, false, 0);
      StateOf(t).store(kInitialised);
    } else if (state == kAllocated) {
      OsalSetError("fServiTimerStop", 101);
      ok = false;
    }
  }
  ReleasePolling(t);
  return call.Done(ok ? 491 : 492, ok, ok ? 1 : 0);
}

extern "C" int32_t fServiTimerDeInit(uint64_t handle) {
  if (LayerDown()) return 0;
  Call call("fServiTimerDeInit");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(470, false, 0);
  if (AskWhileStarting(t, kDeInitAsked)) {
    ReleasePolling(t);
    return call.Done(474, true, 1);
  }
  int32_t state = StateOf(t).load();
  if (state == kAllocated) return call.Done(471, true, 1);
  if (state == kRunning && !fServiTimerStop(handle)) return call.Done(472, false, 0);
  ReleaseDivider(t);
  StateOf(t).store(kAllocated);
  return call.Done(473, true, 1);
}

extern "C" int32_t fServiTimerFree(uint64_t handle) {
  if (LayerDown()) return 0;
  Call call("fServiTimerFree");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(415, false, 0);
  if (AskWhileStarting(t, kFreeAsked)) {
    ReleasePolling(t);
    return call.Done(418, true, 1);
  }
  if (StateOf(t).load() != kAllocated && !fServiTimerDeInit(handle)) return call.Done(416, false, 0);
  bool closed = fCloseHandle(handle) != 0;
  return call.Done(417, closed, closed ? 1 : 0);
}

extern "C" uint32_t* pdwServiTimerGetPollingVariable(uint64_t handle) {
  if (LayerDown()) return nullptr;
  Call call("pdwServiTimerGetPollingVariable");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done<uint32_t*>(510, false, nullptr);
  if (StateOf(t).load() != kInitialised) {
    OsalSetError("pdwServiTimerGetPollingVariable", 101);
    return call.Done<uint32_t*>(511, false, nullptr);
  }
  if (gPolling.inUse) {
    OsalSetError("pdwServiTimerGetPollingVariable", 109);
    return call.Done<uint32_t*>(512, false, nullptr);
  }
  gPolling.counter = 0;
  gPolling.status = 0;
  gPollingText[0] = 0;
  gPolling.measure = t->type == 3 ? false : gSysInfo.tscFlag != 0;
  gPolling.longest = 0;
  gPolling.periodTicks = t->initFrequency > 0 ? static_cast<uint64_t>(gSysInfo.cpuClock / t->initFrequency) : 0;
  gPolling.hook = t->dividerActive ? static_cast<void*>(&gDivider.routine) : static_cast<void*>(&t->isr);
  std::memcpy(&gPolling.routine, gPolling.hook, sizeof gPolling.routine);
  TServiTimerIsr wrapper = PollingISR;
  std::memcpy(gPolling.hook, &wrapper, sizeof wrapper);
  gPolling.inUse = true;
  t->pollingActive = 1;
  return call.Done(513, true, reinterpret_cast<uint32_t*>(&gPolling.counter));
}

extern "C" double dServiTimerGetLatencyTime(uint64_t handle, uint16_t value) {
  if (LayerDown()) return 0.0;
  Call call("dServiTimerGetLatencyTime");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(500, false, 0.0);
  if (t->latency == nullptr) {
    OsalSetError("dServiTimerGetLatencyTime", 102);
    return call.Done(501, false, 0.0);
  }
  return call.Done(502, true, t->latency(value));
}

extern "C" int32_t fServiTimerMulticoreTimingPossible(void) { return ucCpuCount > 1 ? 1 : 0; }
