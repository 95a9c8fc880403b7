// The replicator block (type 5004): a packet emitted again and again,
// endlessly, n times, or whenever the output is free and no newer packet
// came; packets arriving meanwhile are deleted or held up.
#include <algorithm>
#include <cstring>

#include "replicator.h"

namespace flow {

namespace {

// The header fields one by one (the defined bits of the value kind only),
// then the values.
void CopyPacket(const TAcqPacket* from, TAcqPacket* to) {
  const TAcqPacketHeader& s = from->header;
  TAcqPacketHeader& d = to->header;
  d.nValues = s.nValues;
  d.nChannels = s.nChannels;
  d.nXUnit = s.nXUnit;
  d.nYUnit = s.nYUnit;
  d.dXStart = s.dXStart;
  d.dXDelta = s.dXDelta;
  d.dYOffset = s.dYOffset;
  d.dYRange = s.dYRange;
  d.nValueKind = static_cast<WORD>(s.nValueKind & 0xFF9F);
  d.dRawFactor = s.dRawFactor;
  d.nRawOffset = s.nRawOffset;
  d.uReserved = s.uReserved;
  d.nStamp = s.nStamp;
  std::memcpy(to->afValues, from->afValues, sizeof(float) * static_cast<size_t>(s.nValues));
}

// A new packet holding a copy of source; null when it cannot be made (or
// the source does not fit its packet).
HGLOBAL Duplicate(HGLOBAL source) {
  TOPacketLock from(source);
  if (!from.Valid()) return nullptr;
  HGLOBAL handle = nullptr;
  TAcqPacket* to = NewLockedPacket(from->header.nValues, &handle);
  if (to == nullptr) return nullptr;
  CopyPacket(from.Get(), to);
  GlobalUnlock(handle);
  return handle;
}

// Copies source into target when both have the same value count; false
// otherwise.
bool CopyInto(HGLOBAL source, HGLOBAL target) {
  TOPacketLock from(source), to(target);
  if (!from.Valid() || !to.Valid() || from->header.nValues != to->header.nValues) return false;
  CopyPacket(from.Get(), to.Get());
  return true;
}

class TOBlockReplicate : public TOBlock {
 public:
  TOBlockReplicate() { m_nType = 5004; }

  void PortInfo(char* buffer) override {
    std::strcpy(buffer, "E,;A,");
    SetPortCounts(1, 1);
  }
  void EditParameters() override {
    TOReplicateParams copy = m_p;
    if (!RunReplicateDialog(m_p)) m_p = copy;
  }
  LONG SaveRecord(HFILE file) override {
    TORecordWriter w(file);
    w.Head(16);
    w.Field(static_cast<SHORT>(m_p.incoming));
    w.Field(static_cast<SHORT>(m_p.repeat));
    w.Field(m_p.n);
    return 1;
  }
  LONG LoadRecord(HFILE file) override {
    TORecordReader r(file);
    r.Head();
    SHORT incoming = 0, repeat = 0;
    if (r.Field(incoming) && (incoming == 0 || incoming == 1)) m_p.incoming = incoming;
    if (r.Field(repeat) && repeat >= 0 && repeat <= 2) m_p.repeat = repeat;
    r.Field(m_p.n);
    return 1;
  }
  LONG InitRun() override {
    m_nAccept = 1;
    ReleaseHeld();
    m_nCopy = 0;
    m_nRepeatCopy = 0;
    return 1;
  }
  LONG_PTR Start() override { return 1; }
  LONG Stop() override {
    ReleaseHeld();
    return 1;
  }
  void ReleaseHeld() override {
    FreePacket(m_hHeld);
    m_hHeld = nullptr;
  }
  // The replicator decides itself in every cycle what to do.
  BOOL InputsReady(const TAcqSimFrame*) const override { return TRUE; }

  LONG Process(TAcqSimFrame* frame) override {
    if (m_nAccept == 0) {
      if (m_p.incoming == 0 && frame->ahInput[0] != nullptr) FreeInput(frame, 0);
    }
    return m_p.repeat == kCurrent ? RepeatCurrent(frame) : Repeat(frame);
  }

