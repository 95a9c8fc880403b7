// Selection by header clicks with Shift and Ctrl, a grid vetoing what it
// does not want, the program's own selection, and Tab out of a grid.
#include <gtest/gtest.h>

#include "gridtestdlg.h"

using gridtest::GridDialog;
using gridtest::IDC_BUTTON;
using gridtest::IDC_EDIT;
using gridtest::IDC_GRID;
using gridtest::IDC_GRID2;
using gridtest::RunGridDialog;
using winplat::DialogSession;
using winplat::GridSession;

namespace {

// Whole rows or whole columns, never both, never cells (the policy of the
// import wizard's assignment grid); counts the reported changes.
class RowsOrColsGrid : public CGXGridWnd {
 public:
  int changes = 0;
  BOOL CanChangeSelection(CGXRange* pRange, BOOL, BOOL) override {
    if (pRange == nullptr) return TRUE;
    CRowColArray rows, cols;
    if (pRange->IsRows()) return GetSelectedCols(cols, TRUE, TRUE) == 0 && pRange->right == 0;
    if (pRange->IsCols()) return GetSelectedRows(rows, TRUE, TRUE) == 0 && pRange->bottom == 0;
    return FALSE;
  }
  BOOL CanSelectCurrentCell(BOOL bSelect, ROWCOL, ROWCOL, ROWCOL, ROWCOL) override { return !bSelect; }
  void OnChangedSelection(const CGXRange*, BOOL, BOOL) override { ++changes; }
};

std::vector<ROWCOL> Rows(CGXGridCore* g, BOOL wholeOnly = TRUE) {
  CRowColArray a;
  g->GetSelectedRows(a, wholeOnly, TRUE);
  std::vector<ROWCOL> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(a[i]);
  return out;
}

std::vector<ROWCOL> Cols(CGXGridCore* g) {
  CRowColArray a;
  g->GetSelectedCols(a, TRUE, TRUE);
  std::vector<ROWCOL> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(a[i]);
  return out;
}

TEST(GridSelection, HeaderClicksSelectWhatTheGridAllows) {
  RowsOrColsGrid grid;
  GridDialog dialog(&grid);
  dialog.setUp = [](GridDialog& d) {
    d.m_grid->SetRowCount(6);
    d.m_grid->SetColCount(5);
    d.m_grid->GetParam()->EnableSelection(0x73);
  };
  RunGridDialog(dialog, [&grid](DialogSession& s) {
    GridSession g(s, IDC_GRID);
    g.selectRows(2, 4);  // click, then Shift+click
    EXPECT_EQ(Rows(&grid), (std::vector<ROWCOL>{2, 3, 4}));
    ASSERT_EQ(g.selection().size(), 1u);
    EXPECT_TRUE(g.selection()[0].IsRows());
    int changes = grid.changes;
    g.clickColHeader(1);  // refused while rows are selected
    EXPECT_EQ(Rows(&grid), (std::vector<ROWCOL>{2, 3, 4}));
    EXPECT_EQ(grid.changes, changes);
    g.clickCell(3, 3);  // a plain click on a cell ends the selection; no current cell
    EXPECT_TRUE(g.selection().empty());
    EXPECT_EQ(g.currentCell().first, GX_INVALID);
    g.clickColHeader(3);
    g.clickColHeader(5, false, true);  // Ctrl adds
    EXPECT_EQ(Cols(&grid), (std::vector<ROWCOL>{3, 5}));
    EXPECT_TRUE(Rows(&grid).empty());
    EXPECT_EQ(Rows(&grid, FALSE), (std::vector<ROWCOL>{1, 2, 3, 4, 5, 6}));  // rows with some cell selected
    g.clickRowHeader(1, false, true);  // refused: columns are selected
    EXPECT_EQ(Cols(&grid), (std::vector<ROWCOL>{3, 5}));
    s.ok();
  });
}

TEST(GridSelection, ProgramSelectionAndDeselection) {
  CGXGridWnd grid;
  GridDialog dialog(&grid);
  dialog.setUp = [](GridDialog& d) {
    d.m_grid->SetRowCount(4);
    d.m_grid->SetColCount(3);
  };
  RunGridDialog(dialog, [&grid](DialogSession& s) {
    // A range appended to the list and set to a whole column, rows 0 to the
    // count, counts as a whole column.
    POSITION pos = grid.GetParam()->GetRangeList()->AddTail(new CGXRange);
    grid.SetSelection(pos, 0, 2, 4, 2);
    EXPECT_EQ(Cols(&grid), (std::vector<ROWCOL>{2}));
    grid.SelectRange(CGXRange().SetRows(3, 4));
    EXPECT_EQ(Rows(&grid), (std::vector<ROWCOL>{3, 4}));
    CGXRangeList copy;
    EXPECT_TRUE(grid.CopyRangeList(copy, FALSE));
    EXPECT_EQ(copy.GetCount(), 2);
    grid.SelectRange(CGXRange(0, 0, 4, 3), FALSE);
    EXPECT_TRUE(GridSession(s, IDC_GRID).selection().empty());
    // The current cell counts as selected when asked to.
    grid.SetCurrentCell(2, 1);
    EXPECT_EQ(Rows(&grid), (std::vector<ROWCOL>{2}));
    s.ok();
  });
}

// Tab leaves the grid for the next control of the dialog (Shift+Tab the one
// before); without that override Tab moves the current cell.
class TabOutGrid : public CGXGridWnd {
 public:
  BOOL ProcessKeys(CWnd* pSender, UINT nMessage, UINT nChar, UINT nRepCnt, UINT flags) override {
    if (nMessage == WM_KEYDOWN && nChar == VK_TAB && GetParent() != nullptr) {
      CWnd* next = GetParent()->GetNextDlgTabItem(this, GetKeyState(VK_SHIFT) < 0);
      if (next != nullptr) {
        next->SetFocus();
        return TRUE;
      }
    }
    return CGXGridWnd::ProcessKeys(pSender, nMessage, nChar, nRepCnt, flags);
  }
};

TEST(GridKeys, TabLeavesTheGridOrMovesTheCurrentCell) {
  TabOutGrid grid;
  CGXGridWnd plain;
  GridDialog dialog(&grid, &plain);
  dialog.setUp = [](GridDialog& d) {
    for (CGXGridWnd* g : {d.m_grid, d.m_grid2}) {
      g->SetRowCount(3);
      g->SetColCount(3);
    }
  };
  RunGridDialog(dialog, [](DialogSession& s) {
    GridSession g(s, IDC_GRID);
    g.clickCell(1, 1);
    g.key(VK_TAB);
    EXPECT_EQ(s.focusId(), IDC_GRID2);
    g.key(VK_TAB, true);
    EXPECT_EQ(s.focusId(), IDC_EDIT);
    GridSession other(s, IDC_GRID2);
    other.clickCell(2, 3);
    other.key(VK_TAB);
    EXPECT_EQ(s.focusId(), IDC_GRID2);
    EXPECT_EQ(other.currentCell(), (std::pair<ROWCOL, ROWCOL>{3, 1}));
    other.key(VK_LEFT);  // at the first column already
    EXPECT_EQ(other.currentCell(), (std::pair<ROWCOL, ROWCOL>{3, 1}));
    other.key(VK_UP);
    EXPECT_EQ(other.currentCell(), (std::pair<ROWCOL, ROWCOL>{2, 1}));
    EXPECT_NE(s.focusId(), IDC_BUTTON);
    s.ok();
  });
}

}  // namespace
