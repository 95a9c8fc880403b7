// The dialogs of the trigger and range blocks. Each keeps the record it
// edits and its choices while it is open; OK writes the record.
#include <algorithm>

#include "blockdlg.h"

namespace dap {

using namespace dlg;


namespace limit {
void Init(HWND dialog, const TDapLimitPars& r) {
  // Bit 1 of wFlags picks the second button, so wFlags 3 gives 351 and wFlags 2 gives 350.
  st.a = (r.wFlags & 1) ? 351 : 350;
  // A stored mode other than 141, 0 included, shows as 140, and Ok then writes 140 back.
  st.b = r.nLimitMode == 141 ? 141 : 140;
  CheckRadioButton(dialog, 350, 351, st.a);
  CheckRadioButton(dialog, 140, 141, st.b);
  BoundsShow(dialog, r.vuLow, r.vuHigh);
}
bool Command(HWND dialog, int id) {
  // The hysteresis dialog gets the handle of the record, not a copy. The comma drops its result
  // and reports the click as handled.
  if (id == 442) return DapDialog("limit2", dialog, Limit2Dlg, reinterpret_cast<LPARAM>(st.record)), true;
  return Radio(dialog, id, 350, 351, st.a) || Radio(dialog, id, 140, 141, st.b);
}
void Ok(HWND dialog, TDapLimitPars& r) {
  BoundsRead(dialog, r.vuLow, r.vuHigh);
  r.nLimitMode = static_cast<int16_t>(st.b);
  // Replaces bit 1 and keeps the rest: wFlags 3 with button 350 becomes 2, so the hysteresis bit 2
  // set by Limit2Dlg survives.
  r.wFlags = static_cast<uint16_t>((r.wFlags & ~1u) | (st.a == 351 ? 1u : 0u));
  // Bit 2 marks a hysteresis with its own setting. The copy must come after the mode and bounds
  // above are written, or it would take over the old limit.
  if (!(r.wFlags & 2)) {
    // The hysteresis follows the limit.
    r.nHystMode = r.nLimitMode;
    r.vuHystLow = r.vuLow;
    r.vuHystHigh = r.vuHigh;
  }
}
}  // namespace limit

INT_PTR CALLBACK LimitDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace limit;
  DAP_BLOCK_DIALOG(eDapLimit, TDapLimitPars);
}

namespace {
// The hysteresis dialog runs inside the limit dialog on the same record.
struct HystState {
  // Kept apart from st because the limit dialog is still open underneath and needs its own choices
  // in st unchanged.
  HLOCAL record = nullptr;
  int choice = 139;
} hyst;

// Bounds can only be edited for 140 and 141; with 138 and 139 there is no range to enter.
void HystEnable(HWND dialog) { EnableItems(dialog, {160, 161, 202}, hyst.choice == 140 || hyst.choice == 141); }
}  // namespace

