// Windows-1252 and UTF-8 to and from UTF-16.
#include <cstring>

#include "internal.h"
#include "winplat/hooks.h"

namespace {

// Windows-1252 bytes 0x80-0x9F; the five bytes that code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same
// value, as Windows maps them. All other bytes map to the same code point.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t kReplacement = 0xFFFD;

char16_t From1252(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kHigh1252[b - 0x80];
  return b;
}

// The 1252 byte of a code point, or -1 when the code page has none.
int To1252(char32_t c) {
  // Code points 0x80-0x9F must go through the table, since most of those bytes stand for something
  // else: U+0081 is found there and gives 0x81, while U+0085 is absent and gives -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i) {
    // The table index plus 0x80 is the byte, so U+20AC at index 0 gives 0x80.
    if (kHigh1252[i] == c) return 0x80 + i;
  }
  return -1;
}

enum class Encoding { k1252, kUtf8, kUnsupported };

Encoding Classify(UINT cp) {
  switch (cp) {
    // Both default code pages resolve to 1252, in step with what GetACP reports.
    case CP_ACP:
    case CP_THREAD_ACP:
    case 1252:
      return Encoding::k1252;
    case CP_UTF8:
      return Encoding::kUtf8;
    default:
      return Encoding::kUnsupported;
  }
}

bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes UTF-8; every maximal invalid subsequence becomes one U+FFFD.
// Returns false when invalid input was met.
bool DecodeUtf8(const unsigned char* s, size_t n, std::u16string& out) {
  bool valid = true;
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need;
    // These limits apply to the first continuation byte alone; the lead bytes E0, ED, F0 and F4
    // narrow them, and later bytes need only pass IsCont.
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      // E0 followed by a byte below A0 would spell a value under 0x800, which has a shorter form;
      // F0 below 90 is the same case for values under 0x10000.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      // F4 followed by 90 or more would exceed U+10FFFF.
      if (b == 0xF4) hi = 0x8F;
    } else {
      // A stray continuation byte or a byte that can't lead a sequence is consumed alone, so
      // decoding resumes at the very next byte.
      out.push_back(kReplacement);
      valid = false;
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      // Input that ends inside a sequence fails through the j < n test; the 0 only avoids reading
      // past the end.
      unsigned char c = j < n ? s[j] : 0;
      bool inRange = j < n && (k == 0 ? (c >= lo && c <= hi) : IsCont(c));
      if (!inRange) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(kReplacement);
      valid = false;
      // j stands on the byte that broke the sequence, which is decoded afresh: E2 82 41 gives one
      // U+FFFD and then 'A'.
      i = j;
      continue;
    }
    if (cp >= 0x10000) {
      // Beyond the 16-bit range a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper
      // bits give D83D and lower ten bits DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i = j;
  }
  return valid;
}

// The callers pass no surrogates, so none are checked for here. U+00E9 takes the two-byte branch
// and becomes C3 A9.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Walks UTF-16 by code point; an unpaired surrogate comes as U+FFFD with
// `valid` cleared.
template <typename F>
void ForEachCodePoint(const char16_t* s, size_t n, bool& valid, F f) {
  valid = true;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    // The bound is tested before s[i + 1] is read, so a high surrogate at the very end falls to
    // the unpaired branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // Skips the low half, which the pair has already used up.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
      valid = false;
    }
    f(c);
  }
}

std::string EncodeUtf8(const char16_t* s, size_t n, bool& valid) {
  std::string out;
  out.reserve(n);
  ForEachCodePoint(s, n, valid, [&](char32_t c) { AppendUtf8(c, out); });
  return out;
}

std::string Encode1252(const char16_t* s, size_t n, char defaultChar, bool& usedDefault) {
  std::string out;
  out.reserve(n);
  bool valid;
  usedDefault = false;
  // The valid flag is not consulted: an unpaired surrogate arrives as U+FFFD, which has no 1252
  // byte, and so is counted as a use of the default character.
  ForEachCodePoint(s, n, valid, [&](char32_t c) {
    int b = To1252(c);
    if (b < 0) {
      usedDefault = true;
      out.push_back(defaultChar);
    } else {
      out.push_back(static_cast<char>(b));
    }
  });
  return out;
}

}  // namespace

