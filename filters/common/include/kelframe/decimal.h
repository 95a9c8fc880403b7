// Decimal numbers of text files read as doubles, with the result of
// std::from_chars (general format) bit for bit, at about half its cost for
// the plain decimals that measurement files hold.
#pragma once

#include <charconv>
#include <cstdint>

namespace kelframe {

namespace decimal_detail {

// Powers of ten that a double holds exactly.
inline constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline std::from_chars_result FromCharsGeneral(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value, std::chars_format::general);
}

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

}  // namespace decimal_detail

// Reads a double from [first, last) as std::from_chars(first, last, value)
// does: no leading blank or plus sign, "inf" and "nan" taken, value left
// alone on an error, and the value the nearest double to the decimal. A
// decimal whose digits make an integer of at most 2^53 and whose power of
// ten a double holds exactly is one correctly rounded multiplication or
// division of two exact doubles, so it is computed here in double
// arithmetic; anything else goes to std::from_chars. (The i386 build of the
// C++ library takes the same shortcut in extended precision and so rounds
// twice now and then; this one does not.)
inline std::from_chars_result ParseDecimal(const char* first, const char* last, double& value) {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ == 0
  using decimal_detail::IsDigit;
  constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int digits = 0;  // significant digits taken into the mantissa
  int scale = 0;   // digits after the point
  const char* start = p;
  while (p != last && *p == '0') ++p;
  while (p != last && IsDigit(*p)) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    ++digits;
    ++p;
  }
  bool any = p != start;
  if (p != last && *p == '.') {
    ++p;
    const char* fraction = p;
    if (digits == 0)
      while (p != last && *p == '0') ++p;
    while (p != last && IsDigit(*p)) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      ++digits;
      ++p;
    }
    scale = static_cast<int>(p - fraction);
    any = any || p != fraction;
  }
  // 19 digits cannot overflow the mantissa.
  if (any && digits <= 19 && mantissa <= kExactIntegers) {
    int exponent = 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
      const char* q = p + 1;
      const bool negativeExponent = q != last && *q == '-';
      if (q != last && (*q == '-' || *q == '+')) ++q;
      if (q != last && IsDigit(*q)) {
        const char* exponentStart = q;
        while (q != last && IsDigit(*q) && q - exponentStart < 4) exponent = exponent * 10 + (*q++ - '0');
        if (q != last && IsDigit(*q)) return decimal_detail::FromCharsGeneral(first, last, value);
        if (negativeExponent) exponent = -exponent;
        p = q;
      }
      // Otherwise the 'e' is not part of the number.
    }
    exponent -= scale;
    // A power beyond the exact ones while the mantissa times the excess
    // stays an exact integer.
    while (exponent > 22 && mantissa != 0 && mantissa <= kExactIntegers / 10) {
      mantissa *= 10;
      --exponent;
    }
    double result = static_cast<double>(static_cast<std::int64_t>(mantissa));
    if (mantissa == 0 || exponent == 0) {
    } else if (exponent > 0 && exponent <= 22) {
      result *= decimal_detail::kExactPowers[exponent];
    } else if (exponent < 0 && exponent >= -22) {
      result /= decimal_detail::kExactPowers[-exponent];
    } else {
      return decimal_detail::FromCharsGeneral(first, last, value);
    }
    value = negative ? -result : result;
    return {p, std::errc()};
  }
#endif
  return decimal_detail::FromCharsGeneral(first, last, value);
}

}  // namespace kelframe
