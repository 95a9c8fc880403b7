// The assignment grid of the import wizard's second page (control 1304 of
// dialog 105): the import area in channel orientation, one grid column per
// channel and one grid row per row of the row-role map. Row 0 names each
// channel's format, column 0 each row's role; the cells show the display
// texts of the workbook cache. Nothing is stored in the grid: every cell is
// computed from the model when the grid asks for it.
#pragma once

#include <afxwin.h>
#include <gxall.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xlsdialogdata.h"

namespace xls {

class ToCashDB;

// The host variable "HideRegisterProp" starts with the character 1: the
// register roles are not offered.
bool RegisterPropertiesHidden();

// The look of a role or format label in the header cells.
struct ToAssignLabel {
  std::string text;
  COLORREF textColor = 0;
  COLORREF background = 0;
};
// The label of a row role (-1 to 10) without its slot number, and of a
// channel format (-1 to 3; no text for -1 and unknown values).
ToAssignLabel RoleLabelGet(int32_t role);
std::string FormatLabelGet(int32_t type);
// The text colour of a data cell of the given cached cell type.
COLORREF CellTextColorGet(uint32_t cellType);

class ToLastGridWnd : public CGXGridWnd {
 public:
  ToLastGridWnd();
  ~ToLastGridWnd() override;

  // Once, after the grid window exists.
  void GridInitialize();
  // The model shown; the widths are those page 2 kept, applied to no column.
  void DataSourceSet(ToCashDB* cashDB, ToStep2Description* step2, const ToImportArea& area, int32_t transposed,
                     const std::vector<int32_t>& columnWidths);
  // kind 0 nothing, 1 rows, 2 columns; the 0-based rows or channels.
  void SelectionGet(int& kind, std::vector<int32_t>& list);
  void SelectionSet(int kind, const std::vector<int32_t>& list);
  void SelectedHeadersRedraw(BOOL rows);
  // Widen grid columns to their texts (never narrower).
  void ColumnsFit(const std::vector<int>& columns);
  void ColumnFit(ROWCOL column);
  int32_t ModifiedGet() const { return modified_; }
  int32_t CharWidthGet() const { return charWidth_; }

  BOOL SetModifiedFlag(BOOL bModified = TRUE) override;
  BOOL GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, GXModifyType mt = gxCopy, int nType = 0) override;
  ROWCOL GetRowCount() override;
  ROWCOL GetColCount() override;
  BOOL OnTrackColWidth(ROWCOL nCol) override;
  BOOL CanChangeSelection(CGXRange* pRange, BOOL bIsDragging, BOOL bKey) override;
  void OnChangedSelection(const CGXRange* pRange, BOOL bIsDragging, BOOL bKey) override;
  BOOL ProcessKeys(CWnd* pSender, UINT nMessage, UINT nChar, UINT nRepCnt = 1, UINT flags = 0) override;
  BOOL CanSelectCurrentCell(BOOL bSelect, ROWCOL dwSelectRow, ROWCOL dwSelectCol, ROWCOL dwOldRow,
                            ROWCOL dwOldCol) override;
  BOOL OnRButtonClickedRowCol(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint pt) override;
  BOOL OnLButtonHitRowCol(ROWCOL nHitRow, ROWCOL nHitCol, ROWCOL nDragRow, ROWCOL nDragCol, CPoint point, UINT flags,
                          WORD nHitState) override;
  BOOL OnRButtonHitRowCol(ROWCOL nHitRow, ROWCOL nHitCol, ROWCOL nDragRow, ROWCOL nDragCol, CPoint point, UINT flags,
                          WORD nHitState) override;
  BOOL OnGridKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  using StyleProvider = void (ToLastGridWnd::*)(ROWCOL, ROWCOL, CGXStyle&);
  void InitialStyleProvide(ROWCOL row, ROWCOL col, CGXStyle& style);
  void StyleProvide(ROWCOL row, ROWCOL col, CGXStyle& style);
  void TransposedStyleProvide(ROWCOL row, ROWCOL col, CGXStyle& style);
  void DataStyleProvide(ROWCOL row, ROWCOL col, CGXStyle& style, bool transposed);
  void HeaderStyleProvide(ROWCOL row, ROWCOL col, CGXStyle& style, bool registerNumbers);
  void Notify(UINT code);

  StyleProvider styleProvider_;
  BYTE transposed_ = 0;
  ToImportArea area_;
  ToCashDB* cashDBSource_ = nullptr;
  ToStep2Description* step2_ = nullptr;
  CString cornerText_;
  int32_t charWidth_ = 8;
  CGXStyle cellStyle_;
  CGXStyle headerStyle_;
  CGXRangeList lastSelection_;
  int32_t modified_ = 0;
  // Rows and columns while the columns are sized at initialization; no
  // source otherwise.
  bool hasSource_ = false;
  bool hideRegisters_ = false;
};

}  // namespace xls
