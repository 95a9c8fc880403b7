// The thermo linearisation block (type 5011): thermocouple voltages or
// Pt100 resistances to temperatures in °C or K, with a constant reference
// junction temperature or one from the input "BEZ".
#include "thermo.h"

#include <host/hostdata.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace flow {

namespace {

// Converts a packet's values in place from thermocouple volts or Pt100 ohms to temperatures and
// hands the same packet to the output. Start decides whether a reference temperature is already
// known. Process then takes a reference packet when one is there, waits until input, output and
// reference allow a conversion, and leaves the arithmetic to Convert. A constant and a received
// reference share m_p.reference, so Convert does not distinguish them.
class TOThermalScale : public TOBlock {
 public:
  TOThermalScale() { m_nType = 5011; }
  void PortInfo(char* buffer) override {
    if (m_p.constant) {
      std::strcpy(buffer, "E,;A,");
      SetPortCounts(1, 1);
    } else {
      std::strcpy(buffer, "E,BEZ,;A,");
      SetPortCounts(2, 1);
    }
  }
  void EditParameters() override {
    TOThermoParams copy = m_p;
    if (!RunThermoDialog(m_p)) m_p = copy;
  }
  LONG SaveRecord(HFILE file) override {
    TORecordWriter w(file);
    w.Head(16);
    TOThermoParams out = m_p;
    std::memset(out.reserved, 0, sizeof out.reserved);
    w.Bytes(&out, sizeof out);
    return 1;
  }
  LONG LoadRecord(HFILE file) override {
    TORecordReader r(file);
    r.Head();
    TOThermoParams in;
    // The record is taken as a whole or not at all: one bad field, such as type 114, leaves every
    // current parameter as it was, and the load still returns 1.
    if (r.Bytes(&in, sizeof in) && (in.unit == kCelsius || in.unit == kKelvin) && in.type >= kTypeR &&
        in.type <= kTypePt100 && (in.constant == 0 || in.constant == 1) && std::isfinite(in.reference)) {
      m_p = in;
    }
    return 1;
  }
  LONG InitRun() override { return 1; }
  LONG_PTR Start() override {
    // Without a constant, each run waits for its own first value from "BEZ", even if an earlier
    // run left one in m_p.reference.
    m_bReference = m_p.constant != 0;
    return 1;
  }
  BOOL InputsReady(const TAcqSimFrame*) const override { return TRUE; }

  LONG Process(TAcqSimFrame* frame) override {
    // This comes before the checks below, so reference packets are consumed even while the data
    // packet has to wait.
    if (!m_p.constant && frame->anInputState[1] >= 0 && frame->ahInput[1] != nullptr) TakeReference(frame);
    if (frame->anOutputState[0] < 0 || frame->anInputState[0] < 0 || frame->ahInput[0] == nullptr ||
        frame->ahOutput[0] != nullptr || !m_bReference) {
      return 0;
    }
    bool fits;
    {
      // The inner block ends the lock before the packet is freed or passed on.
      TOPacketLock p(frame->ahInput[0]);
      fits = p.Valid();
      if (fits) Convert(p.Get());
    }
    if (!fits) {
      FreeInput(frame, 0);  // a header that does not fit its packet goes back
      return ACQR_ERROR;
    }
    PassOn(frame, 0, 0);
    return 0;
  }

  void DescribeParams(TOParamList& list) override {
    list.AddLong("PkLinThermoDim", [this] { return static_cast<LONG>(m_p.unit) - 100; },
                 [this](LONG v) {
                   // Only the low 16 bits count: 0x10002 gives 2 and so unit 102, kelvin.
                   const LONG low = static_cast<SHORT>(v & 0xFFFF);
                   return (low == 1 || low == 2) && (m_p.unit = static_cast<WORD>(100 + low), true);
                 });
    list.AddLong("PkLinThermoType", [this] { return static_cast<LONG>(m_p.type) - 104; },
                 [this](LONG v) { return v >= 1 && v <= 9 && (m_p.type = static_cast<WORD>(104 + v), true); });
    list.AddBool("PkLinExtRefTmp", [this] { return static_cast<LONG>(m_p.constant); },
                 [this](LONG v) { return (v == 0 || v == 1) && (m_p.constant = static_cast<DWORD>(v), true); });
    list.AddDouble("PkLinOffsConst", [this] { return m_p.reference; },
                   [this](double v) { return std::isfinite(v) && (m_p.reference = v, true); });
  }

 private:
  // The last value of channel 0 of a reference packet; a packet without
  // values changes nothing.
  void TakeReference(TAcqSimFrame* frame) {
    {
      TOPacketLock p(frame->ahInput[1]);
      if (p.Valid() && p->header.nValues >= p->header.nChannels) {
        const LONG n = p->header.nValues / p->header.nChannels;
        // With 6 values in 2 channels, n is 3 and the index 4, the first value of the last row.
        m_p.reference = p->afValues[static_cast<size_t>(n - 1) * static_cast<size_t>(p->header.nChannels)];
        m_bReference = true;
      }
    }
    FreeInput(frame, 1);
  }

  void Convert(TAcqPacket* p) {
    double gap = 0;
    NoValueGet(&gap);
    const bool kelvin = m_p.unit == kKelvin;
    const bool pt100 = m_p.type == kTypePt100;
    double eRef = 0;
    if (pt100) {
      m_p.reference = 0.0;
    } else if (!ThermoVoltage(m_p.type, kelvin ? m_p.reference - 273.15 : m_p.reference, &eRef)) {
      eRef = 0;  // no compensation outside the reference ranges
    }
    TAcqPacketHeader& h = p->header;
    h.nYUnit = kelvin ? 56 : 9;
    // Both start at 0, so the range includes zero: results from 150 to 200 give offset 0 and range
    // 200. Gap markers skip the update and cannot distort it.
    float lo = 0, hi = 0;
    for (LONG i = 0; i < h.nValues; ++i) {
      const double v = p->afValues[i];
      double t = 0;
      // Thermocouple values come in volts, so 0.001 becomes 1000 µV before the reference
      // junction's voltage is added; Pt100 values go in unscaled.
      const bool inRange = pt100 ? Pt100Temperature(v, &t) : ThermoTemperature(m_p.type, 1e6 * v + eRef, &t);
      if (!inRange) {
        // Outside the linearisation: the gap marker, not an extrapolation.
        p->afValues[i] = static_cast<float>(gap);
        continue;
      }
      if (kelvin) t += 273.15;
      const float f = static_cast<float>(t);
      p->afValues[i] = f;
      lo = std::min(lo, f);
      hi = std::max(hi, f);
    }
    h.dYRange = hi - lo;
    h.dYOffset = lo;
  }

  TOThermoParams m_p;
  bool m_bReference = true;
};

}  // namespace

TOBlock* NewThermalScale() { return new TOThermalScale(); }

}  // namespace flow
