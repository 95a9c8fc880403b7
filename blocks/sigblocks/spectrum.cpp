// The window block and the spectrum block with its radix-2 FFT, whose
// twiddle tables stay in the environment record between calls.
#include <blockfw/record.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "paramcodes.h"
#include "sigblocks.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

double WindowWeight(SHORT function, double x) {
  switch (function) {
    case kWinRect:
      return 1.0;
    case kWinTriangle: {
      double w = 2.0 * x;
      return w > 1.0 ? 2.0 - w : w;
    }
    case kWinHamming:
      return 0.54 - 0.46 * std::cos(kTwoPi * x);
    case kWinHanning:
      return 0.5 - 0.5 * std::cos(kTwoPi * x);
    case kWinBlackman:
      return 0.4265907136715391 - 0.24828030954428204 * std::cos(kTwoPi * x) +
             0.03842433361994841 * std::cos(2.0 * kTwoPi * x);
    default:
      // A code without a window (the control text can store one) leaves
      // the values as they are.
      return 1.0;
  }
}

enum FftKind { kFftInverse = 2, kFftPowerKind = 3, kFftLogPowerKind = 4 };

// dst[l] = src[BitReversed(l)] for the 2^bits values, in tiles of 16 by 16
// whose reads and writes each stay within 16 cache lines.
void ReorderInto(const float* __restrict src, float* __restrict dst, unsigned bits);

// One butterfly on values a and b.
inline void Butterfly(float& ra, float& ia, float& rb, float& ib, double c, double w) {
  float tr = ra - rb;
  float ti = ia - ib;
  ra = ra + rb;
  ia = ia + ib;
  rb = static_cast<float>(c * tr - w * ti);
  ib = static_cast<float>(c * ti + w * tr);
}

// The stages of span 4 (twiddles k = 0 and 1) and span 2 (twiddle 0) over
// each group of four values, in the order the stages have them.
void LastTwoStages(float* re, float* im, DWORD n, float c0, float w0, float c1, float w1) {
  for (DWORD g = 0; g < n; g += 4) {
    float r0 = re[g], r1 = re[g + 1], r2 = re[g + 2], r3 = re[g + 3];
    float i0 = im[g], i1 = im[g + 1], i2 = im[g + 2], i3 = im[g + 3];
    Butterfly(r0, i0, r2, i2, c0, w0);
    Butterfly(r1, i1, r3, i3, c1, w1);
    Butterfly(r0, i0, r1, i1, c0, w0);
    Butterfly(r2, i2, r3, i3, c0, w0);
    re[g] = r0, re[g + 1] = r1, re[g + 2] = r2, re[g + 3] = r3;
    im[g] = i0, im[g + 1] = i1, im[g + 2] = i2, im[g + 3] = i3;
  }
}

unsigned Log2(DWORD n) {
  unsigned bits = 0;
  while ((1u << bits) < n) ++bits;
  return bits;
}

// l with its lowest `bits` bits in reverse order: the order in which the
// decimation in frequency leaves value l.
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

// Butterflies k = 0 .. count - 1 of the pairs (a + k, b + k): the
// differences and sums in float32, the rotation by (c, w) in double. Built
// also for processors with wider vectors; the arithmetic is the same.
__attribute__((target_clones("avx2", "default"))) void Butterflies(float* __restrict ra, float* __restrict ia, float* __restrict rb, float* __restrict ib,
                 const float* __restrict c, const float* __restrict w, DWORD count) {
  for (DWORD k = 0; k < count; ++k) {
    float tr = ra[k] - rb[k];
    float ti = ia[k] - ib[k];
    ra[k] = ra[k] + rb[k];
    ia[k] = ia[k] + ib[k];
    rb[k] = static_cast<float>(static_cast<double>(c[k]) * tr - static_cast<double>(w[k]) * ti);
    ib[k] = static_cast<float>(static_cast<double>(c[k]) * ti + static_cast<double>(w[k]) * tr);
  }
}

// Builds the twiddle tables for n values unless they are of that size.
bool TwiddleTables(DWORD n) {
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
  GlobalUnlock(env.hSineTable);
  GlobalUnlock(env.hCosineTable);
  FftTableSize() = n;
  return true;
}

