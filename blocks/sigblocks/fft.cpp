// The spectrum block's radix-2 decimation in frequency. The butterflies of
// one stage are independent, and after the stage of span S every group of
// S values goes through the later stages on its own; so the stages run in
// an order the cache and the vectoriser like: two stages in one pass over
// the values, the whole array while its groups are larger than the first
// cache level, then group by group, each group's last three stages in
// registers. The rotation factors of every stage are gathered once per
// size from the float32 tables, so each butterfly rotates by the same
// values as the stage-by-stage loop; every value comes out bit for bit as
// that loop leaves it.
#include "fft.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "sigframe.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Groups of at most this many values (re and im 16 KiB) stay in the first
// cache level through their remaining stages.
constexpr DWORD kBlock = 2048;

// Each stage's rotation factors, cosine and sine, contiguous: the stage of
// half h has its h factors at offset n - 2h.
struct StageTables {
  std::vector<float> cosine;
  std::vector<float> sine;
  DWORD n = 0;
  const float* Cos(DWORD half) const { return cosine.data() + (n - 2 * half); }
  const float* Sin(DWORD half) const { return sine.data() + (n - 2 * half); }
};

StageTables& Stages() {
  static StageTables tables;
  return tables;
}

// One butterfly on the pair a, b: float32 sum and difference, the
// difference rotated by (c, w) in double.
__attribute__((always_inline)) inline void Butterfly(float& ra, float& ia, float& rb, float& ib, double c, double w) {
  float tr = ra - rb;
  float ti = ia - ib;
  ra = ra + rb;
  ia = ia + ib;
  rb = static_cast<float>(c * tr - w * ti);
  ib = static_cast<float>(c * ti + w * tr);
}

// One stage of half h over the n values.
__attribute__((always_inline)) inline void OneStage(float* re, float* im, DWORD n, DWORD h, const float* __restrict c,
                                                    const float* __restrict w, float sign) {
  for (DWORD a = 0; a < n; a += 2 * h) {
    float* __restrict ra = re + a;
    float* __restrict ia = im + a;
    float* __restrict rb = ra + h;
    float* __restrict ib = ia + h;
    for (DWORD k = 0; k < h; ++k) Butterfly(ra[k], ia[k], rb[k], ib[k], c[k], sign * w[k]);
  }
}

// The four values k, k + q, k + 2q, k + 3q of one group of span 4q
// through the stage of half 2q and then the stage of half q.
__attribute__((always_inline)) inline void TwoStagesOfGroup(float* __restrict r0, float* __restrict r1,
                                                            float* __restrict r2, float* __restrict r3,
                                                            float* __restrict i0, float* __restrict i1,
                                                            float* __restrict i2, float* __restrict i3, DWORD q,
                                                            const float* __restrict c1, const float* __restrict w1,
                                                            const float* __restrict c2, const float* __restrict w2,
                                                            float sign) {
  for (DWORD k = 0; k < q; ++k) {
    float a0 = r0[k], a1 = r1[k], a2 = r2[k], a3 = r3[k];
    float b0 = i0[k], b1 = i1[k], b2 = i2[k], b3 = i3[k];
    Butterfly(a0, b0, a2, b2, c1[k], sign * w1[k]);
    Butterfly(a1, b1, a3, b3, c1[k + q], sign * w1[k + q]);
    Butterfly(a0, b0, a1, b1, c2[k], sign * w2[k]);
    Butterfly(a2, b2, a3, b3, c2[k], sign * w2[k]);
    r0[k] = a0, r1[k] = a1, r2[k] = a2, r3[k] = a3;
    i0[k] = b0, i1[k] = b1, i2[k] = b2, i3[k] = b3;
  }
}

// The stages of half 2q and q over len values (groups of span 4q).
__attribute__((always_inline)) inline void TwoStages(float* re, float* im, DWORD len, DWORD q, const StageTables& t,
                                                     float sign) {
  const float* c1 = t.Cos(2 * q);
  const float* w1 = t.Sin(2 * q);
  const float* c2 = t.Cos(q);
  const float* w2 = t.Sin(q);
  for (DWORD g = 0; g < len; g += 4 * q) {
    float* r = re + g;
    float* i = im + g;
    TwoStagesOfGroup(r, r + q, r + 2 * q, r + 3 * q, i, i + q, i + 2 * q, i + 3 * q, q, c1, w1, c2, w2, sign);
  }
}

