// The row roles and the data ranges.
#include "xlsrowroles.h"

#include <algorithm>

namespace xls {

namespace {

// The rows a worksheet can have: rows beyond it are never shown, so the
// rows left without a role are made ignored only below it.
constexpr int32_t kSheetRowLimit = 65536;

// Turns a nonzero result into an exception of type long, so reading or writing stops at the first
// failure. What was read or written before it stays in place.
void Check(int32_t result) {
  if (result != 0) throw static_cast<long>(result);
}

// A row as the variables keep it: 1-based, 0 for none.
int32_t RowFromStored(int32_t v) { return v > 0 ? v - 1 : -1; }
// Row 0 is stored as 1 and a missing row, -1, as 0. RowFromStored is the inverse and takes
// negative values for none as well.
int32_t RowToStored(int32_t row) { return row >= 0 ? row + 1 : 0; }

// The remainder of a negative number is negative in C++, so n is added: with n = 100, -1 becomes
// 99 and 100 becomes 0.
int32_t Wrap(int32_t k, int32_t n) {
  const int32_t m = k % n;
  return m < 0 ? m + n : m;
}

// The operations shared by the slot families, on one fixed array.
int32_t SlotOf(const int32_t* slots, int32_t n, int32_t row) {
  // -1 marks a free slot; without this test a search for row -1 would find the first free slot as
  // if a row held it.
  if (row < 0) return -1;
  for (int32_t i = 0; i < n; ++i) {
    if (slots[i] == row) return i;
  }
  return -1;
}

void SlotClearRow(int32_t* slots, int32_t n, int32_t row) {
  const int32_t i = SlotOf(slots, n, row);
  if (i >= 0) slots[i] = -1;
}

int32_t HasFree(const int32_t* slots, int32_t n) {
  return std::find(slots, slots + n, -1) != slots + n ? 1 : 0;
}

// Looks from start upwards and wraps at the end. A row that already holds the start slot keeps it.
// If nothing is free the start slot comes back although it is taken, so callers ask HasFree
// beforehand where that matters.
int32_t FirstFree(const int32_t* slots, int32_t n, int32_t start, int32_t row) {
  start = Wrap(start, n);
  if (row >= 0 && slots[start] == row) return start;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = Wrap(start + k, n);
    if (slots[i] == -1) return i;
  }
  return start;
}

// Upwards the start slot itself is tried first; downwards it comes last. With n = 4 and start 0,
// downwards tries 3, 2, 1, 0. If all are taken the result is start.
int32_t NextFree(const int32_t* slots, int32_t n, int32_t start, int32_t direction) {
  start = Wrap(start, n);
  for (int32_t k = 0; k < n; ++k) {
    // Downwards: start-1, start-2, ... and start itself last.
    const int32_t i = direction >= 0 ? Wrap(start + k, n) : Wrap(start - 1 - k, n);
    if (slots[i] == -1) return i;
  }
  return start;
}

// Slots without a value in the list stay free and surplus values are ignored. Each row found is
// taken out of the data ranges, so it keeps only the slot role; for a free slot the removal of row
// -1 does nothing.
void SlotsRead(int32_t* slots, int32_t n, const ToKelVarShell::IntList& values, ToBlockDescriptionArray& blocks) {
  std::fill(slots, slots + n, -1);
  for (int32_t i = 0; i < n && static_cast<size_t>(i) < values.size(); ++i) {
    slots[i] = RowFromStored(values[static_cast<size_t>(i)]);
    blocks.BlockRowRemove(slots[i]);
  }
}

template <class Set>
void SlotsWrite(const int32_t* slots, int32_t n, Set set) {
  for (int32_t i = 0; i < n; ++i) Check(set(i, RowToStored(slots[i])));
}

}  // namespace

// --- data ranges ------------------------------------------------------------

void ToBlockDescriptionArray::BlockReset(int32_t rowCount) {
  blocks_.clear();
  // All rows form one range: 10 rows give 0 to 9. Without rows there is no range at all.
  if (rowCount > 0) blocks_.push_back({0, rowCount - 1});
}

void ToBlockDescriptionArray::BlockGet(int32_t index, ToBlockDescription& out) const {
  // An index out of range leaves the caller's value untouched.
  if (index < 0 || index >= BlockCountGet()) return;
  out = blocks_[static_cast<size_t>(index)];
}

