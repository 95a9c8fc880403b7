// The preview grid of a worksheet: counts and cells asked from the cache
// each time, the sheet selected first (several grids share the cache).
#include "xlspreviewgrid.h"

#include <string>

#include "xlscache.h"

namespace xls {

namespace {
// The tab window's message that the grid answers with 0.
constexpr UINT kTabWndMessage = 0x0790;
}  // namespace

ToGridWnd::ToGridWnd() = default;

ToGridWnd::~ToGridWnd() = default;

BEGIN_MESSAGE_MAP(ToGridWnd, CGXGridWnd)
  ON_WM_SETFOCUS()
  ON_MESSAGE(kTabWndMessage, OnTabMessage)
END_MESSAGE_MAP()

void ToGridWnd::GridInitialize() {
  // The formula engine has to be enabled before Initialize, and only while the grid has no
  // parameter object yet.
  if (GetParam() == nullptr) EnableFormulaEngine();
  Initialize();
  // The sheet context can be null, so these settings apply only if there is one.
  if (CGXFormulaSheet* sheet = GetSheetContext()) {
    sheet->SetIterationLimit(0);
    sheet->SetRecalcMode(1);
    sheet->SetRecalcMethod(0);
    sheet->SetConstraintCheck(FALSE);
  }
  GetParam()->EnableTrackRowHeight(0x171);
  GetParam()->EnableSelection(0x73);
  GetParam()->EnableMoveRows(FALSE);
  GetParam()->EnableMoveCols(FALSE);
  LOGFONT lf{};
  ::GetObject(::GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf);
  CGXFont font(lf);
  font.SetBold(FALSE);
  ChangeStandardStyle(CGXStyle().SetFont(font), gxOverride, 0);
  // The font must be set before this, since the heights are fitted to it. The fitted height of the
  // header row then becomes the default for all rows.
  ResizeRowHeightsToFit(CGXRange().SetTable(), TRUE, GX_INVALIDATE);
  SetDefaultRowHeight(GetRowHeight(0), GX_INVALIDATE);
  // Comes after the style and height changes, because a read-only grid refuses changes to its
  // cells.
  SetReadOnly(TRUE);
  GetParam()->EnableUndo(FALSE);
}

void ToGridWnd::OwnerPageSet(CWnd* page, ToCashDB* cashDB) {
  ownerPage_ = page;
  cashDB_ = cashDB;
}

ToCashDB* ToGridWnd::Cache() const { return cashDB_ != nullptr ? cashDB_ : &ToCashDBSingleton::CashDBGet(); }

void ToGridWnd::BeginCellMark(int32_t row, int32_t column) {
  beginRow_ = row;
  beginColumn_ = column;
  Redraw(GX_INVALIDATE);
}

// Rows or columns of the grid's sheet, asked from the cache each time.
ROWCOL ToGridWnd::SheetExtent(bool rows) const {
  if (sheetNumber_ == -1) return 0;
  ToCashDB* cache = Cache();
  // The selection lives in the cache and not in the grid, so counts asked without this could
  // belong to another tab's sheet.
  cache->SheetSelect(sheetNumber_);
  const int32_t n = rows ? cache->RowsCountGet() : cache->ColCountGet();
  // ROWCOL is unsigned; a negative count would turn into a huge number of rows or columns.
  return n > 0 ? static_cast<ROWCOL>(n) : 0;
}

ROWCOL ToGridWnd::GetRowCount() { return SheetExtent(true); }

ROWCOL ToGridWnd::GetColCount() { return SheetExtent(false); }

BOOL ToGridWnd::GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, GXModifyType mt, int nType) {
  // Row 0 and column 0 are the grid's own headers and have no cell in the cache.
  if (nRow == 0 || nCol == 0) return CGXGridWnd::GetStyleRowCol(nRow, nCol, style, mt, nType);
  ToCashDB* cache = Cache();
  cache->SheetSelect(sheetNumber_);
  std::string text;
  cache->CellTextGet(static_cast<int32_t>(nRow), static_cast<int32_t>(nCol), text);
  style.SetControl(GX_IDS_CTRL_STATIC).SetValue(text.c_str());
  // Either condition is enough. With the begin cell (3, 2), cells (2, 5) and (7, 1) are shaded,
  // while (3, 2) and (4, 6) are not.
  if (static_cast<int32_t>(nRow) < beginRow_ || static_cast<int32_t>(nCol) < beginColumn_) {
    style.SetInterior(::GetSysColor(COLOR_BTNFACE));
  }
  return TRUE;
}

BOOL ToGridWnd::OnLButtonDblClkRowCol(ROWCOL nRow, ROWCOL nCol, UINT, CPoint) {
  if (nRow == 0 || nCol == 0) return TRUE;
  // The message is posted, so the page handles it after this method has stored the new begin cell.
  if (ownerPage_ != nullptr) ownerPage_->PostMessage(UM_BEGINCELLSET, nRow, nCol);
  beginRow_ = static_cast<int32_t>(nRow);
  beginColumn_ = static_cast<int32_t>(nCol);
  return TRUE;
}

void ToGridWnd::OnSetFocus(CWnd* pOldWnd) {
  if (ownerPage_ != nullptr) {
    CGXTabWnd* tabs = dynamic_cast<CGXTabWnd*>(GetParent());
    const int tab = tabs != nullptr ? tabs->GetCurrentTab() : 0;
    // Sent rather than posted, so the page has switched sheets before the base class handles the
    // focus. Without a tab window the index is 0.
    ownerPage_->SendMessage(UM_SHEETSWITCH, 0, tab);
  }
  CGXGridWnd::OnSetFocus(pOldWnd);
}

LRESULT ToGridWnd::OnTabMessage(WPARAM, LPARAM) { return 0; }

BOOL ToGridWnd::ProcessKeys(CWnd* pSender, UINT nMessage, UINT nChar, UINT nRepCnt, UINT flags) {
  // Tab leaves the grid instead of moving between its cells. The search starts from the tab
  // window, the grid's parent, and the key counts as handled even if no next control is found.
  if (nMessage == WM_KEYDOWN && nChar == VK_TAB) {
    // grid -> tab window -> page -> wizard sheet
    CWnd* tabs = GetParent();
    CWnd* page = tabs != nullptr ? tabs->GetParent() : nullptr;
    CWnd* sheet = page != nullptr ? page->GetParent() : nullptr;
    if (sheet != nullptr) {
      const bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
      if (CWnd* next = sheet->GetNextDlgTabItem(tabs, back ? TRUE : FALSE)) next->SetFocus();
    }
    return TRUE;
  }
  return CGXGridWnd::ProcessKeys(pSender, nMessage, nChar, nRepCnt, flags);
}

BOOL ToGridWnd::OnTrackColWidth(ROWCOL nCol) {
  // Keeps the width of the row header column fixed.
  if (nCol == 0) return FALSE;
  return CGXGridWnd::OnTrackColWidth(nCol);
}

}  // namespace xls
