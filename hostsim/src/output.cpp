// The store written as CSV and JSON for other tools, and CSV read back (the
// command-line host's --from-csv).
#include "internal.h"

#include <winplat/decimal.h>
#include <winplat/hooks.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>

namespace hostsim {

namespace {

std::string CsvQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  return CsvQuoted(text);
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// NoValue is null; the values JSON has no number for are the strings
// "inf", "-inf" and "nan".
std::string JsonNumber(double v) {
  if (v == kNoValue) return "null";
  if (std::isnan(v)) return "\"nan\"";
  if (std::isinf(v)) return v > 0 ? "\"inf\"" : "\"-inf\"";
  return FormatNumber(v);
}

// A CSV field as a value, blanks around it ignored: NoValue when empty;
// false when not a number.
bool CsvValue(const std::string& field, double* v) {
  *v = kNoValue;
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return true;
  const size_t last = field.find_last_not_of(' ') + 1;
  auto r = winplat::ParseDecimal(field.data() + first, field.data() + last, *v);
  return r.ec == std::errc() && r.ptr == field.data() + last;
}

// Whether some field of the row reads as a number: such a row is a row of
// values (a wrong field in it is then an error, not a unit).
bool HasNumber(const std::vector<std::string>& fields) {
  for (const std::string& f : fields) {
    double v;
    if (CsvValue(f, &v) && v != kNoValue) return true;
  }
  return false;
}

bool Blank(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0].empty(); }

std::string FieldText(const char* field, size_t size) { return AnsiToUtf8(std::string(field, strnlen(field, size))); }

// Splits one CSV record; a quoted field may hold separators and doubled
// quotes. Reads further lines while a quote is open.
bool CsvRecord(std::istream& in, std::vector<std::string>* fields) {
  fields->clear();
  std::string line;
  if (!std::getline(in, line)) return false;
  std::string field;
  bool quoted = false;
  for (size_t i = 0;; ++i) {
    if (i == line.size()) {
      if (quoted) {
        std::string next;
        if (!std::getline(in, next)) break;
        field += '\n';
        line = next;
        i = static_cast<size_t>(-1);
        continue;
      }
      break;
    }
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields->push_back(field);
      field.clear();
    } else if (c != '\r') {
      field += c;
    }
  }
  fields->push_back(field);
  return true;
}

}  // namespace

TRangePair ChannelRange(LONG number) {
  ChannelRows rows = ReadChannel(number);
  const Channel& c = *rows.channel;
  if (c.isText) return TRangePair{kNoValue, kNoValue};
  if (c.range.dMin != kNoValue || c.range.dMax != kNoValue) return c.range;
  if (c.statistics.set && c.statistics.count == c.count) return TRangePair{c.statistics.minimum, c.statistics.maximum};
  TChnInfoBlock info = ComputeInfoBlock(number);
  return TRangePair{info.dMinimum, info.dMaximum};
}

void WriteCsv(std::ostream& out) {
  LONG n = ChannelCount();
  std::vector<ChannelRows> channels;
  size_t rows = 0;
  for (LONG i = 1; i <= n; ++i) {
    channels.push_back(ReadChannel(i));
    rows = std::max(rows, static_cast<size_t>(channels.back().channel->count));
  }
  auto line = [&](auto cell) {
    for (size_t k = 0; k < channels.size(); ++k) {
      if (k > 0) out << ',';
      out << cell(channels[k]);
    }
    out << '\n';
  };
  line([](const ChannelRows& c) { return CsvField(c.channel->name); });
  line([](const ChannelRows& c) { return CsvField(c.channel->unit); });
  for (size_t r = 0; r < rows; ++r) {
    line([r](const ChannelRows& c) -> std::string {
      if (r >= static_cast<size_t>(c.channel->count)) return "";
      if (c.channel->isText) return CsvQuoted(winplat::Utf16ToUtf8(c.Text(r)));
      if (const std::u16string* text = c.RowText(r)) return CsvQuoted(winplat::Utf16ToUtf8(*text));
      const double v = c.Value(r);
      return v == kNoValue ? std::string() : FormatNumber(v);
    });
  }
}

