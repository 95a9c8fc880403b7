// The grid kit's grid window, headless: a table of rows and columns (row 0
// and column 0 are the headers) whose cells show styles, either stored
// (SetStyleRange, SetValueRange) or given on request by an overridden
// GetStyleRowCol (a virtual grid); column widths and row heights; a
// selection of ranges; a current cell; and the mouse and key handling of
// the kit with its overridable hooks. Nothing is drawn: geometry is
// computed from the widths and heights so that clicks at points hit the
// cells a user would hit. Tests and the command-line host drive grids
// through winplat/gridscript.h. Implemented by libwingrid.
#pragma once

#include <winplat/gxstyle.h>

#include <memory>
#include <vector>

class CGXGridCore;
class CGXGridWnd;

// Selection flags (CGXGridParam::EnableSelection).
constexpr WORD GX_SELNONE = 0x00;
constexpr WORD GX_SELROW = 0x01;       // whole rows by their headers
constexpr WORD GX_SELCOL = 0x02;       // whole columns by their headers
constexpr WORD GX_SELTABLE = 0x04;     // the table by the corner cell
constexpr WORD GX_SELCELL = 0x08;      // ranges of cells
constexpr WORD GX_SELMULTIPLE = 0x10;  // several ranges (Ctrl+click)
constexpr WORD GX_SELSHIFT = 0x20;     // extending with Shift+click
constexpr WORD GX_SELKEYBOARD = 0x40;  // extending with Shift+arrow keys
constexpr WORD GX_SELFULL = 0xFF;

// Tracking flags (EnableTrackColWidth, EnableTrackRowHeight): any nonzero
// value enables the user's resizing; the bits are kept as given.
constexpr WORD GX_TRACK_DEFAULT = 0x0001;
// Tracking modes.
constexpr int GX_TRACKHEIGHT = 1;
constexpr int GX_TRACKWIDTH = 2;

// Hit-test codes (HitTest).
constexpr int GX_NOHIT = 0;
constexpr int GX_VERTLINE = 1;         // the border right of a column, in the header row
constexpr int GX_HORZLINE = 2;         // the border below a row, in the header column
constexpr int GX_CELLHIT = 3;          // inside a cell (also a header cell)
constexpr int GX_HEADERHIT = 4;        // not returned: header cells count as GX_CELLHIT
constexpr int GX_SELEDGEHIT = 5;       // not returned
constexpr int GX_VERTLINE_HIDDEN = 7;  // a column border next to a hidden column
constexpr int GX_HORZLINE_HIDDEN = 8;  // a row border next to a hidden row
// How near (pixels) a point must be to a border to hit it.
constexpr int GX_BORDER_HITWIDTH = 3;

// Hit states of the mouse hooks (OnLButtonHitRowCol ...).
constexpr WORD GX_HITSTART = 0x0001;
constexpr WORD GX_HITMOVE = 0x0002;
constexpr WORD GX_HITEND = 0x0004;
constexpr WORD GX_SELECT = 0x0008;
constexpr WORD GX_HITINCELL = 0x0010;
constexpr WORD GX_HITLEAVE = 0x0020;
constexpr WORD GX_CTRLPRESSED = 0x0040;

// The bars of SetScrollBarMode, as the Windows SB_HORZ, SB_VERT, SB_BOTH;
// the modes (shown, hidden, automatic, ...) are kept as given.
constexpr int GX_SBAR_HORZ = 0;
constexpr int GX_SBAR_VERT = 1;
constexpr int GX_SBAR_BOTH = 3;
#ifndef SB_BOTH
#define SB_BOTH 3
#endif

// Enter-key actions (SetEnterKeyAction): kept.
constexpr WORD GX_NONE = 0;
constexpr WORD GX_RIGHT = 1;
constexpr WORD GX_DOWN = 2;

constexpr ROWCOL GX_INVALID = 0xFFFFFFFF;
constexpr ROWCOL GX_MAXROWCOL = 0xFFFFFFFE;

// The grid kit's messages to the tab window's panes and owner
// (see winplat/gxtab.h).