INT_PTR CALLBACK Limit2Dlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    DialogCenter(dialog);
    hyst.record = reinterpret_cast<HLOCAL>(lParam);
    RecordLock<TDapLimitPars> r(hyst.record);
    // Without the record there is nothing to show, so the dialog closes at once with result 0.
    if (!r) return EndDialog(dialog, 0), TRUE;
    // Bit 2 clear means 139, whatever the mode holds. With the bit set, mode 0 is 138, mode 141 is
    // 141 and the rest become 140. For example, wFlags 2 with nHystMode 0 gives 138.
    hyst.choice = !(r->wFlags & 2) ? 139 : r->nHystMode == 0 ? 138 : (r->nHystMode == 141 ? 141 : 140);
    CheckRadioButton(dialog, 138, 141, hyst.choice);
    BoundsShow(dialog, r->vuHystLow, r->vuHystHigh);
    HystEnable(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  // Each new choice can change whether the bounds apply, so the fields are switched again right
  // after the click.
  if (Radio(dialog, id, 138, 141, hyst.choice)) return HystEnable(dialog), TRUE;
  switch (id) {
    case kIdHelp: DialogHelp(9403); return TRUE;
    // Cancel returns the record handle just as OK does, so the result does not tell the two apart.
    case IDCANCEL: EndDialog(dialog, reinterpret_cast<INT_PTR>(hyst.record)); return TRUE;
    case IDOK:
      if (RecordLock<TDapLimitPars> r(hyst.record); r) {
        DapValueUnitRead(dialog, 202, 161, r->vuHystHigh);
        // No hysteresis is stored as mode 0 with bit 2 set. Were the bit left clear, limit::Ok
        // would overwrite the 0 with the limit mode.
        if (hyst.choice == 138) {
          r->nHystMode = 0;
          r->wFlags |= 2;
        } else if (hyst.choice == 139) {
          // Clearing bit 2 is enough here: limit::Ok sees it clear and copies mode and bounds from
          // the limit.
          r->wFlags &= static_cast<uint16_t>(~2u);
        } else {
          // The choice is 140 or 141 here, and these ids are themselves the stored mode.
          r->nHystMode = static_cast<int16_t>(hyst.choice);
          r->wFlags |= 2;
          BoundsRead(dialog, r->vuHystLow, r->vuHystHigh);
        }
      }
      EndDialog(dialog, reinterpret_cast<INT_PTR>(hyst.record));
      return TRUE;
    default: return FALSE;
  }
}

namespace wait {
void Init(HWND dialog, const TDapWaitPars& r) {
  ShowNumber(dialog, 150, r.lPreTrigger);
  ShowNumber(dialog, 151, r.lPostTrigger);
}
// The two edit fields need no tracking while the dialog is open; Ok reads them at the end.
bool Command(HWND, int) { return false; }
void Ok(HWND dialog, TDapWaitPars& r) {
  r.lPreTrigger = static_cast<int32_t>(DialogNumber(dialog, 150));
  r.lPostTrigger = static_cast<int32_t>(DialogNumber(dialog, 151));
}
}  // namespace wait

INT_PTR CALLBACK WaitDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace wait;
  DAP_BLOCK_DIALOG(eDapWait, TDapWaitPars);
}

namespace alarm {
void Init(HWND dialog, const TDapAlarmPars& r) {
  // The bit number is forced into 0 to 15, so a stored 20 shows as 15 and is saved as 15 on OK.
  st.step = std::clamp<int>(r.nBit, 0, 15);
  ShowNumber(dialog, 120, st.step);
  st.b = r.nAlarmModeId == 141 ? 141 : 140;
  CheckRadioButton(dialog, 140, 141, st.b);
  BoundsShow(dialog, r.vuLow, r.vuHigh);
  // A negative time means no reset. The box is then unticked and the time field gets no number, so
  // the -1 is not shown.
  Check(dialog, 200, r.nResetMs >= 0);
  if (r.nResetMs >= 0) ShowNumber(dialog, 204, r.nResetMs);
}
// Both calls report whether the id was theirs; the radio buttons are tried only if BitStep
// declines it.
bool Command(HWND dialog, int id) { return BitStep(dialog, id) || Radio(dialog, id, 140, 141, st.b); }
void Ok(HWND dialog, TDapAlarmPars& r) {
  r.nBit = static_cast<int16_t>(st.step);
  r.nAlarmModeId = static_cast<int16_t>(st.b);
  BoundsRead(dialog, r.vuLow, r.vuHigh);
  // Limits the entry to what int16_t holds before the cast: 40000 becomes 32767 instead of a
  // negative number, which would read as switched off.
  r.nResetMs = Checked(dialog, 200) ? static_cast<int16_t>(std::clamp<long>(DialogNumber(dialog, 204), 0, 32767)) : -1;
}
}  // namespace alarm

INT_PTR CALLBACK AlarmDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace alarm;
  DAP_BLOCK_DIALOG(eDapAlarm, TDapAlarmPars);
}

