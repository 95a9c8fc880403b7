// What the block dialogs of one pattern share: the state of the open
// dialog (one at a time), radio groups, check boxes, stepped numbers, and
// the frame of a dialog procedure that opens, confirms and cancels.
#pragma once

#include <string>

#include "dialogs.h"

namespace dap::dlg {

struct State {
  HLOCAL record = nullptr;
  int a = 0, b = 0, step = 0;  // the radio choices and the stepped number of the open dialog
};
inline State st;

inline bool Radio(HWND dialog, int id, int first, int last, int& choice) {
  if (id < first || id > last) return false;
  CheckRadioButton(dialog, first, last, id);
  choice = id;
  return true;
}

inline void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
inline bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The bounds with their one unit combo: "16-Bit Int", "Volt", "Volt (D/A)".
inline void BoundsShow(HWND dialog, const TDapValueUnit& low, const TDapValueUnit& high) {
  for (int16_t unit : {eDapUnitInt16, eDapUnitVolt, eDapUnitVoltDA}) DapUnitComboAdd(dialog, 202, unit);
  DapValueUnitShow(dialog, 202, 160, low);
  DapValueUnitShow(dialog, 0, 161, high);
}

inline void BoundsRead(HWND dialog, TDapValueUnit& low, TDapValueUnit& high) {
  DapValueUnitRead(dialog, 202, 160, low);
  DapValueUnitRead(dialog, 202, 161, high);
}

inline void ShowNumber(HWND dialog, int id, long value) { SetDlgItemTextA(dialog, id, std::to_string(value).c_str()); }

// A bit number 0..15 stepped by 190 and 191 with wrap-around.
inline bool BitStep(HWND dialog, int id) {
  if (id != 190 && id != 191) return false;
  st.step = (st.step + (id == 190 ? 1 : 15)) % 16;
  ShowNumber(dialog, 120, st.step);
  return true;
}

inline INT_PTR Done(HWND dialog) {
  EndDialog(dialog, reinterpret_cast<INT_PTR>(st.record));
  return TRUE;
}


}  // namespace dap::dlg

// The dialog procedure of a block type whose record is Pars, given the
// functions Init (fills the controls), Command (the dialog's own buttons)
// and Ok (reads the controls into the record).
#define DAP_BLOCK_DIALOG(Type, Pars)                                          \
  if (message == WM_INITDIALOG) {                                             \
    st = dlg::State{};                                                      \
    st.record = BlockDialogBegin(dialog, lParam, Type);                       \
    RecordLock<Pars> r(st.record);                                            \
    if (!r) return EndDialog(dialog, 0), TRUE;                                \
    Init(dialog, *r.get());                                                   \
    return TRUE;                                                              \
  }                                                                           \
  if (message != WM_COMMAND) return FALSE;                                    \
  const int id = LOWORD(wParam);                                              \
  if (BlockDialogCommand(dialog, id, st.record, Type)) return TRUE;           \
  if (id == IDOK) {                                                           \
    if (RecordLock<Pars> r(st.record); r) Ok(dialog, *r.get());               \
    return Done(dialog);                                                      \
  }                                                                           \
  return Command(dialog, id) ? TRUE : FALSE
