// The Pipeinfo dialog: the pipe's size and options, the packets' size and
// the scaling of their X and Y values. The real numbers go through the
// host's printf- and scanf-style functions.
#include <algorithm>
#include <cstdlib>

#include "blockdlg.h"
#include "remote.h"

namespace dap {

using namespace dlg;

namespace {

// Shows a pipe's record in a dialog and writes it back on OK. The six real numbers are handled by
// index: entry k here is the edit for the field that Reals returns for k, so the two lists must
// keep the same order. Check boxes go through a table of ids and bits, and the unit lists carry
// their codes as item data. RealShow and RealRead ask the host for its formatting functions on
// each call. The record is locked only while a message is handled; between messages just its
// handle is kept in st.
constexpr int kRealEdits[6] = {473, 474, 475, 476, 477, 478};

struct Check5 {
  int id;
  unsigned bit;
};
// Used for showing and for reading, so one entry here serves both directions. The bits do not
// follow the order of the ids: 483 is bit 4.
constexpr Check5 kChecks[] = {{482, 0}, {483, 4}, {479, 1}, {480, 2}, {481, 3}};

void RealShow(HWND dialog, int id, double value) {
  char text[64] = "";
  // Without a function from the host the text stays empty and the edit is cleared.
  if (auto print = reinterpret_cast<TAcqPrintfFn>(lHostMessage(ACQM_PRINTFGET, 0, 0))) print(text, "%.10g", value);
  SetDlgItemTextA(dialog, id, text);
}

// The edit's number; false (the value stays) when it does not scan.
bool RealRead(HWND dialog, int id, double* value) {
  char text[21] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  auto scan = reinterpret_cast<TAcqScanfFn>(lHostMessage(ACQM_SCANFGET, 0, 0));
  double v = 0;
  // An empty or unreadable edit does not give a count of 1, so the caller's field keeps its old
  // number.
  if (scan == nullptr || scan(text, "%g", &v) != 1) return false;
  *value = v;
  return true;
}

template <size_t N>
void UnitList(HWND dialog, int combo, const int16_t (&codes)[N], int16_t current) {
  for (int16_t code : codes) {
    const char* text = reinterpret_cast<const char*>(lHostMessage(ACQM_UOMTEXT, static_cast<WPARAM>(code), 1));
    LRESULT i = SendDlgItemMessageA(dialog, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    // The code is stored with the entry, so reading the choice back does not depend on the entry's
    // position. If no code equals the current one, nothing is selected, and UnitChosen later
    // returns the old code.
    SendDlgItemMessageA(dialog, combo, CB_SETITEMDATA, static_cast<WPARAM>(i), code);
    if (code == current) SendDlgItemMessageA(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
}

// The code of the selected entry; the old code without a selection.
int16_t UnitChosen(HWND dialog, int combo, int16_t old) {
  LRESULT i = SendDlgItemMessageA(dialog, combo, CB_GETCURSEL, 0, 0);
  return i < 0 ? old : static_cast<int16_t>(SendDlgItemMessageA(dialog, combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

// The pointers lead into the locked record, so they may be used only while the caller's lock
// lives. Indexes 0 and 1 are the X values, 2 to 5 the Y values.
double* Reals(TDapPipePars& p, int k) {
  double* fields[6] = {&p.dXOffset, &p.dXDelta, &p.dYOffsDisp, &p.dYRangeDisp, &p.dYOffsRaw, &p.dYRangeRaw};
  return fields[k];
}

// "Def. Skalierung": the ranges of a raw pipe or of the A/D setting, at once.
void DefaultScaling(HWND dialog) {
  RecordLock<TDapPipePars> r(st.record);
  if (!r) return;
  // These values stay in force when the board's range setting lies outside 0 to 3.
  double low = -5, span = 10;
  // Unit code 0 takes the full integer range. The width comes from the check box as it stands now,
  // not from the record: 16 bits start at -32768 and span 65536.
  if (UnitChosen(dialog, 472, r->nYUnit) == 0) {
    const bool wide = Checked(dialog, 482);
    low = wide ? -2147483648.0 : -32768;
    span = wide ? 4294967296.0 : 65536;
  } else {
    // Indexed by the range setting, each pair giving the low end and the width: setting 2 is -5
    // with a span of 10, so it reaches up to 5.
    static const double lows[] = {0, -2.5, -5, -10}, spans[] = {5, 5, 10, 20};
    const LONG range = Dap().lADRange;
    if (range >= 0 && range <= 3) low = lows[range], span = spans[range];
  }
  r->dYOffsDisp = r->dYOffsRaw = low;
  r->dYRangeDisp = r->dYRangeRaw = span;
  // Starts at 2 because the X offset and delta are left alone.
  for (int k = 2; k < 6; ++k) RealShow(dialog, kRealEdits[k], *Reals(*r.get(), k));
  EnableItems(dialog, {475, 476, 477, 478}, true);
}

}  // namespace

INT_PTR CALLBACK PipeDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    st = State{};
    st.record = BlockDialogBegin(dialog, lParam, eDapPipe);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);  // a new block may be cancelled too
    RecordLock<TDapPipePars> r(st.record);
    if (!r) return EndDialog(dialog, 0), TRUE;
    // The record holds the total over all channels, the dialog shows the share of one: 1000 values
    // in 4 channels show as 250. The test avoids a division by zero.
    ShowNumber(dialog, 335, r->nChannels != 0 ? r->lValues / r->nChannels : r->lValues);
    ShowNumber(dialog, 470, r->nChannels);
    ShowNumber(dialog, 484, r->nPipeSize);
    for (const Check5& c : kChecks) Check(dialog, c.id, (r->wFlags >> c.bit) & 1);
    UnitList(dialog, 471, kPipeXUnits, r->nXUnit);
    UnitList(dialog, 472, kPipeYUnits, r->nYUnit);
    for (int k = 0; k < 6; ++k) RealShow(dialog, kRealEdits[k], *Reals(*r.get(), k));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, st.record, eDapPipe)) return TRUE;
  if (id == 200) return DefaultScaling(dialog), TRUE;
  if (id != IDOK) return FALSE;
  if (RecordLock<TDapPipePars> r(st.record); r) {
    // A channel count of 0 counts as one channel.
    const long perChannel = DialogNumber(dialog, 335);
    char text[129] = {};
    GetDlgItemTextA(dialog, 470, text, sizeof text);
    const unsigned long channels = std::clamp<unsigned long>(std::strtoul(text, nullptr, 10), 1, 32767);
    long long values = static_cast<long long>(perChannel) * static_cast<long long>(channels);
    // The product is formed in 64 bits and limited to 1000000000, rounded down to a whole number
    // of values per channel. With 3 channels the limit becomes 333333333 * 3 = 999999999.
    if (values > 1000000000LL) values = 1000000000LL / static_cast<long long>(channels) * static_cast<long long>(channels);
    r->lValues = static_cast<int32_t>(std::max<long long>(values, -2147483647LL));
    r->nChannels = static_cast<int16_t>(channels);
    r->nPipeSize = static_cast<uint16_t>(DialogNumber(dialog, 484));
    for (int k = 0; k < 6; ++k) RealRead(dialog, kRealEdits[k], Reals(*r.get(), k));
    r->nXUnit = UnitChosen(dialog, 471, r->nXUnit);
    r->nYUnit = UnitChosen(dialog, 472, r->nYUnit);
    uint16_t flags = r->wFlags;
    // Only the five bits of the table change; the other flags pass through.
    for (const Check5& c : kChecks) flags = static_cast<uint16_t>(Checked(dialog, c.id) ? flags | (1u << c.bit) : flags & ~(1u << c.bit));
    r->wFlags = flags;
  }
  return Done(dialog);
}

}  // namespace dap
