// The grid kit's A1 cell names.
#include <winplat/grid.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The columns after ok are the expected range; a refused text has to leave zeros there.
struct RangeCase {
  const char* text;
  bool ok;
  ROWCOL top, left, bottom, right;
};

// Column letters count in base 26 without a zero digit: AA is 1 * 26 + 1 = 27, IV is 9 * 26 + 22 =
// 256 and XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column. Corners given in reverse, as in
// C4:A1, come out in order.
const RangeCase kRanges[] = {
    {"A1", true, 1, 1, 1, 1},
    {"b3", true, 3, 2, 3, 2},
    {"Z9", true, 9, 26, 9, 26},
    {"AA1", true, 1, 27, 1, 27},
    {"IV65536", true, 65536, 256, 65536, 256},
    {"XFD1048576", true, 1048576, 16384, 1048576, 16384},
    {"$C$7", true, 7, 3, 7, 3},
    {"B3..B3", true, 3, 2, 3, 2},
    {"A1..C4", true, 1, 1, 4, 3},
    {"C4:A1", true, 1, 1, 4, 3},
    {"  D2  ", true, 2, 4, 2, 4},
    {"", false, 0, 0, 0, 0},
    {"1A", false, 0, 0, 0, 0},
    {"A0", false, 0, 0, 0, 0},
    {"A01", false, 0, 0, 0, 0},
    {"A", false, 0, 0, 0, 0},
    {"XFE1", false, 0, 0, 0, 0},
    {"AAAA1", false, 0, 0, 0, 0},
    {"A1048577", false, 0, 0, 0, 0},
    {"A1..", false, 0, 0, 0, 0},
    {"A1 B2", false, 0, 0, 0, 0},
    {"A1..B2x", false, 0, 0, 0, 0},
};

TEST(GridCellNames, TextToRange) {
  for (const RangeCase& c : kRanges) {
    // Starts as a valid cell, so a refused text must be seen to clear it.
    CGXRange r(5, 5);
    EXPECT_EQ(CGXFormulaSheet::TextToRange(c.text, r) != FALSE, c.ok) << c.text;
    EXPECT_EQ(r.IsValid() != FALSE, c.ok) << c.text;
    EXPECT_EQ(r.top, c.top) << c.text;
    EXPECT_EQ(r.left, c.left) << c.text;
    EXPECT_EQ(r.bottom, c.bottom) << c.text;
    EXPECT_EQ(r.right, c.right) << c.text;
  }
  CGXRange r;
  EXPECT_FALSE(CGXFormulaSheet::TextToRange(nullptr, r));
}

TEST(GridCellNames, RangeToText) {
  struct Case {
    CGXRange range;
    const char* text;
  };
  // Two letters end at ZZ, 26 * 26 + 26 = 702, so column 703 is the first with three.
  const Case cases[] = {
      {CGXRange(3, 2), "B3"},
      {CGXRange(1, 26), "Z1"},
      {CGXRange(12, 27), "AA12"},
      {CGXRange(1, 702), "ZZ1"},
      {CGXRange(1, 703), "AAA1"},
      {CGXRange(1, 1, 4, 3), "A1..C4"},
  };
  for (const Case& c : cases) {
    char buf[21] = "junk";
    EXPECT_TRUE(CGXFormulaSheet::RangeToText(c.range, buf, sizeof buf));
    EXPECT_EQ(std::string(buf), c.text);
    // Round trip through the parser.
    CGXRange back;
    EXPECT_TRUE(CGXFormulaSheet::TextToRange(buf, back));
    EXPECT_EQ(back.top, c.range.top);
    EXPECT_EQ(back.right, c.range.right);
  }
  // "B10" needs four bytes with its terminator; with three the call fails and leaves an empty
  // string, not a cut name.
  char small[3] = "xx";
  EXPECT_FALSE(CGXFormulaSheet::RangeToText(CGXRange(10, 2), small, sizeof small));
  EXPECT_EQ(small[0], '\0');
  char buf[21];
  // A default range names no cell, and column 16385 lies one past XFD.
  EXPECT_FALSE(CGXFormulaSheet::RangeToText(CGXRange(), buf, sizeof buf));
  EXPECT_FALSE(CGXFormulaSheet::RangeToText(CGXRange(1, 16385), buf, sizeof buf));
}

}  // namespace
