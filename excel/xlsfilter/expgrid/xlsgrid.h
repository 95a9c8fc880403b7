// The common base of the export wizard's check-box grids: a read-only
// table in which only check-box cells change, whole rows are selected,
// column widths can be dragged (never below 10 pixels) but row heights
// cannot, Tab leaves the grid for the next control of the page, and ticking
// one check box of a multi-row selection ticks that column in every
// selected row.
#pragma once

#include <afxwin.h>
#include <gxall.h>

namespace xls {

// The user-resize implementation every export grid installs: the grid
// kit's standard resizing of cells, driven by the tracking settings the
// grid puts on its parameter object, with the export grids' two
// differences: OnEndTracking takes the distance moved rather than the new
// size, and a double click beside hidden columns shows them only as far as
// the grid lets each be tracked. It holds no state; the tracking state lives
// in the grid core.
class ToGridUserResizeCellsImp : public CGXGridUserResizeCellsImp {
 public:
  BOOL OnLButtonUp(CGXGridCore* pGrid, UINT nFlags, CPoint point) override;
  BOOL OnLButtonDblClk(CGXGridCore* pGrid, UINT nFlags, CPoint point, int nHitState, ROWCOL nRow,
                       ROWCOL nCol) override;
  void OnEndTracking(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nTrackingMode, int size) override;
};

class ToGrid : public CGXGridWnd {
 public:
  ToGrid() = default;
  ~ToGrid() override = default;

  // Parameter object, user-resize implementation, tracking, selection and
  // key settings and the read-only look of the whole table. Subclasses call
  // it first, then build their columns.
  void OnInitialUpdate() override;
  // The window object of the grid's parent (the wizard page).
  virtual CWnd* GetParentWnd();

  // Tab and Shift+Tab move the focus to the next / previous control of the
  // page; every other key goes to the grid kit.
  BOOL ProcessKeys(CWnd* pSender, UINT nMessage, UINT nChar, UINT nRepCnt = 1, UINT flags = 0) override;
  // A clicked check box: its style goes into the same column of every
  // selected row.
  void OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) override;

 protected:
  // A click on a check box inside the selected rows keeps the selection.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  // The rows the selection holds as whole rows, the current cell's row when
  // nothing is selected.
  void SelectedRowsGet(CRowColArray& rows);

  DECLARE_MESSAGE_MAP()
};

}  // namespace xls
