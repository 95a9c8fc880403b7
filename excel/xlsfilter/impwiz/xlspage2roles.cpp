// The second page's row roles: the group "Zielort", its numbers, the go-to
// commands and the row menu of the assignment grid.
#include <afxwin.h>

#include <cstdlib>

#include "xlsassignres.h"
#include "xlsheaderdlg.h"
#include "xlsmodelaccess.h"
#include "xlspage2.h"

namespace xls {

namespace {

// The radio of each role (TcRowRole 0 to 10).
constexpr int kRoleRadio[11] = {kIdcRoleName,   kIdcRoleComment, kIdcRoleUnit,    kIdcRoleData,
                                kIdcRoleIgnore, kIdcRoleTitle,   kIdcRoleRegText, kIdcRoleRegReal,
                                kIdcRoleRegInt, kIdcRoleHeader,  kIdcRoleAuthor};

// The 20 controls of the group "Zielort" in their binding order.
constexpr int kRoleControls[20] = {kIdcRoleGroup,    kIdcRoleName,      kIdcRoleComment,   kIdcRoleUnit,
                                   kIdcRoleData,     kIdcRoleIgnore,    kIdcRoleHeader,    kIdcHeaderNumber,
                                   kIdcHeaderSpin,   kIdcRoleRegText,   kIdcRegTextNumber, kIdcRegTextSpin,
                                   kIdcRoleRegReal,  kIdcRegRealNumber, kIdcRegRealSpin,   kIdcRoleRegInt,
                                   kIdcRegIntNumber, kIdcRegIntSpin,    kIdcRoleAuthor,    kIdcRoleTitle};

// The controls of the format group that depend on the format (besides the
// group box and the four format radios).
constexpr int kFormatDetailControls[] = {kIdcFileNameLabel, kIdcTargetChannel,  kIdcTargetVariable, kIdcTargetFile,
                                         kIdcVariableName,  kIdcCompress,       kIdcFileName,       kIdcBrowse,
                                         kIdcCombine,       kIdcSeparatorPoint, kIdcSeparatorComma, kIdcExponent,
                                         kIdcExponentLabel};
constexpr int kFormatMainControls[] = {kIdcFormatGroup, kIdcFormatNumeric, kIdcFormatText, kIdcFormatIgnore,
                                       kIdcFormatDate};

}  // namespace

// Only the members change here. RoleControlsShow, which calls this first, moves them to the
// controls with its closing UpdateData(FALSE). -1 stands for no choice in the three radio groups.
void ToPropertyPage2::FormatValuesClear() {
  formatChoice_ = targetChoice_ = separatorChoice_ = -1;
  varNameText_.Empty();
  fileNameText_.Empty();
  exponentText_.Empty();
  compressCheck_ = combineCheck_ = 0;
}

// A nonzero argument also disables the group box and the four format radios. With 0 these keep
// their state and only the fields that depend on the chosen format are disabled.
void ToPropertyPage2::FormatControlsDisable(int all) {
  if (all) {
    for (int id : kFormatMainControls) Enable(id, false);
  }
  for (int id : kFormatDetailControls) Enable(id, false);
}

void ToPropertyPage2::RoleControlsDisable() {
  for (int id : kRoleControls) Enable(id, false);
}

void ToPropertyPage2::AllControlsDisable() {
  RoleControlsDisable();
  FormatControlsDisable(1);
}

// Brings the group in line with the roles of the given rows and leaves their common role in
// roleChoice_, or -1 if they differ. The role handlers compare against that value, so this has to
// run after a change of roles or selection.
void ToPropertyPage2::RoleControlsShow(const RowList& rows) {
  FormatValuesClear();
  if (rows.empty()) {
    RoleControlsDisable();
    UpdateData(FALSE);
    return;
  }
  ToMapNumber2Type& roles = step2.rowRoles;
  roleChoice_ = roles.RowRoleGet(rows[0]);
  for (int32_t row : rows) {
    // After the first mismatch the value stays -1 whatever the later rows hold. Two data rows give
    // 3; a data row and an ignored row give -1.
    if (roles.RowRoleGet(row) != roleChoice_) roleChoice_ = -1;
  }
  const bool single = rows.size() == 1;
  const int32_t row = rows[0];
  Enable(kIdcRoleGroup, true);
  Enable(kIdcRoleData, true);
  Enable(kIdcRoleIgnore, true);
  // These roles belong to one row at a time, so they are offered only while exactly one row is
  // selected. Data and ignore above accept several rows.
  for (int id : {kIdcRoleName, kIdcRoleComment, kIdcRoleUnit, kIdcRoleAuthor, kIdcRoleTitle}) Enable(id, single);

  // The slot families: the radio needs a free slot, its number and spin
  // also that the row has this role.
  struct Family {
    int role;
    int radio, edit, spin;
    int32_t hasFree;
  };
  const Family families[] = {
      {eRoleRegText, kIdcRoleRegText, kIdcRegTextNumber, kIdcRegTextSpin, roles.RegTextHasFreeSlot()},
      {eRoleRegReal, kIdcRoleRegReal, kIdcRegRealNumber, kIdcRegRealSpin, roles.RegRealHasFreeSlot()},
      {eRoleRegInt, kIdcRoleRegInt, kIdcRegIntNumber, kIdcRegIntSpin, roles.RegIntHasFreeSlot()},
      {eRoleHeader, kIdcRoleHeader, kIdcHeaderNumber, kIdcHeaderSpin, roles.HeaderHasFreeSlot()}};
  for (const Family& f : families) {
    // A family without a free slot is not offered, not even to a row that already holds one of its
    // slots. The searches for a free slot return their starting slot when all are taken, and
    // SlotSet would then displace the row in it.
    const bool offered = single && f.hasFree != 0;
    const bool numbered = offered && roleChoice_ == f.role;
    Enable(f.radio, offered);
    Enable(f.edit, numbered);
    Enable(f.spin, numbered);
    // Slots count from 0 and the numbers shown count from 1, so a row in slot 4 shows 5. For the
    // other families the number keeps its last value, which SlotRoleSet later uses as its starting
    // point.
    if (numbered) {
      *SlotNumber(f.role) = SlotOf(roles, f.role, row) + 1;
      SlotSpin(f.role).SetPos(*SlotNumber(f.role));
    }
  }
  UpdateData(FALSE);
}

// Succeeds only for a nonempty selection of kind 1, the kind GoToRow sets for a row. On failure
// both groups are already disabled, so callers simply return.
bool ToPropertyPage2::SelectedRowsGet(RowList& rows) {
  int kind = 0;
  grid_.SelectionGet(kind, rows);
  if (kind != 1 || rows.empty()) {
    AllControlsDisable();
    return false;
  }
  return true;
}

// Must follow the change in step2.rowRoles, because RoleControlsShow reads the roles back from
// there to decide what is enabled and which number is shown.
void ToPropertyPage2::RowsChanged(const RowList& rows) {
  grid_.SelectedHeadersRedraw(TRUE);
  grid_.SetModifiedFlag(TRUE);
  RoleControlsShow(rows);
}

// Name, comment, unit, author and title: one row each; the row that held
// the role before becomes an ignored row.
void ToPropertyPage2::SingleRoleSet(int role) {
  RowList rows;
  // Choosing the role already shown ends here, so nothing is marked as modified.
  if (!SelectedRowsGet(rows) || rows.size() != 1 || roleChoice_ == role) return;
  roleChoice_ = role;
  UpdateData(FALSE);
  ToMapNumber2Type& roles = step2.rowRoles;
  const int32_t row = rows[0];
  const int32_t holder = SingleRoleRowGet(roles, role);
  // The former holder gives up the role before the new row takes it, because SingleSet leaves a
  // field alone while it is occupied. With the name in row 2 and row 5 selected, RowIgnore(2)
  // empties the field and row 5 can then be entered.
  if (holder >= 0 && holder != row) {
    roles.RowIgnore(holder);
    // Grid row 0 is the header, so row n of the roles is grid row n + 1. The holder needs its own
    // redraw since RowsChanged redraws only selected headers.
    grid_.RedrawRowCol(static_cast<ROWCOL>(holder + 1), 0);
  }
  SingleRoleRowSet(roles, role, row);
  RowsChanged(rows);
}

// Header comments and the three register families: the first free slot
// from the shown number on.
void ToPropertyPage2::SlotRoleSet(int role) {
  RowList rows;
  if (!SelectedRowsGet(rows) || rows.size() != 1 || roleChoice_ == role) return;
  roleChoice_ = role;
  ToMapNumber2Type& roles = step2.rowRoles;
  int* number = SlotNumber(role);
  // The search starts at the slot of the number shown, and -1 means that no row's present slot is
  // preferred. With number 1 shown and slots 0 and 1 taken, slot 2 is found and the number becomes
  // 3.
  const int32_t slot = SlotFirstFree(roles, role, *number - 1, -1);
  *number = slot + 1;
  SlotSet(roles, role, slot, rows[0]);
  UpdateData(FALSE);
  SlotSpin(role).SetPos(*number);
  RowsChanged(rows);
}

void ToPropertyPage2::OnRoleName() { SingleRoleSet(0); }
void ToPropertyPage2::OnRoleComment() { SingleRoleSet(1); }
void ToPropertyPage2::OnRoleUnit() { SingleRoleSet(2); }
void ToPropertyPage2::OnRoleTitle() { SingleRoleSet(5); }
void ToPropertyPage2::OnRoleAuthor() { SingleRoleSet(10); }
void ToPropertyPage2::OnRoleRegText() { SlotRoleSet(6); }
void ToPropertyPage2::OnRoleRegReal() { SlotRoleSet(7); }
void ToPropertyPage2::OnRoleRegInt() { SlotRoleSet(8); }
void ToPropertyPage2::OnRoleHeader() { SlotRoleSet(9); }

void ToPropertyPage2::OnRoleData() {
  RowList rows;
  // A mixed selection has roleChoice_ -1 and passes this test, so its rows are all brought to the
  // one role.
  if (!SelectedRowsGet(rows) || roleChoice_ == 3) return;
  roleChoice_ = 3;
  UpdateData(FALSE);
  // DataRowAdd takes each row's former role away and skips rows that are data already, so the
  // selection may contain both.
  for (int32_t row : rows) step2.rowRoles.DataRowAdd(row);
  RowsChanged(rows);
}

void ToPropertyPage2::OnRoleIgnore() {
  RowList rows;
  if (!SelectedRowsGet(rows) || roleChoice_ == 4) return;
  roleChoice_ = 4;
  UpdateData(FALSE);
  for (int32_t row : rows) step2.rowRoles.RowIgnore(row);
  RowsChanged(rows);
}

// Gives the member itself, so callers both read and change the 1-based number through the pointer.
// Role 9 falls under the default. SlotSpin has to keep the same assignment of roles, or number and
// arrows would belong to different families.
int* ToPropertyPage2::SlotNumber(int role) {
  switch (role) {
    case 6:
      return &regTextNumber_;
    case 7:
      return &regRealNumber_;
    case 8:
      return &regIntNumber_;
    default:
      return &headerNumber_;
  }
}

CSpinButtonCtrl& ToPropertyPage2::SlotSpin(int role) {
  switch (role) {
    case 6:
      return regTextSpin_;
    case 7:
      return regRealSpin_;
    case 8:
      return regIntSpin_;
    default:
      return headerSpin_;
  }
}

// An arrow of a number spin: the row moves to the next free slot in that
// direction; the spin is set here and does not move by itself.
void ToPropertyPage2::SlotSpinDelta(int role, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  RowList rows;
  if (!SelectedRowsGet(rows)) return;
  const NMUPDOWN* ud = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
  ToMapNumber2Type& roles = step2.rowRoles;
  int* number = SlotNumber(role);
  // iPos is the position before the arrow's change, so iPos - 1 is the row's present slot and the
  // sign of iDelta gives the direction. From number 3 upwards, slot 2 is taken by the row itself
  // and slot 3, if free, gives number 4. The search wraps at both ends.
  const int32_t slot = SlotNextFree(roles, role, ud->iPos - 1, ud->iDelta);
  *number = slot + 1;
  // SlotSet first removes the row from its former slot, so the row never holds two slots.
  SlotSet(roles, role, slot, rows[0]);
  SlotSpin(role).SetPos(*number);
  grid_.RedrawRowCol(static_cast<ROWCOL>(rows[0] + 1), 0);
  UpdateData(TRUE);
}

void ToPropertyPage2::OnHeaderSpin(NMHDR* pNMHDR, LRESULT* pResult) { SlotSpinDelta(9, pNMHDR, pResult); }
void ToPropertyPage2::OnRegTextSpin(NMHDR* pNMHDR, LRESULT* pResult) { SlotSpinDelta(6, pNMHDR, pResult); }
void ToPropertyPage2::OnRegRealSpin(NMHDR* pNMHDR, LRESULT* pResult) { SlotSpinDelta(7, pNMHDR, pResult); }
void ToPropertyPage2::OnRegIntSpin(NMHDR* pNMHDR, LRESULT* pResult) { SlotSpinDelta(8, pNMHDR, pResult); }

// A typed header number: kept within the spin's range, the row's former
// slot freed, then the first free slot from the number on.
void ToPropertyPage2::OnHeaderNumberLeft() {
  RowList rows;
  if (!SelectedRowsGet(rows)) return;
  UpdateData(TRUE);
  headerSpin_.SetPos(headerNumber_);
  // SetPos has limited the typed number to the range; this second transfer takes the resulting
  // contents of the field into headerNumber_.
  UpdateData(TRUE);
  ToMapNumber2Type& roles = step2.rowRoles;
  const int before = std::atoi(static_cast<LPCSTR>(editTexts_[2]));
  // Storing -1 frees a slot. It is done before the search so that the old slot counts as free
  // again. Empty text converts to 0 and is skipped by the range test.
  if (before >= 1 && before <= 100) roles.HeaderSlotSet(before - 1, -1);
  // Passing the row lets the search return the wanted slot at once if this row still holds it.
  const int32_t slot = roles.HeaderFirstFreeSlot(headerNumber_ - 1, rows[0]);
  headerNumber_ = slot + 1;
  roles.HeaderSlotSet(slot, rows[0]);
  headerSpin_.SetPos(headerNumber_);
  grid_.RedrawRowCol(static_cast<ROWCOL>(rows[0] + 1), 0);
  UpdateData(TRUE);
}

// A typed register number has no effect: the stored number comes back.
void ToPropertyPage2::RegisterNumberLeft(int role) {
  RowList rows;
  if (!SelectedRowsGet(rows)) return;
  // There is no UpdateData(TRUE) before this, so the member still holds the number from before the
  // typing.
  SlotSpin(role).SetPos(*SlotNumber(role));
  grid_.RedrawRowCol(static_cast<ROWCOL>(rows[0] + 1), 0);
}

void ToPropertyPage2::OnRegTextNumberLeft() { RegisterNumberLeft(6); }
void ToPropertyPage2::OnRegRealNumberLeft() { RegisterNumberLeft(7); }
void ToPropertyPage2::OnRegIntNumberLeft() { RegisterNumberLeft(8); }

void ToPropertyPage2::GoToRow(int32_t row) {
  // The row getters give -1 for a role without a row; the selection then stays as it is.
  if (row < 0) return;
  grid_.SelectionSet(1, RowList{row});
  FormatControlsDisable(1);
  int kind = 0;
  RowList rows;
  grid_.SelectionGet(kind, rows);
  RoleControlsShow(rows);
}

void ToPropertyPage2::OnGoToName() { GoToRow(step2.rowRoles.NameRowGet()); }
void ToPropertyPage2::OnGoToComment() { GoToRow(step2.rowRoles.CommentRowGet()); }
void ToPropertyPage2::OnGoToUnit() { GoToRow(step2.rowRoles.UnitRowGet()); }

void ToPropertyPage2::OnGoToHeader() {
  ToHeaderCommDialog dialog(this);
  dialog.ModelSet(&step2.rowRoles);
  if (dialog.DoModal() != IDOK) return;
  const int32_t slot = dialog.HeaderNumberGet();
  // The dialog's result is used as a 0-based index and must stay within the 100 header slots. An
  // unused slot holds -1, which GoToRow ignores.
  if (slot < 0 || slot >= 100) return;
  GoToRow(step2.rowRoles.HeaderSlotsGet()[slot]);
}

// Tracks the first popup of a context menu at the cursor, its items in the
// states given and the go-to items enabled for the roles assigned.
void ToPropertyPage2::MenuTrack(UINT menuId, const std::vector<std::pair<UINT, bool>>& states) {
  CMenu menu;
  if (!menu.LoadMenu(menuId)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  const ToMapNumber2Type& roles = step2.rowRoles;
  std::vector<std::pair<UINT, bool>> all = states;
  all.insert(all.end(), {{kIdmGoToName, roles.NameRowIsSet() != 0},
                         {kIdmGoToComment, roles.CommentRowIsSet() != 0},
                         {kIdmGoToUnit, roles.UnitRowIsSet() != 0},
                         {kIdmGoToHeader, roles.HeaderHasUsedSlot() != 0}});
  // EnableMenuItem has no effect for an id the popup lacks, so the go-to entries can be appended
  // whichever menu is loaded.
  for (const auto& [id, on] : all) popup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  POINT pt{0, 0};
  ::GetCursorPos(&pt);
  // The page owns the menu, so the chosen command arrives here. The row menu's items carry the ids
  // of the role radios.
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, this);
}

// The rows must not be empty, as rows[0] is read at once. roleChoice_ is worked out anew because
// the role handlers compare their role with it.
void ToPropertyPage2::RowMenuShow(const RowList& rows) {
  ToMapNumber2Type& roles = step2.rowRoles;
  roleChoice_ = roles.RowRoleGet(rows[0]);
  for (int32_t row : rows) {
    if (roles.RowRoleGet(row) != roleChoice_) roleChoice_ = -1;
  }
  const bool single = rows.size() == 1;
  const int rowRole = roles.RowRoleGet(rows[0]);
  // The menu is stricter than the radios: name, comment and unit are greyed while another row
  // holds them, whereas the radio takes the role over from that row.
  MenuTrack(kIdmRowMenu, {{kIdcRoleName, single && (!roles.NameRowIsSet() || rowRole == eRoleName)},
                          {kIdcRoleComment, single && (!roles.CommentRowIsSet() || rowRole == eRoleComment)},
                          {kIdcRoleUnit, single && (!roles.UnitRowIsSet() || rowRole == eRoleUnit)},
                          {kIdcRoleData, true},
                          {kIdcRoleIgnore, true},
                          {kIdcRoleHeader, single && roles.HeaderHasFreeSlot()}});
}

}  // namespace xls