// A list of row or column numbers (GetSelectedRows, GetSelectedCols).
class GX_API CRowColArray {
 public:
  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  BOOL IsEmpty() const { return m_items.empty(); }
  void SetSize(INT_PTR size) { m_items.resize(static_cast<size_t>(size < 0 ? 0 : size)); }
  ROWCOL GetAt(INT_PTR i) const { return m_items.at(static_cast<size_t>(i)); }
  void SetAt(INT_PTR i, ROWCOL v) { m_items.at(static_cast<size_t>(i)) = v; }
  ROWCOL operator[](INT_PTR i) const { return GetAt(i); }
  ROWCOL& operator[](INT_PTR i) { return m_items.at(static_cast<size_t>(i)); }
  INT_PTR Add(ROWCOL v) {
    m_items.push_back(v);
    return GetSize() - 1;
  }
  void RemoveAll() { m_items.clear(); }
  void RemoveAt(INT_PTR i, INT_PTR count = 1);
  void InsertAt(INT_PTR i, ROWCOL v, INT_PTR count = 1);

 private:
  std::vector<ROWCOL> m_items;
};

// The selected ranges, in the order they were made; a list of owned
// CGXRange objects with the class library's list positions.
class GX_API CGXRangeList : public CObject {
 public:
  CGXRangeList() = default;
  CGXRangeList(const CGXRangeList& other);
  CGXRangeList& operator=(const CGXRangeList& other);
  ~CGXRangeList() override;

  INT_PTR GetCount() const { return static_cast<INT_PTR>(m_ranges.size()); }
  BOOL IsEmpty() const { return m_ranges.empty(); }
  // Takes ownership of the range; its position.
  POSITION AddTail(CGXRange* range);
  POSITION AddHead(CGXRange* range);
  CGXRange* GetHead() const;
  CGXRange* GetTail() const;
  POSITION GetHeadPosition() const;
  POSITION GetTailPosition() const;
  // The range at pos; pos moves on to the next one (null after the last).
  CGXRange* GetNext(POSITION& pos) const;
  CGXRange* GetPrev(POSITION& pos) const;
  CGXRange* GetAt(POSITION pos) const;
  void RemoveAt(POSITION pos);
  void DeleteTail();
  void DeleteAll();
  void RemoveAll() { DeleteAll(); }
  // Whether any range holds a cell of the row / column / the cell.
  BOOL IsAnyCellFromRow(ROWCOL row) const;
  BOOL IsAnyCellFromCol(ROWCOL col) const;
  BOOL IsCellInList(ROWCOL row, ROWCOL col) const;
  // The ranges in order (for reading).
  std::vector<CGXRange> Ranges() const;

 private:
  std::vector<std::unique_ptr<CGXRange>> m_ranges;
};

// The settings of a grid (owned by the grid unless given with
// SetParam(p, FALSE)): undo, tracking, moving, selection, keys, read-only
// lock, the selection list and the display properties.
class GX_API CGXGridParam : public CObject {
 public:
  CGXGridParam();
  ~CGXGridParam() override;

