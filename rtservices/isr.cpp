// Interrupt emulation (a thread per interrupt that runs the host's routine
// whenever the kernel driver signals its event) and the debug timer (a
// multimedia timer whose callbacks a critical section serialises).
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "osal.h"

#ifndef MB_SETFOREGROUND
// Runs host routines on two kinds of tick, each kept as a record in a handle-manager slot. An
// installed interrupt gets an event, a thread that waits on it and a driver connection that
// signals it; removal stops the thread, then asks the driver to let go. A debug timer gets a
// periodic multimedia timer and a heap-allocated critical section that its callback holds while
// the routine runs. Both run the routine under RunGuarded, so a fault stops that one source and
// shows a message box.
#define MB_SETFOREGROUND 0x00010000
#endif

namespace rts {

bool gDriverRoutines = false;

namespace {

// Records live in handle-manager slots after a 4-byte in-use word, so they
// are 4-byte aligned.
#pragma pack(push, 4)
struct TOsalIsr {
  // An inclusive range; installation sets both ends to the same number and count to 1.
  uint64_t first;
  uint64_t last;
  uint64_t count;
  TOsalIsrRoutine isr;
  // 1 while the thread is inside its loop, 0 before and after; install and removal poll it.
  std::atomic<int32_t> threadState;
  // Cleared before the event is set, so the woken thread sees the stop request.
  std::atomic<int32_t> run;
  HANDLE event;
  HANDLE thread;
  // Three values returned by the connect request and handed back on release. A zero in the first
  // means not connected.
  uint64_t kept[3];
};
static_assert(sizeof(TOsalIsr) == 80);
#pragma pack(pop)

// Records live in handle-manager slots after a 4-byte in-use word, so they
// are 4-byte aligned.
#pragma pack(push, 4)
struct TDebugTimer {
  TServiTimerIsr isr;
  uint32_t timerId;
  CRITICAL_SECTION* lock;  // on the heap: the section needs its natural alignment
  std::atomic<int32_t> failed;
  uint8_t spare[56];
};
// The packing matters here: lock sits at offset 12, and natural alignment would move it to 16 and
// grow the record beyond 80 bytes.
static_assert(sizeof(TDebugTimer) == 80);
#pragma pack(pop)

uint64_t gConflict[3] = {0, 0, 0};
// Carries the requested number into ConflictWith, whose signature has room for the record only.
uint64_t gCandidate = 0;

void IsrLoop(void* p) {
  auto* r = static_cast<TOsalIsr*>(p);
  while (r->run.load()) {
    WaitForSingleObject(r->event, INFINITE);
    // Tested again after the wait because removal also signals the event, and that wake-up must
    // not run the host's routine.
    if (r->run.load()) r->isr();
  }
}

DWORD WINAPI IsrThread(LPVOID p) {
  auto* r = static_cast<TOsalIsr*>(p);
  r->threadState = 1;
  TFault fault;
  fault.address = reinterpret_cast<const void*>(r->isr);
  // A fault in the routine ends this emulation's thread; the host goes on.
  bool ok = RunGuarded(IsrLoop, r, &fault);
  // Reset before the message box opens, so a removal waiting for the thread does not depend on the
  // user closing the box.
  r->threadState = 0;
  if (!ok) ShowMeasurementException("Interrupt", fault);
  return 0;
}

bool ThreadRunning(void* p) { return static_cast<TOsalIsr*>(p)->threadState.load() == 1; }
bool ThreadNotRunning(void* p) { return static_cast<TOsalIsr*>(p)->threadState.load() != 1; }

// Returns 1 to let the walk go on and 0 on a clash, after noting the clashing record in gConflict.
int32_t ConflictWith(void* record) {
  auto* r = static_cast<TOsalIsr*>(record);
  if (fCheckPortConflict(gCandidate, gCandidate, r->first, r->last)) return 1;
  gConflict[0] = r->first;
  gConflict[1] = r->last;
  gConflict[2] = r->count;
  return 0;
}

bool Connect(TOsalIsr* r, uint32_t n, int32_t parameter) {
  uint8_t out[96] = {};
  TDevRequest q{};
  q.code = 20;
  q.arg1 = n;
  // Widened with its sign: -1 arrives as 64 one bits.
  q.arg2 = static_cast<uint64_t>(static_cast<int64_t>(parameter));
  q.arg3 = reinterpret_cast<uintptr_t>(r->event);
  q.output = reinterpret_cast<uintptr_t>(out);
  q.outputSize = sizeof out;
  bool ok = fServiQbxDevExec(&q) != 0;
  // Only bytes 40 to 63 of the 96-byte reply are kept.
  std::memcpy(r->kept, out + 40, sizeof r->kept);
  if (!ok) r->kept[0] = 0;
  return r->kept[0] != 0;
}

bool Release(TOsalIsr* r) {
  uint32_t result = 0;
  TDevRequest q{};
  q.code = 22;
  // Only the low byte is sent, so 0x131 would go out as 0x31.
  q.arg1 = r->first & 0xFF;
  q.arg3 = r->kept[0];
  q.arg4 = r->kept[1];
  q.arg5 = r->kept[2];
  q.output = reinterpret_cast<uintptr_t>(&result);
  q.outputSize = sizeof result;
  return fServiQbxDevExec(&q) != 0 && result != 0;
}

// The debug timer whose callback runs on this thread, and whether the
// routine released that timer (the stop of an online loop from its own
// loop routine does).
__attribute__((tls_model("initial-exec"))) thread_local TDebugTimer* tCallback = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool tReleased = false;

void CallDebugIsr(void* isr) { (*static_cast<TServiTimerIsr*>(isr))(0, 0, 0, 0, 0); }

void CALLBACK DebugTimerCallback(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* r = reinterpret_cast<TDebugTimer*>(user);
  if (r->failed.load()) return;
  // Kept here: once the routine released the timer, its record may be reused.
  CRITICAL_SECTION* lock = r->lock;
  TServiTimerIsr isr = r->isr;
  EnterCriticalSection(lock);
  // The previous marks are restored after the routine, so a callback nested on this thread leaves
  // the enclosing one's state intact.
  TDebugTimer* outer = tCallback;
  bool outerReleased = tReleased;
  tCallback = r;
  tReleased = false;
  TFault fault;
  fault.address = reinterpret_cast<const void*>(isr);
  bool ok = RunGuarded(CallDebugIsr, &isr, &fault);
  bool released = tReleased;
  tCallback = outer;
  tReleased = outerReleased;
  // The record is touched only if the routine did not release it, since its slot may already
  // belong to another handle.
  if (!ok && !released) {
    // This timer stops ticking; the host process goes on.
    r->failed = 1;
    timeKillEvent(id);
  }
  LeaveCriticalSection(lock);
  // The release left the section to this callback because it was still held; it can be deleted
  // only after it has been left.
  if (released) {
    DeleteCriticalSection(lock);
    delete lock;
  }
  // Shown outside the section, so an open box does not block a thread that is releasing the timer.
  if (!ok) ShowMeasurementException("Debug-Timing", fault);
}

int32_t DeInstallHandle(uint64_t h) { return static_cast<int32_t>(fQbxOSALDeInstallISR(h)); }
int32_t ReleaseDebugHandle(uint64_t h) { return fOSGISRRelDebugTimer(h); }

}  // namespace

void PumpMessages() {
  MSG m;
  if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// The condition is tested before the time, so one that already holds succeeds even with a bound of
// 0. The unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 counts as
// 32 ms.
bool PumpUntil(bool (*done)(void*), void* context, DWORD boundMs) {
  DWORD start = GetTickCount();
  while (!done(context)) {
    if (GetTickCount() - start > boundMs) return false;
    PumpMessages();
    Sleep(10);
  }
  return true;
}

void ShowMeasurementException(const char* where, const TFault& fault) {
  char text[200];
  std::snprintf(text, sizeof text, "Exception %x at %p during measurement in %s.\nThe measurement was stopped.",
                fault.code, fault.address, where);
  MessageBoxA(nullptr, text, "Vorlan Error", MB_SETFOREGROUND | MB_ICONERROR);
}

// Returns 1 when the ranges are disjoint, 0 with error 33 when they meet. Both ends are inclusive,
// so 1..3 and 3..5 overlap.
int32_t fCheckPortConflict(uint64_t fa, uint64_t la, uint64_t fb, uint64_t lb) {
  bool overlap = (fa >= fb && fa <= lb) || (la >= fb && la <= lb) || (fb >= fa && fb <= la) || (lb >= fa && lb <= la);
  if (!overlap) return 1;
  OsalSetError("fCheckPortConflict", 33);
  return 0;
}

// Each successful call has to be matched by FfEndMinIntPeriodNT, which passes the same 1 ms
// period.
int32_t FfBeginMinIntPeriodNT() {
  if (timeBeginPeriod(1) != TIMERR_NOERROR) {
    OsalSetError("FfBeginMinIntPeriodNT", 56);
    return 0;
  }
  return 1;
}

int32_t FfEndMinIntPeriodNT() {
  if (timeEndPeriod(1) != TIMERR_NOERROR) {
    OsalSetError("FfEndMinIntPeriodNT", 57);
    return 0;
  }
  return 1;
}

uint64_t hOSGISRSetDebugTimer(double frequency, TServiTimerIsr isr) {
  TDebugTimer init{};
  uint64_t h = hOpenHandle(1, 3, &init, sizeof init);
  if (h == 0) return 0;
  auto* r = static_cast<TDebugTimer*>(pGetHandleData(1, 3, h));
  r->lock = new (std::nothrow) CRITICAL_SECTION;
  if (r->lock == nullptr) {
    OsalSetError("hOSGISRSetDebugTimer", 10);
    fCloseHandle(h);
    return 0;
  }
  InitializeCriticalSection(r->lock);
  r->isr = isr;
  double f = DebugTimerFrequencyRule(frequency);
  // Rounded down to whole milliseconds: 400 Hz gives 2.5 and so 2 ms. The small addend keeps a
  // quotient just below a whole number from losing a millisecond. A period of 0 starts no timer
  // and ends in error 54.
  UINT period = f > 0 ? static_cast<UINT>(std::floor(1000.0 / f + 1e-9)) : 0;
  // Lock and routine must be in the record by now, as the callback reads both on its first tick.
  r->timerId = period ? timeSetEvent(period, 0, DebugTimerCallback, reinterpret_cast<DWORD_PTR>(r), TIME_PERIODIC) : 0;
  if (r->timerId == 0) {
    DeleteCriticalSection(r->lock);
    delete r->lock;
    OsalSetError("hOSGISRSetDebugTimer", 54);
    fCloseHandle(h);
    return 0;
  }
  if (!gMiniOsBooted) gMiniOsText[0] = 0;
  return h;
}

int32_t fOSGISRRelDebugTimer(uint64_t handle) {
  auto* r = static_cast<TDebugTimer*>(pGetHandleData(1, 3, handle));
  if (r == nullptr) return 0;
  // A timer whose routine faulted was already killed by its callback, so a failing kill is
  // accepted for it.
  if (timeKillEvent(r->timerId) != MMSYSERR_NOERROR && !r->failed.load()) {
    OsalSetError("fOSGISRRelDebugTimer", 55);
    return 0;
  }
  if (tCallback == r) {
    // Released from its own callback: the kill let no further callback
    // through, and the callback deletes the section as it leaves it.
    tReleased = true;
    fCloseHandle(handle);
    return 1;
  }
  // The kill returned after a running callback; the section is free.
  while (!TryEnterCriticalSection(r->lock)) {
    // Dispatching messages between tries lets a callback finish if it holds the section while
    // waiting on this thread's windows.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(1);
  }
  LeaveCriticalSection(r->lock);
  DeleteCriticalSection(r->lock);
  delete r->lock;
  fCloseHandle(handle);
  return 1;
}

// The debug timers are swept even if removing the interrupts failed; the result is 1 only if both
// sweeps succeed.
int32_t RemoveAllInterruptsAndDebugTimers() {
  int32_t a = fHandleAction(1, 2, DeInstallHandle, nullptr);
  int32_t b = fHandleAction(1, 3, ReleaseDebugHandle, nullptr);
  return a && b;
}

}  // namespace rts

using namespace rts;

extern "C" uint64_t hQbxOSALInstallISR(uint32_t n, TOsalIsrRoutine isr, int32_t parameter) {
  if (LayerDown()) return 0;
  Call call("hQbxOSALInstallISR");
  if (isr == nullptr) {
    OsalSetError("hQbxOSALInstallISR", 126);
    return call.Done<uint64_t>(300, false, 0);
  }
  gCandidate = n;
  if (!fHandleAction(1, 2, nullptr, ConflictWith)) {
    OsalSetError("hQbxOSALInstallISR", 33);
    return call.Done<uint64_t>(301, false, 0);
  }
  TOsalIsr init{};
  init.first = init.last = n;
  init.count = 1;
  init.isr = isr;
  uint64_t h = hOpenHandle(1, 2, &init, sizeof init);
  if (h == 0) return call.Done<uint64_t>(302, false, 0);
  auto* r = static_cast<TOsalIsr*>(pGetHandleData(1, 2, h));
  // Auto-reset and initially unsignalled: a signal releases the thread for one pass.
  r->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (r->event == nullptr) {
    OsalSetError("hQbxOSALInstallISR", 52);
    fCloseHandle(h);
    return call.Done<uint64_t>(303, false, 0);
  }
  r->threadState = 0;
  // Must be 1 before the thread exists, or its loop would end at the first test.
  r->run = 1;
  r->thread = CreateThread(nullptr, 0, IsrThread, r, 0, nullptr);
  if (r->thread == nullptr) {
    OsalSetError("hQbxOSALInstallISR", 53);
    CloseHandle(r->event);
    fCloseHandle(h);
    return call.Done<uint64_t>(304, false, 0);
  }
  PumpUntil(ThreadRunning, r, 5000);
  SetThreadPriority(r->thread, THREAD_PRIORITY_HIGHEST);
  // Connected last, when the event and its waiting thread are in place. On failure the thread is
  // stopped first, because it still uses the record and the event.
  if (!Connect(r, n, parameter)) {
    OsalSetError("hQbxOSALInstallISR", 127);
    r->run = 0;
    SetEvent(r->event);
    PumpUntil(ThreadNotRunning, r, 5000);
    CloseHandle(r->thread);
    CloseHandle(r->event);
    fCloseHandle(h);
    return call.Done<uint64_t>(305, false, 0);
  }
  return call.Done(306, true, h);
}

extern "C" int32_t fQbxOSALDeInstallISR(uint64_t handle) {
  if (LayerDown()) return 0;
  Call call("fQbxOSALDeInstallISR");
  auto* r = static_cast<TOsalIsr*>(pGetHandleData(1, 2, handle));
  if (r == nullptr) return call.Done(310, false, 0);
  r->run = 0;
  SetEvent(r->event);
  PumpUntil(ThreadNotRunning, r, 5000);
  if (r->thread) CloseHandle(r->thread);
  // Nulled so that a repeated call after a refused release does not close the thread handle twice.
  r->thread = nullptr;
  if (!Release(r)) {
    OsalSetError("fQbxOSALDeInstallISR", 128);
    // The event and the slot stay in place here, since the driver has not confirmed letting go of
    // them.
    return call.Done(311, false, 0);
  }
  CloseHandle(r->event);
  fCloseHandle(handle);
  return call.Done(312, true, 1);
}

// The result tells whether the driver took the request; it is not a value returned by the routine.
extern "C" uint32_t fQbxOSALCallFunction(TOsalDriverRoutine routine, uint64_t) {
  if (LayerDown()) return 0;
  Call call("fQbxOSALCallFunction");
  TDevRequest q{};
  q.code = 1;
  q.routine = reinterpret_cast<uintptr_t>(routine);
  if (!fServiQbxDevExec(&q)) {
    OsalSetError("fQbxOSALCallFunction", 1132);
    return call.Done<uint32_t>(320, false, 0);
  }
  return call.Done<uint32_t>(321, true, 1);
}
