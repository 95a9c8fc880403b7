/*
 * Writes a BIFF8 workbook into a temporary compound file beside the target and renames it over the
 * target once complete. The constructor validates the sheets, writes the globals to "Workbook" and
 * opens one staging stream per sheet, so sheets may be filled in turns while the cells of each
 * come in row order. Cell calls move through blocks of 32 rows, and texts gather in one table for
 * the whole workbook. Finish writes that table and the sheet positions, appends the staging
 * streams and swaps the file in. A failed write sets failed_, after which the workbook can only be
 * discarded.
 */
#include <biff8/writer.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace BIFF {
namespace {

// STGM_CREATE lets StgCreateDocfile take over the empty file that StorageCreate has reserved;
// without it an existing file would be an error.
constexpr DWORD kStorageMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;  // 0x1012
// Longest accepted target path in bytes, folder included.
constexpr size_t kMaxFileName = 1023;
// The temporary's name is the target's name, cut to this, and a 16-character tail.
constexpr size_t kMaxTemporaryStem = 200;
// SheetOpen counts the blocks with a shift by 5, so the two have to change together.
constexpr uint32_t kRowsPerBlock = 32;
// A ROW record is 4 bytes of header and 16 of data. RowBlockFinish relies on this to find the
// second ROW of a block.
constexpr size_t kRowDumpSize = 20;
// 4 bytes of header and 14 of data. SheetOpen reserves this much behind the INDEX, so it must
// match what Finish writes there.
constexpr size_t kDimensionsDumpSize = 18;
constexpr size_t kCopyBuffer = 16384;

// Number formats of the workbook globals: index and code.
struct FormatEntry {
  uint16_t index;
  const char* code;
};
// Codes 5 to 8 have two sections, positive and negative; 41 to 44 have four, positive, negative,
// zero and text. The records go out in the order of this table.
const FormatEntry kFormats[] = {
    {5, "#,##0\\ \"$\";\\-#,##0\\ \"$\""},
    {6, "#,##0\\ \"$\";[Red]\\-#,##0\\ \"$\""},
    {7, "#,##0.00\\ \"$\";\\-#,##0.00\\ \"$\""},
    {8, "#,##0.00\\ \"$\";[Red]\\-#,##0.00\\ \"$\""},
    {42, "_-* #,##0\\ \"$\"_-;\\-* #,##0\\ \"$\"_-;_-* \"-\"\\ \"$\"_-;_-@_-"},
    {41, "_-* #,##0\\ _$_-;\\-* #,##0\\ _$_-;_-* \"-\"\\ _$_-;_-@_-"},
    {44, "_-* #,##0.00\\ \"$\"_-;\\-* #,##0.00\\ \"$\"_-;_-* \"-\"??\\ \"$\"_-;_-@_-"},
    {43, "_-* #,##0.00\\ _$_-;\\-* #,##0.00\\ _$_-;_-* \"-\"??\\ _$_-;_-@_-"},
};

// Cells refer to an XF by its position in the globals: one Normal XF and 14 style XFs come first,
// so numbers get 15 and date-time values 16. GlobalsWrite has to keep that order.
constexpr uint16_t kNumberXf = 15;
constexpr uint16_t kDateTimeXf = 16;
// A built-in format index, so kFormats needs no entry for it.
constexpr uint16_t kDateTimeFormat = 22;

std::u16string WideFromAnsi(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
  // With length -1 the count includes the terminating zero: "Temp_0" converts to 7 units, and this
  // leaves 6.
  wide.pop_back();
  return wide;
}

// Splits a path after its last separator: the folder part (possibly
// empty) and the file name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return {std::string(), path};
  // The separator stays with the folder, so folder + name gives the path back: "/tmp/a.xls" splits
  // into "/tmp/" and "a.xls".
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

}  // namespace

// The length is counted in bytes of the narrow name. The empty check has to come first, as front()
// and back() need at least one character.
bool SheetNameAllowed(const std::string& name) {
  if (name.empty() || name.size() > 31) return false;
  if (name.front() == '\'' || name.back() == '\'') return false;
  return name.find_first_of(":\\/?*[]") == std::string::npos;
}

// ---------------------------------------------------------------------------

