// The dialogs of the processing blocks: each fills its controls from the
// record, keeps its choices while open and writes the record on OK.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "blockdlg.h"

namespace dap {

using namespace dlg;

namespace {

// Serves the dialogs of the processing blocks, mostly through one small namespace per block. Its
// Init copies the record into the controls and into st, Command follows the buttons while the
// dialog is open, and Ok writes the choices back; the dialog procedure makes them visible before
// it expands DAP_BLOCK_DIALOG with the record's type. Radio ids are kept in st.a and st.b and a
// stepped count in st.step, fields that the dialogs share, so they mean something only after the
// dialog's own Init. StepTo moves st.step up for button 190 and down otherwise, wrapping or
// stopping at the limits. FreeDlg handles its messages itself, because its text decides the
// record's size.
void StepTo(HWND dialog, int id, int shown, int low, int high, bool wrap) {
  int v = st.step + (id == 190 ? 1 : -1);
  if (wrap) v = v > high ? low : v < low ? high : v;
  st.step = std::clamp(v, low, high);
  ShowNumber(dialog, shown, st.step);
}

// Changes one bit and leaves the others, so flags that a dialog does not show survive OK:
// WithBit(6, 0, true) gives 7.
uint16_t WithBit(uint16_t flags, unsigned bit, bool on) {
  return static_cast<uint16_t>(on ? (flags | (1u << bit)) : (flags & ~(1u << bit)));
}

// Text without leading digits gives 0, and "12ab" gives 12. A minus sign wraps to a huge value, so
// "-1" ends at the upper limit that the callers apply with std::min.
unsigned long Unsigned(HWND dialog, int id) {
  char text[129] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return std::strtoul(text, nullptr, 10);
}

// Reads in the C locale, so the decimal sign is a point whatever the user's settings are; "21,5"
// gives 21.
double Real(HWND dialog, int id) {
  char text[129] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return _strtod_l(text, nullptr, _get_c_numeric_locale());
}

}  // namespace

namespace fft {
// Takes the record as non-const, because a mode or window that the board or its DAPL cannot offer
// is replaced in the record before it is shown.
void Init(HWND dialog, TDapFFTPars& r) {
  // Modes 6 to 10 belong to the disabled buttons 236 to 240. A stored 8 becomes 5, so the checked
  // button is one that can be used.
  if (Dap().lFFTMode == 0) {
    if (r.nFFTMode > 5) r.nFFTMode = 5;
    EnableItems(dialog, {236, 237, 238, 239, 240}, false);
  }
  if (Dap().lDaplVersion < 500) {
    EnableItems(dialog, {173, 174}, false);
    // Windows 173 and 174 are disabled below version 500, so a record that names one falls back to
    // 170.
    if (r.nWindowId >= 173) r.nWindowId = 170;
  }
  // The mode is stored as an offset from 230, the window as the button's id itself: mode 7 checks
  // 237, window 172 checks 172.
  st.a = 230 + std::clamp<int>(r.nFFTMode, 0, 10);
  st.b = std::clamp<int>(r.nWindowId, 170, 174);
  CheckRadioButton(dialog, 230, 240, st.a);
  CheckRadioButton(dialog, 170, 174, st.b);
  Check(dialog, 179, r.wFlags & 1);
}
// Two independent groups; the second is asked only when the first did not take the id.
bool Command(HWND dialog, int id) { return Radio(dialog, id, 230, 240, st.a) || Radio(dialog, id, 170, 174, st.b); }
void Ok(HWND dialog, TDapFFTPars& r) {
  r.nFFTMode = static_cast<int16_t>(st.a - 230);
  r.nWindowId = static_cast<int16_t>(st.b);
  r.wFlags = WithBit(r.wFlags, 0, Checked(dialog, 179));
}
}  // namespace fft
INT_PTR CALLBACK FftDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace fft;
  DAP_BLOCK_DIALOG(eDapFFT, TDapFFTPars);
}