// The last stages of every group of S values (S = 8, 4 or 2), in registers.
template <DWORD S>
__attribute__((always_inline)) inline void LastStages(float* re, float* im, DWORD len, const StageTables& t, float sign) {
  double c[S], w[S];  // the factors of half h at h - 1 .. 2h - 2
  for (DWORD h = 1; h < S; h *= 2) {
    for (DWORD k = 0; k < h; ++k) {
      c[h - 1 + k] = t.Cos(h)[k];
      w[h - 1 + k] = sign * t.Sin(h)[k];
    }
  }
  for (DWORD g = 0; g < len; g += S) {
    float r[S], i[S];
    for (DWORD e = 0; e < S; ++e) r[e] = re[g + e], i[e] = im[g + e];
    for (DWORD h = S / 2; h >= 1; h /= 2) {
      for (DWORD a = 0; a < S; a += 2 * h) {
        for (DWORD k = 0; k < h; ++k) Butterfly(r[a + k], i[a + k], r[a + k + h], i[a + k + h], c[h - 1 + k], w[h - 1 + k]);
      }
    }
    for (DWORD e = 0; e < S; ++e) re[g + e] = r[e], im[g + e] = i[e];
  }
}

typedef float F4 __attribute__((vector_size(16)));
typedef double D4 __attribute__((vector_size(32)));

// Four butterflies at once, lane by lane the arithmetic of Butterfly.
__attribute__((always_inline)) inline void Butterflies4(F4& ra, F4& ia, F4& rb, F4& ib, D4 c, D4 w) {
  F4 tr = ra - rb;
  F4 ti = ia - ib;
  ra = ra + rb;
  ia = ia + ib;
  D4 dr = __builtin_convertvector(tr, D4);
  D4 di = __builtin_convertvector(ti, D4);
  rb = __builtin_convertvector(c * dr - w * di, F4);
  ib = __builtin_convertvector(c * di + w * dr, F4);
}

// The stages of half 4, 2 and 1 of every group of eight values, the four
// butterflies of each stage side by side.
__attribute__((always_inline)) inline void LastThreeStages(float* re, float* im, DWORD len, const StageTables& t,
                                                           float sign) {
  const float* c4 = t.Cos(4);
  const float* w4 = t.Sin(4);
  const float* c2 = t.Cos(2);
  const float* w2 = t.Sin(2);
  const D4 cq = {c4[0], c4[1], c4[2], c4[3]};
  const D4 wq = {sign * w4[0], sign * w4[1], sign * w4[2], sign * w4[3]};
  const D4 ch = {c2[0], c2[1], c2[0], c2[1]};
  const D4 wh = {sign * w2[0], sign * w2[1], sign * w2[0], sign * w2[1]};
  const double c1 = t.Cos(1)[0], w1 = sign * t.Sin(1)[0];
  const D4 co = {c1, c1, c1, c1};
  const D4 wo = {w1, w1, w1, w1};
  for (DWORD g = 0; g < len; g += 8) {
    F4 r0, r1, i0, i1;  // values 0 .. 3 and 4 .. 7
    std::memcpy(&r0, re + g, sizeof r0);
    std::memcpy(&r1, re + g + 4, sizeof r1);
    std::memcpy(&i0, im + g, sizeof i0);
    std::memcpy(&i1, im + g + 4, sizeof i1);
    // Half 4: the pairs (k, k + 4).
    Butterflies4(r0, i0, r1, i1, cq, wq);
    // Half 2: (0, 2), (1, 3), (4, 6), (5, 7).
    F4 ra = __builtin_shufflevector(r0, r1, 0, 1, 4, 5), rb = __builtin_shufflevector(r0, r1, 2, 3, 6, 7);
    F4 ia = __builtin_shufflevector(i0, i1, 0, 1, 4, 5), ib = __builtin_shufflevector(i0, i1, 2, 3, 6, 7);
    Butterflies4(ra, ia, rb, ib, ch, wh);
    // Half 1: (0, 1), (2, 3), (4, 5), (6, 7); value 2 is rb[0], value 4 is ra[2].
    F4 rc = __builtin_shufflevector(ra, rb, 0, 4, 2, 6), rd = __builtin_shufflevector(ra, rb, 1, 5, 3, 7);
    F4 ic = __builtin_shufflevector(ia, ib, 0, 4, 2, 6), id = __builtin_shufflevector(ia, ib, 1, 5, 3, 7);
    Butterflies4(rc, ic, rd, id, co, wo);
    r0 = __builtin_shufflevector(rc, rd, 0, 4, 1, 5);
    r1 = __builtin_shufflevector(rc, rd, 2, 6, 3, 7);
    i0 = __builtin_shufflevector(ic, id, 0, 4, 1, 5);
    i1 = __builtin_shufflevector(ic, id, 2, 6, 3, 7);
    std::memcpy(re + g, &r0, sizeof r0);
    std::memcpy(re + g + 4, &r1, sizeof r1);
    std::memcpy(im + g, &i0, sizeof i0);
    std::memcpy(im + g + 4, &i1, sizeof i1);
  }
}