void ToSheetDescription::BlockSet(uint64_t start, uint32_t first, uint32_t last) {
  // start is the position of the block's first ROW record within the staging stream; first and
  // last are both inclusive.
  blockStart_ = start;
  blockFirst_ = first;
  blockLast_ = last;
}

// Rows are the declared range, columns the span of the cells written so far, both with an
// exclusive end. Without a cell the first column lies above the end, and Finish writes the pair as
// 65535 and 0.
void ToSheetDescription::DimensionsGet(uint32_t& firstColumn, uint32_t& firstRow, uint32_t& columnEnd,
                                       uint32_t& rowEnd) const {
  firstColumn = firstUsedColumn_;
  firstRow = firstRow_;
  columnEnd = columnEnd_;
  rowEnd = rowEnd_;
}

// Widens the span of the current row, then that of the sheet. It works on the last row entry, so
// RowStart must have run for the row before. Cells in columns 3 and 1 give first column 1 and end
// 4.
void ToSheetDescription::ColumnNote(uint32_t column) {
  RowEntry& r = rows_.back();
  r.firstColumn = std::min(r.firstColumn, column);
  r.columnEnd = std::max(r.columnEnd, column + 1);
  firstUsedColumn_ = std::min(firstUsedColumn_, r.firstColumn);
  columnEnd_ = std::max(columnEnd_, r.columnEnd);
}

// Hands over the entries of the block and leaves rows_ empty for the next one. Entry j belongs to
// the block's row j; rows after the last one reached have no entry.
std::vector<ToSheetDescription::RowEntry> ToSheetDescription::BlockRowsTake() {
  std::vector<RowEntry> rows;
  rows.swap(rows_);
  // A row passed over without a cell still has the start value 0xFFFFFFFF, which would turn into
  // 65535 in the 16-bit field of its ROW record.
  for (RowEntry& r : rows)
    if (r.firstColumn == 0xFFFFFFFF) r.firstColumn = 0;
  return rows;
}

// The positions count from the start of the staging stream; Finish adds the place where the sheet
// lands in "Workbook".
std::vector<uint64_t> ToSheetDescription::DbCellPositionsTake() {
  std::vector<uint64_t> positions;
  positions.swap(dbCells_);
  return positions;
}

// ---------------------------------------------------------------------------

ToExcelWriter::ToExcelWriter(const char* fileName, const std::vector<ToSheetDescription>& sheets)
    : sheets_(sheets), target_(fileName ? fileName : "") {
  // The record objects are reused for each cell, so the XF is set once here and the cell methods
  // change just row, column and value.
  number_.XfIndexSet(kNumberXf);
  dateTime_.XfIndexSet(kDateTimeXf);
  SheetDescriptionsValidate();
  StorageCreate();
  // A constructor that throws gets no destructor call, so the streams, the storage and the
  // temporary have to be given up here.
  try {
    book_ = StreamCreate(u"Workbook");
    if (book_ == nullptr) throw "BIFF:ToExcelWriter:ToExcelWriter: failed to create the Book stream!";
    GlobalsWrite();
    for (uint32_t i = 0; i < sheets_.size(); ++i) SheetOpen(i);
  } catch (...) {
    Cleanup();
    throw;
  }
}

// Finishes a workbook that was neither finished, abandoned nor failed. Errors are swallowed, since
// an exception must not leave a destructor; a caller who wants to hear of them calls Finish
// itself.
ToExcelWriter::~ToExcelWriter() {
  if (storage_ == nullptr) return;
  if (failed_) {
    Cleanup();
    return;
  }
  try {
    Finish();
  } catch (...) {
    Cleanup();
  }
}

void ToExcelWriter::SheetDescriptionsValidate() {
  if (sheets_.empty()) throw "BIFF:ToExcelWriter:SheetDescriptionsValidate: at least one sheet should be specified!";
  for (ToSheetDescription& s : sheets_) {
    if (s.NameGet().empty()) throw "BIFF:ToExcelWriter:SheetDescriptionsValidate: sheet name is empty!";
    if (!SheetNameAllowed(s.NameGet()))
      throw "BIFF:ToExcelWriter:SheetDescriptionsValidate: sheet names have at most 31 characters, none of "
            ": \\ / ? * [ ] and no apostrophe at either end!";
    // The row end is exclusive and may be 65536, so the highest row is 65535, the last that fits
    // the 16-bit row fields.
    if (s.FirstRowGet() >= s.RowEndGet() || s.RowEndGet() > 65536)
      throw "BIFF:ToExcelWriter:SheetDescriptionsValidate: wrong rows specified!";
    s.CurrentRowSet(s.FirstRowGet());
  }
}

