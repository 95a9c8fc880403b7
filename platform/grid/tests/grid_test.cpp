// Grids in a dialog, driven as a user drives them: a virtual grid's
// styles, clicks reaching the hooks (also from a text script), column
// resizing by drag and check-box cells.
#include <gtest/gtest.h>

#include "gridtestdlg.h"

using gridtest::GridDialog;
using gridtest::IDC_GRID;
using gridtest::RunGridDialog;
using winplat::DialogSession;
using winplat::GridSession;

namespace {

// A grid that keeps no values: 3 rows and 2 columns computed on request;
// rows above 2 shaded.
class VirtualGrid : public CGXGridWnd {
 public:
  ROWCOL GetRowCount() override { return 3; }
  ROWCOL GetColCount() override { return 2; }
  BOOL GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, GXModifyType mt, int nType) override {
    if (nRow == 0 || nCol == 0) return CGXGridWnd::GetStyleRowCol(nRow, nCol, style, mt, nType);
    char text[32];
    std::snprintf(text, sizeof text, "%u,%u", static_cast<unsigned>(nRow), static_cast<unsigned>(nCol));
    style.SetControl(GX_IDS_CTRL_STATIC).SetValue(text);
    if (nRow < 2) style.SetInterior(GetSysColor(COLOR_BTNFACE));
    if (nCol == 2) style.SetTextColor(RGB(0, 0, 160));
    return TRUE;
  }
};

TEST(GridStyles, VirtualGridShowsComposedStyles) {
  VirtualGrid grid;
  grid.EnableFormulaEngine();
  GridDialog dialog(&grid);
  dialog.setUp = [](GridDialog& d) {
    LOGFONT lf{};
    GetObjectA(GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf);
    d.m_grid->ChangeStandardStyle(CGXStyle().SetFont(CGXFont(lf).SetBold(FALSE)), gxOverride, GX_INVALIDATE);
    d.m_grid->ResizeColWidthsToFit(CGXRange(0, 0, 3, 2), TRUE, GX_INVALIDATE);
  };
  RunGridDialog(dialog, [](DialogSession& s) {
    GridSession g(s, IDC_GRID);
    EXPECT_EQ(g.rowCount(), 3u);
    EXPECT_EQ(g.colCount(), 2u);
    EXPECT_EQ(g.cellText(1, 2), "1,2");
    EXPECT_EQ(g.cellText(0, 1), "A");  // worksheet letters with the formula engine
    EXPECT_EQ(g.cellText(0, 2), "B");
    EXPECT_EQ(g.cellText(3, 0), "3");
    winplat::GridCellStyle shaded = g.cellStyle(1, 1);
    EXPECT_EQ(shaded.interior, 0xC0C0C0u);
    EXPECT_EQ(shaded.control, 52513);
    EXPECT_EQ(shaded.faceName, "Fixedsys");
    EXPECT_FALSE(shaded.bold);
    winplat::GridCellStyle plain = g.cellStyle(2, 2);
    EXPECT_EQ(plain.interior, 0xFFFFFFu);
    EXPECT_EQ(plain.textColor, 0xA00000u);
    // Three characters of the fixed font (8 pixels each) and the margin.
    EXPECT_EQ(g.colWidth(1), 30);
    s.ok();
  });
}

