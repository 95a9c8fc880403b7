// The assignment grid: labels, counts, styles computed from the model,
// selection policy and notifications to page 2.
#include "xlslastgrid.h"

#include <host/hostplug.h>

#include <algorithm>
#include <cstdio>

#include "xlsassignres.h"
#include "xlscache.h"
#include "xlsmodelaccess.h"
#include "xlsstrings.h"

namespace xls {

namespace {

// Shows the import area in a grid whose cells are computed on request rather than stored.
// GetStyleRowCol calls the member function in styleProvider_, which takes cell text from the cache
// and labels from the step 2 description. GridInitialize comes first and borrows the provider to
// size the columns; DataSourceSet then connects the real data and picks the normal or transposed
// provider. Selection is limited to whole rows or whole columns. Changes reach the parent as bare
// WM_NOTIFY codes, and SelectionGet and SelectionSet translate between grid positions and 0-based
// indexes.
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kBlack = 0x000000;
// A COLORREF is laid out as 0x00BBGGRR, so this is full green plus full red, and 0xFF0000 above is
// blue rather than red.
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kLightRed = 0x9696FF;
constexpr COLORREF kDarkBlue = 0xA00000;

struct RoleEntry {
  UINT stringId;  // 0: no label
  COLORREF textColor;
  int background;  // 0 button face, 1 yellow, 2 light red
};

// TcRowRole -1 to 10.
constexpr RoleEntry kRoles[12] = {
    {0, kBlack, 0},                // unassigned
    {kIdsRoleName, kBlue, 0},      // 0 name
    {kIdsRoleComment, kBlue, 0},   // 1 comment
    {kIdsRoleUnit, kBlue, 0},      // 2 unit
    {kIdsRoleData, kBlack, 0},     // 3 data
    {kIdsRoleIgnored, kBlack, 0},  // 4 ignored
    {kIdsRoleTitle, kBlue, 1},     // 5 title
    {kIdsRoleRegText, kBlue, 2},   // 6 register text
    {kIdsRoleRegReal, kBlue, 2},   // 7 register real
    {kIdsRoleRegInt, kBlue, 2},    // 8 register integer
    {kIdsRoleHeader, kBlue, 0},    // 9 header comment
    {kIdsRoleAuthor, kBlue, 0},    // 10 author
};

// The button face as it was when the module was loaded.
const COLORREF kButtonFace = ::GetSysColor(COLOR_BTNFACE);

}  // namespace

ToAssignLabel RoleLabelGet(int32_t role) {
  ToAssignLabel label;
  // A role outside the table is shown as unassigned. The +1 below shifts role -1 to entry 0 and
  // role 10 to entry 11, so the order of kRoles must follow the role numbers.
  if (role < -1 || role > 10) role = -1;
  const RoleEntry& e = kRoles[role + 1];
  if (e.stringId != 0) label.text = ResourceString(e.stringId);
  label.textColor = e.textColor;
  label.background = e.background == 1 ? kYellow : e.background == 2 ? kLightRed : kButtonFace;
  return label;
}

// The cases are the ToFormatType type values 0 to 3; any other value, such as -1, gives an empty
// label.
std::string FormatLabelGet(int32_t type) {
  switch (type) {
    case 0:
      return ResourceString(kIdsFormatNumeric);
    case 1:
      return ResourceString(kIdsFormatDate);
    case 2:
      return ResourceString(kIdsFormatText);
    case 3:
      return ResourceString(kIdsFormatIgnored);
    default:
      return std::string();
  }
}

COLORREF CellTextColorGet(uint32_t cellType) { return cellType == eCellText ? kDarkBlue : kBlack; }

ToLastGridWnd::ToLastGridWnd() : styleProvider_(&ToLastGridWnd::StyleProvide) {}

ToLastGridWnd::~ToLastGridWnd() = default;

BEGIN_MESSAGE_MAP(ToLastGridWnd, CGXGridWnd)
  ON_WM_RBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

void ToLastGridWnd::GridInitialize() {
  hideRegisters_ = RegisterPropertiesHidden();
  // The formula engine is enabled only while no parameter object exists, and before Initialize.
  // After Initialize, GetParam() is used without a null test.
  if (GetParam() == nullptr) EnableFormulaEngine();
  Initialize();
  GetParam()->EnableUndo(FALSE);
  if (CGXFormulaSheet* sheet = GetSheetContext()) {
    sheet->SetIterationLimit(0);
    sheet->SetRecalcMode(1);
    sheet->SetRecalcMethod(0);
    sheet->SetConstraintCheck(FALSE);
  }
  GetParam()->EnableTrackColWidth(0x172);
  GetParam()->EnableTrackRowHeight(0x171);
  GetParam()->EnableSelection(0x73);
  GetParam()->EnableMoveRows(FALSE);
  GetParam()->EnableMoveCols(FALSE);
  SetScrollBarMode(SB_VERT, 2, TRUE);
  SetScrollBarMode(SB_HORZ, 2, TRUE);
  cornerText_ = ResourceString(kIdsCorner);

  // The fixed system font serves for cells and headers, so one character width is enough to
  // estimate the width of a text.
  LOGFONT lf{};
  ::GetObject(::GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf);
  CGXFont font(lf);
  font.SetBold(FALSE);
  ChangeStandardStyle(CGXStyle().SetFont(font), gxOverride, 0);
  {
    CFont gdiFont;
    gdiFont.CreateFontIndirect(&lf);
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&gdiFont);
    CRect rect(0, 0, 0, 0);
    // DT_CALCRECT draws nothing and only sets the rectangle to the text's size. The width of "x"
    // is kept in charWidth_ for ColumnFit; if the measurement gives 0, the earlier value stays.
    dc.DrawText("x", 1, &rect, DT_CALCRECT);
    // The old font must be selected back before gdiFont is destroyed at the end of this block.
    dc.SelectObject(old);
    if (rect.right > 0) charWidth_ = rect.right;
  }
  cellStyle_.SetControl(GX_IDS_CTRL_STATIC).SetFont(font).SetBorders(gxBorderAll, CGXPen(PS_SOLID, 1, 0xFFFFFF));
  headerStyle_.SetInterior(::GetSysColor(COLOR_BTNFACE)).SetFont(font);

