// Decimal numbers of text read as doubles: the one reader of decimal text,
// with the result of std::from_chars (general format) bit for bit where
// that is correctly rounded, the nearest double always, and at about half
// its cost for the plain decimals that measurement files hold.
#pragma once

#include <charconv>
#include <cstdint>

namespace winplat {

namespace decimal_detail {

// Powers of ten that a double holds exactly.
inline constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline std::from_chars_result FromCharsGeneral(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value, std::chars_format::general);
}

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// An integer of at most 2^53 as a double, exactly. A 32-bit build has no
// instruction for a 64-bit integer: the halves are converted on their own
// (each exact), and so is their sum.
inline double ExactDouble(std::uint64_t m) {
  if constexpr (sizeof(void*) == 4) {
    if (m <= 0x7fffffffu) return static_cast<double>(static_cast<std::int32_t>(m));
    const auto high = static_cast<std::int32_t>(m >> 32);
    const auto low = static_cast<std::uint32_t>(m);
    return static_cast<double>(high) * 4294967296.0 +
           (static_cast<double>(static_cast<std::int32_t>(low >> 1)) * 2.0 + static_cast<double>(low & 1u));
  } else {
    return static_cast<double>(static_cast<std::int64_t>(m));
  }
}

// Takes one more significant digit: the first nine in 32 bits, the others
// in 64.
inline void TakeDigit(char c, std::uint32_t& low, std::uint64_t& mantissa, int& digits) {
  const unsigned d = static_cast<unsigned>(c - '0');
  if (digits < 9) {
    low = low * 10 + d;
  } else if (digits == 9) {
    mantissa = std::uint64_t{low} * 10 + d;
  } else {
    mantissa = mantissa * 10 + d;
  }
  ++digits;
}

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
  using decimal_detail::TakeDigit;
  constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  std::uint32_t low = 0;  // the mantissa while it has at most nine digits
  std::uint64_t mantissa = 0;
  int digits = 0;  // significant digits taken into the mantissa
  int scale = 0;   // digits after the point
  const char* start = p;
  while (p != last && *p == '0') ++p;
  while (p != last && IsDigit(*p)) TakeDigit(*p++, low, mantissa, digits);
  bool any = p != start;
  if (p != last && *p == '.') {
    ++p;
    const char* fraction = p;
    if (digits == 0)
      while (p != last && *p == '0') ++p;
    while (p != last && IsDigit(*p)) TakeDigit(*p++, low, mantissa, digits);
    scale = static_cast<int>(p - fraction);
    any = any || p != fraction;
  }
  if (digits <= 9) mantissa = low;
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
    double result = decimal_detail::ExactDouble(mantissa);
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

}  // namespace winplat