// The same with eight-lane vectors on two groups at once (the first four
// values of each in one vector, the last four in another), for processors
// with them; a last single group goes the narrow way.
#define KEL_WIDE __attribute__((target("avx2,fma")))

KEL_WIDE __attribute__((always_inline)) inline void Butterflies8(__m256& ra, __m256& ia, __m256& rb, __m256& ib,
                                                                  __m256d c, __m256d w, __m256d cHi, __m256d wHi) {
  const __m256 tr = _mm256_sub_ps(ra, rb);
  const __m256 ti = _mm256_sub_ps(ia, ib);
  ra = _mm256_add_ps(ra, rb);
  ia = _mm256_add_ps(ia, ib);
  const __m256d trLo = _mm256_cvtps_pd(_mm256_castps256_ps128(tr)), trHi = _mm256_cvtps_pd(_mm256_extractf128_ps(tr, 1));
  const __m256d tiLo = _mm256_cvtps_pd(_mm256_castps256_ps128(ti)), tiHi = _mm256_cvtps_pd(_mm256_extractf128_ps(ti, 1));
  // Both products are exact in double: the difference is rounded once, as
  // in Butterfly.
  const __m256d rLo = _mm256_sub_pd(_mm256_mul_pd(c, trLo), _mm256_mul_pd(w, tiLo));
  const __m256d rHi = _mm256_sub_pd(_mm256_mul_pd(cHi, trHi), _mm256_mul_pd(wHi, tiHi));
  const __m256d iLo = _mm256_add_pd(_mm256_mul_pd(c, tiLo), _mm256_mul_pd(w, trLo));
  const __m256d iHi = _mm256_add_pd(_mm256_mul_pd(cHi, tiHi), _mm256_mul_pd(wHi, trHi));
  rb = _mm256_set_m128(_mm256_cvtpd_ps(rHi), _mm256_cvtpd_ps(rLo));
  ib = _mm256_set_m128(_mm256_cvtpd_ps(iHi), _mm256_cvtpd_ps(iLo));
}

// The factors of the stages of half 4, 2 and 1, as both groups of a
// vector pair use them.
struct TailFactors {
  __m256d cq, wq, ch, wh, co, wo;
};

KEL_WIDE __attribute__((always_inline)) inline TailFactors MakeTailFactors(const StageTables& t, float sign) {
  const float* c4 = t.Cos(4);
  const float* w4 = t.Sin(4);
  const float* c2 = t.Cos(2);
  const float* w2 = t.Sin(2);
  return {_mm256_setr_pd(c4[0], c4[1], c4[2], c4[3]),
          _mm256_setr_pd(sign * w4[0], sign * w4[1], sign * w4[2], sign * w4[3]),
          _mm256_setr_pd(c2[0], c2[1], c2[0], c2[1]),
          _mm256_setr_pd(sign * w2[0], sign * w2[1], sign * w2[0], sign * w2[1]),
          _mm256_set1_pd(t.Cos(1)[0]),
          _mm256_set1_pd(sign * t.Sin(1)[0])};
}

