// The workbook cache over the data-cache database.
#include "xlscache.h"

#include "biffreader.h"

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

[[noreturn]] void NullInstance() { throw ToParserException(125, kNullMessage, 1); }
[[noreturn]] void SetRefused() { throw ToParserException(121, "DataBase Error: SetValue", 1); }
[[noreturn]] void GetRefused() { throw ToParserException(124, "DataBase Error: GetValue", 1); }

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

void AttrTextGet(ToInstDa* instance, const char* attribute, std::string& out, int32_t position) {
  if (instance == nullptr) NullInstance();
  DcText text;
  Check(instance->GetVal(attribute, &text, position, 1), false);
  out = DcNarrow(text);
}

int32_t AttrLongGet(ToInstDa* instance, const char* attribute, int32_t position) {
  if (instance == nullptr) NullInstance();
  double value = 0.0;
  Check(instance->GetVal(&value, position, attribute), false);
  return static_cast<int32_t>(value);
}

ToInstDa* AttrListInstGet(ToInstDa* instance, const char* attribute, int32_t position) {
  if (instance == nullptr) NullInstance();
  ToInstDa* target = nullptr;
  Check(instance->GetVal(attribute, &target, position, 1), false);
  return target;
}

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

ToCashDB::~ToCashDB() {
  Disconnect();
  AccessorsDrop();
}

int32_t ToCashDB::Connect(ToDataBaseDa* database) {
  char folder[257] = {};
  KelDirectoryGet(folder, sizeof folder, 0);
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
  if (excelFile_ != nullptr) excelFile_->InstancesDelete(3);
  // The database may go after this: nothing of it is kept.
  database_ = nullptr;
  excelFile_ = sheet_ = column_ = format_ = nullptr;
  file_ = lastSheet_ = lastColumn_ = selectedSheet_ = nullptr;
  AccessorsDrop();
  selected_ = 0xFFFF;
  connected_ = 0;
  sources_.clear();
  damages_.clear();
  formatTexts_.clear();
  formatIds_.clear();
}

void ToCashDB::AccessorsDrop() {
  rows_.clear();
  typeFormats_.clear();
  strings_.clear();
  binaries_.clear();
  columnCount_ = 0;
}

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
    case eBiffNumber: return std::isfinite(cell.value) ? uint32_t{eCellNumber} : 0;
    case eBiffDate: return std::isfinite(cell.value) ? uint32_t{eCellDate} : 0;
    case eBiffText: return eCellText;
    default: return 0;
  }
}

}  // namespace