int32_t ToBlockDescriptionArray::BlockContains(int32_t row) const {
  for (const ToBlockDescription& b : blocks_) {
    if (b.first <= row && row <= b.last) return 1;
  }
  return 0;
}

void ToBlockDescriptionArray::BlockRowAdd(int32_t row) {
  if (BlockContains(row)) return;
  BlockRangeAdd(row, row);
}

// Keeps the ranges sorted, free of overlaps and with at least one row between neighbours. The new
// range goes before the first one that begins at or after it, and BlockMerge then restores the
// other two rules. A range that ends before row 0 adds nothing.
void ToBlockDescriptionArray::BlockRangeAdd(int32_t first, int32_t last) {
  first = std::max(first, 0);
  if (last < first) return;
  auto at = std::find_if(blocks_.begin(), blocks_.end(), [&](const ToBlockDescription& b) { return b.first >= first; });
  blocks_.insert(at, ToBlockDescription{first, last});
  BlockMerge();
}

void ToBlockDescriptionArray::BlockMerge() {
  size_t i = 0;
  while (i + 1 < blocks_.size()) {
    ToBlockDescription& a = blocks_[i];
    const ToBlockDescription& b = blocks_[i + 1];
    // Ranges that merely touch are joined too: 0 to 4 and 5 to 9 become 0 to 9, while 0 to 4 and 6
    // to 9 stay apart. The 64-bit arithmetic keeps the subtraction from overflowing.
    if (static_cast<int64_t>(a.last) >= static_cast<int64_t>(b.first) - 1) {
      // The second range may lie wholly inside the first, so the larger end counts. The index
      // stays where it is after a merge, because the grown range may also reach the next one.
      a.last = std::max(a.last, b.last);
      blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

// The row may be a whole range, its first row, its last row or lie inside it. As ranges do not
// overlap, only one can contain it and the loop stops there.
void ToBlockDescriptionArray::BlockRowRemove(int32_t row) {
  if (!BlockContains(row)) return;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    ToBlockDescription& b = blocks_[i];
    if (b.first == row) {
      if (b.last == row) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        b.first = row + 1;
      }
      break;
    }
    if (b.first < row && row == b.last) {
      b.last = row - 1;
      break;
    }
    if (b.first < row && row < b.last) {
      // The tail is built before b.last is shortened. Removing row 4 from 0 to 9 leaves 0 to 3 and
      // 5 to 9. The insertion can move the elements, so b must not be used after it.
      const ToBlockDescription tail{row + 1, b.last};
      b.last = row - 1;
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      break;
    }
  }
  BlockMerge();
}

void ToBlockDescriptionArray::BlockTruncate(int32_t row) {
  while (!blocks_.empty() && blocks_.back().first >= row) blocks_.pop_back();
  // After the loop above only the last range can still reach the limit, and it begins before it,
  // so shortening cannot leave it empty.
  if (!blocks_.empty() && blocks_.back().last >= row) blocks_.back().last = row - 1;
}

void ToBlockDescriptionArray::VariablesRead(const ToKelVarShell& access) {
  blocks_.clear();
  int32_t count = 0;
  Check(access.DataCountGet(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t begin = 0, end = 0;
    Check(access.DataBeginGet(i, begin));
    Check(access.DataEndGet(i, end));
    // Stored bounds count from 1. An unset pair of zeros becomes -1 to -1 and is dropped by
    // BlockRangeAdd, which also sorts and joins ranges stored in another order.
    BlockRangeAdd(begin - 1, end - 1);
  }
}

void ToBlockDescriptionArray::VariablesWrite(const ToKelVarShell& access) const {
  Check(access.DataCountSet(BlockCountGet()));
  for (int32_t i = 0; i < BlockCountGet(); ++i) {
    Check(access.DataBeginSet(i, blocks_[static_cast<size_t>(i)].first + 1));
    Check(access.DataEndSet(i, blocks_[static_cast<size_t>(i)].last + 1));
  }
}

// --- roles ------------------------------------------------------------------

void ToMapNumber2Type::Reset(int32_t rowCount) {
  // Every special role is emptied and all rows become data, which is the starting state for a
  // sheet without assignments.
  nameRow_ = commentRow_ = unitRow_ = authorRow_ = titleRow_ = -1;
  std::fill(std::begin(headerRows_), std::end(headerRows_), -1);
  std::fill(std::begin(regTextRows_), std::end(regTextRows_), -1);
  std::fill(std::begin(regRealRows_), std::end(regRealRows_), -1);
  std::fill(std::begin(regIntRows_), std::end(regIntRows_), -1);
  ignoredRows_.clear();
  dataBlocks_.BlockReset(rowCount);
}

TcRowRole ToMapNumber2Type::RowRoleGet(int32_t row) const {
  // Unset fields hold -1, so a negative row would otherwise match one of them. A row that is found
  // nowhere also gives eRoleNone.
  if (row < 0) return eRoleNone;
  if (dataBlocks_.BlockContains(row)) return eRoleData;
  if (std::find(ignoredRows_.begin(), ignoredRows_.end(), row) != ignoredRows_.end()) return eRoleIgnored;
  if (HeaderSlotContains(row)) return eRoleHeader;
  if (nameRow_ == row) return eRoleName;
  if (commentRow_ == row) return eRoleComment;
  if (unitRow_ == row) return eRoleUnit;
  if (authorRow_ == row) return eRoleAuthor;
  if (titleRow_ == row) return eRoleTitle;
  if (RegTextSlotContains(row)) return eRoleRegText;
  if (RegRealSlotContains(row)) return eRoleRegReal;
  if (RegIntSlotContains(row)) return eRoleRegInt;
  return eRoleNone;
}

// Relies on a row having at most one role and stops at the first place found. Afterwards the row
// has none, so the setters give it the new one straight away.
void ToMapNumber2Type::RoleClear(int32_t row) {
  if (row < 0) return;
  for (int32_t* single : {&nameRow_, &commentRow_, &unitRow_}) {
    if (*single == row) {
      *single = -1;
      return;
    }
  }
  if (HeaderSlotContains(row)) {
    HeaderSlotClearRow(row);
    return;
  }
  if (dataBlocks_.BlockContains(row)) {
    dataBlocks_.BlockRowRemove(row);
    return;
  }
  if (auto at = std::find(ignoredRows_.begin(), ignoredRows_.end(), row); at != ignoredRows_.end()) {
    ignoredRows_.erase(at);
    return;
  }
  for (int32_t* single : {&authorRow_, &titleRow_}) {
    if (*single == row) {
      *single = -1;
      return;
    }
  }
  if (RegTextSlotContains(row)) {
    RegTextSlotClearRow(row);
  } else if (RegRealSlotContains(row)) {
    RegRealSlotClearRow(row);
  } else if (RegIntSlotContains(row)) {
    RegIntSlotClearRow(row);
  }
}

void ToMapNumber2Type::SingleSet(int32_t& field, int32_t row) {
  // An occupied role is not taken over: the caller has to clear the holder first. A negative row
  // is ignored, so this cannot be used to empty the field.
  if (field != -1 || row < 0) return;
  RoleClear(row);
  field = row;
}

void ToMapNumber2Type::RowIgnore(int32_t row) {
  // The test for a row already in the list prevents duplicates, of which RoleClear would later
  // erase only one.
  if (row < 0 || std::find(ignoredRows_.begin(), ignoredRows_.end(), row) != ignoredRows_.end()) return;
  RoleClear(row);
  ignoredRows_.push_back(row);
}

void ToMapNumber2Type::DataRowAdd(int32_t row) {
  if (row < 0 || dataBlocks_.BlockContains(row)) return;
  // The role is cleared before the row joins the ranges; in the other order RoleClear could find
  // the new data role and remove it.
  RoleClear(row);
  dataBlocks_.BlockRowAdd(row);
}

// Defines the same set of methods for each slot family over its own array. SlotSet clears the
// row's former role first, so a row moves between slots instead of filling two. Row -1 passes
// through RoleClear unchanged and frees the slot. A row that held the target slot before is
// displaced and left without a role.
#define XLS_SLOT_FAMILY_DEF(Family, slots, n)                                                                   \
  void ToMapNumber2Type::Family##SlotSet(int32_t slot, int32_t row) {                                           \
    if (slot < 0 || slot >= (n)) return;                                                                        \
    RoleClear(row);                                                                                             \
    slots[slot] = row;                                                                                          \
  }                                                                                                             \
  int32_t ToMapNumber2Type::Family##SlotOf(int32_t row) const { return SlotOf(slots, n, row); }                \
  int32_t ToMapNumber2Type::Family##SlotContains(int32_t row) const { return SlotOf(slots, n, row) >= 0; }     \
  void ToMapNumber2Type::Family##SlotClearRow(int32_t row) { SlotClearRow(slots, n, row); }                     \
  int32_t ToMapNumber2Type::Family##HasFreeSlot() const { return HasFree(slots, n); }                          \
  int32_t ToMapNumber2Type::Family##FirstFreeSlot(int32_t start, int32_t row) const {                          \
    return FirstFree(slots, n, start, row);                                                                     \
  }                                                                                                             \
  int32_t ToMapNumber2Type::Family##NextFreeSlot(int32_t start, int32_t direction) const {                     \
    return NextFree(slots, n, start, direction);                                                                \
  }
