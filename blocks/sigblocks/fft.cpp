// The spectrum block's radix-2 decimation in frequency. The butterflies of
// one stage are independent, and after the stage of span S every group of
// S values goes through the later stages on its own; so the stages run in
// an order the cache and the vectoriser like: two stages in one pass over
// the values, the whole array while its groups are larger than the first
// cache level, then group by group, each group's last three (with
// eight-lane vectors five) stages in registers. The rotation factors of
// every stage are gathered once per size from the float32 tables and held
// in double, so each butterfly rotates by the same values as the
// stage-by-stage loop without converting them; every value comes out bit
// for bit as that loop leaves it, on either kind of vector unit.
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
// half h has its h factors at offset n - 2h. They are the float32 table
// values held in double, so that no butterfly converts its factors.
struct StageTables {
  std::vector<double> cosine;
  std::vector<double> sine;
  DWORD n = 0;
  const double* Cos(DWORD half) const { return cosine.data() + (n - 2 * half); }
  const double* Sin(DWORD half) const { return sine.data() + (n - 2 * half); }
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

// One stage of half h over the n values; with kReal the imaginary parts
// are taken as +0.0 (what cleared memory holds) instead of read.
template <bool kReal = false>
__attribute__((always_inline)) inline void OneStage(float* re, float* im, DWORD n, DWORD h, const double* __restrict c,
                                                    const double* __restrict w, float sign) {
  for (DWORD a = 0; a < n; a += 2 * h) {
    float* __restrict ra = re + a;
    float* __restrict ia = im + a;
    float* __restrict rb = ra + h;
    float* __restrict ib = ia + h;
    for (DWORD k = 0; k < h; ++k) {
      float xa = kReal ? 0.0f : ia[k], xb = kReal ? 0.0f : ib[k];
      Butterfly(ra[k], xa, rb[k], xb, c[k], sign * w[k]);
      ia[k] = xa, ib[k] = xb;
    }
  }
}

// The four values k, k + q, k + 2q, k + 3q of one group of span 4q
// through the stage of half 2q and then the stage of half q.
template <bool kReal>
__attribute__((always_inline)) inline void TwoStagesOfGroup(float* __restrict r0, float* __restrict r1,
                                                            float* __restrict r2, float* __restrict r3,
                                                            float* __restrict i0, float* __restrict i1,
                                                            float* __restrict i2, float* __restrict i3, DWORD q,
                                                            const double* __restrict c1, const double* __restrict w1,
                                                            const double* __restrict c2, const double* __restrict w2,
                                                            float sign) {
  for (DWORD k = 0; k < q; ++k) {
    float a0 = r0[k], a1 = r1[k], a2 = r2[k], a3 = r3[k];
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, b3 = 0.0f;
    if (!kReal) b0 = i0[k], b1 = i1[k], b2 = i2[k], b3 = i3[k];
    Butterfly(a0, b0, a2, b2, c1[k], sign * w1[k]);
    Butterfly(a1, b1, a3, b3, c1[k + q], sign * w1[k + q]);
    Butterfly(a0, b0, a1, b1, c2[k], sign * w2[k]);
    Butterfly(a2, b2, a3, b3, c2[k], sign * w2[k]);
    r0[k] = a0, r1[k] = a1, r2[k] = a2, r3[k] = a3;
    i0[k] = b0, i1[k] = b1, i2[k] = b2, i3[k] = b3;
  }
}

// The stages of half 2q and q over len values (groups of span 4q).
template <bool kReal = false>
__attribute__((always_inline)) inline void TwoStages(float* re, float* im, DWORD len, DWORD q, const StageTables& t,
                                                     float sign) {
  const double* c1 = t.Cos(2 * q);
  const double* w1 = t.Sin(2 * q);
  const double* c2 = t.Cos(q);
  const double* w2 = t.Sin(q);
  for (DWORD g = 0; g < len; g += 4 * q) {
    float* r = re + g;
    float* i = im + g;
    TwoStagesOfGroup<kReal>(r, r + q, r + 2 * q, r + 3 * q, i, i + q, i + 2 * q, i + 3 * q, q, c1, w1, c2, w2, sign);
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
  const double* c4 = t.Cos(4);
  const double* w4 = t.Sin(4);
  const double* c2 = t.Cos(2);
  const double* w2 = t.Sin(2);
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

// The same with eight-lane vectors, for processors with them (chosen at
// run time). The products c·t and w·t of a float32 factor and a float32
// difference are exact in double, so the fused forms below round exactly
// where the plain arithmetic rounds: once for the double difference or
// sum, once more to float32.
#define KEL_WIDE __attribute__((target("avx2,fma")))

// The sign of the sines, +1 for the forward transform and -1 for the
// inverse, as a type: the forward one costs nothing, the inverse one flips
// the sign bit, which is exactly what multiplying by -1 does to a factor.
template <bool kInverse>
struct Sign {
  static constexpr float value = kInverse ? -1.0f : 1.0f;
  KEL_WIDE static __m256d Apply(__m256d w) { return kInverse ? _mm256_xor_pd(w, _mm256_set1_pd(-0.0)) : w; }
};

// Eight rotation factors in double, four to a vector, the sine already
// multiplied by the sign.
struct Factors8 {
  __m256d c0, c1, w0, w1;
};

template <class S>
KEL_WIDE __attribute__((always_inline)) inline Factors8 LoadFactors(const double* c, const double* w) {
  return {_mm256_loadu_pd(c), _mm256_loadu_pd(c + 4), S::Apply(_mm256_loadu_pd(w)), S::Apply(_mm256_loadu_pd(w + 4))};
}

// Eight butterflies at once, lane by lane the arithmetic of Butterfly.
KEL_WIDE __attribute__((always_inline)) inline void Butterflies8(__m256& ra, __m256& ia, __m256& rb, __m256& ib,
                                                                  const Factors8& f) {
  const __m256 tr = _mm256_sub_ps(ra, rb);
  const __m256 ti = _mm256_sub_ps(ia, ib);
  ra = _mm256_add_ps(ra, rb);
  ia = _mm256_add_ps(ia, ib);
  const __m256d trLo = _mm256_cvtps_pd(_mm256_castps256_ps128(tr)), trHi = _mm256_cvtps_pd(_mm256_extractf128_ps(tr, 1));
  const __m256d tiLo = _mm256_cvtps_pd(_mm256_castps256_ps128(ti)), tiHi = _mm256_cvtps_pd(_mm256_extractf128_ps(ti, 1));
  const __m256d rLo = _mm256_fmsub_pd(f.c0, trLo, _mm256_mul_pd(f.w0, tiLo));
  const __m256d rHi = _mm256_fmsub_pd(f.c1, trHi, _mm256_mul_pd(f.w1, tiHi));
  const __m256d iLo = _mm256_fmadd_pd(f.c0, tiLo, _mm256_mul_pd(f.w0, trLo));
  const __m256d iHi = _mm256_fmadd_pd(f.c1, tiHi, _mm256_mul_pd(f.w1, trHi));
  rb = _mm256_set_m128(_mm256_cvtpd_ps(rHi), _mm256_cvtpd_ps(rLo));
  ib = _mm256_set_m128(_mm256_cvtpd_ps(iHi), _mm256_cvtpd_ps(iLo));
}

// Eight butterflies of factor (1, w) with w = ±0, the first of every
// stage: both products are exact in float32, so the rotation needs no
// double.
KEL_WIDE __attribute__((always_inline)) inline void FirstButterflies8(__m256& ra, __m256& ia, __m256& rb, __m256& ib,
                                                                       __m256 c, __m256 w) {
  const __m256 tr = _mm256_sub_ps(ra, rb);
  const __m256 ti = _mm256_sub_ps(ia, ib);
  ra = _mm256_add_ps(ra, rb);
  ia = _mm256_add_ps(ia, ib);
  rb = _mm256_sub_ps(_mm256_mul_ps(c, tr), _mm256_mul_ps(w, ti));
  ib = _mm256_add_ps(_mm256_mul_ps(c, ti), _mm256_mul_ps(w, tr));
}

// The eight imaginary parts from im, or with kReal eight +0.0 in a
// register, bit for bit the cleared memory they stand for.
template <bool kReal>
KEL_WIDE __attribute__((always_inline)) inline __m256 LoadImaginary(const float* im) {
  return kReal ? _mm256_setzero_ps() : _mm256_loadu_ps(im);
}

// One stage of half h (at least 8) over len values.
template <class S, bool kReal = false>
KEL_WIDE void OneStageWide(float* re, float* im, DWORD len, DWORD h, const StageTables& t) {
  const double* c = t.Cos(h);
  const double* w = t.Sin(h);
  for (DWORD a = 0; a < len; a += 2 * h) {
    for (DWORD k = 0; k < h; k += 8) {
      const Factors8 f = LoadFactors<S>(c + k, w + k);
      float* ra = re + a + k;
      float* ia = im + a + k;
      __m256 r0 = _mm256_loadu_ps(ra), r1 = _mm256_loadu_ps(ra + h);
      __m256 i0 = LoadImaginary<kReal>(ia), i1 = LoadImaginary<kReal>(ia + h);
      Butterflies8(r0, i0, r1, i1, f);
      _mm256_storeu_ps(ra, r0), _mm256_storeu_ps(ra + h, r1);
      _mm256_storeu_ps(ia, i0), _mm256_storeu_ps(ia + h, i1);
    }
  }
}

// The stages of half 2q and q (q at least 8) over len values: the eight
// values from k, k + q, k + 2q, k + 3q of each group through both.
template <class S, bool kReal = false>
KEL_WIDE void TwoStagesWide(float* re, float* im, DWORD len, DWORD q, const StageTables& t) {
  const double* c1 = t.Cos(2 * q);
  const double* w1 = t.Sin(2 * q);
  const double* c2 = t.Cos(q);
  const double* w2 = t.Sin(q);
  for (DWORD g = 0; g < len; g += 4 * q) {
    for (DWORD k = 0; k < q; k += 8) {
      float* r = re + g + k;
      float* i = im + g + k;
      __m256 r0 = _mm256_loadu_ps(r), r1 = _mm256_loadu_ps(r + q), r2 = _mm256_loadu_ps(r + 2 * q),
             r3 = _mm256_loadu_ps(r + 3 * q);
      __m256 i0 = LoadImaginary<kReal>(i), i1 = LoadImaginary<kReal>(i + q), i2 = LoadImaginary<kReal>(i + 2 * q),
             i3 = LoadImaginary<kReal>(i + 3 * q);
      Butterflies8(r0, i0, r2, i2, LoadFactors<S>(c1 + k, w1 + k));
      Butterflies8(r1, i1, r3, i3, LoadFactors<S>(c1 + k + q, w1 + k + q));
      const Factors8 f2 = LoadFactors<S>(c2 + k, w2 + k);
      Butterflies8(r0, i0, r1, i1, f2);
      Butterflies8(r2, i2, r3, i3, f2);
      _mm256_storeu_ps(r, r0), _mm256_storeu_ps(r + q, r1), _mm256_storeu_ps(r + 2 * q, r2);
      _mm256_storeu_ps(r + 3 * q, r3);
      _mm256_storeu_ps(i, i0), _mm256_storeu_ps(i + q, i1), _mm256_storeu_ps(i + 2 * q, i2);
      _mm256_storeu_ps(i + 3 * q, i3);
    }
  }
}

// The factors of the stages of half 4, 2 and 1, as both groups of a
// vector pair use them.
struct TailFactors {
  Factors8 quarter, half;
  __m256 c1, w1;  // the stage of half 1, in float32
};

template <class S>
KEL_WIDE __attribute__((always_inline)) inline TailFactors MakeTailFactors(const StageTables& t) {
  const double* c4 = t.Cos(4);
  const double* w4 = t.Sin(4);
  const double* c2 = t.Cos(2);
  const double* w2 = t.Sin(2);
  const __m256d wq = S::Apply(_mm256_loadu_pd(w4));
  const __m256d wh = S::Apply(_mm256_setr_pd(w2[0], w2[1], w2[0], w2[1]));
  const __m256d ch = _mm256_setr_pd(c2[0], c2[1], c2[0], c2[1]);
  const float w1 = S::value * static_cast<float>(t.Sin(1)[0]);
  return {{_mm256_loadu_pd(c4), _mm256_loadu_pd(c4), wq, wq},
          {ch, ch, wh, wh},
          _mm256_set1_ps(static_cast<float>(t.Cos(1)[0])),
          _mm256_set1_ps(w1)};
}

// The stages of half 4, 2 and 1 of P pairs of groups of eight, A and B:
// r0[p] holds values 0 .. 3 of A and of B, r1[p] values 4 .. 7; so do they
// after. Each step runs on all pairs before the next, so that the
// processor finds independent work beside each long chain.
template <int P>
KEL_WIDE __attribute__((always_inline)) inline void TailOfGroups(__m256* r0, __m256* r1, __m256* i0, __m256* i1,
                                                                  const TailFactors& f) {
  __m256 ra[P], rb[P], ia[P], ib[P];
  for (int p = 0; p < P; ++p) {
    // Half 4: the pairs (k, k + 4).
    Butterflies8(r0[p], i0[p], r1[p], i1[p], f.quarter);
  }
  for (int p = 0; p < P; ++p) {
    // Half 2: (0, 2), (1, 3), (4, 6), (5, 7).
    ra[p] = _mm256_shuffle_ps(r0[p], r1[p], _MM_SHUFFLE(1, 0, 1, 0));
    rb[p] = _mm256_shuffle_ps(r0[p], r1[p], _MM_SHUFFLE(3, 2, 3, 2));
    ia[p] = _mm256_shuffle_ps(i0[p], i1[p], _MM_SHUFFLE(1, 0, 1, 0));
    ib[p] = _mm256_shuffle_ps(i0[p], i1[p], _MM_SHUFFLE(3, 2, 3, 2));
    Butterflies8(ra[p], ia[p], rb[p], ib[p], f.half);
  }
  for (int p = 0; p < P; ++p) {
    // Half 1: (0, 1), (4, 5), (2, 3), (6, 7), as ra holds 0, 1, 4, 5 and rb 2, 3, 6, 7.
    __m256 rc = _mm256_shuffle_ps(ra[p], rb[p], _MM_SHUFFLE(2, 0, 2, 0));
    __m256 rd = _mm256_shuffle_ps(ra[p], rb[p], _MM_SHUFFLE(3, 1, 3, 1));
    __m256 ic = _mm256_shuffle_ps(ia[p], ib[p], _MM_SHUFFLE(2, 0, 2, 0));
    __m256 id = _mm256_shuffle_ps(ia[p], ib[p], _MM_SHUFFLE(3, 1, 3, 1));
    FirstButterflies8(rc, ic, rd, id, f.c1, f.w1);
    // rc holds 0, 4, 2, 6 and rd 1, 5, 3, 7.
    const __m256 rl = _mm256_unpacklo_ps(rc, rd), rh = _mm256_unpackhi_ps(rc, rd);  // 0 1 4 5, 2 3 6 7
    const __m256 il = _mm256_unpacklo_ps(ic, id), ih = _mm256_unpackhi_ps(ic, id);
    r0[p] = _mm256_shuffle_ps(rl, rh, _MM_SHUFFLE(1, 0, 1, 0));
    r1[p] = _mm256_shuffle_ps(rl, rh, _MM_SHUFFLE(3, 2, 3, 2));
    i0[p] = _mm256_shuffle_ps(il, ih, _MM_SHUFFLE(1, 0, 1, 0));
    i1[p] = _mm256_shuffle_ps(il, ih, _MM_SHUFFLE(3, 2, 3, 2));
  }
}

// Stores the groups at to and to + 8 from v0 (values 0 .. 3 of both) and
// v1 (values 4 .. 7).
KEL_WIDE __attribute__((always_inline)) inline void StoreTwoGroups(float* to, __m256 v0, __m256 v1) {
  _mm_storeu_ps(to, _mm256_castps256_ps128(v0));
  _mm_storeu_ps(to + 4, _mm256_castps256_ps128(v1));
  _mm_storeu_ps(to + 8, _mm256_extractf128_ps(v0, 1));
  _mm_storeu_ps(to + 12, _mm256_extractf128_ps(v1, 1));
}

template <class S>
KEL_WIDE void LastThreeStagesWide(float* re, float* im, DWORD len, const StageTables& t) {
  const TailFactors f = MakeTailFactors<S>(t);
  DWORD g = 0;
  for (; g + 16 <= len; g += 16) {
    // Values 0 .. 3 and 4 .. 7 of the groups at g and g + 8.
    __m256 r0 = _mm256_set_m128(_mm_loadu_ps(re + g + 8), _mm_loadu_ps(re + g));
    __m256 r1 = _mm256_set_m128(_mm_loadu_ps(re + g + 12), _mm_loadu_ps(re + g + 4));
    __m256 i0 = _mm256_set_m128(_mm_loadu_ps(im + g + 8), _mm_loadu_ps(im + g));
    __m256 i1 = _mm256_set_m128(_mm_loadu_ps(im + g + 12), _mm_loadu_ps(im + g + 4));
    TailOfGroups<1>(&r0, &r1, &i0, &i1, f);
    StoreTwoGroups(re + g, r0, r1);
    StoreTwoGroups(im + g, i0, i1);
  }
  if (g < len) LastThreeStages(re + g, im + g, len - g, t, S::value);
}

// The factors of the last five stages, and what the last stage leaves:
// the values, or with power set their powers (re² + im²) · reciprocal in
// place of the real parts.
struct LastFactors {
  TailFactors tail;
  Factors8 f16a, f16b, f8;  // half 16 at 0 and 8, half 8
  bool power;
  __m256 reciprocal;
};

// The last five stages of the 32 values from re and im in registers: the
// stages of half 16 and 8 on the four eights k, k + 8, k + 16, k + 24 side
// by side, then the last three of each eight.
KEL_WIDE __attribute__((always_inline)) inline void LastFiveOfGroup(float* re, float* im, const LastFactors& f) {
  __m256 r[4], i[4];
  for (int j = 0; j < 4; ++j) {
    r[j] = _mm256_loadu_ps(re + 8 * j);
    i[j] = _mm256_loadu_ps(im + 8 * j);
  }
  Butterflies8(r[0], i[0], r[2], i[2], f.f16a);
  Butterflies8(r[1], i[1], r[3], i[3], f.f16b);
  Butterflies8(r[0], i[0], r[1], i[1], f.f8);
  Butterflies8(r[2], i[2], r[3], i[3], f.f8);
  // Each r[j] is now one group of eight; two groups to a vector pair, put
  // together and stored by halves (cheaper than whole-lane permutes).
  __m256 r0[2], r1[2], i0[2], i1[2];
  for (int p = 0; p < 2; ++p) {
    r0[p] = _mm256_insertf128_ps(r[2 * p], _mm256_castps256_ps128(r[2 * p + 1]), 1);
    r1[p] = _mm256_insertf128_ps(r[2 * p + 1], _mm256_extractf128_ps(r[2 * p], 1), 0);
    i0[p] = _mm256_insertf128_ps(i[2 * p], _mm256_castps256_ps128(i[2 * p + 1]), 1);
    i1[p] = _mm256_insertf128_ps(i[2 * p + 1], _mm256_extractf128_ps(i[2 * p], 1), 0);
  }
  TailOfGroups<2>(r0, r1, i0, i1, f.tail);
  for (int p = 0; p < 2; ++p) {
    if (f.power) {
      // Each product and the sum rounded to float32, as the power loop does.
      const __m256 p0 = _mm256_add_ps(_mm256_mul_ps(r0[p], r0[p]), _mm256_mul_ps(i0[p], i0[p]));
      const __m256 p1 = _mm256_add_ps(_mm256_mul_ps(r1[p], r1[p]), _mm256_mul_ps(i1[p], i1[p]));
      StoreTwoGroups(re + 16 * p, _mm256_mul_ps(p0, f.reciprocal), _mm256_mul_ps(p1, f.reciprocal));
    } else {
      StoreTwoGroups(re + 16 * p, r0[p], r1[p]);
      StoreTwoGroups(im + 16 * p, i0[p], i1[p]);
    }
  }
}

// The last five stages of every group of 32 values (len a multiple of 32).
template <class S>
KEL_WIDE void LastFiveStagesWide(float* re, float* im, DWORD len, const StageTables& t, float reciprocal) {
  const LastFactors f = {MakeTailFactors<S>(t),
                         LoadFactors<S>(t.Cos(16), t.Sin(16)),
                         LoadFactors<S>(t.Cos(16) + 8, t.Sin(16) + 8),
                         LoadFactors<S>(t.Cos(8), t.Sin(8)),
                         reciprocal != 0.0f,
                         _mm256_set1_ps(reciprocal)};
  for (DWORD g = 0; g < len; g += 32) LastFiveOfGroup(re + g, im + g, f);
}

// Every stage of one group of len values (at most kBlock), from span len:
// one stage where needed so that two stages a pass end at groups of
// eight (32 with eight-lane vectors), whose last stages run together.
void GroupStagesNarrow(float* re, float* im, DWORD len, const StageTables& t, float sign) {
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
  for (; s > 8; s /= 4) TwoStages(re, im, len, s / 4, t, sign);
  LastThreeStages(re, im, len, t, sign);
}

// With a reciprocal other than 0 (len at least 32), the last stage leaves
// the powers scaled by it in re.
template <class S>
KEL_WIDE void GroupStagesWide(float* re, float* im, DWORD len, const StageTables& t, float reciprocal) {
  if (len < 16) {
    GroupStagesNarrow(re, im, len, t, S::value);
    return;
  }
  DWORD span = len;
  if (Log2(span) % 2 == 0) {
    OneStageWide<S>(re, im, len, span / 2, t);
    span /= 2;
  }
  for (; span > 32; span /= 4) TwoStagesWide<S>(re, im, len, span / 4, t);
  if (span == 32) {
    LastFiveStagesWide<S>(re, im, len, t, reciprocal);
  } else {
    LastThreeStagesWide<S>(re, im, len, t);
  }
}

// Stage by stage, each butterfly's factors from the float32 tables: the
// way when there was no memory for the stage tables.
void PlainStages(float* re, float* im, DWORD n, float sign, FftInput input) {
  if (input == FftInput::kReal) std::memset(im, 0, n * sizeof(float));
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
    t.cosine.assign(n, 0.0);
    t.sine.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    t.cosine.clear();
    t.sine.clear();
    return;
  }
  for (DWORD h = n / 2; h >= 1; h /= 2) {
    const DWORD step = n / (2 * h);
    double* c = t.cosine.data() + (n - 2 * h);
    double* s = t.sine.data() + (n - 2 * h);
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
  std::vector<double>().swap(t.cosine);
  std::vector<double>().swap(t.sine);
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

// A real input of at most a block's values: its imaginary parts cleared
// here, in the first cache level, as the whole-array passes below only
// run for larger ones. True when the first pass is still to take them as
// zeros.
bool RealFirstPass(float* im, DWORD n, FftInput input) {
  if (input != FftInput::kReal) return false;
  if (n > kBlock) return true;
  std::memset(im, 0, n * sizeof(float));
  return false;
}

// The whole array while its groups are larger than a block: two stages a
// pass, one where only one is left above the block; then block by block.
// The first pass of a real input takes its imaginary parts as zeros.
void DecimateNarrow(float* re, float* im, DWORD n, const StageTables& t, float sign, FftInput input) {
  DWORD span = n;
  for (bool real = RealFirstPass(im, n, input); span > kBlock;
       span = span / 4 >= kBlock ? span / 4 : span / 2, real = false) {
    if (span / 4 >= kBlock) {
      real ? TwoStages<true>(re, im, n, span / 4, t, sign) : TwoStages(re, im, n, span / 4, t, sign);
    } else {
      const double* c = t.Cos(span / 2);
      const double* w = t.Sin(span / 2);
      real ? OneStage<true>(re, im, n, span / 2, c, w, sign) : OneStage(re, im, n, span / 2, c, w, sign);
    }
  }
  for (DWORD g = 0; g < n; g += span) GroupStagesNarrow(re + g, im + g, span, t, sign);
}

template <class S>
KEL_WIDE void DecimateWide(float* re, float* im, DWORD n, const StageTables& t, FftInput input,
                           float reciprocal = 0.0f) {
  DWORD span = n;
  for (bool real = RealFirstPass(im, n, input); span > kBlock;
       span = span / 4 >= kBlock ? span / 4 : span / 2, real = false) {
    if (span / 4 >= kBlock) {
      real ? TwoStagesWide<S, true>(re, im, n, span / 4, t) : TwoStagesWide<S>(re, im, n, span / 4, t);
    } else {
      real ? OneStageWide<S, true>(re, im, n, span / 2, t) : OneStageWide<S>(re, im, n, span / 2, t);
    }
  }
  for (DWORD g = 0; g < n; g += span) GroupStagesWide<S>(re + g, im + g, span, t, reciprocal);
}

}  // namespace

bool FftHasWideUnits() {
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return wide;
}

void DecimateInFrequency(float* re, float* im, DWORD n, float sign, FftUnits units, FftInput input) {
  if (n < 2) {
    if (n == 1 && input == FftInput::kReal) im[0] = 0.0f;
    return;
  }
  const StageTables& t = Stages();
  if (t.n != n) {
    PlainStages(re, im, n, sign, input);
    return;
  }
  if (units == FftUnits::kWidest && FftHasWideUnits()) {
    if (sign < 0.0f) {
      DecimateWide<Sign<true>>(re, im, n, t, input);
    } else {
      DecimateWide<Sign<false>>(re, im, n, t, input);
    }
  } else {
    DecimateNarrow(re, im, n, t, sign, input);
  }
}

namespace {

// Dividing by a power of two is multiplying by its reciprocal, bit for bit
// (both round the same quotient once), and far cheaper.
bool HasExactReciprocal(float norm) {
  int exponent = 0;
  return std::frexp(norm, &exponent) == 0.5f && std::isnormal(1.0f / norm);
}

// re[l] = (re[l]² + im[l]²) / norm, each product and the sum in float32.
void PowerInPlace(float* __restrict re, const float* __restrict im, DWORD n, float norm) {
  if (HasExactReciprocal(norm)) {
    const float reciprocal = 1.0f / norm;
    for (DWORD l = 0; l < n; ++l) re[l] = (re[l] * re[l] + im[l] * im[l]) * reciprocal;
  } else {
    for (DWORD l = 0; l < n; ++l) re[l] = (re[l] * re[l] + im[l] * im[l]) / norm;
  }
}

}  // namespace

void DecimateToPower(float* re, float* im, DWORD n, float norm, FftUnits units, FftInput input) {
  const StageTables& t = Stages();
  // With eight-lane vectors the last stage leaves the powers at once.
  if (n >= 32 && t.n == n && HasExactReciprocal(norm) && units == FftUnits::kWidest && FftHasWideUnits()) {
    DecimateWide<Sign<false>>(re, im, n, t, input, 1.0f / norm);
    return;
  }
  DecimateInFrequency(re, im, n, 1.0f, units, input);
  PowerInPlace(re, im, n, norm);
}

unsigned Log2(DWORD n) {
  unsigned bits = 0;
  while ((1u << bits) < n) ++bits;
  return bits;
}

namespace {

// dst[l] = value(BitReversed(l)) for the 2^bits values, where value(i)
// reads the transform at i and line(i, v) fills v with the 16 values from
// i on, four to a vector.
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
  // The 16 source lines of one m (line b from rev(b) | rev(m)) are read
  // once each and turned, four by four, into a tile whose row x holds
  // value x of every line; destination row a is then tile row rev(a).
  alignas(16) float tile[16][16];
  for (DWORD m = 0; m < (1u << mid); ++m) {
    const DWORD from = BitReversed(m, mid) << q;
    for (DWORD b = 0; b < 16; b += 4) {
      __m128 v[4][4];
      for (DWORD j = 0; j < 4; ++j) line((rev4[b + j] << (bits - q)) | from, v[j]);
      for (DWORD c = 0; c < 4; ++c) {
        __m128 r0 = v[0][c], r1 = v[1][c], r2 = v[2][c], r3 = v[3][c];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_store_ps(&tile[4 * c][b], r0);
        _mm_store_ps(&tile[4 * c + 1][b], r1);
        _mm_store_ps(&tile[4 * c + 2][b], r2);
        _mm_store_ps(&tile[4 * c + 3][b], r3);
      }
    }
    for (DWORD a = 0; a < 16; ++a) std::memcpy(dst + ((a << (bits - q)) | (m << q)), tile[rev4[a]], sizeof tile[0]);
  }
}

}  // namespace

void ReorderInto(const float* __restrict src, float* __restrict dst, unsigned bits) {
  Reorder(
      dst, bits, [src](DWORD i) { return src[i]; },
      [src](DWORD i, __m128* v) {
        for (DWORD c = 0; c < 4; ++c) v[c] = _mm_loadu_ps(src + i + 4 * c);
      });
}