void ToExcelWriter::StorageCreate() {
  const char* cannot = "BIFF:ToExcelWriter:StorageCreate: cannot create file!";
  if (target_.empty() || target_.size() > kMaxFileName) throw cannot;
  // A read-only target is refused before anything is written, as the
  // final rename would be.
  DWORD attributes = GetFileAttributesA(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    throw "BIFF:ToExcelWriter:StorageCreate: the target file is read-only!";
  // The workbook grows beside the target under a name that says what it
  // is: "<target>.export-XXXX.tmp", reserved as a new file.
  auto [folder, name] = SplitPath(target_);
  name = name.substr(0, kMaxTemporaryStem);
  unsigned start = GetTickCount();
  // Tries each four-digit suffix at most once, starting from the tick count and wrapping from FFFF
  // to 0000.
  for (unsigned i = 0; i < 0x10000 && temporary_.empty(); ++i) {
    char tail[24];
    snprintf(tail, sizeof tail, ".export-%04X.tmp", (start + i) & 0xFFFF);
    std::string candidate = folder + name + tail;
    // CREATE_NEW fails on an existing name, so two writers cannot reserve the same temporary. The
    // handle is closed at once because the storage opens the file by name.
    HANDLE h = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      temporary_ = candidate;
    } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
      // Another suffix would not help against, say, a missing folder. temporary_ stays empty and
      // the call throws below.
      break;
    }
  }
  if (temporary_.empty()) throw cannot;
  std::u16string wide = WideFromAnsi(temporary_);
  if (FAILED(StgCreateDocfile(wide.c_str(), kStorageMode, 0, &storage_))) {
    storage_ = nullptr;
    // The constructor's try block has not been entered yet, so the reserved file has to be deleted
    // here.
    DeleteFileA(temporary_.c_str());
    temporary_.clear();
    throw cannot;
  }
}

IStream* ToExcelWriter::StreamCreate(const char16_t* name) {
  IStream* stream = nullptr;
  if (FAILED(storage_->CreateStream(name, kStorageMode, 0, 0, &stream))) return nullptr;
  return stream;
}

// Throws the caller's literal as a const char*. failed_ is set first, so neither the destructor
// nor a later Finish completes a workbook with a gap in it.
void ToExcelWriter::Check(HRESULT hr, const char* where) {
  if (FAILED(hr)) {
    failed_ = true;
    throw where;
  }
}

void ToExcelWriter::RecordWrite(IStream* stream, BIFF8::ToRecord& record, const char* where) {
  Check(record.Write(stream), where);
}

// Moves by zero bytes from the cursor to learn where it stands. This is a storage call too and can
// fail like a write.
uint64_t ToExcelWriter::Position(IStream* stream, const char* where) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  ULARGE_INTEGER pos;
  Check(stream->Seek(zero, STREAM_SEEK_CUR, &pos), where);
  return pos.QuadPart;
}

void ToExcelWriter::SeekTo(IStream* stream, uint64_t position, const char* where) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  Check(stream->Seek(to, STREAM_SEEK_SET, nullptr), where);
}

