// The board configuration dialog and its input, output and about dialogs:
// the ini section's board settings and the run's global parameters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dialogs.h"

namespace dap {

namespace {

// Range setting k (0..4) is the entry of this string.
constexpr UINT kRangeText[5] = {1020, 1022, 1023, 1024, 1021};
// The download limit bounds the position the dialog can step to, CC1 to CC16. nBoardInit reads on
// until an entry is too short.
constexpr int kMostExpansions = 16, kMostDownloads = 16;

std::string Section() { return DapString(1000); }

void WriteIniNumber(const char* key, long value) {
  char text[24];
  snprintf(text, sizeof text, "%ld", value);
  WritePrivateProfileStringA(Section().c_str(), key, text, Dap().szIniPath);
}

void Focus(HWND dialog, int id) {
  if (CWnd* w = CWnd::FromHandle(GetDlgItem(dialog, id))) w->SetFocus();
}

void ShowNumber(HWND dialog, int id, long value) {
  char text[24];
  snprintf(text, sizeof text, "%ld", value);
  SetDlgItemTextA(dialog, id, text);
}

// The ranges the board offers (bits from `first` of wRanges), each with its
// setting as the entry's data; the current setting selected.
void RangeList(HWND dialog, int combo, int first, LONG current) {
  for (int k = 0; k < 5; ++k) {
    // Ranges the board lacks are skipped, so list position and setting can differ. With bits 0 and
    // 2 set, two entries carry the data 0 and 2, and RangeChosen reads that data back instead of
    // the position. If the current setting is not offered, nothing is selected.
    if (!(Dap().wRanges & (1u << (first + k)))) continue;
    const std::string text = DapString(kRangeText[k]);
    LRESULT i = SendDlgItemMessageA(dialog, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendDlgItemMessageA(dialog, combo, CB_SETITEMDATA, static_cast<WPARAM>(i), k);
    if (k == current) SendDlgItemMessageA(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
}

LONG RangeChosen(HWND dialog, int combo) {
  LRESULT i = SendDlgItemMessageA(dialog, combo, CB_GETCURSEL, 0, 0);
  // A negative index means no selection; 2 is also the default ReadBoardSettings uses for both
  // ranges.
  return i < 0 ? 2 : static_cast<LONG>(SendDlgItemMessageA(dialog, combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

// Values shown in static controls, kept here while the dialog is open. The counts survive
// unticking their box, so ticking it again brings the old number back.
struct BoardState {
  int position = 1, daCount = 1, digCount = 1;
};
BoardState board;

std::string DownloadKey(int position) { return "CC" + std::to_string(position); }

void DownloadShow(HWND dialog) {
  char text[129] = {};
  GetPrivateProfileStringA(Section().c_str(), DownloadKey(board.position).c_str(), "", text, sizeof text, Dap().szIniPath);
  SetDlgItemTextA(dialog, 205, text);
  ShowNumber(dialog, 150, board.position);
}

// Writes to the ini file at once, under the current position. It must run before the position
// changes, and entries stored while stepping remain after Cancel. An emptied entry ends the list
// for nBoardInit.
void DownloadStore(HWND dialog) {
  char text[129] = {};
  GetDlgItemTextA(dialog, 205, text, sizeof text);
  WritePrivateProfileStringA(Section().c_str(), DownloadKey(board.position).c_str(), text, Dap().szIniPath);
}

// Boxes 332 and 334 exclude each other. Ticking 332 clears 334 here, and the number with its two
// buttons follows the state of 332.
void DigitalChecked(HWND dialog) {
  const bool on = IsDlgButtonChecked(dialog, 332) == BST_CHECKED;
  if (on) CheckDlgButton(dialog, 334, BST_UNCHECKED);
  EnableItems(dialog, {333, 192, 193}, on);
}

// Carries the controls into the module and then into the ini file, under the keys
// ReadBoardSettings reads at the next start-up.
void BoardOk(HWND dialog) {
  DapModule& d = Dap();
  d.lADRange = RangeChosen(dialog, 217);
  d.lDARange = RangeChosen(dialog, 220);
  const auto checked = [dialog](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
  // Just the three flags this dialog shows are cleared; other bits, such as kBoardAinExpand, keep
  // their value.
  d.lBoardFlags &= ~(kBoardSampleHold | kBoardCounter | kBoardFSMerge);
  if (checked(330)) d.lBoardFlags |= kBoardSampleHold;
  if (checked(334)) d.lBoardFlags |= kBoardCounter;
  if (checked(260)) d.lBoardFlags |= kBoardFSMerge;
  // An unticked box is stored as 0, which is how the dialog knows on opening that the box is off.
  d.lDacExpand = checked(331) ? board.daCount : 0;
  d.lDigExpand = checked(332) ? board.digCount : 0;
  WriteIniNumber("ADRange", d.lADRange);
  WriteIniNumber("DARange", d.lDARange);
  WriteIniNumber("SampleHold", checked(330));
  WriteIniNumber("DacExpand", d.lDacExpand);
  WriteIniNumber("DigExpand", d.lDigExpand);
  WriteIniNumber("Counter", checked(334));
  WriteIniNumber("FSMerge", checked(260));
  // Stores the entry now on display; the others were stored when the user stepped away from them.
  DownloadStore(dialog);
}

}  // namespace

INT_PTR CALLBACK KonfigurationDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  DapModule& d = Dap();
  if (message == WM_INITDIALOG) {
    DialogCenter(dialog);
    // The state is global, so each opening starts it afresh at download position 1.
    board = BoardState{};
    SetDlgItemTextA(dialog, 218, d.szBoardType);
    RangeList(dialog, 217, 0, d.lADRange);
    RangeList(dialog, 220, 5, d.lDARange);
    CheckDlgButton(dialog, 330, (d.lBoardFlags & kBoardSampleHold) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 331, d.lDacExpand > 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 332, d.lDigExpand > 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 334, (d.lBoardFlags & kBoardCounter) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, 260, (d.lBoardFlags & kBoardFSMerge) ? BST_CHECKED : BST_UNCHECKED);
    // A stored 20 is shown as 16. A stored 0 shows 1 with the box off, so ticking it starts from a
    // usable count.
    board.daCount = d.lDacExpand > 0 ? static_cast<int>(std::min<LONG>(d.lDacExpand, kMostExpansions)) : 1;
    board.digCount = d.lDigExpand > 0 ? static_cast<int>(std::min<LONG>(d.lDigExpand, kMostExpansions)) : 1;
    ShowNumber(dialog, 216, board.daCount);
    ShowNumber(dialog, 333, board.digCount);
    EnableItems(dialog, {216, 190, 191}, d.lDacExpand > 0);
    EnableItems(dialog, {333, 192, 193}, d.lDigExpand > 0);
    DownloadShow(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  switch (id) {
    case 331: EnableItems(dialog, {216, 190, 191}, IsDlgButtonChecked(dialog, 331) == BST_CHECKED); break;
    case 332: DigitalChecked(dialog); break;
    case 334:
      // 332 is cleared first. DigitalChecked then finds it off, disables its controls and leaves
      // 334 ticked.
      if (IsDlgButtonChecked(dialog, 334) == BST_CHECKED) CheckDlgButton(dialog, 332, BST_UNCHECKED);
      DigitalChecked(dialog);
      break;
    case 190: case 191:
      board.daCount = std::clamp(board.daCount + (id == 190 ? 1 : -1), 1, kMostExpansions);
      ShowNumber(dialog, 216, board.daCount);
      break;
    case 192: case 193:
      board.digCount = std::clamp(board.digCount + (id == 192 ? 1 : -1), 1, kMostExpansions);
      ShowNumber(dialog, 333, board.digCount);
      break;
    case 194: case 195:
      // Store, step, show: in another order the edited text would land under the neighbouring key
      // or be lost. At either end the clamp keeps the position, and the same entry is shown again.
      DownloadStore(dialog);
      board.position = std::clamp(board.position + (id == 194 ? 1 : -1), 1, kMostDownloads);
      DownloadShow(dialog);
      break;
    // The input and output dialogs store into the global parameters on their own OK, so cancelling
    // this dialog does not take their changes back.
    case 134: DapDialog("input", dialog, InputDlg, 0); break;
    case 103: DapDialog("output", dialog, OutputDlg, 0); break;
    case 135: DapDialog("about", dialog, AboutDlg, 0); break;
    case kIdHelp: DialogHelp(9500); break;
    case IDOK:
      BoardOk(dialog);
      EndDialog(dialog, 0);
      break;
    case IDCANCEL: EndDialog(dialog, 0); break;
    default: return FALSE;
  }
  return TRUE;
}

namespace {

// The rate of a "Betraegt" field: false when it holds no rate above 0.
bool RateRead(HWND dialog, double* rate) {
  char text[129] = {};
  GetDlgItemTextA(dialog, 342, text, sizeof text);
  char* end = nullptr;
  const double v = _strtod_l(text, &end, _get_c_numeric_locale());
  // Refuses empty text, text without a leading number, infinity, NaN, zero and negative values,
  // and leaves *rate alone. Text behind the number is ignored, so "1000 Hz" reads as 1000.
  if (end == text || !std::isfinite(v) || v <= 0) return false;
  *rate = v;
  return true;
}

// A rate of 0 or below stands for the first choice, 340: the field is disabled and no number is
// written to it.
void RateShow(HWND dialog, double rate) {
  CheckRadioButton(dialog, 340, 341, rate > 0 ? 341 : 340);
  if (rate > 0) {
    char text[64];
    SetDlgItemTextA(dialog, 342, DapNumberText(rate, text, sizeof text, -1));
  }
  EnableItems(dialog, {342}, rate > 0);
}

void SetBit(uint32_t& flags, uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

struct CheckBit {
  int id;
  uint32_t bit;
};
// The same table fills the boxes on opening and reads them on OK, so a new row takes part in both.
constexpr CheckBit kInputChecks[] = {
    {496, kModeExactRate}, {213, kModeExtInClock}, {221, kModeTaskSwitch}, {495, kModeIntPackets}, {493, kModeFastTransfer}};

// The radio choices while the dialog is open.
struct RadioState {
  // The input and output dialogs share this, including rate. Each sets the choices it uses when it
  // opens, so nothing carries over from the other.
  int trigger = 210, values = 214, rate = 340, output = 250;
};
RadioState radios;

// Returns false for a control outside the range and changes nothing. That lets the procedures try
// one group after another with the same id.
bool RadioClick(HWND dialog, int id, int first, int last, int& choice) {
  if (id < first || id > last) return false;
  CheckRadioButton(dialog, first, last, id);
  choice = id;
  return true;
}

// 340 and 341: the rate field follows the choice.
bool RateCommand(HWND dialog, int id) {
  if (!RadioClick(dialog, id, 340, 341, radios.rate)) return false;
  EnableItems(dialog, {342}, id == 341);
  if (id == 341) Focus(dialog, 342);
  return true;
}

}  // namespace

INT_PTR CALLBACK InputDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  TDapGlobalPars& g = Dap().globals;
  if (message == WM_INITDIALOG) {
    DialogCenter(dialog);
    const int trigger = static_cast<int>(g.lModeFlags & 0xFFFF);
    // The low 16 bits of the mode flags hold the trigger as its control id, 210 to 212. Another
    // value, such as 0, falls back to 210.
    radios.trigger = trigger >= 210 && trigger <= 212 ? trigger : 210;
    CheckRadioButton(dialog, 210, 212, radios.trigger);
    // A negative count means unlimited; 0 is a real limit and selects 215.
    radios.values = g.lValueCount >= 0 ? 215 : 214;
    CheckRadioButton(dialog, 214, 215, radios.values);
    if (g.lValueCount >= 0) ShowNumber(dialog, 216, g.lValueCount);
    EnableItems(dialog, {216}, g.lValueCount >= 0);
    for (const CheckBit& c : kInputChecks) CheckDlgButton(dialog, c.id, (g.lModeFlags & c.bit) ? BST_CHECKED : BST_UNCHECKED);
    ShowNumber(dialog, 494, g.lTransferBuffer);
    RateShow(dialog, g.dSampleRate);
    radios.rate = g.dSampleRate > 0 ? 341 : 340;
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (RadioClick(dialog, id, 210, 212, radios.trigger) || RateCommand(dialog, id)) return TRUE;
  if (RadioClick(dialog, id, 214, 215, radios.values)) {
    EnableItems(dialog, {216}, id == 215);
    if (id == 215) Focus(dialog, 216);
    return TRUE;
  }
  switch (id) {
    case kIdHelp: DialogHelp(9501); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDOK: {
      // A refused rate keeps the dialog open with nothing stored.
      double rate = 0;
      // Checked before anything is stored, so a refused rate leaves the parameters whole. With
      // choice 340 the rate is not read and stays 0.
      if (radios.rate == 341 && !RateRead(dialog, &rate)) {
        Focus(dialog, 342);
        return TRUE;
      }
      for (const CheckBit& c : kInputChecks) SetBit(g.lModeFlags, c.bit, IsDlgButtonChecked(dialog, c.id) == BST_CHECKED);
      // Replaces the low half after the check boxes are applied and keeps the upper half:
      // 0x00030000 with trigger 211 becomes 0x000300D3.
      g.lModeFlags = (g.lModeFlags & 0xFFFF0000u) | static_cast<uint32_t>(radios.trigger);
      g.lValueCount = radios.values == 215 ? static_cast<int32_t>(DialogNumber(dialog, 216)) : -1;
      char text[129] = {};
      GetDlgItemTextA(dialog, 494, text, sizeof text);
      const unsigned long buffer = std::strtoul(text, nullptr, 10);
      // Empty text, 0 and numbers above 0x7FFFFFFF give 1024. So does "-5", because strtoul turns
      // it into a large unsigned value.
      g.lTransferBuffer = buffer < 1 || buffer > 0x7FFFFFFF ? 1024 : static_cast<int32_t>(buffer);
      g.dSampleRate = rate;
      EndDialog(dialog, 1);
      return TRUE;
    }
    default: return FALSE;
  }
}

INT_PTR CALLBACK OutputDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  TDapGlobalPars& g = Dap().globals;
  if (message == WM_INITDIALOG) {
    DialogCenter(dialog);
    // Cyclic is tested before burst and wins if both bits are set; with neither, 250 is chosen
    // even if the continuous bit is missing.
    radios.output = (g.lModeFlags & kModeCyclic) ? 252 : (g.lModeFlags & kModeBurst) ? 251 : 250;
    CheckRadioButton(dialog, 250, 252, radios.output);
    if (radios.output == 252) ShowNumber(dialog, 219, g.lCycleValues);
    EnableItems(dialog, {219}, radios.output == 252);
    CheckDlgButton(dialog, 213, (g.lModeFlags & kModeExtOutClock) ? BST_CHECKED : BST_UNCHECKED);
    ShowNumber(dialog, 494, g.lOutputWait);
    RateShow(dialog, g.dOutputRate);
    radios.rate = g.dOutputRate > 0 ? 341 : 340;
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (RateCommand(dialog, id)) return TRUE;
  if (RadioClick(dialog, id, 250, 252, radios.output)) {
    EnableItems(dialog, {219}, id == 252);
    if (id == 252) Focus(dialog, 219);
    return TRUE;
  }
  switch (id) {
    case kIdHelp: DialogHelp(9502); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDOK: {
      double rate = 0;
      if (radios.rate == 341 && !RateRead(dialog, &rate)) {
        Focus(dialog, 342);
        return TRUE;
      }
      SetBit(g.lModeFlags, kModeExtOutClock, IsDlgButtonChecked(dialog, 213) == BST_CHECKED);
      // These three lines leave exactly one of the modes chosen, whatever was set before.
      SetBit(g.lModeFlags, kModeContinuous, radios.output == 250);
      SetBit(g.lModeFlags, kModeBurst, radios.output == 251);
      SetBit(g.lModeFlags, kModeCyclic, radios.output == 252);
      char text[129] = {};
      GetDlgItemTextA(dialog, 494, text, sizeof text);
      // The mask keeps the result from going negative: a number too large for strtoul ends as
      // 0x7FFFFFFF. Empty text gives 0.
      g.lOutputWait = static_cast<int32_t>(std::strtoul(text, nullptr, 10) & 0x7FFFFFFF);
      // -1 marks that no cycle applies; on the next opening the number is shown just for the
      // cyclic choice.
      g.lCycleValues = radios.output == 252 ? static_cast<int32_t>(DialogNumber(dialog, 219)) : -1;
      g.dOutputRate = rate;
      EndDialog(dialog, 1);
      return TRUE;
    }
    default: return FALSE;
  }
}

// The board language's version text: DAPL below 5, DAPL2000 from 5 on.
std::string DaplVersionText(LONG version) {
  // Undoes the offset ParseHello adds: 520 splits into 5 and 20 and shows as "DAPL2000 - 1.20",
  // while 430 shows as "DAPL - 4.30". The start-up default 500 shows as "DAPL2000 - 1.00".
  const LONG major = version / 100, minor = version % 100;
  char text[64];
  if (major < 5)
    snprintf(text, sizeof text, "DAPL - %ld.%02ld", static_cast<long>(major), static_cast<long>(minor));
  else
    snprintf(text, sizeof text, "DAPL2000 - %ld.%02ld", static_cast<long>(major - 4), static_cast<long>(minor));
  return text;
}

INT_PTR CALLBACK AboutDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    DialogCenter(dialog);
    char text[64];
    // The resource text is itself the format, so its conversions must suit two int values.
    snprintf(text, sizeof text, DapString(1028).c_str(), 2, 6);
    SetDlgItemTextA(dialog, 224, text);
    SetDlgItemTextA(dialog, 393, DaplVersionText(Dap().lDaplVersion).c_str());
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  // Closing the window from its system menu arrives as IDCANCEL too, so both ways out pass here.
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(dialog, id == IDOK ? 1 : 0);
    return TRUE;
  }
  return FALSE;
}

}  // namespace dap