namespace logic {
void Init(HWND dialog, const TDapLogicPars& r) {
  // Column i stands for bit i in all three rows. A wPosEdgeMask of 5 ticks 260 and 262, the bits 0
  // and 2.
  for (int i = 0; i < 16; ++i) {
    SetDlgItemTextA(dialog, 300 + i, std::to_string(i).c_str());
    Check(dialog, 260 + i, (r.wPosEdgeMask >> i) & 1);
    Check(dialog, 280 + i, (r.wNegEdgeMask >> i) & 1);
  }
}
// The boxes toggle themselves and keep their own state, so clicks need no handling before Ok.
bool Command(HWND, int) { return false; }
void Ok(HWND dialog, TDapLogicPars& r) {
  // The masks are built from zero, so a box that is no longer ticked loses its bit.
  uint16_t pos = 0, neg = 0;
  for (int i = 0; i < 16; ++i) {
    if (Checked(dialog, 260 + i)) pos = static_cast<uint16_t>(pos | (1u << i));
    if (Checked(dialog, 280 + i)) neg = static_cast<uint16_t>(neg | (1u << i));
  }
  r.wPosEdgeMask = pos;
  r.wNegEdgeMask = neg;
}
}  // namespace logic

INT_PTR CALLBACK LogicDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace logic;
  DAP_BLOCK_DIALOG(eDapLogic, TDapLogicPars);
}

namespace timing {
// The window counts only for 425, so its value and unit are greyed out for 426.
void Enable(HWND dialog) { EnableItems(dialog, {205, 202}, st.a == 425); }
void Init(HWND dialog, const TDapTimingPars& r) {
  st.a = (r.wFlags & 1) ? 426 : 425;
  CheckRadioButton(dialog, 425, 426, st.a);
  // The unit list is filled before the value is shown, since the value's unit belongs to the same
  // combo box 202.
  for (int16_t unit : {eDapUnitSamples, eDapUnitPeriodMs}) DapUnitComboAdd(dialog, 202, unit);
  DapValueUnitShow(dialog, 202, 205, r.vuWindow);
  Enable(dialog);
}
// The comma expression turns the void call into true; Enable runs only when Radio accepts the id,
// after which st.a is the new choice.
bool Command(HWND dialog, int id) { return Radio(dialog, id, 425, 426, st.a) && (Enable(dialog), true); }
void Ok(HWND dialog, TDapTimingPars& r) {
  if (st.a == 426) {
    r.wFlags |= 1;
  } else {
    // The window is read only in this branch. With 426 the record keeps its earlier window, which
    // appears again when the dialog is next opened.
    r.wFlags &= static_cast<uint16_t>(~1u);
    DapValueUnitRead(dialog, 202, 205, r.vuWindow);
  }
}
}  // namespace timing

INT_PTR CALLBACK TimingDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace timing;
  DAP_BLOCK_DIALOG(eDapTiming, TDapTimingPars);
}

namespace tgen {
void Init(HWND dialog, TDapTGenPars& r) {
  // Below version 400 the choice 491 is not offered. The bit is cleared before st.a is derived
  // from it, so 490 is selected and never the disabled button; this is why the record is not const
  // here.
  if (Dap().lDaplVersion < 400) {
    r.wFlags &= static_cast<uint16_t>(~1u);
    EnableItems(dialog, {491}, false);
  }
  st.a = (r.wFlags & 1) ? 491 : 490;
  CheckRadioButton(dialog, 490, 491, st.a);
  // The unit combo id is 0 because this dialog has no such box; the template prints a fixed unit.
  DapValueUnitShow(dialog, 0, 205, r.vuDivider);
}
bool Command(HWND dialog, int id) { return Radio(dialog, id, 490, 491, st.a); }
void Ok(HWND dialog, TDapTGenPars& r) {
  r.wFlags = static_cast<uint16_t>((r.wFlags & ~1u) | (st.a == 491 ? 1u : 0u));
  DapValueUnitRead(dialog, 0, 205, r.vuDivider);
}
}  // namespace tgen

INT_PTR CALLBACK TGenDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace tgen;
  DAP_BLOCK_DIALOG(eDapTGen, TDapTGenPars);
}

