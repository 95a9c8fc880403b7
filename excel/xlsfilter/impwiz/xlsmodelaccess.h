// Small helpers of the assignment side over the import model: a channel's
// format by number, the single roles and the slot families by role code.
#pragma once

#include <cstdint>
#include <vector>

#include "xlsdialogdata.h"

namespace xls {

// The format of a channel; channels outside the list read as an unset
// format (no label), writes to them are dropped.
ToFormatType& FormatAt(ToStep2Description& step, int32_t channel);
const ToFormatType& FormatAt(const ToStep2Description& step, int32_t channel);
int32_t FormatTypeGet(const ToStep2Description& step, int32_t channel);
// Every channel numeric with point and "e,E".
void FormatsResetAll(ToStep2Description& step);
// At least n column widths (new ones 0).
void ColumnWidthsEnsure(ToStep2Description& step, int32_t n);
// The combination equal to the channels, if stored, is removed.
void DateCombRemoveEqual(ToDateCombinationList& combinations, const std::vector<int32_t>& channels);

// Name 0, comment 1, unit 2, title 5, author 10: the row, -1 for none.
int32_t SingleRoleRowGet(const ToMapNumber2Type& roles, int32_t role);
void SingleRoleRowSet(ToMapNumber2Type& roles, int32_t role, int32_t row);
// The slot families by role: register text 6, real 7, integer 8, header 9.
int32_t SlotOf(const ToMapNumber2Type& roles, int32_t role, int32_t row);
int32_t SlotFirstFree(const ToMapNumber2Type& roles, int32_t role, int32_t start, int32_t row);
int32_t SlotNextFree(const ToMapNumber2Type& roles, int32_t role, int32_t start, int32_t direction);
void SlotSet(ToMapNumber2Type& roles, int32_t role, int32_t slot, int32_t row);

}  // namespace xls
