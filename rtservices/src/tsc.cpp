// The time-stamp counter, the CPU clock that converts its counts into
// time, the check of that clock against the millisecond clock, and the
// time base with its stopwatches.
#include <x86intrin.h>

#include <cstdio>
#include <cstring>

#include "osal.h"

namespace rts {

uint64_t ReadTsc() { return __rdtsc(); }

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
  // Range is a 32-bit value: a clock that does not fit stays in memory.
  if (clock != 0 && clock <= 0xFFFFFFFFull) {
    TOsalSettings w;
    std::memset(&w, 0, sizeof w);
    w.Range = static_cast<uint32_t>(clock);
    fSettingsWrite(&w);
  }
  gSysInfo.cpuClock = static_cast<double>(clock);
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
  if (ticks < gCheck.ticks || now.wYear != gCheck.time.wYear || now.wMonth != gCheck.time.wMonth) return 1;
  double elapsed = (ticks - gCheck.ticks) / 1000.0;
  if (elapsed < 10) return 1;
  double measured = static_cast<double>(tsc - gCheck.tsc) / elapsed;
  if (measured <= 0) return 1;
  double diff = x > measured ? 100 * (x / measured - 1) : 100 * (measured / x - 1);
  if (diff > 10) {
    char text[160];
    std::snprintf(text, sizeof text, "fCPUFrequencyCheck: Real %f Test %f Diff %f \n", measured, x, diff);
    OutputDebugStringA(text);
    return 0;
  }
  return 1;
}

}  // namespace rts