// The transform of the first n (a power of two) values of re and im, in
// place, then the output of the kind into out and outIm.
void ComputeFft(const TOPacketLock& input, const TOPacketLock& imaginary, const TOPacketLock& output,
                const TOPacketLock& outputImaginary, FftKind kind) {
  DWORD count = static_cast<DWORD>(input.Count());
  // Every packet of one call holds the input's count; none is read beyond its memory.
  for (const TOPacketLock* p : {&imaginary, &output, &outputImaginary}) {
    if (static_cast<DWORD>(p->Room()) < count) count = static_cast<DWORD>(p->Room());
  }
  if (count == 0) return;
  DWORD n = PowerOfTwoBelow(count);
  if (!TwiddleTables(n)) return;
  CSigEnvironment& env = SigEnv();
  const auto* sine = static_cast<const float*>(GlobalLock(env.hSineTable));
  const auto* cosine = static_cast<const float*>(GlobalLock(env.hCosineTable));
  float* re = input.Values();
  float* im = imaginary.Values();
  const float sign = kind == kFftInverse ? -1.0f : 1.0f;

  // Decimation in frequency. The butterflies of one stage are independent
  // of each other, so each group is run over contiguous k with the stage's
  // twiddles gathered into two short arrays: the same arithmetic as one
  // butterfly after another, in an order the processor streams through.
  std::unique_ptr<float[]> gathered(new (std::nothrow) float[n]);
  for (DWORD span = n; span > 1; span /= 2) {
    DWORD half = span / 2;
    DWORD step = n / span;
    if (gathered && half >= 4) {
      float* c = gathered.get();
      float* w = c + half;
      for (DWORD k = 0; k < half; ++k) {
        c[k] = cosine[k * step];
        w[k] = sign * sine[k * step];
      }
      for (DWORD a = 0; a < n; a += span) Butterflies(re + a, im + a, re + a + half, im + a + half, c, w, half);
    } else if (span == 4) {
      // The last two stages together, group of four by group of four.
      LastTwoStages(re, im, n, cosine[0], sign * sine[0], cosine[n / 4], sign * sine[n / 4]);
      break;
    } else {
      // Short groups: butterfly by butterfly, each twiddle once.
      for (DWORD k = 0; k < half; ++k) {
        const double c = cosine[k * step];
        const double w = sign * sine[k * step];
        for (DWORD a = k; a < n; a += span) {
          DWORD b = a + half;
          float tr = re[a] - re[b];
          float ti = im[a] - im[b];
          re[a] = re[a] + re[b];
          im[a] = im[a] + im[b];
          re[b] = static_cast<float>(c * tr - w * ti);
          im[b] = static_cast<float>(c * ti + w * tr);
        }
      }
    }
  }
  // The transform is in bit-reversed order: value l of the natural order
  // is value BitReversed(l) of it. The output takes each value from there
  // rather than swapping the input into order first (the input and
  // imaginary packets are scratch to the caller, only the output counts);
  // the powers are computed in transform order into the output's imaginary
  // packet, which ends as zeros, so that only one array is read out of order.
  float* out = output.Values();
  float* outIm = outputImaginary.Values();
  const float norm = static_cast<float>(n) * static_cast<float>(n) / 2.0f;
  const float root = static_cast<float>(std::sqrt(static_cast<double>(n)));
  const unsigned bits = Log2(n);
  if (kind == kFftInverse) {
    ReorderInto(re, out, bits);
    ReorderInto(im, outIm, bits);
    for (DWORD l = 0; l < n; ++l) {
      out[l] = out[l] / root;
      outIm[l] = outIm[l] / root;
    }
  } else {
    for (DWORD i = 0; i < n; ++i) outIm[i] = (re[i] * re[i] + im[i] * im[i]) / norm;
    ReorderInto(outIm, out, bits);
    std::memset(outIm, 0, n * sizeof(float));
    if (kind == kFftLogPowerKind) {
      for (DWORD l = 0; l < n; ++l) out[l] = out[l] > 0.0f ? static_cast<float>(std::log10(static_cast<double>(out[l]))) : -1000.0f;
    }
  }
  GlobalUnlock(env.hSineTable);
  GlobalUnlock(env.hCosineTable);
}

