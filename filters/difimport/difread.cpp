#include "difread.h"

#include <host/hostdata.h>
#include <winplat/decimal.h>
#include <kelframe/filetext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

DifRoles::DifRoles(const DifOptions& o) : options(o) {
  for (int k = 0; k < kDifCommentRows; ++k)
    if (o.alCommentRows[k] != 0) comments.emplace_back(o.alCommentRows[k], k);
}

DifRole DifRoles::Of(LONG row, int* commentIndex) const {
  for (const auto& [commentRow, k] : comments)
    if (commentRow == row) {
      *commentIndex = k;
      return DifRole::Comment;
    }
  const DifOptions& o = options;
  if (o.lTitleRow != 0 && row == o.lTitleRow) return DifRole::Title;
  if (o.lAuthorRow != 0 && row == o.lAuthorRow) return DifRole::Author;
  if (o.lNamesRow != 0 && row == o.lNamesRow) return DifRole::Names;
  if (o.lCommentsRow != 0 && row == o.lCommentsRow) return DifRole::Comments;
  if (o.lUnitsRow != 0 && row == o.lUnitsRow) return DifRole::Units;
  return DifRole::Data;
}

std::string DifValueText(std::string_view typeLine, std::string_view valueLine) {
  if (DifBeginsWith(typeLine, "0")) return DifNumberText(typeLine);
  return kelframe::AnsiFromFileText(DifText(valueLine));
}

namespace {

constexpr size_t kJoinedMax = 71;

// The decimal reader out of line: the loop that calls it keeps its
// registers.
__attribute__((noinline)) std::from_chars_result ReadDecimal(const char* first, const char* last, double& value) {
  return winplat::ParseDecimal(first, last, value);
}  // the joined texts of title, author and comment rows

class TableReader {
 public:
  TableReader(DifLineReader& reader, const DifOptions& o, double gap, DifTable* table)
      : m_reader(reader), m_o(o), m_roles(o), m_gap(gap), m_t(*table) {}
  DifReadOutcome Run();

 private:
  DifPairEnd DataTuple(bool first);
  DifPairEnd OptionTuple(DifRole role, int commentIndex);
  DifSlot Convert(size_t column, char kind, std::string_view type, std::string_view value);
  DifTextRef Keep(std::string_view text);
  bool FastColumn(size_t column) const;
  std::uint32_t FastValues();

