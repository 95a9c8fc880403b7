#include "difformat.h"

#include <winplat/decimal.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kDifMaxCommentRows = 100;
}

bool DifLineReader::Next(std::string& line) {
  std::string_view view;
  if (m_reader.Next(&view) != kelframe::LineReader::eLINE) {
    line.clear();
    return false;
  }
  line.assign(view.data(), view.size());
  return true;
}

int DifLineReader::SkipTo(const char* first, const char* second, long* passed) {
  std::string_view line;
  long n = 0;
  while (m_reader.Next(&line) == kelframe::LineReader::eLINE) {
    if (passed != nullptr) *passed = n;
    if (DifBeginsWith(line, first)) return 1;
    if (DifBeginsWith(line, second)) return 2;
    ++n;
  }
  if (passed != nullptr) *passed = n;
  return 0;
}

std::string DifNumberText(std::string_view typeLine) {
  const size_t comma = typeLine.find(',');
  return comma == std::string_view::npos ? std::string() : std::string(typeLine.substr(comma + 1));
}

bool DifNumberWhole(std::string_view typeLine, double* value) {
  *value = 0.0;
  // Most type lines of numbers begin with "0,".
  const size_t comma =
      typeLine.size() > 1 && typeLine[1] == ',' && typeLine[0] != ',' ? size_t{1} : typeLine.find(',');
  if (comma == std::string_view::npos) return false;
  std::string_view text = typeLine.substr(comma + 1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  const char* p = text.data();
  const char* end = p + text.size();
  if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
    const std::from_chars_result r = winplat::ParseDecimal(p, end, *value);
    if (r.ec == std::errc() && r.ptr == end) return true;
  }
  // The other forms atof reads, a comma as the decimal point.
  std::string copy(text);
  for (char& c : copy)
    if (c == ',') c = '.';
  char* stop = nullptr;
  *value = _strtod_l(copy.c_str(), &stop, _get_c_numeric_locale());
  return stop != copy.c_str() && *stop == '\0';
}

bool DifLogicalWhole(std::string_view typeLine, double* value) {
  const size_t comma = typeLine.find(',');
  if (comma == std::string_view::npos) return false;
  std::string_view text = typeLine.substr(comma + 1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return DifLogicalWord(text, value);
}

bool DifLogicalWord(std::string_view text, double* value) {
  auto equalNoCase = [text](const char* word) {
    const size_t n = std::char_traits<char>::length(word);
    if (text.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
  };
  if (equalNoCase("TRUE")) *value = 1.0;
  else if (equalNoCase("FALSE")) *value = 0.0;
  else return false;
  return true;
}

std::string DifText(std::string_view valueLine) {
  size_t begin = 0;
  size_t end = valueLine.size();
  if (end > 0 && valueLine[0] == '"') begin = 1;
  if (end > begin && valueLine[end - 1] == '"') --end;
  // Inside the quotes a doubled quote stands for one.
  std::string text;
  text.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    text += valueLine[i];
    if (valueLine[i] == '"' && i + 1 < end && valueLine[i + 1] == '"') ++i;
  }
  return text;
}

long DifColumnNumber(const std::string& line) { return std::strtol(line.c_str(), nullptr, 10); }

DifPairEnd DifReadPair(DifLineReader& reader, std::string_view& typeLine, std::string_view& valueLine) {
  if (!reader.NextPair(typeLine, valueLine)) return DifPairEnd::EndOfFile;
  if (DifBeginsWith(valueLine, "BOT")) return DifPairEnd::Bot;
  if (DifBeginsWith(valueLine, "EOD")) return DifPairEnd::Eod;
  // Type -1 is a directive and never a value: one whose word is damaged
  // begins a tuple, as BOT, so that the row it begins is not lost.
  if (DifBeginsWith(typeLine, "-1,")) return DifPairEnd::Bot;
  return DifPairEnd::Value;
}

DifPairEnd DifSkipToTuple(DifLineReader& reader, long* values) {
  long passed = 0;
  const int found = reader.SkipTo("BOT", "EOD", &passed);
  // The lines passed are two per value and the type line of the special
  // value that ends them.
  if (values != nullptr) *values = passed / 2;
  switch (found) {
    case 1:
      return DifPairEnd::Bot;
    case 2:
      return DifPairEnd::Eod;
    default:
      return DifPairEnd::EndOfFile;
  }
}

DifHeaderResult DifReadHeader(DifLineReader& reader, std::vector<DifHeaderItem>* items, long* vectorCount) {
  if (items != nullptr) items->clear();
  if (vectorCount != nullptr) *vectorCount = 0;
  bool vectors = false;
  bool tuples = false;
  std::string line;
  while (reader.Next(line)) {
    if (DifBeginsWith(line, "DATA")) return vectors && tuples ? DifHeaderResult::Ok : DifHeaderResult::NotDif;
    if (DifBeginsWith(line, "VECTORS")) {
      vectors = true;
      // Its number line "0,<count>" follows.
      if (!reader.Next(line)) break;
      if (vectorCount != nullptr) *vectorCount = std::max(0L, std::strtol(DifNumberText(line).c_str(), nullptr, 10));
      continue;
    }
    if (DifBeginsWith(line, "TUPLES")) tuples = true;
    const bool label = DifBeginsWith(line, "LABEL");
    if (label || DifBeginsWith(line, "UNITS")) {
      DifHeaderItem item;
      item.isLabel = label;
      if (!reader.Next(line)) return DifHeaderResult::EndOfFile;
      item.column = DifColumnNumber(line);
      if (!reader.Next(line)) return DifHeaderResult::EndOfFile;
      item.text = DifText(line);
      if (items != nullptr) items->push_back(std::move(item));
    }
  }
  // The file ended inside the header: a cut DIF file, or no DIF file at all.
  return vectors && tuples ? DifHeaderResult::EndOfFile : DifHeaderResult::NotDif;
}

std::vector<LONG> DifParseCommentList(const char* text) {
  std::vector<LONG> rows;
  if (text == nullptr) return rows;
  const std::string s = text;
  const size_t n = s.size();
  size_t pos = 0;
  bool inRange = false;
  LONG rangeStart = 0;
  auto append = [&](LONG row) {
    if (rows.size() < kDifMaxCommentRows) rows.push_back(row);
  };
  while (pos < n && rows.size() < kDifMaxCommentRows) {
    // The end of the item: a comma or a hyphen from its second character on,
    // before the last character of the text.
    size_t end = n;
    for (size_t i = pos + 1; i + 1 < n; ++i)
      if (s[i] == ',' || s[i] == '-') {
        end = i;
        break;
      }
    const LONG number = std::strtol(s.substr(pos, end - pos + 1).c_str(), nullptr, 10);
    const char separator = end < n ? s[end] : '\0';
    if (separator == '-') {
      inRange = true;
      rangeStart = number;
    } else if (inRange) {
      for (LONG r = rangeStart; r <= number && rows.size() < kDifMaxCommentRows; ++r)
        if (r > 0) append(r);
      inRange = false;
    } else if (number > 0) {
      append(number);
    }
    pos = end + 1;
  }
  return rows;
}