namespace average {
// The check box can be used only with the third mode. Its tick is kept while disabled.
void Enable(HWND dialog) { EnableItems(dialog, {201}, st.a == 182); }
void Init(HWND dialog, const TDapAveragePars& r) {
  st.a = std::clamp<int>(r.nAverageModeId, 180, 182);
  CheckRadioButton(dialog, 180, 182, st.a);
  Check(dialog, 201, r.wFlags & 1);
  ShowNumber(dialog, 216, r.nCount);
  Enable(dialog);
}
// Enable reads st.a, so it runs after Radio has taken the click. The comma expression makes the
// result true whatever Enable does.
bool Command(HWND dialog, int id) { return Radio(dialog, id, 180, 182, st.a) && (Enable(dialog), true); }
void Ok(HWND dialog, TDapAveragePars& r) {
  r.nAverageModeId = static_cast<int16_t>(st.a);
  r.wFlags = WithBit(r.wFlags, 0, Checked(dialog, 201));
  // Held to the range of the signed 16-bit field. A 0 or an empty edit is stored as 1, so the
  // count is at least 1.
  const unsigned long n = std::min(Unsigned(dialog, 216), 32767ul);
  r.nCount = static_cast<int16_t>(n == 0 ? 1 : n);
}
}  // namespace average
INT_PTR CALLBACK AverageDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace average;
  DAP_BLOCK_DIALOG(eDapAverage, TDapAveragePars);
}

namespace decibel {
void Init(HWND dialog, const TDapDecibelPars& r) {
  // The unit list is filled before the value is shown, because the record's unit has to be found
  // among its entries.
  DapUnitComboAdd(dialog, 202, eDapUnitInt16);
  DapUnitComboAdd(dialog, 202, eDapUnitInt32);
  DapValueUnitShow(dialog, 202, 203, r.vuZeroDb);
}
// This dialog has no buttons of its own to follow, so no id is taken here.
bool Command(HWND, int) { return false; }
void Ok(HWND dialog, TDapDecibelPars& r) { DapValueUnitRead(dialog, 202, 203, r.vuZeroDb); }
}  // namespace decibel
INT_PTR CALLBACK DecibelDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace decibel;
  DAP_BLOCK_DIALOG(eDapDecibel, TDapDecibelPars);
}

namespace skip {
void Init(HWND dialog, const TDapSkipPars& r) {
  ShowNumber(dialog, 150, r.nBeginSkip);
  ShowNumber(dialog, 151, r.nTake);
  ShowNumber(dialog, 152, r.nSkip);
}
bool Command(HWND, int) { return false; }
void Ok(HWND dialog, TDapSkipPars& r) {
  // These three fields are unsigned, so the limit is 65535 and not the 32767 used for signed
  // counts: 70000 is stored as 65535.
  r.nBeginSkip = static_cast<uint16_t>(std::min(Unsigned(dialog, 150), 65535ul));
  r.nTake = static_cast<uint16_t>(std::min(Unsigned(dialog, 151), 65535ul));
  r.nSkip = static_cast<uint16_t>(std::min(Unsigned(dialog, 152), 65535ul));
}
}  // namespace skip
INT_PTR CALLBACK SkipDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace skip;
  DAP_BLOCK_DIALOG(eDapSkip, TDapSkipPars);
}

namespace extract {
void Init(HWND dialog, const TDapExtractPars& r) {
  // The bit number lives in st.step while the dialog is open. A stored value outside 0 to 15 is
  // moved to the nearer end.
  st.step = std::clamp<int>(r.nBit, 0, 15);
  ShowNumber(dialog, 120, st.step);
}
bool Command(HWND dialog, int id) { return BitStep(dialog, id); }
void Ok(HWND, TDapExtractPars& r) { r.nBit = static_cast<int16_t>(st.step); }
}  // namespace extract
INT_PTR CALLBACK ExtractDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace extract;
  DAP_BLOCK_DIALOG(eDapExtract, TDapExtractPars);
}

namespace copy {
void Init(HWND dialog, const TDapCopyPars& r) {
  st.a = (r.wFlags & 1) ? 337 : 336;
  CheckRadioButton(dialog, 336, 337, st.a);
  st.step = std::clamp<int>(r.nOutputs, 2, 32);
  ShowNumber(dialog, 335, st.step);
}
bool Command(HWND dialog, int id) {
  // Stops at 2 and 32. The step buttons are handled first; other ids go to the radio group.
  if (id == 190 || id == 191) return StepTo(dialog, id, 335, 2, 32, false), true;
  return Radio(dialog, id, 336, 337, st.a);
}
void Ok(HWND, TDapCopyPars& r) {
  r.wFlags = WithBit(r.wFlags, 0, st.a == 337);
  r.nOutputs = static_cast<int16_t>(st.step);
}
}  // namespace copy
INT_PTR CALLBACK CopyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace copy;
  DAP_BLOCK_DIALOG(eDapCopy, TDapCopyPars);
}

