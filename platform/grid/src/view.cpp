// The grid core: geometry (what lies where in the window), scrolling,
// redrawing, the current cell and the selection.

#include "gridimpl.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Geometry: header row and column first, then the rows from the top row and
// the columns from the left column; hidden ones take no room.

CRect CGXGridCore::GetGridRect() {
  // Stands in for the client area until the grid has a window, so scrolling can be computed
  // without one.
  CRect rect(0, 0, 640, 480);
  if (m_pGridWnd != nullptr && m_pGridWnd->m_hWnd != nullptr) m_pGridWnd->GetClientRect(&rect);
  return rect;
}

BOOL CGXGridCore::SetTopRow(ROWCOL nRow, UINT flags) {
  // Row 0 is the header and does not scroll. In a grid without rows the limit is still 1, so the
  // top row can be set back to 1.
  if (nRow == 0 || nRow > std::max<ROWCOL>(GetRowCount(), 1)) return FALSE;
  m_nTopRow = nRow;
  Redraw(flags);
  return TRUE;
}

BOOL CGXGridCore::SetLeftCol(ROWCOL nCol, UINT flags) {
  if (nCol == 0 || nCol > std::max<ROWCOL>(GetColCount(), 1)) return FALSE;
  m_nLeftCol = nCol;
  Redraw(flags);
  return TRUE;
}

namespace {

// Start of column (row) n in the window, -1 when it is scrolled away.
int StartOf(CGXGridCore* g, ROWCOL n, bool cols) {
  if (n == 0) return 0;
  ROWCOL first = cols ? g->GetLeftCol() : g->GetTopRow();
  if (n < first) return -1;
  int x = cols ? g->GetColWidth(0) : g->GetRowHeight(0);
  // Only lines from the first scrolled one on are added: with a header of 30, left column 3 and
  // widths of 40, column 5 starts at 30 + 40 + 40 = 110.
  for (ROWCOL i = first; i < n; ++i) x += cols ? g->GetColWidth(i) : g->GetRowHeight(i);
  return x;
}

}  // namespace

// Gives an empty rectangle for a cell scrolled away or outside the table. A cell beyond the right
// or bottom edge of the window still gets its full position, as nothing is clipped here.
CRect CGXGridCore::CalcRectFromRowCol(ROWCOL nRow, ROWCOL nCol) {
  int x = StartOf(this, nCol, true);
  int y = StartOf(this, nRow, false);
  if (x < 0 || y < 0 || nRow > GetRowCount() || nCol > GetColCount()) return CRect();
  return CRect(x, y, x + GetColWidth(nCol), y + GetRowHeight(nRow));
}

ROWCOL CGXGridCore::CalcBottomRowFromRect(const CRect& rect) {
  ROWCOL rows = GetRowCount();
  ROWCOL last = 0;
  int y = GetRowHeight(0);
  // A row counts as soon as its top edge lies above the bottom, even if it is cut off. With header
  // and rows of 20 and a bottom of 50, row 2 starts at 40 and is the result. It stays 0 when no
  // row fits or there are none.
  for (ROWCOL r = m_nTopRow; r <= rows && y < rect.bottom; ++r) {
    last = r;
    y += GetRowHeight(r);
  }
  return last;
}

ROWCOL CGXGridCore::CalcRightColFromRect(const CRect& rect) {
  ROWCOL cols = GetColCount();
  ROWCOL last = 0;
  int x = GetColWidth(0);
  for (ROWCOL c = m_nLeftCol; c <= cols && x < rect.right; ++c) {
    last = c;
    x += GetColWidth(c);
  }
  return last;
}

