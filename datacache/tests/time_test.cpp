/*
 * Checks a time value that holds whole seconds on a running calendar count and a separate fraction
 * of a second. The tests build it from calendar parts, a single number, digit text, a FILETIME or
 * a C time_t, then read it back as seconds, parts or formatted text. Expected values are fixed
 * numbers or a second value built another way. The tests share no state, but the one for time_t
 * changes the process's TZ variable and has to put it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "datacache/timeda.h"

using DataCache::ToTimeDa;
using DataCache::ToTimePartsDa;

namespace {

struct CalendarCase {
  int16_t year, month, day, hour, minute, second;
  double seconds;
};

TEST(TimeValue, CalendarFixedPointsFromParts) {
  // Exact comparison works because whole seconds of this size fit a double without rounding. The
  // two dates of 2000 differ by 86400, which places 29 February directly before 1 March.
  const CalendarCase cases[] = {
      {1601, 1, 1, 0, 0, 0, 50522659200.0},
      {1970, 1, 1, 0, 0, 0, 62167132800.0},
      {2000, 2, 29, 0, 0, 0, 63118915200.0},
      {2000, 3, 1, 0, 0, 0, 63119001600.0},
      {1900, 3, 1, 0, 0, 0, 59963241600.0},
      {2007, 10, 15, 12, 30, 10, 63359584210.0},
  };
  for (const auto& c : cases) {
    ToTimeDa t(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(t.SecondsGet(), c.seconds) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(t.FractionGet(), 0.0);
    ToTimePartsDa p = t.PartsGet();
    EXPECT_EQ(p.year, c.year);
    EXPECT_EQ(p.month, c.month);
    EXPECT_EQ(p.day, c.day);
    EXPECT_EQ(p.hour, c.hour);
    EXPECT_EQ(p.minute, c.minute);
    EXPECT_EQ(p.second, c.second);
  }
}

TEST(TimeValue, FebruaryOf1900HasTwentyEightDays) {
  // 1900 is divisible by 100 but not by 400, so it has no leap day and the two dates are one day
  // apart.
  ToTimeDa feb28(1900, 2, 28, 0, 0, 0);
  ToTimeDa mar1(1900, 3, 1, 0, 0, 0);
  EXPECT_EQ(mar1.SecondsGet() - feb28.SecondsGet(), 86400.0);
}

TEST(TimeValue, SubSecondPartsKeepTheirResolution) {
  // Every combination of these milli-, micro- and nanoseconds decomposes
  // to the parts it was made from, nanoseconds included.
  const int16_t parts[] = {0, 1, 13, 97, 500, 999};
  for (int16_t ms : parts) {
    for (int16_t us : parts) {
      for (int16_t ns : parts) {
        // Near 6.3e10 seconds a single double moves in steps of about 7.6 microseconds, so
        // nanoseconds survive only because the fraction is kept apart from the seconds.
        ToTimeDa t(2008, 12, 24, 13, 45, 7, ms, us, ns);
        ToTimePartsDa p = t.PartsGet();
        ASSERT_EQ(p.millisecond, ms);
        ASSERT_EQ(p.microsecond, us);
        ASSERT_EQ(p.nanosecond, ns) << ms << "." << us << "." << ns;
        ASSERT_EQ(p.second, 7);
      }
    }
  }
}

TEST(TimeValue, TextFormAndItsCut) {
  ToTimeDa t(2008, 12, 24, 13, 45, 7, 12, 345, 6);
  // Milliseconds, microseconds and nanoseconds are padded to three digits apiece: 12, 345 and 6
  // give 012345006.
  EXPECT_EQ(t.TextGet(), u"24.12.2008 13:45:07,012345006");
  EXPECT_EQ(t.TextGet(10), u"24.12.2008");
}

TEST(TimeValue, FromOneNumberTruncatesTowardZero) {
  ToTimeDa t(12345678901.25);
  EXPECT_EQ(t.SecondsGet(), 12345678901.0);
  EXPECT_EQ(t.FractionGet(), 0.25);
  // Both parts carry the sign, so they still add up to -2.5.
  ToTimeDa n(-2.5);
  EXPECT_EQ(n.SecondsGet(), -2.0);
  EXPECT_EQ(n.FractionGet(), -0.5);
}

TEST(TimeValue, ArithmeticNormalizes) {
  // 0.6 + 0.7 passes one second and carries, giving 11 and 0.3. In the subtraction 0.25 - 0.5 is
  // negative and borrows a second, giving 9 and 0.75.
  ToTimeDa a(10.0, 0.6), b(0.0, 0.7);
  ToTimeDa sum = a + b;
  EXPECT_EQ(sum.SecondsGet(), 11.0);
  EXPECT_NEAR(sum.FractionGet(), 0.3, 1e-12);
  ToTimeDa diff = ToTimeDa(10.0, 0.25) - ToTimeDa(0.0, 0.5);
  EXPECT_EQ(diff.SecondsGet(), 9.0);
  EXPECT_EQ(diff.FractionGet(), 0.75);
  EXPECT_TRUE(ToTimeDa(5.0, 0.1) < ToTimeDa(5.0, 0.2));
  EXPECT_TRUE(ToTimeDa(6.0, 0.0) > ToTimeDa(5.0, 0.9));
  EXPECT_TRUE(ToTimeDa(0.0, 0.0) == ToTimeDa(0.0));
}

TEST(TimeValue, FileTime) {
  ToTimeDa t(1970, 1, 1, 0, 0, 0);
  FILETIME ft = t.FileTimeGet();
  uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // FILETIME counts 100 ns ticks from 1601. The fixed points above differ by 62167132800 -
  // 50522659200 = 11644473600 seconds, which times 10^7 is this number.
  EXPECT_EQ(ticks, 116444736000000000ull);
  FILETIME later;
  uint64_t v = 116444736000000000ull + 12345678;  // 1.2345678 s after
  later.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFF);
  later.dwHighDateTime = static_cast<DWORD>(v >> 32);
  ToTimeDa back(later);
  EXPECT_EQ(back.SecondsGet(), 62167132801.0);
  EXPECT_NEAR(back.FractionGet(), 0.2345678, 1e-12);
}

TEST(TimeValue, CompactDigitText) {
  ToTimeDa day(DcText(u"20071015"));
  EXPECT_EQ(day.SecondsGet(), ToTimeDa(2007, 10, 15, 0, 0, 0).SecondsGet());
  // The digits after the seconds are a decimal fraction, so the trailing 12 means 0.12 s, or 120
  // milliseconds.
  ToTimeDa full(DcText(u"2007101512301012"));
  ToTimePartsDa p = full.PartsGet();
  EXPECT_EQ(p.hour, 12);
  EXPECT_EQ(p.minute, 30);
  EXPECT_EQ(p.second, 10);
  EXPECT_EQ(p.millisecond, 120);
  ToTimeDa shortYear(DcText(u"20"));  // too short for a year: no reading past the end
  EXPECT_EQ(shortYear.PartsGet().year, 20);
}

TEST(TimeValue, FormatLanguage) {
  struct Case {
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {u"%Y", u"2007"},   {u"%2Y", u"07"},       {u"%M:%S", u"30:10"}, {u"%3s", u"123"}, {u"%s", u"1"},
      {u"%0s", u"1"},     {u"%9s", u"123450000"}, {u"100%%", u"100%"}, {u"%p", u"PM"},  {u"%", u"Format Error!"},
      {u"%3", u"Format Error!"}, {u"", u""},     {u"%q", u"q"},
  };
  // The fraction 0.12345 drives the "s" cases: the number before it is the count of digits, 1 if
  // absent or 0. Uppercase "S" gives the seconds, here 10.
  ToTimeDa t = ToTimeDa(2007, 10, 15, 12, 30, 10) + ToTimeDa(0.0, 0.12345);
  for (const auto& c : cases) EXPECT_EQ(t.Format(c.format), c.expected) << DcNarrow(c.format);
}

TEST(TimeValue, MorningAndAfternoon) {
  EXPECT_EQ(ToTimeDa(2007, 1, 1, 11, 59, 59).Format(u"%p"), u"AM");
  EXPECT_EQ(ToTimeDa(2007, 1, 1, 12, 0, 0).Format(u"%p"), u"PM");
  EXPECT_EQ(ToTimeDa(2007, 1, 1, 0, 0, 0).Format(u"%p"), u"AM");
}

TEST(TimeValue, CRuntimeTimeInAPinnedZone) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer that getenv returned; afterwards old
  // serves just to tell whether TZ was set.
  std::string saved = old ? old : "";
  setenv("TZ", "UTC0", 1);
  // Makes the C library take up the new TZ value, and again after the old one is restored.
  tzset();
  ToTimeDa t;
  t.TimeTSet(86400 * 365);  // 1 January 1971
  EXPECT_EQ(t.SecondsGet(), ToTimeDa(1971, 1, 1, 0, 0, 0).SecondsGet());
  EXPECT_EQ(t.TimeTGet(), 86400 * 365);
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(TimeValue, EarlyYearsFollowTheRunningTotal) {
  // Year 0 counts 366 days when decomposing: day 365 of the forward
  // count still lies in year 0.
  ToTimeDa t(365 * 86400.0);
  ToTimePartsDa p = t.PartsGet();
  EXPECT_EQ(p.year, 0);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 31);
  ToTimeDa y2(2, 1, 2, 0, 0, 0);
  EXPECT_EQ(y2.PartsGet().day, 2);
  EXPECT_EQ(y2.PartsGet().year, 2);
}

}  // namespace
