// The dialogs of the input and output blocks: A/D-Kanal, Digitaleingang,
// Counter/Timer, Quadraturdecoder and Digitalausgang. Every field is
// checked before anything is stored: a refused field keeps the dialog
// open with the record and the global rate as they were.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chanlist.h"
#include "dialogs.h"

namespace dap {

namespace {

void Focus(HWND dialog, int id) {
  if (CWnd* w = CWnd::FromHandle(GetDlgItem(dialog, id))) w->SetFocus();
}

// Without a rate above 0 the field shows "default" and is locked, which matches InputFieldsRead
// leaving such a rate unread.
void ShowRate(HWND dialog) {
  const double rate = Dap().globals.dSampleRate;
  char text[64] = "default";
  if (rate > 0) DapNumberText(rate, text, sizeof text, -1);
  SetDlgItemTextA(dialog, 342, text);
  EnableItems(dialog, {342}, rate > 0);
}

void ShowPackSize(HWND dialog, int32_t size) {
  SetDlgItemTextA(dialog, 216, size != 0 ? std::to_string(size).c_str() : "default");
}

// The rate edit's rate; false when it holds none above 0.
bool RateField(HWND dialog, double* rate) {
  // The number is read with a decimal point whatever the system's locale. Text after it is
  // ignored, so "1000 Hz" gives 1000, and on refusal *rate stays untouched.
  char text[129] = {};
  GetDlgItemTextA(dialog, 342, text, sizeof text);
  char* end = nullptr;
  const double v = _strtod_l(text, &end, _get_c_numeric_locale());
  if (end == text || !std::isfinite(v) || v <= 0) return false;
  *rate = v;
  return true;
}

// The shared input fields read: false (focus on the field) when the rate
// is refused.
bool InputFieldsRead(HWND dialog, int32_t* packSize, double* rate) {
  *rate = Dap().globals.dSampleRate;
  // The field is read only when a global rate is set; otherwise it shows "default", which would be
  // refused as a number.
  if (*rate > 0 && !RateField(dialog, rate)) {
    Focus(dialog, 342);
    return false;
  }
  *packSize = static_cast<int32_t>(DialogNumber(dialog, 216));
  return true;
}

// OK of an input block's dialog: the shared fields read (the dialog stays
// open with the focus on a refused rate), the packet size and the block's
// own fields stored, then the rate taken over and the dialog ended.
template <class Pars, class Store>
void InputOk(HWND dialog, HLOCAL record, Store store) {
  // Reading comes first and storing second, so a refused rate returns before the record is
  // touched. The dialog ends with the record handle as its result, even if the record couldn't be
  // locked.
  int32_t packSize = 0;
  double rate = 0;
  if (!InputFieldsRead(dialog, &packSize, &rate)) return;
  if (RecordLock<Pars> r(record); r) {
    r->lPackSize = packSize;
    store(*r.get());
  }
  // A rate that isn't positive means the field was locked, and the global setting stays.
  if (rate > 0) Dap().globals.dSampleRate = rate;
  EndDialog(dialog, reinterpret_cast<INT_PTR>(record));
}

// "Input-Parameter": the rate typed so far, then the global dialog.
void InputParameters(HWND dialog) {
  // A typed rate is taken over before the global dialog opens, so it isn't lost when ShowRate
  // refills the field afterwards. Unlike with OK, an unreadable rate is passed over here without a
  // message.
  double rate = 0;
  if (Dap().globals.dSampleRate > 0 && RateField(dialog, &rate)) Dap().globals.dSampleRate = rate;
  DapDialog("input", dialog, InputDlg, 0);
  ShowRate(dialog);
}

void ShowStep(HWND dialog, int value) { SetDlgItemTextA(dialog, 120, std::to_string(value).c_str()); }

// Returns false for an id outside the range, so the dialogs can chain it with || and go on to
// their other commands. The choice is kept as a control id.
bool Radio(HWND dialog, int id, int first, int last, int& choice) {
  if (id < first || id > last) return false;
  CheckRadioButton(dialog, first, last, id);
  choice = id;
  return true;
}

// The highest digital port of the expansion boards (-1 without one).
int TopPort() { return 4 * static_cast<int>(std::clamp<LONG>(Dap().lDigExpand, 0, 64)) - 1; }

// Holds the choices between messages while the dialog is open. It is one static object, so the A/D
// dialog can't be open twice at once.
struct ADState {
  HLOCAL record = nullptr;
  int gain = 130, type = 123;
} ad;

}  // namespace

// Has its own OK branch instead of InputOk because the channel list can also be refused, and then
// neither record nor rate may have changed.
INT_PTR CALLBACK ADChannelDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ad.record = BlockDialogBegin(dialog, lParam, eDapADChannel);
    RecordLock<TDapADChannelPars> r(ad.record);
    if (!r) return EndDialog(dialog, 0), TRUE;
    // The buttons above the board's highest gain are locked. The last one stands for 500 or, on a
    // board with 1000, is relabelled while keeping its id 133.
    const double most = Dap().dMaximumGain;
    if (most == 1000) SetDlgItemTextA(dialog, 133, "1000");
    EnableItems(dialog, {133}, most >= 500);
    EnableItems(dialog, {132}, most >= 100);
    EnableItems(dialog, {131}, most >= 10);
    // Stored ids outside the button range are pulled to the nearest button, so one of each group
    // is checked.
    ad.gain = std::clamp<int>(r->nGainId, 130, 133);
    ad.type = std::clamp<int>(r->nInputTypeId, 123, 125);
    CheckRadioButton(dialog, 130, 133, ad.gain);
    CheckRadioButton(dialog, 123, 125, ad.type);
    SetDlgItemTextA(dialog, 205, ChanListFormat(*r.get()).c_str());
    ShowRate(dialog);
    ShowPackSize(dialog, r->lPackSize);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, ad.record, eDapADChannel) || Radio(dialog, id, 130, 133, ad.gain) ||
      Radio(dialog, id, 123, 125, ad.type))
    return TRUE;
  if (id == 134) {
    InputParameters(dialog);
    return TRUE;
  }
  if (id != IDOK) return FALSE;
  int32_t packSize = 0;
  double rate = 0;
  if (!InputFieldsRead(dialog, &packSize, &rate)) return TRUE;
  RecordLock<TDapADChannelPars> r(ad.record);
  if (!r) return EndDialog(dialog, reinterpret_cast<INT_PTR>(ad.record)), TRUE;
  char list[121] = {};
  GetDlgItemTextA(dialog, 205, list, sizeof list);
  const LONG maxChannel = Dap().lMaxChannel;
  // The channel limit follows the chosen type, 511 for single-ended and 255 for the other two, and
  // is set before the list is parsed. A refused list puts the old limit back.
  Dap().lMaxChannel = ad.type == 123 ? 511 : 255;
  // Parsing works on a copy, which replaces the record only after the list has been accepted.
  TDapADChannelPars parsed = *r.get();
  if (nChanListParse(parsed, list) != 0) {
    Dap().lMaxChannel = maxChannel;
    nDapMessageBox(dialog, MB_OK, 1003, 1061);
    Focus(dialog, 205);
    return TRUE;
  }
  parsed.nGainId = static_cast<int16_t>(ad.gain);
  parsed.nInputTypeId = static_cast<int16_t>(ad.type);
  parsed.lPackSize = packSize;
  *r.get() = parsed;
  if (rate > 0) Dap().globals.dSampleRate = rate;
  EndDialog(dialog, reinterpret_cast<INT_PTR>(ad.record));
  return TRUE;
}

