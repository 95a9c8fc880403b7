// Spin-step ladders. The powers are computed exactly in 64-bit integers and
// saturated at the largest int32, so that no step overflows or lands one
// past a power (a floating-point power of 2^20 and more plus 0.9999999999
// rounds up to the next integer).
#include <blockfw/spin.h>

#include <climits>

namespace {

constexpr int32_t kDecadeSteps[] = {10,    20,    50,     100,    200,    500,   1000,  2000,
                                    5000,  10000, 20000,  50000,  100000, 200000, 500000};
constexpr int32_t kLevels[] = {-32768, -256, -128, -10, -5, 0, 5, 10, 127, 255, 32767};

int64_t Base(int32_t base) { return base < 2 ? 2 : base; }

// The smallest power of base above v (v >= 1), saturated.
int64_t PowerAbove(int32_t v, int32_t base) {
  int64_t p = 1;
  while (p <= v) {
    p *= Base(base);
    if (p > INT32_MAX) return INT32_MAX;
  }
  return p;
}

// The largest power of base below v (v >= 1); 0 below 1.
int64_t PowerBelow(int32_t v, int32_t base) {
  if (v <= 1) return 0;
  int64_t p = 1;
  while (p * Base(base) < v) p *= Base(base);
  return p;
}

}  // namespace

int32_t lSpinPowerUp(int32_t v, int32_t base) {
  if (v == 0) return 1;
  if (v == INT32_MIN) return INT32_MAX;
  if (v < 0) return -lSpinPowerDown(-v, base);
  int64_t result = PowerAbove(v, base);
  // Never past the next decade step above v.
  for (int32_t s : kDecadeSteps) {
    if (v < s && result > s) result = s;
  }
  return static_cast<int32_t>(result);
}

int32_t lSpinPowerDown(int32_t v, int32_t base) {
  if (v == 0) return -1;
  if (v == INT32_MIN) return -lSpinPowerUp(INT32_MAX, base);
  if (v < 0) return -lSpinPowerUp(-v, base);
  int64_t result = PowerBelow(v, base);
  // Never below the next decade step below v.
  for (int32_t s : kDecadeSteps) {
    if (v > s && result < s) result = s;
  }
  return static_cast<int32_t>(result);
}

int32_t nSpinLevelUp(int32_t v) {
  for (int32_t level : kLevels) {
    if (level > v) return level;
  }
  return 32767;
}

int32_t nSpinLevelDown(int32_t v) {
  for (int i = static_cast<int>(sizeof kLevels / sizeof kLevels[0]) - 1; i >= 0; --i) {
    if (kLevels[i] < v) return kLevels[i];
  }
  return -32768;
}

int32_t lSpinRateUp(int32_t v) {
  if (v < 10000) return 10000;
  if (v < 11025) return 11025;
  if (v < 22050) return 22050;
  if (v < 44100) return 44100;
  return 50000;
}

int32_t lSpinRateDown(int32_t v) {
  if (v > 100000) return 100000;
  if (v > 44100) return 44100;
  if (v > 22050) return 22050;
  if (v > 11025) return 11025;
  return 10000;
}
