// The drawing functions, headless: colours, fonts, pens and brushes as
// records, device contexts that measure text with the selected font.

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "wndmodel.h"

using namespace winmfc;

namespace {

// Keeps drawing objects and device contexts as plain heap records, and answers text measurements
// by arithmetic on the selected font. A handle is the address of its record, and it counts as
// valid only while that address is in the sets held by Gdi(). Functions that touch this shared
// state take its recursive lock. The CGdiObject and CDC wrappers hold such handles and give them
// up on destruction, while windows only refer to a font by handle. Creation, selection and
// measuring meet in the device context, whose font slot decides the size of text.
struct GdiObject {
  DWORD type = 0;
  // DeleteObject reports success for such an object but leaves it in place.
  bool stock = false;
  LOGFONTA font{};
  LOGPEN pen{};
  LOGBRUSH brush{};
};

// A null font, pen or brush stands for the default object, which is looked up when the slot is
// read, so a new context needs no pen or brush of its own.
struct DeviceContext {
  HWND window = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  COLORREF text = 0;
  COLORREF back = RGB(255, 255, 255);
  int bkMode = OPAQUE;
};

// The lock is recursive because locked functions call each other. sysColors holds only overrides,
// and a null entry in windowFonts means the window has no font of its own.
struct GdiState {
  std::recursive_mutex lock;
  std::set<GdiObject*> objects;
  std::set<DeviceContext*> dcs;
  std::map<int, GdiObject*> stock;
  std::map<HWND, HGDIOBJ> windowFonts;
  std::map<int, COLORREF> sysColors;
  HWND capture = nullptr;
};

// The state is never destroyed, so static wrappers whose destructors run at process exit can still
// reach the sets and the lock.
GdiState& Gdi() {
  static auto* state = new GdiState();
  return *state;
}

// Compares the address with the registered ones before anything is read through it, so a deleted
// or foreign handle gives null. The caller must hold the lock, also while it uses the result.
GdiObject* ObjectOf(HGDIOBJ h) {
  auto* o = static_cast<GdiObject*>(h);
  return Gdi().objects.count(o) != 0 ? o : nullptr;
}

DeviceContext* DcOf(HDC h) {
  auto* d = reinterpret_cast<DeviceContext*>(h);
  return Gdi().dcs.count(d) != 0 ? d : nullptr;
}

LOGFONTA MakeFont(const char* face, LONG height, LONG width, LONG weight, BYTE pitch) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = weight;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfPitchAndFamily = pitch;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

GdiObject* NewObject(DWORD type) {
  auto* o = new GdiObject();
  o->type = type;
  Gdi().objects.insert(o);
  return o;
}

// Builds an object on first request and caches it by index, so repeated calls return the same
// handle. An unknown index gives null and caches nothing. The caller holds the lock.
GdiObject* Stock(int index) {
  auto it = Gdi().stock.find(index);
  if (it != Gdi().stock.end()) return it->second;
  GdiObject* o = nullptr;
  auto font = [&](LOGFONTA lf) {
    o = NewObject(OBJ_FONT);
    o->font = lf;
  };
  auto brush = [&](UINT style, COLORREF c) {
    o = NewObject(OBJ_BRUSH);
    o->brush = LOGBRUSH{style, c, 0};
  };
  auto pen = [&](UINT style, COLORREF c) {
    o = NewObject(OBJ_PEN);
    o->pen = LOGPEN{style, POINT{1, 0}, c};
  };
  switch (index) {
    case WHITE_BRUSH: brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: brush(BS_SOLID, 0); break;
    case NULL_BRUSH: brush(BS_NULL, 0); break;
    case WHITE_PEN: pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: pen(PS_SOLID, 0); break;
    case NULL_PEN: pen(PS_NULL, 0); break;
    // The character set is changed after the font is built, because MakeFont sets ANSI_CHARSET.
    case OEM_FIXED_FONT: font(MakeFont("Terminal", 12, 8, FW_NORMAL, FIXED_PITCH | FF_MODERN)); o->font.lfCharSet = OEM_CHARSET; break;
    case ANSI_FIXED_FONT: font(MakeFont("Courier", 13, 8, FW_NORMAL, FIXED_PITCH | FF_MODERN)); break;
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT: font(MakeFont("MS Sans Serif", 13, 6, FW_NORMAL, VARIABLE_PITCH | FF_SWISS)); break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: font(MakeFont("System", 16, 7, FW_BOLD, VARIABLE_PITCH | FF_SWISS)); break;
    case SYSTEM_FIXED_FONT: font(MakeFont("Fixedsys", 15, 8, FW_NORMAL, FIXED_PITCH | FF_MODERN)); break;
    default: return nullptr;
  }
  o->stock = true;
  Gdi().stock[index] = o;
  return o;
}

// The average character width and the line height of a font.
void CellOf(const LOGFONTA& lf, int* width, int* height) {
  // The sign is dropped, so heights of 13 and -13 measure the same; zero becomes 13 as well.
  int h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  if (h == 0) h = 13;
  int w = lf.lfWidth < 0 ? -lf.lfWidth : lf.lfWidth;
  // Without an explicit width one is derived from the height. At height 13 a fixed font gets (104
  // + 7) / 15 = 7 and a variable one (91 + 8) / 16 = 6.
  if (w == 0) w = (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH ? (h * 8 + 7) / 15 : (h * 7 + 8) / 16;
  *width = std::max(w, 1);
  *height = h;
}

LOGFONTA FontOfDc(const DeviceContext* dc) {
  GdiObject* f = dc != nullptr ? ObjectOf(dc->font) : nullptr;
  // A context whose font is gone or was never set measures with the system font.
  return f != nullptr ? f->font : Stock(SYSTEM_FONT)->font;
}

COLORREF DefaultSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(192, 192, 192);
    case COLOR_BACKGROUND: return RGB(0, 128, 128);
    case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_MENU: return RGB(192, 192, 192);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return 0;
    case COLOR_MENUTEXT: return 0;
    case COLOR_WINDOWTEXT: return 0;
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(192, 192, 192);
    case COLOR_INACTIVEBORDER: return RGB(192, 192, 192);
    case COLOR_APPWORKSPACE: return RGB(128, 128, 128);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return 0;
    case COLOR_INACTIVECAPTIONTEXT: return RGB(192, 192, 192);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return 0;
    case COLOR_3DLIGHT: return RGB(223, 223, 223);
    case COLOR_INFOTEXT: return 0;
    case COLOR_INFOBK: return RGB(255, 255, 225);
    default: return 0;
  }
}

}  // namespace

