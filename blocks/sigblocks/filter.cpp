// The digital filter block: a cascade of up to five second-order sections
// designed from tabulated prototype factors with the bilinear transform,
// redesigned when the packets' time step changes; each interleaved channel
// has its own section states, which run on across packets.
#include <blockfw/record.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "paramcodes.h"
#include "sigblocks.h"

namespace {

struct Factor {
  double a, b;  // 1 + a P + b P^2
};

// By characteristic (Butterworth, Bessel, Chebyshev), order 2, 4, .. 10 and
// section, the values exactly as tabulated.
const Factor kPrototypes[3][5][5] = {
    {{{1.4142136, 1}},
     {{1.8478, 1}, {0.7654, 1}},
     {{1.9319, 1}, {1.4142, 1}, {0.5176, 1}},
     {{1.9616, 1}, {1.6629, 1}, {1.1111, 1}, {0.3902, 1}},
     {{1.9754, 1}, {1.782, 1}, {1.4142, 1}, {0.908, 1}, {0.3129, 1}}},
    {{{1.3617, 0.618}},
     {{1.3397, 0.4889}, {0.7743, 0.389}},
     {{1.2217, 0.3887}, {0.9686, 0.3505}, {0.5131, 0.2756}},
     {{1.1112, 0.3162}, {0.9754, 0.2979}, {0.7202, 0.2621}, {0.3728, 0.2087}},
     {{1.0215, 0.265}, {0.9393, 0.2549}, {0.7815, 0.2351}, {0.5604, 0.2059}, {0.2883, 0.1665}}},
    {{{1.3022, 1.5515}},
     {{2.5904, 4.1301}, {0.3039, 1.1697}},
     {{3.8437, 8.5529}, {0.6292, 1.9124}, {0.1296, 1.0766}},
     {{5.1019, 14.7608}, {0.8916, 3.0426}, {0.2806, 1.4334}, {0.0717, 1.0432}},
     {{6.3634, 22.7468}, {1.1399, 4.5167}, {0.3939, 1.9665}, {0.1616, 1.2569}, {0.0455, 1.0277}}},
};

constexpr double kFilterPi = 3.1415927;

bool EvenOrder(LONG order) { return order >= 2 && order <= 10 && order % 2 == 0; }

// The largest second-order factor of the prototype table (Chebyshev,
// order 10, first section).
constexpr double kLargestFactor = 22.7468;

// The cotangent of the pre-warped angle, as the design computes it.
double PrewarpedCotangent(double rate, double f) {
  const double theta = kFilterPi / (rate / f);
  return std::sin(theta) != 0.0 ? std::cos(theta) / std::sin(theta) : std::cos(theta);
}

// Whether f lies above 0 and below half the rate (a rate of 0 or below
// bounds nothing). The test is the design's own ratio (1 / dt) / f: at 2
// or below the pre-warped angle reaches a right angle and the sections
// grow without bound.
bool BelowHalfTheRate(double f, double rate) {
  if (!(f > 0.0) || !std::isfinite(f)) return false;
  return !(rate > 0.0) || rate / f > 2.0;
}

// Whether the design holds f at the rate: below half the rate and not so
// far below it that the design's K² (times the largest factor) overflows,
// where the sections become NaN, or the ratio overflows and the angle
// falls to 0.
bool FrequencyFits(double f, double rate) {
  if (!BelowHalfTheRate(f, rate)) return false;
  if (!(rate > 0.0)) return true;
  if (!std::isfinite(rate / f)) return false;
  const double k = PrewarpedCotangent(rate, f);
  return std::isfinite(k * k * kLargestFactor);
}

// The warning of a design without room for its frequency: the filter then
// passes the values as they are.
void WarnFrequency(double f, double rate) {
  char frequency[64] = "", half[64] = "", full[64] = "";
  if (auto print = reinterpret_cast<TAcqPrintfFn>(BlockEnv().SendHostMessage(ACQM_PRINTFGET, 0, 0))) {
    print(frequency, "%g", f);
    print(half, "%g", rate / 2.0);
    print(full, "%g", rate);
  }
  if (BelowHalfTheRate(f, rate)) {
    ShowStringMessage(BlockEnv().HostWindow(), MB_ICONEXCLAMATION, IDS_ERROR, IDS_CUTOFF_TOO_SMALL, frequency, full);
  } else {
    ShowStringMessage(BlockEnv().HostWindow(), MB_ICONEXCLAMATION, IDS_ERROR, IDS_CUTOFF_REFUSED, frequency, half);
  }
}

}  // namespace

