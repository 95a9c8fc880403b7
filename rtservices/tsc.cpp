// The time-stamp counter, the CPU clock that converts its counts into
// time, the check of that clock against the millisecond clock, and the
// time base with its stopwatches.
#include <x86intrin.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "osal.h"

namespace rts {

uint64_t ReadTsc() { return __rdtsc(); }

// A nonzero Range from the settings wins. The registry's ~MHz value is read only when Range is 0
// and osFamily is 1. Either way the result goes to the processor text, the settings and cpuClock,
// and it starts the clock check. It is 0 when neither source gave a clock.
double DetermineCpuClock() {
  TOsalSettings s;
  fSettingsRead(&s, nullptr);
  uint64_t clock = s.Range;
  if (clock == 0 && gSysInfo.osFamily == 1) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\SYSTEM\\CentralProcessor\\0", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
      DWORD type = 0, mhz = 0, size = sizeof mhz;
      if (RegQueryValueExA(key, "~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&mhz), &size) == ERROR_SUCCESS &&
          type == REG_DWORD) {
        clock = static_cast<uint64_t>(mhz) * 1000000u;  // 64 bits: clocks of 4.3 GHz and up do not wrap
      }
      RegCloseKey(key);
    }
  }
  if (clock == 0) {
    gSysInfo.tscFlag = 0;
    Append(gSysInfo.processorText, sizeof gSysInfo.processorText, "? MHz ");
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MHz ", static_cast<double>(static_cast<float>(clock)) / 1000000.0);
    Append(gSysInfo.processorText, sizeof gSysInfo.processorText, text);
  }
  // Range is a 32-bit value: a clock that does not fit stays in memory
  // (the write still creates the key).
  TOsalSettings w;
  std::memset(&w, 0, sizeof w);
  if (clock <= 0xFFFFFFFFull) w.Range = static_cast<uint32_t>(clock);
  fSettingsWrite(&w);
  gSysInfo.cpuClock = static_cast<double>(clock);
  // Records the starting point that later calls with start false measure from. With a clock of 0
  // the call returns before recording anything.
  fCPUFrequencyCheck(gSysInfo.cpuClock, true);
  return gSysInfo.cpuClock;
}

namespace {
struct CheckStart {
  SYSTEMTIME time{};
  DWORD ticks = 0;
  uint64_t tsc = 0;
} gCheck;
}  // namespace

// A result of 1 also covers the cases where nothing could be compared; only a measured deviation
// gives 0.
int32_t fCPUFrequencyCheck(double x, bool start) {
  if (x == 0) return 1;
  SYSTEMTIME now;
  GetSystemTime(&now);
  DWORD ticks = GetTickCount();
  uint64_t tsc = ReadTsc();
  if (start) {
    gCheck.time = now;
    gCheck.ticks = ticks;
    gCheck.tsc = tsc;
    return 1;
  }
  // The tick count wraps after 2^32 ms, about 49.7 days. A wrap shows either as a smaller count
  // or, being longer than a month, as a changed month or year, so no comparison is made across
  // one.
  if (ticks < gCheck.ticks || now.wYear != gCheck.time.wYear || now.wMonth != gCheck.time.wMonth) return 1;
  return ClockConsistent(x, (ticks - gCheck.ticks) / 1000.0, tsc - gCheck.tsc);
}

