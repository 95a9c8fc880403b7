// The event trailer (a scheduler that runs its trailer functions once per
// new timer tick, or at a minimum rate without ticks) and the host's
// online loop on top of it.
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "osal.h"

namespace rts {

namespace {

struct Trailer {
  std::atomic<bool> initialised{false};
  std::atomic<int> running{0};
  std::vector<TTrailerFunction> functions;
  size_t capacity = 0;
  void* conditionData = nullptr;
  std::atomic<uint32_t>* eventInput = nullptr;
  int32_t sourceKind = 0;
  std::atomic<uint32_t>* source = nullptr;
  uint32_t lastCount = 0;
  int32_t interval = -1;
  DWORD lastTick = 0;
  DWORD pumpThread = 0;
  std::atomic<DWORD> worker{0};
  std::atomic<HANDLE> thread{nullptr};
  std::atomic<DWORD> threadId{0};  // of the trailer thread
  std::atomic<int> threadStarted{0};
  std::atomic<uint64_t> internalTimer{0};
  std::atomic<HANDLE> tickEvent{nullptr};
} gT;

struct OnlineLoop {
  uint64_t timer = 0;
  TOnlineLoopRoutine loop = nullptr;
  std::atomic<bool> trailerInitialised{false};
  std::atomic<int> running{0};
  std::atomic<int> failed{0};
} gLoop;

// The table's making and release: a stop from another thread and the
// loop's own end may both release it.
std::mutex gTableLock;

void PumpPending() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message != WM_CHAR) {
    PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Passes running, in all threads and in this one: the table goes only
// when none runs (a pass that stops the trailer ends on its own).
std::atomic<int> gInPass{0};
__attribute__((tls_model("initial-exec"))) thread_local int tInPass = 0;

void RunPass() {
  gInPass.fetch_add(1);
  ++tInPass;
  while (gT.running.load()) {
    void* data = gT.conditionData;
    for (TTrailerFunction f : gT.functions) f(&data);
    break;  // no condition source: status 1 ends the pass
  }
  --tInPass;
  gInPass.fetch_sub(1);
}

bool NoPassRuns(void*) { return gInPass.load() == 0; }

// Waits (pumping) until the passes of other threads have ended; false from
// inside a pass, which cannot wait for itself.
bool WaitForPasses() {
  if (tInPass != 0) return false;
  PumpUntil(NoPassRuns, nullptr, 10000);
  return gInPass.load() == 0;
}

// Runs the passes of n new events, as long as the trailer runs.
void RunPasses(uint32_t n) {
  for (uint32_t i = 0; i < n && gT.running.load(); ++i) RunPass();
}

void Tick() {
  if (gT.worker.load() == 0) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    gT.lastCount = gT.eventInput ? gT.eventInput->load() : 0;
    gT.worker = GetCurrentThreadId();
    return;
  }
  uint32_t now = gT.eventInput ? gT.eventInput->load(std::memory_order_acquire) : gT.lastCount;
  uint32_t n = now - gT.lastCount;
  if (n == 0) {
    if (gT.interval == -1) return;
    if (GetTickCount() - gT.lastTick <= static_cast<DWORD>(gT.interval)) return;
    n = 1;
  } else {
    gT.lastCount = now;
  }
  gT.lastTick = GetTickCount();
  RunPasses(n);
}

int32_t SignalTickIsr(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  if (HANDLE e = gT.tickEvent.load()) SetEvent(e);
  return 0;
}
int32_t TickIsr(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  Tick();
  return 0;
}

DWORD WINAPI TrailerThread(LPVOID) {
  gT.threadId = GetCurrentThreadId();
  gT.threadStarted = 1;
  while (gT.running.load()) {
    Sleep(1);
    RunPass();
  }
  gT.threadStarted = 0;
  return 0;
}

// The internal timer goes: stopped, de-initialised, freed.
void EndInternalTimer(uint64_t timer) {
  fServiTimerStop(timer);
  fServiTimerDeInit(timer);
  fServiTimerFree(timer);
}

bool Started(void*) { return gT.threadStarted.load() != 0 || !gT.running.load(); }
bool WorkerNamed(void*) { return gT.worker.load() != 0 || !gT.running.load(); }
bool ThreadGone(void*) { return gT.threadStarted.load() == 0; }

}  // namespace

void (*gTrailerTimerStartedHook)() = nullptr;

int32_t fEventTrailerInit(size_t capacity) {
  std::lock_guard<std::mutex> guard(gTableLock);
  if (gT.initialised) return OsalSetError("fEventTrailerInit", 10000), 0;
  if (capacity == 0) return OsalSetError("fEventTrailerInit", 10002), 0;
  try {
    gT.functions.clear();
    gT.functions.reserve(capacity);
  } catch (...) {
    OsalSetError("fEventTrailerInit", 10);
    return 0;
  }
  gT.capacity = capacity;
  gT.conditionData = nullptr;
  gT.initialised = true;
  return 1;
}