extern "C" {

COLORREF WINAPI GetSysColor(int nIndex) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  auto it = Gdi().sysColors.find(nIndex);
  return it != Gdi().sysColors.end() ? it->second : DefaultSysColor(nIndex);
}

BOOL WINAPI SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
  // Arguments are checked before anything is stored, so a rejected call changes no colour. Null
  // arrays are accepted when the count is zero.
  if (cElements < 0 || (cElements > 0 && (lpaElements == nullptr || lpaRgbValues == nullptr))) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  for (int i = 0; i < cElements; ++i) Gdi().sysColors[lpaElements[i]] = lpaRgbValues[i];
  return TRUE;
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  GdiObject* o = NewObject(OBJ_BRUSH);
  // GetSysColor takes the lock a second time here, which works only because it is recursive.
  o->brush = LOGBRUSH{BS_SOLID, GetSysColor(nIndex), 0};
  o->stock = true;
  return reinterpret_cast<HBRUSH>(o);
}

HGDIOBJ WINAPI GetStockObject(int i) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  return Stock(i);
}

// With a null buffer it returns the full record size. Otherwise it copies as much as fits,
// possibly a truncated record, and returns the bytes copied. Unknown handles and negative sizes
// give 0.
int WINAPI GetObjectA(HGDIOBJ h, int cbBuffer, LPVOID lpvObject) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  GdiObject* o = ObjectOf(h);
  if (o == nullptr || cbBuffer < 0) return 0;
  const void* src = nullptr;
  size_t size = 0;
  switch (o->type) {
    case OBJ_FONT: src = &o->font; size = sizeof o->font; break;
    case OBJ_PEN: src = &o->pen; size = sizeof o->pen; break;
    case OBJ_BRUSH: src = &o->brush; size = sizeof o->brush; break;
    default: return 0;
  }
  if (lpvObject == nullptr) return static_cast<int>(size);
  size_t n = std::min(size, static_cast<size_t>(cbBuffer));
  std::memcpy(lpvObject, src, n);
  return static_cast<int>(n);
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  if (DcOf(static_cast<HDC>(h)) != nullptr) return OBJ_DC;
  GdiObject* o = ObjectOf(h);
  return o != nullptr ? o->type : 0;
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
  if (lplf == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  GdiObject* o = NewObject(OBJ_FONT);
  o->font = *lplf;
  // The caller's face name may fill the whole array, so the last place is forced to NUL.
  o->font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return reinterpret_cast<HFONT>(o);
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  GdiObject* o = NewObject(OBJ_PEN);
  o->pen = LOGPEN{static_cast<UINT>(iStyle), POINT{cWidth, 0}, color};
  return reinterpret_cast<HPEN>(o);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  GdiObject* o = NewObject(OBJ_BRUSH);
  o->brush = LOGBRUSH{BS_SOLID, color, 0};
  return reinterpret_cast<HBRUSH>(o);
}