namespace tcontrol {
void Init(HWND dialog, const TDapTControlPars& r) {
  // Brings an unset or foreign id into the radio range: 0 becomes 390, 500 becomes 392.
  st.a = std::clamp<int>(r.nFunctionId, 390, 392);
  CheckRadioButton(dialog, 390, 392, st.a);
  DapValueUnitShow(dialog, 0, 205, r.vuCount);
}
bool Command(HWND dialog, int id) { return Radio(dialog, id, 390, 392, st.a); }
void Ok(HWND dialog, TDapTControlPars& r) {
  r.nFunctionId = static_cast<int16_t>(st.a);
  DapValueUnitRead(dialog, 0, 205, r.vuCount);
}
}  // namespace tcontrol

INT_PTR CALLBACK TControlDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace tcontrol;
  DAP_BLOCK_DIALOG(eDapTControl, TDapTControlPars);
}

namespace tlogic {
void Enable(HWND dialog) { EnableItems(dialog, {205}, st.a == 396); }
void Init(HWND dialog, TDapTLogicPars& r) {
  st.a = r.nFunctionId == 396 ? 396 : 395;
  st.step = std::clamp<int>(r.nInputs, 2, 32);
  // Without a window the record is zeroed before it is shown, so the field starts from 0 if the
  // user switches to 396. Both members are cleared, as the value is held in two forms.
  if (st.a == 395) r.vuWindow.dValue = 0, r.vuWindow.lValue = 0;
  CheckRadioButton(dialog, 395, 396, st.a);
  ShowNumber(dialog, 335, st.step);
  DapValueUnitShow(dialog, 0, 205, r.vuWindow);
  Enable(dialog);
}
bool Command(HWND dialog, int id) {
  if (id == 190 || id == 191) {
    // Stops at the ends instead of wrapping: at 32 the plus button leaves 32, at 2 the minus
    // button leaves 2. The range differs from the bit numbers 0 to 15 of other dialogs, so the
    // step is done here.
    st.step = std::clamp(st.step + (id == 190 ? 1 : -1), 2, 32);
    ShowNumber(dialog, 335, st.step);
    return true;
  }
  return Radio(dialog, id, 395, 396, st.a) && (Enable(dialog), true);
}
void Ok(HWND dialog, TDapTLogicPars& r) {
  r.nFunctionId = static_cast<int16_t>(st.a);
  r.nInputs = static_cast<int16_t>(st.step);
  // Keeps the rule of Init when saving: a window is stored only with 396, otherwise it is zero.
  if (st.a == 396)
    DapValueUnitRead(dialog, 0, 205, r.vuWindow);
  else
    r.vuWindow.dValue = 0, r.vuWindow.lValue = 0;
}
}  // namespace tlogic

INT_PTR CALLBACK TLogicDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace tlogic;
  DAP_BLOCK_DIALOG(eDapTLogic, TDapTLogicPars);
}

namespace peak {
// Reads the check box itself, not st, so Init has to set box 413 before it calls this.
void Enable(HWND dialog) { EnableItems(dialog, {140, 141, 160, 161, 202}, Checked(dialog, 413)); }
void Init(HWND dialog, const TDapPeakPars& r) {
  st.a = std::clamp<int>(r.nFunctionId, 410, 412);
  st.b = r.nRangeModeId == 141 ? 141 : 140;
  CheckRadioButton(dialog, 410, 412, st.a);
  CheckRadioButton(dialog, 140, 141, st.b);
  Check(dialog, 413, r.wFlags & 1);
  BoundsShow(dialog, r.vuLow, r.vuHigh);
  Enable(dialog);
}
bool Command(HWND dialog, int id) {
  // An automatic check box has already toggled when its click arrives, so Enable sees the new
  // state.
  if (id == 413) return Enable(dialog), true;
  return Radio(dialog, id, 410, 412, st.a) || Radio(dialog, id, 140, 141, st.b);
}
void Ok(HWND dialog, TDapPeakPars& r) {
  r.nFunctionId = static_cast<int16_t>(st.a);
  if (Checked(dialog, 413)) {
    r.wFlags |= 1;
    r.nRangeModeId = static_cast<int16_t>(st.b);
    BoundsRead(dialog, r.vuLow, r.vuHigh);
  } else {
    // Range mode and bounds stay as they were, so ticking the box again later brings them back.
    r.wFlags &= static_cast<uint16_t>(~1u);
  }
}
}  // namespace peak

