// The dialogs that edit tables: the points of an Interpolation block and
// the coefficients of a FIR-Filter block, each a two-column list box with
// a row editor and an import.
#include <algorithm>
#include <cstring>

#include "dialogs.h"
#include "tableimport.h"

namespace dap {

namespace {

constexpr int kList = 385, kInsert = 380, kReplace = 381, kDelete = 382, kImport = 403;

LONG Rows(HWND dialog) { return static_cast<LONG>(SendDlgItemMessageA(dialog, kList, LB_GETCOUNT, 0, 0)); }
LONG Selected(HWND dialog) { return static_cast<LONG>(SendDlgItemMessageA(dialog, kList, LB_GETCURSEL, 0, 0)); }

std::string RowText(HWND dialog, LONG row) {
  LRESULT n = SendDlgItemMessageA(dialog, kList, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (n < 0) return "";
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendDlgItemMessageA(dialog, kList, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

void InsertRow(HWND dialog, LONG at, const std::string& left, const std::string& right) {
  const std::string row = left + "\t" + right;
  SendDlgItemMessageA(dialog, kList, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row.c_str()));
}

void Select(HWND dialog, LONG row) { SendDlgItemMessageA(dialog, kList, LB_SETCURSEL, static_cast<WPARAM>(row), 0); }

std::string NumberText(double v) {
  char text[64];
  return DapNumberText(v, text, sizeof text, -1);
}

double RealOf(const std::string& text) { return _strtod_l(text.c_str(), nullptr, _get_c_numeric_locale()); }

std::string FieldText(HWND dialog, int id) {
  char text[129] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Retry: back to the dialog (false); Cancel: the dialog ends with the
// record as it was (true).
bool MemoryMessage(HWND dialog) { return nDapMessageBox(dialog, MB_RETRYCANCEL, 1003, 1059) != IDRETRY; }

}  // namespace

void DapListRowSplit(HWND dialog, LONG row, int left, int right, bool select) {
  const std::string text = RowText(dialog, row);
  const size_t tab = text.find('\t');
  if (left != 0) SetDlgItemTextA(dialog, left, text.substr(0, tab).c_str());
  if (right != 0) SetDlgItemTextA(dialog, right, tab == std::string::npos ? "" : text.substr(tab + 1).c_str());
  if (select) Select(dialog, row);
}

namespace {

struct InterpolState {
  HLOCAL record = nullptr;
} ip;

void PointRowShow(HWND dialog, LONG row) { DapListRowSplit(dialog, row, 383, 384, true); }

void PointsImport(HWND dialog) {
  char path[MAX_PATH] = {};
  strncpy_s(path, sizeof path, Dap().szDataPath, _TRUNCATE);
  if (lHostMessage(ACQM_FILESELECT, reinterpret_cast<WPARAM>(dialog), reinterpret_cast<LPARAM>(path)) == 0) return;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    char text[MAX_PATH + 100];
    snprintf(text, sizeof text, DapString(1062).c_str(), path);
    MessageBoxA(dialog, text, "", MB_ICONEXCLAMATION);
    return;
  }
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  PointTextReader reader(DialogNumber(dialog, 216), kMaxInterpolPoints);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) reader.Feed(buffer, got);
  CloseHandle(file);
  SendDlgItemMessageA(dialog, kList, LB_RESETCONTENT, 0, 0);
  LONG row = 0;
  for (const auto& [x, y] : reader.Rows()) InsertRow(dialog, row++, NumberText(x), NumberText(y));
  SetCursor(old);
  PointRowShow(dialog, 0);
}

// OK: the points checked, then stored; false keeps the dialog open.
bool PointsStore(HWND dialog) {
  const LONG n = std::min<LONG>(Rows(dialog), kMaxInterpolPoints);
  std::vector<TDapPoint> points;
  for (LONG k = 0; k < n; ++k) {
    const std::string text = RowText(dialog, k);
    const size_t tab = text.find('\t');
    const TDapPoint p{static_cast<float>(RealOf(text.substr(0, tab))),
                      static_cast<float>(tab == std::string::npos ? 0.0 : RealOf(text.substr(tab + 1)))};
    if (k > 0 && !(p.fX > points.back().fX)) {
      nDapMessageBox(dialog, MB_OK, 1003, 1060);
      PointRowShow(dialog, k);
      return false;
    }
    points.push_back(p);
  }
  HLOCAL h = ip.record;
  if (!ResizeTail(h, eDapInterpol, static_cast<int>(n))) return MemoryMessage(dialog);
  ip.record = h;
  RecordLock<char> r(ip.record);
  if (!r) return true;
  auto& pars = *reinterpret_cast<TDapInterpolPars*>(r.get());
  pars.nFirstLine = static_cast<int16_t>(std::clamp<long>(DialogNumber(dialog, 216), -32768, 32767));
  std::copy(points.begin(), points.end(), InterpolPoints(r.get()));
  const LRESULT unit = SendDlgItemMessageA(dialog, 202, CB_GETCURSEL, 0, 0);
  if (unit >= 0) pars.nUnit = static_cast<int16_t>(SendDlgItemMessageA(dialog, 202, CB_GETITEMDATA, static_cast<WPARAM>(unit), 0));
  pars.nPoints = static_cast<int16_t>(n);
  return true;
}

}  // namespace

INT_PTR CALLBACK InterpolDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ip.record = BlockDialogBegin(dialog, lParam, eDapInterpol);
    RecordLock<char> r(ip.record);
    if (!r) return EndDialog(dialog, 0), TRUE;
    const auto& pars = *reinterpret_cast<const TDapInterpolPars*>(r.get());
    DapUnitComboAdd(dialog, 202, eDapUnitInt16);
    DapUnitComboAdd(dialog, 202, eDapUnitVolt);
    SendDlgItemMessageA(dialog, 202, CB_SETCURSEL, pars.nUnit == eDapUnitVolt ? 1 : 0, 0);
    const SIZE_T room = (LocalSize(ip.record) - kTailOffset) / sizeof(TDapPoint);
    const TDapPoint* points = InterpolPoints(r.get());
    for (LONG k = 0; k < std::clamp<LONG>(pars.nPoints, 0, static_cast<LONG>(room)); ++k)
      InsertRow(dialog, k, NumberText(points[k].fX), NumberText(points[k].fY));
    PointRowShow(dialog, 0);
    SetDlgItemTextA(dialog, 216, std::to_string(pars.nFirstLine).c_str());
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, ip.record, eDapInterpol)) return TRUE;
  const LONG at = std::max<LONG>(Selected(dialog), 0);
  switch (id) {
    case kList:
      if (HIWORD(wParam) == LBN_SELCHANGE) PointRowShow(dialog, Selected(dialog));
      return TRUE;
    case kInsert: case kReplace:
      EnableItems(dialog, {kDelete}, true);
      if (id == kReplace) SendDlgItemMessageA(dialog, kList, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
      InsertRow(dialog, at, NumberText(RealOf(FieldText(dialog, 383))), NumberText(RealOf(FieldText(dialog, 384))));
      Select(dialog, at);
      return TRUE;
    case kDelete:
      if (Rows(dialog) >= 3) {
        SendDlgItemMessageA(dialog, kList, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
        PointRowShow(dialog, std::min(at, Rows(dialog) - 1));
      }
      if (Rows(dialog) < 3) EnableItems(dialog, {kDelete}, false);
      return TRUE;
    case kImport: PointsImport(dialog); return TRUE;
    case IDOK:
      if (PointsStore(dialog)) EndDialog(dialog, reinterpret_cast<INT_PTR>(ip.record));
      return TRUE;
    default: return FALSE;
  }
}

namespace {

struct FilterState {
  HLOCAL record = nullptr;
  int type = 401;
} fs;

void CoeffRowShow(HWND dialog, LONG row) {
  DapListRowSplit(dialog, row, 407, 408, true);
  SetDlgItemTextA(dialog, 406, std::to_string(Rows(dialog)).c_str());
}

// Rows from `from` on get their index again.
void Renumber(HWND dialog, LONG from) {
  for (LONG k = from; k < Rows(dialog); ++k) {
    const std::string text = RowText(dialog, k);
    const size_t tab = text.find('\t');
    SendDlgItemMessageA(dialog, kList, LB_DELETESTRING, static_cast<WPARAM>(k), 0);
    InsertRow(dialog, k, std::to_string(k), tab == std::string::npos ? "" : text.substr(tab + 1));
  }
}

void FilterTypeRules(HWND dialog) {
  if (Dap().lFFTMode == 0) EnableItems(dialog, {400, 402, 404}, false);
  if (fs.type == 400) {
    SetDlgItemTextA(dialog, 404, "1");
    EnableItems(dialog, {404, kList, 408, kInsert, kReplace, kDelete, kImport}, false);
  }
  if (fs.type == 401) {
    SetDlgItemTextA(dialog, 405, "1");
    EnableItems(dialog, {405}, false);
  }
}

void CoeffsImport(HWND dialog) {
  if (!OpenClipboard(dialog)) return;
  HANDLE h = GetClipboardData(CF_TEXT);
  const char* text = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
  if (text != nullptr) {
    const FilterText read = ReadFilterText(text, GlobalSize(h), kMaxFilterCoeffs);
    GlobalUnlock(h);
    SendDlgItemMessageA(dialog, kList, LB_RESETCONTENT, 0, 0);
    LONG row = 0;
    for (long c : read.coeffs) InsertRow(dialog, row, std::to_string(row), std::to_string(c)), ++row;
    if (read.haveScaling) SetDlgItemTextA(dialog, 404, std::to_string(read.scaling).c_str());
    CoeffRowShow(dialog, 0);
  }
  CloseClipboard();
}

bool CoeffsStore(HWND dialog) {
  const LONG most = Dap().lDaplVersion < 500 ? 256 : kMaxFilterCoeffs;
  const LONG n = std::min<LONG>(Rows(dialog), most);
  HLOCAL h = fs.record;
  if (!ResizeTail(h, eDapFilter, static_cast<int>(n))) return MemoryMessage(dialog);
  fs.record = h;
  RecordLock<char> r(fs.record);
  if (!r) return true;
  auto& pars = *reinterpret_cast<TDapFilterPars*>(r.get());
  pars.nFilterTypeId = static_cast<int16_t>(fs.type);
  pars.nCoeffs = static_cast<int16_t>(n);
  int16_t* coeffs = FilterCoeffs(r.get());
  for (LONG k = 0; k < n; ++k) {
    const std::string text = RowText(dialog, k);
    const size_t tab = text.find('\t');
    coeffs[k] = static_cast<int16_t>(std::clamp(std::strtol(tab == std::string::npos ? "0" : text.c_str() + tab + 1, nullptr, 10),
                                                -32768L, 32767L));
  }
  long reduction = std::clamp(DialogNumber(dialog, 405), 0L, 32767L);
  if (reduction == 0) reduction = 1;
  if (fs.type == 400 && reduction != 2 && reduction != 5 && reduction != 10) reduction = 2;
  pars.nReduction = static_cast<int16_t>(reduction);
  long scaling = std::clamp(DialogNumber(dialog, 404), 0L, 32767L);
  if (scaling == 0) scaling = 1;
  long power = 1;
  while (power * 2 <= scaling) power *= 2;
  pars.nScaling = static_cast<int16_t>(power);
  return true;
}

}  // namespace

INT_PTR CALLBACK FilterDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    fs.record = BlockDialogBegin(dialog, lParam, eDapFilter);
    RecordLock<char> r(fs.record);
    if (!r) return EndDialog(dialog, 0), TRUE;
    auto& pars = *reinterpret_cast<TDapFilterPars*>(r.get());
    fs.type = std::clamp<int>(pars.nFilterTypeId, 400, 402);
    if (Dap().lFFTMode == 0) {
      fs.type = 401;
      pars.nScaling = 1;
    }
    if (fs.type == 400) pars.nScaling = 1;
    if (fs.type == 401) pars.nReduction = 1;
    CheckRadioButton(dialog, 400, 402, fs.type);
    const SIZE_T room = (LocalSize(fs.record) - kTailOffset) / 2;
    const int16_t* coeffs = FilterCoeffs(r.get());
    for (LONG k = 0; k < std::clamp<LONG>(pars.nCoeffs, 0, static_cast<LONG>(room)); ++k)
      InsertRow(dialog, k, std::to_string(k), std::to_string(coeffs[k]));
    SetDlgItemTextA(dialog, 405, std::to_string(pars.nReduction).c_str());
    SetDlgItemTextA(dialog, 404, std::to_string(pars.nScaling).c_str());
    CoeffRowShow(dialog, 0);
    SetDlgItemTextA(dialog, 407, "0");
    FilterTypeRules(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (BlockDialogCommand(dialog, id, fs.record, eDapFilter)) return TRUE;
  const LONG at = std::max<LONG>(Selected(dialog), 0);
  switch (id) {
    case 400: case 401: case 402:
      fs.type = id;
      CheckRadioButton(dialog, 400, 402, id);
      EnableItems(dialog, {405, 404, kList, 408, kInsert, kReplace, kDelete, kImport}, true);
      FilterTypeRules(dialog);
      return TRUE;
    case kList:
      if (HIWORD(wParam) == LBN_SELCHANGE) CoeffRowShow(dialog, Selected(dialog));
      return TRUE;
    case kInsert: case kReplace:
      EnableItems(dialog, {kDelete}, true);
      if (id == kReplace) SendDlgItemMessageA(dialog, kList, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
      InsertRow(dialog, at, std::to_string(at), std::to_string(DialogNumber(dialog, 408)));
      Renumber(dialog, at + 1);
      CoeffRowShow(dialog, at);
      return TRUE;
    case kDelete:
      if (Rows(dialog) > 2) {
        SendDlgItemMessageA(dialog, kList, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
        Renumber(dialog, at);
        CoeffRowShow(dialog, std::min(at, Rows(dialog) - 1));
      }
      if (Rows(dialog) < 3) EnableItems(dialog, {kDelete}, false);
      return TRUE;
    case kImport: CoeffsImport(dialog); return TRUE;
    case IDOK:
      if (CoeffsStore(dialog)) EndDialog(dialog, reinterpret_cast<INT_PTR>(fs.record));
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace dap
