/*
 * Checks ValuesConvert, which takes a target and its type number, a source and its type number, a
 * count, a format, and an entity with an attribute index for enumeration items. The types used are
 * 1 to 4 for unsigned byte, 16, 32 and 64 bit integers, 5 float, 6 double, 7 time, 8 text and 9
 * instance pointer. Several types reserve a marker meaning no value, and the tests expect it to
 * turn into the target's own marker instead of being treated as a number. Code 20 means the value
 * or type pair was refused. The number and date readers for text are also tested directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "datacache/conversion.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/valueformat.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One double converted into an integer type: the code and, on success, the
// value.
struct FromDouble {
  double in;
  int32_t type;
  int32_t code;
  // Compared only when the expected code is 0.
  int64_t out;
};

// The target variable must have the width its type number announces, so each type gets its own
// local. The result is widened to int64_t to let one table serve them all; any type other than 1
// to 3 is handled as 4.
int64_t Convert1(ToDataBaseDa& db, double in, int32_t type, int32_t* code) {
  int64_t out = 0;
  uint8_t b = 0;
  int16_t s = 0;
  int32_t l = 0;
  switch (type) {
    case 1: *code = db.ValuesConvert(&b, 1, &in, 6, 1, u"", nullptr, 0); out = b; break;
    case 2: *code = db.ValuesConvert(&s, 2, &in, 6, 1, u"", nullptr, 0); out = s; break;
    case 3: *code = db.ValuesConvert(&l, 3, &in, 6, 1, u"", nullptr, 0); out = l; break;
    default: *code = db.ValuesConvert(&out, 4, &in, 6, 1, u"", nullptr, 0); break;
  }
  return out;
}

TEST(ValueConversion, DoubleIntoIntegersAtTheirBounds) {
  // Fractions are cut towards zero (255.9 gives 255, -2.7 gives -2), but the sign is judged before
  // the cut, so -0.5 is refused for a byte while -0.0 passes. For 64 bits, 9223372036854775808.0
  // is 2^63, one past the maximum, and 9223372036854774784.0 is the next lower double. The marker
  // 1.1111111e300 becomes -1234567890 in types 3 and 4 but is refused for type 2.
  const FromDouble cases[] = {
      {255.9, 1, 0, 255},
      {256.0, 1, 20, 0},
      {-0.5, 1, 20, 0},
      {-0.0, 1, 0, 0},
      {kNaN, 1, 20, 0},
      {32767.9, 2, 0, 32767},
      {-32768.0, 2, 0, -32768},
      {-32769.0, 2, 20, 0},
      {1.1111111e300, 2, 20, 0},
      {-2.7, 3, 0, -2},
      {2147483647.0, 3, 0, 2147483647},
      {-2147483648.0, 3, 20, 0},
      {1.1111111e300, 3, 0, -1234567890},
      {kNaN, 3, 20, 0},
      {kInf, 3, 20, 0},
      {9223372036854775808.0, 4, 20, 0},
      {9223372036854774784.0, 4, 0, 9223372036854774784LL},
      {-9223372036854775808.0, 4, 0, std::numeric_limits<int64_t>::min()},
      {kNaN, 4, 20, 0},
      {-kInf, 4, 20, 0},
      {1.1111111e300, 4, 0, -1234567890},
  };
  ToDataBaseDa db;
  for (const auto& c : cases) {
    int32_t code = -1;
    int64_t out = Convert1(db, c.in, c.type, &code);
    EXPECT_EQ(code, c.code) << c.in << " into " << c.type;
    if (c.code == 0) {
      EXPECT_EQ(out, c.out) << c.in << " into " << c.type;
    }
  }
}

TEST(ValueConversion, IntegersBetweenTypes) {
  ToDataBaseDa db;
  int64_t big = -2147483648LL;
  int32_t l = 0;
  // The lowest int32_t value is refused here too, in line with the -2147483648.0 row for doubles.
  EXPECT_EQ(db.ValuesConvert(&l, 3, &big, 4, 1, u"", nullptr, 0), 20);
  int64_t marker64 = -1234567890;
  EXPECT_EQ(db.ValuesConvert(&l, 3, &marker64, 4, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(l, -1234567890);
  int32_t marker32 = -1234567890;
  double d = 0;
  // The integer marker must arrive as the double marker, not as the number -1234567890.0.
  EXPECT_EQ(db.ValuesConvert(&d, 6, &marker32, 3, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(d, 1.1111111e300);
  uint8_t b = 0;
  EXPECT_EQ(db.ValuesConvert(&b, 1, &marker32, 3, 1, u"", nullptr, 0), 20);
  int16_t s = -5;
  EXPECT_EQ(db.ValuesConvert(&l, 3, &s, 2, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(l, -5);
  uint8_t ub = 200;
  // The byte has to be widened as unsigned; read as signed, 200 would arrive as -56.
  EXPECT_EQ(db.ValuesConvert(&s, 2, &ub, 1, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(s, 200);
}

TEST(ValueConversion, FloatRangeAndMarkers) {
  ToDataBaseDa db;
  float f = 0;
  // The first value lies just below the largest float and 3.5e38 just above it. The marker
  // 1.1111111e300 is far outside the float range yet succeeds, so it has to be recognised apart
  // from the range check.
  const double values[] = {3.402823466e38, 3.5e38, kNaN, kInf, 1.1111111e300, -1.5};
  const int32_t codes[] = {0, 20, 20, 20, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(db.ValuesConvert(&f, 5, &values[i], 6, 1, u"", nullptr, 0), codes[i]) << values[i];
  EXPECT_EQ(f, -1.5f);
  EXPECT_EQ(db.ValuesConvert(&f, 5, &values[4], 6, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(f, 1.111111e30f);
  float big = 9.3e18f;
  int64_t out = 0;
  // 9.3e18 is above the int64_t maximum of about 9.22e18.
  EXPECT_EQ(db.ValuesConvert(&out, 4, &big, 5, 1, u"", nullptr, 0), 20);
}

TEST(ValueConversion, TimesAndNumbers) {
  ToDataBaseDa db;
  DataCache::ToTimeDa t;
  // The fraction 0.75 is exact in binary, so the split into 12345 and 0.75 and the way back can be
  // compared for equality.
  double v = 12345.75;
  ASSERT_EQ(db.ValuesConvert(&t, 7, &v, 6, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(t.SecondsGet(), 12345.0);
  EXPECT_EQ(t.FractionGet(), 0.75);
  double back = 0;
  ASSERT_EQ(db.ValuesConvert(&back, 6, &t, 7, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(back, 12345.75);
  // A time of zero seconds and zero fraction counts as no value: a double receives its marker,
  // while a byte refuses it.
  DataCache::ToTimeDa none(0.0, 0.0);
  ASSERT_EQ(db.ValuesConvert(&back, 6, &none, 7, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(back, 1.1111111e300);
  uint8_t b = 0;
  EXPECT_EQ(db.ValuesConvert(&b, 1, &none, 7, 1, u"", nullptr, 0), 20);
  // Unlike the integer and float targets, a time accepts NaN. It needs isnan because NaN never
  // equals itself.
  double nan = kNaN;
  ASSERT_EQ(db.ValuesConvert(&t, 7, &nan, 6, 1, u"", nullptr, 0), 0);
  EXPECT_TRUE(std::isnan(t.ValueGet()));
}

TEST(ValueConversion, TextsIntoValues) {
  ToDataBaseDa db;
  // Leading blanks are skipped, and either a comma or a point serves as the decimal sign. There is
  // no digit grouping: in "1.250,75" the point is taken as the decimal sign and reading ends at
  // the comma, giving 1.25. A date with a two-digit year is refused.
  const DcText texts[] = {u";;;;;", u"  12,5 kg", u"1.250,75", u"24.12.2008 13:45", u"24.12.08"};
  float f = 0;
  ASSERT_EQ(db.ValuesConvert(&f, 5, &texts[0], 8, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(f, 1.111111e30f);
  double d = 0;
  ASSERT_EQ(db.ValuesConvert(&d, 6, &texts[1], 8, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(d, 12.5);
  ASSERT_EQ(db.ValuesConvert(&d, 6, &texts[2], 8, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(d, 1.25);
  DataCache::ToTimeDa t;
  ASSERT_EQ(db.ValuesConvert(&t, 7, &texts[3], 8, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(t.SecondsGet(), DataCache::ToTimeDa(2008, 12, 24, 13, 45, 0).SecondsGet());
  EXPECT_EQ(db.ValuesConvert(&t, 7, &texts[4], 8, 1, u"", nullptr, 0), 20);
}

TEST(ValueConversion, Int64GoesThroughTextExactly) {
  ToDataBaseDa db;
  // The last value is -(2^53 + 1), which a double cannot hold, so a detour through double on
  // either leg would change it.
  const int64_t values[] = {1234567890123LL, std::numeric_limits<int64_t>::max(), -9007199254740993LL};
  for (int64_t v : values) {
    DcText text;
    ASSERT_EQ(db.ValuesConvert(&text, 8, &v, 4, 1, db.NumberFormatGet(4), nullptr, 0), 0);
    int64_t back = 0;
    ASSERT_EQ(db.ValuesConvert(&back, 4, &text, 8, 1, u"", nullptr, 0), 0);
    EXPECT_EQ(back, v) << DcNarrow(text);
  }
  DcText t = u"1234567890123";
  int64_t v = 0;
  ASSERT_EQ(db.ValuesConvert(&v, 4, &t, 8, 1, u"", nullptr, 0), 0);
  EXPECT_EQ(v, 1234567890123LL);
}

TEST(ValueConversion, ReferencesAndNullPointers) {
  ToDataBaseDa db;
  ToInstDa* r = nullptr;
  ToInstDa* r2 = nullptr;
  double d = 0;
  // References are refused even when both sides are type 9, and the unknown type 0 gets the same
  // code. A null target has its own code, 81. A count of 0 succeeds, although the source is
  // declared as float and d is a double.
  EXPECT_EQ(db.ValuesConvert(&r2, 9, &r, 9, 1, u"", nullptr, 0), 20);
  EXPECT_EQ(db.ValuesConvert(&d, 6, &r, 9, 1, u"", nullptr, 0), 20);
  EXPECT_EQ(db.ValuesConvert(&d, 0, &d, 6, 1, u"", nullptr, 0), 20);
  EXPECT_EQ(db.ValuesConvert(nullptr, 6, &d, 6, 1, u"", nullptr, 0), 81);
  EXPECT_EQ(db.ValuesConvert(&d, 6, &d, 5, 0, u"", nullptr, 0), 0);
}

TEST(ValueConversion, EnumerationItems) {
  ToDataBaseDa db;
  ToEntityDa* e = db.EntityCreate(u"Shape", 1);
  ASSERT_EQ(e->AttributeCreate(u"kind", 3, 0, 1, 1), 0);
  ASSERT_EQ(e->EnumerationSet(u"kind", u"t_kind", u"a b c"), 0);
  // Item numbers start at 0, so 2 names "c" and 5 is past the list, which gives 27. The attribute
  // index passed with the entity starts at 1.
  int32_t values[2] = {2, 5};
  DcText text;
  ASSERT_EQ(db.ValuesConvert(&text, 8, &values[0], 3, 1, u"", e, 1), 0);
  EXPECT_EQ(text, u"c");
  EXPECT_EQ(db.ValuesConvert(&text, 8, &values[1], 3, 1, u"", e, 1), 27);
  // Item names are matched without regard to case, so "B" finds item 1.
  DcText item = u"B";
  int32_t index = -1;
  ASSERT_EQ(db.ValuesConvert(&index, 3, &item, 8, 1, u"", e, 1), 0);
  EXPECT_EQ(index, 1);
}

TEST(ValueConversion, FormatsAreUsedOnlyAsOneConversionOfTheValuesKind) {
  ToDataBaseDa db;
  // Besides C formats there are letter templates: "zzz.dd" gives 12.346 as 012.35, zero filled and
  // rounded, and "d.d" has no room for 123.0, so its width is filled with stars.
  struct Case {
    const char16_t* format;
    double value;
    const char16_t* expected;
  } cases[] = {
      {u"%.2f", 3.14159, u"3.14"},
      {u"x=%8.3e!", 1234.6, u"x=1.235e+03!"},
      {u"%d", 3.5, u" 3.500000000e+00"},    // not a real conversion: the default template
      {u"%s", 1.0, u" 1.000000000e+00"},    // never a C format
      {u"%f %f", 1.0, u" 1.000000000e+00"}, // two conversions
      {u"%n", 1.0, u" 1.000000000e+00"},
      {u"%999999f", 1.0, u" 1.000000000e+00"},
      {u"", -0.25, u"-2.500000000e-01"},
      {u"zzz.dd", 12.346, u"012.35"},
      {u"d.d", 123.0, u"***"},
  };
  for (const auto& c : cases) {
    DcText text;
    ASSERT_EQ(db.ValuesConvert(&text, 8, &c.value, 6, 1, c.format, nullptr, 0), 0) << DcNarrow(c.format);
    EXPECT_EQ(text, c.expected) << DcNarrow(c.format);
  }
  int32_t n = 42;
  DcText text;
  ASSERT_EQ(db.ValuesConvert(&text, 8, &n, 3, 1, u"[%05d]", nullptr, 0), 0);
  EXPECT_EQ(text, u"[00042]");
  // Handing an integer to %ls would make a printf call read it as a pointer, so the format must be
  // dropped for the default template.
  ASSERT_EQ(db.ValuesConvert(&text, 8, &n, 3, 1, u"%ls", nullptr, 0), 0);
  EXPECT_EQ(text, u" 4.200000000e+01");
  // The marker is written as the text marker even though %d suits the type.
  int32_t marker = -1234567890;
  ASSERT_EQ(db.ValuesConvert(&text, 8, &marker, 3, 1, u"%d", nullptr, 0), 0);
  EXPECT_EQ(text, u";;;;;");
}

TEST(ValueConversion, NumberAndDateReaders) {
  // Reading stops at the first character that cannot continue the number. Text without a number
  // yields 0.0, the same as a real zero.
  EXPECT_EQ(NumberTextRead(u"  -3.5e2xyz"), -350.0);
  EXPECT_EQ(NumberTextRead(u"abc"), 0.0);
  // The low byte of U+0131 is the code of the digit 1, so cutting characters down to a byte would
  // read 71.
  EXPECT_EQ(NumberTextRead(u"7\u0131"), 7.0);
  // The return value counts the fields read, and the year comes first in f although the text
  // starts with the day. The fraction fills three fields of three digits: 123, 456 and 789. A
  // short fraction is padded on the right, so ",12" gives 120 and a count of 7.
  int16_t f[9];
  EXPECT_EQ(DateTextRead(u"24.12.2008 13:45:07,123456789", f), 9);
  EXPECT_EQ(f[0], 2008);
  EXPECT_EQ(f[6], 123);
  EXPECT_EQ(f[7], 456);
  EXPECT_EQ(f[8], 789);
  EXPECT_EQ(DateTextRead(u"24.12.2008 13:45:07,12", f), 7);
  EXPECT_EQ(f[6], 120);
  EXPECT_EQ(DateTextRead(u"24.xx.2008", f), 1);
  EXPECT_EQ(DateTextRead(u"24.12.08", f), 0);
}

}  // namespace
