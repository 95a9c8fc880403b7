// Dialog data exchange and validation with the class library's standard
// notices. A failed field shows its notice (MessageBoxA, recorded for the
// open dialog), gets the focus and ends the exchange: UpdateData answers
// FALSE and OnOK keeps the dialog open.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wndmodel.h"

using namespace winmfc;

namespace {

// One static object is thrown by pointer each time, so a failure allocates nothing and the catch
// in UpdateData has nothing to delete.
CUserException g_userException;

void Notice(CDataExchange* pDX, const char* text) {
  Window* d = FromHwnd(pDX->m_pDlgWnd->m_hWnd);
  HINSTANCE module = pDX->m_pDlgWnd->m_hModuleOwner;
  // The owner set on the dialog object comes first; the module of its window is used only when
  // there is none.
  if (module == nullptr) module = ModuleOf(d);
  ModuleMessageBox(module, d, text, MB_OK | MB_ICONEXCLAMATION);
}

// The notice comes before Fail, which moves the focus and throws. As this never returns, callers
// may use a parsed value right after their check.
[[noreturn]] void FailWith(CDataExchange* pDX, const char* text) {
  Notice(pDX, text);
  pDX->Fail();
}

// An unknown handle reads as empty text, the same as an empty control.
std::string ControlText(HWND h) {
  Window* w = FromHwnd(h);
  if (w == nullptr) return std::string();
  CWnd* wnd = CWnd::FromHandle(h);
  CString text;
  wnd->GetWindowText(text);
  return text.str();
}

// Sets the text only when it differs, as the class library does, so that an
// unchanged field sends no change notification.
void SetControlText(HWND h, const char* text) {
  if (FromHwnd(h) == nullptr) return;
  // When saving and loading are repeated, an equal text ends here without a message to the
  // control.
  if (ControlText(h) == text) return;
  CWnd::FromHandle(h)->SetWindowText(text);
}

const char* SkipSpace(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// A whole number with optional blanks around it; false for anything else,
// also for a number outside [lo, hi].
bool ParseSigned(const std::string& text, long long lo, long long hi, long long* value) {
  const char* p = SkipSpace(text.c_str());
  if (*p == '\0') return false;
  char* end = nullptr;
  // The library sets errno only on an error and never clears it, so an old ERANGE would otherwise
  // reject a good number.
  errno = 0;
  long long v = strtoll(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  // Only blanks may follow the number: "12 " is accepted, "12a" and "1.5" are not.
  if (*SkipSpace(end) != '\0') return false;
  if (v < lo || v > hi) return false;
  *value = v;
  return true;
}

// A leading minus is reported apart from other errors, so that the caller can choose a fitting
// notice. It must be refused here because the library function would wrap "-1" to a huge value.
bool ParseUnsigned(const std::string& text, unsigned long long hi, unsigned long long* value, bool* negative) {
  const char* p = SkipSpace(text.c_str());
  *negative = *p == '-';
  if (*p == '\0' || *p == '-') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = strtoull(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  if (*SkipSpace(end) != '\0') return false;
  if (v > hi) return false;
  *value = v;
  return true;
}

bool ParseReal(const std::string& text, double* value) {
  const char* p = SkipSpace(text.c_str());
  if (*p == '\0') return false;
  char* end = nullptr;
  // The C locale makes the point the decimal sign whatever the user's settings are. "1.5" is read
  // in full, while "1,5" stops at the comma and is refused below.
  double v = _strtod_l(p, &end, _get_c_numeric_locale());
  if (end == p) return false;
  if (*SkipSpace(end) != '\0') return false;
  *value = v;
  return true;
}

template <typename T>
void TextSigned(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi, const char* format) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  // A missing control leaves the variable untouched in either direction.
  if (h == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    if (!ParseSigned(ControlText(h), lo, hi, &v)) FailWith(pDX, "Please enter an integer.");
    // The limits passed in are those of the variable's type, so this cast loses nothing.
    value = static_cast<T>(v);
  } else {
    // The longest 64-bit number has 20 characters with its sign, well within the buffer.
    char text[32];
    snprintf(text, sizeof text, format, static_cast<long long>(value));
    SetControlText(h, text);
  }
}

template <typename T>
void TextUnsigned(CDataExchange* pDX, int nIDC, T& value, unsigned long long hi) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (h == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    unsigned long long v = 0;
    bool negative = false;
    // The text "-5" asks for a positive integer; "abc", an empty field or a number that is too
    // large asks for an integer.
    if (!ParseUnsigned(ControlText(h), hi, &v, &negative))
      FailWith(pDX, negative ? "Please enter a positive integer." : "Please enter an integer.");
    value = static_cast<T>(v);
  } else {
    char text[32];
    snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    SetControlText(h, text);
  }
}

void TextReal(CDataExchange* pDX, int nIDC, double* value, int digits, bool isFloat) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (h == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseReal(ControlText(h), &v)) FailWith(pDX, "Please enter a number.");
    // A number can fit a double and still be too large for a float. Refusing it here keeps the
    // later cast to float in range.
    if (isFloat && (v > FLT_MAX || v < -FLT_MAX)) FailWith(pDX, "Please enter a number.");
    *value = v;
  } else {
    char text[64];
    // The digit count hides the noise of the conversion: the float 0.1 shows as "0.1" with 6
    // digits, but would show as 0.100000001490116 with 15.
    _snprintf_l(text, sizeof text, "%.*g", _get_c_numeric_locale(), digits, *value);
    SetControlText(h, text);
  }
}

