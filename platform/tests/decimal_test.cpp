// The decimal reader every reader of decimal text uses: the end position and
// error of std::from_chars and the nearest double to the decimal read (what
// the C library's strtod gives for the same characters) for every text, fast
// path or not, in both builds; decimals that the i386 C++ library's
// std::from_chars rounds twice (one unit in the last place off) read exactly,
// through ParseDecimal and NumTextParseDouble.
#include <winplat/decimal.h>
#include <winplat/numtext.h>

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>

namespace {

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct Outcome {
  std::uint64_t bits;
  std::ptrdiff_t used;
  std::errc ec;
};

// Both readers start from a value that neither produces, so an untouched
// value shows as well.
constexpr std::uint64_t kUntouched = 0x7ff4deadbeef0001;

Outcome Ours(const std::string& text) {
  double value;
  std::memcpy(&value, &kUntouched, sizeof value);
  const auto r = winplat::ParseDecimal(text.data(), text.data() + text.size(), value);
  return {Bits(value), r.ptr - text.data(), r.ec};
}

// std::from_chars, with the value of the characters it took from strtod in
// the C locale: the i386 build of the C++ library rounds some decimals twice.
Outcome Reference(const std::string& text) {
  double value;
  std::memcpy(&value, &kUntouched, sizeof value);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec == std::errc()) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string taken(text.data(), r.ptr);
    value = strtod_l(taken.c_str(), nullptr, c);
  }
  return {Bits(value), r.ptr - text.data(), r.ec};
}

void ExpectSame(const std::string& text) {
  const Outcome ours = Ours(text), reference = Reference(text);
  EXPECT_EQ(ours.bits, reference.bits) << '"' << text << '"';
  EXPECT_EQ(ours.used, reference.used) << '"' << text << '"';
  EXPECT_EQ(ours.ec, reference.ec) << '"' << text << '"';
}

struct Case {
  const char* text;
  std::uint64_t bits;  // expected value bits (kUntouched: left alone)
  std::ptrdiff_t used;
  std::errc ec;
};

// Values and end positions written out, so that a fault shared with the
// standard reader shows too.
const Case kCases[] = {
    {"0", 0x0000000000000000, 1, std::errc()},
    {"-0", 0x8000000000000000, 2, std::errc()},
    {"-0.0e5", 0x8000000000000000, 6, std::errc()},
    {"1", 0x3ff0000000000000, 1, std::errc()},
    {"0.1", 0x3fb999999999999a, 3, std::errc()},
    {".5", 0x3fe0000000000000, 2, std::errc()},
    {"-.5", 0xbfe0000000000000, 3, std::errc()},
    {"5.", 0x4014000000000000, 2, std::errc()},
    {"000123.2500", 0x405ed00000000000, 11, std::errc()},
    {"0.000001", 0x3eb0c6f7a0b5ed8d, 8, std::errc()},
    {"1e22", 0x4480f0cf064dd592, 4, std::errc()},
    {"927.8859329719E20", 0x44b3a61468a4c1e1, 17, std::errc()},  // rounds once
    {"3e30", 0x4642eec2eb3869af, 4, std::errc()},  // 3000000000 * 1e22
    {"1e23", 0x44b52d02c7e14af6, 4, std::errc()},  // beyond the exact powers
    {"123456789012345", 0x42dc12218377de40, 15, std::errc()},
    {"9007199254740993", 0x4340000000000000, 16, std::errc()},  // 16 digits, rounds to even
    {"2.5E-3", 0x3f647ae147ae147b, 6, std::errc()},
    {"1.5e+2", 0x4062c00000000000, 6, std::errc()},
    {"1e", 0x3ff0000000000000, 1, std::errc()},
    {"1e+", 0x3ff0000000000000, 1, std::errc()},
    {"2e-x", 0x4000000000000000, 1, std::errc()},
    {"7,5", 0x401c000000000000, 1, std::errc()},
    {"3 ", 0x4008000000000000, 1, std::errc()},
    {"0x10", 0x0000000000000000, 1, std::errc()},
    {"0e99999", 0x0000000000000000, 7, std::errc()},
    {"1e400", kUntouched, 5, std::errc::result_out_of_range},
    {"inf", 0x7ff0000000000000, 3, std::errc()},
    {"-Infinity", 0xfff0000000000000, 9, std::errc()},
    {"", kUntouched, 0, std::errc::invalid_argument},
    {"-", kUntouched, 0, std::errc::invalid_argument},
    {".", kUntouched, 0, std::errc::invalid_argument},
    {"-.e1", kUntouched, 0, std::errc::invalid_argument},
    {"+1", kUntouched, 0, std::errc::invalid_argument},
    {" 1", kUntouched, 0, std::errc::invalid_argument},
    {"--1", kUntouched, 0, std::errc::invalid_argument},
    {"e5", kUntouched, 0, std::errc::invalid_argument},
};

