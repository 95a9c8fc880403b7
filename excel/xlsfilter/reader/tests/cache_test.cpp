// The workbook cache and its singleton on crafted workbooks: what Fill
// stores, sheet selection, reads outside the sheet, the schema file.
#include "biffreader.h"
#include "readertestutil.h"
#include "xlscache.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace readertest;
using xls::ToCashDB;
using xls::ToCashDBSingleton;

// Runs crafted workbook streams through the reader and the cache, then checks what the cache gives
// back. The fixture writes a stream into a compound file, initializes the singleton, opens and
// loads a reader and hands it to Fill; the tests then select a sheet and read its cells. All of
// them share the one singleton instance, so each test initializes or resets it before use. Cell
// records count rows and columns from 0 while the cache counts from 1: a record at (0, 0) is read
// back as (1, 1).
class Cache : public ReaderFixture {
 protected:
  // A fresh cache filled from the workbook stream.
  ToCashDB& Filled(const Bytes& stream) {
    CompoundWrite(Path("book.xls"), stream);
    // Empties whatever an earlier test left in the shared cache.
    ToCashDBSingleton::Initialize();
    xls::ToBIFFReader reader;
    // EXPECT rather than ASSERT, because the fatal form needs a function that returns void.
    EXPECT_EQ(reader.Open(dir_ + "\\book.xls"), 1);
    reader.Load();
    ToCashDB& cache = ToCashDBSingleton::CashDBGet();
    // The reader is a local that ends with this function, so every later read through the returned
    // reference has to be served by the cache alone.
    EXPECT_TRUE(cache.Fill(reader));
    return cache;
  }
};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Both leading counts get the number of strings, though SstRead skips these eight bytes and goes
// by the strings themselves. No CONTINUE records are made, so the strings must fit into one
// record.
Bytes SstOf(const std::vector<std::string>& strings) {
  Bytes b;
  Put32(b, static_cast<uint32_t>(strings.size()));
  Put32(b, static_cast<uint32_t>(strings.size()));
  for (const std::string& s : strings) {
    const Bytes one = String16(s);
    b.insert(b.end(), one.begin(), one.end());
  }
  return Record(0x00FC, b);
}