// The stages of half 4, 2 and 1 of two groups of eight, A and B: r0 holds
// values 0 .. 3 of A and of B, r1 values 4 .. 7; so do they after.
KEL_WIDE __attribute__((always_inline)) inline void TailOfTwoGroups(__m256& r0, __m256& r1, __m256& i0, __m256& i1,
                                                                     const TailFactors& f) {
  // Half 4: the pairs (k, k + 4).
  Butterflies8(r0, i0, r1, i1, f.cq, f.wq, f.cq, f.wq);
  // Half 2: (0, 2), (1, 3), (4, 6), (5, 7).
  __m256 ra = _mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(1, 0, 1, 0)), rb = _mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 2, 3, 2));
  __m256 ia = _mm256_shuffle_ps(i0, i1, _MM_SHUFFLE(1, 0, 1, 0)), ib = _mm256_shuffle_ps(i0, i1, _MM_SHUFFLE(3, 2, 3, 2));
  Butterflies8(ra, ia, rb, ib, f.ch, f.wh, f.ch, f.wh);
  // Half 1: (0, 1), (4, 5), (2, 3), (6, 7), as ra holds 0, 1, 4, 5 and rb 2, 3, 6, 7.
  __m256 rc = _mm256_shuffle_ps(ra, rb, _MM_SHUFFLE(2, 0, 2, 0)), rd = _mm256_shuffle_ps(ra, rb, _MM_SHUFFLE(3, 1, 3, 1));
  __m256 ic = _mm256_shuffle_ps(ia, ib, _MM_SHUFFLE(2, 0, 2, 0)), id = _mm256_shuffle_ps(ia, ib, _MM_SHUFFLE(3, 1, 3, 1));
  Butterflies8(rc, ic, rd, id, f.co, f.wo, f.co, f.wo);
  // rc holds 0, 4, 2, 6 and rd 1, 5, 3, 7.
  const __m256 rl = _mm256_unpacklo_ps(rc, rd), rh = _mm256_unpackhi_ps(rc, rd);  // 0 1 4 5, 2 3 6 7
  const __m256 il = _mm256_unpacklo_ps(ic, id), ih = _mm256_unpackhi_ps(ic, id);
  r0 = _mm256_shuffle_ps(rl, rh, _MM_SHUFFLE(1, 0, 1, 0));
  r1 = _mm256_shuffle_ps(rl, rh, _MM_SHUFFLE(3, 2, 3, 2));
  i0 = _mm256_shuffle_ps(il, ih, _MM_SHUFFLE(1, 0, 1, 0));
  i1 = _mm256_shuffle_ps(il, ih, _MM_SHUFFLE(3, 2, 3, 2));
}

KEL_WIDE void LastThreeStagesWide(float* re, float* im, DWORD len, const StageTables& t, float sign) {
  const TailFactors f = MakeTailFactors(t, sign);
  DWORD g = 0;
  for (; g + 16 <= len; g += 16) {
    // Values 0 .. 3 and 4 .. 7 of the groups at g and g + 8.
    __m256 r0 = _mm256_set_m128(_mm_loadu_ps(re + g + 8), _mm_loadu_ps(re + g));
    __m256 r1 = _mm256_set_m128(_mm_loadu_ps(re + g + 12), _mm_loadu_ps(re + g + 4));
    __m256 i0 = _mm256_set_m128(_mm_loadu_ps(im + g + 8), _mm_loadu_ps(im + g));
    __m256 i1 = _mm256_set_m128(_mm_loadu_ps(im + g + 12), _mm_loadu_ps(im + g + 4));
    TailOfTwoGroups(r0, r1, i0, i1, f);
    _mm_storeu_ps(re + g, _mm256_castps256_ps128(r0));
    _mm_storeu_ps(re + g + 4, _mm256_castps256_ps128(r1));
    _mm_storeu_ps(re + g + 8, _mm256_extractf128_ps(r0, 1));
    _mm_storeu_ps(re + g + 12, _mm256_extractf128_ps(r1, 1));
    _mm_storeu_ps(im + g, _mm256_castps256_ps128(i0));
    _mm_storeu_ps(im + g + 4, _mm256_castps256_ps128(i1));
    _mm_storeu_ps(im + g + 8, _mm256_extractf128_ps(i0, 1));
    _mm_storeu_ps(im + g + 12, _mm256_extractf128_ps(i1, 1));
  }
  if (g < len) LastThreeStages(re + g, im + g, len - g, t, sign);
}

