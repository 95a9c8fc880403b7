/*
 * Registers the dialog template shared by the grid tests and runs it under a script. RunGridDialog
 * queues the script and starts DoModal; OnInitDialog then attaches the caller's grid objects to
 * the template's controls before setUp fills them.
 */
#include "gridtestdlg.h"

namespace gridtest {

// 300 x 200 dialog units; the grids are 200 x 100 units (300 x 162 pixels).
static AfxDialogRegistrar gridTemplate(
    IDD_GRIDS, AfxDialogTemplate{"Tabellen", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 300, 260,
                                 {afxdlg::EditText(IDC_EDIT, 5, 5, 60, 14),
                                  afxdlg::Control("", IDC_GRID, "GXWND", WS_TABSTOP | WS_BORDER, 5, 25, 200, 100),
                                  afxdlg::Control("", IDC_GRID2, "GXWND", WS_TABSTOP | WS_BORDER, 5, 130, 200, 60),
                                  afxdlg::Control("", IDC_TABS, "GXWND", WS_BORDER, 5, 195, 200, 60),
                                  afxdlg::PushButton("Weiter", IDC_BUTTON, 220, 5, 50, 14),
                                  afxdlg::DefPushButton("OK", IDOK, 220, 25, 50, 14),
                                  afxdlg::PushButton("Abbrechen", IDCANCEL, 220, 45, 50, 14)}});

BOOL GridDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_grid != nullptr) {
    m_grid->SubclassDlgItem(IDC_GRID, this);
    m_grid->Initialize();
  }
  if (m_grid2 != nullptr) {
    m_grid2->SubclassDlgItem(IDC_GRID2, this);
    m_grid2->Initialize();
  }
  // Runs last, so the function finds both grids attached and initialized. A null grid is skipped,
  // which lets a derived dialog attach its own windows here instead.
  if (setUp) setUp(*this);
  return TRUE;
}

INT_PTR RunGridDialog(GridDialog& dialog, winplat::DialogScript script) {
  // Cleared before the push, so no script left by an earlier run is still queued.
  winplat::ClearDialogScripts();
  winplat::PushDialogScript(std::move(script));
  return dialog.DoModal();
}

}  // namespace gridtest
