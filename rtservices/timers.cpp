// The timer service: debug timers (multimedia timer, whole milliseconds)
// and thread timers (a thread pinned to one processor, busy-waiting on the
// time-stamp counter), with the divider and the polling variable.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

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

struct ThreadTimer {
  std::atomic<int> running{0};
  std::atomic<int> started{0};
  std::atomic<int> released{0};
  std::atomic<int> finished{0};
  std::atomic<int> holding{0};  // the starting thread is held for a routine call
  uint64_t period = 0;
  bool safeMp = false;
  TServiTimerIsr isr = nullptr;
  HANDLE thread = nullptr;
  HANDLE starter = nullptr;
} gThreadTimer;

// The ticks on their grid until the timer stops; with SafeMPMode the
// starting thread is held for the length of each routine call.
void TickLoop(void*) {
  ThreadTimer& t = gThreadTimer;
  uint64_t start = ReadTsc();
  while (t.running.load(std::memory_order_relaxed)) {
    while (ReadTsc() - start < t.period) {
      if (!t.running.load(std::memory_order_relaxed)) break;
    }
    if (!t.running.load(std::memory_order_relaxed)) break;
    if (t.safeMp) {
      SuspendThread(t.starter);
      t.holding = 1;
    }
    start += t.period;
    t.isr(start, 0, 0, 0, 0);
    if (t.safeMp) {
      t.holding = 0;
      ResumeThread(t.starter);
    }
  }
}

DWORD WINAPI ThreadTimerLoop(LPVOID) {
  ThreadTimer& t = gThreadTimer;
  t.started = 1;
  while (!t.released.load()) Sleep(1);
  TFault fault;
  fault.address = reinterpret_cast<const void*>(t.isr);
  bool ok = RunGuarded(TickLoop, nullptr, &fault);
  if (!ok) {
    // This timer stops; the host goes on.
    if (t.holding.exchange(0)) ResumeThread(t.starter);
    t.running = 0;
  }
  t.finished = 1;
  if (!ok) ShowMeasurementException("Thread-Timing", fault);
  return 0;
}

bool Flag(void* p) { return static_cast<std::atomic<int>*>(p)->load() != 0; }

uint64_t fThreadTimerStart(double frequency, TServiTimerIsr isr) {
  ThreadTimer& t = gThreadTimer;
  if (t.running.load()) return 0;
  double f = ThreadTimerFrequencyRule(frequency);
  if (f <= 0 || gSysInfo.cpuClock <= 0) return 0;
  t.period = static_cast<uint64_t>(gSysInfo.cpuClock / f);
  if (t.period == 0) t.period = 1;
  t.isr = isr;
  t.starter = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetCurrentThreadId());
  TOsalSettings s;
  fSettingsRead(&s, nullptr);
  t.safeMp = s.SafeMPMode == 1 && t.starter != nullptr;
  t.started = 0;
  t.released = 0;
  t.finished = 0;
  t.holding = 0;
  t.running = 1;
  t.thread = CreateThread(nullptr, 0, ThreadTimerLoop, nullptr, 0, nullptr);
  if (t.thread == nullptr) {
    t.running = 0;
    if (t.starter) CloseHandle(t.starter);
    return 0;
  }
  PumpUntil(Flag, &t.started, 5000);
  DWORD_PTR process = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  SetThreadAffinityMask(t.thread, TimingCoreMask(ucCpuCount, s.TimingCore, process));
  SetThreadPriority(t.thread, THREAD_PRIORITY_TIME_CRITICAL);
  t.released = 1;
  return 1;
}

int32_t fThreadTimerStop(uint64_t) {
  ThreadTimer& t = gThreadTimer;
  if (!t.running.load() && t.thread == nullptr) return 0;
  t.running = 0;
  // Bounded: a tick routine that never returns must not hang the host.
  if (!PumpUntil(Flag, &t.finished, 10000)) return 0;
  CloseHandle(t.thread);
  t.thread = nullptr;
  if (t.starter) CloseHandle(t.starter);
  t.starter = nullptr;
  return 1;
}

uint64_t DebugTimerStart(double frequency, TServiTimerIsr isr) { return hOSGISRSetDebugTimer(frequency, isr); }

TServiTimer* Lookup(uint64_t handle) { return static_cast<TServiTimer*>(pGetHandleData(1, 1, handle)); }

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
  if (t->state != 0) {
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
  t->state = 1;
  return call.Done(464, true, 1);
}

extern "C" double dServiTimerGetInitFrequency(uint64_t handle) {
  if (LayerDown()) return 0.0;
  Call call("dServiTimerGetInitFrequency");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(530, false, 0.0);
  if (t->state != 1) {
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
  if (t->state == 2) return call.Done(481, true, 1);
  if (t->state == 0) {
    OsalSetError("fServiTimerStart", 101);
    return call.Done(482, false, 0);
  }
  // With a divider the tick source runs at the undivided base frequency,
  // so that the routine runs at the init frequency the timer reports.
  double base = t->dividerActive ? t->initFrequency * gDivider.n : t->initFrequency;
  uint64_t run = t->start(base, t->isr);
  if (run == 0) return call.Done(959, false, 0);
  t->runValue = run;
  t->state = 2;
  return call.Done(483, true, 1);
}

extern "C" int32_t fServiTimerStop(uint64_t handle) {
  if (LayerDown()) return 0;
  Call call("fServiTimerStop");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(490, false, 0);
  bool ok = true;
  if (t->state == 2) {
    if (!t->stop(t->runValue)) return call.Done(1015, false, 0);
    t->state = 1;
  } else if (t->state == 0) {
    OsalSetError("fServiTimerStop", 101);
    ok = false;
  }
  if (t->pollingActive) {
    gPolling.inUse = false;
    t->pollingActive = 0;
    std::memcpy(gPolling.hook, &gPolling.routine, sizeof gPolling.routine);
    if (gPolling.measure && gPolling.longest != 0) {
      std::snprintf(gPollingText, sizeof gPollingText, "%.0f Hz ", gSysInfo.cpuClock / gPolling.longest);
    }
  }
  return call.Done(ok ? 491 : 492, ok, ok ? 1 : 0);
}

extern "C" int32_t fServiTimerDeInit(uint64_t handle) {
  if (LayerDown()) return 0;
  Call call("fServiTimerDeInit");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(470, false, 0);
  if (t->state == 0) return call.Done(471, true, 1);
  if (t->state == 2 && !fServiTimerStop(handle)) return call.Done(472, false, 0);
  if (t->dividerActive) {
    gDivider.inUse = false;
    t->dividerActive = 0;
  }
  t->state = 0;
  return call.Done(473, true, 1);
}

extern "C" int32_t fServiTimerFree(uint64_t handle) {
  if (LayerDown()) return 0;
  Call call("fServiTimerFree");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done(415, false, 0);
  if (t->state != 0 && !fServiTimerDeInit(handle)) return call.Done(416, false, 0);
  bool closed = fCloseHandle(handle) != 0;
  return call.Done(417, closed, closed ? 1 : 0);
}

extern "C" uint32_t* pdwServiTimerGetPollingVariable(uint64_t handle) {
  if (LayerDown()) return nullptr;
  Call call("pdwServiTimerGetPollingVariable");
  TServiTimer* t = Lookup(handle);
  if (t == nullptr) return call.Done<uint32_t*>(510, false, nullptr);
  if (t->state != 1) {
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