// Example: x = 3.0e9 with 2.5e10 counts in 10 s gives measured = 2.5e9 and diff = 100 * (1.2 - 1)
// = 20, above the limit of 10, so the result is 0. Spans under 10 s are not judged.
int32_t ClockConsistent(double x, double elapsedSeconds, uint64_t counts) {
  if (x == 0 || elapsedSeconds < 10) return 1;
  double measured = static_cast<double>(counts) / elapsedSeconds;
  if (measured <= 0) return 1;
  // The larger value is divided by the smaller, so for a positive x a clock too fast and one too
  // slow are held to the same limit.
  double diff = x > measured ? 100 * (x / measured - 1) : 100 * (measured / x - 1);
  if (diff > 10) {
    char text[160];
    std::snprintf(text, sizeof text, "fCPUFrequencyCheck: Real %f Test %f Diff %f \n", measured, x, diff);
    OutputDebugStringA(text);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Time base and stopwatches

namespace {
struct TimeBase {
  bool initialised = false;
  double frequency = 0;
  double reference = 0;
  double last = 0;
} gBase;

// Joins the two 32-bit halves: 0x100000005 becomes 1 * 4294967296 + 5. A double holds counts
// exactly up to 2^53; above that they are rounded.
double Reading() {
  uint64_t t = ReadTsc();
  return static_cast<double>(t >> 32) * 4294967296.0 + static_cast<double>(t & 0xFFFFFFFFu);
}

uint32_t SettingsRange() {
  TOsalSettings s;
  fSettingsRead(&s, nullptr);
  return s.Range;
}

// self must hold the object's own address, which a null pointer or a byte copy at another address
// fails.
bool Valid(const TStopwatch* w) { return w != nullptr && w->self == w; }
}  // namespace

// Without a Range in the settings this returns 0 and leaves the time base as it was.
int32_t TimeBaseInit() {
  uint32_t range = SettingsRange();
  if (range == 0) return 0;
  gBase.frequency = range;
  gBase.reference = gBase.last = Reading();
  gBase.initialised = true;
  return 1;
}
int32_t TimeBaseIsInitialised() { return gBase.initialised ? 1 : 0; }
double TimeBaseFrequency() { return gBase.frequency; }
double TimeBaseReading() { return Reading(); }
void TimeBaseReset() { gBase.reference = gBase.last = Reading(); }
double TimeBaseCounts() { return Reading() - gBase.reference; }
double TimeBaseSeconds() { return gBase.initialised ? TimeBaseCounts() / gBase.frequency : 0; }
// The counter is read once for both the lap and the new mark, so no counts are lost between laps.
// The reference for the total stays put.
double TimeBaseLapCounts() {
  double now = Reading();
  double lap = now - gBase.last;
  gBase.last = now;
  return lap;
}
double TimeBaseLapSeconds() { return gBase.initialised ? TimeBaseLapCounts() / gBase.frequency : 0; }

// A frequency of 0 takes Range from the settings; if that is 0 too, or the frequency is negative,
// the result is null. StopwatchStart sets the marks that the readings count from, and
// StopwatchFree releases the object.
TStopwatch* StopwatchCreate(double frequency) {
  if (frequency == 0) frequency = SettingsRange();
  if (frequency <= 0) return nullptr;
  auto* w = new (std::nothrow) TStopwatch{};
  if (w == nullptr) return nullptr;
  w->self = w;
  w->frequency = frequency;
  return w;
}
int32_t StopwatchStart(TStopwatch* w) {
  if (!Valid(w)) return 0;
  w->start = w->lap = Reading();
  return 1;
}
double StopwatchElapsedCounts(TStopwatch* w) { return Valid(w) ? Reading() - w->start : 0; }
double StopwatchElapsedSeconds(TStopwatch* w) { return Valid(w) ? StopwatchElapsedCounts(w) / w->frequency : 0; }
// Moves only the lap mark, so the elapsed readings still count from start.
double StopwatchLapCounts(TStopwatch* w) {
  if (!Valid(w)) return 0;
  double now = Reading();
  double lap = now - w->lap;
  w->lap = w->last = now;
  return lap;
}
double StopwatchLapSeconds(TStopwatch* w) { return Valid(w) ? StopwatchLapCounts(w) / w->frequency : 0; }
int32_t StopwatchFree(TStopwatch* w) {
  if (!Valid(w)) return 0;
  w->self = nullptr;
  delete w;
  return 1;
}

}  // namespace rts
