// The transform's stages on each kind of vector unit against the plain
// arithmetic, bit for bit: the wide units this processor has (eight lanes
// with AVX2 and FMA) and the baseline units of every x86-64 processor,
// which the block uses elsewhere. Every size from 1 to 65536 values,
// forward and inverse, on real and complex values with every mantissa bit
// in use and on zeros of both signs; and the forward transform's power
// spectrum, which the wide units take from the last stage's registers.
// A real input is given as such, over imaginary parts that hold a NaN
// each: the transform must take them as zeros, never read them.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "../fft.h"
#include "../sigframe.h"
#include "plainfft.h"

// The package's record, for the twiddle tables alone.
CSigEnvironment& SigEnv() {
  static CSigEnvironment env{};
  return env;
}

namespace {

// Values with every mantissa bit in use, every seventh a zero of the
// sign of the one before.
std::vector<float> Values(size_t count, double step) {
  std::vector<float> v(count);
  for (size_t i = 0; i < count; ++i) {
    v[i] = static_cast<float>(std::sin(step * i) + 0.37 * std::cos(1.7 * i + 0.2) + 1e-3 * ((i * 7919) % 101));
    if (i % 7 == 6) v[i] = std::signbit(v[i - 1]) ? -0.0f : 0.0f;
  }
  return v;
}

// Zeros only, of both signs: a silent signal, where the signs of the zeros
// are all the arithmetic leaves.
std::vector<float> Zeros(size_t count, size_t salt) {
  std::vector<float> v(count);
  for (size_t i = 0; i < count; ++i) v[i] = ((i * 7919 + salt) % 5) < 2 ? -0.0f : 0.0f;
  return v;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

void ExpectThePlainArithmetic(FftUnits units) {
  for (DWORD n = 1; n <= 65536; n *= 2) {
    ASSERT_TRUE(FftTables(n));
    const unsigned bits = Log2(n);
    for (float sign : {1.0f, -1.0f}) {
      for (const char* kind : {"real", "complex", "zero"}) {
        const bool zero = kind[0] == 'z';
        std::vector<float> re = zero ? Zeros(n, 1) : Values(n, 0.013);
        std::vector<float> im = zero ? Zeros(n, 2) : kind[0] == 'c' ? Values(n, 0.029) : std::vector<float>(n, 0.0f);
        std::vector<float> wantRe = re, wantIm = im;
        PlainFft(wantRe, wantIm, n, sign);
        const FftInput input = kind[0] == 'r' ? FftInput::kReal : FftInput::kComplex;
        if (input == FftInput::kReal) im.assign(n, std::numeric_limits<float>::quiet_NaN());
        std::vector<float> powerRe = re, powerIm = im;
        DecimateInFrequency(re.data(), im.data(), n, sign, units, input);
        std::vector<float> gotRe(n), gotIm(n);
        ReorderInto(re.data(), gotRe.data(), bits);
        ReorderInto(im.data(), gotIm.data(), bits);
        EXPECT_TRUE(SameBits(gotRe, wantRe)) << "real part, " << n << " " << kind << " values, sign " << sign;
        EXPECT_TRUE(SameBits(gotIm, wantIm)) << "imaginary part, " << n << " " << kind << " values, sign " << sign;
        if (sign < 0.0f) continue;
        // The power spectrum from the same values.
        const float norm = static_cast<float>(n) * static_cast<float>(n) / 2.0f;
        std::vector<float> power(n), wantPower(n);
        DecimateToPower(powerRe.data(), powerIm.data(), n, norm, units, input);
        ReorderInto(powerRe.data(), power.data(), bits);
        for (DWORD l = 0; l < n; ++l) wantPower[l] = (wantRe[l] * wantRe[l] + wantIm[l] * wantIm[l]) / norm;
        EXPECT_TRUE(SameBits(power, wantPower)) << "power, " << n << " " << kind << " values";
      }
    }
  }
  FreeFftTables();
}

TEST(FftUnits, TheBaselineUnitsGiveThePlainArithmeticBitForBit) { ExpectThePlainArithmetic(FftUnits::kBaseline); }

TEST(FftUnits, TheWideUnitsGiveThePlainArithmeticBitForBit) {
  if (!FftHasWideUnits()) GTEST_SKIP() << "this processor has no AVX2 with FMA";
  ExpectThePlainArithmetic(FftUnits::kWidest);
}

}  // namespace
