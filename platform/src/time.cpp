// Clocks and the conversions between FILETIME and SYSTEMTIME.
#include <time.h>

#include <cerrno>
#include <mutex>

#include "internal.h"
#include "clock_internal.h"
#include "winplat/hooks.h"

namespace {

constexpr int64_t kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970
constexpr int64_t kTicksPerSecond = 10000000;         // FILETIME counts 100 ns
// The highest value that keeps the top bit clear. FileTimeToSystemTime turns larger ones away.
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;

// Guards the function held by Source(). Hold it only for copying or replacing that function, not
// while calling it.
std::mutex gClockLock;
// The source lives on the heap and is never deleted, so it stays usable while other static objects
// are destroyed at exit. Callers must hold gClockLock for as long as they use the reference.
winplat::LocalTimeSource& Source() {
  static auto* source = new winplat::LocalTimeSource();
  return *source;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the very end. For 1970-01-01 this gives y = 1969, era = 4, yoe = 369, doy = 306
  // and doe = 135080. Then 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Integer division rounds toward zero. Taking 399 off a negative year first makes it round down,
  // so that yoe stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // From March on, the month lengths repeat in groups of five months with 153 days, which this
  // integer formula reproduces without a table.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year and 400-year eras of 146097 days.
// Day 0 becomes 719468, then era 4 and doe 135080, and comes out as 1970-01-01.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The leap days passed so far are taken out before dividing by 365. Without that, the last days
  // of a year would slip into the next one.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted with the year before, so they get their calendar year back
  // here.
  y += m <= 2;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The high half must be widened before the shift, since shifting a 32-bit value by 32 is
// undefined.
uint64_t ToTicks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FromTicks(uint64_t v) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

// A tm counts years from 1900 and months from 0, while SYSTEMTIME holds the plain year and months
// 1 to 12. Nanoseconds are cut to whole milliseconds, not rounded: 1999999 gives 1.
SYSTEMTIME FromTm(const tm& t, long nanoseconds) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  st.wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
  return st;
}

}  // namespace

extern "C" void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime == nullptr) return;
  winplat::LocalTimeSource source;
  {
    // Only the copy is made under the lock. The source runs after it is released, so it may itself
    // call SetLocalTimeSource without blocking on gClockLock.
    winplat::detail::RegionLock<std::mutex> guard(gClockLock);
    source = Source();
  }
  if (source) {
    *lpSystemTime = source();
    return;
  }
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm t;
  localtime_r(&now.tv_sec, &t);
  *lpSystemTime = FromTm(t, now.tv_nsec);
}

extern "C" void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime == nullptr) return;
  timespec now;
  // UTC is read straight from the system clock. A source set with SetLocalTimeSource has no effect
  // here.
  clock_gettime(CLOCK_REALTIME, &now);
  tm t;
  gmtime_r(&now.tv_sec, &t);
  *lpSystemTime = FromTm(t, now.tv_nsec);
}

extern "C" DWORD WINAPI GetTickCount(void) {
  // An injected tick takes the place of the monotonic clock altogether.
  if (DWORD injected; winplat::InjectedTick(&injected)) return injected;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<DWORD>(ms);  // wraps after 49.7 days, as on Windows
}

// Local time with the machine's time zone, with the offset that applied at
// that instant.
extern "C" BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  if (lpFileTime == nullptr || lpLocalFileTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t ticks = ToTicks(*lpFileTime);
  // The division drops the part below a second, which is enough to look up the zone offset.
  // 116444736000000000 ticks give 0, the start of 1970.
  time_t seconds = static_cast<time_t>(static_cast<int64_t>(ticks / kTicksPerSecond) - kEpochDifference);
  tm t;
  if (localtime_r(&seconds, &t) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The offset is added to the full tick count, not to the seconds, so the 100 ns digits survive.
  // A zone one hour east of UTC adds 36000000000 ticks.
  int64_t local = static_cast<int64_t>(ticks) + static_cast<int64_t>(t.tm_gmtoff) * kTicksPerSecond;
  // West of UTC, a time in the first hours of 1601 would land before the FILETIME epoch, which the
  // unsigned result cannot express.
  if (local < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpLocalFileTime = FromTicks(static_cast<uint64_t>(local));
  return TRUE;
}

extern "C" BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  // The null tests must come first because ToTicks reads through the pointer.
  if (lpFileTime == nullptr || lpSystemTime == nullptr || ToTicks(*lpFileTime) > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t ticks = ToTicks(*lpFileTime);
  int64_t seconds = static_cast<int64_t>(ticks / kTicksPerSecond) - kEpochDifference;
  // Rounds down for times before 1970 as well. For seconds = -1, days is -1 and secOfDay is 86399,
  // which is 23:59:59 on 31 December 1969.
  int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  int64_t secOfDay = seconds - days * 86400;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  st.wHour = static_cast<WORD>(secOfDay / 3600);
  st.wMinute = static_cast<WORD>(secOfDay / 60 % 60);
  st.wSecond = static_cast<WORD>(secOfDay % 60);
  st.wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
  *lpSystemTime = st;
  return TRUE;
}

extern "C" BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  if (lpSystemTime == nullptr || lpFileTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SYSTEMTIME& st = *lpSystemTime;
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // wDayOfWeek is neither checked nor used. The upper limit of the day waits until the month is
  // known to be valid, because the month indexes kDays.
  bool valid = st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
               st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
  if (valid) {
    unsigned last = kDays[st.wMonth - 1] + (st.wMonth == 2 && IsLeap(st.wYear) ? 1 : 0);
    valid = st.wDay <= last;
  }
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  int64_t seconds = days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond + kEpochDifference;
  // Milliseconds are 10000 ticks each. FileTimeToSystemTime divides by the same number, so whole
  // milliseconds survive a round trip.
  uint64_t ticks = static_cast<uint64_t>(seconds) * kTicksPerSecond + st.wMilliseconds * 10000ULL;
  *lpFileTime = FromTicks(ticks);
  return TRUE;
}

extern "C" void WINAPI Sleep(DWORD dwMilliseconds) {
  // When the hook reports that it handled the sleep, no real time passes here.
  if (winplat::InjectedSleep(dwMilliseconds)) return;
  // To a deadline: time the thread spends suspended (or in a signal
  // handler) counts, as it does for a sleep on Windows.
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(dwMilliseconds / 1000);
  until.tv_nsec += static_cast<long>(dwMilliseconds % 1000) * 1000000L;
  // tv_nsec must stay below one second. Both addends are below it, so one carry is enough: 10.7 s
  // plus 1500 ms is first 11 s and 1200000000 ns, then 12.2 s.
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  // clock_nanosleep returns its error instead of setting errno. After a signal the same absolute
  // deadline is used again, so interruptions do not lengthen the sleep.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

namespace winplat {

// Passing an empty source makes GetLocalTime use the system clock again.
void SetLocalTimeSource(LocalTimeSource source) {
  winplat::detail::RegionLock<std::mutex> guard(gClockLock);
  Source() = std::move(source);
}

}  // namespace winplat