namespace {

// Shared by the four dialogs below, so only one of them may be open at a time. Each sets the
// fields it uses when it opens; apart from value they hold control ids.
struct StepState {
  HLOCAL record = nullptr;
  int value = 0, function = 430, port = 460, channels = 150, timing = 222;
} step;

}  // namespace

INT_PTR CALLBACK DigInDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    step.record = BlockDialogBegin(dialog, lParam, eDapDigIn);
    RecordLock<TDapDigInPars> r(step.record);
    if (!r) return EndDialog(dialog, 0), TRUE;
    // TopPort gives 3 for one expansion board and 7 for two, and this dialog stops at 7. Without a
    // board it gives -1, and the outer max leaves port 0 as the only choice.
    step.value = std::clamp<int>(r->nPort, 0, std::max(0, std::min(7, TopPort())));
    ShowStep(dialog, step.value);
    ShowRate(dialog);
    ShowPackSize(dialog, r->lPackSize);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, step.record, eDapDigIn)) return TRUE;
  switch (id) {
    case 190: case 191:
      // Button 190 counts up and 191 down, and the number stops at the ends instead of wrapping.
      step.value = std::clamp(step.value + (id == 190 ? 1 : -1), 0, std::max(0, std::min(7, TopPort())));
      ShowStep(dialog, step.value);
      return TRUE;
    case 134: InputParameters(dialog); return TRUE;
    case IDOK:
      InputOk<TDapDigInPars>(dialog, step.record, [](TDapDigInPars& r) { r.nPort = static_cast<int16_t>(step.value); });
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK CounterDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    step.record = BlockDialogBegin(dialog, lParam, eDapCounter);
    RecordLock<TDapCounterPars> r(step.record);
    if (!r) return EndDialog(dialog, 0), TRUE;
    step.value = std::clamp<int>(r->nCounter, 0, 9);
    // Any stored function other than 431 opens as 430.
    step.function = r->nFunctionId == 431 ? 431 : 430;
    CheckRadioButton(dialog, 430, 431, step.function);
    CheckDlgButton(dialog, 213, (r->wFlags & 2) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 420, (r->wFlags & 1) ? BST_CHECKED : BST_UNCHECKED);
    ShowStep(dialog, step.value);
    ShowRate(dialog);
    ShowPackSize(dialog, r->lPackSize);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, step.record, eDapCounter) || Radio(dialog, id, 430, 431, step.function)) return TRUE;
  switch (id) {
    case 190: case 191:
      step.value = std::clamp(step.value + (id == 190 ? 1 : -1), 0, 9);
      ShowStep(dialog, step.value);
      return TRUE;
    case 134: InputParameters(dialog); return TRUE;
    case IDOK:
      InputOk<TDapCounterPars>(dialog, step.record, [dialog](TDapCounterPars& r) {
        r.nFunctionId = static_cast<int16_t>(step.function);
        r.nCounter = static_cast<int16_t>(step.value);
        // The two flag bits are cleared first and then set from the check boxes, 420 for bit 0 and
        // 213 for bit 1; the other bits of the record are kept.
        uint16_t flags = static_cast<uint16_t>(r.wFlags & ~3u);
        if (IsDlgButtonChecked(dialog, 420) == BST_CHECKED) flags |= 1;
        if (IsDlgButtonChecked(dialog, 213) == BST_CHECKED) flags |= 2;
        r.wFlags = flags;
      });
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK QuadDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    step.record = BlockDialogBegin(dialog, lParam, eDapQuad);
    RecordLock<TDapQuadPars> r(step.record);
    if (!r) return EndDialog(dialog, 0), TRUE;
    // There is no button with id 463, so that value falls back to 460 like any id outside the
    // range.
    step.port = (r->nPortId >= 460 && r->nPortId <= 466 && r->nPortId != 463) ? r->nPortId : 460;
    // The button ids follow the channel count: four channels give 149 + 4 = 153, and OK subtracts
    // 149 again.
    step.channels = 149 + std::clamp<int>(r->nChannels, 1, 4);
    step.function = r->nFunctionId == 431 ? 431 : 430;
    CheckRadioButton(dialog, 460, 466, step.port);
    CheckRadioButton(dialog, 150, 153, step.channels);
    CheckRadioButton(dialog, 430, 431, step.function);
    CheckDlgButton(dialog, 420, (r->wFlags & 1) ? BST_CHECKED : BST_UNCHECKED);
    ShowRate(dialog);
    ShowPackSize(dialog, r->lPackSize);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, step.record, eDapQuad) || Radio(dialog, id, 150, 153, step.channels) ||
      Radio(dialog, id, 430, 431, step.function))
    return TRUE;
  // The range spans both groups of port buttons, so choosing a port in one clears the choice in
  // the other.
  if (id >= 460 && id <= 466 && id != 463) return Radio(dialog, id, 460, 466, step.port), TRUE;
  if (id == 134) return InputParameters(dialog), TRUE;
  if (id != IDOK) return FALSE;
  InputOk<TDapQuadPars>(dialog, step.record, [dialog](TDapQuadPars& r) {
    r.nPortId = static_cast<int16_t>(step.port);
    r.nChannels = static_cast<int16_t>(step.channels - 149);
    r.nFunctionId = static_cast<int16_t>(step.function);
    r.wFlags = static_cast<uint16_t>((r.wFlags & ~1u) | (IsDlgButtonChecked(dialog, 420) == BST_CHECKED ? 1u : 0u));
  });
  return TRUE;
}