namespace pid {
// The fixed setpoint and its unit can be edited only when 247 is chosen.
void Enable(HWND dialog) { EnableItems(dialog, {242, 202}, st.a == 247); }
void Init(HWND dialog, const TDapPIDPars& r) {
  st.a = (r.wFlags & 2) ? 247 : 246;
  CheckRadioButton(dialog, 246, 247, st.a);
  DapUnitComboAdd(dialog, 202, eDapUnitInt16);
  DapUnitComboAdd(dialog, 202, eDapUnitVolt);
  DapValueUnitShow(dialog, 202, 242, r.vuSetpoint);
  // The template labels these three edits as thousandths, so a shown 1500 stands for 1.5. The
  // plain integers are passed through without conversion.
  ShowNumber(dialog, 243, r.vuP.lValue);
  ShowNumber(dialog, 244, r.vuI.lValue);
  ShowNumber(dialog, 245, r.vuD.lValue);
  Enable(dialog);
}
bool Command(HWND dialog, int id) { return Radio(dialog, id, 246, 247, st.a) && (Enable(dialog), true); }
void Ok(HWND dialog, TDapPIDPars& r) {
  r.wFlags = WithBit(r.wFlags, 1, st.a == 247);
  // With 246 the record's setpoint is left as it was, so it is there again when the user later
  // returns to 247.
  if (st.a == 247) DapValueUnitRead(dialog, 202, 242, r.vuSetpoint);
  r.vuP.lValue = static_cast<int32_t>(DialogNumber(dialog, 243));
  r.vuI.lValue = static_cast<int32_t>(DialogNumber(dialog, 244));
  r.vuD.lValue = static_cast<int32_t>(DialogNumber(dialog, 245));
}
}  // namespace pid
INT_PTR CALLBACK PidDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace pid;
  DAP_BLOCK_DIALOG(eDapPID, TDapPIDPars);
}

namespace pulsecount {
void Init(HWND dialog, const TDapPulsecountPars& r) {
  st.step = std::clamp<int>(r.nBit, 0, 15);
  ShowNumber(dialog, 120, st.step);
  Check(dialog, 200, r.wFlags & 1);
  Check(dialog, 420, r.wFlags & 2);
}
bool Command(HWND dialog, int id) { return BitStep(dialog, id); }
void Ok(HWND dialog, TDapPulsecountPars& r) {
  r.nBit = static_cast<int16_t>(st.step);
  // The inner call sets bit 0 from box 200, the outer one bit 1 from box 420, matching the tests
  // in Init.
  r.wFlags = WithBit(WithBit(r.wFlags, 0, Checked(dialog, 200)), 1, Checked(dialog, 420));
}
}  // namespace pulsecount
INT_PTR CALLBACK PulsecountDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace pulsecount;
  DAP_BLOCK_DIALOG(eDapPulsecount, TDapPulsecountPars);
}

namespace expression {
void Init(HWND dialog, const TDapExpressionPars& r) {
  st.step = std::clamp<int>(r.nInputs, 1, 8);
  ShowNumber(dialog, 216, st.step);
  // The extra zero byte ends the text even when the expression fills the whole field.
  char text[sizeof r.szExpression + 1] = {};
  std::memcpy(text, r.szExpression, sizeof r.szExpression);
  SetDlgItemTextA(dialog, 205, text);
}
// Here the count wraps: up from 8 goes to 1, down from 1 goes to 8.
bool Command(HWND dialog, int id) { return (id == 190 || id == 191) && (StepTo(dialog, id, 216, 1, 8, true), true); }
void Ok(HWND dialog, TDapExpressionPars& r) {
  r.nInputs = static_cast<int16_t>(st.step);
  GetDlgItemTextA(dialog, 205, r.szExpression, sizeof r.szExpression);
}
}  // namespace expression
INT_PTR CALLBACK ExpressionDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace expression;
  DAP_BLOCK_DIALOG(eDapExpression, TDapExpressionPars);
}

