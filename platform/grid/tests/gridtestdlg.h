// A dialog with two grids (custom controls of class "GXWND"), an edit
// before and a button after them, for the grid tests.
#pragma once

#include <afxwin.h>
#include <gxall.h>

#include <functional>
#include <string>
#include <vector>

#include "winplat/gridscript.h"

namespace gridtest {

constexpr UINT IDD_GRIDS = 600;
enum { IDC_EDIT = 1001, IDC_GRID = 1002, IDC_GRID2 = 1003, IDC_BUTTON = 1004, IDC_TABS = 1005 };

// A dialog whose grids are set up by a function given to it; it records
// the messages it gets from them.
class GridDialog : public CDialog {
 public:
  explicit GridDialog(CGXGridWnd* grid, CGXGridWnd* grid2 = nullptr) : CDialog(IDD_GRIDS), m_grid(grid), m_grid2(grid2) {}
  std::function<void(GridDialog&)> setUp;
  std::vector<std::string> events;

  BOOL OnInitDialog() override;

  CGXGridWnd* m_grid;
  CGXGridWnd* m_grid2;
};

// Runs the dialog with the script; the result of DoModal.
INT_PTR RunGridDialog(GridDialog& dialog, winplat::DialogScript script);

}  // namespace gridtest
