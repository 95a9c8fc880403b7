// The workbook reader's sheets: the sheet substreams with their cell
// records, and the layout of one sheet's cells by position.
#include "biffinternal.h"
#include "biffreader.h"

#include <algorithm>
#include <new>
#include <unordered_map>

namespace xls {

using namespace biffread;

namespace {
// The last column of a BIFF8 sheet; a cell beyond it is corrupt.
constexpr uint32_t kLastColumn = 255;
constexpr uint32_t kNoText = 0xFFFFFFFF;
}  // namespace

void ToBIFFSheet::CellAdd(ToBIFFCell&& cell) {
  lastRow_ = cell.row + 1;
  if (cell.row + 1 > rowCount_) rowCount_ = cell.row + 1;
  if (cell.column + 1 > colCount_) colCount_ = cell.column + 1;
  cells_.push_back(std::move(cell));
}

void ToBIFFReader::Load() {
  if (image_ == nullptr) return;
  SstRead();
  SheetListRead();
  std::unordered_map<uint32_t, int32_t> firstAt;  // substream position -> the sheet listing it first
  for (size_t n = 0; n < sheets_.size(); ++n) {
    ToBIFFSheet& sheet = sheets_[n];
    // A substream listed again is the sheet listed first.
    const auto [first, added] = firstAt.emplace(sheet.PositionGet(), static_cast<int32_t>(n));
    sheet.SourceSet(first->second);
    if (!added) continue;
    const uint64_t bof = static_cast<uint64_t>(bofPosition_) + sheet.PositionGet();
    uint16_t id = 0;
    uint32_t length = 0;
    if (bof > size_ || !RecordHeader(static_cast<uint32_t>(bof), &id, &length)) continue;
    sheet.Cells().reserve(CellRecordsCount(static_cast<uint32_t>(bof)));
    cursor_ = static_cast<uint32_t>(bof) + 2;
    SubstreamRead(&sheet);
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

void ToBIFFReader::SubstreamRead(ToBIFFSheet* sheet) {
  RecordSkip();  // the body of the BOF the cursor stands on
  for (;;) {
    uint16_t id = 0;
    uint32_t length = 0;
    if (!RecordHeader(cursor_, &id, &length)) {
      // The stream ends inside a record or before the sheet's EOF.
      if (sheet != nullptr) BrokenMark(*sheet, cursor_);
      cursor_ = size_;
      return;
    }
    if (id == kEof) {
      cursor_ += 4 + length;
      return;
    }
    if (sheet != nullptr && (id == kBof || id == kBof2 || id == kBof4)) {
      // An embedded substream (a chart): skipped up to its EOF.
      cursor_ += 2;
      SubstreamRead(nullptr);
      continue;
    }
    const uint32_t record = cursor_;
    if (sheet != nullptr && id == kFormula) {
      if (!FormulaRead(*sheet, cursor_ + 4, length)) {  // moves the cursor itself
        BrokenMark(*sheet, record);
        cursor_ = size_;
        return;
      }
      continue;
    }
    if (sheet != nullptr && !CellRecordRead(*sheet, id, cursor_ + 4, length)) {
      BrokenMark(*sheet, record);
      cursor_ = size_;
      return;
    }
    cursor_ += 4 + length;
  }
}

void ToBIFFReader::NumberCellAdd(ToBIFFSheet& sheet, uint32_t row, uint32_t column, uint32_t xf, double value) {
  if (column > kLastColumn) return;
  ToBIFFCell cell;
  cell.row = row;
  cell.column = column;
  cell.formatIndex = xf < xfFormats_.size() ? xfFormats_[xf] : 0;
  const int32_t p = FormatPositionFind(cell.formatIndex);
  const bool date = p >= 0 ? formatDates_[static_cast<size_t>(p)] == 1 : IsBuiltinDateFormat(cell.formatIndex);
  cell.type = date ? eBiffDate : eBiffNumber;
  cell.value = date ? value + dayOffset_ : value;
  sheet.CellAdd(std::move(cell));
}

void ToBIFFReader::TextCellAdd(ToBIFFSheet& sheet, uint32_t row, uint32_t column, uint32_t text) {
  if (column > kLastColumn) return;
  ToBIFFCell cell;
  cell.row = row;
  cell.column = column;
  cell.text = text;
  cell.type = eBiffText;
  sheet.CellAdd(std::move(cell));
}

void ToBIFFReader::TextCellAdd(ToBIFFSheet& sheet, uint32_t row, uint32_t column, std::string&& text) {
  if (column > kLastColumn) return;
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

// The shortest body of each cell record: a shorter one is damaged.
struct MinimumLength {
  uint16_t id;
  uint32_t length;
};
constexpr MinimumLength kMinimumLengths[] = {{kLabelSst, 10}, {kLabel, 9}, {kRString, 9}, {kRk, 10},
                                             {kNumber, 14},   {kBoolErr, 8}, {kMulRk, 6}, {kFormula, 20}};

const MinimumLength* CellRecordFind(uint16_t id) {
  for (const MinimumLength& m : kMinimumLengths) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

bool TooShort(uint16_t id, uint32_t length) {
  const MinimumLength* m = CellRecordFind(id);
  return m != nullptr && length < m->length;
}

}  // namespace

void ToBIFFReader::BrokenMark(ToBIFFSheet& sheet, uint32_t record) const {
  // The row field of the damaged record when it lies in the stream, else
  // the row of the last cell read.
  int32_t row = static_cast<int32_t>(sheet.LastRowGet());
  if (static_cast<uint64_t>(record) + 6 <= size_) {
    if (CellRecordFind(U16(record)) != nullptr) row = U16(record + 4) + 1;
  }
  sheet.BrokenRowSet(row);
}

bool ToBIFFReader::CellRecordRead(ToBIFFSheet& sheet, uint16_t id, uint32_t body, uint32_t length) {
  if (TooShort(id, length)) return false;
  const uint8_t* b = image_ + body;
  switch (id) {
    case kLabelSst: {
      const uint32_t index = Le32(b + 6);
      // An index past the table is an empty text.
      TextCellAdd(sheet, Le16(b), Le16(b + 2), index < sst_.size() ? index : kNoText);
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
      const uint32_t first = Le16(b + 2);
      const uint32_t last = Le16(b + length - 2);
      if (last < first) return true;
      // The pairs the body holds bound the pairs the last column names.
      const uint32_t pairs = std::min(last - first + 1, (length - 6) / 6);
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
  if (TooShort(kFormula, length)) return false;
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
  // text; an error, or a text whose STRING is missing, gives no cell.
  switch (result[0]) {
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

int32_t ToBIFFReader::SheetBrokenRowGet(int32_t n) const {
  const ToBIFFSheet* s = Source(n);
  return s == nullptr ? -1 : s->BrokenRowGet();
}

bool ToBIFFReader::SheetSelect(int32_t n) {
  layout_.clear();
  rowStart_.clear();
  current_ = -1;
  if (n < 0 || n >= SheetCountGet()) return false;
  const ToBIFFSheet& sheet = *Source(n);
  try {
    const std::vector<ToBIFFCell>& cells = sheet.Cells();
    layout_.reserve(cells.size());
    for (const ToBIFFCell& c : cells) layout_.push_back(&c);
    // Sorted by position; of several records for one position the last
    // read stays. Cells mostly come in order already.
    const auto before = [](const ToBIFFCell* a, const ToBIFFCell* b) {
      return a->row != b->row ? a->row < b->row : a->column != b->column ? a->column < b->column : a < b;
    };
    if (!std::is_sorted(layout_.begin(), layout_.end(), before)) std::sort(layout_.begin(), layout_.end(), before);
    size_t kept = 0;
    for (size_t i = 0; i < layout_.size(); ++i) {
      if (kept > 0 && layout_[kept - 1]->row == layout_[i]->row && layout_[kept - 1]->column == layout_[i]->column) {
        layout_[kept - 1] = layout_[i];
      } else {
        layout_[kept++] = layout_[i];
      }
    }
    layout_.resize(kept);
    rowStart_.assign(static_cast<size_t>(sheet.RowCountGet()) + 1, 0);
    size_t at = 0;
    for (uint32_t r = 0; r <= sheet.RowCountGet(); ++r) {
      while (at < layout_.size() && layout_[at]->row < r) ++at;
      rowStart_[r] = static_cast<uint32_t>(at);
    }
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