bool ReadCsv(std::istream& in, std::string* error) {
  std::vector<std::string> names, units, fields;
  if (!CsvRecord(in, &names)) {
    if (error) *error = "a CSV file needs a row of names";
    return false;
  }
  // A byte-order mark is no part of the first name.
  static constexpr char kBom[] = "\xEF\xBB\xBF";
  if (!names.empty() && names[0].rfind(kBom, 0) == 0) names[0].erase(0, 3);
  std::vector<std::vector<double>> columns(names.size());
  int row = 1;
  // Line 2 holds the units unless a field of it reads as a number (a file
  // with one header line, a first row with a gap): then it is the first
  // row of values.
  bool pending = CsvRecord(in, &fields);
  if (pending && !HasNumber(fields)) {
    units = fields;
    ++row;
    pending = CsvRecord(in, &fields);
  }
  // An empty line among the values is a row of NoValues (a gap in a
  // one-channel file); empty lines at the end of the file are none.
  size_t blanks = 0;
  for (; pending; pending = CsvRecord(in, &fields)) {
    ++row;
    if (Blank(fields)) {
      ++blanks;
      continue;
    }
    for (; blanks > 0; --blanks) {
      for (auto& column : columns) column.push_back(kNoValue);
    }
    if (fields.size() > names.size()) {
      if (error) *error = "row " + std::to_string(row) + ": more fields than names";
      return false;
    }
    for (size_t k = 0; k < names.size(); ++k) {
      const std::string f = k < fields.size() ? fields[k] : std::string();
      double v;
      if (!CsvValue(f, &v)) {
        if (error) *error = "row " + std::to_string(row) + ": not a number: " + f;
        return false;
      }
      columns[k].push_back(v);
    }
  }
  for (size_t k = 0; k < names.size(); ++k) {
    const LONG n = AddChannel(names[k], k < units.size() ? units[k] : std::string(), columns[k]);
    // The table's characteristic values (range, gaps, monotony) are known
    // once it is loaded, as after a filter's load.
    TChnInfoBlock info;
    impl::ChnPropertyAccess(n, eChnPropInfoCompute, sizeof info, &info);
  }
  return true;
}

void WriteJson(std::ostream& out) {
  TDataSetHeader d = DataSet();
  out << "{\n  \"dataset\": {\n";
  out << "    \"title\": " << JsonString(FieldText(d.szTitle, sizeof d.szTitle)) << ",\n";
  out << "    \"author\": " << JsonString(FieldText(d.szAuthor, sizeof d.szAuthor)) << ",\n";
  out << "    \"date\": " << JsonString(FieldText(d.szDate, sizeof d.szDate)) << ",\n";
  out << "    \"time\": " << JsonString(FieldText(d.szTime, sizeof d.szTime)) << ",\n";
  out << "    \"texts\": [";
  bool first = true;
  for (const auto& t : DataSetTexts()) {
    out << (first ? "\n" : ",\n") << "      {\"line\": " << t.line << ", \"label\": " << JsonString(t.label)
        << ", \"text\": " << JsonString(t.text) << "}";
    first = false;
  }
  out << (first ? "]\n" : "\n    ]\n") << "  },\n  \"attributes\": [";
  first = true;
  for (const auto& a : Attributes()) {
    out << (first ? "\n" : ",\n") << "    {\"index\": " << a.index << ", \"name\": " << JsonString(a.name)
        << ", \"value\": " << JsonString(a.value) << "}";
    first = false;
  }
  out << (first ? "],\n" : "\n  ],\n") << "  \"channels\": [";
  first = true;
  for (LONG i = 1; i <= ChannelCount(); ++i) {
    ChannelRows rows = ReadChannel(i);
    const Channel& c = *rows.channel;
    TRangePair range = ChannelRange(i);
    out << (first ? "\n" : ",\n") << "    {\"number\": " << c.number << ", \"name\": " << JsonString(c.name)
        << ", \"unit\": " << JsonString(c.unit) << ", \"comment\": " << JsonString(c.comment)
        << ", \"date\": " << (c.header.lDateFlag == 1 ? "true" : "false") << ", \"count\": " << c.count
        << ", \"min\": " << JsonNumber(range.dMin)
        << ", \"max\": " << JsonNumber(range.dMax) << ",\n      \"values\": [";
    for (size_t r = 0; r < static_cast<size_t>(c.count); ++r) {
      if (r > 0) out << ", ";
      if (c.isText) {
        out << JsonString(winplat::Utf16ToUtf8(rows.Text(r)));
      } else if (const std::u16string* text = rows.RowText(r)) {
        out << JsonString(winplat::Utf16ToUtf8(*text));
      } else {
        out << JsonNumber(rows.Value(r));
      }
    }
    out << "]}";
    first = false;
  }
  out << (first ? "]\n" : "\n  ]\n") << "}\n";
}

}  // namespace hostsim