XLS_SLOT_FAMILY_DEF(Header, headerRows_, kHeaderSlots)
XLS_SLOT_FAMILY_DEF(RegText, regTextRows_, kRegTextSlots)
XLS_SLOT_FAMILY_DEF(RegReal, regRealRows_, kRegRealSlots)
XLS_SLOT_FAMILY_DEF(RegInt, regIntRows_, kRegIntSlots)
#undef XLS_SLOT_FAMILY_DEF

int32_t ToMapNumber2Type::HeaderHasUsedSlot() const {
  return std::any_of(std::begin(headerRows_), std::end(headerRows_), [](int32_t r) { return r != -1; }) ? 1 : 0;
}

int32_t ToMapNumber2Type::HeaderNextUsedSlot(int32_t start, int32_t direction) const {
  const int32_t step = direction < 0 ? -1 : 1;
  // The search begins beside start and wraps. With slots 2 and 7 used, going up from 2 gives 7 and
  // from 7 gives 2. If no slot is used, the neighbour of start is returned, so the result alone
  // does not prove a used slot.
  int32_t k = start + direction;
  for (int32_t n = 0; n < kHeaderSlots; ++n, k += step) {
    if (headerRows_[Wrap(k, kHeaderSlots)] != -1) return Wrap(k, kHeaderSlots);
  }
  return Wrap(start + direction, kHeaderSlots);
}

