// The host channel access helper and the run-channel range.
#include <blockfw/chanhelper.h>
#include <host/hostmsg.h>

#include <cstring>

namespace {

// Clears the whole field before copying, so no bytes of an earlier, longer text remain behind a
// short one. The text is cut at most bytes: 20 characters with a limit of 16 keep their first 16.
// The limit must not exceed N, as nothing here checks it.
template <size_t N>
void PutText(char (&field)[N], const std::string& text, size_t most) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < most ? text.size() : most);
}

}  // namespace

TOChannelHelper::TOChannelHelper() : m_wLanguage(hMsgrGet()) {
  m_header.lSize = kChnHeaderSize;
  m_statistics.lSize = kStatisticsSize;
  m_dataType.lSize = sizeof(TChnDataType);
  std::memset(&m_dataSet, 0, sizeof m_dataSet);
}

bool TOChannelHelper::CreateChannels(LONG count, LONG values, LONG typeWord) {
  LONG base = lChnCreate("", values, count, 0);
  // The run members are set only after this test, so a failed creation leaves the previous range
  // in place.
  if (base < 1) return false;
  m_nRunValues = values;
  m_llBase = base;
  m_nRunChannels = count;
  ChnPropertyAccess(base, eChnPropDataTypeGet, sizeof m_dataType, &m_dataType);
  // Set after the read, which fills the whole record and would overwrite it; SetLength later
  // writes this record to each channel it is given.
  m_dataType.lKind = typeWord;
  ChnPropertyAccess(base, eChnPropDescriptorGet, sizeof m_descriptor, &m_descriptor);
  return true;
}

bool TOChannelHelper::WriteHeader(LONG index, const std::string& name, const std::string& comment,
                                  const std::string& unit) {
  if (!InRun(index)) return false;
  // Reading the header first keeps the fields that are not replaced below.
  ChnHeaderGet(Channel(index), &m_header);
  m_header.lSize = kChnHeaderSize;
  PutText(m_header.szName, name, 16);
  PutText(m_header.szComment, comment, 72);
  PutText(m_header.szUnit, unit, 16);
  m_header.lDateFlag = 0;
  m_header.lReserved115 = 0;
  m_header.lReserved119 = 0;
  // Restarts the running statistics, which AppendValue then feeds. One accumulator serves all
  // channels, so the values of one channel belong between its header and the next one's.
  StatisticsInit(&m_statistics);
  ChnHeaderSet(Channel(index), &m_header);
  return true;
}

bool TOChannelHelper::SetLength(LONG index, LONG values) {
  if (!InRun(index)) return false;
  m_valueCount.lCount = values;
  ChnPropertyAccess(Channel(index), eChnPropValueCountSet, sizeof m_valueCount, &m_valueCount);
  ChnPropertyAccess(Channel(index), eChnPropDataTypeSet, sizeof m_dataType, &m_dataType);
  std::memset(m_descriptor.szText, 0, sizeof m_descriptor.szText);
  m_descriptor.szText[0] = 'a';
  m_descriptor.dValue = 1.0;
  // The descriptor read from the first channel in CreateChannels serves as the pattern here; only
  // its text and value are replaced.
  ChnPropertyAccess(Channel(index), eChnPropDescriptorSet, sizeof m_descriptor, &m_descriptor);
  return true;
}

LONG TOChannelHelper::ValueCount(LONG index) {
  ChnPropertyAccess(Channel(index), eChnPropValueCountGet, sizeof m_valueCount, &m_valueCount);
  return m_valueCount.lCount;
}

// Makes the same query as ValueCount but answers with the other field of the record.
LONG TOChannelHelper::ValueCountFirstWord(LONG index) {
  ChnPropertyAccess(Channel(index), eChnPropValueCountGet, sizeof m_valueCount, &m_valueCount);
  return m_valueCount.lCapacity;
}

bool TOChannelHelper::AppendValue(LONG index, LONG row, double value) {
  if (!InRun(index)) return false;
  StatisticsAdd(value, &m_statistics);
  ChnValueSet(Channel(index), row, value);
  return true;
}

void TOChannelHelper::ReadStatistics(LONG index) {
  ChnPropertyAccess(Channel(index), eChnPropInfoGet, sizeof m_work, &m_work);
  const BYTE* block = reinterpret_cast<const BYTE*>(&m_work);
  BYTE* record = reinterpret_cast<BYTE*>(&m_statistics);
  // Starts at byte 4 to leave the record's size field alone; 16 bytes fill offsets 4 to 19.
  std::memcpy(record + 4, block + 12, 16);
  // The last two words change order: source 178 goes to offset 20, and source 174 to offset 24.
  std::memcpy(record + 20, block + 178, 4);
  std::memcpy(record + 24, block + 174, 4);
}

bool TOChannelHelper::SetDataSetText(LONG line, const std::string& text) {
  // Lines count from 1 here, while SetCommentLine counts from 0.
  if (line == 1) {
    PutText(m_dataSet.szTitle, text, 72);
  } else if (line == 2) {
    PutText(m_dataSet.szAuthor, text, 72);
  } else {
    return false;
  }
  return true;
}

bool TOChannelHelper::SetCommentLine(LONG n, const std::string& text) {
  if (n < 0 || n >= kDataSetCommentLines) return false;
  PutText(m_dataSet.aszComment[n], text, 72);
  m_dataSet.szDateFormat[0] = '\0';
  return true;
}

// ---------------------------------------------------------------------------

TORunChannels& RunChannels() {
  static TORunChannels range;
  return range;
}

void TORunChannels::Widen(LONG from, LONG to) {
  if (from >= to) return;
  // Both bounds at 0 mean that nothing has been recorded yet; without this case the minimum would
  // keep first at 0.
  if (first == 0 && end == 0) {
    first = from;
    end = to;
    return;
  }
  // The range stays one span with an exclusive end, so gaps are swallowed: 5 to 8 joined with 10
  // to 12 gives 5 to 12, including 8 and 9.
  if (from < first) first = from;
  if (to > end) end = to;
}

void TORunChannels::Finish() const {
  // An untouched range has equal bounds, so nothing is computed.
  for (LONG c = first; c < end; ++c) {
    if (c == 0) continue;
    MsgrInfoExt(hMsgrGet(), 0, 1, "", 0);
    TChnInfoBlock block;
    std::memset(&block, 0, sizeof block);
    ChnPropertyAccess(c, eChnPropInfoCompute, sizeof block, &block);
  }
}
