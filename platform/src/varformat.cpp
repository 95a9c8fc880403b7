// OLE Automation formatting: the exported functions, the choice of a
// section, the general number form and the named date forms.
#include <windows.h>

#include <winplat/varformat.h>

#include "varformat_internal.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace winplat::varformat {

namespace {

// A token buffer holds no parsed format, only this mark and the length of the text.
// VarFormatFromTokens therefore needs the format text again and uses the mark to recognise its own
// buffers.
constexpr BYTE kTokenMagic[4] = {'V', 'F', 'T', '1'};
// Four bytes of mark followed by a four-byte length.
constexpr int kTokenBytes = 8;

// The sections of a format text, split at ";" outside literals.
std::vector<View> Sections(View format) {
  // The result has at least one element, even for an empty format, so callers may read
  // sections[0]. The text 0;"a;b" gives two sections, because the second semicolon is quoted. The
  // views point into the format, which must outlive them.
  std::vector<View> out;
  size_t start = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const size_t end = LiteralEnd(format, i);
    if (end != i) {
      // One short of the end, because the loop adds one before the next round.
      i = end - 1;
      continue;
    }
    if (format[i] == u';') {
      out.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  // What follows the last semicolon is a section too, possibly an empty one.
  out.push_back(format.substr(start));
  return out;
}

bool IsGeneralWord(View section) {
  // "General" alone (bracketed colours aside) is the general form.
  Text bare;
  for (size_t i = 0; i < section.size(); ++i) {
    if (section[i] == u'[') {
      const size_t close = section.find(u']', i);
      if (close == View::npos) break;
      // Skips the whole bracket, so "[Red]General" still counts as the bare word.
      i = close;
      continue;
    }
    // std::tolower is undefined for values outside unsigned char, so only ASCII is folded and
    // other characters are kept as they are.
    bare.push_back(section[i] < 128 ? static_cast<char16_t>(std::tolower(section[i])) : section[i]);
  }
  return bare == u"general";
}

// The section with its word "General" (outside literals) as "@", the
// general number of a section without digits; empty without the word.
Text GeneralAsText(View section) {
  for (size_t i = 0; i < section.size(); ++i) {
    const size_t end = LiteralEnd(section, i);
    if (end != i) {
      i = end - 1;
      continue;
    }
    // Fewer than seven characters cannot hold the word. This also keeps section[i + k] below
    // within range.
    if (section.size() - i < 7) return {};
    bool word = true;
    for (size_t k = 0; k < 7 && word; ++k) {
      const char16_t c = section[i + k];
      word = (c < 128 ? static_cast<char16_t>(std::tolower(c)) : c) == u"general"[k];
    }
    // Only the first occurrence is replaced: General" m" becomes @" m", which goes through the
    // ordinary section code.
    if (word) return Text(section.substr(0, i)) + u"@" + Text(section.substr(i + 7));
  }
  return {};
}

Text FormatValue(double value, View format) {
  // No format text means the general number, sign included.
  if (format.empty()) return GeneralNumber(value);
  const std::vector<View> sections = Sections(format);
  View section = sections[0];
  // Set when a negative value has a section of its own. That section decides how the sign is
  // shown, so it gets the magnitude: for -5 and 0;(0) the second section receives 5. With just one
  // section, the minus is added further down.
  bool ownSign = false;
  if (sections.size() >= 2 && value < 0) {
    section = sections[1];
    ownSign = true;
  } else if (sections.size() >= 3 && value == 0) {
    section = sections[2];
  }
  if (IsGeneralWord(section)) {
    return GeneralNumber(ownSign ? -value : value);
  }
  // "General" beside literals ("General_)", "General\" m\"") is the
  // general number among them.
  const Text general = GeneralAsText(section);
  // The view now points into general, which therefore has to live until the function returns.
  if (!general.empty()) section = general;
  // Dates are tested before the sign is handled and receive the signed value, because a negative
  // number is a valid day before day 0.
  if (IsDateSection(section)) return DateSection(value, section);
  if (ownSign) return NumberSection(-value, section);
  if (value < 0) {
    Text body = NumberSection(-value, section);
    // A value that shows as nothing but zeros shows no sign.
    bool digits = false;
    for (char16_t c : body) digits = digits || (c >= u'1' && c <= u'9');
    return digits ? u"-" + body : body;
  }
  return NumberSection(value, section);
}

// Reads only these four types and converts nothing: strings, references and other numeric types
// return false. Infinities and NaN do too, though *out has then been written.
bool VariantNumber(const VARIANT* v, double* out) {
  if (v == nullptr) return false;
  switch (v->vt) {
    case VT_R8: *out = v->dblVal; break;
    case VT_DATE: *out = v->date; break;
    case VT_I4: *out = v->lVal; break;
    case VT_I2: *out = v->iVal; break;
    default: return false;
  }
  return std::isfinite(*out);
}

// The caller owns the string and frees it with SysFreeString. The length is passed along, so the
// text needs no terminator.
HRESULT Out(const Text& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// Returns the index just past the literal that starts at i, or i itself if none starts there,
// which is how scanners tell the two apart. The index must lie inside the text. An unclosed quote
// or bracket runs to the end, and a backslash as the last character covers only itself.
size_t LiteralEnd(View text, size_t i) {
  switch (text[i]) {
    case u'"': {
      const size_t close = text.find(u'"', i + 1);
      return close == View::npos ? text.size() : close + 1;
    }
    case u'\\':
    case u'_':
    case u'*': return i + 1 < text.size() ? i + 2 : i + 1;
    case u'[': {
      const size_t close = text.find(u']', i + 1);
      return close == View::npos ? text.size() : close + 1;
    }
    default: return i;
  }
}

// Gives the currency text of a bracket: [$EUR-407] yields EUR, while [$-409] and a colour such as
// [Red] yield nothing. Without a dash, everything after the dollar sign is taken.
Text BracketText(View bracket) {
  if (bracket.size() < 3 || bracket[1] != u'$') return {};
  const View inner = bracket.substr(2, bracket.size() - 3);
  return Text(inner.substr(0, inner.find(u'-')));
}

Text GeneralNumber(double value) {
  char buf[40];
  // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3. Larger numbers switch
  // to an exponent, as 1E+15 does. The C locale keeps the decimal point a dot whatever locale the
  // process uses.
  _snprintf_l(buf, sizeof buf, "%.15G", _get_c_numeric_locale(), value);
  Text out;
  for (const char* p = buf; *p != '\0'; ++p) out.push_back(static_cast<char16_t>(*p));
  // Negative zero would otherwise print with its sign.
  return out == u"-0" ? Text(u"0") : out;
}

}  // namespace winplat::varformat

using namespace winplat::varformat;

extern "C" HRESULT WINAPI VarTokenizeFormatString(OLECHAR* pstrFormat, BYTE* rgbTok, int cbTok, int, int, LCID,
                                                  int* pcbActual) {
  if (rgbTok == nullptr) return E_INVALIDARG;
  if (cbTok < kTokenBytes) return DISP_E_BUFFERTOOSMALL;
  const View format = pstrFormat != nullptr ? View(pstrFormat) : View();
  // An odd number of quotes so far means the scan is inside quoted text, where brackets do not
  // count.
  int quotes = 0, open = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'\\') {
      // The escaped character is skipped, so \" does not open a quotation and \[ does not open a
      // bracket.
      ++i;
    } else if (format[i] == u'"') {
      ++quotes;
    } else if (quotes % 2 == 0 && format[i] == u'[') {
      ++open;
    } else if (quotes % 2 == 0 && format[i] == u']') {
      --open;
    }
  }
  if (quotes % 2 != 0 || open != 0) return E_INVALIDARG;
  std::memcpy(rgbTok, kTokenMagic, sizeof kTokenMagic);
  const uint32_t length = static_cast<uint32_t>(format.size());
  // Copied bytewise because the caller's buffer need not be aligned for a 32-bit value.
  std::memcpy(rgbTok + 4, &length, sizeof length);
  if (pcbActual != nullptr) *pcbActual = kTokenBytes;
  return S_OK;
}

