// The shared steps of the signal blocks' parameter dialogs and the opening
// of a block's dialog over the host's main window.
#include "sigdlg.h"

namespace {

TAcqPrintfFn HostPrintf() {
  return reinterpret_cast<TAcqPrintfFn>(BlockEnv().SendHostMessage(ACQM_PRINTFGET, 0, 0));
}
TAcqScanfFn HostScanf() { return reinterpret_cast<TAcqScanfFn>(BlockEnv().SendHostMessage(ACQM_SCANFGET, 0, 0)); }

}  // namespace

void ShowNumber(HWND dialog, int id, const char* format, double value) {
  char text[64] = "";
  if (TAcqPrintfFn print = HostPrintf()) print(text, format, value);
  SetDlgItemTextA(dialog, id, text);
}

bool ReadNumber(HWND dialog, int id, const char* format, double* value) {
  char text[21] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  TAcqScanfFn scan = HostScanf();
  double v = 0.0;
  if (scan == nullptr || scan(text, format, &v) == 0) return false;
  *value = v;
  return true;
}

void BeginDialog(HWND dialog, CSigBlock* block) {
  CentreDialog(dialog);
  if (HWND cancel = GetDlgItem(dialog, IDCANCEL)) EnableWindow(cancel, block->fEdited == 1);
  block->fEdited = 1;
}

void CentreDialog(HWND dialog) {
  RECT r{};
  GetWindowRect(dialog, &r);
  int width = r.right - r.left;
  int height = r.bottom - r.top;
  int x = ((GetSystemMetrics(SM_CXSCREEN) - width) / 2 + 4) & ~7;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}

INT_PTR RunBlockDialog(CSigBlock* block, DLGPROC proc) {
  // The main window is asked again before each dialog.
  HWND parent = BlockEnv().MainWindow();
  return DialogBoxParamA(BlockEnv().Instance(), block->DialogName(), parent, proc, reinterpret_cast<LPARAM>(block));
}
