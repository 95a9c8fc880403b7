// The exports of the runtime-services library: the OS abstraction layer
// and the high-resolution timer service the host's acquisition runtime
// calls. Every flag result is 1 for success and 0 for failure; handles are
// nonzero or 0; the error of a failure is read with ulErrorCodeGet.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// What the host passes to fQbxOSALInit.
struct TOsalInitParams {
  int32_t lInterfaceVersion;  // the host's interface version, YYYYMMDD
  int32_t lWantDriver;        // nonzero: load and use the kernel driver
  int32_t lProbeOnly;         // nonzero: initialise, release again, report failure
  int32_t lUnused;
  const char16_t* pszDriverDirectory;  // null or empty: the host program's folder
  uint64_t ullReserved;                // must be 0
};
#pragma pack(pop)
static_assert(sizeof(TOsalInitParams) == 32);
static_assert(offsetof(TOsalInitParams, pszDriverDirectory) == 16);
static_assert(offsetof(TOsalInitParams, ullReserved) == 24);

// A timer tick: the time-stamp count the tick was due at (thread timer),
// three values without meaning, and the polling status (0, or 2 when the
// previous run took longer than one period). The result is ignored.
typedef int32_t (*TServiTimerIsr)(uint64_t ullDue, uint64_t, uint64_t, uint64_t, uint32_t ulStatus);
// An emulated interrupt's service routine.
typedef void (*TOsalIsrRoutine)(void);
// A routine the kernel driver runs.
typedef uint32_t (*TOsalDriverRoutine)(void);
// The host's online-loop routine: called with -1; nonzero = call again.
typedef int32_t (*TOnlineLoopRoutine)(int32_t);

extern "C" {
DLLEXPORT int32_t fQbxOSALInit(const TOsalInitParams* params);
DLLEXPORT int32_t fQbxOSALDeInit(void);
DLLEXPORT int64_t lQbxOSALGetLastError(void);
DLLEXPORT int32_t lQbxOSALGetLastAction(void);
DLLEXPORT int32_t fQbxOSALGetSystemInfoString(char* buffer, uint32_t length, int32_t interfaceVersion);
DLLEXPORT int32_t fQbxOSALEnableResourceCheck(void);
DLLEXPORT uint64_t hQbxOSALInstallISR(uint32_t interruptNumber, TOsalIsrRoutine isr, int32_t parameter);
DLLEXPORT int32_t fQbxOSALDeInstallISR(uint64_t handle);
DLLEXPORT uint32_t fQbxOSALCallFunction(TOsalDriverRoutine routine, uint64_t value);
DLLEXPORT uint64_t hServiTimerAllocate(uint32_t type, uint32_t, uint32_t, uint32_t);
DLLEXPORT int32_t fServiTimerFree(uint64_t handle);
DLLEXPORT double dServiTimerGetFrequency(uint64_t handle, double frequency);
DLLEXPORT int32_t fServiTimerInit(uint64_t handle, double frequency, TServiTimerIsr isr);
DLLEXPORT int32_t fServiTimerDeInit(uint64_t handle);
DLLEXPORT int32_t fServiTimerStart(uint64_t handle);
DLLEXPORT int32_t fServiTimerStop(uint64_t handle);
DLLEXPORT double dServiTimerGetLatencyTime(uint64_t handle, uint16_t value);
DLLEXPORT uint32_t* pdwServiTimerGetPollingVariable(uint64_t handle);
DLLEXPORT double dServiTimerGetInitFrequency(uint64_t handle);
DLLEXPORT int32_t fServiTimerMulticoreTimingPossible(void);
DLLEXPORT uint64_t hQbxOSALAllocateNonPagedPool(void** block, uint64_t size);
DLLEXPORT int32_t fQbxOSALFreeNonPagedPool(uint64_t handle);
DLLEXPORT int32_t OSLockNonPagedPoolEnd(uint32_t value);
DLLEXPORT int32_t fStartVorlanOnlineLoopWithTimer(uint64_t timer, int32_t kind, TOnlineLoopRoutine loop,
                                                  double trailerFrequency, int32_t optionA, int32_t background,
                                                  uint64_t unused, int32_t optionB);
DLLEXPORT int32_t fStopVorlanOnlineLoopWithTimer(void);
DLLEXPORT int32_t fQbxOSALDisableResourceCheck(void);
DLLEXPORT int64_t ulErrorCodeGet(void);
}
