// Bringing the layer up and down.
#include <cstring>
#include <string>

#include "osal.h"

namespace rts {
namespace {

// Brings the layer up in a fixed order and takes it down again. Startup checks the host's
// interface version, gathers system facts into gSysInfo, optionally starts the kernel driver, then
// readies handles, timers and the CPU clock. Each refusal has its own exit number and leaves the
// initialised flag at 0. Shutdown runs roughly in reverse, and startup also calls it to unwind a
// failed driver start or to end a probe.
int32_t FreeTimer(uint64_t h) { return fServiTimerFree(h); }

bool IsAccepted(int32_t v) {
  const int32_t accepted[] = {20060928, 20050725, 20041122, 20040319, 20031118, 20030829, 20020507, 20010823};
  for (int32_t a : accepted) {
    if (a == v) return true;
  }
  return false;
}

// A result of 0 means the version has no exit number of its own, and the caller then reports the
// general version conflict, exit 227.
int RefusedExit(int32_t v) {
  switch (v) {
    case 19981111: return 146;
    case 19990209: return 154;
    case 20000518: return 162;
    case 20010313: return 170;
    default: return 0;
  }
}

// Null gives an empty string and the copy stops at MAX_PATH characters. Code units from 0x100 up
// become '?': 0xE9 is kept as one byte, 0x142 is replaced.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (const char16_t* p = text; p && *p && out.size() < MAX_PATH; ++p) out += *p < 0x100 ? static_cast<char>(*p) : '?';
  return out;
}

}  // namespace
}  // namespace rts

using namespace rts;

extern "C" int32_t fQbxOSALInit(const TOsalInitParams* params) {
  Call call("fQbxOSALInit");
  if (gLayer.initialised) {
    OsalSetError("fQbxOSALInit", 31);
    return call.Done(96, false, 0);
  }
  if (params == nullptr) {
    OsalSetError("fQbxOSALInit", 20);
    return call.Done(97, false, 0);
  }
  // Set this early because fQbxOSALDeInit, used below to unwind, returns at once while the flag is
  // 0.
  gLayer.initialised = 1;
  std::memset(&gSysInfo, 0, sizeof gSysInfo);
  if (params->ullReserved != 0) {
    gLayer.initialised = 0;
    OsalClearError("fQbxOSALInit");
    OsalSetError("fQbxOSALInit", 20);
    return call.Done(112, false, 0);
  }
  gSysInfo.interfaceVersion = params->lInterfaceVersion;
  AppendVersionTexts(params->lInterfaceVersion);
  if (!IsAccepted(params->lInterfaceVersion)) {
    gLayer.initialised = 0;
    if (int exitNumber = RefusedExit(params->lInterfaceVersion)) return call.Done(exitNumber, false, 0);
    Append(gSysInfo.runtimeText, sizeof gSysInfo.runtimeText, "Version Conflict ");
    // OsalSetError keeps the first number it gets, so the slot is emptied to make 20 the reported
    // error.
    OsalClearError("fQbxOSALInit");
    OsalSetError("fQbxOSALInit", 20);
    return call.Done(227, false, 0);
  }
  BOOL wow = FALSE;
  if (IsWow64Process(GetCurrentProcess(), &wow) && wow && params->lWantDriver) {
    gLayer.initialised = 0;
    return call.Done(267, false, 0);
  }
  gSysInfo.wow64 = wow ? 1 : 0;
  if (!CollectOsInfo()) {
    gLayer.initialised = 0;
    return call.Done(gLayer.error == 41 ? 513 : 279, false, 0);
  }
  CollectMachineInfo();
  if (!params->lWantDriver) {
    gSysInfo.noLock = 1;
  } else {
    bool up = false;
    if (gSysInfo.osFamily == 1) {
      if (gSysInfo.versionNT == 0 || gSysInfo.versionNT == 4 || gSysInfo.versionNT == 5) {
        OsalSetError("fQbxOSALInit", 61);
      } else {
        std::string dir = Narrow(params->pszDriverDirectory);
        up = fServiQbxDevInit(dir.c_str()) != 0;
        if (!up) {
          // The first attempt's error is dropped so that the retry's own outcome is reported. The
          // driver is stopped and removed before the single second attempt.
          OsalClearError("fQbxOSALInit");
          CloseQbxDev();
          fStopDriver("QbxDev");
          fRemoveDriver("QbxDev");
          up = fServiQbxDevInit(dir.c_str()) != 0;
        }
      }
    }
    if (!up) {
      // Saved across the shutdown so that the caller still sees why the driver failed to start.
      int64_t error = gLayer.error;
      fQbxOSALDeInit();
      gLayer.error = error;
      gLayer.initialised = 0;
      return call.Done(666, false, 0);
    }
    gSysInfo.driverLoaded = 1;
    Append(gSysInfo.runtimeText, sizeof gSysInfo.runtimeText, "RT00 ");
  }
  fSeHandleInit();
  gDriverRoutines = gSysInfo.osFamily == 1;
  TimerServiceReset();
  RefreshCpuCount();
  if (params->lProbeOnly) {
    DetermineCpuClock();  // the settings key and Range exist afterwards
    fQbxOSALDeInit();
    gLayer.initialised = 0;
    return call.Done(800, false, 0);
  }
  if (gSysInfo.driverLoaded) {
    TOsalSettings s;
    fSettingsRead(&s, nullptr);
    // A stored limit of 0 becomes 99 on family 1, giving the text "RT02(99) "; other values pass
    // unchanged.
    gSysInfo.ovclkLimit = s.OvclkLimit == 0 && gSysInfo.osFamily == 1 ? 99 : static_cast<int32_t>(s.OvclkLimit);
    char text[32];
    std::snprintf(text, sizeof text, "RT02(%d) ", gSysInfo.ovclkLimit);
    Append(gSysInfo.runtimeText, sizeof gSysInfo.runtimeText, text);
  }
  DetermineCpuClock();
  TOsalSettings s;
  fSettingsRead(&s, nullptr);
  CollectSettingsTexts(s);
  PaeProbe();
  return call.Done(909, true, 1);
}

extern "C" int32_t fQbxOSALDeInit(void) {
  if (LayerDown()) return 0;
  Call call("fQbxOSALDeInit");
  if (!fCPUFrequencyCheck(gSysInfo.cpuClock, false)) {
    TOsalSettings s;
    fSettingsRead(&s, nullptr);
    if (s.TSCIgnore != 4294967295u) {
      TOsalSettings w;
      std::memset(&w, 0, sizeof w);
      w.TSCIgnore = 1;
      fSettingsWrite(&w);
    }
  }
  TrailerReset();
  fHandleAction(1, 1, FreeTimer, nullptr);
  fOSMiniOSAppShutdown();
  RemoveAllInterruptsAndDebugTimers();
  OSLockNonPagedPoolEnd(0);
  bool released = fSeHandleDeInit() != 0;
  if (gSysInfo.osFamily == 1) CloseQbxDev();
  // Cleared only now: fQbxOSALDeInstallISR, run by the interrupt sweep above, does nothing once
  // the layer counts as down. That sweep also needs the handle manager and the driver, so both are
  // closed after it.
  gLayer.initialised = 0;
  return call.Done(released ? 973 : 972, released, released ? 1 : 0);
}