  void DescribeParams(TOParamList& list) override {
    list.AddLong("PkRepeatM", [this] { return m_p.repeat + 1; },
                 [this](LONG v) { return v >= 1 && v <= 3 && (m_p.repeat = v - 1, true); });
    list.AddLong("PkNBlock", [this] { return m_p.n; }, [this](LONG v) { return (m_p.n = v, true); });
    list.AddLong("PkInPacketT", [this] { return m_p.incoming + 1; },
                 [this](LONG v) { return v >= 1 && v <= 2 && (m_p.incoming = v - 1, true); });
  }

 private:
  // Repeat modes 0 and 1.
  LONG Repeat(TAcqSimFrame* frame) {
    if (m_nAccept == 1) {
      if (frame->ahInput[0] == nullptr) return ACQR_NODATA;
      if (frame->anOutputState[0] < 0) {
        FreeInput(frame, 0);
        return ACQR_NODATA;
      }
      ReleaseHeld();
      m_hHeld = frame->ahInput[0];
      frame->ahInput[0] = nullptr;
      if (m_p.repeat == kEndless) {
        m_nCopy = 1;
      } else {
        // A count below 1 emits the packet once, as 1 does (and counts down
        // without passing the smallest int32).
        m_nLeft = std::max<LONG>(m_p.n, 1);
        m_nCopy = m_p.n > 1 ? 1 : 0;
      }
      m_nAccept = 0;
    }
    bool emitted = false;
    if (frame->ahOutput[0] == nullptr && m_hHeld != nullptr) {
      frame->ahOutput[0] = m_hHeld;
      m_hHeld = m_nCopy ? Duplicate(frame->ahOutput[0]) : nullptr;
      emitted = true;
    }
    if (m_p.repeat == kNTimes && m_nAccept == 0 && (emitted || m_hHeld == nullptr)) {
      m_nLeft -= 1;
      if (m_nLeft < 1) {
        m_nAccept = 1;
        m_nCopy = 0;
        ReleaseHeld();
      } else if (m_nLeft == 1) {
        m_nCopy = 0;
      }
    }
    return frame->ahOutput[0] == nullptr ? ACQR_NODATA : 0;
  }

  // Repeat mode 2: the newest packet is repeated whenever the output is free.
  LONG RepeatCurrent(TAcqSimFrame* frame) {
    if (m_nAccept == 1 && frame->ahInput[0] == nullptr) {
      if (frame->ahOutput[0] != nullptr) return ACQR_NODATA;
      if (m_hHeld != nullptr) {
        HGLOBAL copy = Duplicate(m_hHeld);
        if (copy == nullptr) return ACQR_NODATA;
        frame->ahOutput[0] = copy;
        m_nRepeatCopy = 1;
      }
    } else if (m_nAccept == 1) {
      HGLOBAL in = frame->ahInput[0];
      if (!TOPacketLock(in).Valid()) {
        FreeInput(frame, 0);  // a packet that does not fit its header goes back
        return ACQR_ERROR;
      }
      if (m_hHeld == nullptr || !CopyInto(in, m_hHeld)) {
        ReleaseHeld();
        m_hHeld = Duplicate(in);
        if (m_hHeld == nullptr) return ACQR_NODATA;
      }
      if (frame->ahOutput[0] == nullptr) {
        PassOn(frame, 0, 0);
        m_nRepeatCopy = 0;
      } else if (m_p.incoming == 1) {
        if (m_nRepeatCopy) {
          FreePacket(frame->ahOutput[0]);
          PassOn(frame, 0, 0);
          m_nRepeatCopy = 0;
        }
      } else {
        FreePacket(frame->ahOutput[0]);
        frame->ahOutput[0] = nullptr;
        FreeInput(frame, 0);
      }
    }
    m_nAccept = frame->ahOutput[0] == nullptr ? 1 : 0;
    return 0;
  }

  TOReplicateParams m_p;
  HGLOBAL m_hHeld = nullptr;
  LONG m_nAccept = 1;
  LONG m_nLeft = 0;
  LONG m_nCopy = 0;
  LONG m_nRepeatCopy = 0;
};

}  // namespace

TOBlock* NewReplicator() { return new TOBlockReplicate(); }

}  // namespace flow