  void EnableUndo(BOOL enable = TRUE) { m_undo = enable; }
  BOOL IsEnableUndo() const { return m_undo; }
  void EnableTrackColWidth(WORD flags = GX_TRACK_DEFAULT) { m_trackColWidth = flags; }
  WORD IsEnableTrackColWidth() const { return m_trackColWidth; }
  void EnableTrackRowHeight(WORD flags = GX_TRACK_DEFAULT) { m_trackRowHeight = flags; }
  WORD IsEnableTrackRowHeight() const { return m_trackRowHeight; }
  // The smallest width (height) a drag leaves a column (row) with.
  void SetMinTrackColWidth(int width) { m_minTrackColWidth = width; }
  int GetMinTrackColWidth() const { return m_minTrackColWidth; }
  void SetMinTrackRowHeight(int height) { m_minTrackRowHeight = height; }
  int GetMinTrackRowHeight() const { return m_minTrackRowHeight; }
  void EnableMoveRows(BOOL enable = TRUE) { m_moveRows = enable; }
  BOOL IsEnableMoveRows() const { return m_moveRows; }
  void EnableMoveCols(BOOL enable = TRUE) { m_moveCols = enable; }
  BOOL IsEnableMoveCols() const { return m_moveCols; }
  // GX_SEL* flags.
  void EnableSelection(WORD flags = GX_SELFULL) { m_selection = flags; }
  BOOL IsEnableSelection(WORD flag) const { return (m_selection & flag) != 0 ? TRUE : FALSE; }
  WORD GetEnableSelection() const { return m_selection; }
  void SetEnterKeyAction(WORD action) { m_enterKeyAction = action; }
  WORD GetEnterKeyAction() const { return m_enterKeyAction; }
  // While locked (the default), read-only cells cannot be changed even by
  // the program; unlock to fill them.
  void SetLockReadOnly(BOOL lock) { m_lockReadOnly = lock; }
  BOOL IsLockReadOnly() const { return m_lockReadOnly; }
  void SetSyncCurrentCell(BOOL b) { m_syncCurrentCell = b; }
  void SetNumberedColHeaders(BOOL b) { m_numberedColHeaders = b; }
  BOOL IsNumberedColHeaders() const { return m_numberedColHeaders; }
  void SetNumberedRowHeaders(BOOL b) { m_numberedRowHeaders = b; }
  BOOL IsNumberedRowHeaders() const { return m_numberedRowHeaders; }
  void SetActivateCellFlags(UINT flags) { m_activateCellFlags = flags; }
  void SetHideCurrentCell(UINT mode) { m_hideCurrentCell = mode; }
  UINT GetHideCurrentCell() const { return m_hideCurrentCell; }

  CGXRangeList* GetRangeList() { return &m_ranges; }
  const CGXRangeList* GetRangeList() const { return &m_ranges; }
  CGXProperties* GetProperties() { return m_properties; }
  void SetProperties(CGXProperties* properties, BOOL mustDelete = TRUE);

 private:
  BOOL m_undo = TRUE;
  WORD m_trackColWidth = GX_TRACK_DEFAULT;
  WORD m_trackRowHeight = GX_TRACK_DEFAULT;
  int m_minTrackColWidth = 1;
  int m_minTrackRowHeight = 1;
  BOOL m_moveRows = TRUE;
  BOOL m_moveCols = TRUE;
  WORD m_selection = GX_SELFULL;
  WORD m_enterKeyAction = GX_NONE;
  BOOL m_lockReadOnly = TRUE;
  BOOL m_syncCurrentCell = FALSE;
  BOOL m_numberedColHeaders = TRUE;
  BOOL m_numberedRowHeaders = TRUE;
  UINT m_activateCellFlags = 0;
  UINT m_hideCurrentCell = 0;
  CGXRangeList m_ranges;
  CGXProperties* m_properties;
  BOOL m_ownProperties = TRUE;
};

// What carries out the user's resizing of rows and columns: asked by the
// grid when the mouse is pressed, moved, released or double-clicked on a
// border. The grid has the kit's standard one (CGXGridUserResizeCellsImp)
// unless another is installed (m_pUserResizeCellsImp). The tracking state
// lives in the grid (CGXGridCore::m_nTracking...).
class GX_API CGXAbstractGridUserResizeCellsImp : public CObject {
 public:
  virtual BOOL OnMouseMove(CGXGridCore* pGrid, UINT nFlags, CPoint point) = 0;
  virtual BOOL OnLButtonDown(CGXGridCore* pGrid, UINT nFlags, CPoint point, int nHitState, ROWCOL nRow,
                             ROWCOL nCol) = 0;
  virtual BOOL OnLButtonUp(CGXGridCore* pGrid, UINT nFlags, CPoint point) = 0;
  virtual BOOL OnLButtonDblClk(CGXGridCore* pGrid, UINT nFlags, CPoint point, int nHitState, ROWCOL nRow,
                               ROWCOL nCol) = 0;
  virtual BOOL OnStartTracking(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nTrackingMode) = 0;
  virtual void OnMoveTracking(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nTrackingMode, int size) = 0;
  virtual void OnCancelTracking(CGXGridCore* pGrid) = 0;
  virtual void OnEndTracking(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nTrackingMode, int size) = 0;
};

