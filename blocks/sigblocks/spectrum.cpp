// The window block and the spectrum block with its radix-2 FFT (fft.cpp),
// whose twiddle tables stay between calls.
#include <blockfw/record.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "fft.h"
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

// What the loop "the first value, replaced by any one that `better` says
// goes beyond it" leaves, over n > 0 values, in eight independent lanes:
// the extreme value is the same whatever the order, but where it is zero
// the loop keeps the first zero it meets, with its sign; a first value
// that is not a number stays, as no comparison with it holds.
// The scan runs eight values at a time (Take8 from value 1 on), Result
// takes the rest from value `from` on.
template <class Better>
class FirstExtremeScan {
 public:
  explicit FirstExtremeScan(float first) {
    for (float& l : lane_) l = first;
  }
  void Take8(const float* v) {
    for (int j = 0; j < 8; ++j) lane_[j] = Better{}(v[j], lane_[j]) ? v[j] : lane_[j];
  }
  float Result(const float* v, LONG from, LONG n) const {
    if (std::isnan(v[0])) return v[0];
    float e = lane_[0];
    for (int j = 1; j < 8; ++j) e = Better{}(lane_[j], e) ? lane_[j] : e;
    for (LONG i = from; i < n; ++i) e = Better{}(v[i], e) ? v[i] : e;
    if (e != 0.0f) return e;
    for (LONG k = 0; k < n; ++k) {
      if (v[k] == 0.0f) return v[k];
    }
    return e;
  }

 private:
  float lane_[8];
};

struct Greater {
  bool operator()(float a, float b) const { return a > b; }
};
struct Less {
  bool operator()(float a, float b) const { return a < b; }
};

template <class Better>
float FirstExtreme(const float* v, LONG n) {
  FirstExtremeScan<Better> scan(v[0]);
  LONG i = 1;
  for (; i + 8 <= n; i += 8) scan.Take8(v + i);
  return scan.Result(v, i, n);
}

// The greatest and the least value as FirstExtreme gives them, in one
// pass over the values.
void FirstGreatestAndLeast(const float* v, LONG n, float* greatest, float* least) {
  FirstExtremeScan<Greater> high(v[0]);
  FirstExtremeScan<Less> low(v[0]);
  LONG i = 1;
  for (; i + 8 <= n; i += 8) {
    high.Take8(v + i);
    low.Take8(v + i);
  }
  *greatest = high.Result(v, i, n);
  *least = low.Result(v, i, n);
}

// The transform of the first n (a power of two) values of the input, in
// place, then the output of the kind into out and outIm. Every input the
// block transforms is real (a signal, or a power spectrum), so the
// imaginary packet is scratch: the first pass takes its values as zeros
// and writes it. The power kinds' imaginary output is not written: it is
// zero, as the scratch packets come zero-filled from the host, and the
// inverse that follows takes its input as real rather than read it.
void ComputeFft(const TOPacketLock& input, const TOPacketLock& imaginary, const TOPacketLock& output,
                const TOPacketLock& outputImaginary, FftKind kind) {
  DWORD count = static_cast<DWORD>(input.Count());
  // Every packet of one call holds the input's count; none is read beyond its memory.
  for (const TOPacketLock* p : {&imaginary, &output, &outputImaginary}) {
    if (static_cast<DWORD>(p->Room()) < count) count = static_cast<DWORD>(p->Room());
  }
  if (count == 0) return;
  DWORD n = PowerOfTwoBelow(count);
  if (!FftTables(n)) return;
  float* re = input.Values();
  float* im = imaginary.Values();
  // The transform is in bit-reversed order: value l of the natural order
  // is value BitReversed(l) of it. The output takes each value from there
  // rather than swapping the input into order first (the input and
  // imaginary packets are scratch to the caller, only the output counts).
  float* out = output.Values();
  float* outIm = outputImaginary.Values();
  const float norm = static_cast<float>(n) * static_cast<float>(n) / 2.0f;
  const float root = static_cast<float>(std::sqrt(static_cast<double>(n)));
  const unsigned bits = Log2(n);
  if (kind == kFftInverse) {
    DecimateInFrequency(re, im, n, -1.0f, FftUnits::kWidest, FftInput::kReal);
    ReorderInto(re, out, bits);
    ReorderInto(im, outIm, bits);
    for (DWORD l = 0; l < n; ++l) {
      out[l] = out[l] / root;
      outIm[l] = outIm[l] / root;
    }
  } else {
    DecimateToPower(re, im, n, norm, FftUnits::kWidest, FftInput::kReal);
    ReorderInto(re, out, bits);
    if (kind == kFftLogPowerKind) {
      for (DWORD l = 0; l < n; ++l) out[l] = out[l] > 0.0f ? static_cast<float>(std::log10(static_cast<double>(out[l]))) : -1000.0f;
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
  // r: the first value, replaced by any greater one; m: the same with any
  // smaller one, after the logarithmic scaling. Without it both come from
  // one pass.
  float r = 0.0f;
  float m = 0.0f;
  if (n > 0 && !logarithmic) {
    FirstGreatestAndLeast(v, n, &r, &m);
  } else if (n > 0) {
    if (nScaleToMax != 0) {
      r = FirstExtreme<Greater>(v, n);
      if (r <= -10.0f) r = 0.0f;
    } else {
      r = fScaleValue != 0.0f ? static_cast<float>(std::log10(static_cast<double>(fScaleValue))) : 0.0f;
    }
    for (LONG i = 0; i < n; ++i) {
      if (v[i] > -999.0f) v[i] = (v[i] - r) * 20.0f;
    }
    m = FirstExtreme<Less>(v, n);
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
