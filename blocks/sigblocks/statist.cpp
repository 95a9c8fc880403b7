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

}  // namespace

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
    ComputeStatistic(frame, frame->anInputState[0], -1, frame->anOutputState[0]);
    FreeInput(frame, 0);
  }
  if (frame->anInputState[1] >= 0 && frame->ahInput[1] != nullptr) {
    ComputeStatistic(frame, -1, frame->anInputState[1], -1);
    FreeInput(frame, 1);
  }
  return 1;
}

void CStatist::ComputeStatistic(TAcqSimFrame* frame, LONG dataState, LONG resetState, LONG outputState) {
  if (resetState >= 0) {
    TOPacketLock reset(frame->ahInput[1]);
    const float* v = reset.Values();
    for (LONG i = 0; i < reset.Count(); ++i) {
      if (v[i] > kResetLevel) {
        SetRunningTotal(0.0f);
        if (nFunction == kStatAverager) ReleaseAverage();
        break;
      }
    }
  }
  if (dataState < 0 || outputState < 0) return;

  HGLOBAL hq = frame->ahInput[0];
  TOPacketLock q(hq);
  auto r = std::make_unique<TOPacketLock>(frame->ahOutput[0]);
  if (!q.Locked() || !r->Locked()) return;
  TOBlock::CopyHeader(hq, r->Get());
  const TAcqPacketHeader qh = q.Header();
  const float* qv = q.Values();
  const LONG n = q.Count();
  double sum = 0, squares = 0;
  float maximum = n > 0 ? qv[0] : 0.0f, minimum = maximum;
  LONG iMax = 0, iMin = 0;
  for (LONG i = 0; i < n; ++i) {
    sum += qv[i];
    squares += static_cast<double>(qv[i]) * qv[i];
    if (qv[i] > maximum) {
      maximum = qv[i];
      iMax = i;
    }
    if (qv[i] < minimum) {
      minimum = qv[i];
      iMin = i;
    }
  }
  const double mean = n > 0 ? sum / n : 0.0;
  const double variance = n > 1 ? (squares - 2 * mean * sum + n * mean * mean) / (n - 1) : 0.0;
  const LONG channels = qh.nChannels > 0 ? qh.nChannels : 1;

  switch (nFunction) {
    case kStatAverager: {
      r->Header().dXStart = 0.0;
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
      if (!avg.Locked() || r->Count() < n) break;
      LONG counter = ++avg.Header().nXUnit;
      float* a = avg.Values();
      float* out = r->Values();
      for (LONG i = 0; i < n && i < avg.Count(); ++i) {
        a[i] = (a[i] * static_cast<float>(counter - 1) + qv[i]) / static_cast<float>(counter);
        out[i] = a[i];
      }
      break;
    }
    case kStatHistogram: {
      LONG m = n / 4 > 1 ? n / 4 : 1;
      NewOutput(frame, r, m);
      if (!r->Locked()) break;
      TAcqPacketHeader& h = r->Header();
      h.nValues = m;
      h.nXUnit = qh.nYUnit;
      h.dXStart = qh.dYOffset;
      h.dXDelta = qh.dYRange / m;
      h.nYUnit = 8;
      h.dYOffset = 0.0;
      h.dYRange = static_cast<float>(5.0 * n / m);
      h.nChannels = 1;
      float* bins = r->Values();
      for (LONG i = 0; i < n; ++i) {
        double f = (qv[i] - qh.dYOffset) / qh.dYRange * m + 0.5;
        if (f >= 0.0 && f < m) bins[static_cast<LONG>(std::floor(f))] += 1.0f;
      }
      break;
    }
    case kStatSummary: {
      NewOutput(frame, r, 5);
      if (!r->Locked()) break;
      TOBlock::CopyHeader(hq, r->Get());
      TAcqPacketHeader& h = r->Header();
      h.nValues = 5;
      h.dXDelta = qh.dXDelta * n;
      h.nChannels = 5;
      // An empty packet has no values to describe.
      if (n == 0) break;
      float* out = r->Values();
      out[0] = maximum;
      out[1] = minimum;
      out[2] = static_cast<float>(mean);
      if (n > 1) {
        out[3] = static_cast<float>(std::sqrt(variance));
        out[4] = static_cast<float>(std::sqrt(squares / n));
      }
      break;
    }
    default: {
      if (nFunction < kStatMean || nFunction > kStatTotal || nFunction == kStatAverager) break;
      NewOutput(frame, r, 1);
      if (!r->Locked()) break;
      TOBlock::CopyHeader(hq, r->Get());
      TAcqPacketHeader& h = r->Header();
      h.nValues = 1;
      h.dXDelta = qh.dXDelta * (n / channels);
      h.nChannels = 1;
      float& out = r->Values()[0];
      if (nFunction == kStatTotal) {
        float total = RunningTotal();
        for (LONG i = 0; i < n; ++i) total += qv[i];
        SetRunningTotal(total);
        out = total;
        break;
      }
      if (n == 0) break;
      if (nFunction == kStatXAtYMax || nFunction == kStatXAtYMin || nFunction == kStatXMax ||
          nFunction == kStatXMin) {
        h.nYUnit = qh.nXUnit;
        h.dYOffset = qh.dXStart;
        h.dYRange = qh.dXDelta * n;
      }
      switch (nFunction) {
        case kStatMean: out = static_cast<float>(mean); break;
        case kStatVariance:
        case kStatStdDev:
          h.dYOffset = 0.0;
          h.dYRange = qh.dYRange * qh.dYRange;
          // Fewer than two values have no spread.
          if (n > 1) out = static_cast<float>(nFunction == kStatVariance ? variance : std::sqrt(variance));
          break;
        case kStatYMax:
        case kStatYMin:
        case kStatXAtYMax:
        case kStatXAtYMin: {
          bool isMax = nFunction == kStatYMax || nFunction == kStatXAtYMax;
          bool wantsX = nFunction == kStatXAtYMax || nFunction == kStatXAtYMin;
          h.dXStart = 0.0;
          h.dXDelta = 1.0;
          h.nXUnit = 0;
          if (wantsX) {
            out = BandCentreLookup(qh, static_cast<float>(qh.dXStart + (isMax ? iMax : iMin) * qh.dXDelta));
          } else {
            out = isMax ? maximum : minimum;
          }
          break;
        }
        case kStatXMax:
        case kStatYAtXMax:
          h.dXStart = h.dXStart + h.dXDelta;
          if (nFunction == kStatXMax) {
            out = BandCentreLookup(qh, static_cast<float>(h.dXStart));
          } else {
            out = qv[n - 1];
          }
          break;
        case kStatXMin: out = BandCentreLookup(qh, static_cast<float>(h.dXStart)); break;
        case kStatYAtXMin: out = qv[0]; break;
        default: break;
      }
      break;
    }
  }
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