extern "C" UINT WINAPI GetACP(void) { return 1252; }

extern "C" int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar) {
  // A null destination is accepted only with a size of 0, which asks for the needed length. A
  // source length must be positive, or -1 for terminated text.
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (lpWideCharStr == nullptr && cchWideChar != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Encoding cp = Classify(CodePage);
  if (cp == Encoding::kUnsupported) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Flags are checked for UTF-8 alone; the 1252 path ignores them because every byte has a
  // mapping.
  if (cp == Encoding::kUtf8 && (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // cbMultiByte -1: the text up to and with its terminator.
  size_t n = cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  auto bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  std::u16string wide;
  if (cp == Encoding::kUtf8) {
    // Without MB_ERR_INVALID_CHARS malformed input still succeeds, with U+FFFD in the result.
    if (!DecodeUtf8(bytes, n, wide) && (dwFlags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    wide.reserve(n);
    for (size_t i = 0; i < n; ++i) wide.push_back(From1252(bytes[i]));
  }
  // The size query comes after the full conversion, so it reports exact UTF-16 units and fails on
  // the same bad input as a real call.
  if (cchWideChar == 0) return static_cast<int>(wide.size());
  // The size is compared before copying, so a short buffer is left untouched instead of holding
  // partial text.
  if (wide.size() > static_cast<size_t>(cchWideChar)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
  return static_cast<int>(wide.size());
}

extern "C" int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar) {
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (lpMultiByteStr == nullptr && cbMultiByte != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Encoding cp = Classify(CodePage);
  if (cp == Encoding::kUnsupported) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  if (cchWideChar == -1) {
    while (lpWideCharStr[n] != 0) ++n;
    // Counts the terminator, so the output is terminated too; with an explicit length the output
    // ends in a null only if the input did.
    ++n;
  } else {
    n = static_cast<size_t>(cchWideChar);
  }
  std::string out;
  if (cp == Encoding::kUtf8) {
    // UTF-8 has no default character.
    if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if ((dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    bool valid;
    out = EncodeUtf8(lpWideCharStr, n, valid);
    if (!valid && (dwFlags & WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    if (dwFlags & WC_ERR_INVALID_CHARS) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    bool used;
    // Only the first byte of lpDefaultChar is used, and '?' stands in when it is null.
    out = Encode1252(lpWideCharStr, n, lpDefaultChar ? lpDefaultChar[0] : '?', used);
    // Set before the size checks, so a size query or a call that fails for lack of room also
    // reports it.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  }
  if (cbMultiByte == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cbMultiByte)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(lpMultiByteStr, out.data(), out.size());
  return static_cast<int>(out.size());
}

namespace winplat {

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  bool valid;
  // The valid flag is dropped: an unpaired surrogate comes out as the UTF-8 form of U+FFFD, with
  // no error to the caller.
  return EncodeUtf8(text.data(), text.size(), valid);
}

std::string AnsiToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One byte can grow to three: 0x80 becomes U+20AC and then E2 82 AC.
  for (unsigned char b : text) AppendUtf8(From1252(b), out);
  return out;
}

std::string Utf8ToAnsi(const std::string& text) {
  // Going through UTF-16 means malformed input turns into U+FFFD first and ends as '?', as does
  // any character 1252 lacks.
  std::u16string wide = Utf8ToUtf16(text);
  bool used;
  return Encode1252(wide.data(), wide.size(), '?', used);
}

namespace detail {

std::u16string WideFromPointer(const WCHAR* text) {
  if (text == nullptr) return {};
  return std::u16string(text);
}

}  // namespace detail

}  // namespace winplat
