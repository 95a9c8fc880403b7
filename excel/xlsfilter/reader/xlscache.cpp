// The workbook cache over the data-cache database.
#include "xlscache.h"

#include "biffreader.h"

#include <datacache/channels.h>
#include <datacache/charef.h>
#include <datacache/database.h>
#include <datacache/entity.h>
#include <datacache/inst.h>
#include <host/hostplug.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>

namespace xls {

namespace {

const char* const kNullMessage = "(Null Pointer) Critical syntax error. You must correct previos errors.";

// The three failures of the cache: 125 for a missing instance or list, 121 for a refused write,
// 124 for a refused read. As they never return, code after a null test may use the pointer without
// an else.
[[noreturn]] void NullInstance() { throw ToParserException(125, kNullMessage, 1); }
[[noreturn]] void SetRefused() { throw ToParserException(121, "DataBase Error: SetValue", 1); }
[[noreturn]] void GetRefused() { throw ToParserException(124, "DataBase Error: GetValue", 1); }

// Turns a database result into an exception: 0 passes, and any other value throws 121 when set is
// true and 124 otherwise.
void Check(int32_t r, bool set) {
  if (r == 0) return;
  if (set) SetRefused();
  GetRefused();
}

}  // namespace

void AttrTextSet(ToInstDa* instance, const std::string& text, const char* attribute) {
  if (instance == nullptr) NullInstance();
  Check(instance->SetVal(attribute, DcWiden(text), 1, 1), true);
}

void AttrLongSet(ToInstDa* instance, int32_t value, const char* attribute) {
  if (instance == nullptr) NullInstance();
  Check(instance->SetVal(attribute, value, 1, 1), true);
}

// The output is assigned only after the read has succeeded, so a throw leaves the caller's string
// as it was.
void AttrTextGet(ToInstDa* instance, const char* attribute, std::string& out, int32_t position) {
  if (instance == nullptr) NullInstance();
  DcText text;
  Check(instance->GetVal(attribute, &text, position, 1), false);
  out = DcNarrow(text);
}

// The value is read as a double and cut towards zero, so 3.9 would come back as 3.
int32_t AttrLongGet(ToInstDa* instance, const char* attribute, int32_t position) {
  if (instance == nullptr) NullInstance();
  double value = 0.0;
  Check(instance->GetVal(&value, position, attribute), false);
  return static_cast<int32_t>(value);
}

// The result can still be null after a successful read if the position holds no instance. Passing
// it on to another Attr function then throws 125.
ToInstDa* AttrListInstGet(ToInstDa* instance, const char* attribute, int32_t position) {
  if (instance == nullptr) NullInstance();
  ToInstDa* target = nullptr;
  Check(instance->GetVal(attribute, &target, position, 1), false);
  return target;
}

// Looks up the four entities and then the attribute indexes that the later channel calls use.
// Everything is reset first, so a return of 0 at a missing entity leaves that entity and those
// after it null and the indexes 0, with nothing left from an earlier database.
int32_t ToEntity::Init(ToDataBaseDa* database) {
  database_ = database;
  excelFile_ = sheet_ = column_ = format_ = nullptr;
  colList_ = cellTypeFormat_ = cellString_ = cellBinary_ = cellRow_ = formatNumber_ = formatString_ = 0;
  if ((excelFile_ = database->EntityGet(u"ExcelFile")) == nullptr) return 0;
  if ((sheet_ = database->EntityGet(u"Sheet")) == nullptr) return 0;
  if ((column_ = database->EntityGet(u"Column")) == nullptr) return 0;
  if ((format_ = database->EntityGet(u"Format")) == nullptr) return 0;
  colList_ = sheet_->AttributeIndexGet(u"ColList");
  cellTypeFormat_ = column_->AttributeIndexGet(u"CellTypeFormat");
  cellString_ = column_->AttributeIndexGet(u"CellString");
  cellBinary_ = column_->AttributeIndexGet(u"CellBinary");
  cellRow_ = column_->AttributeIndexGet(u"CellRow");
  formatNumber_ = format_->AttributeIndexGet(u"FormatNumber");
  formatString_ = format_->AttributeIndexGet(u"FormatString");
  return 1;
}

// Disconnect still calls into the database through excelFile_, so the database must outlive this
// object unless Disconnect was called before.
ToCashDB::~ToCashDB() {
  Disconnect();
  AccessorsDrop();
}

// The schema is read before Init because Init looks up entities by name. The return value is that
// of the schema read alone; a missing entity or file instance shows later, when Fill, SheetAdd or
// ColumnAdd finds a null pointer and throws 125.
int32_t ToCashDB::Connect(ToDataBaseDa* database) {
  char folder[257] = {};
  KelDirectoryGet(folder, sizeof folder, 0);
  // The name is appended without a separator, so the folder text has to end with one.
  const std::string schema = std::string(folder) + "xlsfilter_.exp";
  const int32_t r = database->StepFileRead(DcWiden(schema), 0, u"");
  Init(database);
  file_ = nullptr;
  if (excelFile_ != nullptr) {
    int32_t error = 0;
    file_ = excelFile_->CreateInstance(u"ExcelFile", &error);
  }
  connected_ = 1;
  return r;
}

void ToCashDB::Disconnect() {
  // The instances are deleted while excelFile_ is still set. A second Disconnect finds it null and
  // skips this step.
  if (excelFile_ != nullptr) excelFile_->InstancesDelete(3);
  // The database may go after this: nothing of it is kept.
  database_ = nullptr;
  excelFile_ = sheet_ = column_ = format_ = nullptr;
  file_ = lastSheet_ = lastColumn_ = selectedSheet_ = nullptr;
  AccessorsDrop();
  selected_ = -1;
  connected_ = 0;
  sources_.clear();
  damages_.clear();
  formatTexts_.clear();
  formatIds_.clear();
}

// Forgets the lists of the selected sheet. With columnCount_ at 0 every column fails the range
// tests of Position, Accessor and List, so the emptied vectors are not indexed.
void ToCashDB::AccessorsDrop() {
  rows_.clear();
  dense_.clear();
  hints_.clear();
  typeFormats_.clear();
  strings_.clear();
  binaries_.clear();
  columnCount_ = 0;
}

// Adds a sheet to the file's list, with its name and extent but no cells yet. The column list gets
// a length of at least 1, even for a sheet with no columns.
ToInstDa* ToCashDB::SheetAdd(int32_t rows, int32_t columns, const std::string& name, bool ownCells) {
  if (sheet_ == nullptr || file_ == nullptr) NullInstance();
  int32_t error = 34;
  ToInstDa* sheet = sheet_->CreateInstance(u"Sheet", &error);
  if (sheet == nullptr) NullInstance();
  AttrLongSet(sheet, rows, "RowsCount");
  AttrLongSet(sheet, columns, "ColCount");
  AttrTextSet(sheet, name, "SheetName");
  // A sheet listed again reads the columns of its first entry.
  Check(sheet->SetChannelLength(colList_, ownCells ? std::max(columns, 1) : 1, 0), true);
  Check(file_->AddVal("Sheets", sheet), true);
  lastSheet_ = sheet;
  return sheet;
}

// Makes a column instance and puts it at the 1-based position of the sheet's column list.
// Positions that are never filled stay without a column and read as empty.
ToInstDa* ToCashDB::ColumnAdd(ToChaRefDa* colList, int32_t position) {
  if (column_ == nullptr || colList == nullptr) NullInstance();
  int32_t error = 34;
  ToInstDa* column = column_->CreateInstance(u"Column", &error);
  if (column == nullptr) NullInstance();
  Check(colList->SetVal(position, column), true);
  lastColumn_ = column;
  return column;
}

namespace {

// The cells of the laid-out sheet that the cache keeps: texts, and numbers
// and dates with a finite value.
uint32_t StoredType(const ToBIFFCell& cell) {
  switch (cell.type) {
    // A NaN or an infinity gives 0, as an unknown type does. Such a cell gets no position in its
    // column, so a later lookup reports eCellEmpty for it.
    case eBiffNumber: return std::isfinite(cell.value) ? uint32_t{eCellNumber} : 0;
    case eBiffDate: return std::isfinite(cell.value) ? uint32_t{eCellDate} : 0;
    case eBiffText: return eCellText;
    default: return 0;
  }
}

// The lists of one column of the cache, written in runs: the cells of a
// column come row after row, so their rows, types and values go into the
// lists a run at a time instead of a call per cell.
class ToColumnWriter {
 public:
  static constexpr size_t kRun = 4096;

