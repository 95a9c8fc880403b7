// Internals shared by the parts of the runtime-services library.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "rtservices.h"

namespace rts {

// ---------------------------------------------------------------------------
// Layer state and call bookkeeping

// Timer, trailer and interrupt threads call the exports too (a loop routine
// stops its loop): the bookkeeping below is taken under one lock, and the
// nesting of calls is counted per thread.
struct LayerState {
  std::atomic<int32_t> initialised{0};
  int64_t error = 0;
  char operation[256] = "";
  char lastAction[256] = "";
};
extern LayerState gLayer;

void OsalEnter(const char* name);
void OsalLeave(int exitNumber, bool success);
void OsalSetError(const char* name, int64_t number);
void OsalClearError(const char* name);
int64_t OsalLastError();
// Error 30 of a call while the layer is down (no bookkeeping).
void SetNotInitialised();
// True (with error 30) when the layer is not initialised.
inline bool LayerDown() {
  if (gLayer.initialised) return false;
  SetNotInitialised();
  return true;
}

// An exported operation's bookkeeping: Enter on construction; Done closes
// it with the exit number and hands the result through.
class Call {
 public:
  explicit Call(const char* name) { OsalEnter(name); }
  template <class T>
  T Done(int exitNumber, bool success, T result) {
    OsalLeave(exitNumber, success);
    return result;
  }