// Factors at .. at + 7 of the stage of half `half`, four to a vector.
KEL_WIDE __attribute__((always_inline)) inline void EightFactors(const StageTables& t, DWORD half, DWORD at, float sign,
                                                                  __m256d* c, __m256d* w) {
  const float* cs = t.Cos(half) + at;
  const float* ws = t.Sin(half) + at;
  c[0] = _mm256_setr_pd(cs[0], cs[1], cs[2], cs[3]);
  c[1] = _mm256_setr_pd(cs[4], cs[5], cs[6], cs[7]);
  w[0] = _mm256_setr_pd(sign * ws[0], sign * ws[1], sign * ws[2], sign * ws[3]);
  w[1] = _mm256_setr_pd(sign * ws[4], sign * ws[5], sign * ws[6], sign * ws[7]);
}

// The last five stages of every group of 32 values (len a multiple of 32)
// in registers: the stages of half 16 and 8 on the four eights k, k + 8,
// k + 16, k + 24 side by side, then the last three of each eight.
KEL_WIDE void LastFiveStagesWide(float* re, float* im, DWORD len, const StageTables& t, float sign) {
  const TailFactors f = MakeTailFactors(t, sign);
  __m256d c16a[2], w16a[2], c16b[2], w16b[2], c8[2], w8[2];
  EightFactors(t, 16, 0, sign, c16a, w16a);
  EightFactors(t, 16, 8, sign, c16b, w16b);
  EightFactors(t, 8, 0, sign, c8, w8);
  for (DWORD g = 0; g < len; g += 32) {
    __m256 r[4], i[4];
    for (int j = 0; j < 4; ++j) {
      r[j] = _mm256_loadu_ps(re + g + 8 * j);
      i[j] = _mm256_loadu_ps(im + g + 8 * j);
    }
    Butterflies8(r[0], i[0], r[2], i[2], c16a[0], w16a[0], c16a[1], w16a[1]);
    Butterflies8(r[1], i[1], r[3], i[3], c16b[0], w16b[0], c16b[1], w16b[1]);
    Butterflies8(r[0], i[0], r[1], i[1], c8[0], w8[0], c8[1], w8[1]);
    Butterflies8(r[2], i[2], r[3], i[3], c8[0], w8[0], c8[1], w8[1]);
    // Each r[j] is now one group of eight; two groups to a vector pair.
    for (int j = 0; j < 4; j += 2) {
      __m256 r0 = _mm256_permute2f128_ps(r[j], r[j + 1], 0x20), r1 = _mm256_permute2f128_ps(r[j], r[j + 1], 0x31);
      __m256 i0 = _mm256_permute2f128_ps(i[j], i[j + 1], 0x20), i1 = _mm256_permute2f128_ps(i[j], i[j + 1], 0x31);
      TailOfTwoGroups(r0, r1, i0, i1, f);
      _mm256_storeu_ps(re + g + 8 * j, _mm256_permute2f128_ps(r0, r1, 0x20));
      _mm256_storeu_ps(re + g + 8 * j + 8, _mm256_permute2f128_ps(r0, r1, 0x31));
      _mm256_storeu_ps(im + g + 8 * j, _mm256_permute2f128_ps(i0, i1, 0x20));
      _mm256_storeu_ps(im + g + 8 * j + 8, _mm256_permute2f128_ps(i0, i1, 0x31));
    }
  }
}

// Every stage of one group of len values (at most kBlock), from span len:
// one stage where needed so that two stages a pass end at groups of
// eight, whose last three stages run together.
template <bool Wide>
__attribute__((always_inline)) inline void GroupStages(float* re, float* im, DWORD len, const StageTables& t, float sign) {
  if (len < 8) {
    if (len == 4) LastStages<4>(re, im, len, t, sign);
    if (len == 2) LastStages<2>(re, im, len, t, sign);
    return;
  }
  DWORD s = len;
  if (Log2(s) % 2 == 0) {
    OneStage(re, im, len, s / 2, t.Cos(s / 2), t.Sin(s / 2), sign);
    s /= 2;
  }
  if constexpr (Wide) {
    while (s > 32) {
      TwoStages(re, im, len, s / 4, t, sign);
      s /= 4;
    }
    if (s == 32) {
      LastFiveStagesWide(re, im, len, t, sign);
    } else {
      LastThreeStagesWide(re, im, len, t, sign);
    }
  } else {
    while (s > 8) {
      TwoStages(re, im, len, s / 4, t, sign);
      s /= 4;
    }
    LastThreeStages(re, im, len, t, sign);
  }
}