// The kit's standard resizing: drags a column border (tracking enabled on
// the parameter object and OnTrackColWidth agreeing) to a new width held at
// or above the minimum tracked width; OnTrackColWidthEnd may refuse it; a
// move of less than 2 pixels changes nothing; with the column among
// selected whole columns they all change, with the whole table selected the
// default width changes; a hidden column is shown before its width is set.
// OnEndTracking takes the new size. A double click on a column border shows
// the run of hidden columns around it again, or else resets the column (or
// every selected column, showing hidden ones instead) to the default width;
// with the whole table selected it changes nothing. A row border's drag or
// double click changes that row's height.
class GX_API CGXGridUserResizeCellsImp : public CGXAbstractGridUserResizeCellsImp {
 public:
  BOOL OnMouseMove(CGXGridCore* pGrid, UINT nFlags, CPoint point) override;
  BOOL OnLButtonDown(CGXGridCore* pGrid, UINT nFlags, CPoint point, int nHitState, ROWCOL nRow,
                     ROWCOL nCol) override;
  BOOL OnLButtonUp(CGXGridCore* pGrid, UINT nFlags, CPoint point) override;
  BOOL OnLButtonDblClk(CGXGridCore* pGrid, UINT nFlags, CPoint point, int nHitState, ROWCOL nRow,
                       ROWCOL nCol) override;
  BOOL OnStartTracking(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nTrackingMode) override;
  void OnMoveTracking(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nTrackingMode, int size) override;
  void OnCancelTracking(CGXGridCore* pGrid) override;
  void OnEndTracking(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nTrackingMode, int size) override;
};

// The grid core: the table, its styles, sizes, selection, current cell and
// the overridable hooks. Row and column numbers start at 1; 0 is the
// header row / column.
class GX_API CGXGridCore {
 public:
  CGXGridCore();
  virtual ~CGXGridCore();
  CGXGridCore(const CGXGridCore&) = delete;
  CGXGridCore& operator=(const CGXGridCore&) = delete;

  // --- set-up
  // The formula engine of the grid (headers then read "A", "B", ... as a
  // worksheet's); call before Initialize.
  void EnableFormulaEngine();
  BOOL IsFormulaEngineEnabled() const { return m_formulaEngine; }
  CGXFormulaSheet* GetSheetContext();
  // The parameter object (created by Initialize when none was given).
  CGXGridParam* GetParam() { return m_pParam; }
  void SetParam(CGXGridParam* pParam, BOOL bMustDelete = TRUE);
  // The grid deletes the object when it goes.
  void AutoDeletePtr(CObject* p);
  // The user-resize implementation; null: the kit's standard one.
  CGXAbstractGridUserResizeCellsImp* m_pUserResizeCellsImp = nullptr;
  // The grid window (for the core's messages); set by CGXGridWnd.
  CWnd* GridWnd() const { return m_pGridWnd; }
  // Called once by Initialize.
  virtual void OnGridInitialUpdate();

  // --- size of the table
  virtual BOOL SetRowCount(ROWCOL nRows, UINT flags = GX_UPDATENOW);
  virtual BOOL SetColCount(ROWCOL nCols, UINT flags = GX_UPDATENOW);
  virtual ROWCOL GetRowCount();
  virtual ROWCOL GetColCount();
  BOOL InsertRows(ROWCOL nRow, ROWCOL nCount, UINT flags = GX_UPDATENOW);
  BOOL InsertCols(ROWCOL nCol, ROWCOL nCount, UINT flags = GX_UPDATENOW);
  BOOL RemoveRows(ROWCOL nFromRow, ROWCOL nToRow, UINT flags = GX_UPDATENOW);
  BOOL RemoveCols(ROWCOL nFromCol, ROWCOL nToCol, UINT flags = GX_UPDATENOW);

