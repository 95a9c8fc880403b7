// Serial dates with and without the 1900 leap-day rule, and the 1904 date
// system's day offset.
#include "xlsdate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using xls::ExcelPartsToSerial;
using xls::ExcelSerialToParts;

struct Parts {
  int32_t y, mo, d, h, mi, s;
};

Parts Split(double serial, bool rule, double* fraction = nullptr, bool* ok = nullptr) {
  Parts p{0, 0, 0, 0, 0, 0};
  double f = 0;
  const bool r = ExcelSerialToParts(&serial, &p.y, &p.mo, &p.d, &p.h, &p.mi, &p.s, &f, rule);
  if (fraction != nullptr) *fraction = f;
  if (ok != nullptr) *ok = r;
  return p;
}

TEST(SerialDates, SplitTable) {
  struct Case {
    double serial;
    bool rule;
    Parts parts;
  };
  const Case cases[] = {
      {59.5, true, {1900, 2, 28, 12, 0, 0}},  {61.0, true, {1900, 3, 1, 0, 0, 0}},
      {1.0, true, {1900, 1, 1, 0, 0, 0}},     {0.75, true, {1899, 12, 31, 18, 0, 0}},
      {0.75, false, {1899, 12, 30, 18, 0, 0}}, {59.0, false, {1900, 2, 27, 0, 0, 0}},
      {45292.25, true, {2024, 1, 1, 6, 0, 0}}, {45292.25, false, {2024, 1, 1, 6, 0, 0}},
      // The 1904 date system: its serial 0 is 1 January 1904, 1462 days on.
      {0.0 + 1462, false, {1904, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Parts p = Split(c.serial, c.rule);
    EXPECT_EQ(p.y, c.parts.y) << c.serial;
    EXPECT_EQ(p.mo, c.parts.mo) << c.serial;
    EXPECT_EQ(p.d, c.parts.d) << c.serial;
    EXPECT_EQ(p.h, c.parts.h) << c.serial;
    EXPECT_EQ(p.mi, c.parts.mi) << c.serial;
    EXPECT_EQ(p.s, c.parts.s) << c.serial;
  }
}

TEST(SerialDates, LeapDayOf1900IsRefusedUnderTheRule) {
  bool ok = true;
  Parts p = Split(60.25, true, nullptr, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(p.y, 0);  // nothing written
  p = Split(60.25, false, nullptr, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(p.mo, 2);
  EXPECT_EQ(p.d, 28);
  EXPECT_EQ(p.h, 6);
}

TEST(SerialDates, FractionOfASecondAndTheEndOfTheDay) {
  double f = 0;
  Parts p = Split(1.0000001, false, &f);
  EXPECT_EQ(p.h, 0);
  EXPECT_EQ(p.s, 0);
  EXPECT_NEAR(f, 0.00864, 1e-6);
  // 23:59:59.7 stays on its day.
  p = Split(100.0 + 86399.7 / 86400.0, false, &f);
  EXPECT_EQ(p.d, 9);
  EXPECT_EQ(p.mo, 4);
  EXPECT_EQ(p.h, 23);
  EXPECT_EQ(p.mi, 59);
  EXPECT_EQ(p.s, 59);
  EXPECT_NEAR(f, 0.7, 1e-4);
}

TEST(SerialDates, OutsideTheCalendar) {
  const Parts p = Split(3e6, false);
  EXPECT_EQ(p.y, -1);
  EXPECT_EQ(p.mo, -1);
  EXPECT_EQ(p.d, -1);
}

TEST(SerialDates, BuildTable) {
  struct Case {
    int16_t y, mo, d, h, mi, s;
    double extra;
    bool rule;
    double serial;
  };
  const Case cases[] = {
      {1900, 2, 28, 0, 0, 0, 0, true, 59},  {1900, 3, 1, 0, 0, 0, 0, true, 61},
      {1900, 1, 1, 0, 0, 0, 0, true, 1},    {1900, 1, 1, 0, 0, 0, 0, false, 2},
      {1900, 2, 28, 0, 0, 0, 0, false, 60}, {2024, 1, 1, 6, 0, 0, 0, true, 45292.25},
      {2024, 1, 1, 0, 0, 0, 43200, false, 45292.5}, {1904, 1, 1, 0, 0, 0, 0, false, 1462},
  };
  for (const Case& c : cases) {
    double serial = -1;
    ExcelPartsToSerial(c.y, c.mo, c.d, c.h, c.mi, c.s, &c.extra, &serial, c.rule);
    EXPECT_DOUBLE_EQ(serial, c.serial) << c.y << "-" << c.mo << "-" << c.d;
  }
  double serial = -1;
  const double none = 0;
  ExcelPartsToSerial(99, 1, 1, 0, 0, 0, &none, &serial, false);
  EXPECT_EQ(serial, 0);
}

}  // namespace