namespace thermo {
// The position in this table is the element index in the record. The string ids are neither sorted
// nor consecutive, so reordering the table would change the meaning of stored records.
constexpr UINT kElementText[10] = {1046, 1045, 1047, 1048, 1049, 1050, 1067, 1068, 1069, 1070};
void Enable(HWND dialog) { EnableItems(dialog, {323}, st.a == 322); }
void Init(HWND dialog, const TDapThermoPars& r) {
  ShowNumber(dialog, 320, r.nADGain);
  for (int k = 0; k < 10; ++k) {
    const std::string text = DapString(kElementText[k]);
    LRESULT i = SendDlgItemMessageA(dialog, 325, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The index travels as item data, and Ok stores it from there.
    SendDlgItemMessageA(dialog, 325, CB_SETITEMDATA, static_cast<WPARAM>(i), k);
  }
  // Selects by position, which relies on entry k standing at position k of the list.
  SendDlgItemMessageA(dialog, 325, CB_SETCURSEL, static_cast<WPARAM>(std::clamp<int>(r.nElementIdx, 0, 9)), 0);
  st.a = (r.wFlags & 1) ? 321 : 322;
  CheckRadioButton(dialog, 321, 322, st.a);
  // The temperature is stored in tenths, so 253 shows as 25.3. When bit 0 is set, no fixed
  // temperature applies and the edit stays empty.
  if (!(r.wFlags & 1)) {
    char text[64];
    SetDlgItemTextA(dialog, 323, DapNumberText(r.nColdTemp / 10.0, text, sizeof text, 1));
  }
  Check(dialog, 324, r.wFlags & 2);
  Enable(dialog);
}
bool Command(HWND dialog, int id) { return Radio(dialog, id, 321, 322, st.a) && (Enable(dialog), true); }
void Ok(HWND dialog, TDapThermoPars& r) {
  const unsigned long gain = std::min(Unsigned(dialog, 320), 32767ul);
  r.nADGain = static_cast<int16_t>(gain == 0 ? 1 : gain);
  const LRESULT i = SendDlgItemMessageA(dialog, 325, CB_GETCURSEL, 0, 0);
  // Without a selection the call returns a negative index, and the record keeps its element.
  if (i >= 0) r.nElementIdx = static_cast<int16_t>(SendDlgItemMessageA(dialog, 325, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  r.wFlags = WithBit(WithBit(r.wFlags, 0, st.a == 321), 1, Checked(dialog, 324));
  if (st.a == 322) {
    // Back to tenths, with the rest cut off: 21.57 becomes 215. The isfinite test comes before the
    // clamp because a NaN would pass through the clamp and has no valid conversion to an integer.
    const double t = Real(dialog, 323) * 10;
    r.nColdTemp = static_cast<int16_t>(std::isfinite(t) ? std::clamp(std::trunc(t), -32768.0, 32767.0) : 0);
  }
}
}  // namespace thermo
INT_PTR CALLBACK ThermoDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace thermo;
  DAP_BLOCK_DIALOG(eDapThermo, TDapThermoPars);
}

namespace math {
// The parameter's label by function; empty and disabled for the others.
void Enable(HWND dialog) {
  // Only functions 361, 363 and 364 have a parameter; 0 marks the others. Box 200 belongs to 364
  // alone.
  const UINT label = st.a == 361 ? 1057 : st.a == 363 ? 1058 : st.a == 364 ? 1079 : 0;
  SetDlgItemTextA(dialog, 367, label != 0 ? DapString(label).c_str() : "");
  EnableItems(dialog, {367, 366}, label != 0);
  EnableItems(dialog, {200}, st.a == 364);
}
void Init(HWND dialog, const TDapMathPars& r) {
  st.a = std::clamp<int>(r.nFunctionId, 360, 365);
  CheckRadioButton(dialog, 360, 365, st.a);
  Check(dialog, 200, r.wFlags & 1);
  // A negative parameter means that none is set: the box stays off and the edit empty. Ok writes
  // -1 for the same case.
  Check(dialog, 367, r.vuParam.lValue >= 0);
  if (r.vuParam.lValue >= 0) ShowNumber(dialog, 366, r.vuParam.lValue);
  Enable(dialog);
}
bool Command(HWND dialog, int id) {
  // Boxes 200 and 367 exclude each other: ticking one clears the other. Clearing a box falls
  // through to the radio group and changes nothing else.
  if (id == 200 && Checked(dialog, 200)) return Check(dialog, 367, false), true;
  if (id == 367 && Checked(dialog, 367)) return Check(dialog, 200, false), true;
  return Radio(dialog, id, 360, 365, st.a) && (Enable(dialog), true);
}
void Ok(HWND dialog, TDapMathPars& r) {
  r.nFunctionId = static_cast<int16_t>(st.a);
  // The function is tested again, so a tick left in the box under 364 is not stored for another
  // function.
  r.wFlags = WithBit(r.wFlags, 0, st.a == 364 && Checked(dialog, 200));
  int32_t p = -1;
  // The parameter counts only when the function has one and its box is ticked. Its lowest value is
  // 0 for 363 and 1 for the other two, so -5 under 361 is stored as 1.
  if ((st.a == 361 || st.a == 363 || st.a == 364) && Checked(dialog, 367))
    p = static_cast<int32_t>(std::max<long>(DialogNumber(dialog, 366), st.a == 363 ? 0 : 1));
  r.vuParam.lValue = p;
}
}  // namespace math
INT_PTR CALLBACK MathDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace math;
  DAP_BLOCK_DIALOG(eDapMath, TDapMathPars);
}

namespace stat {
void Enable(HWND dialog) {
  const bool peak = st.a == 372 || st.a == 373;
  // The tick is cleared and not just disabled, so Ok can store the box without looking at the
  // function.
  if (!peak) Check(dialog, 375, false);
  EnableItems(dialog, {375}, peak);
}
void Init(HWND dialog, const TDapStatPars& r) {
  st.a = std::clamp<int>(r.nFunctionId, 370, 373);
  CheckRadioButton(dialog, 370, 373, st.a);
  Check(dialog, 375, r.wFlags & 1);
  // Must follow the Check call, because it removes a stored tick that does not suit the function.
  Enable(dialog);
}
bool Command(HWND dialog, int id) { return Radio(dialog, id, 370, 373, st.a) && (Enable(dialog), true); }
void Ok(HWND dialog, TDapStatPars& r) {
  r.nFunctionId = static_cast<int16_t>(st.a);
  r.wFlags = WithBit(r.wFlags, 0, Checked(dialog, 375));
}
}  // namespace stat
INT_PTR CALLBACK StatDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace stat;
  DAP_BLOCK_DIALOG(eDapStat, TDapStatPars);
}

