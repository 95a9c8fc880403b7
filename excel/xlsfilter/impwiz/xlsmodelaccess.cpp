// Helpers of the assignment side over the import model.
#include "xlsmodelaccess.h"

#include <algorithm>

namespace xls {

namespace {
// Where reads and writes of a channel outside the list go.
ToFormatType& Nowhere() {
  // One shared object stands in for each missing channel. It is set back on every call, so a value
  // written through an earlier reference is gone at the next lookup outside the list.
  static ToFormatType none;
  none = ToFormatType();
  none.type = -1;
  return none;
}
}  // namespace

ToFormatType& FormatAt(ToStep2Description& step, int32_t channel) {
  if (channel < 0 || static_cast<size_t>(channel) >= step.channelFormats.size()) return Nowhere();
  return step.channelFormats[static_cast<size_t>(channel)];
}

const ToFormatType& FormatAt(const ToStep2Description& step, int32_t channel) {
  if (channel < 0 || static_cast<size_t>(channel) >= step.channelFormats.size()) return Nowhere();
  return step.channelFormats[static_cast<size_t>(channel)];
}

int32_t FormatTypeGet(const ToStep2Description& step, int32_t channel) { return FormatAt(step, channel).TypeGet(); }

void FormatsResetAll(ToStep2Description& step) {
  for (ToFormatType& format : step.channelFormats) format.Reset();
}

void ColumnWidthsEnsure(ToStep2Description& step, int32_t n) {
  // Grows the list but does not shorten it: with five widths, n = 3 changes nothing and n = 8
  // appends three zeros. The test for n > 0 comes first because a negative n would turn into a
  // huge size in the cast.
  if (n > 0 && step.columnWidths.size() < static_cast<size_t>(n)) step.columnWidths.resize(static_cast<size_t>(n), 0);
}

void DateCombRemoveEqual(ToDateCombinationList& combinations, const std::vector<int32_t>& channels) {
  int32_t index = -1;
  // Without an equal combination the list stays as it is, and nothing is rebuilt.
  if (!combinations.DateCombFind(channels, -1, index)) return;
  // Rebuilt without that combination (the list keeps no other order).
  ToDateCombinationList rest;
  const auto& all = combinations.DateCombsGet();
  // index counts positions in this same list. With three combinations and index 1, entries 0 and 2
  // are added again in their old sequence.
  for (size_t i = 0; i < all.size(); ++i) {
    if (static_cast<int32_t>(i) != index) rest.DateCombAdd(all[i]);
  }
  // Assigned after the loop, as all may refer to the contents of combinations.
  combinations = rest;
}

int32_t SingleRoleRowGet(const ToMapNumber2Type& roles, int32_t role) {
  switch (role) {
    case eRoleName:
      return roles.NameRowGet();
    case eRoleComment:
      return roles.CommentRowGet();
    case eRoleUnit:
      return roles.UnitRowGet();
    case eRoleTitle:
      return roles.TitleRowGet();
    case eRoleAuthor:
      return roles.AuthorRowGet();
    // A role outside these five gives -1 as well, so a caller cannot tell it from a single role
    // without a row.
    default:
      return -1;
  }
}

void SingleRoleRowSet(ToMapNumber2Type& roles, int32_t role, int32_t row) {
  switch (role) {
    case eRoleName:
      roles.NameRowSet(row);
      break;
    case eRoleComment:
      roles.CommentRowSet(row);
      break;
    case eRoleUnit:
      roles.UnitRowSet(row);
      break;
    case eRoleTitle:
      roles.TitleRowSet(row);
      break;
    case eRoleAuthor:
      roles.AuthorRowSet(row);
      break;
    default:
      break;
  }
}

// The default branch takes any role that is not a register role, not just the header role. The
// caller has to make sure the role has slots at all.
int32_t SlotOf(const ToMapNumber2Type& roles, int32_t role, int32_t row) {
  switch (role) {
    case eRoleRegText:
      return roles.RegTextSlotOf(row);
    case eRoleRegReal:
      return roles.RegRealSlotOf(row);
    case eRoleRegInt:
      return roles.RegIntSlotOf(row);
    default:
      return roles.HeaderSlotOf(row);
  }
}

// A slot number means something only within its family, so the slot found here must go to SlotSet
// with the same role.
int32_t SlotFirstFree(const ToMapNumber2Type& roles, int32_t role, int32_t start, int32_t row) {
  switch (role) {
    case eRoleRegText:
      return roles.RegTextFirstFreeSlot(start, row);
    case eRoleRegReal:
      return roles.RegRealFirstFreeSlot(start, row);
    case eRoleRegInt:
      return roles.RegIntFirstFreeSlot(start, row);
    default:
      return roles.HeaderFirstFreeSlot(start, row);
  }
}

int32_t SlotNextFree(const ToMapNumber2Type& roles, int32_t role, int32_t start, int32_t direction) {
  switch (role) {
    case eRoleRegText:
      return roles.RegTextNextFreeSlot(start, direction);
    case eRoleRegReal:
      return roles.RegRealNextFreeSlot(start, direction);
    case eRoleRegInt:
      return roles.RegIntNextFreeSlot(start, direction);
    default:
      return roles.HeaderNextFreeSlot(start, direction);
  }
}

// Unlike SingleRoleRowSet, an unexpected role is not dropped here: eRoleName, for instance, would
// write a header slot.
void SlotSet(ToMapNumber2Type& roles, int32_t role, int32_t slot, int32_t row) {
  switch (role) {
    case eRoleRegText:
      roles.RegTextSlotSet(slot, row);
      break;
    case eRoleRegReal:
      roles.RegRealSlotSet(slot, row);
      break;
    case eRoleRegInt:
      roles.RegIntSlotSet(slot, row);
      break;
    default:
      roles.HeaderSlotSet(slot, row);
      break;
  }
}

}  // namespace xls