// The count is not stored but derived from the highest row with a role, ignored rows included. If
// row 9 is the highest the result is 10; without roles it is 0.
int32_t ToMapNumber2Type::RowCountGet() const {
  int32_t high = -1;
  for (int32_t r : {nameRow_, commentRow_, unitRow_, authorRow_, titleRow_}) high = std::max(high, r);
  for (int32_t r : headerRows_) high = std::max(high, r);
  for (int32_t r : regTextRows_) high = std::max(high, r);
  for (int32_t r : regRealRows_) high = std::max(high, r);
  for (int32_t r : regIntRows_) high = std::max(high, r);
  for (int32_t r : ignoredRows_) high = std::max(high, r);
  for (const ToBlockDescription& b : dataBlocks_.BlocksGet()) high = std::max({high, b.first, b.last});
  return high + 1;
}

void ToMapNumber2Type::RowCountSet(int32_t n) {
  n = std::max(n, 0);
  const int32_t cur = RowCountGet();
  if (n > cur) {
    // New rows start as data: growing from 10 to 12 adds the range 10 to 11. Rows without a role
    // below the old end stay as they are.
    dataBlocks_.BlockRangeAdd(cur, n - 1);
    return;
  }
  // Every row from n on loses its role.
  auto drop = [n](int32_t& r) {
    if (r >= n) r = -1;
  };
  for (int32_t* single : {&nameRow_, &commentRow_, &unitRow_, &authorRow_, &titleRow_}) drop(*single);
  for (int32_t& r : headerRows_) drop(r);
  for (int32_t& r : regTextRows_) drop(r);
  for (int32_t& r : regRealRows_) drop(r);
  for (int32_t& r : regIntRows_) drop(r);
  std::erase_if(ignoredRows_, [n](int32_t r) { return r >= n; });
  dataBlocks_.BlockTruncate(n);
}