TEST(GridStyles, StoredStylesFollowCellRowColumnTableOrder) {
  CGXGridWnd grid;
  GridDialog dialog(&grid);
  dialog.setUp = [](GridDialog& d) {
    CGXGridWnd& g = *d.m_grid;
    g.SetRowCount(3);
    g.SetColCount(3);
    g.SetStyleRange(CGXRange().SetTable(), CGXStyle().SetReadOnly(TRUE).SetHorizontalAlignment(DT_LEFT));
    g.SetStyleRange(CGXRange().SetCols(1), CGXStyle().SetReadOnly(FALSE).SetHorizontalAlignment(DT_CENTER));
    g.SetStyleRange(CGXRange().SetRows(2), CGXStyle().SetHorizontalAlignment(DT_RIGHT));
    g.GetParam()->SetLockReadOnly(FALSE);
    g.SetValueRange(CGXRange(1, 1, 3, 3), "x");
    g.SetValueRange(CGXRange(3, 3), 2.5);
    g.GetParam()->SetLockReadOnly(TRUE);
  };
  RunGridDialog(dialog, [](DialogSession& s) {
    GridSession g(s, IDC_GRID);
    CGXGridWnd* grid = g.grid();
    EXPECT_EQ(g.cellStyle(1, 1).horizontalAlignment, static_cast<DWORD>(DT_CENTER));  // column over table
    EXPECT_EQ(g.cellStyle(2, 1).horizontalAlignment, static_cast<DWORD>(DT_RIGHT));   // row over column
    EXPECT_EQ(g.cellStyle(1, 2).horizontalAlignment, static_cast<DWORD>(DT_LEFT));    // table
    EXPECT_FALSE(g.cellStyle(1, 1).readOnly);
    EXPECT_TRUE(g.cellStyle(1, 2).readOnly);
    EXPECT_EQ(g.cellText(3, 3), "2.5");
    // With the read-only lock the program cannot change read-only cells
    // either, and the whole operation changes nothing.
    EXPECT_FALSE(grid->SetValueRange(CGXRange(1, 1, 1, 2), "y"));
    EXPECT_EQ(g.cellText(1, 1), "x");
    EXPECT_TRUE(grid->SetValueRange(CGXRange(1, 1), "y"));
    EXPECT_EQ(g.cellText(1, 1), "y");
    grid->SetScrollBarMode(SB_BOTH, 10);
    grid->SetScrollBarMode(SB_HORZ, 0);
    EXPECT_EQ(grid->GetScrollBarMode(SB_VERT), 10);
    EXPECT_EQ(grid->GetScrollBarMode(SB_HORZ), 0);
    s.ok();
  });
}

// A grid that records what reaches its hooks and posts the double-clicked
// cell to its dialog.
class HookGrid : public CGXGridWnd {
 public:
  std::vector<std::string>* events = nullptr;
  void Note(const char* what, ROWCOL r, ROWCOL c) {
    events->push_back(std::string(what) + " " + std::to_string(r) + " " + std::to_string(c));
  }
  BOOL OnLButtonClickedRowCol(ROWCOL r, ROWCOL c, UINT, CPoint) override {
    Note("click", r, c);
    return TRUE;
  }
  BOOL OnRButtonClickedRowCol(ROWCOL r, ROWCOL c, UINT, CPoint) override {
    Note("rclick", r, c);
    return TRUE;
  }
  BOOL OnLButtonDblClkRowCol(ROWCOL r, ROWCOL c, UINT, CPoint) override {
    Note("dblclk", r, c);
    if (r > 0 && c > 0) GetParent()->PostMessage(WM_USER + 1, r, static_cast<LPARAM>(c));
    return TRUE;
  }
};

class HookDialog : public GridDialog {
 public:
  using GridDialog::GridDialog;
  afx_msg LRESULT OnCellSet(WPARAM row, LPARAM col) {
    events.push_back("posted " + std::to_string(row) + " " + std::to_string(col));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HookDialog, GridDialog)
ON_MESSAGE(WM_USER + 1, OnCellSet)
END_MESSAGE_MAP()

TEST(GridMouse, TextScriptClicksReachTheHooks) {
  HookGrid grid;
  HookDialog dialog(&grid);
  grid.events = &dialog.events;
  dialog.setUp = [](GridDialog& d) {
    d.m_grid->SetRowCount(30);
    d.m_grid->SetColCount(3);
  };
  std::string error;
  ASSERT_TRUE(winplat::ParseDialogScript("grid 1002 click 2 1\n"
                                         "grid 1002 dblclick 25 3\n"
                                         "grid 1002 rclick 3 2\n"
                                         "grid 1002 dblclick 0 2\n"
                                         "ok\n",
                                         &error))
      << error;
  winplat::ClearDialogLog();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"click 2 1", "click 25 3", "dblclk 25 3", "posted 25 3",
                                                     "rclick 3 2", "click 0 2", "dblclk 0 2"}));
  // Row 25 lies below the 162 pixels of the window: it was scrolled to.
  EXPECT_GT(grid.GetTopRow(), 1u);
  EXPECT_EQ(winplat::DialogLog().back().scriptError, "");
}

