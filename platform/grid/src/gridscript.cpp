// Grid sessions: a user's mouse and keys at a grid or a tab window, and the
// "grid" and "tab" lines of the dialog scripts' text form.

#include <winplat/gridscript.h>
#include <winplat/hooks.h>

#include <cctype>
#include <sstream>

namespace winplat {

namespace {

// Marked noreturn so that callers can test a pointer, call this and use the pointer afterwards
// without a return in between.
[[noreturn]] void Fail(const std::string& what) { throw DialogScriptError(what); }

// Holds Shift and Ctrl down for the lifetime of the object.
class HeldKeys {
 public:
  // The keys are set in the scripted key state, for code that asks for the state of a key, while
  // flags() gives the same two keys as the MK_ bits of a mouse message. A click needs both to
  // agree.
  HeldKeys(bool shift, bool ctrl) : m_shift(shift), m_ctrl(ctrl) {
    if (m_shift) SetScriptedKeyDown(VK_SHIFT, true);
    if (m_ctrl) SetScriptedKeyDown(VK_CONTROL, true);
  }
  // Releasing in the destructor also covers a step that throws, so Shift or Ctrl does not stay
  // down for the next one.
  ~HeldKeys() {
    if (m_shift) SetScriptedKeyDown(VK_SHIFT, false);
    if (m_ctrl) SetScriptedKeyDown(VK_CONTROL, false);
  }
  // A copy would release the keys a second time, possibly while the first object should still hold
  // them.
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
  UINT flags() const { return (m_shift ? MK_SHIFT : 0u) | (m_ctrl ? MK_CONTROL : 0u); }

 private:
  bool m_shift;
  bool m_ctrl;
};

// Each coordinate keeps its low 16 bits, so -5 travels as 0xFFFB and the receiver can read it back
// as a signed value.
LPARAM PointParam(CPoint pt) { return MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)); }

}  // namespace

GridSession::GridSession(DialogSession& dialog, int id) : m_dialog(&dialog), m_id(id) {
  // The control must exist now; which grid it shows is read at each step.
  target();
}

GridSession::GridSession(CGXGridWnd* grid) : m_grid(grid) {
  if (grid == nullptr) Fail("no grid");
}

GridSession::GridSession(CGXTabWnd* tabs) : m_tabs(tabs) {
  if (tabs == nullptr) Fail("no tab window");
}

// A session made from a grid or tab window returns that pointer. One made from a dialog looks the
// control up at each call, so it follows a control that is replaced between steps. In the first
// two cases m_dialog is null, and the other methods test it before pumping messages.
CWnd* GridSession::target() const {
  if (m_grid != nullptr) return m_grid;
  if (m_tabs != nullptr) return m_tabs;
  HWND h = m_dialog->reachableControl(m_id, "grid");
  // Only windows attached to a lasting CWnd object are found, which the dynamic casts in grid()
  // and tabWindow() need to see the real class.
  CWnd* w = CWnd::FromHandlePermanent(h);
  if (w == nullptr) Fail("control " + std::to_string(m_id) + " is no grid");
  return w;
}

CGXTabWnd* GridSession::tabWindow() const {
  auto* tabs = dynamic_cast<CGXTabWnd*>(target());
  if (tabs == nullptr) Fail("control " + std::to_string(m_id) + " is no tab window");
  return tabs;
}

// For a tab window this gives the pane shown at the moment, so the same session works on another
// grid after switchTab. The methods that read cells, sizes or the selection also come through
// here, so they too fail on a hidden or disabled grid.
CGXGridWnd* GridSession::grid() const {
  CWnd* w = target();
  if (auto* tabs = dynamic_cast<CGXTabWnd*>(w)) {
    w = tabs->GetActivePane();
    if (w == nullptr) Fail("the tab window has no tabs");
  }
  auto* g = dynamic_cast<CGXGridWnd*>(w);
  if (g == nullptr) Fail("control " + std::to_string(m_id) + " is no grid");
  if (g->m_hWnd == nullptr) Fail("the grid has no window");
  if (!g->IsWindowVisible() || !g->IsWindowEnabled()) Fail("the grid is hidden or disabled");
  return g;
}

// The grid is looked up again for each message, since handling the one before may have switched
// the tab or disabled the grid. Posted messages are then handled before the next step, as they
// would be between two actions of a user.
void GridSession::mouse(UINT message, UINT flags, CPoint pt) const {
  CGXGridWnd* g = grid();
  g->SendMessage(message, flags, PointParam(pt));
  if (m_dialog != nullptr) m_dialog->pumpPosted();
}

