// The tab window: grids attached as tabs, switched by the program and by
// the user (whom the parent may refuse), removed, and read through a
// session of the tab window.
#include <gtest/gtest.h>

#include <memory>

#include "gridtestdlg.h"

using gridtest::GridDialog;
using gridtest::IDC_TABS;
using gridtest::RunGridDialog;
using winplat::DialogSession;
using winplat::GridSession;

namespace {

// A sheet preview: one value per grid, and a record of activations and
// focus.
class SheetGrid : public CGXGridWnd {
 public:
  std::string name;
  std::vector<std::string>* events = nullptr;
  BOOL GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, GXModifyType mt, int nType) override {
    if (nRow == 0 || nCol == 0) return CGXGridWnd::GetStyleRowCol(nRow, nCol, style, mt, nType);
    style.SetValue(name.c_str());
    return TRUE;
  }
  afx_msg LRESULT OnActivated(WPARAM active, LPARAM) {
    events->push_back(name + (active ? " shown" : " hidden"));
    return 0;
  }
  afx_msg void OnSetFocus(CWnd* old) {
    events->push_back(name + " focus");
    CGXGridWnd::OnSetFocus(old);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SheetGrid, CGXGridWnd)
ON_MESSAGE(WM_GX_TABACTIVATED, OnActivated)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

class TabDialog : public GridDialog {
 public:
  TabDialog() : GridDialog(nullptr) {}
  CGXTabWnd tabs{RUNTIME_CLASS(CGXTabBeam)};
  std::vector<std::unique_ptr<SheetGrid>> grids;
  LRESULT switchAnswer = -1;

  void AddSheet(const char* label) {
    auto g = std::make_unique<SheetGrid>();
    g->name = label;
    g->events = &events;
    CRect rect;
    GetDlgItem(IDC_TABS)->GetClientRect(&rect);
    UINT id = tabs.GetNextID();
    ASSERT_TRUE(g->Create(WS_CHILD | WS_VISIBLE, rect, &tabs, id));
    tabs.AttachWnd(g.get(), label);
    g->Initialize();
    g->SetRowCount(2);
    g->SetColCount(2);
    grids.push_back(std::move(g));
    tabs.SwitchTab(static_cast<int>(grids.size()) - 1);
  }

  afx_msg LRESULT OnCanSwitch(WPARAM, LPARAM) { return switchAnswer; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TabDialog, GridDialog)
ON_MESSAGE(WM_GX_CANACTIVATETAB, OnCanSwitch)
END_MESSAGE_MAP()

TEST(GridTabs, TabsAttachSwitchAndGo) {
  TabDialog dialog;
  dialog.setUp = [](GridDialog& d) {
    auto& t = static_cast<TabDialog&>(d);
    ASSERT_TRUE(t.tabs.SubclassDlgItem(IDC_TABS, &t));
    t.AddSheet("Tabelle1");
    t.AddSheet("Daten");
    t.AddSheet("Tabelle3");
  };
  RunGridDialog(dialog, [&dialog](DialogSession& s) {
    GridSession tabs(s, IDC_TABS);
    EXPECT_EQ(tabs.tabCount(), 3);
    EXPECT_EQ(tabs.tabLabel(1), "Daten");
    EXPECT_EQ(tabs.currentTab(), 2);
    EXPECT_EQ(tabs.cellText(1, 1), "Tabelle3");  // the current tab's grid
    // Every pane has its own id.
    EXPECT_NE(dialog.grids[0]->GetDlgCtrlID(), dialog.grids[1]->GetDlgCtrlID());
    EXPECT_NE(dialog.grids[1]->GetDlgCtrlID(), dialog.grids[2]->GetDlgCtrlID());
    EXPECT_FALSE(dialog.grids[0]->IsWindowVisible());
    EXPECT_TRUE(dialog.grids[2]->IsWindowVisible());

    dialog.events.clear();
    tabs.switchTab(0);  // the parent answers -1: the switch happens
    EXPECT_EQ(tabs.currentTab(), 0);
    EXPECT_EQ(tabs.cellText(1, 1), "Tabelle1");
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"Tabelle3 hidden", "Tabelle1 shown", "Tabelle1 focus"}));
    dialog.switchAnswer = 0;  // now it refuses
    tabs.switchTab(1);
    EXPECT_EQ(tabs.currentTab(), 0);

    dialog.tabs.RemoveTab(0);
    EXPECT_EQ(tabs.tabCount(), 2);
    EXPECT_EQ(tabs.tabLabel(0), "Daten");
    EXPECT_EQ(dialog.tabs.GetActivePane(), dialog.grids[1].get());
    s.ok();
  });
  std::string error;
  ASSERT_TRUE(winplat::ParseDialogScript("grid 1005 tab 2\n", &error)) << error;
  winplat::ClearDialogScripts();
}

TEST(GridTabs, BeamFontsAndTabWidths) {
  CGXTabWnd tabs;
  CGXTabBeam& beam = tabs.GetBeam();
  LOGFONT lf{};
  ASSERT_GT(beam.m_fontNormal.GetLogFont(&lf), 0);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  ASSERT_GT(beam.m_fontBold.GetLogFont(&lf), 0);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  // The page's replacement: face, character set and pitch of SYSTEM_FONT,
  // the rest kept; widths come from the bold font.
  LOGFONT sys{};
  GetObjectA(GetStockObject(SYSTEM_FONT), sizeof sys, &sys);
  std::memcpy(lf.lfFaceName, sys.lfFaceName, sizeof lf.lfFaceName);
  lf.lfCharSet = sys.lfCharSet;
  lf.lfPitchAndFamily = sys.lfPitchAndFamily;
  beam.m_fontBold.DeleteObject();
  ASSERT_TRUE(beam.m_fontBold.CreateFontIndirect(&lf));
  CGXGridWnd pane;
  tabs.AttachWnd(&pane, "Tabelle1");
  beam.AdjustTabSize(0);
  EXPECT_EQ(beam.GetTab(0).nWidth, 8 * 6 + 12);  // 8 characters of 6 pixels and the margin
  beam.SetTabLabel(0, "Blatt");
  EXPECT_EQ(tabs.GetTabName(0), CString("Blatt"));
  EXPECT_EQ(beam.GetTab(0).nWidth, 5 * 6 + 12);
}

}  // namespace
