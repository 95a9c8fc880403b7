// The statistics block (fifteen reductions of a packet, a running average
// over packets, a histogram and a running total, with a reset input) and
// the four logic blocks over the host's logic levels.
#include <blockfw/record.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "paramcodes.h"
#include "sigblocks.h"

namespace {

const float kThirdOctaveBands[32] = {16,   20,   25,   31.5, 40,   50,   63,    80,    100,   125,   160,
                                     200,  250,  315,  400,  500,  630,  800,   1000,  1250,  1600,  2000,
                                     2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
const float kOctaveBands[11] = {16, 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

constexpr float kResetLevel = 2.4f;

// A band index of a band spectrum becomes the band's centre frequency; an
// index beyond the table keeps its value.
float BandCentreLookup(const TAcqPacketHeader& h, float value) {
  const float* table = nullptr;
  size_t size = 0;
  if (h.nValueKind & kAcqValueKindThirdOctave) {
    table = kThirdOctaveBands;
    size = 32;
  } else if (h.nValueKind & kAcqValueKindOctave) {
    table = kOctaveBands;
    size = 11;
  } else {
    return value;
  }
  if (!(value >= 0.0f) || value >= static_cast<float>(size)) return value;
  return table[static_cast<unsigned>(value)];
}

// Replaces output slot 0 by a new packet of n values, locked in *lock.
void NewOutput(TAcqSimFrame* frame, std::unique_ptr<TOPacketLock>& lock, LONG n) {
  HGLOBAL old = frame->ahOutput[0];
  lock.reset();
  TOBlock::FreePacket(old);
  frame->ahOutput[0] = TOBlock::AllocPacket(n);
  lock = std::make_unique<TOPacketLock>(frame->ahOutput[0]);
}

// Histogram: n/4 bins (at least one) over the packet's y range, each
// value counted in the bin nearest to it.
void Histogram(TAcqSimFrame* frame, std::unique_ptr<TOPacketLock>& r, const CStatist::Moments& m) {
  const TAcqPacketHeader& qh = m.header;
  const LONG n = m.n;
  LONG bins = n / 4 > 1 ? n / 4 : 1;
  NewOutput(frame, r, bins);
  if (!r->Locked()) return;
  TAcqPacketHeader& h = r->Header();
  h.nValues = bins;
  h.nXUnit = qh.nYUnit;
  h.dXStart = qh.dYOffset;
  h.dXDelta = qh.dYRange / bins;
  h.nYUnit = 8;
  h.dYOffset = 0.0;
  h.dYRange = static_cast<float>(5.0 * n / bins);
  h.nChannels = 1;
  float* counts = r->Values();
  for (LONG i = 0; i < n; ++i) {
    double f = (m.values[i] - qh.dYOffset) / qh.dYRange * bins + 0.5;
    if (f >= 0.0 && f < bins) counts[static_cast<LONG>(std::floor(f))] += 1.0f;
  }
}

// Summary: maximum, minimum, mean, standard deviation and root mean square
// as five channels of one value.
void Summary(TAcqSimFrame* frame, std::unique_ptr<TOPacketLock>& r, const CStatist::Moments& m) {
  NewOutput(frame, r, 5);
  if (!r->Locked()) return;
  TOBlock::CopyHeader(m.packet, r->Get());
  TAcqPacketHeader& h = r->Header();
  h.nValues = 5;
  h.dXDelta = m.header.dXDelta * m.n;
  h.nChannels = 5;
  // An empty packet has no values to describe.
  if (m.n == 0) return;
  float* out = r->Values();
  out[0] = m.maximum;
  out[1] = m.minimum;
  out[2] = static_cast<float>(m.mean);
  if (m.n > 1) {
    out[3] = static_cast<float>(std::sqrt(m.variance));
    out[4] = static_cast<float>(std::sqrt(m.squares / m.n));
  }
}

// The axes of a one-value output whose value is an x: its y axis is the
// packet's x axis.
void YAxisOfX(const CStatist::Moments& m, TAcqPacketHeader& h) {
  h.nYUnit = m.header.nXUnit;
  h.dYOffset = m.header.dXStart;
  h.dYRange = m.header.dXDelta * m.n;
}

// A value at an extreme stands at no x of its own.
void NoXAxis(TAcqPacketHeader& h) {
  h.dXStart = 0.0;
  h.dXDelta = 1.0;
  h.nXUnit = 0;
}

// The spread's axis: the square of the packet's y range.
void SpreadAxis(const CStatist::Moments& m, TAcqPacketHeader& h) {
  h.dYOffset = 0.0;
  h.dYRange = m.header.dYRange * m.header.dYRange;
}

// The x of value i of the packet (a band's centre in a band spectrum).
float XOfValue(const CStatist::Moments& m, LONG i) {
  return BandCentreLookup(m.header, static_cast<float>(m.header.dXStart + i * m.header.dXDelta));
}

// The one-value kinds, each writing its value of a packet of at least one
// value and setting the axes it differs in. Fewer than two values have no
// spread: the variance and the deviation then leave the value as it is.
const CStatist::OneValueKind kOneValueKinds[] = {
    {kStatMean, [](const CStatist::Moments& m, TAcqPacketHeader&, float& out) { out = static_cast<float>(m.mean); }},
    {kStatVariance,
     [](const CStatist::Moments& m, TAcqPacketHeader& h, float& out) {
       SpreadAxis(m, h);
       if (m.n > 1) out = static_cast<float>(m.variance);
     }},
    {kStatStdDev,
     [](const CStatist::Moments& m, TAcqPacketHeader& h, float& out) {
       SpreadAxis(m, h);
       if (m.n > 1) out = static_cast<float>(std::sqrt(m.variance));
     }},
    {kStatYMax,
     [](const CStatist::Moments& m, TAcqPacketHeader& h, float& out) {
       NoXAxis(h);
       out = m.maximum;
     }},
    {kStatYMin,
     [](const CStatist::Moments& m, TAcqPacketHeader& h, float& out) {
       NoXAxis(h);
       out = m.minimum;
     }},
    {kStatXAtYMax,
     [](const CStatist::Moments& m, TAcqPacketHeader& h, float& out) {
       YAxisOfX(m, h);
       NoXAxis(h);
       out = XOfValue(m, m.iMax);
     }},
    {kStatXAtYMin,
     [](const CStatist::Moments& m, TAcqPacketHeader& h, float& out) {
       YAxisOfX(m, h);
       NoXAxis(h);
       out = XOfValue(m, m.iMin);
     }},
    {kStatXMax,
     [](const CStatist::Moments& m, TAcqPacketHeader& h, float& out) {
       YAxisOfX(m, h);
       h.dXStart = h.dXStart + h.dXDelta;
       out = BandCentreLookup(m.header, static_cast<float>(h.dXStart));
     }},
    {kStatYAtXMax,
     [](const CStatist::Moments& m, TAcqPacketHeader& h, float& out) {
       h.dXStart = h.dXStart + h.dXDelta;
       out = m.values[m.n - 1];
     }},
    {kStatXMin,
     [](const CStatist::Moments& m, TAcqPacketHeader& h, float& out) {
       YAxisOfX(m, h);
       out = BandCentreLookup(m.header, static_cast<float>(h.dXStart));
     }},
    {kStatYAtXMin, [](const CStatist::Moments& m, TAcqPacketHeader&, float& out) { out = m.values[0]; }},
};

}  // namespace

CStatist::Moments CStatist::MomentsOf(HGLOBAL packet, const TOPacketLock& q) {
  Moments m{};
  m.packet = packet;
  m.header = q.Header();
  m.values = q.Values();
  m.n = q.Count();
  const float* v = m.values;
  m.maximum = m.n > 0 ? v[0] : 0.0f;
  m.minimum = m.maximum;
  for (LONG i = 0; i < m.n; ++i) {
    m.sum += v[i];
    m.squares += static_cast<double>(v[i]) * v[i];
    if (v[i] > m.maximum) {
      m.maximum = v[i];
      m.iMax = i;
    }
    if (v[i] < m.minimum) {
      m.minimum = v[i];
      m.iMin = i;
    }
  }
  const LONG n = m.n;
  m.mean = n > 0 ? m.sum / n : 0.0;
  m.variance = n > 1 ? (m.squares - 2 * m.mean * m.sum + n * m.mean * m.mean) / (n - 1) : 0.0;
  return m;
}

const CStatist::OneValueKind* CStatist::FindOneValueKind(WORD function) {
  for (const OneValueKind& kind : kOneValueKinds) {
    if (kind.function == function) return &kind;
  }
  return nullptr;
}

float CStatist::RunningTotal() const {
  float total;
  std::memcpy(&total, &adwReserved[2], sizeof total);
  return total;
}

void CStatist::SetRunningTotal(float total) { std::memcpy(&adwReserved[2], &total, sizeof total); }

void CStatist::ReleaseAverage() {
  TOBlock::FreePacket(hAverage);
  hAverage = nullptr;
}

void CStatist::PortInfo(char* buffer) { WritePorts(buffer, "E,Re,;A,"); }

void CStatist::EditParameters() { RunBlockDialog(this, &StatisticsDialogProc); }

LONG CStatist::InitRun() {
  SetRunningTotal(0.0f);
  return 1;
}

LONG CStatist::Stop() {
  ReleaseAverage();
  return 1;
}

LONG CStatist::SaveRecord(HFILE file) {
  TORecordWriter w(file);
  w.Head(32, kSigRecordVersion);
  w.Field(nFunction);
  const DWORD zero = 0;
  w.Field(zero);
  w.Field(zero);
  w.Field(adwReserved[2]);
  w.Field(zero);
  return 1;
}

LONG CStatist::LoadRecord(HFILE file) {
  TORecordReader r(file);
  DWORD version = 0;
  r.Head(nullptr, &version);
  DWORD reserved = 0;
  r.Field(nFunction);
  r.Field(reserved);
  r.Field(reserved);
  r.Field(adwReserved[2]);
  r.Field(reserved);
  if (version <= 400) {
    WORD older = 0;
    r.Field(older);
  }
  fEdited = 1;
  return 1;
}

void CStatist::DescribeParams(TOParamList& list) { AddCodeParam(list, "PkStatFunction", nFunction, 1170, 1, 15); }

LONG CStatist::Process(TAcqSimFrame* frame) {
  if (frame->anOutputState[0] < 0) return 1;
  if (frame->anInputState[0] >= 0 && frame->ahInput[0] != nullptr && frame->ahOutput[0] == nullptr) {
    AllocOutputPacket(frame, 0);
    Describe(frame);
    FreeInput(frame, 0);
  }
  if (frame->anInputState[1] >= 0 && frame->ahInput[1] != nullptr) {
    ApplyReset(frame->ahInput[1]);
    FreeInput(frame, 1);
  }
  return 1;
}

// A value above the reset level in the reset packet starts the running
// total and the average anew.
void CStatist::ApplyReset(HGLOBAL packet) {
  TOPacketLock reset(packet);
  const float* v = reset.Values();
  for (LONG i = 0; i < reset.Count(); ++i) {
    if (v[i] > kResetLevel) {
      SetRunningTotal(0.0f);
      if (nFunction == kStatAverager) ReleaseAverage();
      return;
    }
  }
}

// The data packet's reduction into output slot 0, as the function asks.
void CStatist::Describe(TAcqSimFrame* frame) {
  HGLOBAL hq = frame->ahInput[0];
  TOPacketLock q(hq);
  auto r = std::make_unique<TOPacketLock>(frame->ahOutput[0]);
  if (!q.Locked() || !r->Locked()) return;
  TOBlock::CopyHeader(hq, r->Get());
  const Moments m = MomentsOf(hq, q);
  switch (nFunction) {
    case kStatAverager: Average(*r, m); break;
    case kStatHistogram: Histogram(frame, r, m); break;
    case kStatSummary: Summary(frame, r, m); break;
    default: OneValue(frame, r, m); break;
  }
}

// The output takes the mean of the packets since the average started,
// value by value.
void CStatist::Average(const TOPacketLock& r, const Moments& m) {
  const LONG n = m.n;
  r.Header().dXStart = 0.0;
  if (hAverage != nullptr) {
    bool same = false;
    {
      TOPacketLock held(hAverage);
      same = held.Locked() && held.Header().nValues == n;
    }
    // A packet of another length starts the average anew.
    if (!same) ReleaseAverage();
  }
  if (hAverage == nullptr) {
    hAverage = TOBlock::AllocPacket(n);
    TOPacketLock fresh(hAverage);
    if (fresh.Locked()) {
      fresh.Header().nValues = n;
      fresh.Header().nXUnit = 0;  // the counter
    }
  }
  TOPacketLock avg(hAverage);
  if (!avg.Locked() || r.Count() < n) return;
  LONG counter = ++avg.Header().nXUnit;
  float* a = avg.Values();
  float* out = r.Values();
  for (LONG i = 0; i < n && i < avg.Count(); ++i) {
    a[i] = (a[i] * static_cast<float>(counter - 1) + m.values[i]) / static_cast<float>(counter);
    out[i] = a[i];
  }
}

// One value for the function, or for the running total the sum of every
// value since the last reset.
void CStatist::OneValue(TAcqSimFrame* frame, std::unique_ptr<TOPacketLock>& r, const Moments& m) {
  const OneValueKind* kind = FindOneValueKind(nFunction);
  if (kind == nullptr && nFunction != kStatTotal) return;
  NewOutput(frame, r, 1);
  if (!r->Locked()) return;
  TOBlock::CopyHeader(m.packet, r->Get());
  const TAcqPacketHeader& qh = m.header;
  const LONG channels = qh.nChannels > 0 ? qh.nChannels : 1;
  TAcqPacketHeader& h = r->Header();
  h.nValues = 1;
  h.dXDelta = qh.dXDelta * (m.n / channels);
  h.nChannels = 1;
  float& out = r->Values()[0];
  if (kind == nullptr) {
    float total = RunningTotal();
    for (LONG i = 0; i < m.n; ++i) total += m.values[i];
    SetRunningTotal(total);
    out = total;
    return;
  }
  // An empty packet has no value to describe.
  if (m.n > 0) kind->value(m, h, out);
}

// ---------------------------------------------------------------------------

void CNot::PortInfo(char* buffer) { WritePorts(buffer, "E,;A,"); }

LONG CNot::LoadRecord(HFILE) {
  fEdited = 1;
  return 1;
}

LONG CNot::Process(TAcqSimFrame* frame) {
  if (frame->ahInput[0] == nullptr) return 1;
  {
    TOPacketLock p(frame->ahInput[0]);
    if (!p.Locked()) return 1;
    const CSigEnvironment& env = SigEnv();
    p.Header().nYUnit = 39;
    float* v = p.Values();
    for (LONG i = 0; i < p.Count(); ++i) {
      v[i] = static_cast<float>(env.dLogicThreshold > v[i] ? env.dLogicHigh : env.dLogicLow);
    }
  }
  PassOn(frame, 0, 0);
  return 1;
}

void CLogic::PortInfo(char* buffer) { WritePorts(buffer, "E1,E2,;A,"); }

LONG CLogic::LoadRecord(HFILE) {
  fEdited = 1;
  return 1;
}

LONG CLogic::Process(TAcqSimFrame* frame) {
  {
    TOPacketLock a(frame->ahInput[0]);
    TOPacketLock b(frame->ahInput[1]);
    if (!a.Locked() || !b.Locked()) return 1;
    LONG n = a.Count() < b.Count() ? a.Count() : b.Count();
    if (frame->anOutputState[0] >= 0) {
      frame->ahOutput[0] = TOBlock::AllocPacket(a.Count());
      TOPacketLock out(frame->ahOutput[0]);
      if (out.Locked()) {
        TOBlock::CopyHeader(frame->ahInput[0], out.Get());
        out.Header().nYUnit = 39;
        const CSigEnvironment& env = SigEnv();
        const float* av = a.Values();
        const float* bv = b.Values();
        float* ov = out.Values();
        for (LONG i = 0; i < n; ++i) {
          bool high = Combine(av[i] > env.dLogicThreshold, bv[i] > env.dLogicThreshold);
          ov[i] = static_cast<float>(high ? env.dLogicHigh : env.dLogicLow);
        }
      }
    }
  }
  FreeInput(frame, 0);
  FreeInput(frame, 1);
  return 1;
}
