// The grid base: its settings, multi-row ticking, Tab hand-off and column
// resizing, driven through the headless grid as a user would.
#include "gridfixture.h"

#include <host/hostdata.h>

namespace {

using namespace gridtest;
using winplat::DialogSession;
using winplat::GridSession;
using xls::ToGridExportChannels;

// Drives a channel grid through headless mouse and keyboard input and checks its settings,
// ticking, focus changes and column resizing. The application object and the registered dialog
// template are static, so they exist before a test opens a dialog. Each test fills the grid with
// TenChannels, which leaves nothing ticked and the modified flag at 0, so later ticks and a raised
// flag come from the simulated input. Selected rows and ticked rows are separate states: a click
// on a check box may use the selection but must not destroy it.
CWinApp theApp("Gittertest");

// The order of the controls is the Tab order: edit field, grid, "Alle", OK. The Tab test depends
// on the grid standing between the first and the third.
AfxDialogRegistrar gridTemplate(kGridDialog,
                                AfxDialogTemplate{"Gitter", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 360, 200,
                                                  {afxdlg::EditText(kEditBefore, 10, 5, 100, 12),
                                                   afxdlg::Control("Custom1", kGrid, "GXWND", WS_TABSTOP | WS_BORDER,
                                                                   10, 20, 345, 120),
                                                   afxdlg::PushButton("Alle", kButtonAfter, 10, 150, 50, 14),
                                                   afxdlg::DefPushButton("OK", IDOK, 300, 150, 50, 14)}});

// Ten listed channels, all shown in the channel grid, none ticked.
void TenChannels(ToGridExportChannels& grid) {
  // Channel ki gets i values, so k3 stands in row 3 with length 3 and every row can be told apart.
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "k" + std::to_string(i);
    const LONG c = lChnCreate(name.c_str(), i, 1, 0);
    for (LONG r = 1; r <= i; ++r) ChnValueSet(c, r, r);
  }
  xls::ToVorlanChannelList list;
  grid.ChannelsFill(list, {});
  // Filling raises the flag, so it is lowered again; otherwise the tests could not tell a user's
  // change from the fill.
  grid.m_bModified = 0;
}

std::vector<int> Ticked(GridSession& g) {
  std::vector<int> rows;
  for (ROWCOL r = 1; r <= g.rowCount(); ++r)
    if (g.cellText(r, 1) == "1") rows.push_back(static_cast<int>(r));
  return rows;
}

using ExpGrid = GridTest;

TEST_F(ExpGrid, SettingsOfEveryExportGrid) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = TenChannels;
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    CGXGridParam* p = dialog.grid.GetParam();
    // Ends the test body on null, as the pointer is dereferenced from here on.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->IsEnableTrackColWidth(), 378);
    EXPECT_EQ(p->IsEnableTrackRowHeight(), 0);
    EXPECT_EQ(p->GetMinTrackColWidth(), 10);
    EXPECT_FALSE(p->IsEnableMoveRows());
    EXPECT_FALSE(p->IsEnableMoveCols());
    EXPECT_EQ(p->GetEnableSelection(), 49);
    EXPECT_EQ(p->GetEnterKeyAction(), 3);
    EXPECT_EQ(dialog.grid.GetScrollBarMode(GX_SBAR_HORZ), 10);
    EXPECT_EQ(dialog.grid.GetScrollBarMode(GX_SBAR_VERT), 10);
    // Tests the run-time type of the installed resize handler; a missing handler fails too, since
    // the cast of null gives null.
    EXPECT_NE(dynamic_cast<xls::ToGridUserResizeCellsImp*>(dialog.grid.m_pUserResizeCellsImp), nullptr);
    // Column 2 stands for the read-only text cells, column 1 for the check boxes, which must stay
    // writable to be ticked.
    const winplat::GridCellStyle text = g.cellStyle(3, 2);
    EXPECT_TRUE(text.readOnly);
    EXPECT_FALSE(text.bold);
    EXPECT_EQ(text.verticalAlignment, static_cast<DWORD>(DT_VCENTER));
    EXPECT_EQ(text.control, 52513);
    const winplat::GridCellStyle check = g.cellStyle(3, 1);
    EXPECT_FALSE(check.readOnly);
    EXPECT_EQ(check.control, 52523);
    EXPECT_EQ(check.horizontalAlignment, static_cast<DWORD>(DT_CENTER));
  });
}