// Stage by stage, each butterfly's factors from the float32 tables: the
// way when there was no memory for the stage tables.
void PlainStages(float* re, float* im, DWORD n, float sign) {
  const CSigEnvironment& env = SigEnv();
  const auto* sine = static_cast<const float*>(GlobalLock(env.hSineTable));
  const auto* cosine = static_cast<const float*>(GlobalLock(env.hCosineTable));
  for (DWORD span = n; span > 1; span /= 2) {
    DWORD half = span / 2, step = n / span;
    for (DWORD k = 0; k < half; ++k) {
      const double c = cosine[k * step];
      const double w = sign * sine[k * step];
      for (DWORD a = k; a < n; a += span) Butterfly(re[a], im[a], re[a + half], im[a + half], c, w);
    }
  }
  GlobalUnlock(env.hSineTable);
  GlobalUnlock(env.hCosineTable);
}

// The stage tables from the float32 tables of n values.
void BuildStages(DWORD n, const float* sine, const float* cosine) {
  StageTables& t = Stages();
  t.n = 0;
  try {
    t.cosine.assign(n, 0.0f);
    t.sine.assign(n, 0.0f);
  } catch (const std::bad_alloc&) {
    t.cosine.clear();
    t.sine.clear();
    return;
  }
  for (DWORD h = n / 2; h >= 1; h /= 2) {
    const DWORD step = n / (2 * h);
    float* c = t.cosine.data() + (n - 2 * h);
    float* s = t.sine.data() + (n - 2 * h);
    for (DWORD k = 0; k < h; ++k) {
      c[k] = cosine[k * step];
      s[k] = sine[k * step];
    }
  }
  t.n = n;
}

DWORD BitReversed(DWORD l, unsigned bits) {
  if (bits == 0) return 0;
  DWORD r = l;
  r = ((r >> 1) & 0x55555555u) | ((r & 0x55555555u) << 1);
  r = ((r >> 2) & 0x33333333u) | ((r & 0x33333333u) << 2);
  r = ((r >> 4) & 0x0f0f0f0fu) | ((r & 0x0f0f0f0fu) << 4);
  r = ((r >> 8) & 0x00ff00ffu) | ((r & 0x00ff00ffu) << 8);
  r = (r >> 16) | (r << 16);
  return r >> (32 - bits);
}

}  // namespace

DWORD& FftTableSize() {
  static DWORD size = 0;
  return size;
}

void FreeFftTables() {
  CSigEnvironment& env = SigEnv();
  if (env.hSineTable != nullptr) GlobalFree(env.hSineTable);
  if (env.hCosineTable != nullptr) GlobalFree(env.hCosineTable);
  env.hSineTable = nullptr;
  env.hCosineTable = nullptr;
  FftTableSize() = 0;
  StageTables& t = Stages();
  std::vector<float>().swap(t.cosine);
  std::vector<float>().swap(t.sine);
  t.n = 0;
}

bool FftTables(DWORD n) {
  CSigEnvironment& env = SigEnv();
  if (FftTableSize() == n && env.hSineTable != nullptr && env.hCosineTable != nullptr) return true;
  FreeFftTables();
  env.hSineTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n * sizeof(float));
  env.hCosineTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n * sizeof(float));
  auto* s = env.hSineTable != nullptr ? static_cast<float*>(GlobalLock(env.hSineTable)) : nullptr;
  auto* c = env.hCosineTable != nullptr ? static_cast<float*>(GlobalLock(env.hCosineTable)) : nullptr;
  if (s == nullptr || c == nullptr) {
    if (s != nullptr) GlobalUnlock(env.hSineTable);
    if (c != nullptr) GlobalUnlock(env.hCosineTable);
    FreeFftTables();
    return false;
  }
  for (DWORD k = 0; k < n; ++k) {
    double theta = (kTwoPi / n) * k;
    s[k] = static_cast<float>(std::sin(theta));
    c[k] = static_cast<float>(std::cos(theta));
  }
  BuildStages(n, s, c);
  GlobalUnlock(env.hSineTable);
  GlobalUnlock(env.hCosineTable);
  FftTableSize() = n;
  return true;
}

