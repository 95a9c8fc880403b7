// The user's resizing of an export grid's columns: the grid kit's standard
// resizing, with two differences of the export grids. The tracking ends
// through the core's OnEndTracking with the distance moved (the kit's passes
// the new size), and a double click beside hidden columns shows the run of
// them only as far as the grid lets each be tracked.
#include "xlsgrid.h"

#include <cstdlib>

namespace xls {

namespace {

bool ColumnBorder(int nHitState) { return nHitState == GX_VERTLINE || nHitState == GX_VERTLINE_HIDDEN; }

}  // namespace

BOOL ToGridUserResizeCellsImp::OnLButtonUp(CGXGridCore* pGrid, UINT nFlags, CPoint point) {
  const int mode = pGrid->m_nTrackingMode;
  if (mode == 0) return FALSE;
  // The release is the last move: the kit holds the tracked size at the
  // minimum.
  CGXGridUserResizeCellsImp::OnMouseMove(pGrid, nFlags, point);
  const int distance = pGrid->m_nTrackSize - pGrid->m_nTrackStartSize;
  pGrid->m_nTrackingMode = 0;
  ReleaseCapture();
  pGrid->OnEndTracking(pGrid->m_nTrackingRow, pGrid->m_nTrackingCol, mode, distance);
  return TRUE;
}

void ToGridUserResizeCellsImp::OnEndTracking(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nTrackingMode,
                                             int size) {
  // size: the distance moved; less than 2 pixels is no move.
  if (std::abs(size) < 2) {
    pGrid->Redraw();
    return;
  }
  int current = 0;
  if (nTrackingMode == GX_TRACKWIDTH) current = pGrid->GetColWidth(nCol);
  if (nTrackingMode == GX_TRACKHEIGHT) current = pGrid->GetRowHeight(nRow);
  CGXGridUserResizeCellsImp::OnEndTracking(pGrid, nRow, nCol, nTrackingMode, current + size);
}

BOOL ToGridUserResizeCellsImp::OnLButtonDblClk(CGXGridCore* pGrid, UINT nFlags, CPoint point, int nHitState,
                                               ROWCOL nRow, ROWCOL nCol) {
  CGXGridCore& grid = *pGrid;
  const ROWCOL count = grid.GetColCount();
  const bool besideHidden = grid.IsColHidden(nCol) || (nCol < count && grid.IsColHidden(nCol + 1));
  if (!ColumnBorder(nHitState) || !besideHidden || grid.GetParam() == nullptr ||
      !grid.GetParam()->IsEnableTrackColWidth() || !grid.OnTrackColWidth(nCol)) {
    return CGXGridUserResizeCellsImp::OnLButtonDblClk(pGrid, nFlags, point, nHitState, nRow, nCol);
  }
  // The run of hidden columns around the border, as far as the grid lets
  // them be tracked.
  ROWCOL first = grid.IsColHidden(nCol) ? nCol : nCol + 1;
  ROWCOL last = first;
  while (first > 1 && grid.IsColHidden(first - 1) && grid.OnTrackColWidth(first - 1)) --first;
  while (last < count && grid.IsColHidden(last + 1) && grid.OnTrackColWidth(last + 1)) ++last;
  grid.HideCols(first, last, FALSE);
  grid.Redraw();
  return TRUE;
}

}  // namespace xls