TEST_F(ExpGrid, TickingOneCheckBoxOfASelectionTicksEverySelectedRow) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = TenChannels;
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    g.selectRows(2, 5);
    g.clickCell(3, 1);
    EXPECT_EQ(Ticked(g), (std::vector<int>{2, 3, 4, 5}));
    // The click must leave the selection as one range of rows 2 to 5, because the next click needs
    // it to clear all four together.
    const std::vector<CGXRange> sel = g.selection();
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_TRUE(sel[0].IsRows());
    EXPECT_EQ(sel[0].top, 2u);
    EXPECT_EQ(sel[0].bottom, 5u);
    EXPECT_EQ(dialog.grid.m_bModified, 1);

    g.clickCell(4, 1);  // cleared in all of them again
    EXPECT_TRUE(Ticked(g).empty());

    g.clickCell(8, 1);  // outside the selection: only that row
    EXPECT_EQ(Ticked(g), (std::vector<int>{8}));
  });
}

TEST_F(ExpGrid, CtrlAddsRowsToTheSelectionThatTicksTogether) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = TenChannels;
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    g.clickRowHeader(2);
    // The last argument holds Ctrl, which adds the row instead of starting a new selection. The
    // result is three separate rows, and the rows between them must stay unticked.
    g.clickRowHeader(6, false, true);
    g.clickRowHeader(9, false, true);
    g.clickCell(6, 1);
    EXPECT_EQ(Ticked(g), (std::vector<int>{2, 6, 9}));
  });
}

TEST_F(ExpGrid, SpaceTogglesTheCurrentCheckBox) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = TenChannels;
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    g.clickCell(4, 2);  // a text cell: current, nothing ticked
    EXPECT_TRUE(Ticked(g).empty());
    // Moves from column 2 to the check box in column 1. The position is asserted as row, then
    // column, because the space key acts on the current cell.
    g.key(VK_LEFT);
    ASSERT_EQ(g.currentCell(), (std::pair<ROWCOL, ROWCOL>{4, 1}));
    g.key(VK_SPACE);
    EXPECT_EQ(Ticked(g), (std::vector<int>{4}));
    EXPECT_EQ(dialog.grid.m_bModified, 1);
    g.key(VK_SPACE);
    EXPECT_TRUE(Ticked(g).empty());
  });
}

TEST_F(ExpGrid, TextCellsCannotBeEdited) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = TenChannels;
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    // A double click and a typed letter are the usual ways into editing; neither may change the
    // text or raise the flag.
    g.doubleClickCell(2, 2);
    g.key('X');
    EXPECT_EQ(g.cellText(2, 2), "k2");
    EXPECT_EQ(dialog.grid.m_bModified, 0);
  });
}

TEST_F(ExpGrid, TabLeavesTheGridForTheNextOrPreviousControl) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = TenChannels;
  RunGrid(dialog, [&](DialogSession& s, GridSession& g) {
    g.clickCell(3, 2);
    g.key(VK_TAB);
    EXPECT_EQ(s.focusId(), kButtonAfter);
    EXPECT_EQ(g.currentCell(), (std::pair<ROWCOL, ROWCOL>{3, 2}));  // Tab never moves the current cell
    // The key is sent to the grid, so Shift+Tab leads to the control before the grid, although the
    // previous Tab had put the focus on the button after it.
    g.key(VK_TAB, true);
    EXPECT_EQ(s.focusId(), kEditBefore);
    EXPECT_EQ(g.currentCell(), (std::pair<ROWCOL, ROWCOL>{3, 2}));
  });
}

TEST_F(ExpGrid, ColumnsAreDraggedNoNarrowerThanTenPixels) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = TenChannels;
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    struct Case {
      ROWCOL col;
      int drag;
      int width;
    };
    // Widths 3 and 0 are raised to the minimum of 10. Column 3 starts at 50, so dragging it to 51
    // is a one-pixel move and is ignored. The cases run in order: column 2 goes from 100 to 160
    // and then to 60.
    const Case cases[] = {{2, 160, 160}, {2, 60, 60}, {4, 3, 10}, {5, 0, 10}, {3, 51, 50}};  // 1 pixel: no change
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.col) + " to " + std::to_string(c.drag));
      g.dragColumnBorder(c.col, c.drag);
      EXPECT_EQ(g.colWidth(c.col), c.width);
      // Dragging to 0 could otherwise hide a column; the minimum width keeps it visible.
      EXPECT_FALSE(dialog.grid.IsColHidden(c.col));
    }
    // The double click discards the dragged width of 60 in favour of the grid's default.
    g.doubleClickColumnBorder(2);
    EXPECT_EQ(g.colWidth(2), dialog.grid.GetDefaultColWidth());
  });
}