namespace {

template <bool Wide>
__attribute__((always_inline)) inline void Decimate(float* re, float* im, DWORD n, const StageTables& t, float sign) {
  // The whole array while its groups are larger than a block: two stages a
  // pass, one where only one is left above the block.
  DWORD span = n;
  while (span > kBlock) {
    if (span / 4 >= kBlock) {
      TwoStages(re, im, n, span / 4, t, sign);
      span /= 4;
    } else {
      OneStage(re, im, n, span / 2, t.Cos(span / 2), t.Sin(span / 2), sign);
      span /= 2;
    }
  }
  for (DWORD g = 0; g < n; g += span) GroupStages<Wide>(re + g, im + g, span, t, sign);
}

// Built also for processors with wider vectors; the arithmetic is the same.
KEL_WIDE void DecimateWide(float* re, float* im, DWORD n, const StageTables& t, float sign) {
  Decimate<true>(re, im, n, t, sign);
}
void DecimateNarrow(float* re, float* im, DWORD n, const StageTables& t, float sign) {
  Decimate<false>(re, im, n, t, sign);
}

}  // namespace

void DecimateInFrequency(float* re, float* im, DWORD n, float sign) {
  if (n < 2) return;
  const StageTables& t = Stages();
  if (t.n != n) {
    PlainStages(re, im, n, sign);
    return;
  }
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (wide) {
    DecimateWide(re, im, n, t, sign);
  } else {
    DecimateNarrow(re, im, n, t, sign);
  }
}

unsigned Log2(DWORD n) {
  unsigned bits = 0;
  while ((1u << bits) < n) ++bits;
  return bits;
}

namespace {

// dst[l] = value(BitReversed(l)) for the 2^bits values, where value(i)
// reads the transform at i and the `line` fills 16 values from i on.
template <class Value, class Line>
void Reorder(float* __restrict dst, unsigned bits, Value value, Line line) {
  const DWORD n = 1u << bits;
  constexpr unsigned q = 4;
  if (bits < 2 * q) {
    for (DWORD l = 0; l < n; ++l) dst[l] = value(BitReversed(l, bits));
    return;
  }
  const unsigned mid = bits - 2 * q;
  DWORD rev4[16];
  for (DWORD x = 0; x < 16; ++x) rev4[x] = BitReversed(x, q);
  // l = a | m | b (a and b of q bits each); its reverse is rev(b) | rev(m) | rev(a).
  // The 16 source lines of one m are read once each into a tile.
  float tile[16][16];
  for (DWORD m = 0; m < (1u << mid); ++m) {
    const DWORD from = BitReversed(m, mid) << q;
    for (DWORD b = 0; b < 16; ++b) line(tile[b], (rev4[b] << (bits - q)) | from);
    for (DWORD a = 0; a < 16; ++a) {
      float* to = dst + ((a << (bits - q)) | (m << q));
      for (DWORD b = 0; b < 16; ++b) to[b] = tile[b][rev4[a]];
    }
  }
}

}  // namespace

void ReorderInto(const float* __restrict src, float* __restrict dst, unsigned bits) {
  Reorder(
      dst, bits, [src](DWORD i) { return src[i]; },
      [src](float* to, DWORD i) { std::memcpy(to, src + i, 16 * sizeof(float)); });
}

void ReorderPowerInto(const float* __restrict re, const float* __restrict im, float* __restrict dst, unsigned bits,
                      float norm) {
  auto power = [re, im, norm](DWORD i) { return (re[i] * re[i] + im[i] * im[i]) / norm; };
  Reorder(dst, bits, power, [&power](float* to, DWORD i) {
    for (DWORD x = 0; x < 16; ++x) to[x] = power(i + x);
  });
}
