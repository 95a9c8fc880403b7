// The dialog of the digital filter: response, characteristic, order,
// cut-off or centre frequency and, for the band filters, the Q factor.
#include <cstdio>

#include "sigdlg.h"

namespace {

struct FilterWork {
  CFilter* block = nullptr;
  SHORT response = 0;
  SHORT characteristic = 0;
  SHORT order = 0;
  double frequency = 0.0;
  double q = 0.0;
};
FilterWork g_filter;

void FilterResponseFields(HWND dialog) {
  bool band = g_filter.response == kFltBandPass || g_filter.response == kFltBandStop;
  char label[41] = "";
  LoadStringA(BlockEnv().Instance(), band ? IDS_CENTRE_FREQUENCY : IDS_CUTOFF_FREQUENCY, label, sizeof label);
  SetDlgItemTextA(dialog, 287, label);
  EnableWindow(GetDlgItem(dialog, 288), band);
  if (band) {
    ShowNumber(dialog, 288, "%g", g_filter.q);
  } else {
    SetDlgItemTextA(dialog, 288, "-");
  }
}

void ShowOrder(HWND dialog) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(static_cast<WORD>(g_filter.order)));
  SetDlgItemTextA(dialog, 289, text);
}

void ApplyFilter(HWND dialog) {
  FilterWork& w = g_filter;
  w.block->nFunction = w.response;
  w.block->nCharacteristic = w.characteristic;
  w.block->nOrder = w.order;
  double v = 0.0;
  // Only a frequency above 0 and below half the rate is taken.
  if (ReadNumber(dialog, 245, "%g", &v) && w.block->TakesFrequency(v)) w.block->dFrequency = v;
  bool band = w.response == kFltBandPass || w.response == kFltBandStop;
  // A quality factor of 0 or below has no filter: only a positive one is taken.
  if (band && ReadNumber(dialog, 288, "%g", &v) && v > 0.0) w.block->dQFactor = v;
  if (w.block->dFrequency < 0.0) w.block->dFrequency = 0.0;
  if (w.block->dQFactor < 0.0) w.block->dQFactor = 0.0;
}

}  // namespace

INT_PTR CALLBACK FilterDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  FilterWork& w = g_filter;
  if (message == WM_INITDIALOG) {
    w.block = DialogBlock<CFilter>(lParam);
    BeginDialog(dialog, w.block);
    w.response = w.block->nFunction;
    w.characteristic = w.block->nCharacteristic;
    w.order = w.block->nOrder;
    w.frequency = w.block->dFrequency;
    w.q = w.block->dQFactor;
    CheckRadioButton(dialog, 280, 283, w.response);
    CheckRadioButton(dialog, 284, 286, w.characteristic);
    ShowNumber(dialog, 245, "%g", w.frequency);
    FilterResponseFields(dialog);
    ShowOrder(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND || w.block == nullptr) return FALSE;
  int id = LOWORD(wParam);
  if (CommonCommand(dialog, id, [dialog] { ApplyFilter(dialog); })) return TRUE;
  if (id >= 280 && id <= 283) {
    CheckRadioButton(dialog, 280, 283, id);
    w.response = static_cast<SHORT>(id);
    FilterResponseFields(dialog);
    return TRUE;
  }
  if (id >= 284 && id <= 286) {
    CheckRadioButton(dialog, 284, 286, id);
    w.characteristic = static_cast<SHORT>(id);
    return TRUE;
  }
  if (id == 290 || id == 291) {
    if (id == 290 && w.order < 10) w.order = static_cast<SHORT>(w.order + 2);
    if (id == 291 && w.order > 2) w.order = static_cast<SHORT>(w.order - 2);
    ShowOrder(dialog);
    return TRUE;
  }
  return FALSE;
}
