// The assignment grid on its own: counts without a source, the selection
// notifications, fitting columns to their texts and the right button.
#include "assigntestutil.h"
#include "xlsassignres.h"
#include "xlslastgrid.h"

namespace {

using assigntest::AssignFixture;
using winplat::DialogSession;
using winplat::GridSession;

// OnNotify compares the sender with this id, so that only notifications from the grid are counted.
constexpr int kGridId = 2002;

// A dialog holding one assignment grid; it counts the grid's notifications.
class GridHost : public CDialog {
 public:
  GridHost() : CDialog(135) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    grid.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 600, 400), this, kGridId);
    grid.GridInitialize();
    // The grid gets a pointer to step. Members are destroyed in reverse order, and step is
    // declared before grid, so it outlives the grid that refers to it.
    if (withSource) grid.DataSourceSet(&xls::ToCashDBSingleton::CashDBGet(), &step, area, 0, step.columnWidths);
    return TRUE;
  }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->idFrom == static_cast<UINT_PTR>(kGridId)) {
      if (hdr->code == xls::GN_SELCHANGED) ++selChanged;
      if (hdr->code == xls::GN_RCLICK) ++rightClicks;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
  }

  bool withSource = true;
  xls::ToStep2Description step;
  // Six columns and thirty rows, which must agree with step.Reset(6, 30) in Show.
  xls::ToImportArea area{1, 1, 6, 30};
  xls::ToLastGridWnd grid;
  int selChanged = 0;
  int rightClicks = 0;
};

class LastGrid : public AssignFixture {
 protected:
  void Show(GridHost& host, std::function<void(DialogSession&)> script) {
    // Resources, step and script must all be ready before DoModal, since OnInitDialog already
    // hands step to the grid. Capturing script by reference works because DoModal returns before
    // Show does.
    xls::AssignResourcesRegister();
    host.step.Reset(6, 30);
    winplat::PushDialogScript([&](DialogSession& s) {
      script(s);
      // Closes the dialog if the script left it open, so that DoModal returns.
      if (s.isOpen()) s.cancel();
    });
    host.DoModal();
  }
};

TEST_F(LastGrid, WithoutASourceTheGridHasNoRowsAndNoColumns) {
  ASSIGN_NEED_WORKBOOK();
  GridHost host;
  host.withSource = false;
  Show(host, [](DialogSession& s) {
    GridSession g(s, kGridId);
    EXPECT_EQ(g.rowCount(), 0u);
    EXPECT_EQ(g.colCount(), 0u);
  });
}

TEST_F(LastGrid, OnlyAChangedSelectionIsReported) {
  ASSIGN_NEED_WORKBOOK();
  GridHost host;
  Show(host, [&](DialogSession& s) {
    GridSession g(s, kGridId);
    g.clickRowHeader(3);
    // One click may report more than once, so the count is remembered and later compared, not
    // fixed to 1. The same row again must add nothing, another row must add at least one.
    const int first = host.selChanged;
    EXPECT_GE(first, 1);
    g.clickRowHeader(3);
    EXPECT_EQ(host.selChanged, first);
    g.clickRowHeader(4);
    EXPECT_GT(host.selChanged, first);
  });
}

TEST_F(LastGrid, RightButtonIsReportedAndSelectsNothing) {
  ASSIGN_NEED_WORKBOOK();
  GridHost host;
  Show(host, [&](DialogSession& s) {
    GridSession g(s, kGridId);
    g.rightClickCell(0, 2);
    EXPECT_GE(host.rightClicks, 1);
    EXPECT_TRUE(g.selection().empty());
  });
}

TEST_F(LastGrid, ColumnsAreWidenedToTheirTextsNeverNarrowed) {
  ASSIGN_NEED_WORKBOOK();
  GridHost host;
  Show(host, [&](DialogSession& s) {
    GridSession g(s, kGridId);
    const int cw = host.grid.CharWidthGet();
    // With a character width of 0 the width check at the end would hold for whatever the grid did.
    ASSERT_GT(cw, 0);
    // Column A holds short numbers: its width stays.
    const int before = g.colWidth(1);
    host.grid.ColumnFit(1);
    EXPECT_EQ(g.colWidth(1), before);
    // Column E holds "next value is null" (18 characters).
    host.grid.ColumnFit(5);
    // The 18 characters need one more character width as margin, hence at least 19 times cw.
    EXPECT_GE(g.colWidth(5), 19 * cw);
  });
}

}  // namespace
