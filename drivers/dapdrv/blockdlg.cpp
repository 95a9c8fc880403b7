// GetParameters with the block dialogs, the driver's menu command and the
// controls the dialogs share: values with units, numbers, help.
#include <cstdlib>
#include <cstring>

#include "catalogue.h"
#include "dialogs.h"

namespace dap {

// Runs the block dialogs and moves values between their controls and the records. RecordEdit
// passes the record handle as the dialog parameter, BlockDialogBegin takes it or makes a default
// one, and the handle comes back as the dialog's result. DapValueUnitShow and DapValueUnitRead are
// a pair: the unit decides whether a number lives in lValue or dValue. MenuCommand opens the board
// dialog, which gets no record.
INT_PTR DapDialog(const char* templateName, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxParamA(AfxGetInstanceHandle(), templateName, owner, proc, param);
}

void DialogCenter(HWND dialog) {
  RECT r{};
  GetWindowRect(dialog, &r);
  int x = 0, y = 0;
  DialogCenterPosition(r.right - r.left, r.bottom - r.top, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                       &x, &y);
  // SWP_NOSIZE makes the two zero sizes ignored, so the dialog is moved but keeps its size.
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}

// The host's help first; without it (-10) the driver's own help file.
void DialogHelp(LONG context) {
  HWND host = Dap().hHostWindow;
  if (nDapHelpShow(host, 0, context, "DAPDRV", 0) == -10) WinHelpA(host, "DAPDRV.HLP", HELP_CONTEXT, static_cast<ULONG_PTR>(context));
}

// The dialog procedure has to keep the returned handle: with a null param it is a new record that
// nobody else knows yet.
HLOCAL BlockDialogBegin(HWND dialog, LPARAM param, LONG type) {
  DialogCenter(dialog);
  HLOCAL record = reinterpret_cast<HLOCAL>(param);
  if (record == nullptr) {
    record = NewDefaultRecord(type);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  }
  return record;
}

bool BlockDialogCommand(HWND dialog, int id, HLOCAL record, LONG type) {
  if (id == IDCANCEL) {
    // The record stays as it is; a new block keeps its defaults.
    EndDialog(dialog, reinterpret_cast<INT_PTR>(record));
    return true;
  }
  if (id == kIdHelp) {
    // Help contexts follow the type numbers: kDapFirstType is 9400, the next type 9401.
    DialogHelp(9400 + (type - kDapFirstType));
    return true;
  }
  return false;
}

void DapUnitComboAdd(HWND dialog, int combo, int16_t unit) {
  // Unit names have consecutive string numbers, so unit 2 is string 1031.
  const std::string text = DapString(1029 + static_cast<UINT>(unit));
  LRESULT i = SendDlgItemMessageA(dialog, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // The unit is stored with the entry, so it can be found again whatever position the entry has in
  // the list. A negative index means the entry wasn't added.
  if (i >= 0) SendDlgItemMessageA(dialog, combo, CB_SETITEMDATA, static_cast<WPARAM>(i), unit);
}

namespace {

bool IntegerUnit(int16_t unit) { return unit == eDapUnitInt16 || unit == eDapUnitInt32 || unit == eDapUnitSamples; }

}  // namespace

void DapValueUnitShow(HWND dialog, int combo, int edit, const TDapValueUnit& item) {
  // A combo of 0 stands for a value without a choice of unit; item.nUnit then still picks the
  // number format.
  if (combo != 0) {
    LRESULT n = SendDlgItemMessageA(dialog, combo, CB_GETCOUNT, 0, 0);
    LRESULT found = -1;
    for (LRESULT i = 0; i < n && found < 0; ++i)
      if (SendDlgItemMessageA(dialog, combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == item.nUnit) found = i;
    // Without a match, found is still -1, which clears the selection.
    SendDlgItemMessageA(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  }
  char text[130];
  if (IntegerUnit(item.nUnit))
    snprintf(text, sizeof text, "%ld", static_cast<long>(item.lValue));
  else
    DapNumberText(item.dValue, text, sizeof text, 2);
  SetDlgItemTextA(dialog, edit, text);
}

void DapValueUnitRead(HWND dialog, int combo, int edit, TDapValueUnit& item) {
  // The unit is read first because it decides how the text below is parsed and which field
  // receives it.
  if (combo != 0) {
    LRESULT i = SendDlgItemMessageA(dialog, combo, CB_GETCURSEL, 0, 0);
    // Without a selection the item keeps its unit.
    if (i >= 0) item.nUnit = static_cast<int16_t>(SendDlgItemMessageA(dialog, combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  }
  char text[129] = {};
  GetDlgItemTextA(dialog, edit, text, sizeof text);
  if (IntegerUnit(item.nUnit)) {
    // Text that doesn't start with a number gives 0.
    item.lValue = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    return;
  }
  // An explicit locale is passed, so the decimal sign doesn't depend on the program's current
  // locale.
  double v = _strtod_l(text, nullptr, _get_c_numeric_locale());
  // Negative frequencies and periods become 0; other units keep their sign.
  if ((item.nUnit == eDapUnitHertz || item.nUnit == eDapUnitPeriodMs) && v < 0) v = 0;
  item.dValue = v;
}

long DialogNumber(HWND dialog, int edit) {
  char text[129] = {};
  GetDlgItemTextA(dialog, edit, text, sizeof text);
  // Reads up to the first character that isn't part of the number: "12 ms" gives 12, an empty
  // field 0.
  return std::strtol(text, nullptr, 10);
}

void EnableItems(HWND dialog, std::initializer_list<int> ids, bool enable) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

}  // namespace dap

using namespace dap;

// The block's dialog. Private T has none: a new block gets a record with
// its defaults, an existing record stays as it is.
HLOCAL dap::RecordEdit(HWND hOwner, LONG nType, HLOCAL hRecord) {
  // Datei, Verwerfen and unknown types own no record.
  if (RecordHeadSize(nType) == 0) return nullptr;
  HLOCAL result = hRecord;
  // Types without a record have already left above, so the row is used without a null test.
  const TDapTypeRow* row = TypeRow(nType);
  if (row->dialog != nullptr) {
    INT_PTR r = DapDialog(row->dialog, hOwner, row->dialogProc, reinterpret_cast<LPARAM>(hRecord));
    // DialogBoxParam returns 0 or -1 on failure; both become nullptr here instead of being taken
    // for a handle.
    result = r > 0 ? reinterpret_cast<HLOCAL>(r) : nullptr;
  } else if (result == nullptr) {
    result = NewDefaultRecord(nType);
  }
  if (Dap().lBoardFlags & kBoardRunActive) nDapMessageBox(hOwner, MB_OK, 1003, 1037);
  return result;
}

LONG_PTR dap::MenuCommand(HWND hWnd, LONG nCommand) {
  // Commands other than the driver's own are ignored, and the result is 0 either way.
  if (nCommand != Dap().wMenuCommand) return 0;
  DapDialog("board", hWnd, KonfigurationDlg, 0);
  if (Dap().lBoardFlags & kBoardRunActive) nDapMessageBox(hWnd, 0, 1003, 1037);
  return 0;
}

