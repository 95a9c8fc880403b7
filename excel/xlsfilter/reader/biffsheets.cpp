// The workbook reader's sheets: the sheet substreams with their cell
// records, and the layout of one sheet's cells by position.
#include "biffinternal.h"
#include "biffreader.h"

#include <algorithm>
#include <map>
#include <new>
#include <unordered_map>

namespace xls {

using namespace biffread;

namespace {
// The last column of a BIFF8 sheet; a cell beyond it is corrupt.
constexpr uint32_t kLastColumn = 255;
constexpr uint32_t kNoText = 0xFFFFFFFF;
constexpr uint16_t kFirstUnknownId = 0x2000;
}  // namespace

void ToBIFFSheet::CellAdd(ToBIFFCell&& cell) {
  lastRow_ = cell.row + 1;
  if (cell.row + 1 > rowCount_) rowCount_ = cell.row + 1;
  if (cell.column + 1 > colCount_) colCount_ = cell.column + 1;
  cells_.push_back(std::move(cell));
}

bool ToBIFFReader::DateFormatIs(uint32_t formatIndex) const {
  const int32_t p = FormatPositionFind(formatIndex);
  return p >= 0 ? formatDates_[static_cast<size_t>(p)] == 1 : IsBuiltinDateFormat(formatIndex);
}

void ToBIFFReader::Load() {
  if (image_ == nullptr) return;
  // Whether an XF's number format is a date or time format, once per XF
  // rather than once per cell.
  xfDates_.clear();
  for (uint32_t formatIndex : xfFormats_) xfDates_.push_back(DateFormatIs(formatIndex) ? 1 : 0);
  SstRead();
  SheetListRead();
  std::unordered_map<uint32_t, int32_t> firstAt;  // substream position -> the sheet listing it first
  std::map<uint32_t, uint32_t> read;              // the byte ranges of the substreams read, by their BOF
  for (size_t n = 0; n < sheets_.size(); ++n) {
    ToBIFFSheet& sheet = sheets_[n];
    if (sheet.DamageGet().entry) continue;
    // A substream listed again is the sheet listed first.
    const auto [first, added] = firstAt.emplace(sheet.PositionGet(), static_cast<int32_t>(n));
    sheet.SourceSet(first->second);
    if (!added) continue;
    const uint64_t bof = static_cast<uint64_t>(bofPosition_) + sheet.PositionGet();
    uint16_t id = 0;
    uint32_t length = 0;
    // A sheet begins with its BOF, outside the records of any other
    // sheet: a position into them would read those records once more.
    if (bof > size_ || !RecordHeader(static_cast<uint32_t>(bof), &id, &length) || id != kBof) {
      sheet.EntryDamagedSet();
      continue;
    }
    const uint32_t at = static_cast<uint32_t>(bof);
    if (auto next = read.upper_bound(at); next != read.begin() && at < std::prev(next)->second) {
      sheet.EntryDamagedSet();
      continue;
    }
    sheet.Cells().reserve(CellRecordsCount(at));
    cursor_ = at + 2;
    SubstreamRead(sheet, false);
    read.emplace(at, cursor_);
  }
}

size_t ToBIFFReader::CellRecordsCount(uint32_t bof) const {
  // The cells the substream's records can give, so that the sheet's cells
  // are allocated once, by what the stream holds.
  size_t count = 0;
  uint32_t at = bof;
  uint16_t id = 0;
  uint32_t length = 0;
  if (!RecordHeader(at, &id, &length)) return 0;
  at += 4 + length;
  while (RecordHeader(at, &id, &length) && id != kEof) {
    switch (id) {
      case kNumber: case kRk: case kLabelSst: case kLabel: case kRString: case kBoolErr: case kFormula: ++count; break;
      case kMulRk: count += length >= 6 ? (length - 6) / 6 : 0; break;
      case kBof: case kBof2: case kBof4: return count;  // an embedded substream: the rest grows as needed
      default: break;
    }
    at += 4 + length;
  }
  return count;
}

void ToBIFFReader::SubstreamRead(ToBIFFSheet& sheet, bool embedded) {
  RecordSkip();  // the body of the BOF the cursor stands on
  for (;;) {
    const uint32_t record = cursor_;
    uint16_t id = 0;
    uint32_t length = 0;
    if (!RecordHeader(record, &id, &length)) {
      // The stream ends inside a record or before the sheet's EOF.
      Broken(sheet, record);
      return;
    }
    if (id == kEof) {
      // An EOF has no body: one with a body is a damaged record (a cell
      // record whose id was overwritten, or bytes out of their place).
      if (length != 0) {
        Broken(sheet, record);
        return;
      }
      cursor_ += 4;
      return;
    }
    if (embedded) {
      cursor_ += 4 + length;
      continue;
    }
    // BIFF8 has no record ids from 0x2000 on: such an id is a damaged one
    // (a cell record whose id lost its value).
    if (id >= kFirstUnknownId) {
      Broken(sheet, record);
      return;
    }
    if (id == kBof || id == kBof2 || id == kBof4) {
      // An embedded substream (a chart): skipped up to its EOF.
      cursor_ += 2;
      SubstreamRead(sheet, true);
      if (sheet.DamageGet().row >= 0) return;
      continue;
    }
    if (id == kFormula) {
      if (!FormulaRead(sheet, record + 4, length)) Broken(sheet, record);  // moves the cursor itself
      if (sheet.DamageGet().row >= 0) return;
      continue;
    }
    if (!CellRecordRead(sheet, id, record + 4, length)) {
      Broken(sheet, record);
      return;
    }
    cursor_ += 4 + length;
  }
}

void ToBIFFReader::NumberCellAdd(ToBIFFSheet& sheet, uint32_t row, uint32_t column, uint32_t xf, double value) {
  if (column > kLastColumn) return sheet.CellBeyondAdd();
  ToBIFFCell cell;
  cell.row = row;
  cell.column = column;
  cell.formatIndex = static_cast<uint16_t>(xf < xfFormats_.size() ? xfFormats_[xf] : 0);
  const bool date = xf < xfDates_.size() ? xfDates_[xf] != 0 : DateFormatIs(cell.formatIndex);
  cell.type = static_cast<uint8_t>(date ? eBiffDate : eBiffNumber);
  cell.value = date ? value + dayOffset_ : value;
  sheet.CellAdd(std::move(cell));
}

void ToBIFFReader::TextCellAdd(ToBIFFSheet& sheet, uint32_t row, uint32_t column, uint32_t text) {
  if (column > kLastColumn) return sheet.CellBeyondAdd();
  ToBIFFCell cell;
  cell.row = row;
  cell.column = column;
  cell.text = text;
  cell.type = static_cast<uint8_t>(eBiffText);
  sheet.CellAdd(std::move(cell));
}

void ToBIFFReader::TextCellAdd(ToBIFFSheet& sheet, uint32_t row, uint32_t column, std::string&& text) {
  if (column > kLastColumn) return sheet.CellBeyondAdd();
  texts_.push_back(std::move(text));
  TextCellAdd(sheet, row, column, static_cast<uint32_t>(sst_.size() + texts_.size() - 1));
}

const std::string& ToBIFFReader::TextGet(const ToBIFFCell& cell) const {
  if (cell.type != eBiffText) return noText_;
  if (cell.text < sst_.size()) return sst_[cell.text];
  const size_t other = cell.text - sst_.size();
  return other < texts_.size() ? texts_[other] : noText_;
}

namespace {

// The body length of each cell record: a record of another length is
// damaged. Records of one fixed layout have exactly their length; those
// that carry a text, a list or a formula, and BOOLERR (which some writers
// give a padding byte), at least it.
struct CellRecordLength {
  uint16_t id;
  uint32_t length;
  bool exact;
};
constexpr CellRecordLength kCellRecordLengths[] = {
    {kLabelSst, 10, true}, {kRk, 10, true},     {kNumber, 14, true}, {kBlank, 6, true},   {kLabel, 9, false},
    {kRString, 9, false},  {kBoolErr, 8, false}, {kMulRk, 6, false}, {kFormula, 20, false}};

const CellRecordLength* CellRecordFind(uint16_t id) {
  for (const CellRecordLength& m : kCellRecordLengths) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

bool LengthWrong(uint16_t id, uint32_t length) {
  const CellRecordLength* m = CellRecordFind(id);
  return m != nullptr && (m->exact ? length != m->length : length < m->length);
}

}  // namespace

void ToBIFFReader::Broken(ToBIFFSheet& sheet, uint32_t record) {
  // The row field of the damaged record when it lies in the stream, else
  // the row of the last cell read.
  int32_t row = static_cast<int32_t>(sheet.LastRowGet());
  if (static_cast<uint64_t>(record) + 6 <= size_) {
    if (CellRecordFind(U16(record)) != nullptr) row = U16(record + 4) + 1;
  }
  sheet.BrokenRowSet(row);
  cursor_ = size_;
}

bool ToBIFFReader::CellRecordRead(ToBIFFSheet& sheet, uint16_t id, uint32_t body, uint32_t length) {
  if (LengthWrong(id, length)) return false;
  const uint8_t* b = image_ + body;
  switch (id) {
    case kLabelSst: {
      // A string the table does not hold was lost with a damaged table.
      const uint32_t index = Le32(b + 6);
      if (index >= sst_.size()) return false;
      TextCellAdd(sheet, Le16(b), Le16(b + 2), index);
      return true;
    }
    case kLabel:
    case kRString: {
      std::string text;
      if (!BodyStringRead(b + 6, b + length, true, text)) return false;
      TextCellAdd(sheet, Le16(b), Le16(b + 2), std::move(text));
      return true;
    }
    case kRk: NumberCellAdd(sheet, Le16(b), Le16(b + 2), Le16(b + 4), RkDecode(Le32(b + 6))); return true;
    case kNumber: NumberCellAdd(sheet, Le16(b), Le16(b + 2), Le16(b + 4), LeDouble(b + 6)); return true;
    case kBoolErr:
      // A boolean is the number 0 or 1; an error value carries none.
      if (b[7] == 0) NumberCellAdd(sheet, Le16(b), Le16(b + 2), Le16(b + 4), b[6] != 0 ? 1.0 : 0.0);
      return true;
    case kMulRk: {
      // One pair of XF and RK per column from the first to the last.
      const uint32_t first = Le16(b + 2);
      const uint32_t last = Le16(b + length - 2);
      if (last < first || length != 6 + 6 * (last - first + 1)) return false;
      const uint32_t pairs = last - first + 1;
      const uint32_t row = Le16(b);
      for (uint32_t i = 0; i < pairs; ++i) {
        NumberCellAdd(sheet, row, first + i, Le16(b + 4 + 6 * i), RkDecode(Le32(b + 6 + 6 * i)));
      }
      return true;
    }
    default: return true;
  }
}

bool ToBIFFReader::FormulaRead(ToBIFFSheet& sheet, uint32_t body, uint32_t length) {
  cursor_ = body + length;
  if (LengthWrong(kFormula, length)) return false;
  const uint8_t* b = image_ + body;
  const uint32_t row = Le16(b), column = Le16(b + 2), xf = Le16(b + 4);
  const uint8_t* result = b + 6;
  // Shared, array and table formulas stand between a formula and its text.
  uint16_t id = 0;
  uint32_t next = 0;
  while (RecordHeader(cursor_, &id, &next) && (id == kShrFmla || id == kArray || id == kTable)) cursor_ += 4 + next;
  if (RecordHeader(cursor_, &id, &next) && id == kString) {
    std::string text;
    const uint8_t* s = image_ + cursor_ + 4;
    if (!BodyStringRead(s, s + next, true, text)) return false;
    cursor_ += 4 + next;
    TextCellAdd(sheet, row, column, std::move(text));
    return true;
  }
  if (Le16(result + 6) != 0xFFFF) {
    NumberCellAdd(sheet, row, column, xf, LeDouble(result));
    return true;
  }
  // Results that are no number: a boolean is 0 or 1, an empty text is a
  // text, an error gives no cell; a text result whose STRING is missing
  // was lost.
  switch (result[0]) {
    case 0: return false;
    case 1: NumberCellAdd(sheet, row, column, xf, result[2] != 0 ? 1.0 : 0.0); return true;
    case 3: TextCellAdd(sheet, row, column, kNoText); return true;
    default: return true;
  }
}

const ToBIFFSheet* ToBIFFReader::Source(int32_t n) const {
  if (n < 0 || n >= SheetCountGet()) return nullptr;
  const int32_t source = sheets_[static_cast<size_t>(n)].SourceGet();
  return &sheets_[static_cast<size_t>(source >= 0 && source < SheetCountGet() ? source : n)];
}

int32_t ToBIFFReader::SheetSourceGet(int32_t n) const {
  const ToBIFFSheet* s = Source(n);
  return s == nullptr ? -1 : static_cast<int32_t>(s - sheets_.data());
}

ToSheetDamage ToBIFFReader::SheetDamageGet(int32_t n) const {
  if (n < 0 || n >= SheetCountGet()) return {};
  // A damaged entry is its own; the cells' damage is the sheet's that
  // read them.
  if (sheets_[static_cast<size_t>(n)].DamageGet().entry) return sheets_[static_cast<size_t>(n)].DamageGet();
  return Source(n)->DamageGet();
}

bool ToBIFFReader::SheetSelect(int32_t n) {
  layout_.clear();
  rowStart_.clear();
  current_ = -1;
  if (n < 0 || n >= SheetCountGet()) return false;
  const ToBIFFSheet& sheet = *Source(n);
  try {
    const std::vector<ToBIFFCell>& cells = sheet.Cells();
    // Sorted by position; of several records for one position the last
    // read stays. Cells mostly come in order already, which the pass that
    // lays them out finds.
    const auto before = [](const ToBIFFCell* a, const ToBIFFCell* b) {
      return a->row != b->row ? a->row < b->row : a->column != b->column ? a->column < b->column : a < b;
    };
    layout_.reserve(cells.size());
    bool sorted = true;
    for (const ToBIFFCell& c : cells) {
      if (sorted && !layout_.empty() && before(&c, layout_.back())) sorted = false;
      layout_.push_back(&c);
    }
    if (!sorted) std::sort(layout_.begin(), layout_.end(), before);
    // One pass keeps the last cell of each position and notes where each
    // row's cells begin (the first cell of a row at or after it).
    rowStart_.assign(static_cast<size_t>(sheet.RowCountGet()) + 1, 0);
    size_t kept = 0;
    uint32_t nextRow = 0;
    for (size_t i = 0; i < layout_.size(); ++i) {
      if (kept > 0 && layout_[kept - 1]->row == layout_[i]->row && layout_[kept - 1]->column == layout_[i]->column) {
        layout_[kept - 1] = layout_[i];
        continue;
      }
      while (nextRow <= layout_[i]->row) rowStart_[nextRow++] = static_cast<uint32_t>(kept);
      layout_[kept++] = layout_[i];
    }
    while (nextRow <= sheet.RowCountGet()) rowStart_[nextRow++] = static_cast<uint32_t>(kept);
    layout_.resize(kept);
  } catch (const std::bad_alloc&) {
    layout_.clear();
    layout_.shrink_to_fit();
    rowStart_.clear();
    rowStart_.shrink_to_fit();
    return false;
  }
  current_ = n;
  return true;
}

const ToBIFFCell* ToBIFFReader::CellAt(uint32_t row, uint32_t column) const {
  if (static_cast<size_t>(row) + 1 >= rowStart_.size()) return nullptr;
  const auto first = layout_.begin() + rowStart_[row];
  const auto last = layout_.begin() + rowStart_[row + 1];
  const auto it = std::lower_bound(first, last, column, [](const ToBIFFCell* c, uint32_t col) { return c->column < col; });
  return it != last && (*it)->column == column ? *it : nullptr;
}

const std::vector<const ToBIFFCell*>& ToBIFFReader::LaidOutCells() const { return layout_; }

int32_t ToBIFFReader::CellTypeGet(uint32_t row, uint32_t column) const {
  const ToBIFFCell* c = CellAt(row, column);
  return c != nullptr ? static_cast<int32_t>(c->type) : static_cast<int32_t>(eBiffEmpty);
}

void ToBIFFReader::CellTextGet(uint32_t row, uint32_t column, std::string& out) const {
  const ToBIFFCell* c = CellAt(row, column);
  if (c != nullptr) {
    out = TextGet(*c);
  } else {
    out.clear();
  }
}

double ToBIFFReader::CellNumberGet(uint32_t row, uint32_t column, uint32_t* formatIndex) const {
  const ToBIFFCell* c = CellAt(row, column);
  *formatIndex = c != nullptr ? c->formatIndex : 0;
  return c != nullptr ? c->value : 0.0;
}

void ToBIFFReader::CellDateGet(uint32_t row, uint32_t column, uint32_t* formatIndex, double* value) const {
  *value = CellNumberGet(row, column, formatIndex);
}

}  // namespace xls
