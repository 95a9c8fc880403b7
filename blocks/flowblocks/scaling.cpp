// Straight-line (5012), two-point (5013) and multi-point (5014) scaling.
#include "scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace flow {

namespace {

const LONG kUnitCodes[54] = {1,  2,  49, 38, 3,  4,  5,  16, 59, 33, 6,  7,  8,  9,  56, 42, 18, 10,
                             19, 11, 12, 34, 13, 60, 14, 35, 36, 15, 20, 21, 23, 22, 24, 25, 41, 26,
                             31, 32, 39, 43, 44, 45, 46, 50, 52, 53, 54, 57, 58, 65, 61, 62, 63, 64};

// The polyline through the points (x ascending, at least two points) for
// one packet: the segment below, above or around v, extended beyond the
// first and the last; a segment of zero width gives the scaled value of its
// upper point when v reaches it, else of its lower point. Not a number
// gives not a number.
struct TOSegments {
  const double* x;
  const double* y;
  const double* slope;  // (y[k + 1] - y[k]) / (x[k + 1] - x[k]) of segment k
  size_t n;

  double operator()(double v) const {
    // Not a number lies in no segment: it stays what it is.
    if (std::isnan(v)) return v;
    size_t k;
    if (v <= x[0]) {
      k = 0;
    } else if (v >= x[n - 2]) {
      k = n - 2;
    } else {
      // x[k] < v <= x[k + 1]
      k = static_cast<size_t>(std::lower_bound(x, x + n, v) - x) - 1;
    }
    const double width = x[k + 1] - x[k];
    if (width == 0) return v >= x[k + 1] ? y[k + 1] : y[k];
    return slope[k] * (v - x[k]) + y[k];
  }
};

// The calibration points and each segment's slope, formed once when the
// points are taken: the same quotient per segment as forming it for every
// value, without a division per value.
class TOPolyline {
 public:
  void Clear() {
    m_x.clear();
    m_y.clear();
    m_slope.clear();
  }
  // The points of n rows of the interleaved values; false (and no points)
  // unless there are at least two and the measured values do not decrease.
  bool Take(const float* v, size_t stride, size_t n) {
    Clear();
    bool rising = n >= 2;
    for (size_t i = 0; rising && i + 1 < n; ++i) rising = v[i * stride] <= v[(i + 1) * stride];
    if (!rising) return false;
    for (size_t i = 0; i < n; ++i) {
      m_x.push_back(v[i * stride]);
      m_y.push_back(v[i * stride + 1]);
    }
    for (size_t k = 0; k + 1 < n; ++k) m_slope.push_back((m_y[k + 1] - m_y[k]) / (m_x[k + 1] - m_x[k]));
    return true;
  }
  TOSegments Segments() const { return {m_x.data(), m_y.data(), m_slope.data(), m_x.size()}; }

 private:
  std::vector<double> m_x, m_y, m_slope;
};

// Every value through f, then the unit and the range; the packet moves on.
template <class F>
LONG ScaleOn(TAcqSimFrame* frame, WORD unit, double yMin, double yMax, F f) {
  if (frame->anOutputState[0] < 0 || frame->anInputState[0] < 0 || frame->ahInput[0] == nullptr ||
      frame->ahOutput[0] != nullptr) {
    return 0;
  }
  bool fits;
  {
    TOPacketLock p(frame->ahInput[0]);
    fits = p.Valid();
    if (fits) {
      TAcqPacketHeader& h = p->header;
      h.nYUnit = UnitCode(unit, h.nYUnit);
      h.dYRange = yMax - yMin;
      h.dYOffset = yMin;
      float* v = p->afValues;
      for (LONG i = 0; i < h.nValues; ++i) v[i] = static_cast<float>(f(static_cast<double>(v[i])));
    }
  }
  if (!fits) {
    // A header that does not fit its packet goes back.
    TOBlock::FreeInput(frame, 0);
    return ACQR_ERROR;
  }
  TOBlock::PassOn(frame, 0, 0);
  return 0;
}

void AddUnit(TOParamList& list, const char* name, WORD& unit) {
  list.AddLong(name, [&unit] { return static_cast<LONG>(unit) - 116; },
               [&unit](LONG v) {
                 const LONG low = static_cast<SHORT>(v & 0xFFFF);
                 return UsableUnitChoice(low) && (unit = static_cast<WORD>(low + 116), true);
               });
}

void AddDouble(TOParamList& list, const char* name, double& field) {
  list.AddDouble(name, [&field] { return field; }, [&field](double v) { return field = v, true; });
}

// The record: the length word, the version and the parameters as one block.
template <class P>
void SaveParams(HFILE file, DWORD length, P p) {
  std::memset(p.reserved, 0, sizeof p.reserved);
  TORecordWriter w(file);
  w.Head(length);
  w.Bytes(&p, sizeof p);
}
template <class P>
void LoadParams(HFILE file, P& p) {
  TORecordReader r(file);
  r.Head();
  P in;
  if (r.Bytes(&in, sizeof in)) p = in;
}

// What the three scaling blocks share: one input and one output, their
// parameters as the record's payload, and their dialog.
template <class P, bool (*Dialog)(P&)>
class TOScaleBlock : public TOBlock {
 public:
  TOScaleBlock(LONG type, DWORD lengthWord) : m_dwLength(lengthWord) { m_nType = type; }
  void PortInfo(char* buffer) override {
    std::strcpy(buffer, "E,;A,");
    SetPortCounts(1, 1);
  }
  void EditParameters() override {
    P copy = m_p;
    if (!Dialog(m_p)) m_p = copy;
  }
  LONG SaveRecord(HFILE file) override {
    SaveParams(file, m_dwLength, m_p);
    return 1;
  }
  LONG LoadRecord(HFILE file) override {
    LoadParams(file, m_p);
    return 1;
  }
  LONG_PTR Start() override { return 1; }
  LONG InitRun() override { return 1; }