void CFilter::PortInfo(char* buffer) { WritePorts(buffer, "E,;A,"); }

void CFilter::EditParameters() { RunBlockDialog(this, &FilterDialogProc); }

LONG CFilter::InitRun() {
  dDesignStep = 0.0;
  return 1;
}

LONG CFilter::SaveRecord(HFILE file) {
  TORecordWriter w(file);
  w.Head(384, kSigRecordVersion);
  w.Field(nFunction);
  w.Field(nCharacteristic);
  w.Field(nOrder);
  w.Field(dFrequency);
  w.Field(dQFactor);
  w.Bytes(adCoefficients, sizeof adCoefficients);
  w.Bytes(adStates, sizeof adStates);
  return 1;
}

LONG CFilter::LoadRecord(HFILE file) {
  TORecordReader r(file);
  r.Head();
  r.Field(nFunction);
  r.Field(nCharacteristic);
  r.Field(nOrder);
  r.Field(dFrequency);
  r.Field(dQFactor);
  r.Bytes(adCoefficients, sizeof adCoefficients);
  r.Bytes(adStates, sizeof adStates);
  fEdited = 1;
  return 1;
}

void CFilter::DescribeParams(TOParamList& list) {
  AddCodeParam(list, "PkFltrType", nFunction, 279, 1, 4);
  AddCodeParam(list, "PkFltrFunction", nCharacteristic, 283, 1, 3);
  list.AddDouble(
      "PkFltrFrequency", [this] { return dFrequency; },
      [this](double v) {
        if (!TakesFrequency(v)) return false;
        dFrequency = v;
        return true;
      });
  // A quality factor of 0 or below has no filter: it is refused.
  list.AddDouble(
      "PkFltrQFactor", [this] { return dQFactor; },
      [this](double v) {
        if (!(v > 0.0) || !std::isfinite(v)) return false;
        dQFactor = v;
        return true;
      });
  // The prototype table has rows for the even orders only.
  list.AddLong(
      "PkFltrOrder", [this] { return static_cast<LONG>(nOrder); },
      [this](LONG value) {
        LONG v = static_cast<SHORT>(value & 0xffff);
        if (!EvenOrder(v)) return false;
        nOrder = static_cast<SHORT>(v);
        return true;
      });
}

bool CFilter::TakesFrequency(double f) const {
  double rate = 0.0;
  if (dDesignStep > 0.0) {
    rate = 1.0 / dDesignStep;
  } else if (auto* host = reinterpret_cast<const TAcqRateRecord*>(BlockEnv().SendHostMessage(ACQM_RATEGET, 0, 0))) {
    rate = host->dRate;
  }
  return FrequencyFits(f, rate);
}