CPoint GridSession::cellPoint(ROWCOL row, ROWCOL col) const {
  CGXGridWnd* g = grid();
  if (row > g->GetRowCount() || col > g->GetColCount())
    Fail("cell (" + std::to_string(row) + ", " + std::to_string(col) + ") is outside the grid");
  if (g->IsRowHidden(row) || g->IsColHidden(col))
    Fail("cell (" + std::to_string(row) + ", " + std::to_string(col) + ") is hidden");
  // Headers do not scroll along their own axis, so index 0 is replaced by the present top row or
  // left column. Cell (0, 7) thus scrolls column 7 into view and leaves the rows alone.
  g->ScrollCellInView(row == 0 ? g->GetTopRow() : row, col == 0 ? g->GetLeftCol() : col);
  CRect r = g->CalcRectFromRowCol(row, col);
  if (r.IsRectEmpty()) Fail("cell (" + std::to_string(row) + ", " + std::to_string(col) + ") is not shown");
  // The middle of the cell keeps the click away from the borders, which start a resize: edges at
  // 100 and 164 give x = 132.
  return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void GridSession::clickCell(ROWCOL row, ROWCOL col, bool shift, bool ctrl) {
  CPoint pt = cellPoint(row, col);
  // The keys are held after the cell was scrolled into view and stay down for both messages. They
  // are released when the method ends.
  HeldKeys keys(shift, ctrl);
  mouse(WM_LBUTTONDOWN, MK_LBUTTON | keys.flags(), pt);
  mouse(WM_LBUTTONUP, keys.flags(), pt);
}

void GridSession::doubleClickCell(ROWCOL row, ROWCOL col, bool shift, bool ctrl) {
  CPoint pt = cellPoint(row, col);
  HeldKeys keys(shift, ctrl);
  mouse(WM_LBUTTONDOWN, MK_LBUTTON | keys.flags(), pt);
  mouse(WM_LBUTTONUP, keys.flags(), pt);
  // Windows sends the double-click message in place of the second button-down, so the order is
  // down, up, double click, up.
  mouse(WM_LBUTTONDBLCLK, MK_LBUTTON | keys.flags(), pt);
  mouse(WM_LBUTTONUP, keys.flags(), pt);
}

void GridSession::rightClickCell(ROWCOL row, ROWCOL col, bool shift, bool ctrl) {
  CPoint pt = cellPoint(row, col);
  HeldKeys keys(shift, ctrl);
  mouse(WM_RBUTTONDOWN, MK_RBUTTON | keys.flags(), pt);
  mouse(WM_RBUTTONUP, keys.flags(), pt);
}

// The first header click selects a row and the Shift+click extends the selection to the last. A
// single row needs no second click.
void GridSession::selectRows(ROWCOL first, ROWCOL last) {
  clickCell(first, 0);
  if (last != first) clickCell(last, 0, true, false);
}

void GridSession::selectCols(ROWCOL first, ROWCOL last) {
  clickCell(0, first);
  if (last != first) clickCell(0, last, true, false);
}

// The drag starts on the right border in the header row and ends as far away as the width should
// change. With the border at x = 200, a width of 64 and newWidth 100, the release is at 200 + 100
// - 64 = 236.
void GridSession::dragColumnBorder(ROWCOL col, int newWidth) {
  CGXGridWnd* g = grid();
  if (col > g->GetColCount()) Fail("column " + std::to_string(col) + " is outside the grid");
  // Column 0 is the header column and does not scroll, so it is left out here and in the test for
  // an empty position below.
  if (col > 0) g->ScrollCellInView(g->GetTopRow(), col);
  CRect r = g->CalcRectFromRowCol(0, col);
  if (r.right == 0 && r.left == 0 && col != 0) Fail("column " + std::to_string(col) + " is not shown");
  // Half the header's height puts the press inside row 0, where a column border can be taken hold
  // of.
  CPoint press(r.right, r.top + g->GetRowHeight(0) / 2);
  CPoint release(press.x + newWidth - g->GetColWidth(col), press.y);
  mouse(WM_LBUTTONDOWN, MK_LBUTTON, press);
  mouse(WM_MOUSEMOVE, MK_LBUTTON, release);
  mouse(WM_LBUTTONUP, 0, release);
}

void GridSession::doubleClickColumnBorder(ROWCOL col) {
  CGXGridWnd* g = grid();
  if (col > g->GetColCount()) Fail("column " + std::to_string(col) + " is outside the grid");
  CRect r = g->CalcRectFromRowCol(0, col);
  CPoint at(r.right, r.top + g->GetRowHeight(0) / 2);
  mouse(WM_LBUTTONDOWN, MK_LBUTTON, at);
  mouse(WM_LBUTTONUP, 0, at);
  // A full click on the border goes ahead of the double-click message, the same order as in
  // doubleClickCell.
  mouse(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  mouse(WM_LBUTTONUP, 0, at);
}

void GridSession::key(UINT vk, bool shift, bool ctrl) {
  CGXGridWnd* g = grid();
  // Keys go to the window with the focus, so the grid gets it first, unless it has it already.
  if (CWnd::GetFocus() != g) g->SetFocus();
  HeldKeys keys(shift, ctrl);
  SetScriptedKeyDown(vk, true);
  // As the message loop delivers a key: PreTranslateMessage of the grid and
  // of its parents up to the dialog (which hands the grid the keys it asks
  // for), else straight to the grid.
  for (UINT message : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_KEYUP)}) {
    // The key must read as up before its WM_KEYUP is handled. This also stands ahead of the window
    // test, so the key is released even if the key-down closed the grid's window.
    if (message == WM_KEYUP) SetScriptedKeyDown(vk, false);
    if (g->m_hWnd == nullptr) break;
    MSG msg{};
    msg.hwnd = g->m_hWnd;
    msg.message = message;
    msg.wParam = vk;
    // A key-down carries a repeat count of 1. The key-up adds bits 30 and 31, which say that the
    // key was down before and is now being released.
    msg.lParam = message == WM_KEYDOWN ? 1 : static_cast<LPARAM>(0xC0000001u);
    bool taken = false;
    for (CWnd* w = g; w != nullptr && !taken; w = w->GetParent()) taken = w->PreTranslateMessage(&msg) != 0;
    // PreTranslateMessage may have destroyed the window without taking the key, so the handle is
    // tested again before sending.
    if (!taken && g->m_hWnd != nullptr) g->SendMessage(msg.message, msg.wParam, msg.lParam);
    if (m_dialog != nullptr) m_dialog->pumpPosted();
  }
}