TEST(GridMouse, ScriptLinesAUserCouldNotDoFail) {
  std::string error;
  EXPECT_FALSE(winplat::ParseDialogScript("ok\ngrid 1002 jump 1 1\n", &error));
  EXPECT_EQ(error, "line 2: unknown grid action \"jump\"");
  EXPECT_FALSE(winplat::ParseDialogScript("grid 1002 click 1\n", &error));
  EXPECT_EQ(error, "line 1: use: grid <control> click <row> <column> [shift|ctrl|shift+ctrl]");

  CGXGridWnd grid;
  GridDialog dialog(&grid);
  dialog.setUp = [](GridDialog& d) {
    d.m_grid->SetRowCount(3);
    d.m_grid->SetColCount(2);
  };
  ASSERT_TRUE(winplat::ParseDialogScript("grid 1002 click 9 1\nok\n", &error));
  winplat::ClearDialogLog();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(winplat::DialogLog().back().scriptError, "line 1: cell (9, 1) is outside the grid");
}

// Column resizing with the export grids' settings; the header column cannot
// be tracked; an installed resize implementation gets the release.
class ResizeGrid : public CGXGridWnd {
 public:
  BOOL OnTrackColWidth(ROWCOL nCol) override { return nCol == 0 ? FALSE : CGXGridWnd::OnTrackColWidth(nCol); }
};

class CountingResize : public CGXGridUserResizeCellsImp {
 public:
  int* ends = nullptr;
  void OnEndTracking(CGXGridCore* g, ROWCOL r, ROWCOL c, int mode, int size) override {
    ++*ends;
    CGXGridUserResizeCellsImp::OnEndTracking(g, r, c, mode, size);
  }
};

TEST(GridResize, DraggingAColumnBorderKeepsTheMinimumWidth) {
  ResizeGrid grid;
  GridDialog dialog(&grid);
  int ends = 0;
  dialog.setUp = [&ends](GridDialog& d) {
    CGXGridWnd& g = *d.m_grid;
    g.SetColCount(3);
    g.SetRowCount(4);
    g.GetParam()->EnableTrackColWidth(378);
    g.GetParam()->EnableTrackRowHeight(0);
    g.GetParam()->SetMinTrackColWidth(10);
    auto* imp = new CountingResize();
    imp->ends = &ends;
    g.m_pUserResizeCellsImp = imp;
    g.AutoDeletePtr(imp);
  };
  RunGridDialog(dialog, [](DialogSession& s) {
    GridSession g(s, IDC_GRID);
    struct Case {
      ROWCOL col;
      int dragTo;
      int expected;
    };
    const Case cases[] = {
        {2, 80, 80},  // wider
        {2, 3, 10},   // never below the minimum
        {2, 11, 10},  // a move of one pixel changes nothing
        {3, 40, 40},  // narrower
        {0, 100, 64}  // the header column stays
    };
    for (const Case& c : cases) {
      g.dragColumnBorder(c.col, c.dragTo);
      EXPECT_EQ(g.colWidth(c.col), c.expected) << "column " << c.col << " dragged to " << c.dragTo;
    }
    EXPECT_EQ(g.colWidth(1), 64);
    // Row heights cannot be dragged with tracking off.
    CGXGridWnd* grid = g.grid();
    int before = grid->GetRowHeight(1);
    CRect r = grid->CalcRectFromRowCol(1, 0);
    CPoint press(r.left + 5, r.bottom);
    grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(press.x, press.y + 30));
    grid->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(press.x, press.y + 30));
    EXPECT_EQ(grid->GetRowHeight(1), before);
    s.ok();
  });
  EXPECT_EQ(ends, 4);  // every drag but the refused one reached the implementation
}

