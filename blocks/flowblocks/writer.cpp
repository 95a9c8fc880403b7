// The channel writer block (type 5000).
#include "writer.h"

#include <host/hostdata.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace flow {

namespace {

// Centre frequencies of the octave and third-octave bands, by band index.
const double kOctaveBands[11] = {16, 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
const double kThirdOctaveBands[33] = {16,   20,   25,   31.5, 40,   50,    63,    80,    100,  125,  160,
                                      200,  250,  315,  400,  500,  630,   800,   1000,  1250, 1600, 2000,
                                      2500, 3150, 4000, 5000, 6300, 8000,  10000, 12500, 16000, 20000, 0};

// The flags of a choice as the record keeps them.
void WriteFlags(TORecordWriter& w, LONG choice, LONG count) {
  for (LONG i = 0; i < count; ++i) w.Field(static_cast<SHORT>(i == choice ? 1 : 0));
}

// The choice from its flags; -1 unless exactly one is 1.
LONG ReadFlags(TORecordReader& r, LONG count, bool* whole) {
  LONG choice = -1, ones = 0;
  for (LONG i = 0; i < count; ++i) {
    SHORT f = 0;
    if (!r.Field(f)) *whole = false;
    if (f == 1) {
      choice = i;
      ++ones;
    } else if (f != 0) {
      ones = 2;
    }
  }
  return ones == 1 ? choice : -1;
}

// The remote codes of the storage, search and x choices.
const LONG kSearchCodes[3] = {3, 2, 1};  // after every packet, at the end, none
const LONG kXCodes[3] = {2, 1, 3};       // none, one, new

}  // namespace

void TOBlockChannelWriter::PortInfo(char* buffer) {
  std::strcpy(buffer, "E,;A,");
  SetPortCounts(1, 1);
}

void TOBlockChannelWriter::EditParameters() {
  TOWriterParams copy = m_p;
  if (!RunWriterDialog(m_p)) m_p = copy;
}

LONG TOBlockChannelWriter::SaveRecord(HFILE file) {
  TORecordWriter w(file);
  w.Head(68);
  w.Field(m_nFirstPacket);
  WriteFlags(w, m_p.storage, 4);
  // The search flags in the order after every packet, at the channel end, none.
  WriteFlags(w, m_p.search, 3);
  WriteFlags(w, m_p.xChannels, 3);
  w.Field(m_nFixed);
  w.Field(m_nXFlag);
  w.Field(m_nCreatedOnce);
  for (LONG v : {m_p.packets, m_p.values, m_nPacketsLeft, m_nValuesLeft, m_nToWrite, m_nRoom, m_nFixedLength,
                 m_nReserved}) {
    w.Field(v);
  }
  return 1;
}

LONG TOBlockChannelWriter::LoadRecord(HFILE file) {
  TORecordReader r(file);
  r.Head();
  r.Field(m_nFirstPacket);
  bool whole = true;
  LONG storage = ReadFlags(r, 4, &whole);
  LONG search = ReadFlags(r, 3, &whole);
  LONG x = ReadFlags(r, 3, &whole);
  if (whole && storage >= 0) m_p.storage = storage;
  if (whole && search >= 0) m_p.search = search;
  if (whole && x >= 0) m_p.xChannels = x;
  r.Field(m_nFixed);
  r.Field(m_nXFlag);
  r.Field(m_nCreatedOnce);
  LONG packets = 0, values = 0;
  if (r.Field(packets) && packets > 0) m_p.packets = packets;
  if (r.Field(values) && values > 0) m_p.values = values;
  for (LONG* f : {&m_nPacketsLeft, &m_nValuesLeft, &m_nToWrite, &m_nRoom, &m_nFixedLength, &m_nReserved}) r.Field(*f);
  return 1;
}

LONG TOBlockChannelWriter::InitRun() {
  m_nXFlag = m_p.xChannels == kNoX ? 0 : 1;
  if (m_p.storage == kStoreValues) m_nValuesLeft = m_p.values;
  if (m_p.storage == kStorePackets) m_nPacketsLeft = m_p.packets;
  m_nFixed = 0;
  m_nFirstPacket = 1;
  m_nCreatedOnce = 0;
  m_nRoom = 0;
  m_nActive = 1;
  ReleaseHeld();
  m_bHaveRun = false;
  return 1;
}

void TOBlockChannelWriter::ReleaseHeld() {
  FreePacket(m_hHeld);
  m_hHeld = nullptr;
}

LONG TOBlockChannelWriter::ValuesToWrite(LONG index, LONG v) {
  LONG capacity = m_nFixed ? m_nFixedLength : m_helper.ValueCountFirstWord(index);
  m_nRoom = capacity - m_helper.ValueCount(index);
  if (m_p.storage == kStorePackets && m_nPacketsLeft < 1) return 0;
  if (m_p.storage == kStoreValues) {
    if (m_nValuesLeft >= v) return v;
    // The rest of the budget when the channel can take it (a budget that
    // fills the channel exactly is written too).
    return m_nValuesLeft <= capacity ? m_nValuesLeft : 0;
  }
  return capacity >= v ? v : 0;
}

// The length of the one run of channels that channel search none creates:
// values times packets (in 64 bits) or the values to store. Beyond the
// most a host channel holds the run gets that many (whole packets of v
// values in n-packets mode), and the log says the rest is not stored.
LONG TOBlockChannelWriter::WholeRunLength(LONG v) {
  if (m_p.storage != kStorePackets && m_p.storage != kStoreValues) return v;
  const long long wanted = m_p.storage == kStorePackets ? static_cast<long long>(v) * m_p.packets : m_p.values;
  if (wanted <= kChnMostValues) return static_cast<LONG>(wanted);
  const LONG length = m_p.storage == kStorePackets ? kChnMostValues / v * v : kChnMostValues;
  LogLine("DATA_Schreiber: " + std::to_string(wanted) + " Werte je Kanal sind mehr, als ein Kanal fasst (" +
          LongText(kChnMostValues) + "); gespeichert werden die ersten " + LongText(length) + ", der Rest nicht.");
  return length;
}

bool TOBlockChannelWriter::CreateRun(LONG channels, LONG length) {
  if (!m_helper.CreateChannels(m_nXFlag + channels, length, 0)) return false;
  m_bHaveRun = true;
  const LONG base = static_cast<LONG>(m_helper.Base());
  RunChannels().Widen(base, base + m_nXFlag + channels);
  return true;
}

std::string TOBlockChannelWriter::Title() {
  char title[16] = {};
  GetWindowTextA(m_hHostBlock, title, 15);
  title[14] = '\0';
  return title;
}

void TOBlockChannelWriter::WriteXChannel(const TAcqPacket* p, LONG v) {
  if (!m_nXFlag) return;
  const TAcqPacketHeader& h = p->header;
  const LONG s = m_helper.ValueCount(0);
  const LONG n = ValuesToWrite(0, v);
  if (m_p.search != kSearchEveryPacket && n > m_nRoom) {
    if (!m_nFixed) {
      m_nFixed = 1;
      m_nFixedLength = s;
    }
    return;
  }
  if (s == 0) {
    auto* unit = reinterpret_cast<const char*>(BlockEnv().SendHostMessage(ACQM_UOMTEXT, h.nXUnit, 0));
    m_helper.WriteHeader(0, Title() + "_X", "", unit ? unit : "");
  }
  const bool third = (h.nValueKind & kAcqValueKindThirdOctave) != 0;
  const bool octave = !third && (h.nValueKind & kAcqValueKindOctave) != 0;
  if (third || octave) {
    // Band values only from a whole, non-negative first band that leaves
    // every band of the packet inside the table.
    const double first = h.dXStart;
    const double last = third ? 33 : 11;
    if (first >= 0 && first == std::floor(first) && first + n <= last) {
      const double* table = third ? kThirdOctaveBands : kOctaveBands;
      for (LONG j = 0; j < n; ++j) ChnValueSet(static_cast<LONG>(m_helper.Base()), s + 1 + j, table[static_cast<LONG>(first) + j]);
    }
  } else {
    const LONG channel = static_cast<LONG>(m_helper.Base());
    for (LONG j = 0; j < n; ++j) ChnValueSet(channel, s + 1 + j, h.dXStart + h.dXDelta * j);
  }
  m_helper.SetLength(0, s + n);
}

void TOBlockChannelWriter::WriteValueChannel(const TAcqPacket* p, LONG k, LONG c) {
  if (m_p.storage == kStorePackets && m_nPacketsLeft < 1) return;
  const LONG i = k + m_nXFlag;
  if (i < 0 || i >= m_helper.RunCount()) return;
  const LONG s = m_helper.ValueCount(i);
  if (s == 0) {
    auto* unit = reinterpret_cast<const char*>(BlockEnv().SendHostMessage(ACQM_UOMTEXT, p->header.nYUnit, 0));
    m_helper.WriteHeader(i, Title() + "_" + LongText(m_nXFlag ? i : i + 1), "", unit ? unit : "");
  }
  const LONG channel = static_cast<LONG>(m_helper.Base()) + i;
  const LONG stride = p->header.nChannels;
  const float* values = p->afValues + k;
  for (LONG j = 0; j < c; ++j) ChnValueSet(channel, s + 1 + j, values[static_cast<size_t>(j) * stride]);
  m_helper.SetLength(i, s + c);
}

void TOBlockChannelWriter::PassOnInput(TAcqSimFrame* frame) {
  if (frame->anOutputState[0] < 0) {
    FreeInput(frame, 0);
  } else {
    PassOn(frame, 0, 0);
  }
}

// Storage ends for the run; the packet still flows on.
LONG TOBlockChannelWriter::EndStorage(TAcqSimFrame* frame, HGLOBAL input) {
  m_nActive = 0;
  GlobalUnlock(input);
  PassOnInput(frame);
  m_nFirstPacket = 0;
  return ACQR_OK;
}

bool TOBlockChannelWriter::RunChannelsThere() {
  if (!m_bHaveRun) return true;
  for (LONG i = 0; i < m_helper.RunCount(); ++i) {
    if (!ChannelHolds(static_cast<LONG>(m_helper.Base()) + i, 0)) {
      LogLine("DATA_Schreiber: Kanal " + LongText(static_cast<LONG>(m_helper.Base()) + i) +
              " fehlt, das Speichern endet.");
      return false;
    }
  }
  return true;
}

LONG TOBlockChannelWriter::Process(TAcqSimFrame* frame) {
  HGLOBAL input = frame->ahInput[0];
  auto* p = m_nActive ? static_cast<TAcqPacket*>(GlobalLock(input)) : nullptr;
  if (p == nullptr) {
    PassOnInput(frame);
    m_nFirstPacket = 0;
    return 0;
  }
  const TAcqPacketHeader& h = p->header;
  // A header that does not fit its packet is passed on, nothing stored.
  if (h.nChannels < 1 || h.nValues < 0 || h.nValues % h.nChannels != 0 ||
      AcqPacketBytes(static_cast<SIZE_T>(h.nValues)) > GlobalSize(input)) {
    GlobalUnlock(input);
    PassOnInput(frame);
    return ACQR_ERROR;
  }
  const LONG v = h.nValues / h.nChannels;
  if (m_p.storage == kStoreLastPacket) {
    FreePacket(m_hHeld);
    GlobalUnlock(input);
    m_hHeld = input;
    frame->ahInput[0] = nullptr;
    LONG result = m_nFirstPacket ? ACQR_NODATA : 0;
    m_nFirstPacket = 0;
    return result;
  }
  if ((m_p.storage == kStorePackets && m_nPacketsLeft < 1) || (m_p.storage == kStoreValues && m_nValuesLeft < 1)) {
    return EndStorage(frame, input);
  }
  if (!RunChannelsThere()) return EndStorage(frame, input);
  LONG c, L;
  if (!m_nFirstPacket) {
    c = L = ValuesToWrite(0, v);
  } else {
    c = m_p.storage == kStoreValues ? std::min(m_nValuesLeft, v) : v;
    L = c;
    if (m_p.search == kSearchNone) L = WholeRunLength(v);
  }
  if (c == 0) return EndStorage(frame, input);
  if (m_p.search == kSearchEveryPacket) {
    if (!m_nFirstPacket && !m_nFixed && m_nXFlag) {
      m_nFixed = 1;
      m_nFixedLength = m_helper.ValueCount(0);
      if (m_p.xChannels == kOneX) m_nXFlag = 0;
    }
    if (m_nFixed) L = m_nFixedLength;
    if (!CreateRun(h.nChannels, L)) return EndStorage(frame, input);
  } else if (m_nFirstPacket) {
    if (!CreateRun(h.nChannels, L)) return EndStorage(frame, input);
    if (m_p.search == kSearchNone) m_nCreatedOnce = 1;
  } else {
    bool full = false;
    for (LONG i = 0; i < m_nXFlag + h.nChannels; ++i) {
      if (ValuesToWrite(i, v) > m_nRoom) full = true;
    }
    if (full) {
      if (m_p.xChannels == kOneX) {
        if (m_nXFlag && !m_nFixed) {
          m_nFixed = 1;
          m_nFixedLength = m_helper.ValueCount(0);
        }
        m_nXFlag = 0;
      }
      if (m_p.search == kSearchNone && m_nCreatedOnce) return EndStorage(frame, input);
      if (m_nFixed) L = m_nFixedLength;
      if (!CreateRun(h.nChannels, L)) return EndStorage(frame, input);
    }
  }
  WriteXChannel(p, v);
  for (LONG k = 0; k < h.nChannels; ++k) WriteValueChannel(p, k, c);
  if (m_p.storage == kStorePackets) m_nPacketsLeft -= 1;
  if (m_p.storage == kStoreValues) m_nValuesLeft -= c;
  GlobalUnlock(input);
  PassOnInput(frame);
  m_nFirstPacket = 0;
  return 0;
}

LONG TOBlockChannelWriter::Stop() {
  if (m_p.storage == kStoreLastPacket && m_hHeld != nullptr) {
    TOPacketLock p(m_hHeld);
    if (p.Valid()) {
      const LONG v = p.ValuesPerChannel();
      if (CreateRun(p->header.nChannels, v)) {
        WriteXChannel(p.Get(), v);
        for (LONG k = 0; k < p->header.nChannels; ++k) WriteValueChannel(p.Get(), k, v);
      }
    }
  }
  ReleaseHeld();
  return 1;
}

void TOBlockChannelWriter::DescribeParams(TOParamList& list) {
  list.AddLong("PkRepeatM", [this] { return m_p.storage + 1; },
               [this](LONG v) { return v >= 1 && v <= 4 && (m_p.storage = v - 1, true); });
  list.AddLong("PkNPck", [this] { return m_p.packets; }, [this](LONG v) { return v > 0 && (m_p.packets = v, true); });
  list.AddLong("PkNVal", [this] { return m_p.values; }, [this](LONG v) { return v > 0 && (m_p.values = v, true); });
  list.AddLong("PkChS", [this] { return kSearchCodes[m_p.search]; },
               [this](LONG v) {
                 for (LONG s = 0; s < 3; ++s) {
                   if (kSearchCodes[s] == v) return m_p.search = s, true;
                 }
                 return false;
               });
  list.AddLong("PkXCh", [this] { return kXCodes[m_p.xChannels]; },
               [this](LONG v) {
                 for (LONG s = 0; s < 3; ++s) {
                   if (kXCodes[s] == v) return m_p.xChannels = s, true;
                 }
                 return false;
               });
}

TOBlock* NewChannelWriter() { return new TOBlockChannelWriter(); }

}  // namespace flow