// The text is the composed value, so header cells give their numbers or letters even though
// nothing is stored for them. It is copied at once, because GetValueRowCol returns a buffer that
// its next call overwrites.
std::string GridSession::cellText(ROWCOL row, ROWCOL col) const {
  CGXGridWnd* g = grid();
  return AnsiToUtf8(std::string(static_cast<LPCSTR>(g->GetValueRowCol(row, col))));
}

GridCellStyle GridSession::cellStyle(ROWCOL row, ROWCOL col) const {
  CGXGridWnd* g = grid();
  // The style is the composed one, so the fields show what applies to the cell, whichever layer it
  // comes from.
  CGXStyle s = g->LookupStyleRowCol(row, col);
  GridCellStyle out;
  out.text = AnsiToUtf8(std::string(static_cast<LPCSTR>(s.GetValue())));
  out.textColor = s.GetTextColor();
  out.interior = s.GetInterior().GetColor();
  out.faceName = AnsiToUtf8(std::string(static_cast<LPCSTR>(s.GetFont().GetFaceName())));
  out.weight = s.GetFont().GetWeight();
  out.bold = s.GetFont().GetBold() != 0;
  out.size = s.GetFont().GetSize();
  out.control = s.GetControl();
  out.enabled = s.GetEnabled() != 0;
  out.readOnly = s.GetReadOnly() != 0;
  out.horizontalAlignment = s.GetHorizontalAlignment();
  out.verticalAlignment = s.GetVerticalAlignment();
  return out;
}

// A grid without a parameter object has no range list and gives an empty selection.
std::vector<CGXRange> GridSession::selection() const {
  CGXGridWnd* g = grid();
  return g->GetParam() != nullptr ? g->GetParam()->GetRangeList()->Ranges() : std::vector<CGXRange>();
}

int GridSession::colWidth(ROWCOL col) const { return grid()->GetColWidth(col); }
int GridSession::rowHeight(ROWCOL row) const { return grid()->GetRowHeight(row); }
ROWCOL GridSession::rowCount() const { return grid()->GetRowCount(); }
ROWCOL GridSession::colCount() const { return grid()->GetColCount(); }

std::pair<ROWCOL, ROWCOL> GridSession::currentCell() const {
  ROWCOL r = 0, c = 0;
  // Without a current cell both halves are GX_INVALID, so a caller can tell this from the header
  // cell (0, 0).
  if (!grid()->GetCurrentCell(r, c)) return {GX_INVALID, GX_INVALID};
  return {r, c};
}

// The header row comes first and does not count towards maxRows, so dump(2) writes up to three
// lines. Cells are parted by '|', and a line break inside a value is written as it is.
std::string GridSession::dump(ROWCOL maxRows) const {
  CGXGridWnd* g = grid();
  std::ostringstream out;
  ROWCOL rows = std::min(g->GetRowCount(), maxRows);
  for (ROWCOL r = 0; r <= rows; ++r) {
    for (ROWCOL c = 0; c <= g->GetColCount(); ++c) {
      if (c > 0) out << '|';
      out << cellText(r, c);
    }
    out << '\n';
  }
  return out.str();
}

int GridSession::tabCount() const { return tabWindow()->GetTabCount(); }

std::string GridSession::tabLabel(int index) const {
  return AnsiToUtf8(std::string(static_cast<LPCSTR>(tabWindow()->GetTabName(index))));
}

int GridSession::currentTab() const { return tabWindow()->GetCurrentTab(); }

void GridSession::switchTab(int index) {
  CGXTabWnd* tabs = tabWindow();
  // Tabs count from 0, so with three tabs the index 3 is refused.
  if (index < 0 || index >= tabs->GetTabCount()) Fail("tab " + std::to_string(index) + " does not exist");
  if (!tabs->IsWindowVisible() || !tabs->IsWindowEnabled()) Fail("the tab window is hidden or disabled");
  // The switch goes through the tab window's user path, and posted messages are handled before the
  // session's next step looks up the active pane.
  tabs->UserSwitchTab(index);
  if (m_dialog != nullptr) m_dialog->pumpPosted();
}

}  // namespace winplat