  DifLineReader& m_reader;
  const DifOptions& m_o;
  const DifRoles m_roles;
  const double m_gap;
  DifTable& m_t;
  size_t m_keep = 0;      // the values a data tuple keeps, once the first one is read
  size_t m_values = 0;    // the values of the tuple read last
  std::string_view m_type, m_value;
};

// A tuple shorter than the header's VECTORS count (some spreadsheet programs
// leave out empty trailing cells) does not lose the columns behind it: the
// column count is the larger of the first data tuple's and the VECTORS
// count, this bounded by the widest tuple of the file. Values beyond either
// count are passed over.
DifReadOutcome TableReader::Run() {
  long vectors = 0;
  switch (DifReadHeader(m_reader, &m_t.items, &vectors)) {
    case DifHeaderResult::NotDif:
      return DifReadOutcome::NotDif;
    case DifHeaderResult::EndOfFile:
      return DifReadOutcome::EndOfFile;
    case DifHeaderResult::Ok:
      break;
  }
  // The lines up to the first tuple (the DATA item's value) count as a
  // tuple's values would.
  long passed = 0;
  DifPairEnd e = DifSkipToTuple(m_reader, &passed);
  size_t widest = static_cast<size_t>(passed);
  bool defined = false;
  while (e == DifPairEnd::Bot) {
    ++m_t.tuples;
    if (m_t.tuples > 1 && !DifBeginsWith(m_value, "BOT")) m_t.damagedTuples.push_back(m_t.tuples);
    int commentIndex = 0;
    const DifRole role = m_roles.Of(m_t.tuples, &commentIndex);
    if (role == DifRole::Data) {
      ++m_t.dataRows;
      e = DataTuple(!defined);
      if (!defined) m_keep = std::max(m_t.kinds.size(), static_cast<size_t>(vectors));
      defined = true;
    } else {
      e = OptionTuple(role, commentIndex);
    }
    widest = std::max(widest, m_values);
  }
  if (e == DifPairEnd::EndOfFile) return DifReadOutcome::EndOfFile;
  const size_t more = std::min(static_cast<size_t>(vectors), widest);
  if (m_t.kinds.size() < more) m_t.kinds.resize(more, 'n');
  if (m_t.counted.size() < m_t.kinds.size()) m_t.counted.resize(m_t.kinds.size(), 0);
  if (m_t.unkept.size() < m_t.kinds.size()) m_t.unkept.resize(m_t.kinds.size(), 0);
  return DifReadOutcome::Ok;
}

// The first data tuple gives the column kinds: a text where the type is
// text, else numeric, so that a column of another type than number or text
// owns a channel as well; the date column is numeric.
DifPairEnd TableReader::DataTuple(bool first) {
  std::uint32_t kept = 0;
  m_values = 0;
  DifPairEnd e;
  for (;;) {
    if (!first) kept += FastValues();
    e = DifReadPair(m_reader, m_type, m_value);
    if (e != DifPairEnd::Value) break;
    const size_t j = m_values++;
    if (first) {
      const bool text = static_cast<LONG>(j + 1) != m_o.lDateColumn && DifBeginsWith(m_type, "1");
      m_t.kinds.push_back(text ? 't' : 'n');
    } else if (j >= m_keep) {
      continue;
    }
    const char kind = j < m_t.kinds.size() ? m_t.kinds[j] : 'n';
    m_t.slots.Append(Convert(j, kind, m_type, m_value));
    ++kept;
  }
  m_t.lengths.Append(kept);
  return e;
}

// A column whose values FastNumber may read: numeric, not the date column.
bool TableReader::FastColumn(size_t column) const {
  return (column >= m_t.kinds.size() || m_t.kinds[column] == 'n') && static_cast<LONG>(column + 1) != m_o.lDateColumn;
}

// The common values of numeric columns, taken straight from the bytes read
// ahead while they come one after another: the type line "0,<number>",
// the number read wholly and beginning as DifNumberWhole reads it with the
// decimal reader, and the value line "V". Anything else (or a value not
// wholly read ahead) is left to the line reader, so a value comes out the
// same either way. Answers the values kept.
std::uint32_t TableReader::FastValues() {
  const std::string_view pending = m_reader.Pending();
  const char* const start = pending.data();
  const char* const end = start + pending.size();
  const char* p = start;
  size_t j = m_values;
  std::uint32_t kept = 0;
  while (j < m_keep && FastColumn(j) && end - p >= 6 && p[0] == '0' && p[1] == ',') {
    const char c = p[2];
    if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) break;
    const char* nl = static_cast<const char*>(std::memchr(p + 2, '\n', static_cast<size_t>(end - p - 2)));
    if (nl == nullptr) break;
    const char* typeEnd = nl[-1] == '\r' ? nl - 1 : nl;
    if (static_cast<size_t>(typeEnd - p) > DifLineReader::kDifMaxLine) break;
    const char* v = nl + 1;
    const char* next;  // behind "V" and its line end
    if (end - v >= 2 && v[0] == 'V' && v[1] == '\n')
      next = v + 2;
    else if (end - v >= 3 && v[0] == 'V' && v[1] == '\r' && v[2] == '\n')
      next = v + 3;
    else
      break;
    double number;
    const std::from_chars_result r = ReadDecimal(p + 2, typeEnd, number);
    if (r.ec != std::errc() || r.ptr != typeEnd) break;
    DifSlot slot;
    if (std::fabs(number) >= 1e308 || std::isnan(number)) {
      slot.number = m_gap;
    } else {
      slot.number = number;
      if (m_t.counted.size() <= j) m_t.counted.resize(j + 1, 0);
      ++m_t.counted[j];
    }
    m_t.slots.Append(slot);
    ++kept;
    ++j;
    p = next;
  }
  m_reader.Consume(static_cast<size_t>(p - start), 2 * static_cast<long>(kept));
  m_values = j;
  return kept;
}