// Sammeln and Verteilen: a count of 2 to 32 channels.
namespace channels {
// The whole record is a single 16-bit count, so both dialog procedures below can use the same
// three functions.
void Init(HWND dialog, const int16_t& count) {
  st.step = std::clamp<int>(count, 2, 32);
  ShowNumber(dialog, 335, st.step);
}
bool Command(HWND dialog, int id) { return (id == 190 || id == 191) && (StepTo(dialog, id, 335, 2, 32, false), true); }
void Ok(HWND, int16_t& count) { count = static_cast<int16_t>(st.step); }
}  // namespace channels
INT_PTR CALLBACK MergeDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace channels;
  DAP_BLOCK_DIALOG(eDapMerge, int16_t);
}
INT_PTR CALLBACK SeparateDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace channels;
  DAP_BLOCK_DIALOG(eDapSeparate, int16_t);
}

namespace transfer {
void Init(HWND dialog, const TDapTransferPars& r) {
  // Any value other than 436 counts as 435, and Ok then stores 435.
  st.a = r.nSourceId == 436 ? 436 : 435;
  CheckRadioButton(dialog, 435, 436, st.a);
  ShowNumber(dialog, 404, r.nScaling);
  ShowNumber(dialog, 440, r.nLimit1);
  ShowNumber(dialog, 441, r.nLimit2);
}
bool Command(HWND dialog, int id) { return Radio(dialog, id, 435, 436, st.a); }
void Ok(HWND dialog, TDapTransferPars& r) {
  r.nSourceId = static_cast<int16_t>(st.a);
  r.nScaling = static_cast<int16_t>(std::min(Unsigned(dialog, 404), 32767ul));
  r.nLimit1 = static_cast<int16_t>(std::min(Unsigned(dialog, 440), 32767ul));
  r.nLimit2 = static_cast<int16_t>(std::min(Unsigned(dialog, 441), 32767ul));
}
}  // namespace transfer
INT_PTR CALLBACK TransferDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace transfer;
  DAP_BLOCK_DIALOG(eDapTransfer, TDapTransferPars);
}