TEST_F(ExpGrid, RowHeightsCannotBeDragged) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = TenChannels;
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    const int height = g.rowHeight(2);
    // Column 0 is the row header, and the point taken is the middle of its last pixel line, on the
    // border below row 2.
    CRect cell = dialog.grid.CalcRectFromRowCol(2, 0);
    const CPoint border((cell.left + cell.right) / 2, cell.bottom - 1);
    // Press, move and release are sent straight to the grid as a full drag of 40 pixels down; the
    // height must not follow.
    dialog.grid.DoLButtonDown(MK_LBUTTON, border);
    dialog.grid.DoMouseMove(MK_LBUTTON, CPoint(border.x, border.y + 40));
    dialog.grid.DoLButtonUp(0, CPoint(border.x, border.y + 40));
    EXPECT_EQ(g.rowHeight(2), height);
  });
}

TEST_F(ExpGrid, ASelectionOfWholeColumnsIsResizedTogether) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = TenChannels;
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    // The export grids select whole rows only; select columns as the
    // program may.
    dialog.grid.SelectRange(CGXRange().SetCols(3, 4));
    // Only column 3 is dragged, but column 4 is selected with it and takes the same width. Column
    // 5 is outside the selection and stays at 182.
    g.dragColumnBorder(3, 90);
    EXPECT_EQ(g.colWidth(3), 90);
    EXPECT_EQ(g.colWidth(4), 90);
    EXPECT_EQ(g.colWidth(5), 182);
    g.doubleClickColumnBorder(4);  // the selected columns go back to the default width
    EXPECT_EQ(g.colWidth(3), dialog.grid.GetDefaultColWidth());
    EXPECT_EQ(g.colWidth(4), dialog.grid.GetDefaultColWidth());
    EXPECT_EQ(g.colWidth(5), 182);

    // Removes the column range first, so that the whole table is the only selection when the
    // border is dragged.
    dialog.grid.ClearSelection();
    dialog.grid.SelectRange(CGXRange().SetTable());
    g.dragColumnBorder(5, 120);  // the whole table: the default width changes
    EXPECT_EQ(dialog.grid.GetDefaultColWidth(), 120);
  });
}

TEST_F(ExpGrid, ADoubleClickBesideHiddenColumnsShowsThemAgain) {
  GridDialog<ToGridExportChannels> dialog;
  dialog.fill = TenChannels;
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    dialog.grid.HideCols(3, 4);
    ASSERT_EQ(g.colWidth(3), 0);
    // With columns 3 and 4 hidden, the border of column 2 adjoins the hidden run. The double click
    // restores their former 50 each and leaves column 2 at 100 instead of resetting it.
    g.doubleClickColumnBorder(2);
    EXPECT_EQ(g.colWidth(3), 50);
    EXPECT_EQ(g.colWidth(4), 50);
    EXPECT_EQ(g.colWidth(2), 100);
  });
}

// A channel grid whose fourth column cannot be tracked.
class FourthColumnFixed : public ToGridExportChannels {
 public:
  // Refuses column 4 only; the other columns keep the answer of the base grid.
  BOOL OnTrackColWidth(ROWCOL nCol) override { return nCol == 4 ? FALSE : ToGridExportChannels::OnTrackColWidth(nCol); }
};

TEST_F(ExpGrid, AHiddenRunComesBackOnlyAsFarAsItsColumnsCanBeTracked) {
  GridDialog<FourthColumnFixed> dialog;
  dialog.fill = [](FourthColumnFixed& grid) { TenChannels(grid); };
  RunGrid(dialog, [&](DialogSession&, GridSession& g) {
    // The run 3 to 5 is restored from the left and ends at the first column that refuses tracking:
    // 3 returns with 50, 4 refuses, and 5 stays hidden although it could be tracked itself.
    dialog.grid.HideCols(3, 5);
    g.doubleClickColumnBorder(2);
    EXPECT_EQ(g.colWidth(3), 50);
    EXPECT_EQ(g.colWidth(4), 0);
    EXPECT_EQ(g.colWidth(5), 0);
  });
}

}  // namespace
