// OLE Automation formatting of numbers and dates by format texts of the
// Visual Basic / spreadsheet kind: up to four sections separated by ";"
// (positive, negative, zero, text), digit placeholders 0 # ?, the decimal
// point ".", thousands separators and scaling ",", percent, exponents
// E+ E- e+ e-, literal text ("...", \x and any character without a meaning),
// bracketed colours and conditions (skipped), and date and time codes
// (d dd ddd dddd, m mm mmm mmmm mmmmm, yy yyyy, h hh, m mm after h or
// before s as minutes, s ss with fractions .0 .00 ..., [h] [m] [s] elapsed,
// AM/PM am/pm A/P a/p). An empty format text is the general number form.
//
// The stand-in formats as the locale "English (United States)" does: "."
// decimal point, "," thousands separator, English month and day names,
// general date "M/d/yyyy h:mm:ss AM/PM" (the time left out at midnight,
// the date left out on day 0), long time "h:mm:ss AM/PM". The locale
// arguments are accepted and ignored.
#pragma once

extern "C++" {

typedef DWORD LCID;

#ifndef WINPLAT_VARIANT_DEFINED
#define WINPLAT_VARIANT_DEFINED
#define VT_DATE (static_cast<VARTYPE>(7))
// The value kinds the formatting reads: VT_R8, VT_DATE, VT_I4, VT_I2.
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    double dblVal;
    double date;
    BSTR bstrVal;
    void* byref;
  };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;
#endif

#define VAR_FORMAT_NOSUBSTITUTE 0x20
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000AL)
#define DISP_E_BUFFERTOOSMALL ((HRESULT)0x80020013L)

// Named formats of VarFormatDateTime.
#define VAR_NAMED_GENERALDATE 0
#define VAR_NAMED_LONGDATE 1
#define VAR_NAMED_SHORTDATE 2
#define VAR_NAMED_LONGTIME 3
#define VAR_NAMED_SHORTTIME 4

extern "C" {

// Checks the format text and writes its token header (8 bytes) into
// rgbTok; DISP_E_BUFFERTOOSMALL when cbTok is smaller, E_INVALIDARG for
// an unterminated quote or bracket. *pcbActual (may be null) gets the
// bytes used.
WINPLAT_API HRESULT WINAPI VarTokenizeFormatString(OLECHAR* pstrFormat, BYTE* rgbTok, int cbTok, int iFirstDay,
                                                   int iFirstWeek, LCID lcid, int* pcbActual);
// Formats the value (VT_R8, VT_DATE, VT_I4, VT_I2) by the format text
// whose tokens rgbTok holds; *pbstrOut is a new string the caller frees
// with SysFreeString. DISP_E_TYPEMISMATCH for another kind or a value that
// is not a number, E_INVALIDARG for tokens of no format text.
WINPLAT_API HRESULT WINAPI VarFormatFromTokens(LPVARIANT pvarIn, OLECHAR* pstrFormat, BYTE* pbTokCur, ULONG dwFlags,
                                               BSTR* pbstrOut, LCID lcid);
// A date in a named form (VAR_NAMED_*); DISP_E_OVERFLOW outside the dates
// of the calendar (1 January 100 to 31 December 9999).
WINPLAT_API HRESULT WINAPI VarFormatDateTime(LPVARIANT pvarIn, int iNamedFormat, ULONG dwFlags, BSTR* pbstrOut);

}  // extern "C"

}  // extern "C++"