int32_t fEventTrailerSetTrailerFunction(TTrailerFunction f) {
  std::lock_guard<std::mutex> guard(gTableLock);
  if (!gT.initialised) return OsalSetError("fEventTrailerSetTrailerFunction", 10001), 0;
  if (gT.functions.size() >= gT.capacity) return OsalSetError("fEventTrailerSetTrailerFunction", 10003), 0;
  gT.functions.push_back(f);
  return 1;
}

void SetTrailerEventSource(uint32_t* counter) {
  gT.sourceKind = 2;
  gT.source = reinterpret_cast<std::atomic<uint32_t>*>(counter);
}

int32_t fEventTrailerSetEventInput(uint64_t tag) {
  if (!gT.initialised) return OsalSetError("fEventTrailerSetEventInput", 10001), 0;
  if (ulHandleToValue(tag, 2, nullptr, 1, nullptr) == 0) return 0;
  if (gT.sourceKind == 2) gT.eventInput = gT.source;
  return 1;
}

int32_t fEventTrailerStop() {
  if (!gT.initialised) return OsalSetError("fEventTrailerStop", 10001), 0;
  if (!gT.running.exchange(0)) return 1;
  if (HANDLE thread = gT.thread.exchange(nullptr)) {
    // The trailer thread itself (its loop routine stops the loop) ends
    // after this call returns; any other caller waits for it.
    if (GetCurrentThreadId() != gT.threadId.load()) PumpUntil(ThreadGone, nullptr, 10000);
    CloseHandle(thread);
  }
  if (uint64_t timer = gT.internalTimer.exchange(0)) {
    EndInternalTimer(timer);
    if (HANDLE e = gT.tickEvent.load()) {
      SetEvent(e);
    } else if (GetCurrentThreadId() != gT.pumpThread) {
      PostThreadMessageA(gT.pumpThread, WM_NULL, 0, 0);
    }
  }
  return 1;
}

int32_t fEventTrailerDeInit() {
  if (!gT.initialised) return 1;
  if (gT.running.load()) fEventTrailerStop();
  if (!WaitForPasses()) return 1;  // a pass still uses the table: a later call frees it
  std::lock_guard<std::mutex> guard(gTableLock);
  // Released by another thread meanwhile, or taken over by a new start.
  if (!gT.initialised || gT.running.load()) return 1;
  if (HANDLE e = gT.tickEvent.exchange(nullptr)) CloseHandle(e);
  gT.functions.clear();
  gT.initialised = false;
  return 1;
}

int32_t fEventTrailerStart(double a, double b, int32_t background, uint64_t timer) {
  {
    std::lock_guard<std::mutex> guard(gTableLock);
    if (!gT.initialised) return OsalSetError("fEventTrailerStart", 10001), 0;
    if (gT.running.load()) return OsalSetError("fEventTrailerStart", 10007), 0;
    gT.internalTimer = 0;
    gT.thread = nullptr;
    gT.interval = b > 0 ? static_cast<int32_t>(1000.0 / b) : static_cast<int32_t>(b);
    gT.running = 1;
  }
  if (dServiTimerGetTimerID(timer) == 4) {
    gT.lastCount = gT.eventInput ? gT.eventInput->load() : 0;
    while (gT.running.load()) {
      Sleep(1);
      PumpPending();
      uint32_t now = gT.eventInput ? gT.eventInput->load(std::memory_order_acquire) : gT.lastCount;
      uint32_t n = now - gT.lastCount;  // the events since the last check, one pass each
      gT.lastCount = now;
      RunPasses(n);
    }
    return 1;
  }
  if (b == 0) {
    if (background) {
      gT.threadStarted = 0;
      gT.threadId = 0;
      // Started before its handle is kept: the thread sees the flag set.
      HANDLE thread = CreateThread(nullptr, 0, TrailerThread, nullptr, CREATE_SUSPENDED, nullptr);
      if (thread == nullptr) return gT.running = 0, OsalSetError("fEventTrailerStart", 53), 0;
      gT.thread = thread;
      ResumeThread(thread);
      PumpUntil(Started, nullptr, 5000);
      return 1;
    }
    while (gT.running.load()) RunPass();
    return 1;
  }
  gT.pumpThread = GetCurrentThreadId();
  gT.worker = 0;
  gT.lastTick = GetTickCount();
  TOsalSettings s;
  fSettingsRead(&s, nullptr);
  double limit = s.CPUTraffic == 1 ? 0 : gSysInfo.intFrequency;
  if (a > limit + 0.1) {
    if (background) return gT.running = 0, OsalSetError("fEventTrailerStart", 1), 0;
    while (gT.running.load()) {
      Sleep(1);
      Tick();
      PumpPending();
    }
    return 1;
  }
  TServiTimerIsr tick = TickIsr;
  if (s.Thread == 0) {
    if (background) return gT.running = 0, OsalSetError("fEventTrailerStart", 1), 0;
    if (gT.tickEvent.load() == nullptr) gT.tickEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (gT.tickEvent.load() == nullptr) return gT.running = 0, OsalSetError("fEventTrailerStart", 52), 0;
    tick = SignalTickIsr;
  }
  uint64_t t = hServiTimerAllocate(3, 0, 0, 0);
  if (t == 0 || !fServiTimerInit(t, 1000.0, tick) || !fServiTimerStart(t)) {
    if (t) fServiTimerFree(t);
    gT.running = 0;
    return 0;
  }
  if (gTrailerTimerStartedHook) gTrailerTimerStartedHook();
  gT.internalTimer = t;
  // A pass on the timer's first ticks may have stopped the trailer before
  // the handle was kept here: that stop found no timer to end.
  if (!gT.running.load()) {
    if (uint64_t own = gT.internalTimer.exchange(0)) EndInternalTimer(own);
    return 1;
  }
  if (s.Thread == 1 && background) return 1;
  if (HANDLE e = gT.tickEvent.load()) {
    while (gT.running.load()) {
      PumpPending();
      WaitForSingleObject(e, 1);
      if (gT.running.load()) Tick();
    }
    return 1;
  }
  PumpUntil(WorkerNamed, nullptr, 5000);
  MSG m;
  while (gT.running.load() && GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
    if (m.message != WM_NULL) PostThreadMessageA(gT.worker.load(), m.message, m.wParam, m.lParam);
  }
  return 1;
}