// Finds the cell first, then lets a nearby border in the header row or column take precedence over
// it. The column borders are tried first, so they win in the corner cell. Each output pointer may
// be null.
int CGXGridCore::HitTest(CPoint& pt, ROWCOL* pnRow, ROWCOL* pnCol, CRect* rectHit) {
  ROWCOL rows = GetRowCount();
  ROWCOL cols = GetColCount();
  // The column and row under the point; count + 1 beyond the last.
  auto locate = [&](bool byCols, int at, int* start, int* size) -> ROWCOL {
    ROWCOL count = byCols ? cols : rows;
    int s0 = byCols ? GetColWidth(0) : GetRowHeight(0);
    if (at < s0) {
      *start = 0;
      *size = s0;
      return 0;
    }
    int x = s0;
    for (ROWCOL n = byCols ? m_nLeftCol : m_nTopRow; n <= count; ++n) {
      int w = byCols ? GetColWidth(n) : GetRowHeight(n);
      // A line of size 0 can't satisfy this, so hidden lines are passed over.
      if (at < x + w) {
        *start = x;
        *size = w;
        return n;
      }
      x += w;
    }
    *start = x;
    *size = 0;
    return count + 1;
  };
  int cx = 0, cw = 0, ry = 0, rh = 0;
  ROWCOL col = locate(true, pt.x, &cx, &cw);
  ROWCOL row = locate(false, pt.y, &ry, &rh);
  if (pnRow != nullptr) *pnRow = row;
  if (pnCol != nullptr) *pnCol = col;
  // A border right of a column, in the header row; the columns shown are
  // walked from the left until the point is passed.
  if (row == 0) {
    int right = 0;
    // Steps from the header straight to the left column, so columns scrolled away add no width.
    for (ROWCOL c = 0; c <= cols; c = c == 0 ? m_nLeftCol : c + 1) {
      right += GetColWidth(c);
      if (pt.x < right - GX_BORDER_HITWIDTH) break;
      // The zone reaches to both sides of the border, so the point may lie in the next column; the
      // column left of the border is reported. With columns 3 and 4 hidden, the borders of 2, 3
      // and 4 coincide and the walk stops at 2, whose hidden neighbour selects GX_VERTLINE_HIDDEN.
      if (pt.x <= right + GX_BORDER_HITWIDTH) {
        if (pnCol != nullptr) *pnCol = c;
        if (rectHit != nullptr) *rectHit = CalcRectFromRowCol(0, c);
        bool hidden = c < cols && IsColHidden(c + 1);
        return hidden ? GX_VERTLINE_HIDDEN : GX_VERTLINE;
      }
      // With a left column of 0 the step from 0 would lead back to 0 and the loop would not end.
      if (c == 0 && m_nLeftCol == 0) break;
    }
  }
  // A border below a row, in the header column.
  if (col == 0) {
    int bottom = 0;
    for (ROWCOL r = 0; r <= rows; r = r == 0 ? m_nTopRow : r + 1) {
      bottom += GetRowHeight(r);
      if (pt.y < bottom - GX_BORDER_HITWIDTH) break;
      if (pt.y <= bottom + GX_BORDER_HITWIDTH) {
        if (pnRow != nullptr) *pnRow = r;
        if (rectHit != nullptr) *rectHit = CalcRectFromRowCol(r, 0);
        bool hidden = r < rows && IsRowHidden(r + 1);
        return hidden ? GX_HORZLINE_HIDDEN : GX_HORZLINE;
      }
      if (r == 0 && m_nTopRow == 0) break;
    }
  }
  // The row and column outputs are already set here, one of them to count + 1; rectHit stays
  // untouched.
  if (row > rows || col > cols) return GX_NOHIT;
  if (rectHit != nullptr) *rectHit = CRect(cx, ry, cx + cw, ry + rh);
  return GX_CELLHIT;
}

