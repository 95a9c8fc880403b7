// DIFImport: a DIF table into host channels, one per column, with the rows
// the options name taken as channel names, comments, units and data-set
// texts; or, with reduced loading, condensed interval by interval.
#include "difimport.h"

#include <host/hostdata.h>
#include <host/hostmsg.h>
#include <host/hostplug.h>
#include <kelframe/frame.h>
#include <kelframe/helpers.h>
#include <kelframe/msgsession.h>
#include <kelframe/stringqbx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "difformat.h"
#include "difread.h"
#include "difreduce.h"

const kelframe::KelExplConfig g_difConfig = {
    "difimport.ATD", "difimport", kDifOwnFile, kelframe::kMakerWebAddress, kDifFileDriverFlags,
};

DifReducedSettings g_difReduced;

// ---------------------------------------------------------------------------

DifMessages DifMessages::Current() {
  DifMessages m;
  m.language = hMsgrGet();
  m.handle = kelframe::KelExplMessageHandle(kelframe::KelExplInstanceGet(kDifOwnFile), m.language);
  return m;
}

void DifMessages::Error(LONG group, WORD number, const char* text) const {
  kelframe::MessageModuleError(language, handle + group, number, text);
}

void DifMessages::Info(LONG group, WORD number, const char* text) const {
  MsgrInfoExt(language, handle + group, number, text, 0);
}

std::string DifMessages::Text(LONG group, LONG entry) const {
  char buffer[1024] = {};
  if (handle != 0) nMsgrTextRead(language, handle + group, entry, -1, buffer, sizeof(buffer));
  return buffer;
}

LONG DifLongGet(const char* name, LONG row) {
  LONG value = 0;
  kelframe::KelExplVariableGet(kDifOwnFile, name, row, 0, &value);
  return value;
}

void DifLongSet(const char* name, LONG value, LONG row) { kelframe::KelExplVariableSet(kDifOwnFile, name, row, 0, &value); }

// ---------------------------------------------------------------------------

namespace {

DifOptions ReadOptions() {
  DifOptions o;
  for (int k = 0; k < kDifCommentRows; ++k) {
    o.alCommentRows[k] = DifLongGet("DifAllCome", k + 1);
    if (o.alCommentRows[k] != 0) ++o.lNumCommentRows;
  }
  o.lTitleRow = DifLongGet("DifIdentify");
  o.lAuthorRow = DifLongGet("DifAuthor");
  o.lNamesRow = DifLongGet("DifChanelN");
  o.lCommentsRow = DifLongGet("DifChanelC");
  o.lUnitsRow = DifLongGet("DifUnits");
  o.lDateColumn = DifLongGet("DifColumnTD");
  char picture[256] = {};
  kelframe::KelExplVariableGet(kDifOwnFile, "DifTDFormat", 0, 0, picture);
  KelStrCopy(o.szPicture, picture);
  return o;
}

// Joins texts into at most 71 characters.
void AppendBounded(std::string& joined, std::string_view text) {
  constexpr size_t kMax = 71;
  if (joined.size() < kMax) joined.append(text, 0, kMax - joined.size());
}

struct Column {
  char kind = 'n';  // 'n' numeric, 't' text
  TStatistics stats{};
  TChnHeader header{};
};

void FillDataSetHeader(TDataSetHeader* h, const DifOptions& o, const std::string& title, const std::string& author,
                       const std::vector<std::string>& comments, double gap) {
  std::memset(h, 0, sizeof(*h));
  h->lSize = sizeof(TDataSetHeader);
  KelStrCopy(h->szTitle, title.c_str());
  KelStrCopy(h->szAuthor, author.c_str());
  SYSTEMTIME now{};
  GetLocalTime(&now);
  QbxSprintf(h->szDate, sizeof(h->szDate), "%2.2ld.%2.2ld.%4.4ld", static_cast<long>(now.wDay),
             static_cast<long>(now.wMonth), static_cast<long>(now.wYear));
  QbxSprintf(h->szTime, sizeof(h->szTime), "%2.2ld:%2.2ld:%2.2ld", static_cast<long>(now.wHour),
             static_cast<long>(now.wMinute), static_cast<long>(now.wSecond));
  for (int k = 0; k < kDataSetCommentLines; ++k) KelStrCopy(h->aszComment[k], comments[static_cast<size_t>(k)].c_str());
  KelStrCopy(h->szDateFormat, o.szPicture);
  h->dGapValue = gap;
  h->lReserved7655 = 0;
}

class Import {
 public:
  explicit Import(const char* path) : m_path(path != nullptr ? path : "") {}
  void Run();

