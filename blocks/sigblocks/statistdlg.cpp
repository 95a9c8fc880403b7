// The dialog of the statistics block: the function from a drop-down list.
#include "sigdlg.h"

INT_PTR CALLBACK StatisticsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static CStatist* block = nullptr;
  if (message == WM_INITDIALOG) {
    block = DialogBlock<CStatist>(lParam);
    BeginDialog(dialog, block);
    for (UINT id = IDS_STAT_FIRST; id <= IDS_STAT_FIRST + 14; ++id) {
      char name[65] = "";
      LoadStringA(BlockEnv().Instance(), id, name, sizeof name);
      SendDlgItemMessageA(dialog, 323, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendDlgItemMessageA(dialog, 323, CB_SETCURSEL, static_cast<WPARAM>(block->nFunction - IDS_STAT_FIRST), 0);
    return TRUE;
  }
  if (message != WM_COMMAND || block == nullptr) return FALSE;
  auto apply = [dialog] {
    LRESULT index = SendDlgItemMessageA(dialog, 323, CB_GETCURSEL, 0, 0);
    // No entry chosen: the function stays.
    if (index >= 0) block->nFunction = static_cast<WORD>(IDS_STAT_FIRST + index);
  };
  return CommonCommand(dialog, LOWORD(wParam), apply) ? TRUE : FALSE;
}
