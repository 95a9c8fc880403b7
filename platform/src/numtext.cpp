#include "winplat/numtext.h"
#include "winplat/decimal.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

int NonFinite(char* buffer, size_t size, double value) {
  const char* text = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
  size_t n = std::strlen(text);
  if (n + 1 > size) return 0;
  std::memcpy(buffer, text, n + 1);
  return static_cast<int>(n);
}

}  // namespace

int NumTextFormatG(char* buffer, size_t size, double value, int precision, int alternate) {
  if (buffer == nullptr || size == 0) return 0;
  if (!std::isfinite(value)) return NonFinite(buffer, size, value);
  if (precision < 1) precision = 1;
  if (precision > 40) precision = 40;
  // Scientific form first: it tells the decimal exponent as printf sees it
  // after rounding to the precision.
  char sci[80];
  auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, precision - 1);
  if (r.ec != std::errc()) return 0;
  const char* e = static_cast<const char*>(std::memchr(sci, 'e', static_cast<size_t>(r.ptr - sci)));
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
  char out[400];
  size_t n = 0;
  if (exponent < -4 || exponent >= precision) {
    // Mantissa digits, trimmed unless alternate.
    size_t m = static_cast<size_t>(e - sci);
    std::memcpy(out, sci, m);
    n = m;
    if (!alternate) {
      if (std::memchr(out, '.', n) != nullptr) {
        while (n > 0 && out[n - 1] == '0') --n;
        if (n > 0 && out[n - 1] == '.') --n;
      }
    } else if (std::memchr(out, '.', n) == nullptr) {
      out[n++] = '.';
    }
    out[n++] = 'E';
    out[n++] = exponent < 0 ? '-' : '+';
    int a = exponent < 0 ? -exponent : exponent;
    char digits[8];
    auto d = std::to_chars(digits, digits + sizeof digits, a);
    if (d.ptr - digits < 2) out[n++] = '0';
    std::memcpy(out + n, digits, static_cast<size_t>(d.ptr - digits));
    n += static_cast<size_t>(d.ptr - digits);
  } else {
    int decimals = precision - 1 - exponent;
    auto f = std::to_chars(out, out + sizeof out, value, std::chars_format::fixed, decimals);
    if (f.ec != std::errc()) return 0;
    n = static_cast<size_t>(f.ptr - out);
    if (!alternate) {
      if (std::memchr(out, '.', n) != nullptr) {
        while (n > 0 && out[n - 1] == '0') --n;
        if (n > 0 && out[n - 1] == '.') --n;
      }
    } else if (std::memchr(out, '.', n) == nullptr) {
      out[n++] = '.';
    }
  }
  if (n + 1 > size) return 0;
  std::memcpy(buffer, out, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

int NumTextFormatF(char* buffer, size_t size, double value, int precision) {
  if (buffer == nullptr || size == 0) return 0;
  if (!std::isfinite(value)) return NonFinite(buffer, size, value);
  if (precision < 0) precision = 0;
  auto r = std::to_chars(buffer, buffer + size - 1, value, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return 0;
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - buffer);
}

const char* NumTextParseDouble(const char* first, const char* last, double* value) {
  if (first == nullptr || first >= last) return nullptr;
  const char* p = first;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // The reader takes no sign of its own beyond '-', and no leading '+'.
  double v = 0.0;
  auto r = winplat::ParseDecimal(p, last, v);
  if (r.ec == std::errc::invalid_argument) return nullptr;
  if (r.ec == std::errc::result_out_of_range) {
    // The digits were read; the value under- or overflows the double.
    const char* x = p;
    while (x < r.ptr && *x != 'e' && *x != 'E') ++x;
    v = (x + 1 < r.ptr && x[1] == '-') ? 0.0 : HUGE_VAL;
  }
  *value = negative ? -v : v;
  return r.ptr;
}

const char* NumTextParseInt64(const char* first, const char* last, int64_t* value) {
  if (first == nullptr || first >= last) return nullptr;
  const char* p = first;
  if (*p == '+') ++p;
  int64_t v = 0;
  auto r = std::from_chars(p, last, v, 10);
  if (r.ec != std::errc()) return nullptr;
  *value = v;
  return r.ptr;
}
