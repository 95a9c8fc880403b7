// The dialogs of the window block (one radio group) and of the spectrum
// block (function, scaling to the maximum or by a value).
#include "sigdlg.h"

INT_PTR CALLBACK WindowDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RadioGroupDialog<CFenster>(dialog, message, wParam, lParam, 252, 257);
}

namespace {

// Working copy of the settings: the block itself changes only when apply runs, so leaving without
// it discards the edits.
struct SpectrumWork {
  CSpektr* block = nullptr;
  SHORT code = 0;
  SHORT scaleToMax = 0;
  double scaleValue = 0.0;
};
// There is one copy for the process, so only one spectrum dialog can be open at a time.
SpectrumWork g_spectrum;

void SpectrumStates(HWND dialog) {
  // ScaleSpectrum reads the scaling settings only for the logarithmic spectrum, so the other
  // functions disable these controls.
  bool logPower = g_spectrum.code == kFftLogPower;
  EnableWindow(GetDlgItem(dialog, 274), logPower);
  bool value = logPower && g_spectrum.scaleToMax == 0;
  EnableWindow(GetDlgItem(dialog, 275), value);
  EnableWindow(GetDlgItem(dialog, 276), value);
  ShowNumber(dialog, 275, "%f", g_spectrum.scaleValue);
}

}  // namespace

INT_PTR CALLBACK SpectrumDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SpectrumWork& w = g_spectrum;
  if (message == WM_INITDIALOG) {
    w.block = DialogBlock<CSpektr>(lParam);
    BeginDialog(dialog, w.block);
    w.code = w.block->nFunction;
    w.scaleToMax = w.block->nScaleToMax;
    w.scaleValue = w.block->fScaleValue;
    CheckRadioButton(dialog, 270, 273, w.code);
    CheckDlgButton(dialog, 274, w.scaleToMax != 0 ? BST_CHECKED : BST_UNCHECKED);
    SpectrumStates(dialog);
    return TRUE;
  }
  // Messages sent before the first WM_INITDIALOG find no block and are left to the default
  // handling.
  if (message != WM_COMMAND || w.block == nullptr) return FALSE;
  int id = LOWORD(wParam);
  auto apply = [dialog, &w] {
    w.block->nFunction = w.code;
    // Fits the host's packet size to the FFT, with a message over this dialog if it was no power
    // of two.
    CSpektr::ForcePowerOfTwo(dialog);
    w.block->nScaleToMax = w.scaleToMax;
    w.block->fScaleValue = static_cast<float>(w.scaleValue);
  };
  if (CommonCommand(dialog, id, apply)) return TRUE;
  if (id >= 270 && id <= 273) {
    CheckRadioButton(dialog, 270, 273, id);
    w.code = static_cast<SHORT>(id);
    SpectrumStates(dialog);
    return TRUE;
  }
  if (id == 274) {
    // The box has already toggled itself when its command arrives, so its state is read, not
    // flipped.
    w.scaleToMax = IsDlgButtonChecked(dialog, 274) == BST_CHECKED ? 1 : 0;
    SpectrumStates(dialog);
    return TRUE;
  }
  if (id == 275) {
    // Any notification of the field: its number becomes the working value.
    ReadNumber(dialog, 275, "%f", &w.scaleValue);
    return TRUE;
  }
  return FALSE;
}