// Writes the part of the globals that is known before any cell. The SST, the BOUNDSHEET records
// and the closing EOF depend on the cells, so the cursor of book_ stays behind the STYLE record
// and Finish goes on from there.
void ToExcelWriter::GlobalsWrite() {
  const char* where = "BIFF:ToExcelWriter:ToExcelWriter: cannot write the workbook globals!";
  auto put = [&](BIFF8::ToRecord& r) { RecordWrite(book_, r, where); };
  BIFF8::ToRecordBof bof;
  // 0x0005 marks the globals substream; SheetOpen uses 0x0010 for a worksheet.
  bof.DataTypeSet(0x0005);
  put(bof);
  BIFF8::ToRecordInterfaceHdr interfaceHdr;
  put(interfaceHdr);
  BIFF8::ToRecordMms mms;
  put(mms);
  BIFF8::ToRecordInterfaceEnd interfaceEnd;
  put(interfaceEnd);
  BIFF8::ToRecordWriteAccess writeAccess;
  writeAccess.UserNameSet("Vorlan");
  put(writeAccess);
  BIFF8::ToRecordCodePage codePage;
  put(codePage);
  BIFF8::ToRecordDsf dsf;
  put(dsf);
  BIFF8::ToRecordTabId tabId;
  tabId.SheetTabIndexCountSet(static_cast<uint32_t>(sheets_.size()));
  // The ids start at 1: two sheets give 1, 2.
  for (uint32_t i = 0; i < sheets_.size(); ++i) tabId.SheetTabIndexSet(i, static_cast<uint16_t>(i + 1));
  put(tabId);
  BIFF8::ToRecordFnGroupCount fnGroupCount;
  BIFF8::ToRecordWindowProtect windowProtect;
  BIFF8::ToRecordProtect protect;
  BIFF8::ToRecordPassword password;
  BIFF8::ToRecordProt4Rev prot4Rev;
  BIFF8::ToRecordProt4RevPass prot4RevPass;
  BIFF8::ToRecordBackup backup;
  BIFF8::ToRecordHideObj hideObj;
  BIFF8::ToRecordWindow1 window1;
  BIFF8::ToRecordDateMode dateMode;
  BIFF8::ToRecordPrecision precision;
  BIFF8::ToRecordRefreshAll refreshAll;
  BIFF8::ToRecordBookBool bookBool;
  // The order in this array is the order in the stream.
  BIFF8::ToRecord* plain[] = {&fnGroupCount, &windowProtect, &protect,   &password, &prot4Rev,
                              &prot4RevPass, &backup,        &hideObj,   &window1,  &dateMode,
                              &precision,    &refreshAll,    &bookBool};
  for (BIFF8::ToRecord* r : plain) put(*r);
  // Fonts A, B, B, B, A: B is A without family and with the default charset.
  BIFF8::ToRecordFont fontA;
  BIFF8::ToRecordFont fontB;
  fontB.FamilySet(0);
  fontB.CharsetSet(1);
  BIFF8::ToRecordFont* fonts[] = {&fontA, &fontB, &fontB, &fontB, &fontA};
  for (BIFF8::ToRecordFont* f : fonts) put(*f);
  BIFF8::ToRecordFormat format;
  for (const FormatEntry& f : kFormats) {
    format.IndexSet(f.index);
    format.FormatSet(f.code);
    put(format);
  }
  // XF 0: the Normal style; 1 to 14 style XFs as constructed; 15 the cell
  // format of numbers, 16 that of date-time values.
  BIFF8::ToRecordXf xf0;
  xf0.FontIndexSet(0);
  xf0.UseNumberFormatSet(false);
  xf0.UseTextStyleSet(false);
  xf0.UseBorderStyleSet(false);
  xf0.UseBackgroundStyleSet(false);
  xf0.UseCellProtectionSet(false);
  put(xf0);
  BIFF8::ToRecordXf styleXf;
  // The number of these records is what puts the two cell formats at kNumberXf and kDateTimeXf.
  for (int i = 1; i <= 14; ++i) put(styleXf);
  BIFF8::ToRecordXf cellXf;
  cellXf.StyleXfSet(false);
  cellXf.ParentIndexSet(0);
  put(cellXf);
  BIFF8::ToRecordXf dateXf;
  dateXf.StyleXfSet(false);
  dateXf.ParentIndexSet(0);
  // The number format is the one group this XF sets itself; the others are left to its parent, XF
  // 0.
  dateXf.UseNumberFormatSet(true);
  dateXf.UseFontSet(false);
  dateXf.UseTextStyleSet(false);
  dateXf.UseBorderStyleSet(false);
  dateXf.UseBackgroundStyleSet(false);
  dateXf.UseCellProtectionSet(false);
  dateXf.FormatIndexSet(kDateTimeFormat);
  put(dateXf);
  BIFF8::ToRecordStyle style;
  style.BuiltInSet(true);
  style.StyleIdSet(0);
  put(style);
}