// The order matters: the record leaves the set first, so the handle stops being valid, then font
// references to it are cleared, and the memory is freed last.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  GdiObject* o = ObjectOf(ho);
  if (o == nullptr) return FALSE;
  if (o->stock) return TRUE;
  Gdi().objects.erase(o);
  // A context that had this font selected goes back to a null slot and so to the system font.
  // Window entries below are cleared in the same way.
  for (DeviceContext* dc : Gdi().dcs) {
    if (dc->font == ho) dc->font = nullptr;
  }
  for (auto& [w, f] : Gdi().windowFonts) {
    if (f == ho) f = nullptr;
  }
  delete o;
  return TRUE;
}

HDC WINAPI GetDC(HWND hWnd) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  auto* dc = new DeviceContext();
  dc->window = hWnd;
  auto f = Gdi().windowFonts.find(hWnd);
  // The window's font is used only if it still exists. The choice is made once, so a later SetFont
  // does not reach this context.
  dc->font = f != Gdi().windowFonts.end() && ObjectOf(f->second) != nullptr ? f->second : Stock(SYSTEM_FONT);
  Gdi().dcs.insert(dc);
  return reinterpret_cast<HDC>(dc);
}

// The window is ignored; releasing a context destroys it. The result is 1, or 0 for an unknown
// handle.
int WINAPI ReleaseDC(HWND, HDC hDC) { return DeleteDC(hDC); }

HDC WINAPI CreateCompatibleDC(HDC) { return GetDC(nullptr); }

BOOL WINAPI DeleteDC(HDC hdc) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  DeviceContext* dc = DcOf(hdc);
  if (dc == nullptr) return FALSE;
  Gdi().dcs.erase(dc);
  delete dc;
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  DeviceContext* dc = DcOf(hdc);
  GdiObject* o = ObjectOf(h);
  if (dc == nullptr || o == nullptr) return nullptr;
  // Objects are created here only as fonts, pens or brushes, so what is neither of the first two
  // is a brush.
  HGDIOBJ* slot = o->type == OBJ_FONT ? &dc->font : o->type == OBJ_PEN ? &dc->pen : &dc->brush;
  HGDIOBJ old = *slot;
  *slot = h;
  // An empty slot is reported as the default object it stands for. Callers can then select the
  // result back later, and null is left to mean failure.
  if (old == nullptr) {
    old = o->type == OBJ_FONT ? Stock(SYSTEM_FONT) : o->type == OBJ_PEN ? Stock(BLACK_PEN) : Stock(WHITE_BRUSH);
  }
  return old;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  DeviceContext* dc = DcOf(hdc);
  if (dc == nullptr) return nullptr;
  switch (type) {
    case OBJ_FONT: return dc->font != nullptr ? dc->font : Stock(SYSTEM_FONT);
    case OBJ_PEN: return dc->pen != nullptr ? dc->pen : Stock(BLACK_PEN);
    case OBJ_BRUSH: return dc->brush != nullptr ? dc->brush : Stock(WHITE_BRUSH);
    default: return nullptr;
  }
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  DeviceContext* dc = DcOf(hdc);
  if (dc == nullptr) return 0xFFFFFFFF;
  // After the swap the parameter holds the previous colour, which is what gets returned.
  std::swap(dc->text, color);
  return color;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  DeviceContext* dc = DcOf(hdc);
  if (dc == nullptr) return 0xFFFFFFFF;
  std::swap(dc->back, color);
  return color;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  DeviceContext* dc = DcOf(hdc);
  if (dc == nullptr) return 0;
  std::swap(dc->bkMode, mode);
  return mode;
}