  ResizeColWidthsToFit(CGXRange().SetTable(), TRUE, GX_INVALIDATE);
  ResizeRowHeightsToFit(CGXRange().SetTable(), TRUE, GX_INVALIDATE);
  SetDefaultRowHeight(GetRowHeight(0), GX_INVALIDATE);

  // The columns are sized once for the longest label.
  const int32_t n = hideRegisters_ ? 9 : 12;
  area_ = ToImportArea{0, 0, 1, n - 1};
  // The fit below asks the grid for its cells, so the label provider has to be in place first. It
  // reads neither the cache nor the step 2 description, which is why hasSource_ can be set here
  // without a source.
  styleProvider_ = &ToLastGridWnd::InitialStyleProvide;
  hasSource_ = true;
  int w = GetDefaultColWidth();
  ResizeColWidthsToFit(CGXRange().SetTable(), TRUE, GX_INVALIDATE);
  // The wider of the default width and the fitted first column is used, so labels never make the
  // columns narrower than the default.
  w = std::max(w, GetColWidth(1));
  SetDefaultColWidth(w, GX_INVALIDATE);
  // The fit may have given these two columns widths of their own, which the new default would not
  // replace.
  SetColWidth(1, 2, w, nullptr, GX_INVALIDATE);
  // Without this reset the grid would report the temporary area's rows and columns before
  // DataSourceSet was called.
  hasSource_ = false;
  area_ = ToImportArea{};
  styleProvider_ = &ToLastGridWnd::StyleProvide;
}

// The pointers are kept, not copies of the objects, so both must stay alive while the grid can
// draw. If either is null the grid has no rows or columns. Nothing is redrawn or resized here.
void ToLastGridWnd::DataSourceSet(ToCashDB* cashDB, ToStep2Description* step2, const ToImportArea& area,
                                  int32_t transposed, const std::vector<int32_t>& /*columnWidths*/) {
  cashDBSource_ = cashDB;
  step2_ = step2;
  area_ = area;
  transposed_ = transposed != 0 ? 1 : 0;
  hasSource_ = cashDB != nullptr && step2 != nullptr;
  styleProvider_ = transposed_ ? &ToLastGridWnd::TransposedStyleProvide : &ToLastGridWnd::StyleProvide;
}