  // The lists get their length, and their storage at once: the last
  // position is written first (the cells write it again). The values list
  // only when the last cell has a value, as a position of a text cell
  // holds no value.
  void Open(ToChaRefDa* rows, ToChaRefDa* types, ToChaRefDa* texts, ToChaRefDa* values, int32_t count,
            bool lastHasValue) {
    rows_ = rows;
    types_ = types;
    texts_ = texts;
    values_ = values;
    for (ToChaRefDa* a : {rows_, types_, texts_, values_}) {
      if (a == nullptr) NullInstance();
      Check(a->SetLength(count), true);
    }
    Check(rows_->SetVal(count, int32_t{0}), true);
    Check(types_->SetVal(count, int32_t{0}), true);
    if (lastHasValue) Check(values_->SetVal(count, 0.0), true);
    // Small columns reserve just what they need and large ones a single run. A column of 10000
    // cells is written in runs of 4096, 4096 and 1808, starting at positions 1, 4097 and 8193.
    rowRun_.reserve(std::min<size_t>(kRun, static_cast<size_t>(count)));
    typeRun_.reserve(rowRun_.capacity());
  }
  void TextAdd(int32_t row, const DcText& text) {
    ValuesFlush();  // the text's position holds no value
    Check(texts_->SetVal(next_, text), true);
    CellAdd(row, static_cast<int32_t>(eCellText << 24));
  }
  // Values form a run of their own, since they must be consecutive to be written in one call. With
  // numbers at positions 1 and 2, a text at 3 and a number at 4, the text flushes values 1 to 2
  // and the next run starts at 4. The start is taken before CellAdd advances next_.
  void NumberAdd(int32_t row, int32_t typeFormat, double value) {
    if (valueRun_.empty()) {
      valueStart_ = next_;
      valueRun_.reserve(rowRun_.capacity());
    }
    valueRun_.push_back(value);
    CellAdd(row, typeFormat);
    if (valueRun_.size() >= kRun) ValuesFlush();
  }
  // Writes the pending rows and types, then the pending values. It has to be called once after the
  // last cell, or the end of the column stays unwritten. On a writer that was never opened the
  // runs are empty and the null lists are not touched.
  void Flush() {
    if (!rowRun_.empty()) {
      const auto n = static_cast<int32_t>(rowRun_.size());
      Check(rows_->SetVals(0, runStart_, n, rowRun_.data()), true);
      Check(types_->SetVals(0, runStart_, n, typeRun_.data()), true);
      rowRun_.clear();
      typeRun_.clear();
      // next_ already points past the last buffered cell, so the following run joins this one
      // without a gap or an overlap.
      runStart_ = next_;
    }
    ValuesFlush();
  }

