// The runtime-services library as the host binds it (by name), for the
// tests of its threaded modes and the stress run under ThreadSanitizer.
#pragma once

#include <windows.h>

#include <chrono>

#include "../rtservices.h"

namespace rtlib {

struct Lib {
  HMODULE module = nullptr;
  decltype(&fQbxOSALInit) Init = nullptr;
  decltype(&fQbxOSALDeInit) DeInit = nullptr;
  decltype(&lQbxOSALGetLastError) Error = nullptr;
  decltype(&hServiTimerAllocate) Allocate = nullptr;
  decltype(&fServiTimerFree) Free = nullptr;
  decltype(&fServiTimerInit) TimerInit = nullptr;
  decltype(&fServiTimerDeInit) TimerDeInit = nullptr;
  decltype(&fServiTimerStart) Start = nullptr;
  decltype(&fServiTimerStop) Stop = nullptr;
  decltype(&pdwServiTimerGetPollingVariable) Polling = nullptr;
  decltype(&dServiTimerGetInitFrequency) InitFrequency = nullptr;
  decltype(&fStartVorlanOnlineLoopWithTimer) LoopStart = nullptr;
  decltype(&fStopVorlanOnlineLoopWithTimer) LoopStop = nullptr;

  template <class F>
  bool Bind(F* f, const char* name) {
    *f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *f != nullptr;
  }
  // Loads the library and binds every entry; false when one is missing.
  bool Load(const char* name = "rtservices.DLL") {
    module = LoadLibraryA(name);
    if (module == nullptr) return false;
    return Bind(&Init, "fQbxOSALInit") & Bind(&DeInit, "fQbxOSALDeInit") & Bind(&Error, "lQbxOSALGetLastError") &
           Bind(&Allocate, "hServiTimerAllocate") & Bind(&Free, "fServiTimerFree") &
           Bind(&TimerInit, "fServiTimerInit") & Bind(&TimerDeInit, "fServiTimerDeInit") &
           Bind(&Start, "fServiTimerStart") & Bind(&Stop, "fServiTimerStop") &
           Bind(&Polling, "pdwServiTimerGetPollingVariable") & Bind(&InitFrequency, "dServiTimerGetInitFrequency") &
           Bind(&LoopStart, "fStartVorlanOnlineLoopWithTimer") & Bind(&LoopStop, "fStopVorlanOnlineLoopWithTimer");
  }
  void Unload() {
    if (module) FreeLibrary(module);
    module = nullptr;
  }
  // The layer up without the kernel driver.
  bool Up() const {
    TOsalInitParams p{};
    p.lInterfaceVersion = 20060928;
    return Init(&p) != 0;
  }
};

// A setting of the library (a DWORD under its registry key).
inline bool SetSetting(const char* name, DWORD value) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Halvorn\\Vorlan\\17.0\\rtservices", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}

// One start/stop/free cycle of a timer of the type at the rate; the timer
// runs for about runMicroseconds. False when a call failed.
inline bool TimerCycle(const Lib& l, uint32_t type, double rate, TServiTimerIsr isr, unsigned runMicroseconds) {
  uint64_t t = l.Allocate(type, 0, 0, 0);
  if (t == 0) return false;
  bool ok = l.TimerInit(t, rate, isr) && l.Start(t);
  // Spun, not slept: a stop that comes just before a due tick is the case.
  auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(runMicroseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
  ok = l.Stop(t) && ok;
  return l.Free(t) && ok;
}

}  // namespace rtlib
