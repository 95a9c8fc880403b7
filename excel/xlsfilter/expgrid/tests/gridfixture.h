// A dialog that holds one export grid over a "GXWND" custom control, with
// an edit before it and a button after it in tab order, run modally with a
// script that drives the grid as a user would.
#pragma once

#include "xlsexpgrids.h"
#include "xlsvars.h"

#include <afxcmn.h>
#include <hostsim/host.h>
#include <winplat/dialogscript.h>
#include <winplat/gridscript.h>

#include <gtest/gtest.h>

#include <functional>

namespace gridtest {

constexpr UINT kGridDialog = 9301;
constexpr int kEditBefore = 1001;
constexpr int kGrid = 1015;
constexpr int kButtonAfter = 1416;

template <typename TGrid>
class GridDialog : public CDialog {
 public:
  GridDialog() : CDialog(kGridDialog) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    grid.SubclassDlgItem(kGrid, this);
    grid.Initialize();
    if (fill) fill(grid);
    return TRUE;
  }

  TGrid grid;
  std::function<void(TGrid&)> fill;
};

// Runs the dialog with the script; the script's failures (a step a user
// could not do) fail the test.
template <typename TGrid>
void RunGrid(GridDialog<TGrid>& dialog, const std::function<void(winplat::DialogSession&, winplat::GridSession&)>& script) {
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    winplat::GridSession g(s, kGrid);
    script(s, g);
  });
  dialog.DoModal();
  ASSERT_FALSE(winplat::DialogLog().empty());
  EXPECT_EQ(winplat::DialogLog().back().scriptError, "");
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    xls::KelVariablesInit();
    winplat::ClearDialogScripts();
  }
  void TearDown() override { xls::KelVariablesExit(); }
};

}  // namespace gridtest
