// The decimal reader gives the nearest double in both builds: decimals that
// the i386 C++ library's std::from_chars rounds twice (one unit in the last
// place off) read exactly here, through ParseDecimal and NumTextParseDouble.
#include <winplat/decimal.h>
#include <winplat/numtext.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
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
