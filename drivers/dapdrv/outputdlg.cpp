// The dialogs of the blocks that drive the board's outputs directly: the
// Generator and the D/A-Kanal.
#include <algorithm>
#include <cstring>

#include "dialogs.h"

namespace dap {

namespace {

// Runs two block dialogs, each as a dialog procedure that copies a block's record into controls,
// keeps the radio choices in a file-level state while open, and writes them back on OK.
// WM_INITDIALOG fetches the record handle first, because the later commands work on that stored
// handle. A command is offered to BlockDialogCommand before the procedure looks at it itself. OK
// ends the dialog with the handle as its result, and a record that cannot be locked at the start
// ends it with 0. Each state exists once, so two open instances of one dialog would share it.
struct WaveformState {
  HLOCAL record = nullptr;
  int waveform = 112;
};
WaveformState wave;

// Waveform 117 takes no frequency and no amplitude, so both edits and the frequency's unit list
// are disabled for it.
void WaveformEnable(HWND dialog) { EnableItems(dialog, {110, 119, 111}, wave.waveform != 117); }

}  // namespace

INT_PTR CALLBACK WaveformDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    wave.record = BlockDialogBegin(dialog, lParam, eDapWaveform);
    RecordLock<TDapWaveformPars> r(wave.record);
    if (!r) {
      EndDialog(dialog, 0);
      return TRUE;
    }
    for (int16_t unit : {eDapUnitVolt, eDapUnitVoltDA, eDapUnitInt16}) DapUnitComboAdd(dialog, 118, unit);
    for (int16_t unit : {eDapUnitHertz, eDapUnitPeriodMs, eDapUnitSamples}) DapUnitComboAdd(dialog, 119, unit);
    DapValueUnitShow(dialog, 119, 110, r->vuFrequency);
    DapValueUnitShow(dialog, 118, 111, r->vuAmplitude);
    // Buttons 112 to 117 stand for the record values 0 to 5, so a stored 3 checks 115. The clamp
    // keeps the id inside the group: a stored 9 checks 117.
    wave.waveform = 112 + std::clamp<int>(r->nWaveform, 0, 5);
    CheckRadioButton(dialog, 112, 117, wave.waveform);
    WaveformEnable(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, wave.record, eDapWaveform)) return TRUE;
  if (id >= 112 && id <= 117) {
    wave.waveform = id;
    CheckRadioButton(dialog, 112, 117, id);
    WaveformEnable(dialog);
    return TRUE;
  }
  if (id == IDOK) {
    if (RecordLock<TDapWaveformPars> r(wave.record); r) {
      r->nWaveform = static_cast<int16_t>(wave.waveform - 112);
      DapValueUnitRead(dialog, 119, 110, r->vuFrequency);
      DapValueUnitRead(dialog, 118, 111, r->vuAmplitude);
    }
    EndDialog(dialog, reinterpret_cast<INT_PTR>(wave.record));
    return TRUE;
  }
  return FALSE;
}

namespace {

struct DAState {
  HLOCAL record = nullptr;
  int converter = 100, timing = 222, expansion = 0;
};
DAState da;

constexpr int kMostExpansionConverter = 63;

// The number and its step buttons need converter 102 with timing 223, the channel list needs 102
// with timing 222. With converter 100 or 101 all four controls are disabled.
void DAEnable(HWND dialog) {
  const bool expansion = da.converter == 102;
  const bool direct = da.timing == 223;
  EnableItems(dialog, {216, 190, 191}, expansion && direct);
  EnableItems(dialog, {205}, expansion && !direct);
}

void DAShowExpansion(HWND dialog) { SetDlgItemTextA(dialog, 216, std::to_string(da.expansion).c_str()); }

}  // namespace

INT_PTR CALLBACK DAOutDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    da.record = BlockDialogBegin(dialog, lParam, eDapDAOut);
    RecordLock<TDapDAOutPars> r(da.record);
    if (!r) {
      EndDialog(dialog, 0);
      return TRUE;
    }
    da.converter = 100;
    if (r->wFlags & 4) da.converter = 101;
    // Tested last, so bit 3 wins when bits 2 and 3 are both set.
    if (r->wFlags & 8) da.converter = 102;
    da.timing = (r->wFlags & 1) ? 222 : 223;
    da.expansion = std::clamp<int>(r->nExpOut, 0, kMostExpansionConverter);
    CheckRadioButton(dialog, 100, 102, da.converter);
    CheckRadioButton(dialog, 222, 223, da.timing);
    // One byte longer than the record's field and zeroed, so a list that fills the field without a
    // terminator still ends.
    char list[sizeof r->szChanList + 1] = {};
    std::memcpy(list, r->szChanList, sizeof r->szChanList);
    SetDlgItemTextA(dialog, 205, list);
    DAShowExpansion(dialog);
    DAEnable(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, da.record, eDapDAOut)) return TRUE;
  switch (id) {
    case 100: case 101: case 102:
      da.converter = id;
      CheckRadioButton(dialog, 100, 102, id);
      DAEnable(dialog);
      return TRUE;
    case 222: case 223:
      da.timing = id;
      CheckRadioButton(dialog, 222, 223, id);
      DAEnable(dialog);
      return TRUE;
    case 190: case 191:
      // Stepping stops at 0 and 63 and does not wrap.
      da.expansion = std::clamp(da.expansion + (id == 190 ? 1 : -1), 0, kMostExpansionConverter);
      DAShowExpansion(dialog);
      return TRUE;
    case 103:
      DapDialog("output", dialog, OutputDlg, 0);
      return TRUE;
    case IDOK:
      if (RecordLock<TDapDAOutPars> r(da.record); r) {
        r->nExpOut = static_cast<int16_t>(da.expansion);
        // The low four bits are rebuilt and the higher ones kept. Bit 0 is the timing, and exactly
        // one of bits 1 to 3 is the converter: timing 222 with converter 102 gives 1 | 8 = 9.
        uint16_t flags = static_cast<uint16_t>(r->wFlags & ~0xFu);
        if (da.timing == 222) flags |= 1;
        flags |= da.converter == 100 ? 2 : da.converter == 101 ? 4 : 8;
        r->wFlags = flags;
        GetDlgItemTextA(dialog, 205, r->szChanList, sizeof r->szChanList);
      }
      EndDialog(dialog, reinterpret_cast<INT_PTR>(da.record));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace dap
