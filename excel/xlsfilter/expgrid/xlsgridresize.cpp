// The user's resizing of an export grid's columns (and, where a grid
// allows it, rows): a drag on a border from the header row or column, held
// at the parameter object's minimum size; a double click on a column
// border shows hidden columns again or resets the width.
#include "xlsgrid.h"

#include <cstdlib>

namespace xls {

namespace {

// What differs between tracking a column width and a row height.
struct TTrackAxis {
  int mode;
  bool (*enabled)(CGXGridCore&);
  int (*minimum)(CGXGridCore&);
  int (*size)(CGXGridCore&, ROWCOL);
  BOOL (*accept)(CGXGridCore&, ROWCOL, int);
  ROWCOL (*selected)(CGXGridCore&, CRowColArray&);
  BOOL (*hidden)(CGXGridCore&, ROWCOL);
  void (*show)(CGXGridCore&, ROWCOL);
  void (*set)(CGXGridCore&, ROWCOL, int);
  void (*setDefault)(CGXGridCore&, int);
  int (*along)(CPoint);
};

const TTrackAxis kColumns = {
    GX_TRACKWIDTH,
    [](CGXGridCore& g) { return g.GetParam()->IsEnableTrackColWidth() != 0; },
    [](CGXGridCore& g) { return g.GetParam()->GetMinTrackColWidth(); },
    [](CGXGridCore& g, ROWCOL c) { return g.GetColWidth(c); },
    [](CGXGridCore& g, ROWCOL c, int w) { return g.OnTrackColWidthEnd(c, w); },
    [](CGXGridCore& g, CRowColArray& a) { return g.GetSelectedCols(a, TRUE, FALSE); },
    [](CGXGridCore& g, ROWCOL c) { return g.IsColHidden(c); },
    [](CGXGridCore& g, ROWCOL c) { g.HideCols(c, c, FALSE); },
    [](CGXGridCore& g, ROWCOL c, int w) { g.SetColWidth(c, c, w); },
    [](CGXGridCore& g, int w) { g.SetDefaultColWidth(w); },
    [](CPoint p) { return static_cast<int>(p.x); },
};

const TTrackAxis kRows = {
    GX_TRACKHEIGHT,
    [](CGXGridCore& g) { return g.GetParam()->IsEnableTrackRowHeight() != 0; },
    [](CGXGridCore& g) { return g.GetParam()->GetMinTrackRowHeight(); },
    [](CGXGridCore& g, ROWCOL r) { return g.GetRowHeight(r); },
    [](CGXGridCore& g, ROWCOL r, int h) { return g.OnTrackRowHeightEnd(r, h); },
    [](CGXGridCore& g, CRowColArray& a) { return g.GetSelectedRows(a, TRUE, FALSE); },
    [](CGXGridCore& g, ROWCOL r) { return g.IsRowHidden(r); },
    [](CGXGridCore& g, ROWCOL r) { g.HideRows(r, r, FALSE); },
    [](CGXGridCore& g, ROWCOL r, int h) { g.SetRowHeight(r, r, h); },
    [](CGXGridCore& g, int h) { g.SetDefaultRowHeight(h); },
    [](CPoint p) { return static_cast<int>(p.y); },
};

const TTrackAxis* AxisOf(int mode) {
  if (mode == GX_TRACKWIDTH) return &kColumns;
  if (mode == GX_TRACKHEIGHT) return &kRows;
  return nullptr;
}

bool Contains(const CRowColArray& list, ROWCOL v) {
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    if (list[i] == v) return true;
  return false;
}

bool TableSelected(CGXGridCore& grid) {
  for (const CGXRange& r : grid.GetParam()->GetRangeList()->Ranges())
    if (r.IsTable()) return true;
  return false;
}

// The distance moved from the start of the drag, held so that the tracked
// size does not fall below the minimum.
int TrackedDistance(CGXGridCore& grid, const TTrackAxis& axis, CPoint point) {
  int distance = axis.along(point) - axis.along(grid.m_ptTrackStart);
  const int floor = axis.minimum(grid) - grid.m_nTrackStartSize;
  if (distance < 0 && distance < floor) distance = floor < 0 ? floor : 0;
  return distance;
}

void CaptureSet(CGXGridCore& grid, bool capture) {
  CWnd* wnd = grid.GridWnd();
  if (!wnd) return;
  if (capture)
    wnd->SetCapture();
  else if (CWnd::GetCapture() == wnd)
    ReleaseCapture();
}

void TrackingEnd(CGXGridCore& grid) {
  grid.m_nTrackingMode = 0;
  CaptureSet(grid, false);
}

}  // namespace

BOOL ToGridUserResizeCellsImp::OnLButtonDown(CGXGridCore* pGrid, UINT, CPoint point, int nHitState, ROWCOL nRow,
                                             ROWCOL nCol) {
  const TTrackAxis* axis = nullptr;
  if (nHitState == GX_VERTLINE || nHitState == GX_VERTLINE_HIDDEN) axis = &kColumns;
  if (nHitState == GX_HORZLINE || nHitState == GX_HORZLINE_HIDDEN) axis = &kRows;
  if (!axis || !axis->enabled(*pGrid)) return FALSE;
  if (!pGrid->OnStartTracking(nRow, nCol, axis->mode)) return FALSE;
  pGrid->m_nTrackingMode = axis->mode;
  pGrid->m_nTrackingRow = nRow;
  pGrid->m_nTrackingCol = nCol;
  pGrid->m_ptTrackStart = point;
  pGrid->m_nTrackStartSize = axis->size(*pGrid, axis == &kColumns ? nCol : nRow);
  pGrid->m_nTrackSize = 0;
  CaptureSet(*pGrid, true);
  return TRUE;
}

BOOL ToGridUserResizeCellsImp::OnMouseMove(CGXGridCore* pGrid, UINT, CPoint point) {
  const TTrackAxis* axis = AxisOf(pGrid->m_nTrackingMode);
  if (!axis) return FALSE;
  pGrid->m_nTrackSize = TrackedDistance(*pGrid, *axis, point);
  pGrid->OnMoveTracking(pGrid->m_nTrackingRow, pGrid->m_nTrackingCol, axis->mode, pGrid->m_nTrackSize);
  return TRUE;
}

BOOL ToGridUserResizeCellsImp::OnLButtonUp(CGXGridCore* pGrid, UINT, CPoint point) {
  const TTrackAxis* axis = AxisOf(pGrid->m_nTrackingMode);
  if (!axis) return FALSE;
  const int distance = TrackedDistance(*pGrid, *axis, point);
  pGrid->m_nTrackSize = distance;
  const ROWCOL row = pGrid->m_nTrackingRow;
  const ROWCOL col = pGrid->m_nTrackingCol;
  pGrid->OnEndTracking(row, col, axis->mode, distance);
  TrackingEnd(*pGrid);
  return TRUE;
}

BOOL ToGridUserResizeCellsImp::OnLButtonDblClk(CGXGridCore* pGrid, UINT, CPoint, int nHitState, ROWCOL,
                                               ROWCOL nCol) {
  CGXGridCore& grid = *pGrid;
  // A column border; beside hidden columns the grid reports it with its own
  // code.
  const bool columnBorder = nHitState == GX_VERTLINE || nHitState == GX_VERTLINE_HIDDEN;
  if (!columnBorder || !kColumns.enabled(grid) || !grid.OnTrackColWidth(nCol)) return FALSE;
  const ROWCOL count = grid.GetColCount();
  const bool rightHidden = nCol + 1 <= count && grid.IsColHidden(nCol + 1);
  if (grid.IsColHidden(nCol) || rightHidden) {
    // The run of hidden columns around the border, as far as the grid
    // lets them be tracked.
    ROWCOL first = grid.IsColHidden(nCol) ? nCol : nCol + 1;
    ROWCOL last = first;
    while (first > 1 && grid.IsColHidden(first - 1) && grid.OnTrackColWidth(first - 1)) --first;
    while (last < count && grid.IsColHidden(last + 1) && grid.OnTrackColWidth(last + 1)) ++last;
    grid.HideCols(first, last, FALSE);
  } else if (TableSelected(grid)) {
    return TRUE;
  } else {
    CRowColArray cols;
    kColumns.selected(grid, cols);
    if (!Contains(cols, nCol)) {
      grid.SetColWidth(nCol, nCol, -1);
    } else {
      for (INT_PTR i = 0; i < cols.GetSize(); ++i) {
        if (grid.IsColHidden(cols[i]))
          grid.HideCols(cols[i], cols[i], FALSE);
        else
          grid.SetColWidth(cols[i], cols[i], -1);
      }
    }
  }
  grid.Redraw();
  return TRUE;
}

BOOL ToGridUserResizeCellsImp::OnStartTracking(CGXGridCore*, ROWCOL, ROWCOL, int nTrackingMode) {
  // Nothing is drawn headless: the tracking line is the tracked size.
  return AxisOf(nTrackingMode) != nullptr;
}

void ToGridUserResizeCellsImp::OnMoveTracking(CGXGridCore*, ROWCOL, ROWCOL, int, int) {}

void ToGridUserResizeCellsImp::OnCancelTracking(CGXGridCore* pGrid) {
  TrackingEnd(*pGrid);
  pGrid->Redraw();
}

void ToGridUserResizeCellsImp::OnEndTracking(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nTrackingMode,
                                             int size) {
  const TTrackAxis* axis = AxisOf(nTrackingMode);
  if (!axis) return;
  CGXGridCore& grid = *pGrid;
  const ROWCOL at = axis == &kColumns ? nCol : nRow;
  const int newSize = axis->size(grid, at) + size;
  if (std::abs(size) < 2 || !axis->accept(grid, at, newSize)) {
    grid.Redraw();
    return;
  }
  CRowColArray selected;
  axis->selected(grid, selected);
  if (TableSelected(grid)) {
    axis->setDefault(grid, newSize);
  } else if (Contains(selected, at)) {
    for (INT_PTR i = 0; i < selected.GetSize(); ++i) {
      if (axis->hidden(grid, selected[i])) axis->show(grid, selected[i]);
      axis->set(grid, selected[i], newSize);
    }
  } else {
    if (axis->hidden(grid, at)) axis->show(grid, at);
    axis->set(grid, at, newSize);
  }
  grid.Redraw();
}

}  // namespace xls
