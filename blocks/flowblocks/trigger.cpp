// The trigger block (type 5002).
#include "trigger.h"

#include <algorithm>
#include <cstring>

namespace flow {

void TOBlockTrigger::PortInfo(char* buffer) {
  if (m_p.signal == 1) {
    std::strcpy(buffer, "E,Ex,;A,");
    SetPortCounts(2, 1);
  } else {
    std::strcpy(buffer, "E,;A,");
    SetPortCounts(1, 1);
  }
}

void TOBlockTrigger::EditParameters() {
  TOTriggerParams copy = m_p;
  if (!RunTriggerDialog(m_p)) m_p = copy;
}

LONG TOBlockTrigger::SaveRecord(HFILE file) {
  TORecordWriter w(file);
  w.Head(56);
  w.Field(m_p.retrigger);
  w.Field(m_p.channel);
  w.Field(m_p.pretrigger);
  w.Field(m_p.toSend);
  w.Field(m_p.threshold);
  w.Field(m_p.upper);
  w.Field(m_p.lower);
  for (LONG v : {m_p.signal, m_p.duration, m_p.type, m_p.slope, m_p.window}) w.Field(static_cast<SHORT>(v));
  return 1;
}

LONG TOBlockTrigger::LoadRecord(HFILE file) {
  TORecordReader r(file);
  r.Head();
  r.Field(m_p.retrigger);
  LONG channel = 0, pre = 0, send = 0;
  if (r.Field(channel) && channel >= 1) m_p.channel = channel;
  if (r.Field(pre) && pre >= 0) m_p.pretrigger = pre;
  if (r.Field(send) && send >= 1) m_p.toSend = send;
  r.Field(m_p.threshold);
  r.Field(m_p.upper);
  r.Field(m_p.lower);
  // The enumerations, each taken only when it names a choice.
  struct Enum {
    LONG* field;
    LONG most;
  };
  for (Enum e : {Enum{&m_p.signal, 1}, Enum{&m_p.duration, 1}, Enum{&m_p.type, 1}, Enum{&m_p.slope, 2},
                 Enum{&m_p.window, 1}}) {
    SHORT v = 0;
    if (r.Field(v) && v >= 0 && v <= e.most) *e.field = v;
  }
  return 1;
}

LONG TOBlockTrigger::InitRun() {
  m_nSideInit = 1;
  m_nFirstPacket = 1;
  m_nTriggered = 0;
  m_nArmed = 0;
  m_nLeft = 0;
  ForgetPositions();
  m_nActive = 1;
  m_nEventSeen = 0;
  m_nLastValues = m_nLastChannels = 0;
  return 1;
}

// No held packet, no output under assembly, every position at 0.
void TOBlockTrigger::ForgetPositions() {
  GiveBack(m_hOut);
  GiveBack(m_hHeld);
  m_nFill = 0;
  m_nStart = 0;
  m_nLowerBound = 0;
  m_nConsumed = 0;
}

LONG TOBlockTrigger::Stop() {
  ReleaseHeld();
  return 1;
}

void TOBlockTrigger::ReleaseHeld() {
  GiveBack(m_hHeld);
  GiveBack(m_hOut);
}

void TOBlockTrigger::GiveBack(HGLOBAL& packet) {
  FreePacket(packet);
  packet = nullptr;
}

// One examined value; true on an event (and the arming state moves on).
bool TOBlockTrigger::Event(double v, bool first) {
  const double t = m_p.threshold;
  if (m_p.type == 1) {
    if (m_p.window == 0) return m_p.lower <= v && v <= m_p.upper;
    return v <= m_p.lower || v >= m_p.upper;
  }
  switch (m_p.slope) {
    case 0:
      if (!m_nArmed) {
        if (v < t) m_nArmed = 1;
        return false;
      }
      if (v >= t) {
        m_nArmed = 0;
        return true;
      }
      return false;
    case 1:
      if (!m_nArmed) {
        if (v > t) m_nArmed = 1;
        return false;
      }
      if (v <= t) {
        m_nArmed = 0;
        return true;
      }
      return false;
    default:
      if (m_nSideInit && first) {
        m_nAbove = v > t ? 1 : 0;
        m_nSideInit = 0;
      }
      return m_nAbove ? v <= t : v >= t;
  }
}

LONG TOBlockTrigger::FindTrigger(const TAcqPacket* w, LONG start) {
  const LONG channels = w->header.nChannels;
  const LONG n = w->header.nValues;
  bool first = true;
  for (long long i = static_cast<long long>(start) + m_p.channel - 1; i < n; i += channels) {
    if (Event(w->afValues[i], first)) {
      if (m_p.type == 0 && m_p.slope == 2) m_nAbove = w->afValues[n - channels + m_p.channel - 1] > m_p.threshold;
      m_nTriggered = 1;
      m_nEventSeen = 1;
      m_nTrigPos = static_cast<LONG>(i / channels) * channels;
      return m_nTrigPos;
    }
    first = false;
  }
  return -1;
}

// The search on the data packet, or on the trigger packet with its row
// converted both ways.
LONG TOBlockTrigger::Search(const TAcqPacket* p, const TAcqPacket* t, LONG start) {
  if (t == nullptr) return FindTrigger(p, start);
  const LONG pc = p->header.nChannels, tc = t->header.nChannels;
  LONG r = FindTrigger(t, start / pc * tc);
  if (r < 0) return r;
  m_nTrigPos = r / tc * pc;
  return m_nTrigPos;
}

// 0 when the data packet (and the trigger packet) fit together and the
// watched channel is one of the watched packet's; else the cycle's result.
LONG TOBlockTrigger::Refusal(HGLOBAL hp, HGLOBAL ht, HGLOBAL second) const {
  const bool separate = m_p.signal == 1;
  TOPacketLock p(hp);
  TOPacketLock t(ht);
  if (!p.Valid() || (ht != nullptr && !t.Valid())) return ACQR_ERROR;
  if (separate ? ht == nullptr || t.ValuesPerChannel() != p.ValuesPerChannel() : second != nullptr) return ACQR_NODATA;
  const TAcqPacket* w = separate ? t.Get() : p.Get();
  if (m_p.channel < 1 || m_p.channel > w->header.nChannels) return ACQR_ERROR;
  return 0;
}

// The packets changed their size or channels: positions kept for the old
// shape mean nothing in the new one. The held packet and the output under
// assembly go back, the pretrigger cannot reach before this packet, and a
// sequence being served goes on from this packet's start.
void TOBlockTrigger::NewShape(LONG values, LONG channels) {
  if (m_nLastChannels != 0) ForgetPositions();
  m_nLastValues = values;
  m_nLastChannels = channels;
}

// A new output under assembly, with p's header and the x of row start,
// filled with p's values from start on.
void TOBlockTrigger::StartOutput(const TAcqPacket* p, LONG start) {
  const TAcqPacketHeader& h = p->header;
  m_hOut = AllocPacket(h.nValues);
  TOPacketLock out(m_hOut);
  if (!out.Locked()) {
    GiveBack(m_hOut);
    return;
  }
  TAcqPacketHeader& o = out.Header();
  o.nValues = h.nValues;
  o.nChannels = h.nChannels;
  o.dYOffset = h.dYOffset;
  o.dYRange = h.dYRange;
  o.nYUnit = h.nYUnit;
  o.nXUnit = h.nXUnit;
  o.dXDelta = h.dXDelta;
  o.dXStart = h.dXStart + (start / h.nChannels) * h.dXDelta;
  std::memcpy(out.Values(), p->afValues + start, sizeof(float) * static_cast<size_t>(h.nValues - start));
  m_nFill = h.nValues - start;
}

void TOBlockTrigger::EndSequence() {
  if (m_p.duration == 1) m_nLeft -= 1;
  if (m_nEventSeen && m_nLeft <= 0) {
    if (!m_p.retrigger) m_nActive = 0;
    m_nSideInit = 1;
  }
}

// After the last sequence of a trigger without retrigger: each packet is
// held in place of the one before, and nothing goes on.
LONG TOBlockTrigger::Idle(TAcqSimFrame* frame) {
  GiveBack(m_hHeld);
  m_hHeld = frame->ahInput[0];
  frame->ahInput[0] = nullptr;
  if (m_p.signal == 1 && frame->ahInput[1] != nullptr) FreeInput(frame, 1);
  return ACQR_NODATA;
}

// Packets that do not fit: every packet held or under assembly and the
// inputs go back.
LONG TOBlockTrigger::Refuse(TAcqSimFrame* frame, LONG result) {
  GiveBack(m_hHeld);
  GiveBack(m_hOut);
  m_nFill = 0;
  FreeInput(frame, 0);
  if (frame->ahInput[1] != nullptr) FreeInput(frame, 1);
  return result;
}

// Whatever was kept for packets of another shape is dropped; true when
// the held packet is of p's shape and so serves the pretrigger.
bool TOBlockTrigger::KeepWhatFits(const TAcqPacketHeader& ph) {
  const LONG n = ph.nValues;
  if (n != m_nLastValues || ph.nChannels != m_nLastChannels) NewShape(n, ph.nChannels);
  bool heldFits = false;
  if (m_hHeld != nullptr) {
    TOPacketLock h(m_hHeld);
    heldFits = h.Valid() && h->header.nValues == n && h->header.nChannels == ph.nChannels;
  }
  if (m_hOut != nullptr) {
    TOPacketLock o(m_hOut);
    if (!o.Valid() || o->header.nValues != n || o->header.nChannels != ph.nChannels) {
      GiveBack(m_hOut);
      m_nFill = 0;
    }
  }
  return heldFits;
}

// The search over the whole packet; true on an event, which starts a
// sequence at its pretrigger row (not before the bound the packets so far
// set). Without one, the pretrigger of a later event reaches back into
// this packet at the most.
bool TOBlockTrigger::SearchPacket(const TAcqPacket* p, const TAcqPacket* t) {
  const TAcqPacketHeader& ph = p->header;
  LONG r = Search(p, t, 0);
  if (r < 0) {
    m_nLowerBound = -ph.nValues;
    return false;
  }
  m_nStart = std::max<LONG>(
      static_cast<LONG>(std::max<long long>(r - static_cast<long long>(m_p.pretrigger) * ph.nChannels, -0x7FFFFFFFLL)),
      m_nLowerBound);
  m_nLeft = m_p.toSend;
  return true;
}

// The search on from the consumed position of the packet, after a
// sequence ended in it; a sequence found starts relative to the next
// packet, and no pretrigger reaches back before what was consumed.
void TOBlockTrigger::SearchOn(const TAcqPacket* p, const TAcqPacket* t) {
  const TAcqPacketHeader& ph = p->header;
  const LONG n = ph.nValues;
  LONG r = Search(p, t, m_nConsumed);
  if (r < 0) {
    m_nLowerBound = m_nConsumed - n;
    return;
  }
  long long start = r - static_cast<long long>(m_p.pretrigger) * ph.nChannels - n;
  m_nStart = static_cast<LONG>(std::max<long long>(start, m_nConsumed - n));
  m_nLeft = m_p.toSend;
}

// One packet of a sequence being served, by where the sequence starts:
// on this packet's boundary, in the held packet before it, or inside this
// packet (an output under assembly is begun, or completed and the next one
// begun). *whole is set when p itself goes on.
LONG TOBlockTrigger::Assemble(TAcqSimFrame* frame, const TAcqPacket* p, bool heldFits, bool eventHere, bool* whole) {
  if (m_nStart == 0 || (m_nStart < 0 && !heldFits)) {
    *whole = true;
    return PassWhole(p, eventHere);
  }
  if (m_nStart < 0) {
    const LONG result = JoinHeld(frame, p);
    if (result == ACQR_OK) GiveBack(m_hHeld);
    return result;
  }
  if (m_nFill == 0) {
    GiveBack(m_hHeld);
    if (m_hOut == nullptr) StartOutput(p, m_nStart);
    m_nConsumed = p->header.nValues;
    return ACQR_NODATA;
  }
  return CompleteOutput(frame, p);
}

// The packet goes on whole. The search after this sequence goes on behind
// the event row when the event is this packet's, else from the packet's
// start: the rest of the packet re-arms the slope for the next event.
LONG TOBlockTrigger::PassWhole(const TAcqPacket* p, bool eventHere) {
  GiveBack(m_hHeld);
  m_nStart = 0;
  m_nConsumed = eventHere ? m_nTrigPos + p->header.nChannels : 0;
  EndSequence();
  return 0;
}

// The output from the held packet's last -m_nStart values and the head of
// p, in the output under assembly when there is one, goes on.
LONG TOBlockTrigger::JoinHeld(TAcqSimFrame* frame, const TAcqPacket* p) {
  const TAcqPacketHeader& ph = p->header;
  const LONG n = ph.nValues;
  TOPacketLock h(m_hHeld);
  HGLOBAL handle = m_hOut != nullptr ? m_hOut : AllocPacket(n);
  {
    TOPacketLock out(handle);
    if (!out.Locked()) {
      // A new packet that cannot be locked goes back; one under assembly stays.
      if (handle != m_hOut) FreePacket(handle);
      return ACQR_NODATA;
    }
    const TAcqPacketHeader& hh = h->header;
    TAcqPacketHeader& o = out.Header();
    o.nValues = n;
    o.nChannels = ph.nChannels;
    const double top = std::max(ph.dYOffset + ph.dYRange, hh.dYOffset + hh.dYRange);
    o.dYOffset = std::min(ph.dYOffset, hh.dYOffset);
    o.dYRange = top - o.dYOffset;
    o.nYUnit = hh.nYUnit;
    o.nXUnit = hh.nXUnit;
    o.dXDelta = hh.dXDelta;
    o.dXStart = hh.dXStart + ((n + m_nStart) / ph.nChannels) * hh.dXDelta;
    const LONG fromHeld = -m_nStart;
    std::memcpy(out.Values(), h->afValues + (n + m_nStart), sizeof(float) * static_cast<size_t>(fromHeld));
    std::memcpy(out.Values() + fromHeld, p->afValues, sizeof(float) * static_cast<size_t>(n - fromHeld));
    m_nConsumed = n - fromHeld;
  }
  frame->ahOutput[0] = handle;
  m_hOut = nullptr;
  m_nFill = 0;
  EndSequence();
  return ACQR_OK;
}

// The output under assembly, completed with the head of p, goes on; while
// the sequence goes on, the next one begins with the rest of p.
LONG TOBlockTrigger::CompleteOutput(TAcqSimFrame* frame, const TAcqPacket* p) {
  const LONG n = p->header.nValues;
  const LONG need = n - m_nFill;
  {
    TOPacketLock out(m_hOut);
    if (!out.Locked()) return ACQR_NODATA;
    std::memcpy(out.Values() + m_nFill, p->afValues, sizeof(float) * static_cast<size_t>(need));
  }
  frame->ahOutput[0] = m_hOut;
  m_hOut = nullptr;
  m_nFill = 0;
  m_nConsumed = need;
  EndSequence();
  if (m_nLeft > 0 || m_p.duration == 0) {
    StartOutput(p, m_nConsumed);
    m_nConsumed = n;
  }
  return ACQR_OK;
}

LONG TOBlockTrigger::Process(TAcqSimFrame* frame) {
  if (!m_nActive) return Idle(frame);
  const bool separate = m_p.signal == 1;
  HGLOBAL hp = frame->ahInput[0];
  HGLOBAL ht = separate ? frame->ahInput[1] : nullptr;
  // Packets that do not fit go back once their locks have ended.
  if (LONG refusal = Refusal(hp, ht, frame->ahInput[1]); refusal != 0) return Refuse(frame, refusal);
  LONG result = ACQR_NODATA;
  bool whole = false;  // p itself goes on
  {
    TOPacketLock p(hp);
    TOPacketLock t(ht);
    const TAcqPacket* watched = separate ? t.Get() : nullptr;
    const bool heldFits = KeepWhatFits(p->header);
    if (m_nLeft <= 0 && m_p.duration == 1) m_nTriggered = 0;
    bool eventHere = false;    // the event of this sequence lies in this packet
    bool searchedAll = false;  // the whole packet was searched without an event
    if (!m_nTriggered) {
      eventHere = SearchPacket(p.Get(), watched);
      searchedAll = !eventHere;
    }
    if (!searchedAll && m_nTriggered && (m_nLeft > 0 || m_p.duration == 0)) {
      result = Assemble(frame, p.Get(), heldFits, eventHere, &whole);
    }
    if (m_nLeft <= 0 && m_p.duration == 1) m_nTriggered = 0;
    if (!m_nTriggered && m_nActive && !searchedAll) SearchOn(p.Get(), watched);
  }
  GiveBack(m_hHeld);
  if (whole) {
    PassOn(frame, 0, 0);
  } else {
    m_hHeld = hp;
    frame->ahInput[0] = nullptr;
  }
  if (ht != nullptr) FreeInput(frame, 1);
  m_nFirstPacket = 0;
  return result;
}

void TOBlockTrigger::DescribeParams(TOParamList& list) {
  auto range = [](LONG& field, LONG lo, LONG hi) {
    return [&field, lo, hi](LONG v) { return v >= lo && v <= hi && (field = v, true); };
  };
  list.AddLong("PkSelChan", [this] { return m_p.channel; }, range(m_p.channel, 1, 0x7FFFFFFF));
  list.AddLong("PkTrigType", [this] { return m_p.type; }, range(m_p.type, 0, 1));
  list.AddLong("PkSlopeType", [this] { return m_p.slope; }, range(m_p.slope, 0, 2));
  list.AddLong("PkWindowType", [this] { return m_p.window; }, range(m_p.window, 0, 1));
  list.AddDouble("PkLowerLim", [this] { return m_p.lower; }, [this](double v) { return m_p.lower = v, true; });
  list.AddDouble("PkUpperLim", [this] { return m_p.upper; }, [this](double v) { return m_p.upper = v, true; });
  list.AddDouble("PkThreshold", [this] { return m_p.threshold; }, [this](double v) { return m_p.threshold = v, true; });
  list.AddBool("PkRetrigger", [this] { return static_cast<LONG>(m_p.retrigger); },
               [this](LONG v) { return (v == 0 || v == 1) && (m_p.retrigger = static_cast<SHORT>(v), true); });
  list.AddLong("PkPreTrigRange", [this] { return m_p.pretrigger; }, range(m_p.pretrigger, 0, 0x7FFFFFFF));
  list.AddLong("PkPackToSend", [this] { return m_p.toSend; }, range(m_p.toSend, 1, 0x7FFFFFFF));
  list.AddLong("PkDuration", [this] { return m_p.duration; }, range(m_p.duration, 0, 1));
  list.AddLong("PkTrigSignal", [this] { return m_p.signal; }, range(m_p.signal, 0, 1));
}

TOBlock* NewTrigger() { return new TOBlockTrigger(); }

}  // namespace flow
