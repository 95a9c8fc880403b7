// The grid core: what the mouse and the keys do, the hooks' defaults and
// the kit's standard resizing of columns and rows.

#include "gridimpl.h"

#include <algorithm>

namespace {

// The hidden variants count as borders too, so a press on them goes to the resizing object and not
// to the cell selection.
bool IsBorder(int ht) {
  return ht == GX_VERTLINE || ht == GX_HORZLINE || ht == GX_VERTLINE_HIDDEN || ht == GX_HORZLINE_HIDDEN;
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks

BOOL CGXGridCore::OnLButtonHitRowCol(ROWCOL, ROWCOL, ROWCOL, ROWCOL, CPoint, UINT, WORD) { return TRUE; }
// TRUE lets the press go on. An override that returns FALSE for GX_HITSTART drops the press, so
// the release is ignored as well; FALSE for GX_HITEND only suppresses the clicked hook.
BOOL CGXGridCore::OnRButtonHitRowCol(ROWCOL, ROWCOL, ROWCOL, ROWCOL, CPoint, UINT, WORD) { return TRUE; }
// The mouse handlers ignore the result of the clicked and double-click hooks, so an override
// cannot stop anything by its return value.
BOOL CGXGridCore::OnLButtonClickedRowCol(ROWCOL, ROWCOL, UINT, CPoint) { return FALSE; }
BOOL CGXGridCore::OnRButtonClickedRowCol(ROWCOL, ROWCOL, UINT, CPoint) { return FALSE; }
BOOL CGXGridCore::OnLButtonDblClkRowCol(ROWCOL, ROWCOL, UINT, CPoint) { return FALSE; }
BOOL CGXGridCore::OnRButtonDblClkRowCol(ROWCOL, ROWCOL, UINT, CPoint) { return FALSE; }
void CGXGridCore::OnClickedButtonRowCol(ROWCOL, ROWCOL) {}
void CGXGridCore::OnModifyCell(ROWCOL, ROWCOL) {}

BOOL CGXGridCore::OnGridKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // An override sees the key before the standard handling and must call this one to keep
  // navigation working; returning TRUE without it swallows the key.
  return ProcessKeys(m_pGridWnd, WM_KEYDOWN, nChar, nRepCnt, nFlags);
}

// FALSE makes the window's handler call Default().
BOOL CGXGridCore::OnGridKeyUp(UINT, UINT, UINT) { return FALSE; }
BOOL CGXGridCore::OnGridChar(UINT, UINT, UINT) { return FALSE; }

BOOL CGXGridCore::OnTrackColWidth(ROWCOL) {
  // Without a parameter object nothing can be tracked. The default ignores the column, so an
  // override can refuse single columns.
  return m_pParam != nullptr && m_pParam->IsEnableTrackColWidth() != 0 ? TRUE : FALSE;
}

BOOL CGXGridCore::OnTrackRowHeight(ROWCOL) {
  return m_pParam != nullptr && m_pParam->IsEnableTrackRowHeight() != 0 ? TRUE : FALSE;
}

// Asked by the standard OnEndTracking with the final size before it is applied; FALSE keeps the
// old size.
BOOL CGXGridCore::OnTrackColWidthEnd(ROWCOL, int) { return TRUE; }
BOOL CGXGridCore::OnTrackRowHeightEnd(ROWCOL, int) { return TRUE; }

namespace {

// An object set in m_pUserResizeCellsImp replaces the standard one. The choice is made anew on
// each call, so exchanging the object during a drag hands the rest of that drag to the new one.
CGXAbstractGridUserResizeCellsImp* ResizeOf(CGXGridCore* g, CGXGridUserResizeCellsImp* standard) {
  return g->m_pUserResizeCellsImp != nullptr ? g->m_pUserResizeCellsImp : standard;
}

}  // namespace

BOOL CGXGridCore::OnStartTracking(ROWCOL nRow, ROWCOL nCol, int nTrackingMode) {
  // The permission hook for the mode is asked first and the resizing object last, so both have to
  // agree before tracking starts.
  if (nTrackingMode == GX_TRACKWIDTH && !OnTrackColWidth(nCol)) return FALSE;
  if (nTrackingMode == GX_TRACKHEIGHT && !OnTrackRowHeight(nRow)) return FALSE;
  return ResizeOf(this, &m_impl->standardResize)->OnStartTracking(this, nRow, nCol, nTrackingMode);
}

void CGXGridCore::OnMoveTracking(ROWCOL nRow, ROWCOL nCol, int nTrackingMode, int size) {
  ResizeOf(this, &m_impl->standardResize)->OnMoveTracking(this, nRow, nCol, nTrackingMode, size);
}

void CGXGridCore::OnCancelTracking() { ResizeOf(this, &m_impl->standardResize)->OnCancelTracking(this); }

void CGXGridCore::OnEndTracking(ROWCOL nRow, ROWCOL nCol, int nTrackingMode, int size) {
  ResizeOf(this, &m_impl->standardResize)->OnEndTracking(this, nRow, nCol, nTrackingMode, size);
}

BOOL CGXGridCore::IsTracking(int* pnTrackingMode) {
  // Writes 0 when nothing is tracked; the pointer may be null if only the answer matters.
  if (pnTrackingMode != nullptr) *pnTrackingMode = m_nTrackingMode;
  return m_nTrackingMode != 0 ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Mouse

namespace {

// The range a click on (row, col) selects under the selection flags, or an
// empty range when such clicks select nothing.
CGXRange ClickRange(WORD sel, ROWCOL row, ROWCOL col) {
  CGXRange r;
  // Row 0 and column 0 are the headers, so the corner has to be tested before either of them. With
  // GX_SELCOL set a click on (0, 3) gives column 3; without it the range stays as constructed, and
  // the caller finds that out with IsValid.
  if (row == 0 && col == 0) {
    if (sel & GX_SELTABLE) r.SetTable();
  } else if (row == 0) {
    if (sel & GX_SELCOL) r.SetCols(col);
  } else if (col == 0) {
    if (sel & GX_SELROW) r.SetRows(row);
  } else if (sel & GX_SELCELL) {
    r.SetCells(row, col, row, col);
  }
  return r;
}

// The range from the anchor to (row, col), of the kind of base.
CGXRange Extend(const CGXRange& base, ROWCOL anchorRow, ROWCOL anchorCol, ROWCOL row, ROWCOL col) {
  CGXRange r;
  // Only the coordinate that matters for the kind is used: for a row range anchored at (2, 0), the
  // point (5, 3) gives rows 2 to 5 and the column is ignored.
  if (base.IsRows()) {
    r.SetRows(anchorRow, row);
  } else if (base.IsCols()) {
    r.SetCols(anchorCol, col);
  } else if (base.IsTable()) {
    r.SetTable();
  } else {
    r.SetCells(anchorRow, anchorCol, row, col);
  }
  return r;
}

}  // namespace

// Toggles a check-box cell the user clicked (or pressed space on): "1" and
// "0"; nothing on a read-only, disabled or other cell.
static bool ToggleCheckBox(CGXGridCore* g, ROWCOL row, ROWCOL col) {
  // Headers and cells beyond the grid are refused before the style lookup, as is a grid that is
  // read-only as a whole.
  if (row == 0 || col == 0 || row > g->GetRowCount() || col > g->GetColCount() || g->IsReadOnly()) return false;
  CGXStyle s = g->LookupStyleRowCol(row, col);
  if (!GXIsCheckBoxControl(s.GetControl()) || s.GetReadOnly() || !s.GetEnabled()) return false;
  // The new style carries nothing but the value, so attributes found by the lookup are not written
  // into the cell.
  CGXStyle v;
  // Any text other than "1", an empty one included, counts as unchecked and becomes "1".
  v.SetValue(s.GetValue() == CString("1") ? "0" : "1");
  g->StoreStyleRowCol(row, col, &v, gxOverride, 0);
  // The hooks run after the new value is stored, so they can read it back from the cell.
  g->OnModifyCell(row, col);
  g->SetModifiedFlag(TRUE);
  g->RedrawRowCol(row, col, GX_INVALIDATE);
  g->OnClickedButtonRowCol(row, col);
  return true;
}

// Handles a press in a fixed order: focus, border, hit hook, selection, current cell. A press on a
// border goes to the resizing object before any cell state is touched. TRUE means that the press
// was used, even if the hook refused it.
BOOL CGXGridCore::DoLButtonDown(UINT nFlags, CPoint point) {
  Impl& d = *m_impl;
  // SetFocus is skipped when the window has the focus already, which avoids needless focus
  // messages and the repaints they cause.
  if (m_pGridWnd != nullptr && m_pGridWnd->m_hWnd != nullptr && CWnd::GetFocus() != m_pGridWnd) m_pGridWnd->SetFocus();
  ROWCOL row = 0, col = 0;
  int ht = HitTest(point, &row, &col);
  if (IsBorder(ht)) return ResizeOf(this, &d.standardResize)->OnLButtonDown(this, nFlags, point, ht, row, col);
  if (ht != GX_CELLHIT) return FALSE;
  // The pressed cell is kept for the whole gesture: moves and the release report it as the start,
  // and a click counts only if it ends there.
  d.leftDown = true;
  d.downRow = row;
  d.downCol = col;
  if (!OnLButtonHitRowCol(row, col, row, col, point, nFlags, GX_HITSTART | GX_SELECT)) {
    // With the press refused, later moves and the release find no button down and return FALSE.
    d.leftDown = false;
    return TRUE;
  }
  // Without a parameter object there is no selection to change, but the press still moves the
  // current cell.
  WORD sel = m_pParam != nullptr ? m_pParam->GetEnableSelection() : 0;
  CGXRangeList* list = m_pParam != nullptr ? m_pParam->GetRangeList() : nullptr;
  // Control and Shift count only when the selection flags allow them; otherwise the press acts as
  // a plain click.
  bool ctrl = (nFlags & MK_CONTROL) != 0 && (sel & GX_SELMULTIPLE);
  bool shift = (nFlags & MK_SHIFT) != 0 && (sel & GX_SELSHIFT);
  CGXRange range = ClickRange(sel, row, col);
  if (list != nullptr && range.IsValid()) {
    // Shift replaces the last range and leaves the anchor alone, so repeated clicks pivot on the
    // same cell. With the anchor at (2, 2), a click on (5, 4) selects rows 2 to 5 and columns 2 to
    // 4, and a next one on (3, 3) shrinks that to rows and columns 2 to 3.
    if (shift && d.hasAnchor && !list->IsEmpty()) {
      CGXRange wide = Extend(range, d.anchorRow, d.anchorCol, row, col);
      // Throughout, CanChangeSelection is asked before the list is touched and OnChangedSelection
      // is told afterwards. Keep this order, or a refused change would already have been made.
      if (CanChangeSelection(&wide, FALSE, FALSE)) {
        *list->GetTail() = wide;
        OnChangedSelection(&wide, FALSE, FALSE);
      }
    } else if (ctrl) {
      if (CanChangeSelection(&range, FALSE, FALSE)) {
        // The list owns its ranges and deletes them, so it needs a heap copy and not the local
        // one. The other ranges stay, and the anchor moves to the new one.
        list->AddTail(new CGXRange(range));
        d.hasAnchor = true;
        d.anchorRow = row;
        d.anchorCol = col;
        OnChangedSelection(&range, FALSE, FALSE);
      }
    } else if (CanChangeSelection(&range, FALSE, FALSE)) {
      // A plain click starts over with a single range.
      list->DeleteAll();
      list->AddTail(new CGXRange(range));
      d.hasAnchor = true;
      d.anchorRow = row;
      d.anchorCol = col;
      OnChangedSelection(&range, FALSE, FALSE);
    }
    Redraw(GX_INVALIDATE);
  } else if (list != nullptr && !range.IsValid() && row > 0 && col > 0 && !ctrl && !list->IsEmpty()) {
    // A plain click on a cell that selects nothing ends the selection.
    if (CanChangeSelection(nullptr, FALSE, FALSE)) {
      list->DeleteAll();
      d.hasAnchor = false;
      OnChangedSelection(nullptr, FALSE, FALSE);
      Redraw(GX_INVALIDATE);
    }
  }
  // A header cell never becomes current through a click. This step does not depend on the
  // selection, so it runs even when the selection change was refused.
  if (row > 0 && col > 0) SetCurrentCell(row, col, GX_SCROLLINVIEW | GX_INVALIDATE);
  return TRUE;
}

BOOL CGXGridCore::DoMouseMove(UINT nFlags, CPoint point) {
  Impl& d = *m_impl;
  // A running resize takes the moves before the drag selection can see them.
  if (m_nTrackingMode != 0) return ResizeOf(this, &d.standardResize)->OnMouseMove(this, nFlags, point);
  if (!d.leftDown) return FALSE;
  ROWCOL row = 0, col = 0;
  // Over a border or outside the cells the drag goes on with the last range.
  if (HitTest(point, &row, &col) != GX_CELLHIT) return TRUE;
  if (!OnLButtonHitRowCol(d.downRow, d.downCol, row, col, point, nFlags, GX_HITMOVE | GX_SELECT)) return TRUE;
  // Dragging widens the range the press started.
  CGXRangeList* list = m_pParam != nullptr ? m_pParam->GetRangeList() : nullptr;
  if (list != nullptr && d.hasAnchor && !list->IsEmpty() && (row != d.downRow || col != d.downCol)) {
    // The last range supplies the kind, so a drag begun on a row header keeps selecting rows even
    // when the pointer is over the cells.
    CGXRange wide = Extend(*list->GetTail(), d.anchorRow, d.anchorCol, row, col);
    // Moves within one cell give the same range, and the comparison keeps them from calling the
    // hooks again. The first flag is TRUE here and FALSE for a press, which tells the hooks the
    // two apart.
    if (!(wide == *list->GetTail()) && CanChangeSelection(&wide, TRUE, FALSE)) {
      *list->GetTail() = wide;
      OnChangedSelection(&wide, TRUE, FALSE);
    }
  }
  return TRUE;
}

BOOL CGXGridCore::DoLButtonUp(UINT nFlags, CPoint point) {
  Impl& d = *m_impl;
  if (m_nTrackingMode != 0) return ResizeOf(this, &d.standardResize)->OnLButtonUp(this, nFlags, point);
  if (!d.leftDown) return FALSE;
  // Cleared before the hooks run, so a mouse move that arrives while a hook is busy does not
  // continue the drag.
  d.leftDown = false;
  ROWCOL row = 0, col = 0;
  int ht = HitTest(point, &row, &col);
  if (!OnLButtonHitRowCol(d.downRow, d.downCol, row, col, point, nFlags, GX_HITEND)) return TRUE;
  // Only a release on the pressed cell is a click. The check box is toggled first, so the clicked
  // hook finds the new value.
  if (ht == GX_CELLHIT && row == d.downRow && col == d.downCol) {
    ToggleCheckBox(this, row, col);
    OnLButtonClickedRowCol(row, col, nFlags, point);
  }
  return TRUE;
}

// The double-click message takes the place of the second press, so leftDown is not set and the
// release that follows makes no second click. A check box is therefore toggled once by a double
// click.
BOOL CGXGridCore::DoLButtonDblClk(UINT nFlags, CPoint point) {
  ROWCOL row = 0, col = 0;
  int ht = HitTest(point, &row, &col);
  if (IsBorder(ht)) return ResizeOf(this, &m_impl->standardResize)->OnLButtonDblClk(this, nFlags, point, ht, row, col);
  if (ht != GX_CELLHIT) return FALSE;
  OnLButtonDblClkRowCol(row, col, nFlags, point);
  return TRUE;
}

// The right button keeps its own pressed cell, apart from the left one, and changes neither focus,
// selection nor current cell.
BOOL CGXGridCore::DoRButtonDown(UINT nFlags, CPoint point) {
  Impl& d = *m_impl;
  ROWCOL row = 0, col = 0;
  if (HitTest(point, &row, &col) != GX_CELLHIT) return FALSE;
  d.rightDown = true;
  d.rDownRow = row;
  d.rDownCol = col;
  if (!OnRButtonHitRowCol(row, col, row, col, point, nFlags, GX_HITSTART)) d.rightDown = false;
  return TRUE;
}

BOOL CGXGridCore::DoRButtonUp(UINT nFlags, CPoint point) {
  Impl& d = *m_impl;
  if (!d.rightDown) return FALSE;
  // As with the left button, the state is cleared before the hooks are called.
  d.rightDown = false;
  ROWCOL row = 0, col = 0;
  int ht = HitTest(point, &row, &col);
  if (!OnRButtonHitRowCol(d.rDownRow, d.rDownCol, row, col, point, nFlags, GX_HITEND)) return TRUE;
  if (ht == GX_CELLHIT && row == d.rDownRow && col == d.rDownCol) OnRButtonClickedRowCol(row, col, nFlags, point);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Keys

BOOL CGXGridCore::DoKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { return OnGridKeyDown(nChar, nRepCnt, nFlags); }

// Works out the target cell from the current one and moves there in a single place at the end.
// FALSE means that the key was not used, and the window then calls Default().
BOOL CGXGridCore::ProcessKeys(CWnd*, UINT nMessage, UINT nChar, UINT, UINT) {
  if (nMessage != WM_KEYDOWN) return FALSE;
  Impl& d = *m_impl;
  // GetKeyState returns a negative value while the key is down.
  bool shift = GetKeyState(VK_SHIFT) < 0;
  ROWCOL rows = GetRowCount();
  ROWCOL cols = GetColCount();
  // Cells are counted from 1, so an empty grid has no valid target.
  if (rows == 0 || cols == 0) return FALSE;
  // Without a current cell the move is reckoned from (1, 1), so the first Right key goes to column
  // 2, not to column 1.
  ROWCOL r = d.hasCurrent ? d.curRow : 1;
  ROWCOL c = d.hasCurrent ? d.curCol : 1;
  switch (nChar) {
    case VK_SPACE:
      if (!d.hasCurrent) return FALSE;
      // Space is used up even if the cell is no check box or cannot be changed.
      ToggleCheckBox(this, d.curRow, d.curCol);
      return TRUE;
    case VK_TAB:
      // Tab wraps at the end of a row: with 4 columns it goes from (2, 4) to (3, 1), and with
      // Shift back again. On the last cell, or the first with Shift, it stays put but still counts
      // as handled.
      if (shift) {
        if (c > 1) {
          --c;
        } else if (r > 1) {
          --r;
          c = cols;
        }
      } else if (c < cols) {
        ++c;
      } else if (r < rows) {
        ++r;
        c = 1;
      }
      break;
    case VK_LEFT: c = c > 1 ? c - 1 : 1; break;
    case VK_RIGHT: c = c < cols ? c + 1 : cols; break;
    case VK_UP: r = r > 1 ? r - 1 : 1; break;
    case VK_DOWN: r = r < rows ? r + 1 : rows; break;
    case VK_HOME: c = 1; break;
    case VK_END: c = cols; break;
    // A page is a fixed 10 rows, whatever the window height. The comparison comes before the
    // subtraction so the row cannot drop below 1: row 12 goes to 2, row 10 to 1.
    case VK_PRIOR: r = r > 10 ? r - 10 : 1; break;
    case VK_NEXT: r = std::min<ROWCOL>(r + 10, rows); break;
    case VK_RETURN: {
      WORD action = m_pParam != nullptr ? m_pParam->GetEnterKeyAction() : 0;
      // Enter is used only if the parameter object names a direction and there is room to move.
      // Otherwise it is handed back, also in the last column or row.
      if (action == GX_RIGHT && c < cols) {
        ++c;
      } else if (action == GX_DOWN && r < rows) {
        ++r;
      } else {
        return FALSE;
      }
      break;
    }
    default:
      return FALSE;
  }
  SetCurrentCell(r, c, GX_SCROLLINVIEW | GX_INVALIDATE);
  return TRUE;
}

// ---------------------------------------------------------------------------
// The kit's standard resizing

BOOL CGXGridUserResizeCellsImp::OnLButtonDown(CGXGridCore* g, UINT, CPoint point, int ht, ROWCOL nRow, ROWCOL nCol) {
  // Starts a resize if the border's kind and the parameter's settings allow it. Each FALSE return
  // comes before the tracking fields are written, so a refused press leaves nothing to undo.
  CGXGridParam* param = g->GetParam();
  if (param == nullptr) return FALSE;
  int mode = 0;
  if ((ht == GX_VERTLINE || ht == GX_VERTLINE_HIDDEN) && param->IsEnableTrackColWidth()) mode = GX_TRACKWIDTH;
  if ((ht == GX_HORZLINE || ht == GX_HORZLINE_HIDDEN) && param->IsEnableTrackRowHeight()) mode = GX_TRACKHEIGHT;
  // This goes through the core, so its hooks can refuse the column or row before the resizing
  // object gives its own answer.
  if (mode == 0 || !g->OnStartTracking(nRow, nCol, mode)) return FALSE;
  g->m_nTrackingMode = mode;
  g->m_nTrackingRow = nRow;
  g->m_nTrackingCol = nCol;
  // The start point and start size stay fixed for the whole drag. Sizes are reckoned from them and
  // not from the previous move, so being held at the minimum does not shift the border against the
  // pointer.
  g->m_ptTrackStart = point;
  g->m_nTrackStartSize = mode == GX_TRACKWIDTH ? g->GetColWidth(nCol) : g->GetRowHeight(nRow);
  g->m_nTrackSize = g->m_nTrackStartSize;
  // With the capture set, moves and the release arrive even when the pointer leaves the window.
  if (g->GridWnd() != nullptr) g->GridWnd()->SetCapture();
  return TRUE;
}

namespace {

// The size tracked at the point: the start size plus the distance moved
// along the tracking direction, at least the minimum tracked size.
int TrackedSize(CGXGridCore* g, CPoint point) {
  bool width = g->m_nTrackingMode == GX_TRACKWIDTH;
  int moved = width ? point.x - g->m_ptTrackStart.x : point.y - g->m_ptTrackStart.y;
  int least = width ? g->GetParam()->GetMinTrackColWidth() : g->GetParam()->GetMinTrackRowHeight();
  // With a start size of 80 and a press at x = 200, the pointer at 170 gives 50. At 100 the sum is
  // -20, and the minimum is used instead.
  return std::max(g->m_nTrackStartSize + moved, least);
}

}  // namespace

BOOL CGXGridUserResizeCellsImp::OnMouseMove(CGXGridCore* g, UINT, CPoint point) {
  if (g->m_nTrackingMode == 0) return FALSE;
  // Only the tracked size changes during the drag; the column or row itself is not resized until
  // OnEndTracking.
  g->m_nTrackSize = TrackedSize(g, point);
  g->OnMoveTracking(g->m_nTrackingRow, g->m_nTrackingCol, g->m_nTrackingMode, g->m_nTrackSize);
  return TRUE;
}

BOOL CGXGridUserResizeCellsImp::OnLButtonUp(CGXGridCore* g, UINT, CPoint point) {
  if (g->m_nTrackingMode == 0) return FALSE;
  // Mode, size and position are read before the mode is cleared, since TrackedSize depends on it
  // to choose the direction.
  int mode = g->m_nTrackingMode;
  int size = TrackedSize(g, point);
  int moved = mode == GX_TRACKWIDTH ? point.x - g->m_ptTrackStart.x : point.y - g->m_ptTrackStart.y;
  ROWCOL row = g->m_nTrackingRow;
  ROWCOL col = g->m_nTrackingCol;
  // Cleared before the capture is released and the end hook runs, so IsTracking answers FALSE
  // there and a nested mouse message is not taken for part of the drag.
  g->m_nTrackingMode = 0;
  ReleaseCapture();
  // A move of less than 2 pixels leaves the size as it was.
  if (moved > -2 && moved < 2) size = g->m_nTrackStartSize;
  // Called for an unchanged size too; the standard version then only redraws.
  g->OnEndTracking(row, col, mode, size);
  return TRUE;
}

namespace {

bool Contains(const CRowColArray& list, ROWCOL v) {
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    if (list[i] == v) return true;
  return false;
}

// The whole table is selected when one of the selected ranges is the table.
bool TableSelected(CGXGridCore* g) {
  for (const CGXRange& r : g->GetParam()->GetRangeList()->Ranges())
    if (r.IsTable()) return true;
  return false;
}

}  // namespace

BOOL CGXGridUserResizeCellsImp::OnLButtonDblClk(CGXGridCore* g, UINT, CPoint, int ht, ROWCOL nRow, ROWCOL nCol) {
  CGXGridParam* param = g->GetParam();
  if (param == nullptr) return FALSE;
  if (ht == GX_VERTLINE || ht == GX_VERTLINE_HIDDEN) {
    if (!param->IsEnableTrackColWidth() || !g->OnTrackColWidth(nCol)) return FALSE;
    ROWCOL cols = g->GetColCount();
    // The border lies to the right of nCol, so a hidden column on either side counts. The
    // comparison with the column count keeps nCol + 1 inside the grid.
    if (g->IsColHidden(nCol) || (nCol < cols && g->IsColHidden(nCol + 1))) {
      // The run of hidden columns around the border comes back.
      ROWCOL first = g->IsColHidden(nCol) ? nCol : nCol + 1;
      // The run grows both ways from the hidden column next to the border: with 3 to 5 hidden and
      // a double click on the border of column 2, first is 3, last becomes 5 and all three are
      // shown.
      ROWCOL last = first;
      while (first > 1 && g->IsColHidden(first - 1)) --first;
      while (last < cols && g->IsColHidden(last + 1)) ++last;
      g->HideCols(first, last, FALSE, nullptr, GX_INVALIDATE);
      return TRUE;
    }
    // With the whole table selected a double click changes nothing.
    if (TableSelected(g)) return TRUE;
    CRowColArray selected;
    g->GetSelectedCols(selected, TRUE, FALSE);
    if (!Contains(selected, nCol)) {
      // A width of -1 asks for a reset, not for a size. Outside the selection only the clicked
      // column is affected.
      g->SetColWidth(nCol, nCol, -1, nullptr, GX_INVALIDATE);
      return TRUE;
    }
    // Every selected column is reset; a hidden one is shown instead.
    for (INT_PTR i = 0; i < selected.GetSize(); ++i) {
      if (g->IsColHidden(selected[i]))
        g->HideCols(selected[i], selected[i], FALSE, nullptr, GX_INVALIDATE);
      else
        g->SetColWidth(selected[i], selected[i], -1, nullptr, GX_INVALIDATE);
    }
    return TRUE;
  }
  if (ht == GX_HORZLINE || ht == GX_HORZLINE_HIDDEN) {
    if (!param->IsEnableTrackRowHeight() || !g->OnTrackRowHeight(nRow)) return FALSE;
    // Rows are simpler than columns: only the clicked row is reset, whatever is selected.
    g->SetRowHeight(nRow, nRow, -1, nullptr, GX_INVALIDATE);
    return TRUE;
  }
  return FALSE;
}

// Tracking a column width or a row height; there is no other mode.
BOOL CGXGridUserResizeCellsImp::OnStartTracking(CGXGridCore*, ROWCOL, ROWCOL, int nTrackingMode) {
  return nTrackingMode == GX_TRACKWIDTH || nTrackingMode == GX_TRACKHEIGHT ? TRUE : FALSE;
}

// The standard version shows nothing during the drag; an override can use the size to draw
// feedback.
void CGXGridUserResizeCellsImp::OnMoveTracking(CGXGridCore*, ROWCOL, ROWCOL, int, int) {}

void CGXGridUserResizeCellsImp::OnCancelTracking(CGXGridCore* g) {
  // No size has been applied before the end of a drag, so dropping the mode is enough to keep the
  // old one.
  g->m_nTrackingMode = 0;
  ReleaseCapture();
  g->Redraw(GX_INVALIDATE);
}

void CGXGridUserResizeCellsImp::OnEndTracking(CGXGridCore* g, ROWCOL nRow, ROWCOL nCol, int nTrackingMode, int size) {
  if (nTrackingMode == GX_TRACKWIDTH) {
    // An unchanged width ends here without asking the hook; a refused one ends the same way, with
    // a repaint and no change.
    if (size == g->GetColWidth(nCol) || !g->OnTrackColWidthEnd(nCol, size)) {
      g->Redraw(GX_INVALIDATE);
      return;
    }
    CRowColArray selected;
    g->GetSelectedCols(selected, TRUE, FALSE);
    // The selection decides how far the new width reaches. With the whole table selected it
    // becomes the default width; with columns 2 to 4 selected, dragging column 3 to 120 sets all
    // three to 120; dragging a column outside the selection changes that one alone.
    if (TableSelected(g)) {
      g->SetDefaultColWidth(size, GX_INVALIDATE);
    } else if (!Contains(selected, nCol)) {
      // The column is shown first, because a drag may start at the border of a hidden one.
      g->HideCols(nCol, nCol, FALSE, nullptr, GX_INVALIDATE);
      g->SetColWidth(nCol, nCol, size, nullptr, GX_INVALIDATE);
    } else {
      for (INT_PTR i = 0; i < selected.GetSize(); ++i) {
        g->HideCols(selected[i], selected[i], FALSE, nullptr, GX_INVALIDATE);
        g->SetColWidth(selected[i], selected[i], size, nullptr, GX_INVALIDATE);
      }
    }
  } else if (nTrackingMode == GX_TRACKHEIGHT) {
    if (size == g->GetRowHeight(nRow) || !g->OnTrackRowHeightEnd(nRow, size)) {
      g->Redraw(GX_INVALIDATE);
      return;
    }
    // Only the tracked row changes, even if others are selected.
    g->HideRows(nRow, nRow, FALSE, nullptr, GX_INVALIDATE);
    g->SetRowHeight(nRow, nRow, size, nullptr, GX_INVALIDATE);
  }
}