// Opens the staging stream of one sheet and writes what precedes its first cell. Must run in sheet
// order, since staging_ and indexes_ are filled by push_back and later addressed by sheet number.
void ToExcelWriter::SheetOpen(uint32_t sheet) {
  char name[32];
  snprintf(name, sizeof name, "Temp_%u", sheet);
  IStream* stream = StreamCreate(WideFromAnsi(name).c_str());
  if (stream == nullptr) throw "BIFF:ToExcelWriter:ToExcelWriter: failed to create sheet stream!";
  // Stored before the first write, so Cleanup releases the stream if a later step throws.
  staging_.push_back(stream);
  const char* where = "BIFF:ToExcelWriter:ToExcelWriter: cannot write the sheet stream!";
  BIFF8::ToRecordBof bof;
  bof.DataTypeSet(0x0010);
  RecordWrite(stream, bof, where);
  ToSheetDescription& d = sheets_[sheet];
  d.IndexPositionSet(Position(stream, where));
  auto index = std::make_unique<BIFF8::ToRecordIndex>();
  index->FirstUsedRowSet(d.FirstRowGet());
  index->FirstUnusedRowSet(d.RowEndGet());
  // One entry per started block of 32 rows: rows 0 to 99 give (99 >> 5) + 1 = 4. The count is
  // fixed now so that the size of the INDEX is known; blocks the cells never reach leave their
  // entries zero.
  index->DbcellOffsetCountSet(((d.RowEndGet() - d.FirstRowGet() - 1) >> 5) + 1);
  // Room for the INDEX and the DIMENSIONS, filled at the end.
  LARGE_INTEGER room;
  // The cursor moves past the end of the stream, and the next write extends it. Finish returns to
  // IndexPositionGet() and must fill this gap exactly.
  room.QuadPart = static_cast<LONGLONG>(index->stDumpSizeGet() + kDimensionsDumpSize);
  Check(stream->Seek(room, STREAM_SEEK_CUR, nullptr),
        "BIFF:ToExcelWriter:ToExcelWriter: cannot change stream cursor position!");
  indexes_.push_back(std::move(index));
  RowBlockBegin(sheet, d.FirstRowGet());
}

// Expects the cursor at the end of the staging stream. The ROW records stand before the cells but
// carry their column span, so they go out with an empty span first and RowBlockFinish overwrites
// them in place.
void ToExcelWriter::RowBlockBegin(uint32_t sheet, uint32_t first) {
  const char* where = "BIFF:ToExcelWriter:RowBlockBegin: cannot write the sheet stream!";
  IStream* s = staging_[sheet];
  ToSheetDescription& d = sheets_[sheet];
  // The last block may be short: with rows 0 to 99 the block from 96 ends at min(99, 127) = 99.
  uint32_t last = std::min(d.RowEndGet() - 1, first + kRowsPerBlock - 1);
  d.BlockSet(Position(s, where), first, last);
  // row_ is shared by the sheets and still holds the span of the last ROW that RowBlockFinish
  // wrote.
  row_.FirstUsedCellSet(0);
  row_.FirstUnusedCellSet(0);
  for (uint32_t r = first; r <= last; ++r) {
    row_.IndexSet(static_cast<uint16_t>(r));
    RecordWrite(s, row_, where);
  }
  d.RowStart(Position(s, where));
}

// Brings the sheet to the given row before a cell is written, closing and opening blocks on the
// way. From row 0 to row 40 it steps to 31, finishes the block of rows 0 to 31, begins rows 32 to
// 63 and steps on to 40.
void ToExcelWriter::RowAdvance(uint32_t sheet, uint32_t row, uint32_t column) {
  ToSheetDescription& d = sheets_[sheet];
  // A cell outside the sheet's rows or before the current row would land in
  // a block that does not list it.
  if (row >= d.RowEndGet() || row < d.CurrentRowGet()) {
    // A refused cell spoils the whole workbook: Finish will throw, and the destructor will discard
    // the file.
    failed_ = true;
    throw "BIFF:ToExcelWriter:RowAdvance: cells must come in row order within the sheet's rows!";
  }
  while (d.CurrentRowGet() < row) {
    uint32_t current = d.CurrentRowGet();
    if (current == d.BlockLastRowGet()) {
      RowBlockFinish(sheet);
      d.CurrentRowSet(current + 1);
      RowBlockBegin(sheet, current + 1);
    } else {
      d.CurrentRowSet(current + 1);
      // Rows without cells get a start as well, the same position as the row after them, which
      // shows up as a zero offset in the DBCELL.
      d.RowStart(Position(staging_[sheet], "BIFF:ToExcelWriter:RowAdvance: cannot read the stream position!"));
    }
  }
  // Has to follow the loop, which makes the entry of this row the last one.
  d.ColumnNote(column);
}