namespace {

// A port above 0 is written directly; port 0 may be clocked again.
void DigOutPort(HWND dialog) {
  // Clocked output, button 222, is available at port 0 only. Stepping to a higher port switches to
  // 223 and locks 222; stepping back unlocks it but leaves 223 chosen.
  ShowStep(dialog, step.value);
  if (step.value > 0 && step.timing == 222) {
    step.timing = 223;
    CheckRadioButton(dialog, 222, 223, 223);
  }
  EnableItems(dialog, {222}, step.value == 0);
}

}  // namespace

INT_PTR CALLBACK DigOutDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    step.record = BlockDialogBegin(dialog, lParam, eDapDigOut);
    RecordLock<TDapDigOutPars> r(step.record);
    if (!r) return EndDialog(dialog, 0), TRUE;
    // Unlike the digital input there is no stop at 7; the range covers all ports of the expansion
    // boards.
    step.value = std::clamp<int>(r->nPort, 0, std::max(0, TopPort()));
    step.timing = (r->wFlags & 1) ? 222 : 223;
    CheckRadioButton(dialog, 222, 223, step.timing);
    EnableItems(dialog, {190, 191}, TopPort() > 0);
    // Must come after value and timing are set, since a stored clocked output on a port above 0 is
    // switched to direct here.
    DigOutPort(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, step.record, eDapDigOut) || Radio(dialog, id, 222, 223, step.timing)) return TRUE;
  switch (id) {
    case 190: case 191:
      step.value = std::clamp(step.value + (id == 190 ? 1 : -1), 0, std::max(0, TopPort()));
      DigOutPort(dialog);
      return TRUE;
    case 103: DapDialog("output", dialog, OutputDlg, 0); return TRUE;
    case IDOK:
      // This dialog has neither rate nor packet size, so it stores its two values itself. Bit 0 is
      // the clocked flag that OutputSection tests; the other bits are kept.
      if (RecordLock<TDapDigOutPars> r(step.record); r) {
        r->wFlags = static_cast<uint16_t>((r->wFlags & ~1u) | (step.timing == 222 ? 1u : 0u));
        r->nPort = static_cast<int16_t>(step.value);
      }
      EndDialog(dialog, reinterpret_cast<INT_PTR>(step.record));
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace dap
