// The dialogs of the arithmetic and math blocks: one radio group each.
#include "sigdlg.h"

INT_PTR CALLBACK ArithDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RadioGroupDialog<CArith>(dialog, message, wParam, lParam, 290, 294);
}

INT_PTR CALLBACK MathDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RadioGroupDialog<CMath>(dialog, message, wParam, lParam, 300, 311);
}
