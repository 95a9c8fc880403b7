// The roles of the rows of an import region. An import turns each line of
// the region along one axis into a channel; along the other axis the
// region is divided into rows (row 0 at the begin cell). Every row has at
// most one role: channel names, comments, units, title, author, one of 100
// header comments, one of 2/6/5 register values (text, real, integer),
// data, or ignored. Rows here are 0-based; the EXCEL* variables keep them
// 1-based with 0 for none.
#pragma once

#include "xlsvarshell.h"

#include <cstdint>
#include <vector>

namespace xls {

enum TcRowRole : int32_t {
  eRoleNone = -1,
  eRoleName = 0,
  eRoleComment = 1,
  eRoleUnit = 2,
  eRoleData = 3,
  eRoleIgnored = 4,
  eRoleTitle = 5,
  eRoleRegText = 6,
  eRoleRegReal = 7,
  eRoleRegInt = 8,
  eRoleHeader = 9,
  eRoleAuthor = 10,
};

// One range of data rows, both ends inclusive.
struct ToBlockDescription {
  int32_t first = 0;
  int32_t last = 0;
};

// The data rows as ranges sorted by their first row; no two ranges overlap
// or touch.
class ToBlockDescriptionArray {
 public:
  ToBlockDescriptionArray() = default;
  virtual ~ToBlockDescriptionArray() = default;
  ToBlockDescriptionArray(const ToBlockDescriptionArray&) = default;
  ToBlockDescriptionArray& operator=(const ToBlockDescriptionArray&) = default;

  // Empty; with a count above 0 the single range 0 to count-1.
  void BlockReset(int32_t rowCount);
  int32_t BlockCountGet() const { return static_cast<int32_t>(blocks_.size()); }
  // Copies range i; nothing for an index outside the list.
  void BlockGet(int32_t index, ToBlockDescription& out) const;
  int32_t BlockContains(int32_t row) const;
  void BlockRowAdd(int32_t row);
  // The same as adding every row from first to last, in one step.
  void BlockRangeAdd(int32_t first, int32_t last);
  void BlockRowRemove(int32_t row);
  // Joins ranges that overlap or touch.
  void BlockMerge();
  // Drops every data row from the row on.
  void BlockTruncate(int32_t row);
  const std::vector<ToBlockDescription>& BlocksGet() const { return blocks_; }

  // EXCELDataCount, EXCELDataBegin, EXCELDataEnd; a refused access is
  // thrown as its code (long).
  void VariablesRead(const ToKelVarShell& access);
  void VariablesWrite(const ToKelVarShell& access) const;

 private:
  std::vector<ToBlockDescription> blocks_;
};

// The operations of one family of role slots (header comments, text, real
// and integer registers), over its fixed array.
#define XLS_SLOT_FAMILY_DECL(Family)                                        \
  void Family##SlotSet(int32_t slot, int32_t row);                          \
  int32_t Family##SlotOf(int32_t row) const;                                \
  int32_t Family##SlotContains(int32_t row) const;                          \
  void Family##SlotClearRow(int32_t row);                                   \
  int32_t Family##HasFreeSlot() const;                                      \
  int32_t Family##FirstFreeSlot(int32_t start, int32_t row) const;          \
  int32_t Family##NextFreeSlot(int32_t start, int32_t direction) const;

class ToMapNumber2Type {
 public:
  static constexpr int32_t kHeaderSlots = 100;
  static constexpr int32_t kRegTextSlots = 2;
  static constexpr int32_t kRegRealSlots = 6;
  static constexpr int32_t kRegIntSlots = 5;

  ToMapNumber2Type() { Reset(0); }
  virtual ~ToMapNumber2Type() = default;
  ToMapNumber2Type(const ToMapNumber2Type&) = default;
  ToMapNumber2Type& operator=(const ToMapNumber2Type&) = default;

  // Every role and slot none, no ignored row, every row data.
  void Reset(int32_t rowCount);
  TcRowRole RowRoleGet(int32_t row) const;
  void RoleClear(int32_t row);

  int32_t NameRowIsSet() const { return nameRow_ != -1; }
  int32_t NameRowGet() const { return nameRow_; }
  void NameRowSet(int32_t row) { SingleSet(nameRow_, row); }
  int32_t CommentRowIsSet() const { return commentRow_ != -1; }
  int32_t CommentRowGet() const { return commentRow_; }
  void CommentRowSet(int32_t row) { SingleSet(commentRow_, row); }
  int32_t UnitRowIsSet() const { return unitRow_ != -1; }
  int32_t UnitRowGet() const { return unitRow_; }
  void UnitRowSet(int32_t row) { SingleSet(unitRow_, row); }
  int32_t AuthorRowIsSet() const { return authorRow_ != -1; }
  int32_t AuthorRowGet() const { return authorRow_; }
  void AuthorRowSet(int32_t row) { SingleSet(authorRow_, row); }
  int32_t TitleRowIsSet() const { return titleRow_ != -1; }
  int32_t TitleRowGet() const { return titleRow_; }
  void TitleRowSet(int32_t row) { SingleSet(titleRow_, row); }

  void RowIgnore(int32_t row);
  void DataRowAdd(int32_t row);

  XLS_SLOT_FAMILY_DECL(Header)
  XLS_SLOT_FAMILY_DECL(RegText)
  XLS_SLOT_FAMILY_DECL(RegReal)
  XLS_SLOT_FAMILY_DECL(RegInt)

  int32_t HeaderHasUsedSlot() const;
  const int32_t* HeaderSlotsGet() const { return headerRows_; }
  int32_t HeaderNextUsedSlot(int32_t start, int32_t direction) const;
  const int32_t* RegTextSlotsGet() const { return regTextRows_; }
  const int32_t* RegRealSlotsGet() const { return regRealRows_; }
  const int32_t* RegIntSlotsGet() const { return regIntRows_; }
  const std::vector<int32_t>& IgnoredRowsGet() const { return ignoredRows_; }
  const ToBlockDescriptionArray& DataBlocksGet() const { return dataBlocks_; }

  // 1 + the highest row that has a role; 0 when none has.
  int32_t RowCountGet() const;
  // Fewer rows: the rows from n on lose their roles; more: the new rows
  // become data.
  void RowCountSet(int32_t n);

  // EXCELColName to EXCELDataEnd; a refused access is thrown as its code
  // (long); what was written before it stays written.
  void VariablesRead(const ToKelVarShell& access);
  void VariablesWrite(const ToKelVarShell& access) const;

 private:
  void SingleSet(int32_t& field, int32_t row);

  int32_t nameRow_ = -1;
  int32_t commentRow_ = -1;
  int32_t unitRow_ = -1;
  int32_t headerRows_[kHeaderSlots];
  std::vector<int32_t> ignoredRows_;
  int32_t regTextRows_[kRegTextSlots];
  int32_t regRealRows_[kRegRealSlots];
  int32_t regIntRows_[kRegIntSlots];
  int32_t authorRow_ = -1;
  int32_t titleRow_ = -1;
  ToBlockDescriptionArray dataBlocks_;
};

#undef XLS_SLOT_FAMILY_DECL

}  // namespace xls
