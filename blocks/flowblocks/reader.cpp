// The channel reader block (type 5001).
#include "reader.h"

#include <host/hostdata.h>
#include <host/hostmsg.h>

#include <cmath>
#include <cstring>

namespace flow {

TOBlockChannelReader::TOBlockChannelReader() {
  m_nType = 5001;
  m_nHostChannels = lChnCountGet();
  if (m_nHostChannels < 0) m_nHostChannels = 0;
  m_p.chosen.assign(static_cast<size_t>(m_nHostChannels), 0);
  m_replace.assign(static_cast<size_t>(m_nHostChannels), 0);
  m_p.packetSize = HostPacketSize(256);
  if (!UsablePacketSize(m_p.packetSize)) m_p.packetSize = 256;
  m_p.xRate = HostRate(1000.0);
}

bool TOBlockChannelReader::UsableRate(double r) { return std::isfinite(r) && r > 0; }

void TOBlockChannelReader::PortInfo(char* buffer) {
  std::strcpy(buffer, ";A,");
  SetPortCounts(0, 1);
}

void TOBlockChannelReader::RebuildChosenList() {
  m_list.clear();
  for (size_t k = 0; k < m_p.chosen.size(); ++k) {
    if (m_p.chosen[k]) m_list.push_back(static_cast<LONG>(k + 1));
  }
}

void TOBlockChannelReader::EditParameters() {
  TOReaderParams copy = m_p;
  if (RunReaderDialog(*this)) {
    RebuildChosenList();
  } else {
    m_p = copy;
  }
}

LONG TOBlockChannelReader::SaveRecord(HFILE file) {
  TORecordWriter w(file);
  const LONG count = static_cast<LONG>(m_list.size());
  w.Head(static_cast<DWORD>(52 + 4 * count));
  w.Field(m_nReserved1);
  w.Field(count);
  w.Field(m_p.packetSize);
  w.Field(m_nReserved2);
  w.Field(m_nRowsAvailable);
  w.Field(m_p.xRate);
  w.Field(static_cast<SHORT>(m_p.repeatMode));
  w.Field(static_cast<SHORT>(m_p.xMode));
  for (LONG c : m_list) w.Field(c);
  return 1;
}

LONG TOBlockChannelReader::LoadRecord(HFILE file) {
  TORecordReader r(file);
  m_p.caret = 0;
  r.Head();
  LONG count = 0, size = m_p.packetSize, rows = 0;
  double rate = m_p.xRate;
  SHORT repeat = static_cast<SHORT>(m_p.repeatMode), xmode = static_cast<SHORT>(m_p.xMode);
  r.Field(m_nReserved1);
  bool ok = r.Field(count);
  if (r.Field(size) && UsablePacketSize(size)) m_p.packetSize = size;
  r.Field(m_nReserved2);
  if (r.Field(rows)) m_nRowsAvailable = rows;
  if (r.Field(rate) && UsableRate(rate)) m_p.xRate = rate;
  if (r.Field(repeat) && repeat >= 0 && repeat <= 3) m_p.repeatMode = repeat;
  if (r.Field(xmode) && (xmode == 0 || xmode == 1)) m_p.xMode = xmode;
  // The channel numbers: believed only as far as the record holds them and
  // only when every one is a channel of the store.
  std::vector<LONG> list;
  if (ok && count > 0 && count <= 65535 && r.Fits(count, 4)) {
    list.resize(static_cast<size_t>(count));
    for (LONG& c : list) ok = ok && r.Field(c);
    for (LONG c : list) ok = ok && c >= 1 && c <= m_nHostChannels;
  } else {
    ok = false;
  }
  m_list.clear();
  std::fill(m_p.chosen.begin(), m_p.chosen.end(), 0);
  m_p.selected.clear();
  if (ok) {
    for (LONG c : list) m_p.chosen[static_cast<size_t>(c - 1)] = 1;
    RebuildChosenList();
    m_p.selected.push_back(0);
  }
  return 1;
}

LONG TOBlockChannelReader::InitRun() {
  m_nActive = 1;
  if (m_list.empty()) {
    m_nActive = 0;
    return 0;
  }
  m_helper.SetBase(0);
  double running = 0;
  bool first = true;
  for (LONG k = 1; k <= m_nHostChannels && k <= lChnCountGet(); ++k) {
    m_replace[static_cast<size_t>(k - 1)] = 0;
    NoValueGet(&m_helper.m_dNoValue);
    if (!m_p.chosen[static_cast<size_t>(k - 1)]) continue;
    m_nRowsAvailable = m_helper.ValueCount(k);
    ChnPropertyAccess(k, eChnPropRangeGet, sizeof m_helper.m_range, &m_helper.m_range);
    if (m_helper.m_range.dMin == m_helper.m_dNoValue && m_helper.m_range.dMax == m_helper.m_dNoValue) {
      MsgrInfoExt(hMsgrGet(), 0, 1, "", 0);
      std::memset(&m_helper.m_work, 0, sizeof m_helper.m_work);
      ChnPropertyAccess(k, eChnPropInfoCompute, sizeof m_helper.m_work, &m_helper.m_work);
      ChnPropertyAccess(k, eChnPropRangeGet, sizeof m_helper.m_range, &m_helper.m_range);
    }
    if (first) {
      m_dOffset = m_helper.m_range.dMin;
      running = m_helper.m_range.dMax;
      first = false;
    }
    m_helper.m_nFlagWord = 0;
    ChnPropertyAccess(k, eChnPropFlagWord, sizeof m_helper.m_nFlagWord, &m_helper.m_nFlagWord);
    m_replace[static_cast<size_t>(k - 1)] = m_helper.m_nFlagWord == 1 ? 0 : 1;
  }
  for (LONG c : m_list) {
    LONG n = m_helper.ValueCount(c);
    if (n < m_nRowsAvailable) m_nRowsAvailable = n;
    ChnPropertyAccess(c, eChnPropRangeGet, sizeof m_helper.m_range, &m_helper.m_range);
    if (m_helper.m_range.dMin < m_dOffset) m_dOffset = m_helper.m_range.dMin;
    if (m_helper.m_range.dMax > running) running = m_helper.m_range.dMax;
  }
  m_dWidth = running - m_dOffset;
  m_dNextTime = 0;
  return 0;
}

LONG_PTR TOBlockChannelReader::Start() {
  m_nRow = 1;
  m_nPrevStart = 0;
  return 1;
}

bool TOBlockChannelReader::ChannelsStillThere() {
  for (LONG c : m_list) {
    if (!ChannelHolds(c, m_nRowsAvailable)) {
      LogLine("DATA_Leser: Kanal " + LongText(c) + " fehlt, das Lesen endet.");
      return false;
    }
  }
  return true;
}

LONG TOBlockChannelReader::Process(TAcqSimFrame* frame) {
  if (m_nActive == 0) return ACQR_NODATA;
  if (m_nRowsAvailable < m_p.packetSize) return ACQR_ERROR;
  // A channel gone from the store (or shortened) ends the output.
  if (!ChannelsStillThere()) {
    m_nActive = 0;
    return ACQR_NODATA;
  }
  if (m_p.xMode == 0) m_p.xRate = HostRate(m_p.xRate);
  // Where this packet starts; taken over only when the packet exists, so a
  // failed allocation leaves the rows as they were.
  LONG n = m_p.packetSize;
  LONG row = m_nPrevStart == m_nRow ? 1 : m_nRow;
  const LONG prevStart = row;
  SHORT activeAfter = m_nActive;
  if (m_p.repeatMode == kRepeatPacket) {
    row = 1;
  } else if (m_p.repeatMode == kRepeatStopAtEnd) {
    if (m_nRowsAvailable < prevStart - 1 + m_p.packetSize) {
      n = m_nRowsAvailable - (prevStart - 1);
      activeAfter = 0;
    }
  } else if (m_p.repeatMode == kRepeatFirstPacket) {
    activeAfter = 0;
  }
  const LONG channels = static_cast<LONG>(m_list.size());
  // Rows times channels in 64 bits: beyond what a packet holds there is no
  // packet.
  const long long total = static_cast<long long>(n) * channels;
  // The packet is locked before it goes into the slot: a packet that
  // cannot be locked goes back and the rows do not advance.
  HGLOBAL handle = nullptr;
  TAcqPacket* p = NewLockedPacket(total, &handle);
  if (p == nullptr) return ACQR_NODATA;
  m_nActive = activeAfter;
  m_nPrevStart = prevStart;
  m_nRow = row;
  frame->ahOutput[0] = handle;
  TAcqPacketHeader& h = p->header;
  h.nValues = static_cast<LONG>(total);
  h.nChannels = channels;
  h.dYOffset = m_dOffset;
  h.dYRange = m_dWidth;
  h.nYUnit = 0;
  h.nXUnit = 0;
  h.dXDelta = 1.0 / m_p.xRate;
  h.dXStart = m_dNextTime;
  const double noValue = m_helper.m_dNoValue;
  const double replacement = m_dOffset + m_dWidth;
  // The rows of this packet first (with the wrap at the end of the
  // channels), then channel by channel into its place in every row.
  m_rows.resize(static_cast<size_t>(n));
  for (LONG j = 0; j < n; ++j) {
    m_rows[static_cast<size_t>(j)] = m_nRow;
    if (m_nRowsAvailable <= m_nRow) {
      if (m_p.repeatMode == kRepeatPacket || m_p.repeatMode == kRepeatWrap) {
        m_nRow = 0;
      } else {
        m_nActive = 0;
      }
    }
    ++m_nRow;
  }
  for (LONG k = 0; k < channels; ++k) {
    const LONG c = m_list[static_cast<size_t>(k)];
    const bool replace = m_replace[static_cast<size_t>(c - 1)] != 0;
    float* out = p->afValues + k;
    for (LONG j = 0; j < n; ++j) {
      double v = 0;
      ChnValueGet(c, m_rows[static_cast<size_t>(j)], &v);
      if (replace && v == noValue) v = replacement;
      out[static_cast<size_t>(j) * channels] = static_cast<float>(v);
    }
  }
  GlobalUnlock(handle);
  m_dNextTime += n / m_p.xRate;
  return ACQR_OK;
}

void TOBlockChannelReader::DescribeParams(TOParamList& list) {
  list.AddLong("PkRepeatM", [this] { return m_p.repeatMode + 1; },
               [this](LONG v) { return v >= 1 && v <= 4 && (m_p.repeatMode = v - 1, true); });
  list.AddLong("PkPckSz", [this] { return m_p.packetSize; },
               [this](LONG v) { return UsablePacketSize(v) && (m_p.packetSize = v, true); });
  list.AddLong("PkXCh", [this] { return m_p.xMode + 1; },
               [this](LONG v) { return v >= 1 && v <= 2 && (m_p.xMode = v - 1, true); });
  list.AddDouble("PkXRate", [this] { return m_p.xRate; },
                 [this](double v) { return UsableRate(v) && (m_p.xRate = v, true); });
}

TOBlock* NewChannelReader() { return new TOBlockChannelReader(); }

}  // namespace flow
