// The workbook reader on crafted workbooks: opening results, the record
// kinds of cells, shared strings over CONTINUE records, the date rules and
// broken streams and compound files.
#include "biffreader.h"
#include "readertestutil.h"

#include <chrono>
#include <cmath>

namespace {

using namespace readertest;
using xls::ToBIFFReader;

// Builds workbook streams record by record, wraps them in compound files and checks what the
// reader makes of them. OpenStream writes the file and opens it, and loads the cells when the open
// succeeds; tests then select a sheet before they read its cells, while sizes and damage are asked
// by sheet number. The one reader of the fixture may open several workbooks in a test, so state
// left from an earlier one would show. Later tests damage records, sheet entries and sector chains
// to see where reading stops.
class Reader : public ReaderFixture {
 protected:
  // Writes the stream as a compound file, opens it (and loads on 1).
  int32_t OpenStream(const Bytes& stream, const char16_t* name = u"Workbook") {
    CompoundWrite(Path("book.xls"), stream, name);
    const int32_t r = reader_.Open(Path("book.xls"));
    // Any result but 1 means there is no workbook to load.
    if (r == 1) reader_.Load();
    return r;
  }
  // Gives the body of a shared string table: the total count, the count of distinct strings, then
  // the strings. Both counts are the same here, and the caller adds the record header.
  Bytes Sst(const std::vector<Bytes>& strings) {
    Bytes b;
    Put32(b, static_cast<uint32_t>(strings.size()));
    Put32(b, static_cast<uint32_t>(strings.size()));
    for (const Bytes& s : strings) b.insert(b.end(), s.begin(), s.end());
    return b;
  }
  // The texts of the first sheet's column 0, row by row.
  std::vector<std::string> Column0() {
    EXPECT_TRUE(reader_.SheetSelect(0));
    std::vector<std::string> out;
    for (uint32_t r = 0; r < reader_.SheetRowCountGet(0); ++r) {
      // The mark shows up in the result if the getter leaves the text alone; empty and number
      // cells are expected to give "".
      std::string t = "?";
      reader_.CellTextGet(r, 0, t);
      out.push_back(t);
    }
    return out;
  }
  ToBIFFReader reader_;
};

// Joins records in the given order, which matters because XF records are numbered by position. An
// empty part adds nothing.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Row i refers to shared string i, so column 0 lists the table in order. An n above the table's
// size makes cells that point past it.
Bytes Labels(uint32_t n) {
  Bytes out;
  for (uint32_t i = 0; i < n; ++i) {
    const Bytes r = LabelSst(static_cast<uint16_t>(i), 0, i);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

TEST_F(Reader, CellRecordsGiveTheirValuesTypesAndFormats) {
  // A MULRK holds its row, its first column, one pair of XF and RK value for each column, and its
  // last column.
  Bytes mulrk;
  Put16(mulrk, 3);
  Put16(mulrk, 2);
  // The same number in different codings: 0x3FF00000 is the top of the double 1.0, 6 is the
  // integer 1, and 7 is that integer divided by 100.
  for (uint32_t rk : {0x3FF00000u, 6u, 7u}) {
    Put16(mulrk, 1);
    Put32(mulrk, rk);
  }
  Put16(mulrk, 4);
  Bytes formula;
  Put16(formula, 4);
  Put16(formula, 0);
  Put16(formula, 0);
  // 0xFFFF in the last two bytes marks the result as a text, which follows in a STRING record
  // instead of standing here.
  formula.insert(formula.end(), {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
  Put16(formula, 0);
  Put32(formula, 0);
  Put16(formula, 0);
  // The last byte tells the kind: 0 makes the byte before it a truth value, 1 an error code.
  Bytes boolErr = {5, 0, 0, 0, 0, 0, 1, 0};
  Bytes errorCell = {5, 0, 2, 0, 0, 0, 7, 1};
  Bytes label;
  Put16(label, 6);
  Put16(label, 0);
  Put16(label, 0);
  // A LABEL carries its text in the record itself and needs no shared string table.
  const Bytes ls = String16("plain label");
  label.insert(label.end(), ls.begin(), ls.end());
  const Bytes sheet = Cat({Number(0, 0, 0, 2.5), Rk(1, 0, 1, 2), LabelSst(2, 0, 0), Record(0x00BD, mulrk),
                           Record(0x0006, formula), Record(0x0207, String16("formula text")),
                           Record(0x0205, boolErr), Record(0x0205, errorCell), Record(0x0204, label)});
  ASSERT_EQ(OpenStream(Workbook(Cat({Xf(0), Xf(14), Record(0x00FC, Sst({String16("shared")}))}), {{"One", sheet}})), 1);
  ASSERT_EQ(reader_.SheetCountGet(), 1);
  std::string name;
  reader_.SheetNameGet(0, name);
  EXPECT_EQ(name, "One");
  EXPECT_EQ(reader_.SheetRowCountGet(0), 7u);
  // The MULRK's last column, 4, sets the width; the other cells lie in columns 0 and 2.
  EXPECT_EQ(reader_.SheetColCountGet(0), 5u);
  ASSERT_TRUE(reader_.SheetSelect(0));
  // A start value that no cell here uses, so an unwritten format is noticed.
  uint32_t format = 99;
  EXPECT_EQ(reader_.CellTypeGet(0, 0), xls::eBiffNumber);
  EXPECT_EQ(reader_.CellNumberGet(0, 0, &format), 2.5);
  EXPECT_EQ(format, 0u);
  EXPECT_EQ(reader_.CellTypeGet(1, 0), xls::eBiffDate);  // XF 1: format 14
  EXPECT_EQ(reader_.CellNumberGet(1, 0, &format), 0.0);
  EXPECT_EQ(format, 14u);
  std::string text;
  reader_.CellTextGet(2, 0, text);
  EXPECT_EQ(text, "shared");
  EXPECT_EQ(reader_.CellTypeGet(2, 0), xls::eBiffText);
  // MULRK at row 3, columns 2 to 4, XF 1 (dates).
  EXPECT_EQ(reader_.CellNumberGet(3, 2, &format), 1.0);
  EXPECT_EQ(reader_.CellNumberGet(3, 3, &format), 1.0);
  EXPECT_EQ(reader_.CellNumberGet(3, 4, &format), 0.01);
  EXPECT_EQ(reader_.CellTypeGet(3, 1), xls::eBiffEmpty);
  reader_.CellTextGet(4, 0, text);
  EXPECT_EQ(text, "formula text");
  EXPECT_EQ(reader_.CellTypeGet(5, 0), xls::eBiffNumber);  // TRUE
  EXPECT_EQ(reader_.CellNumberGet(5, 0, &format), 1.0);
  EXPECT_EQ(reader_.CellTypeGet(5, 2), xls::eBiffEmpty);  // an error value
  reader_.CellTextGet(6, 0, text);
  EXPECT_EQ(text, "plain label");
}

TEST_F(Reader, OpenResultsTellWhatTheFileIs) {
  // A BOF whose version field is not that of BIFF8, followed by an empty EOF record.
  Bytes biff5 = Record(0x0809, Bytes(8, 0));
  biff5.insert(biff5.end(), {0x0A, 0, 0, 0});
  const Bytes encrypted = Workbook(Cat({Xf(0), Record(0x002F, Bytes(6, 0))}), {});
  // Open gives 1 for a readable workbook, 0 for a file that is none, -1 for an empty stream, -2
  // for an older BIFF version and -3 for an encrypted book.
  struct Case {
    const char* what;
    Bytes stream;
    const char16_t* name;
    int32_t expected;
  } cases[] = {
      {"empty stream", {}, u"Workbook", -1},
      {"shorter than 8 bytes", {9, 8, 0, 0}, u"Workbook", 0},
      {"BIFF5 BOF", biff5, u"Workbook", -2},
      {"FILEPASS after other records", encrypted, u"Workbook", -3},
      {"no workbook stream", Workbook({}, {}), u"Other", 0},
      {"stream named Book", Workbook({}, {{"S", {}}}), u"Book", 1},
      {"no BOF at all", Bytes(2000, 0x11), u"Workbook", 0},
  };
  for (const Case& c : cases) {
    // A new reader for each case keeps one result from depending on the case before.
    ToBIFFReader fresh;
    CompoundWrite(Path("case.xls"), c.stream, c.name);
    EXPECT_EQ(fresh.Open(Path("case.xls")), c.expected) << c.what;
  }
  ToBIFFReader missing;
  EXPECT_EQ(missing.Open(Path("none.xls")), 0);
  FileWrite(Path("text.xls"), Bytes{'a', ',', 'b', '\n'});
  EXPECT_EQ(missing.Open(Path("text.xls")), 0);
}

TEST_F(Reader, BofFurtherOnIsTheBaseOfSheetPositions) {
  // The sheet positions inside the book count from its own BOF. With 1024 bytes in front, a sheet
  // entered at p lies at 1024 + p in the stream.
  Bytes stream(1024, 0);
  const Bytes book = Workbook({}, {{"Late", Number(9, 2, 0, 7.0)}});
  stream.insert(stream.end(), book.begin(), book.end());
  ASSERT_EQ(OpenStream(stream), 1);
  EXPECT_EQ(reader_.SheetRowCountGet(0), 10u);
  EXPECT_EQ(reader_.SheetColCountGet(0), 3u);
  ASSERT_TRUE(reader_.SheetSelect(0));
  uint32_t format = 0;
  EXPECT_EQ(reader_.CellNumberGet(9, 2, &format), 7.0);
  EXPECT_EQ(reader_.CellTypeGet(0, 0), xls::eBiffEmpty);
}

TEST_F(Reader, CopyLivesInTheHostTemporaryFolderUntilClose) {
  CompoundWrite(Path("book.xls"), Workbook({}, {}));
  // Counted after the workbook is written, so the one file more is the reader's copy.
  const size_t before = FileCount();
  ASSERT_EQ(reader_.Open(Path("book.xls")), 1);
  EXPECT_EQ(FileCount(), before + 1);
  bool prefixed = false;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    // A search from the end that may start only at 0 is a prefix test; "book.xls" itself does not
    // match.
    prefixed = prefixed || e.path().filename().string().rfind("XLS", 0) == 0;
  }
  EXPECT_TRUE(prefixed);
  reader_.Close();
  EXPECT_EQ(FileCount(), before);
}

TEST_F(Reader, DateModeMovesDatesAndCloseForgetsIt) {
  const Bytes cells = Cat({Number(0, 0, 1, 100.0), Number(1, 0, 0, 100.0)});
  Bytes mode;
  // DATEMODE 1 selects the 1904 date system, whose day numbers run 1462 behind the 1900 system.
  Put16(mode, 1);
  ASSERT_EQ(OpenStream(Workbook(Cat({Xf(0), Xf(14)}), {{"S", cells}}, Record(0x0022, mode))), 1);
  EXPECT_EQ(reader_.DayOffsetGet(), 1462.0);
  ASSERT_TRUE(reader_.SheetSelect(0));
  uint32_t format = 0;
  // 100 + 1462 = 1562: the reader moves the value as it hands it out, and XF 1 with format 14
  // makes the cell a date.
  EXPECT_EQ(reader_.CellNumberGet(0, 0, &format), 1562.0);
  EXPECT_EQ(reader_.CellNumberGet(1, 0, &format), 100.0);  // not a date: unmoved
  // The same reader on a workbook without DATEMODE: 1900 system.
  ASSERT_EQ(OpenStream(Workbook(Cat({Xf(0), Xf(14)}), {{"S", cells}})), 1);
  EXPECT_EQ(reader_.DayOffsetGet(), 0.0);
  ASSERT_TRUE(reader_.SheetSelect(0));
  EXPECT_EQ(reader_.CellNumberGet(0, 0, &format), 100.0);
}

// The type of a cell follows from its format alone, as the value is 5.0 throughout. Letters in
// quotes, after a backslash or in a colour name make no date, so the d of [Red] does not count,
// while [h] does. Capitals count like small letters, and an index without a FORMAT record, such as
// 170, stays a number.
TEST_F(Reader, NumberFormatsDecideDateCells) {
  struct Case {
    uint16_t formatIndex;
    const char* formatText;  // null: a built-in format
    uint32_t type;
  } cases[] = {
      {14, nullptr, xls::eBiffDate},       {40, nullptr, xls::eBiffNumber},      {45, nullptr, xls::eBiffDate},
      {48, nullptr, xls::eBiffNumber},     {2, nullptr, xls::eBiffNumber},       {164, "yyyy-mm-dd", xls::eBiffDate},
      {164, "0.00", xls::eBiffNumber},     {164, "0.0\"ms\"", xls::eBiffNumber}, {164, "0.00 \\s", xls::eBiffNumber},
      {164, "[Red]0.0", xls::eBiffNumber}, {164, "[h]:mm", xls::eBiffDate},      {164, "YYYY-MM-DD", xls::eBiffDate},
      {164, "General", xls::eBiffNumber},  {170, nullptr, xls::eBiffNumber},
  };
  for (const Case& c : cases) {
    // The cell uses XF 0, so the format under test is the one it gets.
    const Bytes globals = Cat({Xf(c.formatIndex), c.formatText ? Format(164, c.formatText) : Bytes{}});
    ASSERT_EQ(OpenStream(Workbook(globals, {{"S", Number(0, 0, 0, 5.0)}})), 1);
    ASSERT_TRUE(reader_.SheetSelect(0));
    EXPECT_EQ(static_cast<uint32_t>(reader_.CellTypeGet(0, 0)), c.type)
        << c.formatIndex << " " << (c.formatText ? c.formatText : "");
  }
}

TEST_F(Reader, RkValuesDecode) {
  // Bit 0 divides by 100 and bit 1 marks a signed 30-bit integer; without bit 1 the upper 30 bits
  // are the top of a double. So 0xFFFFFFFE shifted right by two is -1, 0x7FFFFFFE is 536870911,
  // and 0x405EC001 is 123 / 100.
  const struct {
    uint32_t rk;
    double value;
  } cases[] = {{2, 0.0}, {6, 1.0}, {7, 0.01}, {0x3FF00000, 1.0}, {0x3FF00001, 0.01}, {0xFFFFFFFE, -1.0},
               {0x7FFFFFFE, 536870911.0}, {0x405EC000, 123.0}, {0x405EC001, 1.23}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(xls::RkDecode(c.rk), c.value) << std::hex << c.rk;
}

TEST_F(Reader, SharedStringsContinueOverRecords) {
  // "abcdef" 8-bit, cut after "abc": continues 16-bit; then "WXYZ"
  // 16-bit cut after "WX": continues 8-bit; a rich string with three runs;
  // a string with phonetic data; then one over three CONTINUE records.
  Bytes sst;
  Put32(sst, 6);
  Put32(sst, 6);
  // A string starts with its length in characters, not bytes, then an option byte whose bit 0
  // means 16-bit characters.
  Put16(sst, 6);
  sst.push_back(0);
  PutText8(sst, "abc");
  // When the cut falls inside the characters, the next record begins with a fresh option byte, and
  // the rest may change its width. Taken for a character, this byte would shift the strings that
  // follow.
  Bytes c1 = {1};
  for (char ch : std::string("def")) Put16(c1, static_cast<uint8_t>(ch));
  Put16(c1, 4);
  c1.push_back(1);
  for (char ch : std::string("WX")) Put16(c1, static_cast<uint8_t>(ch));
  Bytes c2 = {0};
  PutText8(c2, "YZ");
  Put16(c2, 4);
  // Bit 0x08 announces formatting runs: their count stands before the characters, and 3 runs of 4
  // bytes follow them. The 12 bytes must be skipped to reach the next string.
  c2.push_back(0x08);
  Put16(c2, 3);
  PutText8(c2, "rich");
  c2.insert(c2.end(), 12, 0xEE);
  Put16(c2, 3);
  // Bit 0x04 announces phonetic data: a 32-bit size before the characters and that many bytes
  // after them, here 5.
  c2.push_back(0x04);
  Put32(c2, 5);
  PutText8(c2, "jap");
  c2.insert(c2.end(), 5, 0xDD);
  Put16(c2, 9);
  c2.push_back(0);
  PutText8(c2, "012");
  // Each continued piece has its own option byte, so the nine characters arrive as three times
  // three with a byte to drop in between.
  Bytes c3 = {0};
  PutText8(c3, "345");
  Bytes c4 = {0};
  PutText8(c4, "678");
  Put16(c4, 4);
  c4.push_back(0);
  PutText8(c4, "last");
  const Bytes globals = Cat({Record(0x00FC, sst), Record(0x003C, c1), Record(0x003C, c2), Record(0x003C, c3),
                             Record(0x003C, c4)});
  // Seven labels for six strings: the last one points past the table.
  ASSERT_EQ(OpenStream(Workbook(globals, {{"S", Labels(7)}})), 1);
  EXPECT_EQ(reader_.SharedStringsGet(),
            (std::vector<std::string>{"abcdef", "WXYZ", "rich", "jap", "012345678", "last"}));
  // A cell that refers to a string past the table is a damaged record.
  EXPECT_EQ(Column0(), (std::vector<std::string>{"abcdef", "WXYZ", "rich", "jap", "012345678", "last"}));
  // Damage rows count from 1, so the label in record row 6 is reported as 7.
  EXPECT_EQ(reader_.SheetDamageGet(0).row, 7);
}

TEST_F(Reader, SharedStringCutWithoutContinueKeepsTheStringsBeforeAndBreaksTheSheetAtItsCell) {
  Bytes sst;
  // Three strings are announced but two are whole. The label for the third then has nothing to
  // refer to and is damaged in its own row.
  Put32(sst, 3);
  Put32(sst, 3);
  const Bytes one = String16("one"), two = String16("two");
  sst.insert(sst.end(), one.begin(), one.end());
  sst.insert(sst.end(), two.begin(), two.end());
  Put16(sst, 50);  // 50 characters announced, 4 present
  sst.push_back(0);
  PutText8(sst, "thre");
  ASSERT_EQ(OpenStream(Workbook(Record(0x00FC, sst), {{"S", Labels(3)}})), 1);
  EXPECT_EQ(Column0(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(reader_.SheetDamageGet(0).row, 3);
}

TEST_F(Reader, MulRkWhosePairsDisagreeWithItsLastColumnIsDamaged) {
  // Two pairs from column 0 end at column 1, which contradicts the 200 at the end. Believing it
  // would give the sheet 201 columns.
  Bytes mulrk;
  Put16(mulrk, 0);
  Put16(mulrk, 0);
  Put16(mulrk, 0);
  Put32(mulrk, 6);
  Put16(mulrk, 0);
  Put32(mulrk, 6);
  Put16(mulrk, 200);  // claims columns 0 to 200
  ASSERT_EQ(OpenStream(Workbook(Xf(0), {{"S", Cat({Number(0, 3, 0, 1.0), Record(0x00BD, mulrk)})}})), 1);
  EXPECT_EQ(reader_.SheetColCountGet(0), 4u);  // the NUMBER before it
  // The NUMBER and the MULRK share row 0: the cell stays although its row is reported as damaged.
  EXPECT_EQ(reader_.SheetDamageGet(0).row, 1);
}

TEST_F(Reader, FarCellsCostOnlyTheCellsPresent) {
  // The first cell is the last corner of a sheet, 65536 by 256. Laying out the full grid would
  // mean 16,777,216 places for the two cells that count.
  const Bytes cells = Cat({Number(65535, 255, 0, 1.0), Number(0, 300, 0, 2.0), Number(3, 1, 0, 3.0)});
  ASSERT_EQ(OpenStream(Workbook(Xf(0), {{"S", cells}})), 1);
  EXPECT_EQ(reader_.SheetRowCountGet(0), 65536u);
  EXPECT_EQ(reader_.SheetColCountGet(0), 256u);  // column 300 lies beyond a sheet
  // A cell beyond the last column is counted and passed over; the walk goes on to the cell after
  // it.
  EXPECT_EQ(reader_.SheetDamageGet(0).cellsBeyond, 1u);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(reader_.SheetSelect(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(reader_.LaidOutCells().size(), 2u);
  uint32_t format = 0;
  EXPECT_EQ(reader_.CellNumberGet(65535, 255, &format), 1.0);
  EXPECT_EQ(reader_.CellTypeGet(65534, 255), xls::eBiffEmpty);
}

TEST_F(Reader, FormulaTextsAfterSharedArrayAndTableRecords) {
  // The pending text belongs to row 0, column 0, so the reader has to remember that cell until the
  // STRING comes.
  Bytes formula;
  for (int i = 0; i < 3; ++i) Put16(formula, 0);
  formula.insert(formula.end(), {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
  formula.insert(formula.end(), 8, 0);
  const Bytes numeric = [] {
    Bytes f;
    Put16(f, 2);
    Put16(f, 0);
    Put16(f, 0);
    PutDouble(f, 42.5);
    f.insert(f.end(), 8, 0);
    return f;
  }();
  // SHRFMLA, ARRAY and TABLE records may stand between a formula and its STRING. None of them may
  // drop the pending cell.
  const Bytes cells = Cat({Record(0x0006, formula), Record(0x04BC, Bytes(10, 0)), Record(0x0221, Bytes(14, 0)),
                           Record(0x0236, Bytes(16, 0)), Record(0x0207, String16("array text")),
                           Record(0x0006, numeric), Number(3, 0, 0, 9.0)});
  ASSERT_EQ(OpenStream(Workbook(Xf(0), {{"S", cells}})), 1);
  // Row 1 has no cell and rows 2 and 3 hold numbers, whose text is empty here; their values are
  // checked below.
  EXPECT_EQ(Column0(), (std::vector<std::string>{"array text", "", "", ""}));
  uint32_t format = 0;
  EXPECT_EQ(reader_.CellNumberGet(2, 0, &format), 42.5);
  EXPECT_EQ(reader_.CellNumberGet(3, 0, &format), 9.0);
}

TEST_F(Reader, EmbeddedChartAddsNoCells) {
  // A chart is a substream with its own BOF and EOF inside the sheet. Its EOF must not end the
  // sheet, and its NUMBER in row 7 would otherwise make eight rows.
  const Bytes chart = Cat({Bof(0x0020), Number(7, 7, 0, 99.0), Eof()});
  const Bytes cells = Cat({Number(0, 0, 0, 1.0), chart, Number(1, 0, 0, 2.0)});
  ASSERT_EQ(OpenStream(Workbook(Xf(0), {{"S", cells}})), 1);
  EXPECT_EQ(reader_.SheetRowCountGet(0), 2u);
  EXPECT_EQ(reader_.SheetColCountGet(0), 1u);
}

TEST_F(Reader, RecordRunningPastTheStreamEndsTheWalk) {
  Bytes stream = Workbook(Xf(0), {{"S", Cat({Number(0, 0, 0, 1.0), Number(1, 0, 0, 2.0)})}});
  // Twelve bytes are the 4 of the EOF and the last 8 of the NUMBER's 18. The header still
  // announces the full body, so the record runs past the end and is not read.
  stream.erase(stream.end() - 12, stream.end());  // EOF gone, the second NUMBER cut
  ASSERT_EQ(OpenStream(stream), 1);
  EXPECT_EQ(reader_.SheetRowCountGet(0), 1u);
}

// Records that are not what their kind holds end the sheet's walk at
// their row; the cells before them stay. Number cells of rows 1 and 2
// stand before each damaged record, one of row 9 after it.
TEST_F(Reader, DamagedRecordsBreakTheSheetAtTheirRow) {
  // Makes a cell record in column 0 with XF 0 and pads it with zeros to the wanted body length, so
  // that the length alone is wrong.
  const auto cell = [](uint16_t id, uint16_t row, size_t length) {
    Bytes b;
    Put16(b, row);
    Put16(b, 0);
    Put16(b, 0);
    b.resize(length, 0);
    return Record(id, b);
  };
  // A complete formula record with a text result. In the test a NUMBER follows it where the STRING
  // should stand.
  const Bytes stringResult = [] {
    Bytes f;
    Put16(f, 2);
    Put16(f, 0);
    Put16(f, 0);
    f.insert(f.end(), {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});  // a text result
    f.insert(f.end(), 8, 0);
    return f;
  }();
  Bytes numberHoldingEof;
  for (uint16_t v : {2, 0, 0}) Put16(numberHoldingEof, v);
  PutDouble(numberHoldingEof, 3.0);
  // A NUMBER body is 14 bytes; these 4 more look like an EOF record to a walk that trusts the
  // fixed size instead of the length in the header.
  numberHoldingEof.insert(numberHoldingEof.end(), {0x0A, 0x00, 0x00, 0x00});
  const Bytes mulrk = [] {
    Bytes b;
    for (uint16_t v : {2, 0, 0}) Put16(b, v);
    Put32(b, 6);
    Put16(b, 1);  // one pair, but columns 0 to 1
    return Record(0x00BD, b);
  }();
  const Bytes oneString = Record(0x00FC, Sst({String16("a")}));
  const Bytes reserved = [] {
    Bytes s = String16("Name");
    // Byte 2 is the option byte, after the two length bytes. 0xFC sets bits that have no meaning
    // besides the known 0x04 and 0x08.
    s[2] = 0xFC;
    return Record(0x00FC, Cat({Bytes{1, 0, 0, 0, 1, 0, 0, 0}, s}));
  }();
  const Bytes phoneticPast = [] {
    Bytes s;
    Put32(s, 2);
    Put32(s, 2);
    Put16(s, 3);
    s.push_back(0x04);
    // Claims 2147483647 bytes of phonetic data where the three characters are the last in the
    // table. Adding such a size to a position must not wrap around.
    Put32(s, 0x7FFFFFFF);
    PutText8(s, "abc");
    return Record(0x00FC, s);
  }();
  // The row counts from 1: a damaged record in record row 2 gives 3. An EOF has no row of its own,
  // so the last row read, 2, is expected.
  const struct {
    const char* what;
    Bytes globals;
    Bytes damaged;
    int32_t row;
  } cases[] = {
      {"an EOF with a body", {}, Record(0x000A, Bytes(14, 0)), 2},
      {"a NUMBER of 18 bytes holding an EOF", {}, Record(0x0203, numberHoldingEof), 3},
      {"a NUMBER of 13 bytes", {}, cell(0x0203, 2, 13), 3},
      {"an RK of 12 bytes", {}, cell(0x027E, 2, 12), 3},
      {"a LABELSST of 14 bytes", oneString, cell(0x00FD, 2, 14), 3},
      {"a BLANK of 8 bytes", {}, cell(0x0201, 2, 8), 3},
      {"a BOOLERR of 7 bytes", {}, cell(0x0205, 2, 7), 3},
      {"a MULRK whose pairs end before its last column", {}, mulrk, 3},
      {"a text formula without its STRING", {}, Record(0x0006, stringResult), 3},
      {"a LABELSST past the table", oneString, LabelSst(2, 0, 1), 3},
      {"a shared string with reserved option bits", reserved, LabelSst(2, 0, 0), 3},
      {"a shared string whose phonetic data run past the table", phoneticPast, LabelSst(2, 0, 0), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes cells = Cat({Number(0, 0, 0, 1.0), Number(1, 0, 0, 2.0), c.damaged, Number(8, 0, 0, 9.0)});
    ASSERT_EQ(OpenStream(Workbook(Cat({Xf(0), c.globals}), {{"S", cells}})), 1);
    EXPECT_EQ(reader_.SheetDamageGet(0).row, c.row);
    // Two rows, not nine: the NUMBER in row 8 after the damage is never taken in.
    EXPECT_EQ(reader_.SheetRowCountGet(0), 2u);
  }
  // A BOOLERR of LibreOffice's 9 bytes is whole.
  ASSERT_EQ(OpenStream(Workbook(Xf(0), {{"S", Cat({cell(0x0205, 0, 9), Number(1, 0, 0, 2.0)})}})), 1);
  EXPECT_FALSE(reader_.SheetDamageGet(0).Any());
  EXPECT_EQ(reader_.SheetRowCountGet(0), 2u);
}

// Sheet entries that do not parse, or whose position is no sheet's BOF
// (inside another sheet's records), keep their place in the list and
// read no cells.
TEST_F(Reader, SheetEntriesThatAreNoSheetReadNoCells) {
  const Bytes cells = Cat({Number(0, 0, 0, 1.0), Number(1, 0, 0, 2.0)});
  Bytes stream = Workbook(Xf(0), {{"A", cells}, {"B", cells}, {"C", cells}});
  // B's name runs past its entry; C points at A's second NUMBER.
  const auto entry = [&](size_t k) {
    // Steps from record to record, 4 header bytes plus the length in bytes 2 and 3, and gives the
    // offset of the k-th BOUNDSHEET. The count goes up at a match only, and k must be below the
    // number of sheets, as nothing else ends the loop.
    size_t at = 0;
    for (size_t seen = 0;; at += 4 + (stream[at + 2] | (stream[at + 3] << 8))) {
      if (stream[at] == 0x85 && stream[at + 1] == 0x00 && seen++ == k) return at;
    }
  };
  // After the 4-byte header come the position (4 bytes) and two option bytes, then the name's
  // length. 40 characters are more than the entry holds.
  stream[entry(1) + 4 + 6] = 40;
  uint32_t a = 0;
  std::memcpy(&a, &stream[entry(0) + 4], 4);
  // A's BOF record takes 20 bytes and its first NUMBER 18, so the sum is the start of the second
  // NUMBER: a valid record, but no BOF.
  const uint32_t intoA = a + 20 + 18;
  std::memcpy(&stream[entry(2) + 4], &intoA, 4);
  ASSERT_EQ(OpenStream(stream), 1);
  ASSERT_EQ(reader_.SheetCountGet(), 3);
  EXPECT_FALSE(reader_.SheetDamageGet(0).Any());
  EXPECT_EQ(reader_.SheetRowCountGet(0), 2u);
  for (int32_t n : {1, 2}) {
    EXPECT_TRUE(reader_.SheetDamageGet(n).entry) << n;
    EXPECT_EQ(reader_.SheetRowCountGet(n), 0u) << n;
  }
  std::string name = "?";
  reader_.SheetNameGet(1, name);
  // The name that could not be parsed is handed out as empty, replacing the old text.
  EXPECT_EQ(name, "");
}

TEST_F(Reader, GlobalsTextsAndFormatLists) {
  Bytes access = String16("Ann Author");
  // The padding follows the announced ten characters and must not reach the author text.
  access.insert(access.end(), 20, ' ');
  const Bytes globals = Cat({Record(0x005C, access), Format(164, "0.000"), Format(170, "yyyy")});
  CompoundWrite(Path("book.xls"), Workbook(globals, {}));
  // Only Open is called: the texts and format lists checked here do not need Load. The backslash
  // is where the title is split from the path.
  ASSERT_EQ(reader_.Open(dir_ + "\\book.xls"), 1);
  std::string text = "unchanged";
  reader_.FileTitleGet(text);
  EXPECT_EQ(text, "book.xls");
  reader_.WorkbookPathGet(text);
  EXPECT_EQ(text, dir_ + "\\book.xls");
  reader_.AuthorGet(text);
  EXPECT_EQ(text, "Ann Author");
  reader_.FileDateGet(text);
  // The date of the file varies, so its shape is checked: ten characters with a dot after the
  // second.
  EXPECT_EQ(text.size(), 10u);
  EXPECT_EQ(text[2], '.');
  std::vector<std::string> texts;
  std::vector<uint16_t> ids;
  reader_.FormatTextsCopy(texts);
  reader_.FormatIdsCopy(ids);
  EXPECT_EQ(texts, (std::vector<std::string>{"0.000", "yyyy"}));
  EXPECT_EQ(ids, (std::vector<uint16_t>{164, 170}));
  // The position counts from 0 in the order of the FORMAT records. Built-in 14 has no record here
  // and gives -1, as does an index that is not listed.
  EXPECT_EQ(reader_.FormatPositionFind(170), 1);
  EXPECT_EQ(reader_.FormatPositionFind(14), -1);
  EXPECT_EQ(reader_.FormatPositionFind(171), -1);
  reader_.SheetNameGet(0, text);
  EXPECT_EQ(text.size(), 10u);  // no sheet 0: unchanged
}

class BrokenCompound : public Reader {};

TEST_F(BrokenCompound, CutFileAndFatLoopAreRefusedQuickly) {
  Bytes big;
  // 2000 records of 18 bytes make 36000, far above the 4096 below which a stream goes into the
  // mini stream. The workbook thus has its own chain in the FAT.
  for (uint32_t r = 0; r < 2000; ++r) {
    const Bytes n = Number(static_cast<uint16_t>(r), 0, 0, r);
    big.insert(big.end(), n.begin(), n.end());
  }
  CompoundWrite(Path("good.xls"), Workbook(Xf(0), {{"S", big}}));
  const Bytes good = FileRead(Path("good.xls"));
  ASSERT_GT(good.size(), 8192u);
  // Cut in half.
  FileWrite(Path("cut.xls"), Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2)));
  // The stream's first sector chained to itself.
  Bytes loop = good;
  // The header holds the first FAT sector at 0x4C and the first directory sector at 0x30. Sector n
  // begins at (n + 1) * 512, as the header fills the first 512 bytes.
  const uint32_t fatSector = *reinterpret_cast<const uint32_t*>(&loop[0x4C]);
  const uint32_t dirSector = *reinterpret_cast<const uint32_t*>(&loop[0x30]);
  uint32_t start = 0xFFFFFFFF;
  for (uint32_t e = 0; e < 4; ++e) {
    // A directory sector holds four entries of 128 bytes. The name stands first, byte 66 is 2 for
    // a stream, and the start sector is at 0x74.
    const uint8_t* entry = &loop[(dirSector + 1) * 512 + e * 128];
    if (entry[0] == 'W' && entry[66] == 2) start = *reinterpret_cast<const uint32_t*>(entry + 0x74);
  }
  // Without a start sector the writes below would land outside the buffer.
  ASSERT_NE(start, 0xFFFFFFFFu);
  // A FAT entry holds the number of the next sector; pointing to itself, the chain never ends
  // unless the reader limits its length.
  std::memcpy(&loop[(fatSector + 1) * 512 + start * 4], &start, 4);
  FileWrite(Path("loop.xls"), loop);
  // A sector number beyond the file.
  Bytes outside = good;
  // This sector would begin more than 8 GB into the file, so the position must be checked against
  // the file size before reading.
  const uint32_t far = 0x00FFFFF0;
  std::memcpy(&outside[(fatSector + 1) * 512 + start * 4], &far, 4);
  FileWrite(Path("outside.xls"), outside);
  for (const char* name : {"cut.xls", "loop.xls", "outside.xls"}) {
    ToBIFFReader fresh;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(fresh.Open(Path(name)), 0) << name;
    // The time limit catches a reader that follows the loop for long before it gives up.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << name;
  }
}

}  // namespace