// Closes the current block: writes its DBCELL behind the cells, then goes back to put the column
// spans into the ROW records. Called when RowAdvance leaves a block and by Finish for the one
// still open.
void ToExcelWriter::RowBlockFinish(uint32_t sheet) {
  const char* where = "BIFF:ToExcelWriter:RowBlockFinish: cannot write the sheet stream!";
  IStream* s = staging_[sheet];
  ToSheetDescription& d = sheets_[sheet];
  uint64_t dbCell = Position(s, where);
  d.DbCellPositionAdd(dbCell);
  BIFF8::ToRecordDbCell db;
  // The distance back from the DBCELL to the first ROW of the block.
  db.FirstRowOffsetSet(static_cast<uint32_t>(dbCell - d.BlockStartGet()));
  uint64_t base = d.BlockStartGet() + kRowDumpSize;
  std::vector<ToSheetDescription::RowEntry> rows = d.BlockRowsTake();
  db.FirstCellOffsetCountSet(static_cast<uint32_t>(rows.size()));
  for (uint32_t j = 0; j < rows.size(); ++j) {
    // The first offset counts from the second ROW record, each later one from the first cell of
    // the row before. With two ROWs at 100 and 120 and rows starting at 140 and 158, base is 120
    // and the offsets are 20 and 18.
    uint16_t offset = static_cast<uint16_t>(rows[j].cellStart - base);
    db.FirstCellOffsetSet(j, offset);
    base += offset;
  }
  RecordWrite(s, db, where);
  uint64_t end = Position(s, where);
  SeekTo(s, d.BlockStartGet(), where);
  // Every ROW of the block is rewritten, also those after the last row reached, which have no
  // entry and keep the span 0 to 0.
  for (uint32_t r = d.BlockFirstRowGet(); r <= d.BlockLastRowGet(); ++r) {
    size_t j = r - d.BlockFirstRowGet();
    row_.IndexSet(static_cast<uint16_t>(r));
    row_.FirstUsedCellSet(static_cast<uint16_t>(j < rows.size() ? rows[j].firstColumn : 0));
    row_.FirstUnusedCellSet(static_cast<uint16_t>(j < rows.size() ? rows[j].columnEnd : 0));
    RecordWrite(s, row_, where);
  }
  // The next block, or the closing records of Finish, must follow the DBCELL and not overwrite the
  // cells.
  SeekTo(s, end, where);
}

void ToExcelWriter::CellWrite(uint32_t sheet, BIFF8::ToRecord& record) {
  RecordWrite(staging_[sheet], record, "BIFF:ToExcelWriter:CellWrite: cannot write the sheet stream!");
}

void ToExcelWriter::NumberWrite(uint32_t sheet, uint32_t row, uint32_t column, const double* value) {
  // Comes before the cell record, because it may write the DBCELL of the old block and the ROWs of
  // the new one. It also ensures that the row fits the 16-bit field.
  RowAdvance(sheet, row, column);
  number_.RowSet(static_cast<uint16_t>(row));
  number_.ColumnSet(static_cast<uint16_t>(column));
  number_.ValueSet(*value);
  CellWrite(sheet, number_);
}

// Differs from NumberWrite only in the XF of the record; the value is already a date serial and is
// stored as it is.
void ToExcelWriter::DateTimeWrite(uint32_t sheet, uint32_t row, uint32_t column, const double* value) {
  RowAdvance(sheet, row, column);
  dateTime_.RowSet(static_cast<uint16_t>(row));
  dateTime_.ColumnSet(static_cast<uint16_t>(column));
  dateTime_.ValueSet(*value);
  CellWrite(sheet, dateTime_);
}