BOOL CGXGridCore::ScrollCellInView(ROWCOL nRow, ROWCOL nCol, UINT flags, BOOL) {
  CRect rect = GetGridRect();
  auto bring = [&](bool cols, ROWCOL n, ROWCOL* first) {
    // Headers are in view at any scroll position, and a line outside the table leaves that
    // direction alone.
    if (n == 0 || n > (cols ? GetColCount() : GetRowCount())) return;
    if (n < *first) {
      *first = n;
      return;
    }
    // The first line that still lets all of n be shown: walked back from n
    // through the room after the headers.
    int room = (cols ? rect.right - GetColWidth(0) : rect.bottom - GetRowHeight(0));
    int used = cols ? GetColWidth(n) : GetRowHeight(n);
    ROWCOL start = n;
    // With room for 100, rows of 30 and first row 1, row 6 walks back to row 4: three rows use 90
    // and a fourth would need 120. A line already in full view lets the walk reach the old first
    // line, so nothing scrolls. One larger than the room becomes the first line itself.
    while (start > *first) {
      int size = cols ? GetColWidth(start - 1) : GetRowHeight(start - 1);
      if (used + size > room) break;
      used += size;
      --start;
    }
    *first = start;
  };
  ROWCOL top = m_nTopRow;
  ROWCOL left = m_nLeftCol;
  // The members are set directly, not through SetTopRow and SetLeftCol, so moving both ways asks
  // for one redraw.
  bring(false, nRow, &m_nTopRow);
  bring(true, nCol, &m_nLeftCol);
  if (top != m_nTopRow || left != m_nLeftCol) Redraw(flags);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Drawing: nothing is painted; requests are counted while updates are on.

void CGXGridCore::RedrawRowCol(ROWCOL, ROWCOL, UINT, const CObject*) {
  if (!m_lockUpdate) ++m_redrawCount;
}

void CGXGridCore::RedrawRowCol(const CGXRange&, UINT, const CObject*) {
  if (!m_lockUpdate) ++m_redrawCount;
}

void CGXGridCore::Redraw(UINT, BOOL) {
  if (!m_lockUpdate) ++m_redrawCount;
}

BOOL CGXGridCore::LockUpdate(BOOL bLock) {
  // The old state is returned so that a caller can put it back afterwards. The lock is a flag, not
  // a count: an inner unlock ends an outer lock too. Requests made while locked are dropped, not
  // made up for later.
  BOOL old = m_lockUpdate;
  m_lockUpdate = bLock ? TRUE : FALSE;
  return old;
}

// ---------------------------------------------------------------------------
// The current cell

BOOL CGXGridCore::SetCurrentCell(ROWCOL nRow, ROWCOL nCol, UINT flags) {
  Impl& d = *m_impl;
  if (nRow == 0 || nCol == 0 || nRow > GetRowCount() || nCol > GetColCount()) return FALSE;
  ROWCOL oldRow = d.hasCurrent ? d.curRow : GX_INVALID;
  ROWCOL oldCol = d.hasCurrent ? d.curCol : GX_INVALID;
  // The old cell is asked whether it may be left, then the new one whether it may be entered. Both
  // answers come before any change, so a refusal keeps the current cell. Setting the same cell
  // again skips the first question.
  if (d.hasCurrent && (oldRow != nRow || oldCol != nCol) &&
      !CanSelectCurrentCell(FALSE, nRow, nCol, oldRow, oldCol))
    return FALSE;
  if (!CanSelectCurrentCell(TRUE, nRow, nCol, oldRow, oldCol)) return FALSE;
  // Stored before the hook runs, so that GetCurrentCell gives the new cell inside
  // OnMovedCurrentCell.
  d.hasCurrent = true;
  d.curRow = nRow;
  d.curCol = nCol;
  OnMovedCurrentCell(nRow, nCol);
  if (flags & GX_SCROLLINVIEW) ScrollCellInView(nRow, nCol, flags);
  RedrawRowCol(nRow, nCol, flags);
  return TRUE;
}

BOOL CGXGridCore::GetCurrentCell(ROWCOL& nRow, ROWCOL& nCol, BOOL) {
  if (!m_impl->hasCurrent) return FALSE;
  nRow = m_impl->curRow;
  nCol = m_impl->curCol;
  return TRUE;
}

BOOL CGXGridCore::GetCurrentCell(ROWCOL* nRow, ROWCOL* nCol, BOOL bIgnorePrint) {
  ROWCOL r = 0, c = 0;
  if (!GetCurrentCell(r, c, bIgnorePrint)) return FALSE;
  if (nRow != nullptr) *nRow = r;
  if (nCol != nullptr) *nCol = c;
  return TRUE;
}

BOOL CGXGridCore::IsCurrentCell(ROWCOL nRow, ROWCOL nCol, BOOL) {
  if (!m_impl->hasCurrent) return FALSE;
  // GX_INVALID matches any line: row 5 with column GX_INVALID asks whether the current cell is
  // anywhere in row 5.
  return (nRow == GX_INVALID || nRow == m_impl->curRow) && (nCol == GX_INVALID || nCol == m_impl->curCol);
}

void CGXGridCore::ResetCurrentCell(BOOL) { m_impl->hasCurrent = false; }

BOOL CGXGridCore::CanSelectCurrentCell(BOOL bSelect, ROWCOL dwSelectRow, ROWCOL dwSelectCol, ROWCOL, ROWCOL) {
  if (!bSelect) return TRUE;
  CGXStyle s = LookupStyleRowCol(dwSelectRow, dwSelectCol);
  // Entering is refused only if the cell's style sets the enabled attribute to false; a style that
  // doesn't set it allows entry.
  return s.GetIncludeEnabled() ? s.GetEnabled() : TRUE;
}

void CGXGridCore::OnMovedCurrentCell(ROWCOL, ROWCOL) {}

// ---------------------------------------------------------------------------
// The selection

void CGXGridCore::SelectRange(const CGXRange& range, BOOL bSelect, BOOL bUpdate) {
  if (!range.IsValid() || m_pParam == nullptr) return;
  CGXRangeList* list = m_pParam->GetRangeList();
  if (bSelect) {
    // The list gets its own copy, and ranges are not merged: selecting the same rows twice stores
    // two entries, whose duplicates are dropped when the lines are collected.
    list->AddTail(new CGXRange(range));
  } else {
    // The ranges the deselected range covers go; ranges it only overlaps
    // stay whole.
    ROWCOL rows = GetRowCount();
    ROWCOL cols = GetColCount();
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
      POSITION here = pos;
      // Moves pos on before the entry may be removed, so the walk doesn't depend on a removed
      // position. Deselecting rows 2 to 5 removes a range of rows 3 to 4 but leaves one of rows 4
      // to 8.
      CGXRange* r = list->GetNext(pos);
      if (wingrid::Covers(range, *r, rows, cols)) list->RemoveAt(here);
    }
  }
  if (bUpdate) RedrawRowCol(range, GX_INVALIDATE);
  OnChangedSelection(&range, FALSE, FALSE);
}