DifPairEnd TableReader::OptionTuple(DifRole role, int commentIndex) {
  DifOptionRow row;
  row.role = role;
  row.commentIndex = commentIndex;
  m_values = 0;
  const bool joined = role == DifRole::Comment || role == DifRole::Title || role == DifRole::Author;
  const size_t cut = role == DifRole::Comments || joined ? kJoinedMax : 15;
  DifPairEnd e;
  while ((e = DifReadPair(m_reader, m_type, m_value)) == DifPairEnd::Value) {
    ++m_values;
    // A joined text that is full takes nothing more.
    if (joined && row.texts.size() >= kJoinedMax) continue;
    const std::string text = DifValueText(m_type, m_value);
    row.texts.append(text, 0, cut);
    row.ends.push_back(static_cast<std::uint32_t>(row.texts.size()));
  }
  m_t.optionRows.push_back(std::move(row));
  m_t.lengths.Append(0);
  return e;
}

DifTextRef TableReader::Keep(std::string_view text) {
  if (text.size() >= kDifNoText - m_t.texts.size()) throw std::bad_alloc();
  const DifTextRef ref{static_cast<std::uint32_t>(m_t.texts.size()), static_cast<std::uint32_t>(text.size())};
  m_t.texts.append(text);
  return ref;
}

// The value as the column keeps it; counted when it counts.
DifSlot TableReader::Convert(size_t column, char kind, std::string_view type, std::string_view value) {
  const bool dateColumn = static_cast<LONG>(column + 1) == m_o.lDateColumn;
  double v = m_gap;
  bool counts = false;
  bool unkept = false;     // a value the column cannot keep
  bool textValue = false;  // a text kept beside a numeric column's gap
  std::string text;        // what a text column keeps
  if (DifBeginsWith(type, "0")) {
    // "V" marks a valid number; TRUE and FALSE a logical value, whose
    // number (1 or 0) stands in the type line as well.
    double logical = 0;
    if (DifBeginsWith(value, "V") || DifLogicalWord(value, &logical)) {
      if (dateColumn) {
        DateTimeParse(m_o.szPicture, DifNumberText(type).c_str(), &v);
        counts = v != m_gap;
        unkept = !counts;
      } else if (kind == 't') {
        // A number in a text column is kept as its text.
        text = DifNumberText(type);
        counts = true;
      } else if (DifNumberWhole(type, &v) || DifLogicalWhole(type, &v)) {
        counts = true;
      } else {
        // Not a number as a whole (a date written as "0,2024-01-15"): a
        // gap rather than its leading digits.
        v = m_gap;
        unkept = true;
      }
    }
  } else if (dateColumn) {
    const std::string t = DifText(value).substr(0, 50);
    DateTimeParse(m_o.szPicture, t.c_str(), &v);
    counts = v != m_gap;
    unkept = !counts;
  } else {
    // A text: a text column's value, or a text value of a numeric column's
    // row whose number is the gap. An empty text among numbers is the
    // spreadsheet programs' empty cell: a gap, as a missing value is.
    text = DifText(value);
    textValue = kind != 't' && !text.empty();
    counts = kind == 't' || textValue;
  }
  if (std::fabs(v) >= 1e308 || std::isnan(v)) {
    v = m_gap;
    if (kind != 't' && !textValue) counts = false;
  }
  if (m_t.counted.size() <= column) m_t.counted.resize(column + 1, 0);
  if (m_t.unkept.size() <= column) m_t.unkept.resize(column + 1, 0);
  if (counts) ++m_t.counted[column];
  if (unkept) ++m_t.unkept[column];
  DifSlot slot;
  if (kind == 't') {
    slot.text = counts ? Keep(text) : DifTextRef{0, kDifNoText};
  } else {
    slot.number = counts && !textValue ? v : m_gap;
    if (textValue) m_t.numericTexts.emplace_back(m_t.slots.Size(), Keep(text));
  }
  return slot;
}

}  // namespace

DifReadOutcome DifReadTable(DifLineReader& reader, const DifOptions& o, double gap, DifTable* table) {
  TableReader r(reader, o, gap, table);
  return r.Run();
}