// A null text counts as an empty one. Equal texts share one table entry over all sheets: "Name",
// "Grüße €", "Name" get the indexes 0, 1, 0 and count as three references.
void ToExcelWriter::StringWrite(uint32_t sheet, uint32_t row, uint32_t column, const WCHAR* text) {
  // The table entry first: running out of memory there leaves no cell
  // without its text.
  auto [it, added] = stringIndex_.try_emplace(std::u16string(text ? text : u""),
                                              static_cast<uint32_t>(stringOrder_.size()));
  if (added) {
    try {
      // Points at the key inside the map, which stays in place while further texts are added. The
      // position in this list is the string index, so the list and the map must grow together.
      stringOrder_.push_back(&it->first);
    } catch (...) {
      // An entry without a place in stringOrder_ would give the next new text the same index.
      stringIndex_.erase(it);
      throw;
    }
  }
  RowAdvance(sheet, row, column);
  // Counted after RowAdvance, so a refused cell adds no reference.
  ++stringReferences_;
  label_.RowSet(static_cast<uint16_t>(row));
  label_.ColumnSet(static_cast<uint16_t>(column));
  label_.StringIndexSet(it->second);
  CellWrite(sheet, label_);
}

void ToExcelWriter::Finish() {
  // book_ is null after a completed, failed or abandoned workbook, so a further call does nothing.
  if (book_ == nullptr) return;
  if (failed_) {
    Cleanup();
    throw "BIFF:ToExcelWriter:Finish: the workbook is incomplete after a failed write!";
  }
  try {
    const char* where = "BIFF:ToExcelWriter:Finish: cannot write the workbook stream!";
    {
      // The SST goes first, since its size has to be known before any sheet position can be
      // computed.
      BIFF8::ToRecordSst sst;
      sst.TotalNumberSet(stringReferences_);
      BIFF8::ToStringArray strings;
      for (const std::u16string* text : stringOrder_) strings.Append(BIFF8::ToString(text->c_str()));
      sst.StringsSet(strings);
      RecordWrite(book_, sst, where);
    }
    // From here p runs ahead of the cursor to where the first sheet will land: behind all
    // BOUNDSHEET records and the EOF. If the SST ends at 5000 and two BOUNDSHEETs take 20 and 22
    // bytes, the EOF adds 4 and the first BOF stands at 5046.
    uint64_t p = Position(book_, where);
    std::vector<std::unique_ptr<BIFF8::ToRecordBoundSheet>> bounds;
    for (const ToSheetDescription& d : sheets_) {
      auto bound = std::make_unique<BIFF8::ToRecordBoundSheet>();
      // The size of the record depends on the name, so the name is set before the size is asked
      // for.
      bound->NameSet(WideFromAnsi(d.NameGet()).c_str());
      p += bound->stDumpSizeGet();
      bounds.push_back(std::move(bound));
    }
    p += BIFF8::ToRecordEof().stDumpSizeGet();
    for (uint32_t i = 0; i < sheets_.size(); ++i) {
      IStream* s = staging_[i];
      bounds[i]->BofPositionSet(static_cast<uint32_t>(p));
      RecordWrite(book_, *bounds[i], where);
      // Closes the block still open, which exists even in a sheet without cells.
      RowBlockFinish(i);
      // Only the first sheet is selected and shown.
      BIFF8::ToRecordWindow2 window2;
      if (i > 0) {
        window2.SheetSelectedSet(false);
        window2.SheetVisibleSet(false);
      }
      BIFF8::ToRecordEof eof;
      RecordWrite(s, window2, where);
      RecordWrite(s, eof, where);
      // The full length of the sheet, taken before the cursor goes back to the gap left by
      // SheetOpen.
      uint64_t size = Position(s, where);
      SeekTo(s, sheets_[i].IndexPositionGet(), where);
      std::vector<uint64_t> dbCells = sheets_[i].DbCellPositionsTake();
      BIFF8::ToRecordIndex& index = *indexes_[i];
      // Turns a position in the staging stream into one in "Workbook": a DBCELL at 900 in a sheet
      // that lands at 5046 is at 5946.
      for (uint32_t j = 0; j < dbCells.size(); ++j) index.DbcellOffsetSet(j, static_cast<uint32_t>(dbCells[j] + p));
      RecordWrite(s, index, where);
      uint32_t firstColumn, firstRow, columnEnd, rowEnd;
      sheets_[i].DimensionsGet(firstColumn, firstRow, columnEnd, rowEnd);
      BIFF8::ToRecordDimensions dimensions;
      dimensions.FirstUsedRowSet(firstRow);
      dimensions.FirstUnusedRowSet(rowEnd);
      dimensions.FirstUsedColSet(static_cast<uint16_t>(firstColumn));
      dimensions.FirstUnusedColSet(static_cast<uint16_t>(columnEnd));
      RecordWrite(s, dimensions, where);
      SeekTo(s, size, where);
      // Now the place of the next sheet's BOF.
      p += size;
      SeekTo(s, 0, where);
    }
    BIFF8::ToRecordEof eof;
    // This is the EOF already counted in p; nothing else may be written to book_ between the
    // BOUNDSHEETs and the sheets.
    RecordWrite(book_, eof, where);
    // The staging streams go to the end of "Workbook" in sheet order.
    std::vector<uint8_t> buffer(kCopyBuffer);
    // The order and the lengths must be those used for p above, or the stored positions would miss
    // their records.
    for (uint32_t i = 0; i < staging_.size(); ++i) {
      IStream* s = staging_[i];
      for (;;) {
        ULONG got = 0;
        Check(s->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got),
              "BIFF:ToExcelWriter:Finish: cannot read a sheet stream!");
        if (got == 0) break;
        ULONG written = 0;
        HRESULT hr = book_->Write(buffer.data(), got, &written);
        // A write that reports success but stores fewer bytes is treated as a full medium.
        Check(SUCCEEDED(hr) && written != got ? STG_E_MEDIUMFULL : hr, where);
      }
      SeekTo(s, 0, where);
      ULARGE_INTEGER zero;
      zero.QuadPart = 0;
      Check(s->SetSize(zero), "BIFF:ToExcelWriter:Finish: cannot empty a sheet stream!");
      s->Release();
      // The stream is released before its element is destroyed, and the null keeps StorageClose
      // and Cleanup from releasing it again.
      staging_[i] = nullptr;
      char name[32];
      snprintf(name, sizeof name, "Temp_%u", i);
      Check(storage_->DestroyElement(WideFromAnsi(name).c_str()),
            "BIFF:ToExcelWriter:Finish: cannot remove a sheet stream!");
    }
    // The storage holds the temporary exclusively, so it has to be committed and released before
    // the file can be renamed.
    StorageClose();
    if (!MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      failed_ = true;
      throw "BIFF:ToExcelWriter:Finish: cannot replace the target file!";
    }
    // The name no longer belongs to a file of ours, so Cleanup must not delete it.
    temporary_.clear();
  } catch (...) {
    // Also covers exceptions that did not come through Check, such as running out of memory.
    failed_ = true;
    Cleanup();
    throw;
  }
}