ROWCOL ToLastGridWnd::GetRowCount() {
  // The area's bounds are inclusive: top 2 and bottom 5 give 4 rows. An inverted area is empty;
  // without the test its negative size could turn into a huge unsigned count.
  if (!hasSource_ || area_.bottom < area_.top) return 0;
  return static_cast<ROWCOL>(area_.bottom - area_.top + 1);
}

ROWCOL ToLastGridWnd::GetColCount() {
  if (!hasSource_ || area_.right < area_.left) return 0;
  return static_cast<ROWCOL>(area_.right - area_.left + 1);
}

BOOL ToLastGridWnd::GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, GXModifyType mt, int nType) {
  // Removal and requests with a nonzero nType are refused. The base class is not asked, so a
  // cell's style comes from the provider alone.
  if (mt == gxRemove || nType != 0) return FALSE;
  (this->*styleProvider_)(nRow, nCol, style);
  return TRUE;
}

void ToLastGridWnd::InitialStyleProvide(ROWCOL row, ROWCOL col, CGXStyle& style) {
  style.ChangeStyle(headerStyle_, gxOverride);
  if (col >= 1) {
    static constexpr UINT kFormats[4] = {kIdsFormatNumeric, kIdsFormatDate, kIdsFormatText, kIdsFormatIgnored};
    // Grid rows 0 to 3 carry the four format labels, so fitting a column takes the longest of them
    // into account.
    style.SetValue(row < 4 ? ResourceString(kFormats[row]) : "");
    return;
  }
  if (row == 0) {
    style.SetValue(cornerText_);
    return;
  }
  static constexpr int kAll[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Roles 6 to 8 are the register roles; without them eight labels remain instead of eleven.
  static constexpr int kHidden[8] = {0, 1, 2, 3, 4, 5, 9, 10};
  // Row 0 has already returned, so the unsigned subtraction cannot wrap.
  const size_t index = row - 1;
  if (hideRegisters_) {
    style.SetValue(index < 8 ? RoleLabelGet(kHidden[index]).text.c_str() : "");
  } else {
    style.SetValue(index < 11 ? RoleLabelGet(kAll[index]).text.c_str() : "");
  }
}

void ToLastGridWnd::HeaderStyleProvide(ROWCOL row, ROWCOL col, CGXStyle& style, bool registerNumbers) {
  style.ChangeStyle(headerStyle_, gxOverride);
  // The corner is answered before step2_ is touched, so it can be drawn while the grid has no
  // source.
  if (row == 0 && col == 0) {
    style.SetValue(cornerText_);
    return;
  }
  if (row == 0) {
    // Grid column 0 holds the row headers, so grid column 3 shows the format at index 2.
    style.SetValue(FormatLabelGet(FormatTypeGet(*step2_, static_cast<int32_t>(col) - 1)).c_str());
    return;
  }
  const ToMapNumber2Type& roles = step2_->rowRoles;
  const int32_t r = static_cast<int32_t>(row) - 1;
  const int32_t role = roles.RowRoleGet(r);
  const ToAssignLabel label = RoleLabelGet(role);
  std::string text = label.text;
  int32_t slot = -1;
  // Header comments are numbered in both orientations, registers only when registerNumbers is set.
  // The other roles keep slot -1 and get no number.
  if (role == 9) {
    slot = roles.HeaderSlotOf(r);
  } else if (registerNumbers && role == 6) {
    slot = roles.RegTextSlotOf(r);
  } else if (registerNumbers && role == 7) {
    slot = roles.RegRealSlotOf(r);
  } else if (registerNumbers && role == 8) {
    slot = roles.RegIntSlotOf(r);
  }
  if (slot >= 0) {
    char number[16];
    // Slots are 0-based but shown from 1: slot 0 appends " 1" to the label.
    std::snprintf(number, sizeof number, " %ld", static_cast<long>(slot) + 1);
    text += number;
  }
  style.SetValue(text.c_str());
  style.SetTextColor(label.textColor);
  style.SetInterior(label.background);
}

void ToLastGridWnd::StyleProvide(ROWCOL row, ROWCOL col, CGXStyle& style) { DataStyleProvide(row, col, style, false); }

void ToLastGridWnd::TransposedStyleProvide(ROWCOL row, ROWCOL col, CGXStyle& style) {
  DataStyleProvide(row, col, style, true);
}

// Transposed, grid columns are sheet rows and only header comments carry
// their number in the header column.
void ToLastGridWnd::DataStyleProvide(ROWCOL row, ROWCOL col, CGXStyle& style, bool transposed) {
  if (row == 0 || col == 0) {
    HeaderStyleProvide(row, col, style, !transposed);
    return;
  }
  style.ChangeStyle(cellStyle_, gxOverride);
  const int32_t line = area_.left + static_cast<int32_t>(col) - 1;
  const int32_t position = area_.top + static_cast<int32_t>(row) - 1;
  const int32_t sheetRow = transposed ? line : position;
  const int32_t sheetCol = transposed ? position : line;
  std::string text;
  cashDBSource_->CellTextGet(sheetRow, sheetCol, text);
  style.SetValue(text.c_str());
  style.SetTextColor(CellTextColorGet(cashDBSource_->CellTypeGet(sheetRow, sheetCol)));
}

BOOL ToLastGridWnd::OnTrackColWidth(ROWCOL nCol) { return CGXGridWnd::OnTrackColWidth(nCol); }

// Deselecting is allowed and selecting refused, so the current cell cannot become a selection by
// itself.
BOOL ToLastGridWnd::CanSelectCurrentCell(BOOL bSelect, ROWCOL, ROWCOL, ROWCOL, ROWCOL) { return !bSelect; }

BOOL ToLastGridWnd::CanChangeSelection(CGXRange* pRange, BOOL, BOOL) {
  if (pRange == nullptr) return TRUE;
  CRowColArray selected;
  // Rows are accepted only while no column is selected, and columns only while no row is, so the
  // two kinds cannot be mixed through this check. Cell ranges and the whole table fall through to
  // FALSE.
  if (pRange->IsRows()) return GetSelectedCols(selected, TRUE, TRUE) == 0 && pRange->right == 0;
  if (pRange->IsCols()) return GetSelectedRows(selected, TRUE, TRUE) == 0 && pRange->bottom == 0;
  return FALSE;
}

namespace {

// Two ranges agree in every kind the first has and in their bounds.
bool RangesEqual(const CGXRange& a, const CGXRange& b) {
  if (a.IsCells() && !b.IsCells()) return false;
  if (a.IsRows() && !b.IsRows()) return false;
  if (a.IsTable() && !b.IsTable()) return false;
  return a.top == b.top && a.bottom == b.bottom && a.left == b.left && a.right == b.right;
}

// Empty lists are equal; otherwise every range of one equals every range
// of the other, so several different ranges never count as equal.
bool RangeListsEqual(const CGXRangeList& a, const CGXRangeList& b) {
  // Without this test an empty list would skip the loops and count as equal to any other list.
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
  for (POSITION pa = a.GetHeadPosition(); pa != nullptr;) {
    const CGXRange* ra = a.GetNext(pa);
    for (POSITION pb = b.GetHeadPosition(); pb != nullptr;) {
      if (!RangesEqual(*ra, *b.GetNext(pb))) return false;
    }
  }
  return true;
}

}  // namespace

void ToLastGridWnd::OnChangedSelection(const CGXRange* pRange, BOOL bIsDragging, BOOL bKey) {
  if (pRange != nullptr && !pRange->IsValid()) return;
  CGXRangeList current;
  current = *GetParam()->GetRangeList();
  // Repeated calls for an unchanged single range stop here and do not notify the parent again. A
  // selection of several different ranges never compares equal, so it is reported on each call.
  if (RangeListsEqual(current, lastSelection_)) return;
  // The selection is remembered before Notify because the parent's handler runs inside that call;
  // if it leads back here with the same single range, the comparison already matches.
  lastSelection_ = current;
  Notify(GN_SELCHANGED);
  CGXGridWnd::OnChangedSelection(pRange, bIsDragging, bKey);
}

// Sets kind to 1 for rows, 2 for columns and 0 for none or a mixture, and fills the list with
// 0-based indexes: grid row 4 becomes 3. With kind 0 the list is empty.
void ToLastGridWnd::SelectionGet(int& kind, std::vector<int32_t>& list) {
  list.clear();
  CRowColArray cols;
  CRowColArray rows;
  ROWCOL nCols = GetSelectedCols(cols, TRUE, TRUE);
  // Index 0 is the header line; alone it does not count as a selection.
  if (nCols == 1 && cols[0] == 0) nCols = 0;
  ROWCOL nRows = GetSelectedRows(rows, TRUE, TRUE);
  if (nRows == 1 && rows[0] == 0) nRows = 0;
  // Column 1 on its own next to selected rows is ignored, so the result is still a row selection.
  if (nCols == 1 && cols[0] == 1 && nRows > 0) nCols = 0;
  if (nCols == 0 && nRows == 0) {
    kind = 0;
  } else if (nCols > 0 && nRows == 0) {
    kind = 2;
    for (ROWCOL i = 0; i < nCols; ++i) list.push_back(static_cast<int32_t>(cols[i]) - 1);
  } else if (nRows > 0 && nCols == 0) {
    kind = 1;
    for (ROWCOL i = 0; i < nRows; ++i) list.push_back(static_cast<int32_t>(rows[i]) - 1);
  } else {
    kind = 0;
  }
}

void ToLastGridWnd::SelectionSet(int kind, const std::vector<int32_t>& list) {
  // The old selection is removed first, over an area that includes header row and column 0,
  // because the new ranges are only appended.
  SelectRange(CGXRange(0, 0, GetRowCount(), GetColCount()), FALSE, TRUE);
  if (kind == 0) return;
  CGXRangeList* ranges = GetParam()->GetRangeList();
  if (kind == 2) {
    if (!list.empty()) ScrollCellInView(0, static_cast<ROWCOL>(list[0] + 1), GX_INVALIDATE);
    // The ranges go straight into the grid's list, which takes over the allocated objects. This
    // bypasses SelectRange, so the caller must pass indexes of one kind that lie within the grid.
    for (int32_t k : list) ranges->AddTail(new CGXRange(CGXRange().SetCols(static_cast<ROWCOL>(k + 1))));
  } else if (kind == 1) {
    if (!list.empty()) ScrollCellInView(static_cast<ROWCOL>(list[0] + 1), 0, GX_INVALIDATE);
    for (int32_t k : list) ranges->AddTail(new CGXRange(CGXRange().SetRows(static_cast<ROWCOL>(k + 1))));
  }
}

void ToLastGridWnd::SelectedHeadersRedraw(BOOL rows) {
  const CGXRangeList* ranges = GetParam()->GetRangeList();
  if (rows) {
    // Only the visible part is walked. The row computed from the window's rectangle is capped at
    // the last existing row, and only header cells are invalidated.
    const ROWCOL last = std::min(CalcBottomRowFromRect(GetGridRect()), GetRowCount());
    for (ROWCOL r = GetTopRow(); r <= last; ++r) {
      if (ranges->IsAnyCellFromRow(r)) RedrawRowCol(r, 0, GX_INVALIDATE, nullptr);
    }
  } else {
    const ROWCOL last = std::min(CalcRightColFromRect(GetGridRect()), GetColCount());
    for (ROWCOL c = GetLeftCol(); c <= last; ++c) {
      if (ranges->IsAnyCellFromCol(c)) RedrawRowCol(0, c, GX_INVALIDATE, nullptr);
    }
  }
}

// Widens a column to its longest text but never narrows it. The width is estimated from the text
// length plus one spare character: 10 characters at 8 pixels each need 88. Header row 0 is not
// measured, and the minimum of 15 applies only if there are data rows. Every row's value is
// fetched, so the cost grows with the area.
void ToLastGridWnd::ColumnFit(ROWCOL column) {
  int w = GetColWidth(column);
  const ROWCOL rows = GetRowCount();
  for (ROWCOL r = 1; r <= rows; ++r) {
    const int length = GetValueRowCol(r, column).GetLength();
    w = std::max(w, (length + 1) * charWidth_);
    w = std::max(w, 15);
  }
  SetColWidth(column, column, w, nullptr, GX_INVALIDATE);
}

void ToLastGridWnd::ColumnsFit(const std::vector<int>& columns) {
  // These are grid column numbers counted from 1 and are passed on unshifted, unlike the 0-based
  // lists of SelectionGet and SelectionSet.
  for (int c : columns) ColumnFit(static_cast<ROWCOL>(c));
}

BOOL ToLastGridWnd::SetModifiedFlag(BOOL bModified) {
  const BOOL result = CGXGridWnd::SetModifiedFlag(bModified);
  // The flag is mirrored in modified_ as 0 or 1, while the caller still gets the base class's
  // answer.
  modified_ = bModified ? 1 : 0;
  return result;
}

BOOL ToLastGridWnd::ProcessKeys(CWnd* pSender, UINT nMessage, UINT nChar, UINT nRepCnt, UINT flags) {
  // Tab leaves the grid for the next control of the dialog, or the previous one with Shift,
  // instead of moving between cells. The high bit of GetKeyState tells whether Shift is down. If
  // there is no parent or no other control, the grid handles the key itself.
  if (nMessage == WM_KEYDOWN && nChar == VK_TAB) {
    CWnd* parent = GetParent();
    const bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    CWnd* next = parent != nullptr ? parent->GetNextDlgTabItem(this, back ? TRUE : FALSE) : nullptr;
    if (next != nullptr) {
      next->SetFocus();
      return TRUE;
    }
  }
  return CGXGridWnd::ProcessKeys(pSender, nMessage, nChar, nRepCnt, flags);
}

BOOL ToLastGridWnd::OnLButtonHitRowCol(ROWCOL nHitRow, ROWCOL nHitCol, ROWCOL nDragRow, ROWCOL nDragCol, CPoint point,
                                       UINT flags, WORD nHitState) {
  // When bit 2 is set the other state bits are dropped before the base class sees them; the
  // right-button handler below clears that same bit instead.
  if (nHitState & 2) nHitState = 2;
  return CGXGridWnd::OnLButtonHitRowCol(nHitRow, nHitCol, nDragRow, nDragCol, point, flags, nHitState);
}

BOOL ToLastGridWnd::OnRButtonHitRowCol(ROWCOL nHitRow, ROWCOL nHitCol, ROWCOL nDragRow, ROWCOL nDragCol, CPoint point,
                                       UINT flags, WORD nHitState) {
  nHitState = static_cast<WORD>(nHitState & ~2);
  return CGXGridWnd::OnRButtonHitRowCol(nHitRow, nHitCol, nDragRow, nDragCol, point, flags, nHitState);
}

BOOL ToLastGridWnd::OnRButtonClickedRowCol(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint pt) {
  // The parent is told before the base class handles the click.
  Notify(GN_RCLICK);
  return CGXGridWnd::OnRButtonClickedRowCol(nRow, nCol, nFlags, pt);
}

BOOL ToLastGridWnd::OnGridKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  return CGXGridWnd::OnGridKeyDown(nChar, nRepCnt, nFlags);
}

BOOL ToLastGridWnd::PreTranslateMessage(MSG* pMsg) { return CGXGridWnd::PreTranslateMessage(pMsg); }

// No right-button selection: the press is swallowed.
void ToLastGridWnd::OnRButtonDown(UINT, CPoint) {}

// As the press is swallowed, the release reports the click. The message carries no position, so
// the parent has to find the affected rows or columns through SelectionGet.
void ToLastGridWnd::OnRButtonUp(UINT, CPoint) { Notify(GN_RCLICK); }

void ToLastGridWnd::OnMouseMove(UINT nFlags, CPoint point) { CGXGridWnd::OnMouseMove(nFlags, point); }

void ToLastGridWnd::Notify(UINT code) {
  CWnd* parent = GetParent();
  if (parent == nullptr) return;
  NMHDR hdr{};
  hdr.hwndFrom = m_hWnd;
  hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  hdr.code = code;
  // SendMessage returns only after the parent has handled the message, so the header can live on
  // the stack. It also means that the parent's handler may call back into the grid before Notify
  // returns.
  parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(hdr.idFrom), reinterpret_cast<LPARAM>(&hdr));
}

}  // namespace xls
