/*
 * Converts text between UTF-16 and the system's ANSI code page, and folds, compares and trims it.
 * DcFoldChar holds the case pairs, and the byte fold is derived from it on first use, so wide and
 * narrow comparisons agree. Folding maps one unit to one unit and leaves lengths alone, which the
 * equality tests rely on.
 */
#include "datacache/dctext.h"

#include <windows.h>

#include <array>

namespace {

// The fold of every byte of the code page, made once from the wide fold so
// that both agree.
std::array<char, 256> MakeByteFold() {
  std::array<char, 256> fold{};
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    WCHAR wide = 0;
    if (MultiByteToWideChar(CP_ACP, 0, &in, 1, &wide, 1) != 1) {
      fold[b] = in;
      continue;
    }
    WCHAR lower = DcFoldChar(wide);
    char out = in;
    BOOL usedDefault = FALSE;
    // A lower-case form that the code page lacks would come back as the default character; the
    // byte then folds to itself.
    if (WideCharToMultiByte(CP_ACP, 0, &lower, 1, &out, 1, nullptr, &usedDefault) != 1 || usedDefault) out = in;
    fold[b] = out;
  }
  return fold;
}

}  // namespace

std::string DcNarrow(std::u16string_view text) {
  if (text.empty()) return {};
  // The first call measures, the second fills. With an explicit length no closing zero is counted,
  // and a failed measurement gives an empty string.
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  }
  return out;
}

DcText DcWiden(std::string_view text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  DcText out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

char16_t DcFoldChar(char16_t ch) {
  if (ch >= u'A' && ch <= u'Z') return static_cast<char16_t>(ch + 32);
  // Latin-1 capitals lie 32 below their small letters, as 0xC0 and 0xE0 do; 0xD7 is the
  // multiplication sign and has no case.
  if ((ch >= 0xC0 && ch <= 0xDE && ch != 0xD7)) return static_cast<char16_t>(ch + 32);
  switch (ch) {
    case 0x0160: return 0x0161;  // S with caron
    case 0x0152: return 0x0153;  // OE
    case 0x017D: return 0x017E;  // Z with caron
    case 0x0178: return 0x00FF;  // Y with diaeresis
    default: return ch;
  }
}

char DcFoldByte(char ch) {
  static const std::array<char, 256> fold = MakeByteFold();
  // char may be signed, so without the cast a byte above 127 would index below the array.
  return fold[static_cast<unsigned char>(ch)];
}

DcText DcLower(std::u16string_view text) {
  DcText out(text);
  for (auto& ch : out) ch = DcFoldChar(ch);
  return out;
}

std::string DcLower8(std::string_view text) {
  std::string out(text);
  for (auto& ch : out) ch = DcFoldByte(ch);
  return out;
}

int DcCompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = DcFoldChar(a[i]);
    char16_t y = DcFoldChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool DcEqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && DcCompareNoCase(a, b) == 0;
}

// A limit above zero compares prefixes: width and wide are equal at 3 and differ at 4. A text
// shorter than the limit stays whole, so wi and wid differ at 3.
bool DcEqual8(std::string_view a, std::string_view b, int32_t caseSensitive, int32_t limit) {
  if (limit > 0) {
    a = a.substr(0, static_cast<size_t>(limit));
    b = b.substr(0, static_cast<size_t>(limit));
  }
  if (a.size() != b.size()) return false;
  if (caseSensitive != 0) return a == b;
  for (size_t i = 0; i < a.size(); ++i) {
    if (DcFoldByte(a[i]) != DcFoldByte(b[i])) return false;
  }
  return true;
}

DcText DcTrim(std::u16string_view text) {
  auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; };
  size_t b = 0, e = text.size();
  while (b < e && space(text[b])) ++b;
  while (e > b && space(text[e - 1])) --e;
  return DcText(text.substr(b, e - b));
}
