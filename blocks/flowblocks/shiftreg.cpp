// The shift register block (type 5015): the input stream re-cut into
// windows of N values that advance by H values, through a ring buffer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "shiftreg.h"

namespace flow {

namespace {

class TOBlockOffsetRegister : public TOBlock {
 public:
  TOBlockOffsetRegister() {
    m_nType = 5015;
    m_p.length = static_cast<DWORD>(HostPacketSize(256));
  }
  void PortInfo(char* buffer) override {
    std::strcpy(buffer, "E,;A,");
    SetPortCounts(1, 1);
  }
  void EditParameters() override {
    TOShiftParams copy = m_p;
    if (!RunShiftRegisterDialog(m_p)) m_p = copy;
  }
  LONG SaveRecord(HFILE file) override {
    TORecordWriter w(file);
    w.Head(8);
    w.Field(static_cast<DWORD>(m_llH));
    w.Field(static_cast<DWORD>(m_llN));
    w.Field(m_p.unit);
    w.Field(m_p.offset);
    w.Field(m_p.length);
    w.Field(m_p.newLength);
    return 1;
  }
  LONG LoadRecord(HFILE file) override {
    TORecordReader r(file);
    DWORD version = 0;
    if (!r.Head(nullptr, &version) || version < 402) return 1;
    DWORD derived = 0, length = 0;
    WORD unit = 0, newLength = 0;
    double offset = 0;
    r.Field(derived);
    r.Field(derived);
    if (r.Field(unit) && (unit == kInValues || unit == kInPercent)) m_p.unit = unit;
    if (r.Field(offset) && offset >= 0 && std::isfinite(offset)) m_p.offset = offset;
    if (r.Field(length) && length >= 1) m_p.length = length;
    if (r.Field(newLength)) m_p.newLength = newLength ? 1 : 0;
    return 1;
  }
  LONG InitRun() override {
    m_nStart = 1;
    return 1;
  }
  LONG_PTR Start() override { return 0; }
  LONG Stop() override {
    ReleaseHeld();
    return 1;
  }
  void ReleaseHeld() override {
    m_ring.clear();
    m_ring.shrink_to_fit();
    m_llFill = m_llN = 0;
  }
  // Connected pins are enough; the block looks at its slots itself.
  BOOL InputsReady(const TAcqSimFrame* frame) const override {
    return frame->anInputState[0] >= 0 && frame->anOutputState[0] >= 0;
  }

  LONG Process(TAcqSimFrame* frame) override {
    if (m_nStart && frame->ahInput[0] != nullptr) {
      LONG r = Begin(frame->ahInput[0]);
      if (r < 0) FreeInput(frame, 0);  // a header that does not fit its packet goes back
      if (r != 0) return ACQR_ERROR;
    }
    if (m_ring.empty()) return ACQR_NODATA;
    if (frame->ahInput[0] != nullptr) {
      bool refuse = false, taken = false;
      {
        TOPacketLock p(frame->ahInput[0]);
        if (!p.Valid() || p->header.nChannels != m_nChannels) {
          refuse = true;
        } else if (p->header.nValues <= static_cast<long long>(m_ring.size()) - m_llFill) {
          Append(p->afValues, p->header.nValues);
          taken = true;
        }
      }
      if (refuse || taken) FreeInput(frame, 0);
      if (refuse) return ACQR_NODATA;
    }
    if (frame->ahOutput[0] != nullptr || m_llFill < m_llN || m_llN == 0) return ACQR_NODATA;
    HGLOBAL handle = nullptr;
    TAcqPacket* out = NewLockedPacket(static_cast<LONG>(m_llN), &handle);
    if (out == nullptr) return ACQR_NODATA;
    out->header = m_template;
    out->header.nValues = static_cast<LONG>(m_llN);
    out->header.dXStart = m_dXStart;
    m_dXStart += static_cast<double>(m_llH / m_nChannels) * m_template.dXDelta;
    const size_t size = m_ring.size();
    for (long long i = 0; i < m_llN; ++i) out->afValues[i] = m_ring[(m_nRead + static_cast<size_t>(i)) % size];
    GlobalUnlock(handle);
    frame->ahOutput[0] = handle;
    m_nRead = (m_nRead + static_cast<size_t>(m_llH)) % size;
    m_llFill -= m_llH;
    return 0;
  }

  void DescribeParams(TOParamList& list) override {
    list.AddDouble("PkPckOffset", [this] { return m_p.offset; },
                   [this](double v) { return v > 0 && std::isfinite(v) && (m_p.offset = v, true); });
    list.AddLong("PkOffsetInMd", [this] { return static_cast<LONG>(m_p.unit); },
                 [this](LONG v) { return (v == kInValues || v == kInPercent) && (m_p.unit = static_cast<WORD>(v), true); });
    list.AddBool("PkChangeSz", [this] { return static_cast<LONG>(m_p.newLength); },
                 [this](LONG v) { return (v == 0 || v == 1) && (m_p.newLength = static_cast<WORD>(v), true); });
    list.AddLong("PkPckSz", [this] { return static_cast<LONG>(m_p.length); },
                 [this](LONG v) { return v > 0 && (m_p.length = static_cast<DWORD>(v), true); });
  }

 private:
  // The geometry of the run from its first packet.
  LONG Begin(HGLOBAL first) {
    TOPacketLock p(first);
    if (!p.Valid()) return -1;
    const LONG c = p->header.nChannels;
    const long long f = p->header.nValues;
    const long long n = m_p.newLength ? static_cast<long long>(m_p.length) * c : f;
    if (m_p.unit == kInPercent && m_p.offset > 100) m_p.offset = 100;
    // The hop counts whole samples of every channel, at least one.
    // An offset that is not a number counts as 0; converted, it stays within
    // what a 64-bit count holds.
    const double offset = std::isnan(m_p.offset) ? 0.0 : std::clamp(m_p.offset, 0.0, 1e15);
    long long h = m_p.unit == kInPercent ? static_cast<long long>(std::trunc(static_cast<double>(n / c) * 0.01 * offset)) * c
                                         : static_cast<long long>(std::trunc(offset)) * c;
    h = std::clamp<long long>(h, c, std::max<long long>(n, c));
    const long long ring = 2 * std::max(f, n);
    m_nStart = 0;
    if (n < 1 || ring > kMostValues) return ACQR_ERROR;
    try {
      m_ring.assign(static_cast<size_t>(ring), 0.0f);
    } catch (const std::bad_alloc&) {
      m_ring.clear();
      return ACQR_ERROR;
    }
    m_nChannels = c;
    m_llN = n;
    m_llH = h;
    m_template = p->header;
    m_dXStart = p->header.dXStart;
    m_llFill = 0;
    m_nRead = m_nWrite = 0;
    return 0;
  }
  void Append(const float* v, LONG count) {
    const size_t size = m_ring.size();
    for (LONG i = 0; i < count; ++i) {
      m_ring[m_nWrite] = v[i];
      m_nWrite = (m_nWrite + 1) % size;
    }
    m_llFill += count;
  }

  TOShiftParams m_p;
  std::vector<float> m_ring;
  size_t m_nRead = 0, m_nWrite = 0;
  long long m_llFill = 0, m_llN = 0, m_llH = 0;
  LONG m_nChannels = 0;
  TAcqPacketHeader m_template{};
  double m_dXStart = 0;
};

}  // namespace

TOBlock* NewShiftRegister() { return new TOBlockOffsetRegister(); }

}  // namespace flow
