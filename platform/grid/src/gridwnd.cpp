// The grid window: the grid core behind a window of class "GXWND".

#include "gridimpl.h"

// Joins a window to the grid core. The core gets its window pointer here, before a window handle
// exists, and uses it later to take the focus and to run the key handling. Mouse handlers pass on
// to the core and drop its result, while the key handlers call Default() when the core answers
// FALSE, so a key the grid has no use for still gets the normal window processing.
CGXGridWnd::CGXGridWnd() { m_pGridWnd = this; }

CGXGridWnd::~CGXGridWnd() = default;

BOOL CGXGridWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return Create("GXWND", "", dwStyle, rect, pParentWnd, nID, nullptr);
}

BOOL CGXGridWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  // Only a null class name falls back to "GXWND"; a class given by the caller is used as it
  // stands.
  return CWnd::Create(lpszClassName != nullptr ? lpszClassName : "GXWND", lpszWindowName, dwStyle, rect, pParentWnd,
                      nID, pContext);
}

void CGXGridWnd::Initialize() {
  if (m_initialized) return;
  // Set before the update runs, so a nested call to Initialize returns at once and the setup is
  // not started twice.
  m_initialized = TRUE;
  OnInitialUpdate();
}

void CGXGridWnd::OnInitialUpdate() { OnGridInitialUpdate(); }

BOOL CGXGridWnd::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

BEGIN_MESSAGE_MAP(CGXGridWnd, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_RBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

void CGXGridWnd::OnLButtonDown(UINT nFlags, CPoint point) { DoLButtonDown(nFlags, point); }
void CGXGridWnd::OnLButtonUp(UINT nFlags, CPoint point) { DoLButtonUp(nFlags, point); }
void CGXGridWnd::OnLButtonDblClk(UINT nFlags, CPoint point) { DoLButtonDblClk(nFlags, point); }
void CGXGridWnd::OnRButtonDown(UINT nFlags, CPoint point) { DoRButtonDown(nFlags, point); }
void CGXGridWnd::OnRButtonUp(UINT nFlags, CPoint point) { DoRButtonUp(nFlags, point); }

void CGXGridWnd::OnRButtonDblClk(UINT nFlags, CPoint point) {
  ROWCOL row = 0, col = 0;
  // The hit test is done here because the hook needs a row and column; a double click on a border
  // or outside the cells is dropped.
  if (HitTest(point, &row, &col) == GX_CELLHIT) OnRButtonDblClkRowCol(row, col, nFlags, point);
}

void CGXGridWnd::OnMouseMove(UINT nFlags, CPoint point) { DoMouseMove(nFlags, point); }

void CGXGridWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Default() resends the message as it arrived, so changes to the arguments would not reach it.
  if (!DoKeyDown(nChar, nRepCnt, nFlags)) Default();
}

void CGXGridWnd::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!OnGridKeyUp(nChar, nRepCnt, nFlags)) Default();
}

void CGXGridWnd::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!OnGridChar(nChar, nRepCnt, nFlags)) Default();
}

void CGXGridWnd::OnSetFocus(CWnd*) {
  Default();
  Redraw(GX_INVALIDATE);
}

void CGXGridWnd::OnKillFocus(CWnd*) {
  Default();
  Redraw(GX_INVALIDATE);
}

// The grid takes Tab, the arrows and the characters (ProcessKeys decides
// what they do); Enter and Escape stay the dialog's.
LRESULT CGXGridWnd::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTTAB | DLGC_WANTARROWS | DLGC_WANTCHARS; }