namespace status {
void Init(HWND dialog, const TDapStatusPars& r) {
  ShowNumber(dialog, 205, r.nIntervalMs);
  Check(dialog, 231, r.wFlags & 1);
}
bool Command(HWND, int) { return false; }
void Ok(HWND dialog, TDapStatusPars& r) {
  // An interval of 0 is stored as it is; only the upper end is limited to fit the signed field.
  r.nIntervalMs = static_cast<int16_t>(std::min(Unsigned(dialog, 205), 32767ul));
  r.wFlags = WithBit(r.wFlags, 0, Checked(dialog, 231));
}
}  // namespace status
INT_PTR CALLBACK StatusDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace status;
  DAP_BLOCK_DIALOG(eDapStatus, TDapStatusPars);
}

// Frei: the counts, the section and the text, which sizes the record.
INT_PTR CALLBACK FreeDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    st = State{};
    st.record = BlockDialogBegin(dialog, lParam, eDapFree);
    // Locked as bytes, because a text of varying length follows the fixed fields.
    RecordLock<char> r(st.record);
    if (!r) return EndDialog(dialog, 0), TRUE;
    const auto& f = *reinterpret_cast<const TDapFreePars*>(r.get());
    ShowNumber(dialog, 150, f.nInputs);
    ShowNumber(dialog, 151, f.nOutputs);
    ShowNumber(dialog, 152, f.nTrigInputs);
    ShowNumber(dialog, 153, f.nTrigOutputs);
    st.a = f.nSection >= 1 ? 231 : 230;
    CheckRadioButton(dialog, 230, 231, st.a);
    // The bytes from the start of the text to the end of the allocation. They bound the search for
    // the terminator, so an unterminated text is not read past the block.
    const size_t room = LocalSize(st.record) - kTailOffset;
    std::string text(FreeText(r.get()), strnlen(FreeText(r.get()), room));
    SetDlgItemTextA(dialog, 205, text.c_str());
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, st.record, eDapFree) || Radio(dialog, id, 230, 231, st.a)) return TRUE;
  if (id != IDOK) return FALSE;
  std::vector<char> text(kMaxFreeText + 1, '\0');
  GetDlgItemTextA(dialog, 205, text.data(), static_cast<int>(text.size()));
  // The size: every line's length plus its line break.
  size_t size = 0;
  for (const char* line = text.data();;) {
    const char* end = std::strstr(line, "\r\n");
    // The last line is counted with a break too, so "ab\r\ncd" gives 4 + 4 = 8 for 6 characters,
    // and an empty text gives 2.
    size += (end ? static_cast<size_t>(end - line) : std::strlen(line)) + 2;
    if (end == nullptr) break;
    line = end + 2;
  }
  // Leaves room for the terminator, so size + 1 never exceeds kMaxFreeText.
  size = std::min<size_t>(size, kMaxFreeText - 1);
  // The resize works on a copy of the handle, and st.record changes only after it has succeeded.
  // It also runs before the record is locked for writing.
  HLOCAL h = st.record;
  if (!ResizeTail(h, eDapFree, static_cast<int>(size + 1))) {
    // Retry leaves the dialog open with the typed text still in it. The other answer closes it
    // without writing any field.
    if (nDapMessageBox(dialog, MB_RETRYCANCEL, 1003, 1059) == IDRETRY) return TRUE;
    return Done(dialog);
  }
  st.record = h;
  if (RecordLock<char> r(st.record); r) {
    auto& f = *reinterpret_cast<TDapFreePars*>(r.get());
    const auto count = [dialog](int id, unsigned long most) { return static_cast<int16_t>(std::min(Unsigned(dialog, id), most)); };
    f.nInputs = count(150, 8);
    f.nOutputs = count(151, 8);
    // The triggers are part of the inputs, so their limit is the count stored just above: with 3
    // inputs, a typed 5 becomes 3. The total therefore has to be written first.
    f.nTrigInputs = count(152, static_cast<unsigned long>(f.nInputs));
    f.nTrigOutputs = count(153, static_cast<unsigned long>(f.nOutputs));
    f.nSection = static_cast<int16_t>(st.a - 230);
    // The stored length includes the terminating zero.
    f.nTextLen = static_cast<int16_t>(size + 1);
    // Clearing first supplies the terminator and zeroes the bytes by which size exceeds the text.
    // The copy below takes the smaller of the two lengths, so a shortened size cuts the text.
    std::memset(FreeText(r.get()), 0, size + 1);
    std::memcpy(FreeText(r.get()), text.data(), std::min(size, std::strlen(text.data())));
  }
  return Done(dialog);
}

}  // namespace dap
