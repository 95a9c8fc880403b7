// DateTimeParse pictures and DateTimeToValue: the host's time value is
// seconds since 1900-01-01 00:00:00.
#include <host/hostdata.h>
#include <hostsim/host.h>
#include <hostsim/timetext.h>

#include <gtest/gtest.h>

namespace {

// Days have a fixed length here, so a day number times kDay is that day's midnight.
constexpr double kDay = 86400;
// 2003-02-01 is 37651 days after 1900-01-01.
constexpr double k20030201 = 37651 * kDay;
// Marks an untouched output: no accepted row expects -1, so finding it after a call means nothing
// was stored.
constexpr double kUnchanged = -1;

// A two-digit year is widened: 03 gives 2003, while 99 gives 1999, whose first day is 99 * 365 +
// 24 leap days = 36159. Day 38044 is 37651 + 365 + 28, the leap day of 2004.
TEST(DateTime, PicturesReadTheFieldsTheyName) {
  struct Case {
    const char* picture;
    const char* text;
    double expected;
  } cases[] = {
      {"yyyymmdd", "19000101", 0},
      {"yyyymmdd", "19000102", kDay},
      {"yyyymmdd", "20030201", k20030201},
      {"dd.mm.yyyy", "01.02.2003", k20030201},
      {"dd.mm.yyyy", "1.2.2003", k20030201},
      {"dd.mm.yyyy", "01/02/2003", k20030201},
      {"mm/dd/yyyy", "02/01/2003", k20030201},
      {"dd.mm.yyyy hh:nn:ss", "01.02.2003 12:34:56", k20030201 + 12 * 3600 + 34 * 60 + 56},
      {"dd.mm.yyyy hh:nn:ss", "01.02.2003   12:34:56", k20030201 + 12 * 3600 + 34 * 60 + 56},
      {"#dd.mm.yyyy hh:nn:ss", "01.02.2003 00:00:01", k20030201 + 1},
      {"hh:nn:ss", "01:00:30", 3630},
      {"dd.mm.yy", "01.02.03", k20030201},
      {"dd.mm.yy", "01.01.99", 36159 * kDay},
      {"DD.MM.YYYY", "29.02.2004", 38044 * kDay},
      // texts that do not fit leave the value as it was
      {"yyyymmdd", "2003021", kUnchanged},
      {"yyyymmdd", "200302011", kUnchanged},
      {"dd.mm.yyyy", "32.01.2003", kUnchanged},
      {"dd.mm.yyyy", "29.02.2003", kUnchanged},
      {"dd.mm.yyyy", "01.13.2003", kUnchanged},
      {"dd.mm.yyyy", "01.02.2003 x", kUnchanged},
      {"dd.mm.yyyy", "", kUnchanged},
      {"dd.mm.yyyy", "ab.cd.efgh", kUnchanged},
      {"hh:nn:ss", "24:00:00", kUnchanged},
      {"hh:nn:ss", "12:60:00", kUnchanged},
      {"dd.mm", "01.02", kUnchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture << " / " << c.text);
    // Set again for each row, or the result of an earlier row could hide a text that was wrongly
    // accepted.
    double value = kUnchanged;
    DateTimeParse(c.picture, c.text, &value);
    // Exact comparison is sound because whole seconds of this size have exact double values.
    EXPECT_EQ(value, c.expected);
  }
}

TEST(DateTime, FieldsToValueAndInvalidFieldsLeaveTheValue) {
  // The order is day, month, year, hour, minute, second.
  const LONG moment[6] = {1, 2, 2003, 12, 34, 56};
  double value = 0;
  DateTimeToValue(moment, &value);
  EXPECT_EQ(value, k20030201 + 12 * 3600 + 34 * 60 + 56);
  // April has 30 days, so the date is refused although each field is in range by itself.
  const LONG bad[6] = {31, 4, 2003, 0, 0, 0};
  value = kUnchanged;
  DateTimeToValue(bad, &value);
  EXPECT_EQ(value, kUnchanged);
  EXPECT_EQ(hostsim::TimeValue(1899, 12, 31).value(), -kDay);
  // Seconds end at 59; a leap second has no value.
  EXPECT_FALSE(hostsim::TimeValue(2003, 2, 1, 23, 59, 60).has_value());
}

// The report's text of a date channel's value.
TEST(DateTime, TimeTextShowsADateAndTheFractionOfASecond) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "1900-01-01 00:00:00"},
      {k20030201 + 12 * 3600 + 34 * 60 + 56, "2003-02-01 12:34:56"},
      {k20030201 + 0.25, "2003-02-01 00:00:00.25"},
      {k20030201 + 0.0000001, "2003-02-01 00:00:00"},
      {-kDay, "1899-12-31 00:00:00"},
      {38044 * kDay + 86399, "2004-02-29 23:59:59"},
      {hostsim::kNoValue, "9.9e+34"},
      {1e300, "1e+300"},
  };
  // Near 3.25e9 neighbouring doubles lie about 4.8e-7 apart, so the row that adds 0.0000001 holds
  // the plain midnight value. Values too large for a date are shown as numbers.
  for (const Case& c : cases) EXPECT_EQ(hostsim::TimeText(c.value), c.text) << c.value;
}

}  // namespace