// Releases the streams, then commits and releases the storage. The commit result is checked last,
// so even a failed commit leaves no open storage, and Cleanup in Finish can delete the temporary.
void ToExcelWriter::StorageClose() {
  if (storage_ == nullptr) return;
  if (book_) book_->Release();
  book_ = nullptr;
  for (IStream* s : staging_)
    if (s) s->Release();
  staging_.clear();
  HRESULT hr = storage_->Commit(STGC_CONSOLIDATE);
  storage_->Release();
  storage_ = nullptr;
  Check(hr, "BIFF:ToExcelWriter:StorageClose: cannot write the file!");
}

// After this the destructor finds no storage and does nothing, and Finish returns at once.
void ToExcelWriter::Abandon() {
  failed_ = true;
  Cleanup();
}

// Drops everything without a commit and never touches the target. Each pointer and name is reset,
// so a second call has no effect. The storage is released before the delete, because it holds the
// file open.
void ToExcelWriter::Cleanup() {
  if (book_) book_->Release();
  book_ = nullptr;
  for (IStream* s : staging_)
    if (s) s->Release();
  staging_.clear();
  if (storage_) storage_->Release();
  storage_ = nullptr;
  if (!temporary_.empty()) DeleteFileA(temporary_.c_str());
  temporary_.clear();
}

}  // namespace BIFF
