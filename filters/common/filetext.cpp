/*
 * Turns text read from a file, either UTF-8 or single-byte, into ANSI or UTF-16 strings. Both
 * conversions first ask IsUtf8Text, which wants well-formed sequences throughout and at least one
 * beyond ASCII, so plain ASCII takes the simple path. Where decoding yields nothing, they fall
 * back to the original bytes, copied unchanged or widened one by one.
 */
#include <kelframe/filetext.h>

#include <windows.h>

namespace kelframe {

namespace {

// Length of the well-formed UTF-8 sequence starting at s[i], 0 if there is
// none.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n;
  unsigned cp;
  if (c < 0x80) return 1;
  // Lead bytes 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which
  // fit in one byte.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past U+10FFFF: E0 80 80 would decode to 0, below
  // the 0x800 where three-byte forms begin.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

std::u16string DecodeUtf8(std::string_view text) {
  const int len = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), len, nullptr, 0);
  if (n <= 0) return std::u16string();
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), len, wide.data(), n);
  return wide;
}

}  // namespace

bool IsUtf8Text(std::string_view text) {
  bool beyondAscii = false;
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) return false;
    if (n > 1) beyondAscii = true;
    i += n;
  }
  return beyondAscii;
}

std::string AnsiFromFileText(std::string_view text) {
  if (!IsUtf8Text(text)) return std::string(text);
  const std::u16string wide = DecodeUtf8(text);
  if (wide.empty()) return std::string(text);
  const int nWide = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), nWide, nullptr, 0, "?", nullptr);
  if (n <= 0) return std::string(text);
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), nWide, ansi.data(), n, "?", nullptr);
  return ansi;
}

std::u16string WideFromFileText(std::string_view text) {
  if (IsUtf8Text(text)) {
    std::u16string wide = DecodeUtf8(text);
    if (!wide.empty()) return wide;
  }
  std::u16string wide;
  wide.reserve(text.size());
  // The step through unsigned char prevents sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
  for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return wide;
}

}  // namespace kelframe