void ReorderInto(const float* __restrict src, float* __restrict dst, unsigned bits) {
  const DWORD n = 1u << bits;
  constexpr unsigned q = 4;
  if (bits < 2 * q) {
    for (DWORD l = 0; l < n; ++l) dst[l] = src[BitReversed(l, bits)];
    return;
  }
  const unsigned mid = bits - 2 * q;
  DWORD rev4[16];
  for (DWORD x = 0; x < 16; ++x) rev4[x] = BitReversed(x, q);
  // l = a | m | b (a and b of q bits each); its reverse is rev(b) | rev(m) | rev(a).
  for (DWORD m = 0; m < (1u << mid); ++m) {
    const DWORD rm = BitReversed(m, mid);
    for (DWORD a = 0; a < 16; ++a) {
      const DWORD to = (a << (bits - q)) | (m << q);
      const DWORD from = (rm << q) | rev4[a];
      for (DWORD b = 0; b < 16; ++b) dst[to | b] = src[(rev4[b] << (bits - q)) | from];
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void CFenster::PortInfo(char* buffer) { WritePorts(buffer, nFunction == kWinUser ? "E,U,;A," : "E,;A,"); }

void CFenster::EditParameters() { RunBlockDialog(this, &WindowDialogProc); }

LONG CFenster::SaveRecord(HFILE file) { return SaveFunctionRecord(file, nFunction); }

LONG CFenster::LoadRecord(HFILE file) {
  LoadFunctionRecord(file, nFunction);
  fEdited = 1;
  return 1;
}

void CFenster::DescribeParams(TOParamList& list) { AddCodeParam(list, "PkWinFunction", nFunction, 251, 1, 6); }

LONG CFenster::Process(TAcqSimFrame* frame) {
  bool user = nFunction == kWinUser;
  {
    TOPacketLock a(frame->ahInput[0]);
    if (!a.Locked()) return 1;
    TOPacketLock u(user ? frame->ahInput[1] : nullptr);
    float* v = a.Values();
    LONG n = a.Count();
    LONG m = u.Count();
    const float* uv = u.Locked() ? u.Values() : nullptr;
    for (LONG i = 0; i < n; ++i) {
      double w = user ? (uv != nullptr && i < m ? static_cast<double>(uv[i]) : 1.0)
                      : WindowWeight(nFunction, static_cast<double>(i) / static_cast<double>(n));
      v[i] = static_cast<float>(static_cast<double>(v[i]) * w);
    }
  }
  if (user && frame->ahInput[1] != nullptr) FreeInput(frame, 1);
  PassOn(frame, 0, 0);
  return 1;
}

// ---------------------------------------------------------------------------

CSpektr::CSpektr() { std::memset(abReserved, 0, sizeof abReserved); }

void CSpektr::PortInfo(char* buffer) { WritePorts(buffer, "E,;A,"); }

void CSpektr::EditParameters() { RunBlockDialog(this, &SpectrumDialogProc); }

LONG CSpektr::SaveRecord(HFILE file) {
  TORecordWriter w(file);
  w.Head(40, kSigRecordVersion);
  w.Field(nFunction);
  w.Field(nScaleToMax);
  w.Bytes(abReserved, sizeof abReserved);
  w.Field(fScaleValue);
  return 1;
}

LONG CSpektr::LoadRecord(HFILE file) {
  TORecordReader r(file);
  DWORD version = 0;
  r.Head(nullptr, &version);
  r.Field(nFunction);
  if (version <= 105) {
    SHORT flags = 0;
    if (r.Field(flags)) nScaleToMax = flags & 1;
  } else {
    r.Field(nScaleToMax);
    if (version == 400) {
      BYTE reserved[30];
      r.Bytes(reserved, sizeof reserved);
    } else {
      r.Bytes(abReserved, sizeof abReserved);
    }
  }
  r.Field(fScaleValue);
  fEdited = 1;
  return 1;
}

void CSpektr::DescribeParams(TOParamList& list) {
  AddCodeParam(list, "PkFFTFunction", nFunction, 269, 1, 4);
  list.AddLong(
      "PkFFTScalMax", [this] { return static_cast<LONG>(nScaleToMax); },
      [this](LONG v) {
        nScaleToMax = static_cast<SHORT>(v & 0xffff);
        return true;
      });
  list.AddDouble(
      "PkFFTScalVal", [this] { return static_cast<double>(fScaleValue); },
      [this](double v) {
        fScaleValue = static_cast<float>(v);
        return true;
      });
}

void CSpektr::ForcePowerOfTwo(HWND owner) {
  LONG size = HostPacketSize();
  DWORD p = PowerOfTwoBelow(size > 0 ? static_cast<DWORD>(size) : 0);
  if (static_cast<LONG>(p) != size) {
    // The caption string holds only "%s": it shows the block's name.
    char format[256], name[128], caption[256], text[256];
    LoadStringA(BlockEnv().Instance(), IDS_PLAIN, format, sizeof format);
    LoadStringA(BlockEnv().Instance(), IDS_TYPE_NAMES + 2 * (kSpectrumType - kSigFirstType), name, sizeof name);
    std::snprintf(caption, sizeof caption, format, name);
    LoadStringA(BlockEnv().Instance(), IDS_POWER_OF_TWO, text, sizeof text);
    MessageBoxA(owner, text, caption, MB_ICONEXCLAMATION);
  }
  BlockEnv().SendHostMessage(ACQM_PACKETSIZEGET, p, 0);
}

LONG CSpektr::InitRun() {
  ForcePowerOfTwo(BlockEnv().HostWindow());
  return 1;
}

void CSpektr::ScaleSpectrum(TAcqPacket* q, float floor, bool logarithmic) const {
  TAcqPacketHeader& h = q->header;
  LONG n = h.nValues;
  float* v = q->afValues;
  float r = 0.0f;
  if (n <= 0) {
    r = 0.0f;
  } else if (!logarithmic || nScaleToMax != 0) {
    r = v[0];
    for (LONG i = 1; i < n; ++i) {
      if (v[i] > r) r = v[i];
    }
    if (logarithmic && r <= -10.0f) r = 0.0f;
  } else {
    r = fScaleValue != 0.0f ? static_cast<float>(std::log10(static_cast<double>(fScaleValue))) : 0.0f;
  }
  float m = 0.0f;
  for (LONG i = 0; i < n; ++i) {
    if (logarithmic && v[i] > -999.0f) v[i] = (v[i] - r) * 20.0f;
    if (i == 0 || v[i] < m) m = v[i];
  }
  if (floor > m) m = floor;
  h.dYOffset = m;
  h.dYRange = static_cast<double>(r) - static_cast<double>(m);
  if (logarithmic) {
    if (-m <= 10.0f) {
      h.dYOffset = -10.0;
      h.dYRange = 10.0;
    } else {
      h.dYOffset = -120.0;
      h.dYRange = 140.0;
    }
    h.nYUnit = 6;
  }
}

LONG CSpektr::Process(TAcqSimFrame* frame) {
  HGLOBAL hp = frame->ahInput[0];
  LONG count = 0;
  {
    TOPacketLock p(hp);
    if (!p.Locked()) return 1;
    count = p.Count();
  }
  AllocOutputPacket(frame, 0);
  HGLOBAL hq = frame->ahOutput[0];
  HGLOBAL scratch[3] = {TOBlock::AllocPacket(count), TOBlock::AllocPacket(count), TOBlock::AllocPacket(count)};
  if (hq == nullptr || scratch[0] == nullptr || scratch[1] == nullptr || scratch[2] == nullptr) {
    // The host has no packet for the result: the input waits for the next cycle.
    for (HGLOBAL s : scratch) TOBlock::FreePacket(s);
    TOBlock::FreePacket(hq);
    frame->ahOutput[0] = nullptr;
    return 1;
  }
  {
    TOPacketLock p(hp), q(hq), s1(scratch[0]), s2(scratch[1]), s3(scratch[2]);
    TAcqPacketHeader& qh = q.Header();
    const TAcqPacketHeader& ph = p.Header();
    if (count == 0) {
      // Nothing to transform: the result is an empty packet with the input's header.
      TOBlock::CopyHeader(hp, q.Get());
      qh.nValues = 0;
    } else if (nFunction == kFftLogPower || nFunction == kFftPower) {
      DWORD n = PowerOfTwoBelow(static_cast<DWORD>(count));
      TOBlock::CopyHeader(hp, q.Get());
      qh.dXStart = 0.0;
      qh.dXDelta = 1.0 / (n * ph.dXDelta);
      qh.nValues = static_cast<LONG>(n);
      if (ph.nXUnit == 2) qh.dXDelta *= 1000.0;
      qh.nXUnit = 3;
      if (n * qh.dXDelta > 10000.0) {
        qh.nXUnit = 4;
        qh.dXDelta /= 1000.0;
      }
      ComputeFft(p, s1, q, s2, nFunction == kFftLogPower ? kFftLogPowerKind : kFftPowerKind);
      qh.nValues /= 2;
      if (nFunction == kFftLogPower) {
        ScaleSpectrum(q.Get(), -200.0f, true);
      } else {
        ScaleSpectrum(q.Get(), 0.0f, false);
        qh.nYUnit = 12;
      }
    } else if (nFunction == kFftAutocorrelation || nFunction == kFftCepstrum) {
      bool autocorrelation = nFunction == kFftAutocorrelation;
      TOBlock::CopyHeader(hp, q.Get());
      qh.dXStart = 0.0;
      ComputeFft(p, s1, s2, s3, autocorrelation ? kFftPowerKind : kFftLogPowerKind);
      TOBlock::CopyHeader(hp, s2.Get());
      ComputeFft(s2, s3, q, s1, kFftInverse);
      qh.nValues /= 2;
      qh.nYUnit = 0;
      if (autocorrelation) {
        qh.dYRange = 2.0;
        qh.dYOffset = -1.0;
        float* v = q.Values();
        float first = v[0];
        // A signal of zeros has no first value to divide by: it stays as it is.
        if (first != 0.0f) {
          for (LONG i = 0; i < qh.nValues; ++i) v[i] /= first;
        }
      }
    }
  }
  for (HGLOBAL s : scratch) TOBlock::FreePacket(s);
  FreeInput(frame, 0);
  return 1;
}
