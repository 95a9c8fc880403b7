// Grids in a tab window on a wizard page: the session reaches the current
// tab's grid through the sheet, a double click posts to the page, and Tab
// leaves the tab window for the page's next control.
#include <afxdlgs.h>
#include <gtest/gtest.h>

#include <memory>

#include "gridtestdlg.h"

using winplat::DialogSession;
using winplat::GridSession;

namespace {

constexpr UINT IDD_PREVIEW_PAGE = 610;
constexpr UINT UM_CELL = WM_USER + 1;
enum { IDC_BEGIN = 1009, IDC_TABGRID = 1019, IDC_SHEETNAME = 1010, IDC_TRANSPOSE = 1051 };

// The order of the controls is the tab order the second half of the test relies on: IDC_BEGIN, the
// tab window, IDC_SHEETNAME.
AfxDialogRegistrar previewPage(IDD_PREVIEW_PAGE,
                               AfxDialogTemplate{"Vorschau", WS_CHILD | WS_CAPTION, 0, 0, 300, 200,
                                                 {afxdlg::EditText(IDC_BEGIN, 5, 5, 40, 12),
                                                  afxdlg::Control("TabGrid", IDC_TABGRID, "GXWND", WS_BORDER, 5, 25,
                                                                  280, 120),
                                                  afxdlg::EditText(IDC_SHEETNAME, 5, 150, 60, 12),
                                                  afxdlg::AutoCheckBox("&Transponieren", IDC_TRANSPOSE, 80, 150, 80,
                                                                       10)}});

// The preview's grid: a double click posts the cell to the page; Tab asks
// the sheet (grid, tab window, page, sheet) for the control after the tab
// window.
class PreviewGrid : public CGXGridWnd {
 public:
  // The page that receives UM_CELL; not owned, and set before the first double click.
  CWnd* owner = nullptr;
  BOOL OnLButtonDblClkRowCol(ROWCOL r, ROWCOL c, UINT, CPoint) override {
    // Row 0 and column 0 are the headers and post nothing. Posting lets the grid finish its mouse
    // handling before the page reacts.
    if (r > 0 && c > 0) owner->PostMessage(UM_CELL, r, static_cast<LPARAM>(c));
    return TRUE;
  }
  BOOL ProcessKeys(CWnd* pSender, UINT nMessage, UINT nChar, UINT nRepCnt, UINT flags) override {
    if (nMessage == WM_KEYDOWN && nChar == VK_TAB) {
      CWnd* sheet = GetParent()->GetParent()->GetParent();
      // The search starts at the tab window, not at the grid, so the other panes are never
      // candidates. GetKeyState is negative while Shift is down, which turns the search backwards.
      CWnd* next = sheet->GetNextDlgTabItem(GetParent(), GetKeyState(VK_SHIFT) < 0);
      if (next != nullptr) next->SetFocus();
      // Tab is consumed even when no control was found, so it never moves the current cell as the
      // base class would.
      return TRUE;
    }
    return CGXGridWnd::ProcessKeys(pSender, nMessage, nChar, nRepCnt, flags);
  }
};

class PreviewPage : public CPropertyPage {
 public:
  PreviewPage() : CPropertyPage(IDD_PREVIEW_PAGE) {}
  CGXTabWnd tabs{RUNTIME_CLASS(CGXTabBeam)};
  // Owns the grids, while tabs is handed raw pointers. Declared after tabs, so the grids are
  // destroyed first.
  std::vector<std::unique_ptr<PreviewGrid>> grids;
  std::vector<std::string> events;

  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    // Must come before the loop: the tab window is the parent of each grid and gives the size for
    // it.
    tabs.SubclassDlgItem(IDC_TABGRID, this);
    for (const char* name : {"Tabelle1", "Tabelle2"}) {
      auto g = std::make_unique<PreviewGrid>();
      g->owner = this;
      CRect rect;
      tabs.GetClientRect(&rect);
      g->Create(WS_CHILD | WS_VISIBLE, rect, &tabs, tabs.GetNextID());
      tabs.AttachWnd(g.get(), name);
      g->Initialize();
      g->SetRowCount(4);
      g->SetColCount(3);
      g->SetReadOnly(TRUE);
      // Moving the unique_ptr leaves the grid where it is, so the pointer given to AttachWnd stays
      // valid.
      grids.push_back(std::move(g));
    }
    // Tab indexes start at 0, so this shows "Tabelle2" and the script's first double click reports
    // tab 1.
    tabs.SwitchTab(1);
    return TRUE;
  }
  // The tab is read when the message is handled, not when it was posted. A double click on row 3,
  // column 2 of the second tab records "cell 3 2 tab 1".
  afx_msg LRESULT OnCell(WPARAM r, LPARAM c) {
    events.push_back("cell " + std::to_string(r) + " " + std::to_string(c) + " tab " +
                     std::to_string(tabs.GetBeam().GetCurSel()));
    return 0;
  }
  // -1 permits a switch made by the user, while 0 would refuse it and leave the script's "tab 0"
  // without effect.
  afx_msg LRESULT OnCanSwitch(WPARAM, LPARAM) { return -1; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PreviewPage, CPropertyPage)
ON_MESSAGE(UM_CELL, OnCell)
ON_MESSAGE(WM_GX_CANACTIVATETAB, OnCanSwitch)
END_MESSAGE_MAP()

TEST(GridOnWizardPage, TabWindowGridsThroughTheSheet) {
  PreviewPage page;
  CPropertySheet sheet("Assistent");
  sheet.AddPage(&page);
  sheet.SetWizardMode();
  std::string error;
  // Has to precede the parsing, which queues the script for the next modal dialog.
  winplat::ClearDialogScripts();
  ASSERT_TRUE(winplat::ParseDialogScript("grid 1019 dblclick 3 2\n"
                                         "grid 1019 tab 0\n"
                                         "grid 1019 dblclick 2 3\n"
                                         "cancel\n",
                                         &error))
      << error;
  winplat::ClearDialogLog();
  sheet.DoModal();
  EXPECT_EQ(page.events, (std::vector<std::string>{"cell 3 2 tab 1", "cell 2 3 tab 0"}));
  EXPECT_EQ(winplat::DialogLog().back().scriptError, "");

  PreviewPage again;
  CPropertySheet sheet2("Assistent");
  sheet2.AddPage(&again);
  sheet2.SetWizardMode();
  winplat::PushDialogScript([](DialogSession& s) {
    GridSession g(s, IDC_TABGRID);
    g.clickCell(1, 1);
    g.key(VK_TAB);
    EXPECT_EQ(s.focusId(), IDC_SHEETNAME);
    // Sent through the grid's session again, so the search counts from the tab window and ends at
    // IDC_BEGIN.
    g.key(VK_TAB, true);
    EXPECT_EQ(s.focusId(), IDC_BEGIN);
    s.cancel();
  });
  sheet2.DoModal();
  EXPECT_EQ(winplat::DialogLog().back().scriptError, "");
}

}  // namespace
