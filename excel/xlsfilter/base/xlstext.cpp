/*
 * Converts texts between the ANSI code page and UTF-16 by asking the Windows API for the length
 * first and then filling a string of that size.
 */
#include "xlstext.h"

#include <windows.h>

namespace xls {

std::u16string WideFromAnsi(const std::string& text) {
  if (text.empty()) return {};
  // The length is passed explicitly, so n counts no terminating zero; a failed call yields an
  // empty text.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string AnsiFromWide(const std::u16string& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace xls