 private:
  void CellAdd(int32_t row, int32_t typeFormat) {
    rowRun_.push_back(row);
    typeRun_.push_back(typeFormat);
    ++next_;
    if (rowRun_.size() >= kRun) Flush();
  }
  void ValuesFlush() {
    if (valueRun_.empty()) return;
    Check(values_->SetVals(0, valueStart_, static_cast<int32_t>(valueRun_.size()), valueRun_.data()), true);
    valueRun_.clear();
  }

  ToChaRefDa *rows_ = nullptr, *types_ = nullptr, *texts_ = nullptr, *values_ = nullptr;
  int32_t next_ = 1;      // the position of the next cell
  int32_t runStart_ = 1;  // the position of the first cell in the runs
  int32_t valueStart_ = 1;
  std::vector<int32_t> rowRun_, typeRun_;
  std::vector<double> valueRun_;
};

}  // namespace

// Stores a sheet in two passes over the same cells. The first counts what each column keeps, so
// that the lists get their final length at once; the second writes. Both passes must ask
// StoredType, or the positions would no longer match the lengths. Each stored cell's column must
// be below columns, as it indexes the vectors directly.
void ToCashDB::SheetCellsStore(ToBIFFReader& reader, ToChaRefDa* colList, int32_t columns) {
  if (colList == nullptr) NullInstance();
  const std::vector<const ToBIFFCell*>& cells = reader.LaidOutCells();
  std::vector<int32_t> counts(static_cast<size_t>(columns), 0);
  std::vector<bool> lastHasValue(counts.size(), false);
  for (const ToBIFFCell* cell : cells) {
    const uint32_t type = StoredType(*cell);
    if (type == 0) continue;
    ++counts[cell->column];
    // Overwritten by each stored cell, so it ends up describing the last one in the column: number
    // then text gives false, text then number gives true.
    lastHasValue[cell->column] = type != eCellText;
  }
  std::vector<ToColumnWriter> writers(counts.size());
  for (int32_t c = 0; c < columns; ++c) {
    if (counts[c] == 0) continue;  // a column without cells reads as empty
    // A column instance is made only here, so columns without stored cells cost nothing in the
    // database.
    ToInstDa* column = ColumnAdd(colList, c + 1);
    writers[c].Open(column->ChannelGet(cellRow_), column->ChannelGet(cellTypeFormat_), column->ChannelGet(cellString_),
                    column->ChannelGet(cellBinary_), counts[c], lastHasValue[c]);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  for (const ToBIFFCell* cell : cells) {
    const uint32_t type = StoredType(*cell);
    if (type == 0) continue;
    ToColumnWriter& w = writers[cell->column];
    // Rows are kept counted from 1, so that a column filled from the top has row equal to
    // position. SheetSelect relies on this to avoid copying the rows.
    const int32_t row = static_cast<int32_t>(cell->row) + 1;
    if (type == eCellText) {
      w.TextAdd(row, DcWiden(reader.TextGet(*cell)));
    } else {
      // Type and format share one integer: the type in the top 8 bits, the format index in the
      // lower 24. A type code of 2 with format index 14 would be stored as 0x0200000E, and
      // CellTypeGet shifts the 2 back out. The mask keeps a large index from changing the type.
      w.NumberAdd(row, static_cast<int32_t>((type << 24) + (cell->formatIndex & 0xFFFFFF)), cell->value);
    }
  }
  for (ToColumnWriter& w : writers) w.Flush();
}

// Copies the reader's workbook into the connected database and closes the reader. Connect must
// have made file_, otherwise this throws 125. On a false return the sheets added so far remain and
// the reader is not closed here.
bool ToCashDB::Fill(ToBIFFReader& reader) {
  if (file_ == nullptr) NullInstance();
  std::string text;
  reader.WorkbookPathGet(text);
  AttrTextSet(file_, text, "FilePath");
  reader.FileTitleGet(text);
  AttrTextSet(file_, text, "FileName");
  // Cleared so that a getter which leaves its argument alone stores an empty text and not the file
  // name from the step before.
  text.clear();
  reader.AuthorGet(text);
  AttrTextSet(file_, text, "Author");
  text.clear();
  reader.FileDateGet(text);
  AttrTextSet(file_, text, "Date");
  for (int32_t i = 0; i < reader.SheetCountGet(); ++i) {
    std::string name;
    reader.SheetNameGet(i, name);
    const int32_t columns = static_cast<int32_t>(reader.SheetColCountGet(i));
    const int32_t rows = static_cast<int32_t>(reader.SheetRowCountGet(i));
    const int32_t source = reader.SheetSourceGet(i);
    ToInstDa* sheet = SheetAdd(rows, columns, name, source == i);
    // Kept for every sheet, so entry n - 1 belongs to sheet n. Sources are stored counted from 1:
    // if the third sheet repeats the first, the list is 1, 2, 1.
    sources_.push_back(source + 1);
    damages_.push_back(reader.SheetDamageGet(i));
    // A sheet listed again is filled once, under its first entry.
    if (source != i) continue;
    if (!reader.SheetSelect(i)) return false;
    SheetCellsStore(reader, sheet->ChannelGet(colList_), columns);
  }
  // Format texts and ids are copied while the reader is still open, because cells hold only a
  // format index.
  reader.FormatTextsCopy(formatTexts_);
  reader.FormatIdsCopy(formatIds_);
  reader.Close();
  return true;
}

void ToCashDB::FilePathGet(std::string& out) { AttrTextGet(file_, "FilePath", out, 1); }
void ToCashDB::FileNameGet(std::string& out) { AttrTextGet(file_, "FileName", out, 1); }
void ToCashDB::AuthorGet(std::string& out) { AttrTextGet(file_, "Author", out, 1); }
void ToCashDB::DateGet(std::string& out) { AttrTextGet(file_, "Date", out, 1); }

int32_t ToCashDB::SheetCountGet() {
  if (file_ == nullptr) NullInstance();
  return file_->ChannelLengthGet(u"Sheets");
}

namespace {

// Gives a typed view of a list, or an empty view when the list is missing, has no channel or holds
// another element type. The type is checked before Typed is called. The contiguous pointer is set
// only if the list really is a ToChaVecDa.
template <class T>
ToCellList<T> ListOf(const ToChaRefDa* accessor) {
  if (accessor == nullptr || !accessor->HasChannel() || accessor->ElementTypeGet() != TcCodeOf<T>()) return {};
  const ToChaAbsDa<T>* any = accessor->Typed<T>();
  return {any, dynamic_cast<const ToChaVecDa<T>*>(any)};
}

}  // namespace

// With an empty view the value is left untouched, so the caller's default stands.
template <class T>
void ToCellList<T>::Get(int32_t at, T* value) const {
  if (contiguous != nullptr) {
    contiguous->GetVal(at, value);
  } else if (any != nullptr) {
    any->GetVal(at, value);
  }
}

// Prepares the lookups for sheet n, counted from 1. Selecting the same sheet again keeps the lists
// as they are. Name and extent come from the sheet's own entry, the cells from the entry that
// holds them.
void ToCashDB::SheetSelect(int32_t n) {
  if (n == selected_) return;
  selected_ = n;
  selectedSheet_ = AttrListInstGet(file_, "Sheets", n);
  AccessorsDrop();
  const int32_t columns = AttrLongGet(selectedSheet_, "ColCount", 1);
  if (columns <= 0) return;
  // The cells of a sheet listed again are those of its first entry.
  const int32_t source = n >= 1 && static_cast<size_t>(n) <= sources_.size() ? sources_[static_cast<size_t>(n) - 1] : n;
  // With sources 1, 2, 1, selecting sheet 3 takes the columns of sheet 1, while selecting sheet 2
  // uses its own instance.
  ToInstDa* holder = source == n ? selectedSheet_ : AttrListInstGet(file_, "Sheets", source);
  ToChaRefDa* colList = holder != nullptr ? holder->ChannelGet(colList_) : nullptr;
  if (colList == nullptr) NullInstance();
  // The per-column vectors all get the same length, so one column number indexes each of them. The
  // defaults describe an empty column, which is what the skips in the loop leave behind.
  typeFormats_.assign(static_cast<size_t>(columns), {});
  strings_.assign(typeFormats_.size(), nullptr);
  binaries_.assign(typeFormats_.size(), {});
  rows_.assign(typeFormats_.size(), {});
  dense_.assign(typeFormats_.size(), 0);
  hints_.assign(typeFormats_.size(), 0);
  for (int32_t c = 1; c <= columns; ++c) {
    ToInstDa* column = nullptr;
    if (colList->GetVal(c, &column) != 0 || column == nullptr) continue;
    const ToChaRefDa* rows = column->ChannelGet(cellRow_);
    if (rows == nullptr) continue;
    // The rows of a column rise: from row 1 to the row of the count, every
    // row has its cell, and no copy of them is needed.
    const int32_t count = std::max(rows->LengthGet(), 0);
    int32_t first = 0, last = 0;
    // The end points are enough because the rows rise without repeats: 3 cells from row 1 to row 3
    // leave no gap. Rows 1, 2, 4 end at 4 with a count of 3, so they are copied for searching.
    if (count > 0 && rows->GetVal(1, &first) == 0 && rows->GetVal(count, &last) == 0 && first == 1 &&
        last == count) {
      dense_[c - 1] = count;
    } else {
      std::vector<int32_t>& r = rows_[c - 1];
      r.resize(static_cast<size_t>(count));
      // If the rows cannot be read, the column is left without rows and Position finds nothing in
      // it.
      if (!r.empty() && rows->GetVals(1, static_cast<int32_t>(r.size()), r.data()) != 0) {
        r.clear();
        continue;
      }
    }
    binaries_[c - 1] = ListOf<double>(column->ChannelGet(cellBinary_));
    strings_[c - 1] = column->ChannelGet(cellString_);
    typeFormats_[c - 1] = ListOf<int32_t>(column->ChannelGet(cellTypeFormat_));
  }
  // Set last: until the lists are complete the count stays 0 and lookups find no column.
  columnCount_ = columns;
}

int32_t ToCashDB::SheetBrokenRowGet() const { return SheetDamageGet().row; }

// The result belongs to the selected sheet. With no sheet selected, or no entry for it, a default
// ToSheetDamage is returned.
ToSheetDamage ToCashDB::SheetDamageGet() const {
  return selected_ >= 1 && static_cast<size_t>(selected_) <= damages_.size() ? damages_[static_cast<size_t>(selected_) - 1]
                                                                             : ToSheetDamage{};
}

// Turns a sheet row into the position within the column's lists, counted from 1, with 0 for no
// cell. In a dense column the row is the position. Otherwise the copied rows are searched,
// starting at the column's hint, which this const method updates.
int32_t ToCashDB::Position(int32_t row, int32_t column) const {
  if (column < 1 || column > columnCount_ || static_cast<size_t>(column) > rows_.size()) return 0;
  if (const int32_t dense = dense_[static_cast<size_t>(column) - 1]; dense > 0) {
    return row >= 1 && row <= dense ? row : 0;
  }
  const std::vector<int32_t>& rows = rows_[static_cast<size_t>(column) - 1];
  size_t& hint = hints_[static_cast<size_t>(column) - 1];
  // The rows of a column rise: the cell found last, or the one after it,
  // is the one asked for when the column is read in order.
  if (hint < rows.size() && rows[hint] <= row) {
    if (rows[hint] == row) return static_cast<int32_t>(hint) + 1;
    // The row falls into a gap or past the end. With rows 2, 5, 9 and the hint on 5, row 7 ends
    // here, row 9 moves the hint on and returns 3, and row 2 goes to the binary search.
    if (hint + 1 == rows.size() || rows[hint + 1] > row) return 0;
    if (rows[hint + 1] == row) return static_cast<int32_t>(++hint) + 1;
  }
  const auto it = std::lower_bound(rows.begin(), rows.end(), row);
  if (it == rows.end() || *it != row) return 0;
  // Only a hit moves the hint, so a miss does not disturb reading in order.
  hint = static_cast<size_t>(it - rows.begin());
  return static_cast<int32_t>(hint) + 1;
}

bool ToCashDB::SheetSelectByName(const std::string& name) {
  const int32_t n = SheetIndexGet(name);
  if (n == 0) return false;
  SheetSelect(n);
  return true;
}

// Finds a sheet by exact name first and then by number, returning 0 if neither fits. If names
// repeat, the first wins. A sheet named "2" in first place is found as 1; without such a name, "2"
// means the second sheet.
int32_t ToCashDB::SheetIndexGet(const std::string& name) {
  const int32_t count = SheetCountGet();
  for (int32_t i = 1; i <= count; ++i) {
    std::string sheetName;
    AttrTextGet(AttrListInstGet(file_, "Sheets", i), "SheetName", sheetName, 1);
    if (sheetName == name) return i;
  }
  const long number = std::strtol(name.c_str(), nullptr, 10);
  // strtol gives 0 for text that does not start with a number and clamps one that is too large, so
  // the range test rejects both.
  return number >= 1 && number <= count ? static_cast<int32_t>(number) : 0;
}

// These getters need a selected sheet; without one selectedSheet_ is null and they throw 125.
void ToCashDB::SheetNameGet(std::string& out) { AttrTextGet(selectedSheet_, "SheetName", out, 1); }
int32_t ToCashDB::RowsCountGet() { return AttrLongGet(selectedSheet_, "RowsCount", 1); }
int32_t ToCashDB::ColCountGet() { return AttrLongGet(selectedSheet_, "ColCount", 1); }

const ToChaRefDa* ToCashDB::Accessor(const std::vector<ToChaRefDa*>& list, int32_t column) const {
  if (column < 1 || column > columnCount_ || static_cast<size_t>(column) > list.size()) return nullptr;
  return list[static_cast<size_t>(column) - 1];
}

template <class T>
const ToCellList<T>* ToCashDB::List(const std::vector<ToCellList<T>>& lists, int32_t column) const {
  if (column < 1 || column > columnCount_ || static_cast<size_t>(column) > lists.size()) return nullptr;
  return &lists[static_cast<size_t>(column) - 1];
}

// The default is an empty cell with format 0, returned for a row without a cell and for a column
// out of range alike.
uint32_t ToCashDB::CellTypeFormatGet(int32_t row, int32_t column) const {
  int32_t value = static_cast<int32_t>(eCellEmpty << 24);
  const int32_t at = Position(row, column);
  if (const ToCellList<int32_t>* l = List(typeFormats_, column); l != nullptr && at != 0) l->Get(at, &value);
  return static_cast<uint32_t>(value);
}

uint32_t ToCashDB::CellTypeGet(int32_t row, int32_t column) const { return CellTypeFormatGet(row, column) >> 24; }

// A result of 0.0 does not tell a stored zero from a missing cell; CellTypeGet does.
double ToCashDB::CellNumberGet(int32_t row, int32_t column) const {
  double value = 0.0;
  const int32_t at = Position(row, column);
  if (const ToCellList<double>* l = List(binaries_, column); l != nullptr && at != 0) l->Get(at, &value);
  return value;
}

// The output changes only when a text was read, so callers must set it beforehand to recognise a
// missing one.
void ToCashDB::CellStringGet(int32_t row, int32_t column, std::string& out) const {
  DcText text;
  const int32_t at = Position(row, column);
  if (const ToChaRefDa* a = Accessor(strings_, column); a != nullptr && at != 0 && a->GetVal(at, &text) == 0) {
    out = DcNarrow(text);
  }
}

}  // namespace xls