void CFilter::DesignFilter(double dt) {
  ClearStates(nStateChannels);
  int characteristic = nCharacteristic - kFltButterworth;
  bool bandFilter = nFunction == kFltBandPass || nFunction == kFltBandStop;
  bDesigned = EvenOrder(nOrder) && characteristic >= 0 && characteristic <= 2 && nFunction >= kFltLowPass &&
              nFunction <= kFltBandStop && (!bandFilter || dQFactor > 0.0);
  if (!bDesigned) return;
  // A record or a new step can bring a frequency without room below half
  // the rate: warned once, at this design.
  const double rate = dt > 0.0 ? 1.0 / dt : 0.0;
  if (!FrequencyFits(dFrequency, rate)) {
    bDesigned = false;
    WarnFrequency(dFrequency, rate);
    return;
  }
  const double q = dQFactor;
  for (int i = 2; i <= nOrder; i += 2) {
    int s = i / 2;
    double g = 1.0;
    double a = kPrototypes[characteristic][nOrder / 2 - 1][s - 1].a;
    double b = kPrototypes[characteristic][nOrder / 2 - 1][s - 1].b;
    double n0 = 0, n1 = 0, n2 = 0;
    switch (nFunction) {
      case kFltLowPass:
        n0 = 1;
        break;
      case kFltHighPass:
        n2 = 1;
        break;
      case kFltBandPass:
        n1 = 1 / q;
        a = a / q;
        break;
      default:  // band-stop
        n0 = 1 / q;
        n2 = 1 / q;
        g = 1 / q;
        b = b / q;
        break;
    }
    double k = PrewarpedCotangent(1 / dt, dFrequency);
    double d = g + a * k + b * k * k;
    double* c = adCoefficients[s - 1];
    c[0] = (n0 + n1 * k + n2 * k * k) / d;
    c[1] = 2 * (n0 - n2 * k * k) / d;
    c[2] = (n0 - n1 * k + n2 * k * k) / d;
    c[3] = 2 * (g - b * k * k) / d;
    c[4] = (g - a * k + b * k * k) / d;
  }
}

// Zero states for every channel of packets of that many channels.
void CFilter::ClearStates(LONG channels) {
  std::memset(adStates, 0, sizeof adStates);
  nStateChannels = channels;
  adFurtherStates.assign(static_cast<size_t>(channels - 1) * kStatesPerChannel, 0.0);
}

// The sections over one channel of the interleaved values, from and into
// the channel's states: section 1 reads the input, each further section
// the output of the one before.
void CFilter::FilterChannel(const float* in, float* out, LONG n, LONG channel, LONG channels) {
  double* states = channel == 0 ? &adStates[0][0] : &adFurtherStates[static_cast<size_t>(channel - 1) * kStatesPerChannel];
  for (int s = 0; s < nOrder / 2; ++s) {
    const double* c = adCoefficients[s];
    double* st = states + 4 * s;
    double x1 = st[0], x2 = st[1], y1 = st[2], y2 = st[3];
    const float* u = s == 0 ? in : out;
    for (LONG j = channel; j < n; j += channels) {
      double x = u[j];
      double y = c[0] * x + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      out[j] = static_cast<float>(y);
    }
    st[0] = static_cast<float>(x1);
    st[1] = static_cast<float>(x2);
    st[2] = static_cast<float>(y1);
    st[3] = static_cast<float>(y2);
  }
}

LONG CFilter::Process(TAcqSimFrame* frame) {
  HGLOBAL hp = frame->ahInput[0];
  {
    TOPacketLock p(hp);
    if (!p.Locked()) return 1;
    double step = p.Header().dXDelta;
    LONG n = p.Count();
    // Each interleaved channel runs through its own states (no more
    // channels than values); packets of another channel count start every
    // channel afresh.
    const LONG channels = std::clamp<LONG>(p.Header().nChannels, 1, std::max<LONG>(n, 1));
    if (channels != nStateChannels) ClearStates(channels);
    if (!(step == dDesignStep)) {
      DesignFilter(step);
      dDesignStep = step;
    }
    frame->ahOutput[0] = TOBlock::AllocPacket(n);
    TOPacketLock q(frame->ahOutput[0]);
    if (!q.Locked()) {
      // No packet for the result: the input waits for the next cycle.
      if (frame->ahOutput[0] != nullptr) {
        TOBlock::FreePacket(frame->ahOutput[0]);
        frame->ahOutput[0] = nullptr;
      }
      return 1;
    }
    {
      TOBlock::CopyHeader(hp, q.Get());
      const float* in = p.Values();
      float* out = q.Values();
      if (!bDesigned) {
        std::memcpy(out, in, static_cast<size_t>(n) * sizeof(float));
      } else {
        for (LONG channel = 0; channel < channels; ++channel) FilterChannel(in, out, n, channel, channels);
      }
    }
  }
  FreeInput(frame, 0);
  return 1;
}