void ToMapNumber2Type::VariablesRead(const ToKelVarShell& access) {
  ignoredRows_.clear();
  int32_t v = 0;
  Check(access.ColNameGet(v));
  nameRow_ = RowFromStored(v);
  Check(access.ColComGet(v));
  commentRow_ = RowFromStored(v);
  Check(access.ColUnitGet(v));
  unitRow_ = RowFromStored(v);
  ToKelVarShell::IntList headers, texts, reals, ints;
  Check(access.ColHeaderListGet(headers));
  // The data ranges must be read before the slot lists are applied, because SlotsRead cuts the
  // slot rows out of them. Stored ranges may cover such rows, and RowRoleGet would report them as
  // data.
  dataBlocks_.VariablesRead(access);
  SlotsRead(headerRows_, kHeaderSlots, headers, dataBlocks_);
  Check(access.ColAddTextListGet(texts));
  SlotsRead(regTextRows_, kRegTextSlots, texts, dataBlocks_);
  Check(access.ColAddRealListGet(reals));
  SlotsRead(regRealRows_, kRegRealSlots, reals, dataBlocks_);
  Check(access.ColAddIntListGet(ints));
  SlotsRead(regIntRows_, kRegIntSlots, ints, dataBlocks_);
  Check(access.ColAuthorGet(v));
  authorRow_ = RowFromStored(v);
  dataBlocks_.BlockRowRemove(authorRow_);
  Check(access.ColTitleGet(v));
  titleRow_ = RowFromStored(v);
  dataBlocks_.BlockRowRemove(titleRow_);
  // Name, comment and unit were read before the ranges existed, so their rows are cut out only
  // now. A missing row, -1, changes nothing.
  for (int32_t r : {nameRow_, commentRow_, unitRow_}) dataBlocks_.BlockRowRemove(r);

  // Rows between the assigned ones that have no role become ignored.
  const int32_t limit = std::min(RowCountGet(), kSheetRowLimit);
  // One flag per row avoids searching all roles again for each row. With the name in row 0, the
  // unit in row 2 and data in 5 to 9, the limit is 10 and rows 1, 3 and 4 become ignored.
  std::vector<char> assigned(static_cast<size_t>(std::max(limit, 0)), 0);
  auto mark = [&](int32_t r) {
    if (r >= 0 && r < limit) assigned[static_cast<size_t>(r)] = 1;
  };
  for (int32_t r : {nameRow_, commentRow_, unitRow_, authorRow_, titleRow_}) mark(r);
  for (int32_t r : headerRows_) mark(r);
  for (int32_t r : regTextRows_) mark(r);
  for (int32_t r : regRealRows_) mark(r);
  for (int32_t r : regIntRows_) mark(r);
  for (const ToBlockDescription& b : dataBlocks_.BlocksGet()) {
    // The second condition ends the loop at the limit even if a stored range runs far beyond it.
    for (int32_t r = b.first; r <= b.last && r < limit; ++r) mark(r);
  }
  for (int32_t r = 0; r < limit; ++r) {
    if (!assigned[static_cast<size_t>(r)]) ignoredRows_.push_back(r);
  }
}

// Ignored rows are not written, as VariablesRead derives them from the gaps. Those after the last
// assigned row are therefore lost: with data in 0 to 4 and row 5 ignored, row 5 has no role after
// reading back.
void ToMapNumber2Type::VariablesWrite(const ToKelVarShell& access) const {
  Check(access.ColNameSet(RowToStored(nameRow_)));
  Check(access.ColComSet(RowToStored(commentRow_)));
  Check(access.ColUnitSet(RowToStored(unitRow_)));
  // Free slots are written too, as 0, so an assignment stored earlier for such a slot does not
  // survive.
  SlotsWrite(headerRows_, kHeaderSlots, [&](int32_t i, int32_t v) { return access.ColHeaderSet(i, v); });
  SlotsWrite(regTextRows_, kRegTextSlots, [&](int32_t i, int32_t v) { return access.ColAddTextSet(i, v); });
  SlotsWrite(regRealRows_, kRegRealSlots, [&](int32_t i, int32_t v) { return access.ColAddRealSet(i, v); });
  SlotsWrite(regIntRows_, kRegIntSlots, [&](int32_t i, int32_t v) { return access.ColAddIntSet(i, v); });
  Check(access.ColAuthorSet(RowToStored(authorRow_)));
  Check(access.ColTitleSet(RowToStored(titleRow_)));
  dataBlocks_.VariablesWrite(access);
}

}  // namespace xls
