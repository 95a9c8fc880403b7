// Display texts: the built-in number formats, workbook formats, fractions
// and serial dates, alone and through the cache.
#include "biffreader.h"
#include "readertestutil.h"
#include "xlscache.h"

namespace {

using namespace readertest;

// Checks how a cell value turns into its display text, first through the free functions and then
// through the cache. Tables of cases feed values to the built-in and workbook formats, the
// fraction parser and the serial date text. The last test writes a workbook, opens and loads it
// with the reader, fills the cache from it and reads the texts back by row and column. The format
// functions return whether the format is a date and hand the text back through a string argument.
TEST(CellText, BuiltinFormats) {
  // Values are serial days, so 0.75 under format 18 is 18 hours, "6:00 PM", and 0.0125 under 45 is
  // 18 minutes. Serial 60 is the 29 February 1900 that no calendar has, hence NOVALUE between 59
  // and 61. A whole part beyond 32 bits falls back from the fraction to plain decimals.
  const struct {
    uint32_t index;
    double value;
    const char* text;
    bool date;
  } cases[] = {
      {0, 1234.5, "1234.5", false},     {0, 0.1, "0.1", false},             {1, 2.5, "3", false},
      {2, 3.14159, "3.14", false},      {2, -0.001, "0.00", false},         {3, 1234567, "1,234,567", false},
      {4, 1234567.891, "1,234,567.89", false},                              {9, 0.256, "26%", false},
      {10, 0.256, "25.60%", false},     {11, 12345, "1.23E+04", false},     {11, 0.00012, "1.20E-04", false},
      {48, 12345, "12.3E+3", false},    {37, -1234, "(1,234)", false},      {3, -1234, "-1,234", false},
      {12, 1.25, "1 1/4", false},       {12, 0.5, "1/2", false},            {12, 2.0, "2", false},
      {12, -1.25, "-1 1/4", false},     {12, 1.001, "1 ", false},           {13, 0.3, "3/10", false},
      {12, 3000000000.5, "3000000000.5", false},
      {14, 36526, "1/1/00", true},      {14, 1, "1/1/00", true},            {14, 59, "2/28/00", true},
      {14, 60, "NOVALUE", true},        {14, 61, "3/1/00", true},           {15, 36526, "1-Jan-00", true},
      {16, 36526, "1-Jan", true},       {17, 36526, "Jan-00", true},        {18, 0.75, "6:00 PM", true},
      {19, 0.75, "6:00:00 PM", true},   {20, 0.75, "18:00", true},          {21, 0.5, "12:00:00", true},
      {22, 36526.5, "1/1/00 12:00", true},                                  {45, 0.0125, "18:00", true},
      {46, 1.5, "12:00:00", true},      {47, 0.5 / 1440.0, "00:30,0", true}, {49, 7.5, "7.5", false},
      {30, 7.5, "7.5", false},          {60, 7.5, "7.5", false},
      // _x is a blank as wide as x, a fill *x is left out, a positive value
      // never takes the negative section's parentheses.
      {44, 5, " $5.00 ", false},        {41, 0, " - ", false},              {5, 1234, "$1,234 ", false},
      {5, -1234, "($1,234)", false},    {8, 6.552, "$6.55 ", false},        {40, -6.552, "(6.55)", false},
      {43, -1337, " (1,337.00)", false},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    // The result tells a date format, not success: serial 60 returns true although its text is
    // NOVALUE.
    EXPECT_EQ(xls::FormatBuiltinApply(c.value, c.index, out), c.date) << c.index;
    EXPECT_EQ(out, c.text) << c.index << " " << c.value;
  }
}

TEST(CellText, WorkbookFormats) {
  // A trailing comma divides by a thousand, so 1234567 shows 1,234.6. A fixed denominator is not
  // reduced: 0.3 * 8 = 2.4 gives 2/8. [h] counts whole days too, 61.5 * 24 = 1476. The \? keeps
  // two question marks and a slash from forming a trigraph, and the split after \xa3 keeps the 5
  // out of the hex escape.
  const struct {
    const char* format;
    double value;
    const char* text;
    bool date;
  } cases[] = {
      {"0.000", 1.5, "1.500", false},           {"General", 1.5, "1.5", false},
      {"yyyy-mm-dd", 36526, "2000-01-01", true}, {"0.0\"ms\"", 12.34, "12.3ms", false},
      {"[Red]0.00", -1.5, "-1.50", false},      {"0.00;(0.00);\"zero\"", -1.5, "(1.50)", false},
      {"0.00;(0.00);\"zero\"", 0, "zero", false}, {"#,##0.0,", 1234567, "1,234.6", false},
      {"# ?/8", 0.3, "2/8", false},             {"# ?\?/?\?", 0.3, "3/10", false},
      {"# ?/4", 2.5, "2 2/4", false},           {"dd.mm.yyyy hh:mm:ss", 36526.75, "01.01.2000 18:00:00", true},
      {"mmmm d, yyyy", 36526, "January 1, 2000", true}, {"[h]:mm", 61.5, "1476:00", true},
      {"h:mm:ss.00", 0.5 + 0.25 / 86400, "12:00:00.25", true}, {"dddd", 36526, "Saturday", true},
      {"yyyy-mm-dd", 60, "NOVALUE", true},      {"yyyy-mm-dd", 59, "1900-02-28", true},
      {"000-0000", 5551234, "555-1234", false}, {"_(0_)", 5, " 5 ", false},
      // As a spreadsheet shows them: a colour is no elapsed time, a currency
      // block its symbol, "General" keeps its blank; a date the host's
      // dates cannot hold is an empty text.
      {"[Magenta]0.00", 1.0, "1.00", false},     {"#,##0.00 [$\x80-407]", 5, "5.00 \x80", false},
      {"[$\xa3-809]#,##0.00", 5, "\xa3" "5.00", false}, {"[$$-409]#,##0.00", 5, "$5.00", false},
      {"General_)", 5, "5 ", false},             {"yyyy-mm-dd", -1, "", true},
      {"yyyy-mm-dd", 2958466, "", true},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(xls::FormatCustomApply(c.value, c.format, out), c.date) << c.format;
    EXPECT_EQ(out, c.text) << c.format << " " << c.value;
  }
}

// A result of -1 comes with a fixed denominator, 1 or 2 with a denominator set to 0, and 0 means
// no fraction was found. With two fractions in one format the first decides.
TEST(CellText, FractionDenominators) {
  const struct {
    const char* format;
    int32_t result;
    int32_t denominator;
  } cases[] = {{"# ?/8", -1, 8},   {"# ?\?/16", -1, 16}, {"# ?/100", -1, 100}, {"# ?/3", 1, 0},
               {"# ?\?/?\?", 2, 0},  {"0.00", 0, -7},     {"/?", 0, -7},         {"?/2 ?/?\?", -1, 2}};
  for (const auto& c : cases) {
    // The odd start value tells a denominator left alone from one set to 0.
    int32_t den = -7;
    EXPECT_EQ(xls::FractionDenominatorFind(c.format, &den), c.result) << c.format;
    EXPECT_EQ(den, c.denominator) << c.format;
  }
}

TEST(CellText, SerialDates) {
  // A value below 1 shows its time alone and a whole value its date alone; 1.25 has both, a
  // quarter day being 6:00 AM.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "12:00:00 PM"},
      {61.0, "3/1/1900"},
      {60.0, "NOVALUE"},
      {1.0, "1/1/1900"},
      {36526.75, "1/1/2000 6:00:00 PM"},
      {0.5 + 0.5 / 86400, "12:00:01 PM"},  // a half second shows as the next
      {0.5 + 0.3 / 86400, "12:00:00 PM"},
      {1.25, "1/1/1900 6:00:00 AM"},
      {-0.5, ""},         // no date the host can hold
      {2958466.0, ""},    // 1 January 10000
      {2958465.5, "12/31/9999 12:00:00 PM"},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    xls::SerialDateText(c.value, out);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

class CellTextCache : public ReaderFixture {};

TEST_F(CellTextCache, EveryCellGivesItsOwnText) {
  Bytes sst;
  Put32(sst, 1);
  Put32(sst, 1);
  const Bytes s = String16("words");
  sst.insert(sst.end(), s.begin(), s.end());
  Bytes globals = Xf(0);
  // A cell names its XF by position, so XF 1 to 4 carry formats 2, 14, 170 and 164. Format 170
  // gets no FORMAT record on purpose.
  for (const Bytes& r : {Xf(2), Xf(14), Xf(170), Xf(164), Format(164, "0.0\"ms\""), Record(0x00FC, sst)}) {
    globals.insert(globals.end(), r.begin(), r.end());
  }
  Bytes cells;
  // Row 3 is left out, so the cache has a gap between "words" and the 5.
  for (const Bytes& r : {Number(0, 0, 1, 2.345), Number(1, 0, 2, 61.0), LabelSst(2, 0, 0), Number(4, 0, 3, 5.0),
                         Number(5, 0, 4, 12.34)}) {
    cells.insert(cells.end(), r.begin(), r.end());
  }
  CompoundWrite(Path("book.xls"), Workbook(globals, {{"S", cells}}));
  xls::ToCashDBSingleton::Initialize();
  xls::ToBIFFReader reader;
  ASSERT_EQ(reader.Open(Path("book.xls")), 1);
  reader.Load();
  xls::ToCashDB& cache = xls::ToCashDBSingleton::CashDBGet();
  ASSERT_TRUE(cache.Fill(reader));
  // The cache counts sheets, rows and columns from 1, the records count rows and columns from 0.
  cache.SheetSelect(1);
  // One text reused for every cell: no cell shows its neighbour's text.
  std::string text = "stale";
  // 61.0 shows a four-digit year here, unlike format 14 applied directly. The 5 has no format text
  // and shows plainly; row 7 lies past the last cell.
  const char* expected[] = {"2.35", "3/1/1900", "words", "", "5", "12.3ms", "", ""};
  for (int32_t row = 1; row <= 7; ++row) {
    cache.CellTextGet(row, 1, text);
    EXPECT_EQ(text, expected[row - 1]) << row;
  }
  cache.CellTextGet(1, 2, text);
  EXPECT_EQ(text, "");
}

}  // namespace