// Only the count matters, not the characters. With the stock system font, 7 wide and 16 high, 5
// characters measure 35 by 16. A count of -1 is refused, not taken as a terminated string.
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  if (psizl == nullptr || c < 0 || (c > 0 && lpString == nullptr)) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  DeviceContext* dc = DcOf(hdc);
  if (dc == nullptr) return FALSE;
  int w = 0, h = 0;
  CellOf(FontOfDc(dc), &w, &h);
  psizl->cx = w * c;
  psizl->cy = h;
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  if (lptm == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  DeviceContext* dc = DcOf(hdc);
  if (dc == nullptr) return FALSE;
  LOGFONTA lf = FontOfDc(dc);
  int w = 0, h = 0;
  CellOf(lf, &w, &h);
  *lptm = TEXTMETRICA{};
  lptm->tmHeight = h;
  // Height 16 gives an ascent of 64 / 5 = 12. The descent is the remainder, 4, so the two add up
  // to the height despite rounding.
  lptm->tmAscent = h * 4 / 5;
  lptm->tmDescent = h - lptm->tmAscent;
  lptm->tmAveCharWidth = w;
  lptm->tmMaxCharWidth = (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH ? w : w * 2;
  lptm->tmWeight = lf.lfWeight;
  lptm->tmItalic = lf.lfItalic;
  lptm->tmUnderlined = lf.lfUnderline;
  lptm->tmStruckOut = lf.lfStrikeOut;
  lptm->tmPitchAndFamily = lf.lfPitchAndFamily;
  lptm->tmCharSet = lf.lfCharSet;
  lptm->tmLastChar = 255;
  lptm->tmDefaultChar = '?';
  lptm->tmBreakChar = ' ';
  return TRUE;
}

// Measures without drawing or wrapping: lines break only at '\n', and not even there with
// DT_SINGLELINE. A negative count means a terminated string. With a 7 by 16 cell, "&File\nOpen"
// has two lines of 4 counted characters and returns 32. Empty text still counts as one line.
int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (lprc == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  DeviceContext* dc = DcOf(hdc);
  if (dc == nullptr) return 0;
  size_t n = lpchText == nullptr ? 0 : cchText < 0 ? std::strlen(lpchText) : static_cast<size_t>(cchText);
  int w = 0, h = 0;
  CellOf(FontOfDc(dc), &w, &h);
  int lines = 1;
  int longest = 0;
  int current = 0;
  for (size_t i = 0; i < n; ++i) {
    char ch = lpchText[i];
    if (ch == '\n' && !(format & DT_SINGLELINE)) {
      ++lines;
      longest = std::max(longest, current);
      current = 0;
    } else if (ch != '\r' && !(ch == '&' && !(format & DT_NOPREFIX))) {
      ++current;
    }
  }
  longest = std::max(longest, current);
  // Left and top are the anchor and stay as given; only right and bottom move.
  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + longest * w;
    lprc->bottom = lprc->top + lines * h;
  }
  return lines * h;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT*, HRGN, UINT) {
  // Nothing is painted headless; the window only has to exist.
  return FromHwnd(hWnd) != nullptr ? TRUE : FALSE;
}

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // The product of two ints can exceed 32 bits, so it is formed in 64 bits and checked for range
  // only after the division.
  long long p = static_cast<long long>(nNumber) * nNumerator;
  long long half = (nDenominator < 0 ? -nDenominator : nDenominator) / 2;
  // With a positive denominator, adding or subtracting half of it rounds to nearest, halves away
  // from zero: 3 * 1 / 2 gives (3 + 1) / 2 = 2, and -3 gives -2.
  long long r = ((p < 0) != (nDenominator < 0)) ? (p - half) / nDenominator : (p + half) / nDenominator;
  // A result outside the int range gives -1, as a zero denominator does, so callers cannot tell
  // either from a true -1.
  if (r > 0x7FFFFFFFLL || r < -0x80000000LL) return -1;
  return static_cast<int>(r);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class library's drawing objects

CGdiObject::~CGdiObject() { DeleteObject(); }

// Refuses instead of replacing, so a handle already held is not lost. A wrapper must be emptied
// with DeleteObject or Detach before it takes another.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (hObject == nullptr || m_hObject != nullptr) return FALSE;
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  // Detaching first leaves the wrapper empty whatever the global call returns, so the destructor
  // does not try again.
  HGDIOBJ h = Detach();
  return ::DeleteObject(h);
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }

// ::DeleteObject leaves stock objects in place, so the wrapper's destructor does not remove the
// shared one.
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

CFont* CFont::FromHandle(HFONT hFont) {
  if (hFont == nullptr) return nullptr;
  // One temporary wrapper per handle, kept for the process (handles are
  // few: stock fonts and the fonts of windows); never deleting the font.
  static std::mutex lock;
  static auto* wrappers = new std::map<HFONT, CFont*>();
  // GetFont comes here while holding the Gdi() lock, so that lock is always the outer one. Taking
  // it inside this block could deadlock with another thread.
  std::lock_guard<std::mutex> guard(lock);
  CFont*& f = (*wrappers)[hFont];
  if (f == nullptr) f = new CFont();
  // Written on every call, because the shared wrapper may have been detached or emptied since the
  // last one.
  f->m_hObject = hFont;
  return f;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, void*) {
  LOGFONT lf{};
  // Tenths of a point at 96 pixels per inch.
  lf.lfHeight = -MulDiv(nPointSize, 96, 720);
  lf.lfWeight = FW_NORMAL;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  if (lpszFaceName != nullptr) std::strncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const { return GetObject(sizeof(LOGFONT), pLogFont); }

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}
int CPen::GetLogPen(LOGPEN* pLogPen) const { return GetObject(sizeof(LOGPEN), pLogPen); }

CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
int CBrush::GetLogBrush(LOGBRUSH* pLogBrush) const { return GetObject(sizeof(LOGBRUSH), pLogBrush); }

CDC::~CDC() { DeleteDC(); }

BOOL CDC::Attach(HDC hDC) {
  if (hDC == nullptr || m_hDC != nullptr) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : nullptr)); }

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  return ::DeleteDC(Detach());
}

// The result is the shared wrapper from FromHandle, so the caller must not delete it. It is null
// if the selection failed.
CFont* CDC::SelectObject(CFont* pFont) {
  if (pFont == nullptr) return nullptr;
  return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pFont->m_hObject)));
}

CPen* CDC::SelectObject(CPen* pPen) {
  if (pPen == nullptr) return nullptr;
  ::SelectObject(m_hDC, pPen->m_hObject);
  return nullptr;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  if (pBrush == nullptr) return nullptr;
  ::SelectObject(m_hDC, pBrush->m_hObject);
  return nullptr;
}

// Works for all three kinds of object and returns the previous handle, which can be selected again
// to restore it.
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

CGdiObject* CDC::SelectStockObject(int nIndex) {
  HGDIOBJ old = ::SelectObject(m_hDC, ::GetStockObject(nIndex));
  // Empties the slot without deleting the handle kept from the last call. There is one slot per
  // CDC, so a returned pointer shows the new handle after the next call.
  m_stock.Detach();
  m_stock.m_hObject = old;
  return old != nullptr ? &m_stock : nullptr;
}

CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }

int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
  return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
  return ::DrawTextA(m_hDC, str, str.GetLength(), lpRect, nFormat);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
  // The call's result is not checked, so on failure these zeros are returned as the size.
  SIZE s{0, 0};
  ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &s);
  return CSize(s.cx, s.cy);
}

CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hDC, lpMetrics); }

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

// Detaching here leaves the base destructor nothing to delete; otherwise the same context would be
// released twice.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

// ---------------------------------------------------------------------------
// Fonts, device contexts and redrawing of windows

CDC* CWnd::GetDC() {
  auto* dc = new CDC();
  dc->Attach(::GetDC(m_hWnd));
  return dc;
}

int CWnd::ReleaseDC(CDC* pDC) {
  if (pDC == nullptr) return 0;
  // The CDC destructor also destroys the device context it holds, so the pointer from GetDC must
  // not be used afterwards.
  delete pDC;
  return 1;
}

// Looks for the window's own font first, then the dialog font if the window belongs to a dialog,
// and otherwise returns null. A font deleted in the meantime counts as not set.
CFont* CWnd::GetFont() const {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  auto f = Gdi().windowFonts.find(m_hWnd);
  if (f != Gdi().windowFonts.end() && ObjectOf(f->second) != nullptr) return CFont::FromHandle(static_cast<HFONT>(f->second));
  Window* w = FromHwnd(m_hWnd);
  // Dialogs and their controls use the dialog font.
  if (w != nullptr && DialogOf(w) != nullptr) return CFont::FromHandle(reinterpret_cast<HFONT>(Stock(DEFAULT_GUI_FONT)));
  return nullptr;
}

// Stores the handle without taking ownership, so the caller keeps the font alive for as long as
// the window should use it. A null pFont returns the window to its default, and contexts already
// open keep their font.
void CWnd::SetFont(CFont* pFont, BOOL) {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  Gdi().windowFonts[m_hWnd] = pFont != nullptr ? pFont->m_hObject : nullptr;
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
  return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate != nullptr ? static_cast<HRGN>(*prgnUpdate) : nullptr, flags);
}

CWnd* CWnd::SetCapture() {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  HWND old = Gdi().capture;
  Gdi().capture = m_hWnd;
  return old != nullptr ? FromHandle(old) : nullptr;
}

CWnd* CWnd::GetCapture() {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  // The stored handle is checked against the existing windows, so a captured window that is gone
  // is reported as no capture.
  return Gdi().capture != nullptr && FromHwnd(Gdi().capture) != nullptr ? FromHandle(Gdi().capture) : nullptr;
}

extern "C" BOOL WINAPI ReleaseCapture() {
  std::lock_guard<std::recursive_mutex> guard(Gdi().lock);
  Gdi().capture = nullptr;
  return TRUE;
}