 private:
  Call(const Call&) = delete;
};

// Appends to a fixed text field, never past its size.
void Append(char* field, size_t size, const std::string& text);

// ---------------------------------------------------------------------------
// Handle manager

constexpr uint64_t kHandleClassShift = 24;
int32_t fSeHandleInit();
int32_t fSeHandleDeInit();
uint64_t hOpenHandle(uint32_t cls, uint32_t type, const void* record, uint32_t length);
int32_t fCloseHandle(uint64_t handle);
void* pGetHandleData(uint32_t cls, uint32_t type, uint64_t handle);
typedef int32_t (*THandleRoutine)(uint64_t handle);
typedef int32_t (*TRecordRoutine)(void* record);
int32_t fHandleAction(uint32_t cls, uint32_t type, THandleRoutine handleRoutine, TRecordRoutine recordRoutine);
uint64_t hValueToHandle(uint32_t cls, uint32_t type, uint32_t value);
uint32_t ulHandleToValue(uint64_t handle, uint32_t expectedClass, uint32_t* classOut, uint32_t expectedType,
                         uint32_t* typeOut);

// ---------------------------------------------------------------------------
// Settings

struct TOsalSettings {
  char OSString[256];
  uint32_t Range;
  uint32_t MaxOSIntFrequency;
  uint32_t IRQ;
  uint32_t TSCIgnore;
  uint32_t SafeMPMode;
  uint32_t CPUTraffic;
  uint32_t Thread;
  uint32_t DoNotLock;
  uint32_t OvclkLimit;
  uint32_t TimingCore;
};
int32_t fSettingsKeyName();
int32_t fSettingsRead(TOsalSettings* record, const char* keyPath);
int32_t fSettingsWrite(const TOsalSettings* record);
int32_t fSettingsDelete();
int32_t fSettingsReadPitVectors(uint8_t* bytes);
// The product version of a loaded module, or (null) the host program's
// fixed file version "a.b.c.ddd"; texts up to 255 characters.
int32_t fModuleVersionString(const char* moduleName, char* text, size_t size);
std::string SettingsKeyPath();

// ---------------------------------------------------------------------------
// System information

#pragma pack(push, 1)
struct TOsalSystemInfo {
  int32_t osFamily;
  int32_t version9x;
  int32_t versionNT;
  int32_t servicePack;
  int32_t apic;
  int32_t pae;
  int32_t wow64;
  int32_t intFrequencyDefault;
  double intFrequency;
  char osText[256];
  int32_t processors;
  double cpuClock;
  int32_t tscFlag;
  int32_t tscPresent;
  char processorText[256];
  uint64_t physicalMiB;
  uint64_t lowestAddress;
  uint64_t highestAddress;
  char memoryText[256];
  int32_t driverLoaded;
  int32_t reserved1;
  int32_t interfaceVersion;
  int32_t resourceCheck;
  uint64_t reserved2;
  int32_t noLock;
  int32_t ovclkLimit;
  char runtimeText[255];
  char settingsText[257];
};
#pragma pack(pop)
static_assert(sizeof(TOsalSystemInfo) == 1396);
static_assert(offsetof(TOsalSystemInfo, intFrequency) == 32);
static_assert(offsetof(TOsalSystemInfo, osText) == 40);
static_assert(offsetof(TOsalSystemInfo, processors) == 296);
static_assert(offsetof(TOsalSystemInfo, cpuClock) == 300);
static_assert(offsetof(TOsalSystemInfo, processorText) == 316);
static_assert(offsetof(TOsalSystemInfo, physicalMiB) == 572);
static_assert(offsetof(TOsalSystemInfo, memoryText) == 596);
static_assert(offsetof(TOsalSystemInfo, driverLoaded) == 852);
static_assert(offsetof(TOsalSystemInfo, interfaceVersion) == 860);
static_assert(offsetof(TOsalSystemInfo, noLock) == 876);
static_assert(offsetof(TOsalSystemInfo, runtimeText) == 884);
static_assert(offsetof(TOsalSystemInfo, settingsText) == 1139);

extern TOsalSystemInfo gSysInfo;
extern char gMiniOsText[256];

constexpr int32_t kOwnInterfaceVersion = 20060928;
std::string FormatSize(uint64_t bytes);
// The version name and index of an NT major.minor, and of a 9x minor/build.
const char* NtVersionName(uint32_t major, uint32_t minor, int32_t* index);
const char* Win9xVersionName(uint32_t minor, uint32_t build, int32_t* index);
// Leading "Service Pack N": N, else 0.
int32_t ServicePackNumber(const char* text);
// Init steps 7, 8 and 13 (the OS interrupt frequency and settings texts).
int32_t CollectOsInfo();
void CollectMachineInfo();
void CollectSettingsTexts(const TOsalSettings& s);
void PaeProbe();
void AppendVersionTexts(int32_t hostVersion);

// ---------------------------------------------------------------------------
// Time-stamp counter and CPU clock

uint64_t ReadTsc();
// The CPU clock in Hz (settings Range, else the registry's ~MHz x 10^6 in
// 64 bits); kept in memory, written as Range only when it fits 32 bits.
double DetermineCpuClock();
int32_t fCPUFrequencyCheck(double configuredClock, bool start);
// 1 when counts over the elapsed seconds agree with the clock within 10 %
// (or when less than 10 s passed); 0 writes the debug line.
int32_t ClockConsistent(double configuredClock, double elapsedSeconds, uint64_t counts);

// The time base (frequency from the setting Range) and stopwatches.
struct TStopwatch {
  TStopwatch* self;  // validity mark
  double start;
  double lap;
  double last;
  double frequency;
};
static_assert(sizeof(TStopwatch) == 40);
int32_t TimeBaseInit();
int32_t TimeBaseIsInitialised();
double TimeBaseFrequency();
double TimeBaseReading();
void TimeBaseReset();
double TimeBaseCounts();
double TimeBaseSeconds();
double TimeBaseLapCounts();
double TimeBaseLapSeconds();
TStopwatch* StopwatchCreate(double frequency);
int32_t StopwatchStart(TStopwatch* w);
double StopwatchElapsedSeconds(TStopwatch* w);
double StopwatchElapsedCounts(TStopwatch* w);
double StopwatchLapCounts(TStopwatch* w);
double StopwatchLapSeconds(TStopwatch* w);
int32_t StopwatchFree(TStopwatch* w);

// ---------------------------------------------------------------------------
// Timer service

extern uint8_t ucCpuCount;
void RefreshCpuCount();
void TimerServiceReset();
// The processor mask of the timer thread (timing-core rule).
DWORD_PTR TimingCoreMask(uint32_t cpuCount, uint32_t timingCore, DWORD_PTR processMask);
double DebugTimerFrequencyRule(double x);
double ThreadTimerFrequencyRule(double x);
double dServiTimerGetTimerID(uint64_t handle);
extern char gPollingText[256];

// ---------------------------------------------------------------------------
// Interrupt emulation and debug timer

uint64_t hOSGISRSetDebugTimer(double frequency, TServiTimerIsr isr);
int32_t fOSGISRRelDebugTimer(uint64_t handle);
int32_t fCheckPortConflict(uint64_t firstA, uint64_t lastA, uint64_t firstB, uint64_t lastB);
int32_t FfBeginMinIntPeriodNT();
int32_t FfEndMinIntPeriodNT();
// Installed at initialisation on the NT family (the driver-backed routines).
extern bool gDriverRoutines;
int32_t RemoveAllInterruptsAndDebugTimers();
// Waits that keep the host thread's messages flowing: one message, then
// 10 ms of sleep, until the condition holds or the bound passes.
bool PumpUntil(bool (*done)(void*), void* context, DWORD boundMs);
void PumpMessages();

// ---------------------------------------------------------------------------
// Kernel driver and pool blocks

#pragma pack(push, 1)
struct TDevRequest {
  uint32_t code;
  uint32_t pad0;
  uint64_t arg1;
  uint64_t arg2;
  uint8_t pad1[16];
  uint64_t arg3;
  uint64_t arg4;
  uint64_t arg5;
  uint64_t routine;
  uint64_t output;
  uint32_t outputSize;
  uint8_t pad2[12];
};
#pragma pack(pop)
static_assert(sizeof(TDevRequest) == 96);
static_assert(offsetof(TDevRequest, arg3) == 40);
static_assert(offsetof(TDevRequest, routine) == 64);
static_assert(offsetof(TDevRequest, output) == 72);
static_assert(offsetof(TDevRequest, outputSize) == 80);
constexpr DWORD kQbxIoctl = 0x9C406000;

int32_t fServiQbxDevExec(TDevRequest* request);
int32_t fServiQbxDevInit(const char* driverDirectory);
int32_t fStopDriver(const char* name);
int32_t fRemoveDriver(const char* name);
int32_t fQueryDriver(const char* name, int32_t* exists);
void CloseQbxDev();
int32_t fOSMiniOSAppBoot();
int32_t fOSMiniOSAppShutdown();
extern bool gMiniOsBooted;

// ---------------------------------------------------------------------------
// Event trailer

typedef int32_t (*TTrailerFunction)(void** data);
int32_t fEventTrailerInit(size_t capacity);
int32_t fEventTrailerDeInit();
int32_t fEventTrailerSetTrailerFunction(TTrailerFunction f);
// The event source of kind 2: a 32-bit tick counter.
void SetTrailerEventSource(uint32_t* counter);
int32_t fEventTrailerSetEventInput(uint64_t tag);
int32_t fEventTrailerStart(double timerFrequency, double trailerFrequency, int32_t background, uint64_t timer);
int32_t fEventTrailerStop();
void TrailerReset();
// Test hook: called between the start of the trailer's internal timer
// and the keeping of its handle (null: none).
extern void (*gTrailerTimerStartedHook)();

// A routine ended by an exception: the Windows exception code and where.
struct TFault {
  uint32_t code = 0;
  const void* address = nullptr;
};
// The code of a C++ exception.
constexpr uint32_t kCppExceptionCode = 0xE06D7363;
// Runs routine(context) on the calling thread; false when a C++ exception
// (address: as *fault held it) or a hardware fault (address: the faulting
// instruction) ended it, described in *fault.
bool RunGuarded(void (*routine)(void*), void* context, TFault* fault);

// Shows the box of an exception in a tick or loop routine (no owner,
// foreground, error icon).
void ShowMeasurementException(const char* where, const TFault& fault);

}  // namespace rts