TEST_F(Cache, FillStoresFileFactsSheetsAndCells) {
  Bytes access = String16("Writer");
  // Cells name an XF by its position in this list, not a format: XF 0 has format 0, XF 1 has
  // format 14 (a built-in date) and XF 2 has format 2. Number(1, 0, 1, 36526.0) therefore becomes
  // a date cell.
  const Bytes globals = Cat({Record(0x005C, access), Xf(0), Xf(14), Xf(2), SstOf({"alpha"})});
  const Bytes cells = Cat({Number(0, 0, 2, 1.5), Number(1, 0, 1, 36526.0), LabelSst(2, 1, 0),
                           Number(3, 1, 0, std::numeric_limits<double>::quiet_NaN()),
                           Number(4, 1, 0, std::numeric_limits<double>::infinity())});
  ToCashDB& cache = Filled(Workbook(globals, {{"Data", cells}, {"Empty", {}}, {"2", Number(0, 0, 0, 3.0)}}));
  EXPECT_EQ(cache.ConnectedGet(), 1);
  std::string text;
  cache.FilePathGet(text);
  EXPECT_EQ(text, dir_ + "\\book.xls");
  cache.FileNameGet(text);
  EXPECT_EQ(text, "book.xls");
  cache.AuthorGet(text);
  EXPECT_EQ(text, "Writer");
  cache.DateGet(text);
  // Only the length is compared, so the test does not depend on the day it runs.
  EXPECT_EQ(text.size(), 10u);
  ASSERT_EQ(cache.SheetCountGet(), 3);
  cache.SheetSelect(1);
  cache.SheetNameGet(text);
  EXPECT_EQ(text, "Data");
  // The two cells that are not finite still count towards the size: the last record has row 4,
  // which gives 5 rows.
  EXPECT_EQ(cache.RowsCountGet(), 5);
  EXPECT_EQ(cache.ColCountGet(), 2);
  // The type stands in the top byte and the format index below it: a number is 1, a date is 2.
  EXPECT_EQ(cache.CellTypeFormatGet(1, 1), (1u << 24) + 2u);
  EXPECT_EQ(cache.CellNumberGet(1, 1), 1.5);
  EXPECT_EQ(cache.CellTypeFormatGet(2, 1), (2u << 24) + 14u);
  EXPECT_EQ(cache.CellValueGet(2, 1), 36526.0);
  EXPECT_EQ(cache.CellTypeGet(3, 2), xls::eCellText);
  cache.CellStringGet(3, 2, text);
  EXPECT_EQ(text, "alpha");
  // Not finite: empty, nothing stored.
  EXPECT_EQ(cache.CellTypeGet(4, 2), xls::eCellEmpty);
  EXPECT_EQ(cache.CellTypeGet(5, 2), xls::eCellEmpty);
  EXPECT_EQ(cache.CellNumberGet(4, 2), 0.0);
  // Outside the sheet.
  EXPECT_EQ(cache.CellTypeGet(1, 2), xls::eCellEmpty);
  EXPECT_EQ(cache.CellTypeGet(99, 1), xls::eCellEmpty);
  // Column 0 lies before the first column and column 3 past the last of the two.
  EXPECT_EQ(cache.CellTypeGet(1, 0), xls::eCellEmpty);
  EXPECT_EQ(cache.CellTypeGet(1, 3), xls::eCellEmpty);
  EXPECT_EQ(cache.CellNumberGet(1, 3), 0.0);
  // A read that finds no text leaves the caller's string alone; the preset value shows it.
  text = "kept";
  cache.CellStringGet(1, 3, text);
  EXPECT_EQ(text, "kept");
  // The empty sheet.
  cache.SheetSelect(2);
  EXPECT_EQ(cache.RowsCountGet(), 0);
  EXPECT_EQ(cache.ColCountGet(), 0);
  EXPECT_EQ(cache.CellTypeGet(1, 1), xls::eCellEmpty);
}

TEST_F(Cache, FillClosesTheReader) {
  CompoundWrite(Path("book.xls"), Workbook(Xf(0), {{"S", Number(0, 0, 0, 1.0)}}));
  ToCashDBSingleton::Initialize();
  xls::ToBIFFReader reader;
  // Counted after Initialize, so that only the file the reader opens makes a difference.
  const size_t before = FileCount();
  ASSERT_EQ(reader.Open(Path("book.xls")), 1);
  reader.Load();
  EXPECT_EQ(FileCount(), before + 1);
  ASSERT_TRUE(ToCashDBSingleton::CashDBGet().Fill(reader));
  // The reader is still in scope here, so it is Fill and not the destructor that let go of the
  // file and the sheets.
  EXPECT_EQ(FileCount(), before);
  EXPECT_EQ(reader.SheetCountGet(), 0);
}