  // --- styles and values
  // The stored style of the cell (what SetStyleRange / SetValueRange put
  // there), copied (gxCopy) or put onto style as mt says; FALSE when the
  // cell has none. A virtual grid overrides it to give styles on request;
  // mt gxRemove asks to remove the stored style (the base removes it).
  virtual BOOL GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, GXModifyType mt = gxCopy, int nType = 0);
  // Stores a cell's style directly (no read-only check, no redraw).
  virtual BOOL StoreStyleRowCol(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, GXModifyType mt = gxOverride,
                                int nType = 0);
  // What the cell shows: GetStyleRowCol, then the styles of its row, its
  // column and the standard style for what it lacks; header cells get the
  // kit's header look and, without a value of their own, their number (row
  // headers) or column number (letters with the formula engine or after
  // SetNumberedColHeaders(FALSE)).
  virtual void ComposeStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle* pStyle);
  CGXStyle LookupStyleRowCol(ROWCOL nRow, ROWCOL nCol);
  // Stores the style into every cell of the range (a range of rows,
  // columns or the table is stored as the style of those rows, columns or
  // the table). FALSE, changing nothing, when a cell of a cells range is
  // read-only while the read-only lock holds.
  BOOL SetStyleRange(const CGXRange& range, const CGXStyle& style, GXModifyType mt = gxOverride, int nType = 0,
                     UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo);
  BOOL SetStyleRange(const CGXRange& range, const CGXStyle* pStyle, GXModifyType mt = gxOverride, int nType = 0,
                     UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo);
  BOOL SetValueRange(const CGXRange& range, LPCTSTR s, GXModifyType mt = gxOverride, int nType = 0,
                     UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo);
  BOOL SetValueRange(const CGXRange& range, const CString& s, GXModifyType mt = gxOverride, int nType = 0,
                     UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo) {
    return SetValueRange(range, static_cast<LPCTSTR>(s), mt, nType, flags, ctCmd);
  }
  BOOL SetValueRange(const CGXRange& range, double d, GXModifyType mt = gxOverride, int nType = 0,
                     UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo);
  BOOL SetValueRange(const CGXRange& range, LONG l, GXModifyType mt = gxOverride, int nType = 0,
                     UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo);
  BOOL SetValueRange(const CGXRange& range, DWORD dw, GXModifyType mt = gxOverride, int nType = 0,
                     UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo);
  BOOL SetValueRange(const CGXRange& range, long l, GXModifyType mt = gxOverride, int nType = 0,
                     UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo) {
    return SetValueRange(range, static_cast<double>(l), mt, nType, flags, ctCmd);
  }
  BOOL SetValueRange(const CGXRange& range, unsigned long ul, GXModifyType mt = gxOverride, int nType = 0,
                     UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo) {
    return SetValueRange(range, static_cast<double>(ul), mt, nType, flags, ctCmd);
  }
  // The value text of the cell as composed (empty when it has none).
  virtual const CString& GetValueRowCol(ROWCOL nRow, ROWCOL nCol);
  // The standard style: what every cell lacks comes from it.
  CGXStyle& StandardStyle() { return m_standardStyle; }
  BOOL ChangeStandardStyle(const CGXStyle& style, GXModifyType mt = gxOverride, UINT flags = GX_UPDATENOW,
                           GXCmdType ctCmd = gxDo);
  // Read-only grid: the user cannot change cells (check boxes included).
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  BOOL IsReadOnly();
  virtual BOOL SetModifiedFlag(BOOL bModified = TRUE);
  virtual BOOL IsModified();
  virtual BOOL CanPaste();
  virtual BOOL Paste();

  // --- sizes (pixels)
  BOOL SetColWidth(ROWCOL nFromCol, ROWCOL nToCol, int nWidth, int* anWidthArray = nullptr,
                   UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo);
  // The column's width, 0 when hidden; a width of -1 given to SetColWidth
  // means the default width.
  virtual int GetColWidth(ROWCOL nCol);
  BOOL SetDefaultColWidth(int nWidth, UINT flags = GX_UPDATENOW);
  int GetDefaultColWidth();
  BOOL SetRowHeight(ROWCOL nFromRow, ROWCOL nToRow, int nHeight, int* anHeightArray = nullptr,
                    UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo);
  virtual int GetRowHeight(ROWCOL nRow);
  BOOL SetDefaultRowHeight(int nHeight, UINT flags = GX_UPDATENOW);
  int GetDefaultRowHeight();
  BOOL HideCols(ROWCOL nFromCol, ROWCOL nToCol, BOOL bHide = TRUE, BOOL* abHideArray = nullptr,
                UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo);
  BOOL HideRows(ROWCOL nFromRow, ROWCOL nToRow, BOOL bHide = TRUE, BOOL* abHideArray = nullptr,
                UINT flags = GX_UPDATENOW, GXCmdType ctCmd = gxDo);
  virtual BOOL IsColHidden(ROWCOL nCol);
  virtual BOOL IsRowHidden(ROWCOL nRow);
  // Widths to the widest composed text of each column of the range (text
  // width with the cell's font plus 6 pixels of margin), heights to the
  // font height plus 6; with GX_NOSHRINKSIZE a size is only ever grown.
  BOOL ResizeColWidthsToFit(CGXRange range, BOOL bResizeCoveredCells = TRUE,
                            UINT nFlags = GX_UPDATENOW | GX_NOSHRINKSIZE);
  BOOL ResizeRowHeightsToFit(CGXRange range, BOOL bResizeCoveredCells = TRUE,
                             UINT nFlags = GX_UPDATENOW | GX_NOSHRINKSIZE);
  // Scroll-bar settings, kept (GetScrollBarMode).
  void SetScrollBarMode(int nBar, int nSetting, BOOL bRedraw = TRUE);
  int GetScrollBarMode(int nBar);

  // --- geometry
  // The first scrollable row and column shown (after the headers).
  ROWCOL GetTopRow() { return m_nTopRow; }
  ROWCOL GetLeftCol() { return m_nLeftCol; }
  BOOL SetTopRow(ROWCOL nRow, UINT flags = GX_UPDATENOW);
  BOOL SetLeftCol(ROWCOL nCol, UINT flags = GX_UPDATENOW);
  // The client rectangle of the grid window.
  CRect GetGridRect();
  // The last row / column whose top / left lies inside the rectangle.
  ROWCOL CalcBottomRowFromRect(const CRect& rect);
  ROWCOL CalcRightColFromRect(const CRect& rect);
  // The rectangle of a cell in window coordinates (empty when not shown).
  CRect CalcRectFromRowCol(ROWCOL nRow, ROWCOL nCol);
  // What is at the point (GX_CELLHIT, GX_VERTLINE, ...); the cell or the
  // row / column left of or above the border; beyond the last column or row
  // the count + 1.
  virtual int HitTest(CPoint& pt, ROWCOL* pnRow = nullptr, ROWCOL* pnCol = nullptr, CRect* rectHit = nullptr);
  // Makes the rows and columns scroll so that the cell is shown.
  BOOL ScrollCellInView(ROWCOL nRow, ROWCOL nCol, UINT flags = GX_UPDATENOW, BOOL bFloatCell = FALSE);

  // --- drawing (counted only)
  void RedrawRowCol(ROWCOL nRow, ROWCOL nCol, UINT flags = GX_SMART, const CObject* pHint = nullptr);
  void RedrawRowCol(const CGXRange& range, UINT flags = GX_SMART, const CObject* pHint = nullptr);
  virtual void Redraw(UINT flags = GX_UPDATENOW, BOOL bCreateHint = TRUE);
  // Locks (TRUE) or unlocks screen updates; the previous state.
  BOOL LockUpdate(BOOL bLock = TRUE);
  BOOL IsLockUpdate() { return m_lockUpdate; }
  // Redraws requested while updates were not locked (for tests).
  int GetRedrawCount() const { return m_redrawCount; }

  // --- current cell
  virtual BOOL SetCurrentCell(ROWCOL nRow, ROWCOL nCol, UINT flags = GX_SCROLLINVIEW | GX_UPDATENOW);
  BOOL GetCurrentCell(ROWCOL& nRow, ROWCOL& nCol, BOOL bIgnorePrint = FALSE);
  BOOL GetCurrentCell(ROWCOL* nRow, ROWCOL* nCol, BOOL bIgnorePrint = FALSE);
  BOOL IsCurrentCell(ROWCOL nRow = GX_INVALID, ROWCOL nCol = GX_INVALID, BOOL bIgnorePrint = FALSE);
  void ResetCurrentCell(BOOL bStoreIfModified = TRUE);

  // --- selection
  // Adds the range to (bSelect) or takes it out of the selection; no
  // CanChangeSelection (the program's own change), OnChangedSelection runs.
  virtual void SelectRange(const CGXRange& range, BOOL bSelect = TRUE, BOOL bUpdate = TRUE);
  // Sets the range at pos of the range list to the bounds given (a range of
  // cells) and reports the change; pos null: the selection is emptied.
  void SetSelection(POSITION pos, ROWCOL nTop = 0, ROWCOL nLeft = 0, ROWCOL nBottom = 0, ROWCOL nRight = 0);
  // Empties the selection (OnChangedSelection with no range).
  void ClearSelection(BOOL bUpdate = TRUE);
  // The rows (columns) the selection touches, ascending, each once; with
  // bRangeRowsOnly only whole rows (a range of rows, or cells spanning all
  // columns 1 to the count); the current cell's row counts when nothing is
  // selected and bCanUseCurrentCell. The number found.
  ROWCOL GetSelectedRows(CRowColArray& awRows, BOOL bRangeRowsOnly = FALSE, BOOL bCanUseCurrentCell = TRUE);
  ROWCOL GetSelectedCols(CRowColArray& awCols, BOOL bRangeColsOnly = FALSE, BOOL bCanUseCurrentCell = TRUE);
  // The first and last of each run of selected rows (columns); FALSE when
  // there are none.
  BOOL GetSelectedRows(CRowColArray& awTop, CRowColArray& awBottom, BOOL bRangeRowsOnly = FALSE,
                       BOOL bCanUseCurrentCell = TRUE);
  BOOL GetSelectedCols(CRowColArray& awLeft, CRowColArray& awRight, BOOL bRangeColsOnly = FALSE,
                       BOOL bCanUseCurrentCell = TRUE);
  // A copy of the selection; with bCanUseCurrentCell the current cell as a
  // one-cell range when nothing is selected.
  BOOL CopyRangeList(CGXRangeList& list, BOOL bCanUseCurrentCell);
  BOOL IsSelectingCells() { return m_selecting; }

  // --- hooks (the kit calls them; override to change what happens)
  // Whether the user may make this selection change (range: the range being
  // added or extended; null when the selection is being emptied).
  virtual BOOL CanChangeSelection(CGXRange* pRange, BOOL bIsDragging, BOOL bKey);
  // After the selection changed (pChangedRect the range changed, null for
  // an emptied selection).
  virtual void OnChangedSelection(const CGXRange* pChangedRect, BOOL bIsDragging, BOOL bKey);
  // Whether the current cell may move (bSelect TRUE) or be given up (FALSE);
  // the base refuses disabled cells.
  virtual BOOL CanSelectCurrentCell(BOOL bSelect, ROWCOL dwSelectRow, ROWCOL dwSelectCol, ROWCOL dwOldRow,
                                    ROWCOL dwOldCol);
  virtual void OnMovedCurrentCell(ROWCOL nRow, ROWCOL nCol);
  // Mouse interaction on a cell (hit state GX_HITSTART on press, GX_HITMOVE
  // on move, GX_HITEND on release); FALSE stops the interaction (no
  // selection change, no click hook).
  virtual BOOL OnLButtonHitRowCol(ROWCOL nHitRow, ROWCOL nHitCol, ROWCOL nDragRow, ROWCOL nDragCol, CPoint point,
                                  UINT flags, WORD nHitState);
  virtual BOOL OnRButtonHitRowCol(ROWCOL nHitRow, ROWCOL nHitCol, ROWCOL nDragRow, ROWCOL nDragCol, CPoint point,
                                  UINT flags, WORD nHitState);
  // A click (press and release on the same cell).
  virtual BOOL OnLButtonClickedRowCol(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint pt);
  virtual BOOL OnRButtonClickedRowCol(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint pt);
  virtual BOOL OnLButtonDblClkRowCol(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint pt);
  virtual BOOL OnRButtonDblClkRowCol(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint pt);
  // After a check-box (or push-button) cell was clicked or toggled with
  // the space bar and its value changed.
  virtual void OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol);
  // After the user changed a cell's value.
  virtual void OnModifyCell(ROWCOL nRow, ROWCOL nCol);
  // A key pressed in the grid: the base calls ProcessKeys.
  virtual BOOL OnGridKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual BOOL OnGridKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual BOOL OnGridChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  // The kit's keys: arrows, Home, End, Page keys move the current cell
  // (Shift extends a selection of cells with GX_SELKEYBOARD); Tab moves it
  // right (Shift+Tab left); space toggles a check-box current cell. TRUE
  // when the key was used.
  virtual BOOL ProcessKeys(CWnd* pSender, UINT nMessage, UINT nChar, UINT nRepCnt = 1, UINT flags = 0);
  // Whether the user may start resizing the column (row); the base asks the
  // parameter object's tracking flags.
  virtual BOOL OnTrackColWidth(ROWCOL nCol);
  virtual BOOL OnTrackRowHeight(ROWCOL nRow);
  // Whether the new width (height) the user dragged to is taken.
  virtual BOOL OnTrackColWidthEnd(ROWCOL nCol, int nWidth);
  virtual BOOL OnTrackRowHeightEnd(ROWCOL nRow, int nHeight);
  // Tracking, through the user-resize implementation.
  virtual BOOL OnStartTracking(ROWCOL nRow, ROWCOL nCol, int nTrackingMode);
  virtual void OnMoveTracking(ROWCOL nRow, ROWCOL nCol, int nTrackingMode, int size);
  virtual void OnCancelTracking();
  virtual void OnEndTracking(ROWCOL nRow, ROWCOL nCol, int nTrackingMode, int size);
  BOOL IsTracking(int* pnTrackingMode = nullptr);

  // Tracking state: mode (0 none, GX_TRACKWIDTH, GX_TRACKHEIGHT), the row
  // or column tracked, the point the drag started at, the size then and the
  // size tracked so far. The user-resize implementation sets and clears
  // them (the kit's standard one does so in its OnLButtonDown /
  // OnStartTracking / OnLButtonUp / OnCancelTracking); the core only reads
  // m_nTrackingMode to know that mouse moves and the release belong to the
  // implementation.
  //
  // The mouse on a border (GX_VERTLINE ... hits), and every move and the
  // release while m_nTrackingMode is set, go to the implementation's
  // OnLButtonDown / OnMouseMove / OnLButtonUp / OnLButtonDblClk with this
  // grid; the core's OnStartTracking / OnMoveTracking / OnCancelTracking /
  // OnEndTracking call its operation of the same name.
  int m_nTrackingMode = 0;
  ROWCOL m_nTrackingRow = 0;
  ROWCOL m_nTrackingCol = 0;
  CPoint m_ptTrackStart;
  int m_nTrackStartSize = 0;
  int m_nTrackSize = 0;

  // --- mouse and keys as the window delivers them (CGXGridWnd's handlers
  // call these; tests may call them with window coordinates).
  BOOL DoLButtonDown(UINT nFlags, CPoint point);
  BOOL DoLButtonUp(UINT nFlags, CPoint point);
  BOOL DoLButtonDblClk(UINT nFlags, CPoint point);
  BOOL DoMouseMove(UINT nFlags, CPoint point);
  BOOL DoRButtonDown(UINT nFlags, CPoint point);
  BOOL DoRButtonUp(UINT nFlags, CPoint point);
  BOOL DoKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

 protected:
  CWnd* m_pGridWnd = nullptr;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  CGXGridParam* m_pParam = nullptr;
  BOOL m_ownParam = TRUE;
  BOOL m_formulaEngine = FALSE;
  CGXFormulaSheet m_sheet;
  CGXStyle m_standardStyle;
  ROWCOL m_nTopRow = 1;
  ROWCOL m_nLeftCol = 1;
  BOOL m_lockUpdate = FALSE;
  BOOL m_selecting = FALSE;
  int m_redrawCount = 0;
  friend class CGXGridUserResizeCellsImp;
};

// The grid window: a CWnd (subclassed onto a dialog's "GXWND" custom
// control, or created as a child) that is also the grid core.
class GX_API CGXGridWnd : public CWnd, public CGXGridCore {
 public:
  CGXGridWnd();
  ~CGXGridWnd() override;

  // A child window of class "GXWND".
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, struct CCreateContext* pContext = nullptr) override;
  // Sets the grid up (a parameter object when none was given, the standard
  // style, default sizes) through OnInitialUpdate; once.
  virtual void Initialize();
  virtual void OnInitialUpdate();

  BOOL PreTranslateMessage(MSG* pMsg) override;

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  BOOL m_initialized = FALSE;
};

// A grid as a view (the class library's document/view form); here the same
// as the grid window.
using CGXGridView = CGXGridWnd;