 private:
  bool CreateChannels();
  void ApplyHeaderItems();
  void ApplyOptionRow(const DifOptionRow& row);
  void DataSection();
  void DataTuple(DifChunks<DifSlot>::Cursor& slots, size_t kept);
  void Complete();
  void Error(WORD number, bool withName) { m_msgs.Error(kDifGroupImport, number, withName ? m_path.c_str() : nullptr); }

  std::string m_path;
  DifMessages m_msgs;
  DifLineReader m_reader;
  DifOptions m_o;
  double m_gap = 0;
  DifTable m_table;
  std::vector<Column> m_columns;
  LONG m_firstChannel = 0;
  LONG m_dataRow = 0;
  size_t m_slot = 0;      // the slots of the data rows read so far
  size_t m_nextText = 0;  // the next of the table's numeric-column texts
  bool m_labelSeen = false;
  bool m_reduced = false;
  std::string m_title, m_author;
  std::vector<std::string> m_comments = std::vector<std::string>(kDataSetCommentLines);
};

void Import::Run() {
  m_msgs = DifMessages::Current();
  NoValueGet(&m_gap);
  if (!m_reader.Open(m_path.c_str())) {
    Error(kDifMsgOpen, !m_path.empty());
    return;
  }
  if (DifLongGet("NoDifDialog") != 0) {
    // The options dialog was cancelled: nothing is loaded, and the user
    // learns why.
    m_msgs.Info(kDifGroupImport, kDifMsgCancelled, m_path.c_str());
    return;
  }
  m_o = ReadOptions();
  // The whole table is read first: its column count is known only at its
  // end.
  switch (DifReadTable(m_reader, m_o, m_gap, &m_table)) {
    case DifReadOutcome::NotDif:
      return Error(kDifMsgNotDif, true);
    case DifReadOutcome::EndOfFile:
      return Error(kDifMsgEnd, true);
    case DifReadOutcome::Ok:
      break;
  }
  m_reader.Close();
  const LONG columns = static_cast<LONG>(m_table.kinds.size());
  m_columns.resize(m_table.kinds.size());
  for (size_t j = 0; j < m_columns.size(); ++j) {
    m_columns[j].kind = m_table.kinds[j];
    m_columns[j].stats.lSize = kStatisticsSize;
    StatisticsInit(&m_columns[j].stats);
  }
  m_reduced = g_difReduced.lReduced != 0;
  if (m_reduced) {
    ReducSelectionResize(columns);
    ReducSetUpAll(m_path, columns, m_table.dataRows, g_difReduced.lStart, g_difReduced.lEnd, g_difReduced.lWidth);
    const std::vector<LONG>& selection = ReducSelection();
    for (LONG i = 1; i <= columns; ++i) {
      const LONG bits = selection[static_cast<size_t>(i - 1)];
      ReducConfigure(i, (bits & eReducMaximum) != 0, (bits & eReducMinimum) != 0, (bits & eReducFirst) != 0,
                     (bits & eReducMean) != 0);
    }
    // The header items are passed over: the reduced outputs carry their own
    // names.
  } else {
    if (!CreateChannels()) return;
    ApplyHeaderItems();
  }
  for (const DifOptionRow& row : m_table.optionRows) ApplyOptionRow(row);
  DataSection();
}

bool Import::CreateChannels() {
  const std::string base = m_msgs.Text(kDifGroupImport, kDifEntryBaseName);
  std::string comment = m_msgs.Text(kDifGroupImport, kDifEntryComment) + m_path;
  if (comment.size() > 71) comment.resize(71);
  char baseField[17];
  KelStrCopy(baseField, base.c_str());
  const LONG rows = m_table.dataRows;
  LONG previous = 0;
  LONG created = 0;
  bool ok = !m_columns.empty();
  for (size_t j = 0; j < m_columns.size() && ok; ++j) {
    LONG result;
    if (m_columns[j].kind == 't')
      result = lChnTextCreate(u"Text", rows, 1, previous);
    else
      result = lChnCreate(baseField, rows, 1, previous);
    if (j == 0) m_firstChannel = result;
    // The columns own consecutive channels from the first on.
    if (result < 1 || result != m_firstChannel + static_cast<LONG>(j)) {
      ok = false;
      if (result >= 1) ChnDelete(result);
      break;
    }
    previous = result;
    ++created;
  }
  if (!ok) {
    for (LONG c = created - 1; c >= 0; --c) ChnDelete(m_firstChannel + c);
    Error(kDifMsgChannels, true);
    return false;
  }
  for (size_t j = 0; j < m_columns.size(); ++j) {
    CStringQbx name(base.c_str());
    name.Pad(7);
    name.WriteLongAt(7, 1, static_cast<LONG>(j + 1));
    name.Replace(' ', '_');
    TChnHeader& h = m_columns[j].header;
    h.lSize = kChnHeaderSize;
    KelStrCopy(h.szName, name.Left(15));
    KelStrCopy(h.szComment, comment.c_str());
    KelStrCopy(h.szUnit, " ");
    const LONG channel = m_firstChannel + static_cast<LONG>(j);
    ChnHeaderSet(channel, &h);
    TValueCount count{rows, rows};
    ChnPropertyAccess(channel, eChnPropValueCountSet, sizeof(count), &count);
    const LONG one = 1;
    PropertySet(ePropChnImported, channel, 0, &one);
  }
  return true;
}

void Import::ApplyHeaderItems() {
  for (const DifHeaderItem& item : m_table.items) {
    // Column numbers outside the table are ignored.
    if (item.column < 1 || item.column > static_cast<long>(m_columns.size())) continue;
    const std::string ansi = kelframe::AnsiFromFileText(item.text);
    const std::string text = ansi.empty() ? std::string(" ") : ansi.substr(0, 16);
    TChnHeader& h = m_columns[static_cast<size_t>(item.column - 1)].header;
    if (item.isLabel) {
      KelStrCopy(h.szName, text.c_str());
      m_labelSeen = true;
    } else {
      KelStrCopy(h.szUnit, text.c_str());
    }
    ChnHeaderSet(m_firstChannel + static_cast<LONG>(item.column - 1), &h);
  }
}

// The texts of a row with a role, as far as the table has columns: channel
// names (unless LABEL items named them), comments and units, or the joined
// texts of the data-set header.
void Import::ApplyOptionRow(const DifOptionRow& row) {
  const size_t n = std::min(row.Count(), m_columns.size());
  std::string joined;
  for (size_t j = 0; j < n; ++j) {
    const std::string text(row.Text(j));
    TChnHeader& h = m_columns[j].header;
    const LONG channel = m_firstChannel + static_cast<LONG>(j);
    switch (row.role) {
      case DifRole::Names:
        if (!m_labelSeen && !m_reduced) {
          KelStrCopy(h.szName, text.c_str());
          ChnHeaderSet(channel, &h);
        }
        break;
      case DifRole::Comments:
        if (!m_reduced) {
          KelStrCopy(h.szComment, text.c_str());
          ChnHeaderSet(channel, &h);
        }
        break;
      case DifRole::Units:
        if (!m_reduced) {
          KelStrCopy(h.szUnit, text.c_str());
          ChnHeaderSet(channel, &h);
        }
        break;
      case DifRole::Comment:
      case DifRole::Title:
      case DifRole::Author:
        AppendBounded(joined, text);
        break;
      case DifRole::Data:
        break;
    }
  }
  if (row.role == DifRole::Comment) m_comments[static_cast<size_t>(row.commentIndex)] = joined;
  if (row.role == DifRole::Title) m_title = joined;
  if (row.role == DifRole::Author) m_author = joined;
}

// One data row into the channels (or the reducers): the values it kept,
// then gaps for the columns a short tuple leaves out; a text column's
// statistics see the gap, the reducers take a gap for a text.
void Import::DataTuple(DifChunks<DifSlot>::Cursor& slots, size_t kept) {
  ++m_dataRow;
  const size_t columns = m_columns.size();
  const size_t present = std::min(kept, columns);
  const size_t firstSlot = m_slot;
  m_slot += kept;
  if (m_reduced) {
    // The reducers take a text as the gap marker its slot holds.
    for (size_t j = 0; j < columns; ++j) {
      const double v = j < present && m_columns[j].kind != 't' ? slots.Next().number : m_gap;
      if (j < present && m_columns[j].kind == 't') slots.Next();
      ReducSelect(static_cast<LONG>(j) + 1);
      ReducAdd(v);
    }
    slots.Skip(kept - present);
    return;
  }
  const auto& numericTexts = m_table.numericTexts;
  for (size_t j = 0; j < present; ++j) {
    const DifSlot& slot = slots.Next();
    Column& c = m_columns[j];
    const LONG channel = m_firstChannel + static_cast<LONG>(j);
    if (c.kind != 't') {
      // A text among the numbers goes in as the row's text value first.
      const size_t at = firstSlot + j;
      while (m_nextText < numericTexts.size() && numericTexts[m_nextText].first < at) ++m_nextText;
      if (m_nextText < numericTexts.size() && numericTexts[m_nextText].first == at) {
        const DifTextRef ref = numericTexts[m_nextText++].second;
        const std::u16string wide =
            kelframe::WideFromFileText(std::string_view(m_table.texts).substr(ref.offset, ref.length));
        ChnTextValueSet(channel, m_dataRow, reinterpret_cast<const WCHAR*>(wide.c_str()));
      }
      ChnValueSet(channel, m_dataRow, slot.number);
      StatisticsAdd(slot.number, &c.stats);
      continue;
    }
    if (slot.text.length != kDifNoText) {
      const std::u16string wide =
          kelframe::WideFromFileText(std::string_view(m_table.texts).substr(slot.text.offset, slot.text.length));
      ChnTextValueSet(channel, m_dataRow, reinterpret_cast<const WCHAR*>(wide.c_str()));
    }
    StatisticsAdd(m_gap, &c.stats);
  }
  slots.Skip(kept - present);
  for (size_t j = present; j < columns; ++j) {
    Column& c = m_columns[j];
    if (c.kind != 't') ChnValueSet(m_firstChannel + static_cast<LONG>(j), m_dataRow, m_gap);
    StatisticsAdd(m_gap, &c.stats);
  }
}

void Import::DataSection() {
  KelProgressStart();
  m_msgs.Info(kDifGroupImport, kDifMsgReading, "");
  const DifRoles roles(m_o);
  const LONG tuples = m_table.tuples;
  DifChunks<std::uint32_t>::Cursor lengths(m_table.lengths);
  DifChunks<DifSlot>::Cursor slots(m_table.slots);
  for (LONG t = 0; t < tuples; ++t) {
    const LONG percent = static_cast<LONG>(static_cast<long long>(t) * 100 / tuples);
    if (percent % 5 == 0) KelProgressSet(percent);
    const size_t kept = lengths.Next();
    int commentIndex = 0;
    if (roles.Of(t + 1, &commentIndex) == DifRole::Data) DataTuple(slots, kept);
  }
  KelProgressEnd();
  Complete();
}

void Import::Complete() {
  if (m_reduced) {
    ReducFinishAll();
    return;
  }
  for (size_t j = 0; j < m_columns.size(); ++j)
    ChnStatisticsSet(m_firstChannel + static_cast<LONG>(j), &m_columns[j].stats);
  // A column whose values were all of a kind its channel cannot keep (dates
  // written as texts, outside the date column) goes with a word, so that
  // the user can name it as the date column.
  for (size_t j = 0; j < m_columns.size(); ++j)
    if (m_table.counted[j] == 0 && m_table.unkept[j] != 0) {
      const std::string name = m_columns[j].header.szName;
      m_msgs.Info(kDifGroupImport, kDifMsgColumnUnkept, name.c_str());
    }
  for (LONG tuple : m_table.damagedTuples) {
    const std::string where = m_path + " (Zeile " + std::to_string(tuple) + ")";
    m_msgs.Info(kDifGroupImport, kDifMsgDamagedBot, where.c_str());
  }
  for (size_t j = m_columns.size(); j-- > 0;)
    if (m_table.counted[j] == 0) ChnDelete(m_firstChannel + static_cast<LONG>(j));
  auto header = std::make_unique<TDataSetHeader>();
  FillDataSetHeader(header.get(), m_o, m_title, m_author, m_comments, m_gap);
  DataSetHeaderSet(header.get());
}

}  // namespace

void DifReportNoMemory(const char* path) {
  KelProgressEnd();
  DifMessages::Current().Error(kDifGroupImport, kDifMsgNoMemory, path != nullptr && path[0] != '\0' ? path : nullptr);
}

void DifRunImport(const char* path) {
  Import import(path);
  import.Run();
}