// A long column mixing numbers, texts and empty rows (more cells than the
// cache writes at a time), one with a cell every third row and one with a
// cell in every row: each cell reads back with its own type, value and
// text whatever the order of the reads.
TEST_F(Cache, LongMixedColumnsReadBackInAnyOrder) {
  constexpr uint16_t kRows = 9000;
  // The empty rows win where both rules match: row 38 has 38 % 11 == 5 and 38 % 7 == 3 and stays
  // empty.
  const auto kind = [](uint16_t r) { return r % 11 == 5 ? 0 : r % 7 == 3 ? 2 : 1; };  // 0 empty, 1 number, 2 text
  Bytes cells;
  const auto add = [&](const Bytes& record) { cells.insert(cells.end(), record.begin(), record.end()); };
  for (uint16_t r = 0; r < kRows; ++r) {
    if (kind(r) == 1) add(Number(r, 0, 0, r * 0.5));
    if (kind(r) == 2) add(LabelSst(r, 0, r % 2));
    if (r % 3 == 0) add(Number(r, 1, 0, -1.0 * r));
    add(Number(r, 2, 0, r + 0.25));
  }
  add(LabelSst(kRows, 0, kRows % 2));  // the long column ends in a text
  ToCashDB& cache = Filled(Workbook(Cat({Xf(0), SstOf({"even", "odd"})}), {{"S", cells}}));
  cache.SheetSelect(1);
  const auto check = [&](int32_t row) {
    // Back to the record's row. Row 9001 gives r = 9000, which has the closing text in the first
    // column and nothing in the others; rows 0 and 9002 are outside the sheet.
    const int32_t r = row - 1;
    const bool cells = r >= 0 && r < kRows;  // rows of cells in every column
    const int k = r == kRows ? 2 : cells ? kind(static_cast<uint16_t>(r)) : 0;
    const uint32_t types[] = {xls::eCellEmpty, xls::eCellNumber, xls::eCellText};
    EXPECT_EQ(cache.CellTypeGet(row, 1), types[k]) << row;
    EXPECT_EQ(cache.CellNumberGet(row, 1), k == 1 ? r * 0.5 : 0.0) << row;
    std::string text = "kept";
    cache.CellStringGet(row, 1, text);
    EXPECT_EQ(text, k == 2 ? (r % 2 ? "odd" : "even") : "kept") << row;
    EXPECT_EQ(cache.CellTypeGet(row, 2), cells && r % 3 == 0 ? xls::eCellNumber : xls::eCellEmpty) << row;
    EXPECT_EQ(cache.CellNumberGet(row, 2), cells && r % 3 == 0 ? -1.0 * r : 0.0) << row;
    EXPECT_EQ(cache.CellTypeGet(row, 3), cells ? xls::eCellNumber : xls::eCellEmpty) << row;
    EXPECT_EQ(cache.CellNumberGet(row, 3), cells ? r + 0.25 : 0.0) << row;
  };
  for (int32_t row = 1; row <= kRows + 1; ++row) check(row);
  // Backwards in steps of three, from 9001 down to exactly 1.
  for (int32_t row = kRows + 1; row >= 1; row -= 3) check(row);
  // Jumps both ways, around multiples of 4096 and past either end of the sheet.
  for (int32_t row : {4097, 1, 8193, 8192, 4096, 4098, 9001, 9002, 0, 2}) check(row);
}

TEST_F(Cache, SheetsSelectByNameOrNumber) {
  ToCashDB& cache = Filled(Workbook(Xf(0), {{"First", Number(0, 0, 0, 1.0)}, {"Second", Number(0, 0, 0, 2.0)},
                                            {"3rd", Number(0, 0, 0, 3.0)}}));
  EXPECT_TRUE(cache.SheetSelectByName("Second"));
  EXPECT_EQ(cache.CellNumberGet(1, 1), 2.0);
  // No sheet is called "1", so the text is taken as a sheet number.
  EXPECT_TRUE(cache.SheetSelectByName("1"));
  EXPECT_EQ(cache.CellNumberGet(1, 1), 1.0);
  EXPECT_FALSE(cache.SheetSelectByName("second"));  // names compare with case
  EXPECT_FALSE(cache.SheetSelectByName("9"));
  // The two failed selections left the first sheet selected.
  EXPECT_EQ(cache.SheetSelectedGet(), 1);
  EXPECT_EQ(cache.SheetIndexGet("3rd"), 3);
  // "3rd" matched as a name, "3" matches none and counts as a number; looking up an index does not
  // change the selection.
  EXPECT_EQ(cache.SheetIndexGet("3"), 3);
  EXPECT_EQ(cache.SheetIndexGet("none"), 0);
  EXPECT_EQ(cache.SheetSelectedGet(), 1);
}

TEST_F(Cache, SingletonInitializesOnceAndAgainOnRequest) {
  ToCashDB& cache = Filled(Workbook(Xf(0), {{"S", Number(0, 0, 0, 1.0)}}));
  // Cleared so that the flag can tell the two cases apart: the second holder leaves it false,
  // Initialize sets it again.
  ToCashDBSingleton::ReloadSet(false);
  {
    ToCashDBSingleton second;  // already initialized: the content stays
  }
  EXPECT_FALSE(ToCashDBSingleton::ReloadGet());
  EXPECT_EQ(cache.SheetCountGet(), 1);
  ToCashDBSingleton::Initialize();
  EXPECT_TRUE(ToCashDBSingleton::ReloadGet());
  // Read through the reference taken before Initialize, which relies on the instance staying in
  // place.
  EXPECT_EQ(cache.SheetCountGet(), 0);
}