TEST(ParseDecimal, EdgeCasesGiveTheStandardValueEndAndError) {
  for (const Case& c : kCases) {
    const Outcome ours = Ours(c.text);
    EXPECT_EQ(ours.bits, c.bits) << '"' << c.text << '"';
    EXPECT_EQ(ours.used, c.used) << '"' << c.text << '"';
    EXPECT_EQ(ours.ec, c.ec) << '"' << c.text << '"';
    ExpectSame(c.text);
  }
}

// Only the given characters are read: a digit just past the end is not part
// of the number.
TEST(ParseDecimal, ReadsNoFurtherThanTheEnd) {
  const char text[] = "12.3456e12";
  for (size_t n = 0; n <= sizeof text - 1; ++n) ExpectSame(std::string(text, n));
  double value = 0;
  const auto r = winplat::ParseDecimal(text, text + 4, value);
  EXPECT_EQ(Bits(value), Bits(12.3));
  EXPECT_EQ(r.ptr, text + 4);
}

// Random decimals in the forms files hold: sign, 1..17 digits with the point
// anywhere, leading and trailing zeros, and an exponent now and then.
TEST(ParseDecimal, RandomDecimalsMatchTheStandardReaderBitForBit) {
  std::mt19937_64 random(20261226);
  std::string text;
  int mismatches = 0;
  for (int i = 0; i < 2'000'000 && mismatches < 10; ++i) {
    text.clear();
    const std::uint64_t r = random();
    if (r & 1) text += '-';
    const int digits = 1 + static_cast<int>((r >> 1) % 17);
    const int point = static_cast<int>((r >> 6) % (digits + 2)) - 1;  // -1: no point
    const int zeros = static_cast<int>((r >> 11) % 4);
    if (point == 0) text += '.';
    for (int z = 0; z < zeros && (r >> 13 & 1); ++z) text += '0';
    std::uint64_t digitBits = random();
    for (int d = 0; d < digits; ++d) {
      text += static_cast<char>('0' + digitBits % 10);
      digitBits /= 10;
      if (digitBits == 0) digitBits = random();
      if (d + 1 == point) text += '.';
    }
    if ((r >> 14) % 4 == 0) {
      text += (r >> 16 & 1) ? 'E' : 'e';
      if (r >> 17 & 1) text += (r >> 18 & 1) ? '-' : '+';
      text += std::to_string((r >> 19) % 30);
    }
    const Outcome ours = Ours(text), reference = Reference(text);
    if (ours.bits != reference.bits || ours.used != reference.used || ours.ec != reference.ec) {
      ++mismatches;
      ADD_FAILURE() << '"' << text << "\" " << std::hex << ours.bits << " vs " << reference.bits;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Each text with the bits of its nearest double.
const struct {
  const char* text;
  std::uint64_t bits;
} kNearest[] = {
    {"6.95935418357545e+26", 0x4581fd5074ff44cbu},   {"-3.754662830499567e+24", 0xc508d8a5706998d1u},
    {"6.537026629096991e+25", 0x454b09589e43614bu},  {"-5.667521634205481e+23", 0xc4de00ec90de5555u},
    {"4.404625619788538e+22", 0x44a2a78131c9d1cbu},
};

TEST(DecimalReader, EveryReaderGivesTheNearestDouble) {
  for (const auto& c : kNearest) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    const char* end = text.data() + text.size();
    double v = 0;
    const auto r = winplat::ParseDecimal(text.data(), end, v);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(r.ptr, end);
    EXPECT_EQ(Bits(v), c.bits);
    double w = 0;
    EXPECT_EQ(NumTextParseDouble(text.data(), end, &w), end);
    EXPECT_EQ(Bits(w), c.bits);
  }
}

}  // namespace
