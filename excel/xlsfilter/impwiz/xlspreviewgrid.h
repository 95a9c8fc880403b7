// One worksheet of the opened workbook, read-only, as a tab of the preview
// on the import wizard's first page. Grid row r and column c (from 1) show
// the cell (r, c) as the workbook cache displays it; the cells above or to
// the left of the import begin cell are shaded. A double click makes a
// cell the begin cell; taking the focus makes the grid's sheet current.
#pragma once

#include <afxwin.h>
#include <gxall.h>

#include <cstdint>

namespace xls {

class ToCashDB;

// Messages of the preview grids to their page.
constexpr UINT UM_BEGINCELLSET = WM_USER + 1;  // posted: wParam row, lParam column
constexpr UINT UM_SHEETSWITCH = WM_USER + 2;   // sent: wParam 0, lParam the tab index

class ToGridWnd : public CGXGridWnd {
 public:
  ToGridWnd();
  ~ToGridWnd() override;

  // Once, right after the window was created.
  void GridInitialize();
  // The page that gets the grid's messages and whose workbook cache is
  // shown (the process-wide cache when none is given).
  void OwnerPageSet(CWnd* page, ToCashDB* cashDB = nullptr);
  // The 1-based sheet of the cache; -1 shows nothing.
  void SheetNumberSet(int32_t sheet) { sheetNumber_ = sheet; }
  int32_t SheetNumberGet() const { return sheetNumber_; }
  // The begin cell: the cells before it are shaded.
  void BeginCellMark(int32_t row, int32_t column);
  int32_t BeginRowGet() const { return beginRow_; }
  int32_t BeginColumnGet() const { return beginColumn_; }

  BOOL GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, GXModifyType mt = gxCopy, int nType = 0) override;
  ROWCOL GetRowCount() override;
  ROWCOL GetColCount() override;
  BOOL OnTrackColWidth(ROWCOL nCol) override;
  BOOL ProcessKeys(CWnd* pSender, UINT nMessage, UINT nChar, UINT nRepCnt = 1, UINT flags = 0) override;
  BOOL OnLButtonDblClkRowCol(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint pt) override;

 protected:
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg LRESULT OnTabMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  ToCashDB* Cache() const;
  ROWCOL SheetExtent(bool rows) const;

  CWnd* ownerPage_ = nullptr;
  ToCashDB* cashDB_ = nullptr;
  int32_t sheetNumber_ = -1;
  int32_t beginRow_ = 1;
  int32_t beginColumn_ = 1;
};

}  // namespace xls
