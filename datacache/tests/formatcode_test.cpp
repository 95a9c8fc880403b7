// Values as text by format codes, against texts worked out by hand.
#include <gtest/gtest.h>

#include "datacache/formatcode.h"
#include "datacache/timeda.h"

namespace {

// The length limit lives outside the object and outlasts a single test. This pair ties it to a
// scope, with null passed on leaving, also when the scope is left early.
struct Limit {
  explicit Limit(int32_t n) { MaxLengthSet(&n); }
  ~Limit() { MaxLengthSet(nullptr); }
};

// Without a caller's status the code goes to the local s, so FormatValue gets a valid address
// either way.
DcText Format(double v, const char16_t* f, int32_t* status = nullptr) {
  DcText out;
  int32_t s = 0;
  FormatValue(out, v, DcText(f), status != nullptr ? status : &s);
  return out;
}

TEST(FormatCodes, NumberLayoutsHexBinaryAndTheOverflowMarker) {
  const struct {
    double value;
    const char16_t* format;
    const char16_t* text;
  } cases[] = {
      {3.14159, u"dd.ddd", u" 3.142"},
      {-3.14159, u"md.dd", u"-3.14"},
      {3.14159, u"sd.dd", u"+3.14"},
      {42, u"zzzz", u"0042"},
      {1.5, u"|dd.dddd", u" 1.5"},
      {-1, u"$$", u"FF"},
      {255, u"$$$$", u"  FF"},
      {5, u"bbbb", u" 101"},
      {4096, u"'0x'$$$$", u"0x1000"},
      {1, u"?", u"*"},
      {1, u"dd%dd", u"*****"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.value, c.format), c.text) << DcNarrow(c.format);
  int32_t status = 0;
  Format(1, u"|dd|d", &status);
  EXPECT_EQ(status, -20);
  // 1e10 in two hex digits yields an empty text with -2, whereas the layouts ? and dd%dd above
  // yield asterisks as wide as the layout.
  EXPECT_EQ(Format(1e10, u"$$", &status), u"");
  EXPECT_EQ(status, -2);
}

TEST(FormatCodes, AResultLongerThanTheMaximumIsTheOverflowMarker) {
  Limit limit(4);
  int32_t status = 0;
  // 12345 needs five places but the limit is 4, so the marker is cut to four asterisks.
  EXPECT_EQ(Format(12345, u"ddddd", &status), u"****");
  EXPECT_EQ(status, -18);
}

TEST(FormatCodes, DatesWithGermanNames) {
  // The last argument is milliseconds, read back by qqq as 250. The date is a Monday, which W and
  // www rely on.
  double seconds = DataCache::ToTimeDa(2024, 1, 15, 8, 5, 9, 250).ValueGet();
  const struct {
    const char16_t* format;
    const char16_t* text;
  } cases[] = {
      {u"dd.mm.yyyy", u"15.01.2024"},
      {u"D.mm", u"5.01"},
      {u"T", u"Januar"},
      {u"W, dd. T yyyy", u"Montag, 15. Januar 2024"},
      {u"www", u"Mon"},
      {u"hh:nn:ss,qqq", u"08:05:09,250"},
      {u"'am' dd", u"am 15"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(seconds, c.format), c.text) << DcNarrow(c.format);
  int32_t status = 0;
  EXPECT_EQ(Format(15, u"ddd", &status), u" 15");  // three d alone are a number layout
  EXPECT_EQ(status, 0);
  Format(seconds, u"hhh", &status);
  EXPECT_EQ(status, -7);
  Format(DataCache::ToTimeDa(1900, 1, 1, 0, 0, 0).ValueGet(), u"dd.mm", &status);
  EXPECT_EQ(status, -9);
  int32_t name = 0;
  // Indexes start at 0: weekday 7 is one past the end, and month 2 is March.
  EXPECT_EQ(WeekdayName(7, &name), u"");
  EXPECT_EQ(name, -3);
  EXPECT_EQ(MonthName(2, &name), u"M\u00e4rz");
}

}  // namespace