void CGXGridCore::SetSelection(POSITION pos, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight) {
  if (m_pParam == nullptr) return;
  CGXRangeList* list = m_pParam->GetRangeList();
  if (pos == nullptr) {
    ClearSelection(TRUE);
    return;
  }
  CGXRange* r = list->GetAt(pos);
  if (r == nullptr) return;
  r->SetCells(nTop, nLeft, nBottom, nRight);
  RedrawRowCol(*r, GX_INVALIDATE);
  // The hook gets a copy, which stays valid even if the hook changes the list.
  CGXRange changed = *r;
  OnChangedSelection(&changed, FALSE, FALSE);
}

void CGXGridCore::ClearSelection(BOOL bUpdate) {
  if (m_pParam == nullptr) return;
  m_pParam->GetRangeList()->DeleteAll();
  if (bUpdate) Redraw(GX_INVALIDATE);
  OnChangedSelection(nullptr, FALSE, FALSE);
}

namespace {

// The rows (or columns) of one range inside the table; only whole ones
// with wholeOnly.
void LinesOf(const CGXRange& r, bool rowsWanted, bool wholeOnly, ROWCOL rows, ROWCOL cols, std::vector<ROWCOL>* out) {
  if (!r.IsValid()) return;
  ROWCOL from = 0, to = 0;
  bool whole = false;
  if (r.IsTable()) {
    from = 1;
    to = rowsWanted ? rows : cols;
    whole = true;
  } else if (rowsWanted ? r.IsRows() : r.IsCols()) {
    from = rowsWanted ? r.top : r.left;
    to = rowsWanted ? r.bottom : r.right;
    whole = true;
  } else if (rowsWanted ? r.IsCols() : r.IsRows()) {
    // Selected columns touch every row, but make whole rows only if they cover all columns: of 4
    // columns, 1 to 4 do and 2 to 3 do not.
    from = 1;
    to = rowsWanted ? rows : cols;
    whole = rowsWanted ? cols == 0 : rows == 0;
    whole = whole || (rowsWanted ? r.left <= 1 && r.right >= cols : r.top <= 1 && r.bottom >= rows);
  } else {
    from = rowsWanted ? r.top : r.left;
    to = rowsWanted ? r.bottom : r.right;
    // Cells that span every column make whole rows (and the other way round).
    whole = rowsWanted ? (r.left <= 1 && r.right >= cols) : (r.top <= 1 && r.bottom >= rows);
  }
  if (wholeOnly && !whole) return;
  ROWCOL limit = rowsWanted ? rows : cols;
  // The end is cut to the table: rows 2 to 10 of a table with 5 rows give 2 to 5.
  for (ROWCOL n = from; n <= to && n <= limit; ++n) out->push_back(n);
}

ROWCOL Selected(CGXGridCore* g, CGXGridParam* param, CRowColArray& out, bool rowsWanted, BOOL wholeOnly,
                BOOL useCurrent) {
  out.RemoveAll();
  std::vector<ROWCOL> lines;
  if (param != nullptr) {
    for (const CGXRange& r : param->GetRangeList()->Ranges())
      LinesOf(r, rowsWanted, wholeOnly != 0, g->GetRowCount(), g->GetColCount(), &lines);
  }
  std::sort(lines.begin(), lines.end());
  // Removes neighbouring duplicates only, hence the sort before it: ranges 4 to 6 and 2 to 5
  // become 2, 3, 4, 5, 6.
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  ROWCOL r = 0, c = 0;
  // The current cell also steps in when ranges are selected but wholeOnly left no line of them.
  if (lines.empty() && useCurrent && g->GetCurrentCell(r, c)) lines.push_back(rowsWanted ? r : c);
  for (ROWCOL n : lines) out.Add(n);
  return static_cast<ROWCOL>(lines.size());
}

BOOL Runs(const CRowColArray& all, CRowColArray& first, CRowColArray& last) {
  first.RemoveAll();
  last.RemoveAll();
  for (INT_PTR i = 0; i < all.GetSize(); ++i) {
    // Needs ascending input without duplicates, as Selected delivers it. 2, 3, 4, 7 give the
    // starts 2, 7 and the ends 4, 7, paired by index.
    if (i > 0 && all[i] == all[i - 1] + 1) {
      last[last.GetSize() - 1] = all[i];
    } else {
      first.Add(all[i]);
      last.Add(all[i]);
    }
  }
  return first.IsEmpty() ? FALSE : TRUE;
}

}  // namespace