void ToCashDB::SheetCellsStore(ToBIFFReader& reader, ToChaRefDa* colList, int32_t columns) {
  if (colList == nullptr) NullInstance();
  const std::vector<const ToBIFFCell*>& cells = reader.LaidOutCells();
  std::vector<int32_t> counts(static_cast<size_t>(columns), 0);
  for (const ToBIFFCell* cell : cells) {
    if (StoredType(*cell) != 0) ++counts[cell->column];
  }
  struct ColumnLists {
    ToChaRefDa *rows = nullptr, *types = nullptr, *texts = nullptr, *values = nullptr;
    int32_t next = 1;
  };
  std::vector<ColumnLists> lists(counts.size());
  for (int32_t c = 0; c < columns; ++c) {
    if (counts[c] == 0) continue;  // a column without cells reads as empty
    ToInstDa* column = ColumnAdd(colList, c + 1);
    ColumnLists& l = lists[c];
    l = {column->ChannelGet(cellRow_), column->ChannelGet(cellTypeFormat_), column->ChannelGet(cellString_),
         column->ChannelGet(cellBinary_), 1};
    for (ToChaRefDa* a : {l.rows, l.types, l.texts, l.values}) {
      if (a == nullptr) NullInstance();
      Check(a->SetLength(counts[c]), true);
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  for (const ToBIFFCell* cell : cells) {
    const uint32_t type = StoredType(*cell);
    if (type == 0) continue;
    ColumnLists& l = lists[cell->column];
    const int32_t at = l.next++;
    Check(l.rows->SetVal(at, static_cast<int32_t>(cell->row) + 1), true);
    if (type == eCellText) {
      Check(l.types->SetVal(at, static_cast<int32_t>(eCellText << 24)), true);
      Check(l.texts->SetVal(at, DcWiden(reader.TextGet(*cell))), true);
    } else {
      Check(l.types->SetVal(at, static_cast<int32_t>((type << 24) + (cell->formatIndex & 0xFFFFFF))), true);
      Check(l.values->SetVal(at, cell->value), true);
    }
  }
}

bool ToCashDB::Fill(ToBIFFReader& reader) {
  if (file_ == nullptr) NullInstance();
  std::string text;
  reader.WorkbookPathGet(text);
  AttrTextSet(file_, text, "FilePath");
  reader.FileTitleGet(text);
  AttrTextSet(file_, text, "FileName");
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
    sources_.push_back(static_cast<uint16_t>(source + 1));
    damages_.push_back(reader.SheetDamageGet(i));
    // A sheet listed again is filled once, under its first entry.
    if (source != i) continue;
    if (!reader.SheetSelect(i)) return false;
    SheetCellsStore(reader, sheet->ChannelGet(colList_), columns);
  }
  reader.FormatTextsCopy(formatTexts_);
  reader.FormatIdsCopy(formatIds_);
  reader.Close();
  return true;
}

void ToCashDB::FilePathGet(std::string& out) { AttrTextGet(file_, "FilePath", out, 1); }
void ToCashDB::FileNameGet(std::string& out) { AttrTextGet(file_, "FileName", out, 1); }
void ToCashDB::AuthorGet(std::string& out) { AttrTextGet(file_, "Author", out, 1); }
void ToCashDB::DateGet(std::string& out) { AttrTextGet(file_, "Date", out, 1); }

int16_t ToCashDB::SheetCountGet() {
  if (file_ == nullptr) NullInstance();
  return static_cast<int16_t>(file_->ChannelLengthGet(u"Sheets"));
}

void ToCashDB::SheetSelect(uint16_t n) {
  if (n == selected_) return;
  selected_ = n;
  selectedSheet_ = AttrListInstGet(file_, "Sheets", n);
  AccessorsDrop();
  const int32_t columns = AttrLongGet(selectedSheet_, "ColCount", 1);
  if (columns <= 0) return;
  // The cells of a sheet listed again are those of its first entry.
  const uint16_t source = n >= 1 && n <= sources_.size() ? sources_[n - 1] : n;
  ToInstDa* holder = source == n ? selectedSheet_ : AttrListInstGet(file_, "Sheets", source);
  ToChaRefDa* colList = holder != nullptr ? holder->ChannelGet(colList_) : nullptr;
  if (colList == nullptr) NullInstance();
  typeFormats_.assign(static_cast<size_t>(columns), nullptr);
  strings_.assign(typeFormats_.size(), nullptr);
  binaries_.assign(typeFormats_.size(), nullptr);
  rows_.assign(typeFormats_.size(), {});
  for (int32_t c = 1; c <= columns; ++c) {
    ToInstDa* column = nullptr;
    if (colList->GetVal(c, &column) != 0 || column == nullptr) continue;
    const ToChaRefDa* rows = column->ChannelGet(cellRow_);
    if (rows == nullptr) continue;
    std::vector<int32_t>& r = rows_[c - 1];
    r.resize(static_cast<size_t>(std::max(rows->LengthGet(), 0)));
    if (!r.empty() && rows->GetVals(1, static_cast<int32_t>(r.size()), r.data()) != 0) {
      r.clear();
      continue;
    }
    binaries_[c - 1] = column->ChannelGet(cellBinary_);
    strings_[c - 1] = column->ChannelGet(cellString_);
    typeFormats_[c - 1] = column->ChannelGet(cellTypeFormat_);
  }
  columnCount_ = columns;
}

int32_t ToCashDB::SheetBrokenRowGet() const { return SheetDamageGet().row; }

ToSheetDamage ToCashDB::SheetDamageGet() const {
  return selected_ >= 1 && selected_ <= damages_.size() ? damages_[selected_ - 1] : ToSheetDamage{};
}

int32_t ToCashDB::Position(int32_t row, int32_t column) const {
  if (column < 1 || column > columnCount_ || static_cast<size_t>(column) > rows_.size()) return 0;
  const std::vector<int32_t>& rows = rows_[static_cast<size_t>(column) - 1];
  const auto it = std::lower_bound(rows.begin(), rows.end(), row);
  return it != rows.end() && *it == row ? static_cast<int32_t>(it - rows.begin()) + 1 : 0;
}

bool ToCashDB::SheetSelectByName(const std::string& name) {
  const int32_t n = SheetIndexGet(name);
  if (n == 0) return false;
  SheetSelect(static_cast<uint16_t>(n));
  return true;
}

int32_t ToCashDB::SheetIndexGet(const std::string& name) {
  const int32_t count = SheetCountGet();
  for (int32_t i = 1; i <= count; ++i) {
    std::string sheetName;
    AttrTextGet(AttrListInstGet(file_, "Sheets", i), "SheetName", sheetName, 1);
    if (sheetName == name) return i;
  }
  const long number = std::strtol(name.c_str(), nullptr, 10);
  return number >= 1 && number <= count ? static_cast<int32_t>(number) : 0;
}

void ToCashDB::SheetNameGet(std::string& out) { AttrTextGet(selectedSheet_, "SheetName", out, 1); }
int32_t ToCashDB::RowsCountGet() { return AttrLongGet(selectedSheet_, "RowsCount", 1); }
int32_t ToCashDB::ColCountGet() { return AttrLongGet(selectedSheet_, "ColCount", 1); }

const ToChaRefDa* ToCashDB::Accessor(const std::vector<ToChaRefDa*>& list, int32_t column) const {
  if (column < 1 || column > columnCount_ || static_cast<size_t>(column) > list.size()) return nullptr;
  return list[static_cast<size_t>(column) - 1];
}

uint32_t ToCashDB::CellTypeFormatGet(int32_t row, int32_t column) const {
  int32_t value = static_cast<int32_t>(eCellEmpty << 24);
  const int32_t at = Position(row, column);
  if (const ToChaRefDa* a = Accessor(typeFormats_, column); a != nullptr && at != 0) a->GetVal(at, &value);
  return static_cast<uint32_t>(value);
}

uint32_t ToCashDB::CellTypeGet(int32_t row, int32_t column) const { return CellTypeFormatGet(row, column) >> 24; }

double ToCashDB::CellNumberGet(int32_t row, int32_t column) const {
  double value = 0.0;
  const int32_t at = Position(row, column);
  if (const ToChaRefDa* a = Accessor(binaries_, column); a != nullptr && at != 0) a->GetVal(at, &value);
  return value;
}

void ToCashDB::CellStringGet(int32_t row, int32_t column, std::string& out) const {
  DcText text;
  const int32_t at = Position(row, column);
  if (const ToChaRefDa* a = Accessor(strings_, column); a != nullptr && at != 0 && a->GetVal(at, &text) == 0) {
    out = DcNarrow(text);
  }
}

}  // namespace xls
