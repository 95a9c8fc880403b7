// The host side of the grid kit's stand-in: what a test or the command-line
// host does in place of a user at a grid or a tab window. Plug-in code never
// includes this header.
//
// A GridSession acts on one grid: found by its dialog item id in the open
// dialog (or the active page of a sheet) of a DialogSession, or given
// directly. When the id names a tab window, the session acts on the grid of
// its current tab (re-read at every step, so it follows switchTab). Mouse
// steps send the window messages a user's mouse sends (WM_LBUTTONDOWN ...
// at the middle of the cell, which is scrolled into view first), so the
// grid's own message map and the kit's hooks run as they would; keys go
// through the message loop (PreTranslateMessage of the grid and its
// parents, then WM_KEYDOWN / WM_CHAR / WM_KEYUP). Messages posted on the way
// are delivered before a step returns.
//
// A step a user could not do (no such control, a hidden or disabled grid,
// a cell beyond the table) throws winplat::DialogScriptError.
//
// Text form (ParseDialogScript, after RegisterGridScriptCommands, which
// libwingrid does when it is loaded):
//
//   grid 1304 click 2 3        click on cell (row 2, column 3); rows and
//   grid 1304 click 0 3 shift  columns from 0 (the headers); a last word
//   grid 1304 click 2 0 ctrl   shift, ctrl or shift+ctrl holds those keys
//   grid 1304 dblclick 2 3     double click
//   grid 1304 rclick 2 3       right click
//   grid 1304 rows 2 5         selects rows 2 to 5 (click on the header of
//                              row 2, Shift+click on that of row 5)
//   grid 1304 cols 1 3         the same for columns
//   grid 1304 width 2 80       drags the border right of column 2 until the
//                              column would be 80 pixels wide
//   grid 1304 key tab          a key (as the "key" line names them), with
//   grid 1304 key shift+tab    shift+ and ctrl+
//   grid 1019 tab 2            clicks tab 2 of the tab window 1019 (the
//                              dialog layer's own "tab" line is the Tab key)
#pragma once

#include <winplat/dialogscript.h>
#include <winplat/gridcommands.h>
#include <winplat/gxtab.h>

#include <string>
#include <vector>

namespace winplat {

// What a cell shows, composed as the grid draws it (texts UTF-8).
struct GridCellStyle {
  std::string text;
  COLORREF textColor = 0;
  COLORREF interior = RGB(255, 255, 255);
  std::string faceName;
  LONG weight = FW_NORMAL;
  bool bold = false;
  double size = 0;
  WORD control = 0;
  bool enabled = true;
  bool readOnly = false;
  DWORD horizontalAlignment = DT_LEFT;
  DWORD verticalAlignment = DT_TOP;
};

class GX_API GridSession {
 public:
  // The grid (or tab window) with the dialog item id in the session's
  // dialog.
  GridSession(DialogSession& dialog, int id);
  // A grid reached directly (a test holding the object).
  explicit GridSession(CGXGridWnd* grid);
  // The tab window held directly: acts on its current tab's grid.
  explicit GridSession(CGXTabWnd* tabs);

  // The grid acted on now (the tab window's current pane); throws when it
  // has none or the pane is no grid.
  CGXGridWnd* grid() const;

  // --- mouse; shift / ctrl hold those keys during the click
  void clickCell(ROWCOL row, ROWCOL col, bool shift = false, bool ctrl = false);
  void doubleClickCell(ROWCOL row, ROWCOL col, bool shift = false, bool ctrl = false);
  void rightClickCell(ROWCOL row, ROWCOL col, bool shift = false, bool ctrl = false);
  void clickRowHeader(ROWCOL row, bool shift = false, bool ctrl = false) { clickCell(row, 0, shift, ctrl); }
  void clickColHeader(ROWCOL col, bool shift = false, bool ctrl = false) { clickCell(0, col, shift, ctrl); }
  // Click on the first header, Shift+click on the last.
  void selectRows(ROWCOL first, ROWCOL last);
  void selectCols(ROWCOL first, ROWCOL last);
  // Presses on the border right of the column (in the header row), moves
  // by newWidth - the current width and releases there; the grid's
  // tracking rules decide the width that results.
  void dragColumnBorder(ROWCOL col, int newWidth);
  void doubleClickColumnBorder(ROWCOL col);

  // --- keys (the grid gets the focus first)
  void key(UINT vk, bool shift = false, bool ctrl = false);

  // --- reading
  std::string cellText(ROWCOL row, ROWCOL col) const;
  GridCellStyle cellStyle(ROWCOL row, ROWCOL col) const;
  std::vector<CGXRange> selection() const;
  int colWidth(ROWCOL col) const;
  int rowHeight(ROWCOL row) const;
  ROWCOL rowCount() const;
  ROWCOL colCount() const;
  // The current cell, {GX_INVALID, GX_INVALID} when there is none.
  std::pair<ROWCOL, ROWCOL> currentCell() const;
  // One line per row, cells separated by "|", rows 0 to maxRows.
  std::string dump(ROWCOL maxRows = 20) const;

  // --- tab window (the session must have been made for one)
  int tabCount() const;
  std::string tabLabel(int index) const;
  int currentTab() const;
  // A user's click on the tab (the parent may refuse).
  void switchTab(int index);

 private:
  CGXTabWnd* tabWindow() const;
  CWnd* target() const;
  void mouse(UINT message, UINT flags, CPoint pt) const;
  CPoint cellPoint(ROWCOL row, ROWCOL col) const;

  DialogSession* m_dialog = nullptr;
  int m_id = 0;
  CGXGridWnd* m_grid = nullptr;
  CGXTabWnd* m_tabs = nullptr;
};

}  // namespace winplat
