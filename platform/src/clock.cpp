// The installable tick clock.
#include <winplat/clock.h>

#include <atomic>

#include "clock_internal.h"

namespace {
std::atomic<winplat::TickClock*> g_clock{nullptr};
}

namespace winplat {

void SetTickClock(TickClock* clock) { g_clock = clock; }
TickClock* InstalledTickClock() { return g_clock.load(); }

bool InjectedTick(DWORD* ms) {
  // The pointer is loaded once into a local, so the null test and the call use the same clock even
  // if SetTickClock installs another in between.
  TickClock* clock = g_clock.load();
  if (clock == nullptr) return false;
  *ms = static_cast<DWORD>(clock->NowMs());
  return true;
}

bool InjectedSleep(DWORD ms) {
  TickClock* clock = g_clock.load();
  if (clock == nullptr) return false;
  clock->SleepMs(ms);
  return true;
}

}  // namespace winplat
