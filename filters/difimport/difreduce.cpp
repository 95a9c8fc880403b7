/*
 * Condenses each data column of a DIF table to one value per interval of rows and writes the
 * results into newly created channels. ReducSetUpAll makes one reducer per column and fixes its
 * row range, ReducConfigure picks the outputs and creates their channels, then ReducSelect and
 * ReducAdd feed one column's values row by row. Names, comments, statistics and value counts reach
 * the channels only in Finish, so ReducFinishAll must come last. The message module, the gap
 * marker and the data-set header are shared by all reducers until ReducFinishAll resets them.
 */
#include "difreduce.h"

#include <host/hostdata.h>
#include <host/hostmsg.h>
#include <kelframe/helpers.h>

#include <cmath>
#include <cstring>

#include "difimport.h"

namespace {

// Shared by the reducers of one import: read by the first that needs them,
// forgotten when the reducers are released.
struct ReducShared {
  bool messagesRead = false;
  DifMessages messages;
  bool gapRead = false;
  double gap = 0;
  bool headerWritten = false;
};
ReducShared g_shared;

// Column n sits at index n - 1.
std::vector<TReduziertesLaden> g_reducers;
LONG g_selected = 0;  // index into g_reducers, -1 none
std::vector<LONG> g_selection;

const DifMessages& Messages() {
  if (!g_shared.messagesRead) {
    g_shared.messages = DifMessages::Current();
    g_shared.messagesRead = true;
  }
  return g_shared.messages;
}

double Gap() {
  if (!g_shared.gapRead) {
    NoValueGet(&g_shared.gap);
    g_shared.gapRead = true;
    DebugMessage("dNoValueT    = %e\n", g_shared.gap);
  }
  return g_shared.gap;
}

// The data-set header of a reduced load, written once per import.
void WriteDataSetHeader() {
  if (g_shared.headerWritten) return;
  // The reducers of one import each call this from SetUp; the first one with rows to load writes
  // the header, the others return above.
  g_shared.headerWritten = true;
  auto* header = new TDataSetHeader{};
  header->lSize = sizeof(TDataSetHeader);
  const std::string title = Messages().Text(kelframe::kExplGroupDll, 1);
  KelStrCopy(header->szTitle, 73, title.substr(0, 72).c_str());
  SYSTEMTIME now{};
  GetLocalTime(&now);
  QbxSprintf(header->szDate, sizeof(header->szDate), "%2.2d/%2.2d/%2.2d", now.wMonth, now.wDay, now.wYear % 100);
  QbxSprintf(header->szTime, sizeof(header->szTime), "%2.2d:%2.2d:%2.2d", now.wHour, now.wMinute, now.wSecond);
  header->dGapValue = Gap();
  header->lReserved7655 = 0;
  DataSetHeaderSet(header);
  delete header;
}

// The part behind the last backslash, slash or colon, so "C:data.dif" gives "data.dif" as well.
std::string FileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Compares up to rounding. Two NaNs are equal, as are +0 and -0, and so are two values no larger
// than 1e-300 of the same class. Otherwise the difference may reach 2.220446e-16 of the larger
// magnitude: at 1.5 that is about 3.3e-16, so the next double up (2.2e-16 away) still matches and
// the one after it does not.
bool ReducIsEqual(double a, double b) {
  const int ca = std::fpclassify(a);
  const int cb = std::fpclassify(b);
  if (ca != cb) return false;
  if (ca == FP_ZERO || ca == FP_INFINITE || ca == FP_NAN) return true;
  if (a == b) return true;
  const double larger = std::fmax(std::fabs(a), std::fabs(b));
  if (larger <= 1e-300) return true;
  return std::fabs(a - b) <= larger * 2.220446e-16;
}

LONG TReduziertesLaden::SetUp(const std::string& path, LONG column, LONG dataRows, LONG begin, LONG end, LONG width,
                              LONG reference) {
  m_column = column;
  m_width = width >= 1 ? width : 1;
  m_full = m_width == 1;
  m_dataRows = dataRows;
  m_reference = reference;
  m_begin = begin;
  m_end = end;
  m_path = path;
  m_fileName = FileNameOf(path);
  // Compared unsigned, a negative begin becomes a huge number and ends here too, as a range
  // without rows does. Configure then refuses the reducer and no channel is created.
  if (static_cast<ULONG>(m_begin) > static_cast<ULONG>(m_end) ||
      static_cast<ULONG>(m_begin) > static_cast<ULONG>(m_dataRows)) {
    m_state = eReducNothing;
    return 1;
  }
  // Planned with the end as given; the outputs are created for this many
  // intervals and never take more.
  const long long span = static_cast<long long>(m_end) - m_begin + 1;
  // Rounded up: rows 11 to 100 with width 20 give (90 + 19) / 20 = 5. The sum is formed in long
  // long because a very large end plus the width would overflow a LONG.
  m_intervals = static_cast<LONG>((span + m_width - 1) / m_width);
  m_limit = m_intervals;
  if (m_dataRows < m_end) m_end = m_dataRows;
  Gap();
  WriteDataSetHeader();
  DebugMessage("F i l e - I m p o r t -------------------------------------\n");
  return 0;
}

// Works once per reducer, after SetUp. Answers 0 only when the channels exist and Add may be
// called; every refusal answers 1 and leaves Finish without effect.
LONG TReduziertesLaden::Configure(bool maximum, bool minimum, bool first, bool mean) {
  if (m_state != eReducNew) return 1;  // nothing to do, or configured before
  const bool flags[kReducOutputs] = {maximum, minimum, first, mean};
  LONG set = 0;
  for (bool f : flags) set += f ? 1 : 0;
  if (set == 0) {
    m_state = eReducNothing;
    m_configured = eReducNoOutput;
    return 1;
  }
  const DifMessages& msgs = Messages();
  std::vector<std::string> comments;
  if (m_full) {
    // One output, whatever is selected.
    m_outputs = 1;
    for (int k = 0; k < kReducOutputs; ++k) m_flags[k] = flags[k];
    // The literal is split because the b and e after \xDC are hex digits and would be read as part
    // of the escape.
    comments.push_back(m_fileName + ", vollst\xE4ndige \xDC" "bertragung");
  } else {
    m_outputs = 0;
    for (int k = 0; k < kReducOutputs; ++k) {
      m_flags[k] = flags[k];
      if (!flags[k]) continue;
      ++m_outputs;
      // Entries 1 to 4 must stand in the order of flags, which is also the order of results in
      // Add.
      comments.push_back(m_fileName + ", " + msgs.Text(kDifGroupReduced, k + 1));
    }
  }
  const std::string name = msgs.Text(kDifGroupReduced, kDifEntryReducName) + std::to_string(m_column);
  m_headers.assign(static_cast<size_t>(m_outputs), TChnHeader{});
  for (LONG k = 0; k < m_outputs; ++k) {
    TChnHeader& h = m_headers[static_cast<size_t>(k)];
    h.lSize = kChnHeaderSize;
    KelStrCopy(h.szName, 16, name.c_str());
    KelStrCopy(h.szComment, 73, comments[static_cast<size_t>(k)].c_str());
    KelStrCopy(h.szUnit, " ");
  }
  // The outputs take consecutive channel numbers from the one answered here; Output and Finish
  // rely on that.
  const LONG first_ = lChnCreate(" ", m_intervals, m_outputs, m_reference);
  if (first_ <= 0) {
    msgs.Error(kDifGroupReduced, kDifMsgReducChannels, nullptr);
    m_state = eReducFailed;
    return 1;
  }
  m_firstChannel = first_;
  m_stats.assign(static_cast<size_t>(m_outputs), TStatistics{});
  for (TStatistics& s : m_stats) {
    s.lSize = kStatisticsSize;
    StatisticsInit(&s);
  }
  m_configured = eReducConfigured;
  m_state = eReducReady;
  return 0;
}

// k counts the selected outputs, not the flags: with only minimum and mean chosen, the mean is k =
// 1. m_written must be raised before the call, since it is the row written, from 1.
void TReduziertesLaden::Output(int k, double value) {
  StatisticsAdd(value, &m_stats[static_cast<size_t>(k)]);
  ChnValueSet(m_firstChannel + k, m_written, value);
}

// Must be called for every data row, gaps included, because m_rows finds the range by counting
// calls.
LONG TReduziertesLaden::Add(double value) {
  if (m_state != eReducReady) return 1;
  ++m_rows;
  m_current = value;
  if (m_rows < m_begin) return 0;
  if (m_rows > m_end) {
    m_state = eReducPastEnd;
    Finish();
    return 0;
  }
  if (m_written >= m_limit) {
    m_state = eReducFull;
    return 2;
  }
  const double gap = Gap();
  if (m_full) {
    ++m_written;
    Output(0, value);
  } else {
    // Gaps count towards the interval's rows but not towards its results. With width 4, the values
    // 2, gap, 6, 4 give maximum 6, minimum 2, first 2 and mean 12 / 3 = 4; an interval of gaps
    // alone gives the gap.
    ++m_inInterval;
    if (!ReducIsEqual(value, gap)) {
      ++m_valid;
      if (m_valid == 1) {
        m_first = m_minimum = m_maximum = value;
        m_sum = 0;
      }
      if (m_flags[0] && value > m_maximum) m_maximum = value;
      if (m_flags[1] && value < m_minimum) m_minimum = value;
      if (m_flags[3]) m_sum += value;
    }
    if (m_inInterval >= m_width) {
      ++m_written;
      const double results[kReducOutputs] = {m_maximum, m_minimum, m_first, m_valid > 0 ? m_sum / m_valid : gap};
      int k = 0;
      for (int f = 0; f < kReducOutputs; ++f) {
        if (!m_flags[f]) continue;
        Output(k++, m_valid > 0 ? results[f] : gap);
      }
      // Resetting the counters is enough: the next valid value starts the other fields anew.
      m_valid = 0;
      m_inInterval = 0;
    }
  }
  if (m_written < m_limit) return 0;
  m_state = eReducFull;
  Finish();
  return 0;
}

// May run twice, from Add at the end of the range and again from ReducFinishAll; it writes the
// same stored state each time.
LONG TReduziertesLaden::Finish() {
  if (m_configured != eReducConfigured) return 1;
  m_count.lCapacity = m_limit;
  m_count.lCount = m_written;
  for (LONG k = 0; k < m_outputs; ++k) {
    ChnStatisticsSet(m_firstChannel + k, &m_stats[static_cast<size_t>(k)]);
    ChnHeaderSet(m_firstChannel + k, &m_headers[static_cast<size_t>(k)]);
    TValueCount block = m_count;
    ChnPropertyAccess(m_firstChannel + k, eChnPropValueCountSet, sizeof(block), &block);
  }
  return 0;
}

// Changes only the stored headers, which exist after Configure; the channel gets the name at the
// next Finish.
void TReduziertesLaden::SetName(const char* name) {
  for (TChnHeader& h : m_headers) KelStrCopy(h.szName, 16, name);
}

LONG TReduziertesLaden::SetDateFlag(LONG flag) {
  if (flag != 0 && flag != 1) return 1;
  for (TChnHeader& h : m_headers) h.lDateFlag = flag;
  return 0;
}

// ---------------------------------------------------------------------------

std::vector<TReduziertesLaden>& ReducReducers() { return g_reducers; }

void ReducSetUpAll(const std::string& path, LONG columns, LONG dataRows, LONG start, LONG end, LONG width) {
  g_reducers.assign(columns > 0 ? static_cast<size_t>(columns) : 0, TReduziertesLaden{});
  g_selected = -1;
  for (LONG i = 0; i < columns; ++i)
    g_reducers[static_cast<size_t>(i)].SetUp(path, i + 1, dataRows, start, end, width, 0);
}

void ReducConfigure(LONG column, bool maximum, bool minimum, bool first, bool mean) {
  if (column < 1 || column > static_cast<LONG>(g_reducers.size())) return;
  g_reducers[static_cast<size_t>(column - 1)].Configure(maximum, minimum, first, mean);
}

// A column outside the table selects none, and ReducAdd then answers 1.
void ReducSelect(LONG column) {
  g_selected = (column >= 1 && column <= static_cast<LONG>(g_reducers.size())) ? column - 1 : -1;
}

LONG ReducAdd(double value) {
  if (g_selected < 0) return 1;
  return g_reducers[static_cast<size_t>(g_selected)].Add(value);
}

void ReducFinishSelected() {
  if (g_selected >= 0) g_reducers[static_cast<size_t>(g_selected)].Finish();
}

void ReducFinishAll() {
  for (TReduziertesLaden& r : g_reducers) r.Finish();
  g_reducers.clear();
  g_selected = -1;
  // Makes the next import read language and gap marker again and write its own header.
  g_shared = ReducShared{};
}

std::vector<LONG>& ReducSelection() { return g_selection; }

// Only grows: existing entries stay, new ones are 0.
void ReducSelectionResize(LONG columns) {
  if (columns < 0) columns = 0;
  if (static_cast<size_t>(columns) > g_selection.size()) g_selection.resize(static_cast<size_t>(columns), 0);
}
