// hostbase.so: the host's memory blocks and number texts.
#include <host/hostbase.h>
#include <winplat/exports.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The ASCII part of a wide text, blanks before it skipped, a decimal comma
// read as a point.
std::string NumberPart(const WCHAR* text) {
  std::string out;
  if (text == nullptr) return out;
  const WCHAR* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  // Stops at the first character beyond ASCII or after 400 characters, so "12,5 €" becomes "12.5 "
  // and the number parsers ignore the blank left at the end.
  for (; *p != 0 && out.size() < 400; ++p) {
    if (*p > 0x7F) break;
    out.push_back(*p == u',' ? '.' : static_cast<char>(*p));
  }
  return out;
}

}  // namespace

extern "C" {

DLLEXPORT void WINAPI MemBlockFree(void** ppBlock) {
  if (ppBlock == nullptr) return;
  std::free(*ppBlock);
  *ppBlock = nullptr;
}

DLLEXPORT SHORT WINAPI MemBlockAlloc(void** ppBlock, LONG lCount, LONG lSize) {
  if (ppBlock == nullptr) return 1;
  *ppBlock = nullptr;
  // Checked before the casts: a negative count would turn into a huge size_t. The caller's pointer
  // is already null here, so a failure leaves nothing to free. calloc hands back zeroed memory.
  if (lCount <= 0 || lSize <= 0) return 1;
  *ppBlock = std::calloc(static_cast<size_t>(lCount), static_cast<size_t>(lSize));
  return *ppBlock != nullptr ? 0 : 1;
}

DLLEXPORT SHORT WINAPI nTextToInt(const WCHAR* szText) {
  std::string s = NumberPart(szText);
  const char* b = s.c_str();
  if (*b == '+') ++b;
  long v = 0;
  auto r = std::from_chars(b, s.c_str() + s.size(), v);
  // from_chars leaves v untouched when the number does not fit a long, so the sign picks the
  // limit. "40000" does fit and is clamped below, "12,7" gives 12 because parsing stops at the
  // point, and text without a number gives 0.
  if (r.ec == std::errc::result_out_of_range) v = (*b == '-') ? -32768 : 32767;
  else if (r.ec != std::errc()) return 0;
  if (v < -32768) v = -32768;
  if (v > 32767) v = 32767;
  return static_cast<SHORT>(v);
}

DLLEXPORT double WINAPI dTextToNumber(const WCHAR* szText) {
  std::string s = NumberPart(szText);
  const char* b = s.c_str();
  if (*b == '+') ++b;
  double v = 0;
  auto r = std::from_chars(b, s.c_str() + s.size(), v);
  // There is no clamping as in nTextToInt: a number outside double's range, such as "1e999", gives
  // 0.0 just like text without a number.
  return r.ec == std::errc() ? v : 0.0;
}

DLLEXPORT void WINAPI NumberToText(WCHAR* szOut, double dValue, LONG) {
  if (szOut == nullptr) return;
  char buf[64];
  // With 15 significant digits 0.1 + 0.2 prints as 0.3. The longest result, such as
  // -1.23456789012345e-308, has 22 characters, so szOut needs room for 23. The byte held back
  // takes the terminator.
  auto r = std::to_chars(buf, buf + sizeof buf - 1, dValue, std::chars_format::general, 15);
  *r.ptr = 0;
  size_t i = 0;
  for (; buf[i] != 0 && i < 63; ++i) szOut[i] = static_cast<WCHAR>(buf[i]);
  szOut[i] = 0;
}

DLLEXPORT void WINAPI TextConvert(WCHAR* szOut, const WCHAR* szIn) {
  if (szOut == nullptr) return;
  // Cleared before szIn is read, so the two must not be the same buffer. szOut needs room for the
  // trimmed text and its terminator.
  szOut[0] = 0;
  if (szIn == nullptr) return;
  const WCHAR* b = szIn;
  while (*b == u' ' || *b == u'\t') ++b;
  const WCHAR* e = b + std::char_traits<char16_t>::length(b);
  while (e > b && (e[-1] == u' ' || e[-1] == u'\t')) --e;
  size_t n = 0;
  for (const WCHAR* p = b; p < e; ++p) szOut[n++] = *p == u',' ? u'.' : *p;
  szOut[n] = 0;
}

static const WinExportOrdinal kOrdinals[] = {
    {11, "MemBlockFree"}, {12, "MemBlockAlloc"}, {20, "nTextToInt"}, {21, "dTextToNumber"},
    {22, "NumberToText"}, {23, "TextConvert"},   {0, nullptr}};
DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void) { return kOrdinals; }

}  // extern "C"
