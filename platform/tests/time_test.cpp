/*
 * Checks the platform layer's clocks and its conversions between SYSTEMTIME and FILETIME, against
 * fixed numbers and against the C library's own time functions. Make builds the calendar side of a
 * case and Ticks flattens a FILETIME to one 64-bit count, so that expected values can be plain
 * integers. Two tests change state of the whole process, the local time source and the TZ
 * variable, and both put it back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <windows.h>
#include <winplat/hooks.h>

#include <string>

namespace {

// The high half is widened before the shift: a DWORD has 32 bits, and shifting it by 32 would be
// undefined.
uint64_t Ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FromTicks(uint64_t v) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

// Checks no ranges, so it also builds the invalid dates. wDayOfWeek stays 0 unless the caller sets
// it.
SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

// Sets the time zone for the life of the object.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    // A TZ that was unset must be unset again: an empty TZ is a setting of its own.
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace

TEST(Clock, LocalTimeComesFromTheInstalledSource) {
  SYSTEMTIME fixed = Make(2003, 8, 21, 14, 30, 5, 250);
  fixed.wDayOfWeek = 4;
  winplat::SetLocalTimeSource([fixed] { return fixed; });
  SYSTEMTIME st;
  GetLocalTime(&st);
  EXPECT_EQ(memcmp(&st, &fixed, sizeof st), 0);
  // Without a source the call reads the real clock again; otherwise the fixed 2003 would fail the
  // year check below.
  winplat::SetLocalTimeSource(nullptr);
  GetLocalTime(&st);
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  EXPECT_EQ(st.wYear, local.tm_year + 1900);
  EXPECT_GE(st.wMonth, 1);
}

TEST(Clock, TickCountAdvancesWithSleep) {
  DWORD before = GetTickCount();
  Sleep(30);
  // Unsigned subtraction stays right when the counter wraps: 0x0000000E - 0xFFFFFFF0 is 30.
  DWORD elapsed = GetTickCount() - before;
  EXPECT_GE(elapsed, 29u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(Clock, SystemTimeIsUtc) {
  SYSTEMTIME st;
  GetSystemTime(&st);
  time_t now = time(nullptr);
  tm utc;
  gmtime_r(&now, &utc);
  EXPECT_EQ(st.wYear, utc.tm_year + 1900);
  EXPECT_EQ(st.wDayOfWeek, utc.tm_wday);
}

TEST(FileTimes, SystemTimeConversionsBothWays) {
  // Ticks are 100 ns units since 1601-01-01, so 1970 is 11644473600 s * 10000000, and the 789 ms
  // of the leap day case end its count in 7890000.
  const struct {
    SYSTEMTIME st;
    uint64_t ticks;
    WORD dayOfWeek;
  } cases[] = {
      {Make(1601, 1, 1), 0, 1},
      {Make(1970, 1, 1), 116444736000000000ULL, 4},
      {Make(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ULL, 2},
      {Make(2038, 1, 19, 3, 14, 8), 137919572480000000ULL, 2},  // past 32-bit time_t
      {Make(2026, 12, 31, 23, 59, 59, 999), 134432351999990000ULL, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    EXPECT_EQ(Ticks(ft), c.ticks);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMinute, c.st.wMinute);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    // Worked out from the date, not carried over: the inputs all have 0 here.
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
  }
}

TEST(FileTimes, InvalidSystemTimesAreRefused) {
  // Each entry breaks one rule: 1900 is no leap year, for instance, and 1600-12-31 lies before
  // tick 0.
  const SYSTEMTIME invalid[] = {
      Make(2001, 13, 1), Make(2001, 0, 1),         Make(1900, 2, 29), Make(2001, 4, 31),
      Make(2001, 1, 0),  Make(2001, 1, 1, 24),     Make(1600, 12, 31), Make(2001, 1, 1, 0, 60),
      Make(2001, 1, 1, 0, 0, 60), Make(2001, 1, 1, 0, 0, 0, 1000),
  };
  for (const SYSTEMTIME& st : invalid) {
    SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour);
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SYSTEMTIME leap = Make(2000, 2, 29);
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
  // The lowest value with the top bit set, negative when read as a signed 64-bit number.
  FILETIME tooLarge = FromTicks(0x8000000000000000ULL);
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
}

TEST(FileTimes, LocalFileTimeUsesTheMachineTimeZone) {
  // The sign in a POSIX TZ string is reversed: CET-1 is one hour ahead of UTC. Summer time starts
  // on the last Sunday of March at 02:00 local time, which in 2024 is March 31, 01:00 UTC. The
  // offset expected is the one in force at the converted time, not today's.
  TimeZone cet("CET-1CEST,M3.5.0,M10.5.0/3");
  const struct {
    SYSTEMTIME utc;
    int64_t offsetHours;
  } cases[] = {
      {Make(2024, 1, 15, 12), 1},
      {Make(2024, 7, 15, 12), 2},
      {Make(2024, 3, 31, 0, 59), 1},  // an hour before the change
      {Make(2024, 3, 31, 1, 0), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.utc.wMonth << "-" << c.utc.wDay << " " << c.utc.wHour);
    FILETIME ft, local;
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &ft));
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    EXPECT_EQ(static_cast<int64_t>(Ticks(local) - Ticks(ft)), c.offsetHours * 3600 * 10000000LL);
  }
}