ROWCOL CGXGridCore::GetSelectedRows(CRowColArray& awRows, BOOL bRangeRowsOnly, BOOL bCanUseCurrentCell) {
  return Selected(this, m_pParam, awRows, true, bRangeRowsOnly, bCanUseCurrentCell);
}

ROWCOL CGXGridCore::GetSelectedCols(CRowColArray& awCols, BOOL bRangeColsOnly, BOOL bCanUseCurrentCell) {
  return Selected(this, m_pParam, awCols, false, bRangeColsOnly, bCanUseCurrentCell);
}

BOOL CGXGridCore::GetSelectedRows(CRowColArray& awTop, CRowColArray& awBottom, BOOL bRangeRowsOnly,
                                  BOOL bCanUseCurrentCell) {
  CRowColArray all;
  GetSelectedRows(all, bRangeRowsOnly, bCanUseCurrentCell);
  return Runs(all, awTop, awBottom);
}

BOOL CGXGridCore::GetSelectedCols(CRowColArray& awLeft, CRowColArray& awRight, BOOL bRangeColsOnly,
                                  BOOL bCanUseCurrentCell) {
  CRowColArray all;
  GetSelectedCols(all, bRangeColsOnly, bCanUseCurrentCell);
  return Runs(all, awLeft, awRight);
}

BOOL CGXGridCore::CopyRangeList(CGXRangeList& list, BOOL bCanUseCurrentCell) {
  // The target must not be the grid's own list, which would be emptied here before it is copied.
  list.DeleteAll();
  if (m_pParam != nullptr) list = *m_pParam->GetRangeList();
  ROWCOL r = 0, c = 0;
  if (list.IsEmpty() && bCanUseCurrentCell && GetCurrentCell(r, c)) list.AddTail(new CGXRange(r, c));
  return list.IsEmpty() ? FALSE : TRUE;
}

BOOL CGXGridCore::CanChangeSelection(CGXRange*, BOOL, BOOL) { return TRUE; }

void CGXGridCore::OnChangedSelection(const CGXRange*, BOOL, BOOL) {}
