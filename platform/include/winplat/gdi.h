// The drawing part of the Windows API that the dialog layer and the grid kit
// need, headless: colours, system colours, fonts (stock fonts, logical
// fonts), pens, brushes and device contexts that only measure text. Nothing
// is drawn; a device context remembers the font selected into it and
// measures texts with that font's character cell. Implemented by libwinmfc.
#pragma once

#include <winplat/user.h>

#ifndef WINPLAT_GDI_DEFINED
#define WINPLAT_GDI_DEFINED 1

typedef DWORD COLORREF;
#define RGB(r, g, b) \
  (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (static_cast<BYTE>(rgb))
#define GetGValue(rgb) (static_cast<BYTE>(static_cast<WORD>(rgb) >> 8))
#define GetBValue(rgb) (static_cast<BYTE>((rgb) >> 16))

WINPLAT_DECLARE_HANDLE(HDC);
typedef void* HGDIOBJ;
WINPLAT_DECLARE_HANDLE(HFONT);
WINPLAT_DECLARE_HANDLE(HPEN);
WINPLAT_DECLARE_HANDLE(HBRUSH);
WINPLAT_DECLARE_HANDLE(HRGN);
WINPLAT_DECLARE_HANDLE(HBITMAP);

#define LF_FACESIZE 32
typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *LPLOGFONTA, LOGFONT, *LPLOGFONT;
typedef const LOGFONTA* LPCLOGFONT;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *LPTEXTMETRICA, TEXTMETRIC, *LPTEXTMETRIC;

// Font weights, character sets, pitch and family
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OEM_CHARSET 255
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// Pen and brush styles
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2

// System colours
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_3DFACE COLOR_BTNFACE

// DrawText formats
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

// RedrawWindow flags
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// What a control asks for of the dialog keys (WM_GETDLGCODE).
#ifndef WM_GETDLGCODE
#define WM_GETDLGCODE 0x0087
#endif
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_WANTCHARS 0x0080

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6

extern "C" {
// The colours of the Windows standard scheme (COLOR_BTNFACE 0xC0C0C0,
// COLOR_WINDOW white, COLOR_WINDOWTEXT black ...) until SetSysColors
// changes them (for the whole process, as on Windows).
AFX_API COLORREF WINAPI GetSysColor(int nIndex);
AFX_API BOOL WINAPI SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues);
AFX_API HBRUSH WINAPI GetSysColorBrush(int nIndex);
// The stock fonts carry the faces of a Windows system: SYSTEM_FONT "System"
// (16 pixels high, 7 wide on average, bold, variable pitch),
// SYSTEM_FIXED_FONT "Fixedsys" (15 x 8, fixed pitch), ANSI_FIXED_FONT
// "Courier" (13 x 8), ANSI_VAR_FONT and DEFAULT_GUI_FONT "MS Sans Serif"
// (13 x 6). Stock objects are never deleted.
AFX_API HGDIOBJ WINAPI GetStockObject(int i);
// LOGFONTA of a font, LOGPEN of a pen, LOGBRUSH of a brush: the bytes
// copied (at most cbBuffer), 0 for an unknown object.
AFX_API int WINAPI GetObjectA(HGDIOBJ h, int cbBuffer, LPVOID lpvObject);
AFX_API DWORD WINAPI GetObjectType(HGDIOBJ h);
AFX_API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
AFX_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
AFX_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
AFX_API BOOL WINAPI DeleteObject(HGDIOBJ ho);

// Device contexts of windows (measuring only); the window's font (WM_SETFONT)
// or else SYSTEM_FONT is selected at first.
AFX_API HDC WINAPI GetDC(HWND hWnd);
AFX_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
AFX_API HDC WINAPI CreateCompatibleDC(HDC hdc);
AFX_API BOOL WINAPI DeleteDC(HDC hdc);
AFX_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
AFX_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
AFX_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
AFX_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
AFX_API int WINAPI SetBkMode(HDC hdc, int mode);
// Text size with the selected font: every character is the font's average
// character width wide (lfWidth when given, else from its height: fixed
// pitch height * 8 / 15, variable pitch height * 7 / 16, at least 1),
// one line is the font's height high.
AFX_API BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
AFX_API BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
// Measures (DT_CALCRECT: right and bottom of *lprc are set from its left and
// top) or "draws" (nothing); the height of the text. cchText -1: up to the
// terminating zero. Lines break at "\n" unless DT_SINGLELINE.
AFX_API int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
// Nothing is painted headless: TRUE for a window of the dialog layer.
AFX_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
AFX_API BOOL WINAPI ReleaseCapture();
AFX_API int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);
}

#define TRANSPARENT 1
#define OPAQUE 2
#define GetObject GetObjectA
#define CreateFontIndirect CreateFontIndirectA
#define DrawText DrawTextA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextMetrics GetTextMetricsA

#endif  // WINPLAT_GDI_DEFINED