 protected:
  P m_p;

 private:
  DWORD m_dwLength;
};

class TOBlockSLineScale : public TOScaleBlock<TOSLineParams, RunSLineDialog> {
 public:
  TOBlockSLineScale() : TOScaleBlock(5012, 24) {}
  LONG InitRun() override {
    if (m_p.yMin > m_p.yMax) std::swap(m_p.yMin, m_p.yMax);
    return 1;
  }
  LONG Process(TAcqSimFrame* frame) override {
    const double a = m_p.factor, b = m_p.offset;
    return ScaleOn(frame, m_p.unit, m_p.yMin, m_p.yMax, [a, b](double v) { return v * a + b; });
  }
  void DescribeParams(TOParamList& list) override {
    AddDouble(list, "PkScale1FactorV", m_p.factor);
    AddDouble(list, "PkScale1OffsV", m_p.offset);
    AddUnit(list, "PkScaleDimV", m_p.unit);
    AddDouble(list, "PkYMax", m_p.yMax);
    AddDouble(list, "PkYMin", m_p.yMin);
  }
};

class TOBlock2PScale : public TOScaleBlock<TO2PParams, Run2PDialog> {
 public:
  TOBlock2PScale() : TOScaleBlock(5013, 120) {}
  LONG Process(TAcqSimFrame* frame) override {
    if (m_p.m2 == m_p.m1) return ACQR_NODATA;
    const TOPoint d(m_p.m2 - m_p.m1, m_p.s2 - m_p.s1);
    const double slope = d.Second() / d.First(), m1 = m_p.m1, s1 = m_p.s1;
    return ScaleOn(frame, m_p.unit, m_p.yMin, m_p.yMax, [=](double v) { return slope * (v - m1) + s1; });
  }
  void DescribeParams(TOParamList& list) override {
    AddUnit(list, "PkScaleDimV", m_p.unit);
    AddDouble(list, "PkScale2Inp1V", m_p.s1);
    AddDouble(list, "PkScale2Inp2V", m_p.s2);
    AddDouble(list, "PkScale2Phys1V", m_p.m1);
    AddDouble(list, "PkScale2Phys2V", m_p.m2);
    AddDouble(list, "PkYMax", m_p.yMax);
    AddDouble(list, "PkYMin", m_p.yMin);
  }
};

class TOBlockMPScale : public TOScaleBlock<TOMPParams, RunMPDialog> {
 public:
  TOBlockMPScale() : TOScaleBlock(5014, 64) {}
  void PortInfo(char* buffer) override {
    std::strcpy(buffer, "E,K,;A,");
    SetPortCounts(2, 1);
  }
  LONG InitRun() override {
    m_bValid = false;
    return 1;
  }
  LONG Stop() override {
    m_line.Clear();
    return 1;
  }
  // Only the data input must hold a packet.
  BOOL InputsReady(const TAcqSimFrame* frame) const override {
    return frame->ahInput[0] != nullptr && frame->ahOutput[0] == nullptr;
  }
  LONG Process(TAcqSimFrame* frame) override {
    if ((!m_bValid || m_p.dynamic) && frame->anInputState[1] >= 0 && frame->ahInput[1] != nullptr) TakePoints(frame);
    if (!m_bValid) return 0;
    return ScaleOn(frame, m_p.unit, m_p.yMin, m_p.yMax, m_line.Segments());
  }
  void DescribeParams(TOParamList& list) override {
    AddUnit(list, "PkScaleDim", m_p.unit);
    AddDouble(list, "PkYMax", m_p.yMax);
    AddDouble(list, "PkYMin", m_p.yMin);
    list.AddBool("PkUpdateCP", [this] { return static_cast<LONG>(m_p.dynamic); },
                 [this](LONG v) { return (v == 0 || v == 1) && (m_p.dynamic = static_cast<DWORD>(v), true); });
  }

 private:
  // The calibration packet at input 1: at least two channels and two
  // points with measured values that do not decrease; anything else is
  // given back and leaves the block without a table.
  void TakePoints(TAcqSimFrame* frame) {
    {
      TOPacketLock p(frame->ahInput[1]);
      if (!p.Locked()) return;
      m_bValid = false;
      m_line.Clear();
      if (p.Valid() && p->header.nChannels >= 2) {
        const auto stride = static_cast<size_t>(p->header.nChannels);
        m_bValid = m_line.Take(p->afValues, stride, static_cast<size_t>(p->header.nValues) / stride);
      }
    }
    FreeInput(frame, 1);
  }

  TOPolyline m_line;
  bool m_bValid = false;
};

}  // namespace

LONG UnitCode(WORD choice, LONG current) {
  if (choice < 118 || choice > 171) return current;
  return kUnitCodes[choice - 118];
}

bool UsableUnitChoice(LONG remote) { return remote >= 1 && remote <= 55; }

TOBlock* NewSLineScale() { return new TOBlockSLineScale(); }
TOBlock* New2PScale() { return new TOBlock2PScale(); }
TOBlock* NewMPScale() { return new TOBlockMPScale(); }

}  // namespace flow