TEST_F(Cache, MissingSchemaThrowsUntilItIsInPlace) {
  const std::string empty = hostsim::testdirs::UniqueTempDir("xlsschema");
  hostsim::SetDirectory(0, empty);
  ToCashDBSingleton::Reset();
  // Twice, since a failed construction must not leave the singleton marked as initialized.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      ToCashDBSingleton holder;
      ADD_FAILURE() << "no exception";
    } catch (const char* text) {
      EXPECT_STREQ(text, "ToCashDBSingleton constructor: Error! Cannot initialize CashDB");
    }
  }
  std::filesystem::copy_file(std::filesystem::path(hostsim::testdirs::BinDir()) / "xlsfilter_.exp",
                             std::filesystem::path(empty) / "xlsfilter_.exp");
  EXPECT_NO_THROW(ToCashDBSingleton{});
  // The temporary holder is gone by now; the instance outlives it.
  EXPECT_EQ(ToCashDBSingleton::CashDBGet().ConnectedGet(), 1);
  std::error_code ec;
  // The error_code form does not throw when the directory cannot be removed.
  std::filesystem::remove_all(empty, ec);
}

// The second call catches the exception itself to compare its code and flag, which EXPECT_THROW
// does not hand out.
TEST_F(Cache, AccessWithoutInstanceIsTheParserFailure) {
  EXPECT_THROW(xls::AttrTextSet(nullptr, "x", "FilePath"), xls::ToParserException);
  try {
    xls::AttrLongGet(nullptr, "RowsCount", 1);
  } catch (const xls::ToParserException& e) {
    EXPECT_EQ(e.code, 125);
    EXPECT_EQ(e.flag, 1);
  }
}

}  // namespace

namespace {

TEST_F(Cache, ASheetListedTwiceReadsItsCellsUnderBothNames) {
  // Sheet "B" is a second entry for the records of "A".
  Bytes stream = Workbook(Xf(0), {{"A", Cat({Number(0, 0, 0, 1.0), Number(65535, 2, 0, 2.0)})}, {"B", {}}});
  // The position fields of the two BOUNDSHEET records (9-byte bodies)
  // behind the BOF and the XF.
  const size_t first = Bof(0x0005).size() + Xf(0).size() + 4, second = first + 4 + 9;
  // Gives "B" the stream position of "A". Load then finds the position already listed and makes
  // "A" the source of the cells of "B". The 4 in the offsets skips a record header, and the 9-byte
  // body holds only for names of one letter.
  std::memcpy(stream.data() + second, stream.data() + first, 4);
  ToCashDB& cache = Filled(stream);
  ASSERT_EQ(cache.SheetCountGet(), 2);
  for (const char* name : {"A", "B"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(cache.SheetSelectByName(name));
    std::string sheet;
    cache.SheetNameGet(sheet);
    // The name stays the entry's own even though the cells come from the other sheet.
    EXPECT_EQ(sheet, name);
    EXPECT_EQ(cache.RowsCountGet(), 65536);
    EXPECT_EQ(cache.ColCountGet(), 3);
    EXPECT_EQ(cache.CellNumberGet(1, 1), 1.0);
    EXPECT_EQ(cache.CellNumberGet(65536, 3), 2.0);
    EXPECT_EQ(cache.CellTypeGet(65535, 3), xls::eCellEmpty);
    EXPECT_EQ(cache.CellTypeGet(2, 1), xls::eCellEmpty);
    EXPECT_EQ(cache.CellTypeGet(1, 2), xls::eCellEmpty);  // a column without cells
    // -1 means that no damaged row was met.
    EXPECT_EQ(cache.SheetBrokenRowGet(), -1);
  }
}

}  // namespace
