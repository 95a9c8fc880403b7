/*
 * Sets up a grid that is read-only by default and adapts mouse and key handling to ticking several
 * rows at once. OnLButtonDown keeps a multi-row selection when the press lands on a check box
 * inside it, so that OnClickedButtonRowCol still finds those rows and can copy the clicked cell's
 * style to them.
 */
#include "xlsgrid.h"

namespace xls {

namespace {

// The settings every export grid puts on its parameter object.
constexpr WORD kTrackColWidthFlags = 378;
constexpr int kMinTrackColWidth = 10;
constexpr WORD kSelectionMode = 49;  // whole rows, several of them, Shift extends
constexpr WORD kEnterKeyAction = 3;
constexpr int kScrollBarMode = 10;

bool Contains(const CRowColArray& list, ROWCOL v) {
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    if (list[i] == v) return true;
  return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(ToGrid, CGXGridWnd)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void ToGrid::OnInitialUpdate() {
  // The new parameter object must be in place before the settings below; TRUE hands its ownership
  // to the grid.
  SetParam(new CGXGridParam, TRUE);
  CGXGridWnd::OnInitialUpdate();
  auto* resize = new ToGridUserResizeCellsImp;
  m_pUserResizeCellsImp = resize;
  // Leaves deleting the object to the grid, so it must not be deleted here.
  AutoDeletePtr(resize);

  CGXGridParam* param = GetParam();
  const BOOL lockReadOnly = param->IsLockReadOnly();
  const BOOL undo = param->IsEnableUndo();
  param->SetLockReadOnly(FALSE);
  param->EnableUndo(FALSE);

  param->EnableTrackColWidth(kTrackColWidthFlags);
  param->EnableTrackRowHeight(0);
  param->SetMinTrackColWidth(kMinTrackColWidth);
  param->EnableMoveRows(FALSE);
  param->EnableMoveCols(FALSE);
  param->EnableSelection(kSelectionMode);
  param->SetEnterKeyAction(kEnterKeyAction);
  SetScrollBarMode(GX_SBAR_BOTH, kScrollBarMode, TRUE);

  CGXFont font;
  font.SetBold(FALSE);
  SetStyleRange(CGXRange().SetTable(),
                CGXStyle().SetFont(font).SetHorizontalAlignment(DT_LEFT).SetVerticalAlignment(DT_VCENTER).SetReadOnly(TRUE),
                gxOverride, 0, GX_INVALIDATE);

  param->SetLockReadOnly(lockReadOnly);
  param->EnableUndo(undo);
}

CWnd* ToGrid::GetParentWnd() { return GetParent(); }

BOOL ToGrid::ProcessKeys(CWnd* pSender, UINT nMessage, UINT nChar, UINT nRepCnt, UINT flags) {
  if (nMessage == WM_KEYDOWN && nChar == VK_TAB) {
    if (CWnd* parent = GetParentWnd()) {
      // GetKeyState is negative while the key is down, so Shift+Tab looks for the previous
      // control.
      const BOOL previous = GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE;
      if (CWnd* next = parent->GetNextDlgTabItem(this, previous)) {
        next->SetFocus();
        return TRUE;
      }
    }
  }
  return CGXGridWnd::ProcessKeys(pSender, nMessage, nChar, nRepCnt, flags);
}

void ToGrid::SelectedRowsGet(CRowColArray& rows) { GetSelectedRows(rows, TRUE, TRUE); }

void ToGrid::OnLButtonDown(UINT nFlags, CPoint point) {
  ROWCOL row = 0;
  ROWCOL col = 0;
  // HitTest gets a copy, so the base handler receives the point as it was.
  CPoint hit = point;
  if (HitTest(hit, &row, &col) == GX_CELLHIT && GXIsCheckBoxControl(LookupStyleRowCol(row, col).GetControl())) {
    CRowColArray rows;
    SelectedRowsGet(rows);
    // The press is treated as a Ctrl+click; a plain click would reduce the selection to one row.
    if (Contains(rows, row)) nFlags |= MK_CONTROL;
  }
  CGXGridWnd::OnLButtonDown(nFlags, point);
}

void ToGrid::OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) {
  CGXStyle style;
  // Read once before the loop, so every selected row gets the state of the clicked cell rather
  // than toggling its own.
  GetStyleRowCol(nRow, nCol, style, gxCopy, 0);
  CRowColArray rows;
  SelectedRowsGet(rows);
  for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
    StoreStyleRowCol(rows[i], nCol, &style, gxOverride, 0);
    RedrawRowCol(rows[i], nCol);
  }
}

}  // namespace xls