INT_PTR CALLBACK PeakDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace peak;
  DAP_BLOCK_DIALOG(eDapPeak, TDapPeakPars);
}

namespace range {
void Init(HWND dialog, const TDapRangePars& r) {
  st.b = r.nRangeModeId == 141 ? 141 : 140;
  CheckRadioButton(dialog, 140, 141, st.b);
  BoundsShow(dialog, r.vuLow, r.vuHigh);
}
bool Command(HWND dialog, int id) { return Radio(dialog, id, 140, 141, st.b); }
void Ok(HWND dialog, TDapRangePars& r) {
  r.nRangeModeId = static_cast<int16_t>(st.b);
  BoundsRead(dialog, r.vuLow, r.vuHigh);
}
}  // namespace range

INT_PTR CALLBACK RangeDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace range;
  DAP_BLOCK_DIALOG(eDapRange, TDapRangePars);
}

namespace findmax {
// With 142 no region is needed, so both limits are greyed out.
void Enable(HWND dialog) { EnableItems(dialog, {160, 161}, st.b != 142); }
void Init(HWND dialog, const TDapFindMaxPars& r) {
  st.b = std::clamp<int>(r.nRegionModeId, 140, 142);
  CheckRadioButton(dialog, 140, 142, st.b);
  Check(dialog, 375, r.wFlags & 1);
  ShowNumber(dialog, 160, r.lFrom);
  ShowNumber(dialog, 161, r.lTo);
  Enable(dialog);
}
bool Command(HWND dialog, int id) { return Radio(dialog, id, 140, 142, st.b) && (Enable(dialog), true); }
void Ok(HWND dialog, TDapFindMaxPars& r) {
  r.nRegionModeId = static_cast<int16_t>(st.b);
  r.wFlags = static_cast<uint16_t>((r.wFlags & ~1u) | (Checked(dialog, 375) ? 1u : 0u));
  // Both limits are saved even for 142, because a disabled field still holds its text.
  r.lFrom = static_cast<int32_t>(DialogNumber(dialog, 160));
  r.lTo = static_cast<int32_t>(DialogNumber(dialog, 161));
}
}  // namespace findmax

INT_PTR CALLBACK FindMaxDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace findmax;
  DAP_BLOCK_DIALOG(eDapFindMax, TDapFindMaxPars);
}

namespace pwm {
void Init(HWND dialog, const TDapPWMPars& r) {
  BoundsShow(dialog, r.vuLow, r.vuHigh);
  // The length is stored in a signed field but means 0 to 65535. The cast undoes the sign: a
  // stored -25536 shows as 40000.
  ShowNumber(dialog, 204, static_cast<uint16_t>(r.nPulseLen));
  st.step = std::clamp<int>(r.nBit, 0, 15);
  ShowNumber(dialog, 120, st.step);
  Check(dialog, 200, r.wFlags & 1);
}
bool Command(HWND dialog, int id) { return BitStep(dialog, id); }
void Ok(HWND dialog, TDapPWMPars& r) {
  BoundsRead(dialog, r.vuLow, r.vuHigh);
  // The counterpart of the cast in Init: 70000 is cut to 65535, and 40000 is stored as -25536 with
  // the same 16 bits.
  r.nPulseLen = static_cast<int16_t>(std::clamp<long>(DialogNumber(dialog, 204), 0, 65535));
  r.nBit = static_cast<int16_t>(st.step);
  r.wFlags = static_cast<uint16_t>((r.wFlags & ~1u) | (Checked(dialog, 200) ? 1u : 0u));
}
}  // namespace pwm

INT_PTR CALLBACK PWMDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace pwm;
  DAP_BLOCK_DIALOG(eDapPWM, TDapPWMPars);
}

}  // namespace dap