bool IsRadio(const Window* w) {
  if (w == nullptr || w->kind != Kind::Button) return false;
  // The button type is a number within the masked bits and not a set of flags, so it is compared
  // as a whole.
  UINT type = w->style & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The limits go straight to the format, so T must match its placeholders. That is why callers with
// small types cast them first.
template <typename T>
void RangeFail(CDataExchange* pDX, const char* format, T lo, T hi) {
  char text[160];
  snprintf(text, sizeof text, format, lo, hi);
  FailWith(pDX, text);
}

// Both limits are turned into text first, in the same locale and precision as the field itself.
void RealRangeFail(CDataExchange* pDX, double lo, double hi, int digits) {
  char a[40];
  char b[40];
  _snprintf_l(a, sizeof a, "%.*g", _get_c_numeric_locale(), digits, lo);
  _snprintf_l(b, sizeof b, "%.*g", _get_c_numeric_locale(), digits, hi);
  char text[160];
  snprintf(text, sizeof text, "Please enter a number between %s and %s.", a, b);
  FailWith(pDX, text);
}

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = nullptr;
  m_pDlgWnd->GetDlgItem(nIDC, &h);
  if (h == nullptr) {
    // A programming error of the dialog: the field is skipped, not a crash.
    char text[96];
    snprintf(text, sizeof text, "DDX: the dialog has no control %d\n", nIDC);
    OutputDebugStringA(text);
    return nullptr;
  }
  // The last control is remembered for Fail and for the DDV functions. A range check must
  // therefore directly follow the exchange of its own field.
  m_hWndLastControl = h;
  m_bEditLastControl = FALSE;
  m_idLastControl = nIDC;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // The flag is set after PrepareCtrl, which clears it. It tells Fail to select the text and
  // DDV_MaxChars that a length limit applies.
  if (h != nullptr) m_bEditLastControl = TRUE;
  return h;
}

void CDataExchange::Fail() {
  // While the controls are being loaded there is no user input to correct, so the focus stays
  // where it is.
  if (!m_bSaveAndValidate) throw &g_userException;
  if (Window* w = FromHwnd(m_hWndLastControl)) {
    SetFocusTo(w);
    // The handle is looked up again because a change of focus can run handlers that may remove the
    // control. The range 0 to -1 selects all text, ready to be typed over.
    if (m_bEditLastControl && FromHwnd(m_hWndLastControl) != nullptr) Send(w, EM_SETSEL, 0, -1);
  }
  throw &g_userException;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (h == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = CString(ControlText(h));
  } else {
    SetControlText(h, value);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, LPTSTR value, int nMaxLen) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (h == nullptr || value == nullptr || nMaxLen <= 0) return;
  if (pDX->m_bSaveAndValidate) {
    // The length counts the terminator: with 4, the text "abcdef" is stored as "abc". Longer text
    // is cut without a notice.
    strncpy_s(value, static_cast<size_t>(nMaxLen), ControlText(h).c_str(), _TRUNCATE);
  } else {
    SetControlText(h, value);
  }
}

// The format is the same for all signed types because TextSigned widens the value to long long
// first.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextSigned(pDX, nIDC, value, INT_MIN, INT_MAX, "%lld"); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { TextSigned(pDX, nIDC, value, LONG_MIN, LONG_MAX, "%lld"); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { TextSigned(pDX, nIDC, value, SHRT_MIN, SHRT_MAX, "%lld"); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextUnsigned(pDX, nIDC, value, UINT_MAX); }
void DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value) { TextUnsigned(pDX, nIDC, value, ULONG_MAX); }

void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (h == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    // A byte names its limits in the notice, so both 256 and -1 get a more exact message than the
    // other integer fields give.
    if (!ParseSigned(ControlText(h), 0, 255, &v)) FailWith(pDX, "Please enter an integer between 0 and 255.");
    value = static_cast<BYTE>(v);
  } else {
    char text[8];
    snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    SetControlText(h, text);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) { TextReal(pDX, nIDC, &value, DBL_DIG, false); }

void DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  double v = value;
  TextReal(pDX, nIDC, &v, FLT_DIG, true);
  // The variable is written only when saving. If the control is missing, the local copy still
  // holds the old value and the variable does not change.
  if (pDX->m_bSaveAndValidate) value = static_cast<float>(v);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(Send(FromHwnd(h), BM_GETCHECK, 0, 0));
  } else {
    // The valid states are 0, 1 and 2. Any other value becomes 0, and the caller's variable is
    // corrected as well.
    if (value < 0 || value > 2) value = 0;
    Send(FromHwnd(h), BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

// The value is the position of the checked button within its group, not its id. The control passed
// in must be the first of the group.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  Window* first = FromHwnd(h);
  if (first == nullptr || first->parent == nullptr) return;
  // The value -1 stands for no button checked, and it stays if the loop finds none. When loading,
  // -1 clears all the buttons.
  if (pDX->m_bSaveAndValidate) value = -1;
  auto& children = first->parent->children;
  size_t i = 0;
  while (i < children.size() && children[i].get() != first) ++i;
  int button = 0;
  for (size_t k = i; k < children.size(); ++k) {
    Window* w = children[k].get();
    // The group ends before the next control with WS_GROUP. The first control is exempt, since it
    // normally carries that style itself.
    if (k > i && (w->style & WS_GROUP)) break;
    // Other controls in between are skipped and not counted. In the order radio, label, radio, a
    // check on the last one gives 1.
    if (!IsRadio(w)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (w->check == BST_CHECKED) value = button;
    } else {
      Send(w, BM_SETCHECK, button == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++button;
  }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // The exchange runs many times but the object is bound only once; later passes end here.
  if (rControl.m_hWnd != nullptr) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h == nullptr) return;
  rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

// The index -1 means no selection in both directions.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    index = static_cast<int>(Send(FromHwnd(h), CB_GETCURSEL, 0, 0));
  } else {
    Send(FromHwnd(h), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h == nullptr) return;
  // Saving takes the text as it stands, which need not be an entry of the list. Loading selects
  // the first entry that begins with the value, so "Re" can select "Red", and sets the plain text
  // only when none does.
  if (pDX->m_bSaveAndValidate) {
    value = CString(ControlText(h));
  } else if (Send(FromHwnd(h), CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>((LPCSTR)value)) ==
             CB_ERR) {
    SetControlText(h, value);
  }
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = CString(ControlText(h));
    return;
  }
  Window* w = FromHwnd(h);
  // The search begins before the first entry and needs the whole text to match, so "Re" does not
  // select "Red" as it can in DDX_CBString.
  LRESULT found = Send(w, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>((LPCSTR)value));
  if (found != CB_ERR) {
    Send(w, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  } else {
    SetControlText(h, value);
  }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    index = static_cast<int>(Send(FromHwnd(h), LB_GETCURSEL, 0, 0));
  } else {
    Send(FromHwnd(h), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h == nullptr) return;
  Window* w = FromHwnd(h);
  if (pDX->m_bSaveAndValidate) {
    int sel = static_cast<int>(Send(w, LB_GETCURSEL, 0, 0));
    // With no selection the index is negative and the string becomes empty. The upper limit guards
    // the access to the list.
    value = sel >= 0 && sel < static_cast<int>(w->items.size()) ? CString(w->items[static_cast<size_t>(sel)]) : CString();
  } else {
    Send(w, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>((LPCSTR)value));
  }
}

void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(Send(FromHwnd(h), SBM_GETPOS, 0, 0));
  } else {
    // The last argument asks the scroll bar to redraw at its new position.
    Send(FromHwnd(h), SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
  }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate) {
    // A text of exactly the permitted length passes.
    if (value.GetLength() > nChars) {
      char text[96];
      snprintf(text, sizeof text, "Please enter no more than %d characters.", nChars);
      FailWith(pDX, text);
    }
  } else if (pDX->m_bEditLastControl && pDX->m_hWndLastControl != nullptr) {
    Send(FromHwnd(pDX->m_hWndLastControl), EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
  }
}

// Both limits are allowed values. The check runs only when saving, after the exchange has stored
// the value, so a refused number is already in the variable when the notice appears.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
    RangeFail(pDX, "Please enter an integer between %d and %d.", minVal, maxVal);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
    RangeFail(pDX, "Please enter an integer between %u and %u.", minVal, maxVal);
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
    RangeFail(pDX, "Please enter an integer between %ld and %ld.", minVal, maxVal);
}

// The limits are cast because DWORD is an unsigned long, while the format expects an unsigned int.
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
    RangeFail(pDX, "Please enter an integer between %u and %u.", static_cast<unsigned>(minVal),
              static_cast<unsigned>(maxVal));
}

void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
    RangeFail(pDX, "Please enter an integer between %d and %d.", static_cast<int>(minVal), static_cast<int>(maxVal));
}

void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
    RangeFail(pDX, "Please enter an integer between %u and %u.", static_cast<unsigned>(minVal),
              static_cast<unsigned>(maxVal));
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
  // The limits are shown with as many digits as the field itself uses, so the notice and the field
  // write a number alike.
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) RealRangeFail(pDX, minVal, maxVal, DBL_DIG);
}

void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) RealRangeFail(pDX, minVal, maxVal, FLT_DIG);
}