namespace {

void RunLoop(void*) {
  while (gLoop.running.load() && gLoop.loop(-1) != 0) {
  }
}

int32_t OnlineLoopTrailer(void**) {
  TFault fault;
  fault.address = reinterpret_cast<const void*>(gLoop.loop);
  if (!RunGuarded(RunLoop, nullptr, &fault)) {
    // The loop stops and the host is told; the host process goes on.
    gLoop.failed = 1;
    fStopVorlanOnlineLoopWithTimer();
    ShowMeasurementException("Trailer", fault);
  }
  return 1;
}

void StopLoop() { fStopVorlanOnlineLoopWithTimer(); }

// The loop's trailer goes once no pass uses it.
void ReleaseTrailer() {
  fEventTrailerDeInit();
  if (!gT.initialised) gLoop.trailerInitialised = false;
}

}  // namespace

void TrailerReset() { fEventTrailerDeInit(); }

}  // namespace rts

using namespace rts;

extern "C" int32_t fStartVorlanOnlineLoopWithTimer(uint64_t timer, int32_t kind, TOnlineLoopRoutine loop,
                                                   double trailerFrequency, int32_t optionA, int32_t background,
                                                   uint64_t, int32_t optionB) {
  if (LayerDown()) return 0;
  Call call("fStartVorlanOnlineLoopWithTimer");
  if (optionB != 0) return OsalSetError("", 1), call.Done(231, false, 0);
  if (kind != 2) return OsalSetError("", 10006), call.Done(239, false, 0);
  if (optionA != 0) return OsalSetError("", 1), call.Done(258, false, 0);
  if (loop == nullptr) return OsalSetError("", 104), call.Done(259, false, 0);
  if (gLoop.trailerInitialised && !gT.running.load()) ReleaseTrailer();
  gLoop.timer = timer;
  gLoop.loop = loop;
  gLoop.failed = 0;
  if (!fEventTrailerInit(1)) return StopLoop(), call.Done(276, false, 0);
  gLoop.trailerInitialised = true;
  if (!fEventTrailerSetTrailerFunction(OnlineLoopTrailer)) return StopLoop(), call.Done(284, false, 0);
  uint32_t* counter = pdwServiTimerGetPollingVariable(timer);
  SetTrailerEventSource(counter);
  if (counter == nullptr) return StopLoop(), call.Done(298, false, 0);
  if (!fEventTrailerSetEventInput(hValueToHandle(2, 1, 1))) return StopLoop(), call.Done(310, false, 0);
  double f = dServiTimerGetInitFrequency(timer);
  gLoop.running = 1;
  loop(-1);
  if (!gLoop.running.load()) return call.Done(323, true, 1);
  if (!fServiTimerStart(timer)) return StopLoop(), call.Done(331, false, 0);
  OsalClearError("fStartVorlanOnlineLoopWithTimer");
  if (!fEventTrailerStart(f, trailerFrequency, background, timer)) return StopLoop(), call.Done(344, false, 0);
  if (!gT.running.load() && gLoop.trailerInitialised && gT.thread.load() == nullptr) ReleaseTrailer();
  if (gLoop.failed.load()) {
    OsalSetError("", 1);
    return call.Done(345, false, 0);
  }
  return call.Done(347, true, 1);
}

extern "C" int32_t fStopVorlanOnlineLoopWithTimer(void) {
  // First: a loop routine that keeps asking to be called again returns now,
  // so that the stops below find its pass ending.
  gLoop.running = 0;
  if (gLoop.timer) fServiTimerStop(gLoop.timer);
  if (gT.initialised) fEventTrailerStop();
  // From inside a pass (the loop routine stops the loop) the table stays:
  // the start call or the next start releases it once the pass has ended.
  if (gLoop.trailerInitialised && tInPass == 0 && gT.thread.load() == nullptr) ReleaseTrailer();
  return 1;
}
