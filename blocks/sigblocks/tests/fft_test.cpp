// The spectrum block's transform, bit for bit, against the plain
// arithmetic it stands for, written out butterfly by butterfly in
// plainfft.h: the float32 twiddle tables, the decimation in frequency with
// its float32 sums and differences and double rotations, the 1-based
// bit-reversal swaps, then the power or the scaled inverse. Every size from 1 to 65536
// values, and sizes that are no power of two.
#include <cmath>

#include "plainfft.h"
#include "sigfixture.h"

namespace {

std::vector<float> PlainPower(std::vector<float> re, size_t n) {
  std::vector<float> im(n, 0.0f);
  PlainFft(re, im, n, 1.0f);
  const float norm = static_cast<float>(n) * static_cast<float>(n) / 2.0f;
  std::vector<float> power(n);
  for (size_t l = 0; l < n; ++l) power[l] = (re[l] * re[l] + im[l] * im[l]) / norm;
  return power;
}

// The power's inverse transform, halved and divided by its first value.
std::vector<float> PlainAutocorrelation(const std::vector<float>& values, size_t n) {
  std::vector<float> re = PlainPower(values, n);
  re.resize(values.size(), 0.0f);  // the scratch packet beyond n stays as allocated
  std::vector<float> im(n, 0.0f);
  PlainFft(re, im, n, -1.0f);
  const float root = static_cast<float>(std::sqrt(static_cast<double>(n)));
  std::vector<float> out(values.size() / 2);
  for (size_t l = 0; l < out.size() && l < n; ++l) out[l] = re[l] / root;
  const float first = out.empty() ? 0.0f : out[0];
  if (first != 0.0f) {
    for (float& v : out) v /= first;
  }
  return out;
}

// A signal with every bit of the mantissa in use.
std::vector<float> Mixed(size_t count) {
  std::vector<float> v(count);
  for (size_t i = 0; i < count; ++i)
    v[i] = static_cast<float>(std::sin(0.013 * i) + 0.37 * std::cos(1.7 * i + 0.2) + 1e-3 * ((i * 7919) % 101));
  return v;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

TEST_F(SigBlocks, TheTransformIsThePlainArithmeticBitForBitAtEverySize) {
  int power = Add(5003), autocorrelation = Add(5003);
  Set(power, "PkFFTFunction", "2");
  Set(autocorrelation, "PkFFTFunction", "3");
  std::vector<size_t> counts;
  for (size_t n = 1; n <= 65536; n *= 2) counts.push_back(n);
  for (size_t c : {3u, 1000u, 4097u}) counts.push_back(c);
  for (size_t count : counts) {
    size_t n = 1;
    while (n * 2 <= count) n *= 2;
    const std::vector<float> x = Mixed(count);
    std::vector<float> want = PlainPower(x, n);
    want.resize(n / 2);
    PacketView got = Out(power, {Packet(x, 0.001)});
    EXPECT_TRUE(SameBits(got.values, want)) << "power of " << count << " values";
    // The range: from the smallest value (not below 0) to the largest, each
    // the first one the loop over the values meets.
    if (!want.empty()) {
      float largest = want[0], smallest = want[0];
      for (float v : want) {
        if (v > largest) largest = v;
        if (v < smallest) smallest = v;
      }
      if (0.0f > smallest) smallest = 0.0f;
      EXPECT_EQ(got.header.dYOffset, smallest) << count;
      EXPECT_EQ(got.header.dYRange, static_cast<double>(largest) - static_cast<double>(smallest)) << count;
    }
    // The autocorrelation runs the inverse transform as well.
    got = Out(autocorrelation, {Packet(x, 0.001)});
    std::vector<float> wantAc = PlainAutocorrelation(x, n);
    EXPECT_TRUE(SameBits(got.values, wantAc)) << "autocorrelation of " << count << " values";
  }
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

}  // namespace
