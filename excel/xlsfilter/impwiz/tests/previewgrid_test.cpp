// The preview grid of one worksheet: the cache's display texts, the shaded
// cells before the begin cell, the begin cell set by a double click.
#include "assigntestutil.h"
#include "xlsassignres.h"
#include "xlspreviewgrid.h"

namespace {

using assigntest::AssignFixture;
using winplat::DialogSession;
using winplat::GridSession;

// Scripted sessions drive the preview grid inside a small host dialog. A test sets up the host,
// and Show queues the script and runs the dialog modally, so the script works on a live grid. It
// reads cells through GridSession and the begin cell through host.grid. Row 0 and column 0 are the
// headers, so sheet cells count from 1. The begin cells the grid reports are collected in the host
// and can be compared after the dialog has closed.
constexpr int kGridId = 2001;

// A dialog that holds one preview grid and keeps the begin cells the grid
// asks for.
class PreviewHost : public CDialog {
 public:
  PreviewHost() : CDialog(135) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    grid.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 600, 400), this, kGridId);
    grid.GridInitialize();
    grid.OwnerPageSet(this);
    grid.SheetNumberSet(sheet);
    return TRUE;
  }
  // The row travels in WPARAM and the column in LPARAM, so a double click on row 5, column 2 is
  // kept as {5, 2}.
  afx_msg LRESULT OnBeginCellSet(WPARAM row, LPARAM col) {
    beginCells.emplace_back(static_cast<int>(row), static_cast<int>(col));
    return 0;
  }
  // Read once in OnInitDialog, so a test must change it before Show.
  int32_t sheet = 1;
  xls::ToGridWnd grid;
  std::vector<std::pair<int, int>> beginCells;

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PreviewHost, CDialog)
  ON_MESSAGE(xls::UM_BEGINCELLSET, OnBeginCellSet)
END_MESSAGE_MAP()

class PreviewGrid : public AssignFixture {
 protected:
  void Show(PreviewHost& host, std::function<void(DialogSession&)> script) {
    xls::AssignResourcesRegister();
    winplat::PushDialogScript([&](DialogSession& s) {
      script(s);
      // A script that leaves the dialog open would keep DoModal from returning, so it is cancelled
      // here.
      if (s.isOpen()) s.cancel();
    });
    host.DoModal();
  }
};

TEST_F(PreviewGrid, ShowsTheSheetAndShadesTheCellsBeforeTheBeginCell) {
  ASSIGN_NEED_WORKBOOK();
  PreviewHost host;
  Show(host, [&](DialogSession& s) {
    GridSession g(s, kGridId);
    EXPECT_EQ(g.rowCount(), 30u);
    EXPECT_EQ(g.colCount(), 6u);
    EXPECT_EQ(g.cellText(1, 5), "next value is null");
    // With the begin cell at (3, 3), a cell is shaded when its row or its column is below 3: (2,
    // 4) lies above it, (4, 2) to its left.
    host.grid.BeginCellMark(3, 3);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(g.cellStyle(2, 4).interior, face);
    EXPECT_EQ(g.cellStyle(4, 2).interior, face);
    EXPECT_NE(g.cellStyle(3, 3).interior, face);
    EXPECT_NE(g.cellStyle(10, 6).interior, face);
  });
}

TEST_F(PreviewGrid, DoubleClickOnACellMakesItTheBeginCellHeadersChangeNothing) {
  ASSIGN_NEED_WORKBOOK();
  PreviewHost host;
  Show(host, [&](DialogSession& s) {
    GridSession g(s, kGridId);
    g.doubleClickCell(0, 3);
    g.doubleClickCell(4, 0);
    EXPECT_EQ(host.grid.BeginRowGet(), 1);
    EXPECT_EQ(host.grid.BeginColumnGet(), 1);
    g.doubleClickCell(5, 2);
    EXPECT_EQ(host.grid.BeginRowGet(), 5);
    EXPECT_EQ(host.grid.BeginColumnGet(), 2);
  });
  // A single entry shows that the two header clicks sent no message either.
  EXPECT_EQ(host.beginCells, (std::vector<std::pair<int, int>>{{5, 2}}));
}

TEST_F(PreviewGrid, WithoutASheetTheGridIsEmpty) {
  ASSIGN_NEED_WORKBOOK();
  PreviewHost host;
  host.sheet = -1;
  Show(host, [&](DialogSession& s) {
    GridSession g(s, kGridId);
    EXPECT_EQ(g.rowCount(), 0u);
    EXPECT_EQ(g.colCount(), 0u);
  });
}

TEST_F(PreviewGrid, OnlyTheHeaderColumnCannotBeWidened) {
  ASSIGN_NEED_WORKBOOK();
  PreviewHost host;
  Show(host, [&](DialogSession& s) {
    GridSession g(s, kGridId);
    const int header = g.colWidth(0);
    g.dragColumnBorder(0, header + 40);
    EXPECT_EQ(g.colWidth(0), header);
    g.dragColumnBorder(2, 150);
    EXPECT_EQ(g.colWidth(2), 150);
  });
}

}  // namespace