// A double click on a column border of the kit's standard resizing: the
// hidden columns beside it come back, else the column (or every selected
// column, a hidden one shown instead) goes back to the default width, and
// with the whole table selected nothing changes.
TEST(GridResize, DoubleClickOnAColumnBorderShowsOrResets) {
  CGXGridWnd grid;
  GridDialog dialog(&grid);
  dialog.setUp = [](GridDialog& d) {
    d.m_grid->SetColCount(6);
    d.m_grid->SetRowCount(2);
    d.m_grid->GetParam()->EnableTrackColWidth(378);
  };
  RunGridDialog(dialog, [](DialogSession& s) {
    GridSession g(s, IDC_GRID);
    CGXGridWnd& grid = *g.grid();
    auto widths = [&] {
      std::vector<int> w;
      for (ROWCOL c = 1; c <= 6; ++c) w.push_back(g.colWidth(c));
      return w;
    };
    for (ROWCOL c = 1; c <= 6; ++c) grid.SetColWidth(c, c, static_cast<int>(10 * c + 20));
    grid.HideCols(3, 4);
    g.doubleClickColumnBorder(2);  // beside the hidden run 3 to 4
    EXPECT_EQ(widths(), (std::vector<int>{30, 40, 50, 60, 70, 80}));

    g.doubleClickColumnBorder(1);  // no selection: this column only
    EXPECT_EQ(widths(), (std::vector<int>{64, 40, 50, 60, 70, 80}));

    grid.SelectRange(CGXRange().SetCols(4, 6));
    grid.HideCols(6, 6);
    g.doubleClickColumnBorder(4);  // inside the selection: every selected column
    EXPECT_EQ(widths(), (std::vector<int>{64, 40, 50, 64, 64, 80}));
    EXPECT_FALSE(grid.IsColHidden(6));

    grid.ClearSelection();
    grid.SelectRange(CGXRange().SetTable());
    g.doubleClickColumnBorder(2);  // the whole table selected
    EXPECT_EQ(widths(), (std::vector<int>{64, 40, 50, 64, 64, 80}));
    s.ok();
  });
}

// Check boxes: a click or the space bar toggles "1" and "0"; read-only
// and static cells stay.
class CheckGrid : public CGXGridWnd {
 public:
  std::vector<std::string>* events = nullptr;
  void OnClickedButtonRowCol(ROWCOL r, ROWCOL c) override {
    events->push_back("button " + std::to_string(r) + " " + std::to_string(c) + " " +
                      std::string(GetValueRowCol(r, c)));
  }
};

TEST(GridCheckBox, ClickAndSpaceToggleTheValue) {
  CheckGrid grid;
  GridDialog dialog(&grid);
  grid.events = &dialog.events;
  dialog.setUp = [](GridDialog& d) {
    CGXGridWnd& g = *d.m_grid;
    g.SetRowCount(3);
    g.SetColCount(2);
    g.GetParam()->SetLockReadOnly(FALSE);
    g.SetStyleRange(CGXRange().SetCols(1), CGXStyle().SetControl(GX_IDS_CTRL_CHECKBOX3D).SetValue(0L));
    g.SetStyleRange(CGXRange().SetCols(2), CGXStyle().SetControl(GX_IDS_CTRL_STATIC).SetReadOnly(TRUE));
    g.SetStyleRange(CGXRange(3, 1), CGXStyle().SetReadOnly(TRUE));
    g.GetParam()->SetLockReadOnly(TRUE);
  };
  RunGridDialog(dialog, [](DialogSession& s) {
    GridSession g(s, IDC_GRID);
    g.clickCell(2, 1);
    EXPECT_EQ(g.cellText(2, 1), "1");
    g.clickCell(2, 1);
    EXPECT_EQ(g.cellText(2, 1), "0");
    g.key(VK_SPACE);  // the clicked cell is the current cell
    EXPECT_EQ(g.cellText(2, 1), "1");
    g.clickCell(3, 1);  // read-only
    EXPECT_EQ(g.cellText(3, 1), "0");
    g.clickCell(1, 2);  // static text
    EXPECT_EQ(g.cellText(1, 2), "");
    EXPECT_TRUE(g.grid()->IsModified());
    s.ok();
  });
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"button 2 1 1", "button 2 1 0", "button 2 1 1"}));
}

}  // namespace