extern "C" HRESULT WINAPI VarFormatFromTokens(LPVARIANT pvarIn, OLECHAR* pstrFormat, BYTE* pbTokCur, ULONG, BSTR* pbstrOut,
                                              LCID) {
  if (pbstrOut == nullptr || pbTokCur == nullptr) return E_INVALIDARG;
  *pbstrOut = nullptr;
  const View format = pstrFormat != nullptr ? View(pstrFormat) : View();
  uint32_t length = 0;
  std::memcpy(&length, pbTokCur + 4, sizeof length);
  // The buffer must carry the mark, and the text must be as long as the one that was tokenized.
  if (std::memcmp(pbTokCur, kTokenMagic, sizeof kTokenMagic) != 0 || length != format.size()) return E_INVALIDARG;
  double value = 0.0;
  if (!VariantNumber(pvarIn, &value)) return DISP_E_TYPEMISMATCH;
  try {
    // Building the text can throw when memory runs out. Exceptions must not cross the C interface,
    // so they become an error code.
    return Out(FormatValue(value, format), pbstrOut);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

extern "C" HRESULT WINAPI VarFormatDateTime(LPVARIANT pvarIn, int iNamedFormat, ULONG, BSTR* pbstrOut) {
  if (pbstrOut == nullptr) return E_INVALIDARG;
  *pbstrOut = nullptr;
  double value = 0.0;
  if (!VariantNumber(pvarIn, &value)) return DISP_E_TYPEMISMATCH;
  if (iNamedFormat < 0 || iNamedFormat > 4) return E_INVALIDARG;
  try {
    Text text;
    // A value outside the supported calendar is an error here, whereas a date section falls back
    // to the general number.
    if (!NamedDate(value, iNamedFormat, text)) return DISP_E_OVERFLOW;
    return Out(text, pbstrOut);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}
