#include "difformat.h"

#include <kelframe/decimal.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kReadChunk = 1 << 16;
constexpr size_t kDifMaxCommentRows = 100;
}

DifLineReader::DifLineReader() : m_buffer(kReadChunk) {}

DifLineReader::~DifLineReader() { Close(); }

bool DifLineReader::Open(const char* path) {
  Close();
  if (path == nullptr || path[0] == '\0') return false;
  if (!m_file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
  m_open = true;
  m_pos = m_len = 0;
  m_eof = false;
  return true;
}

void DifLineReader::Close() {
  if (m_open) m_file.Abort();
  m_open = false;
}

bool DifLineReader::Rewind() {
  if (!m_open) return false;
  try {
    m_file.SeekToBegin();
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  m_pos = m_len = 0;
  m_eof = false;
  return true;
}

bool DifLineReader::Fill() {
  if (m_eof || !m_open) return false;
  UINT got = 0;
  try {
    got = m_file.Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
  } catch (CException* e) {
    e->Delete();
    got = 0;
  }
  m_pos = 0;
  m_len = got;
  if (got == 0) m_eof = true;
  return got > 0;
}

bool DifLineReader::Next(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (m_pos >= m_len && !Fill()) break;
    any = true;
    const char* start = m_buffer.data() + m_pos;
    const void* lf = std::memchr(start, '\n', m_len - m_pos);
    if (lf != nullptr) {
      const size_t n = static_cast<const char*>(lf) - start;
      line.append(start, n);
      m_pos += n + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line.append(start, m_len - m_pos);
    m_pos = m_len;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// A line inside the buffer is given in place; one that goes on past the
// buffer is read whole into spill.
bool DifLineReader::NextView(std::string_view& line, std::string& spill) {
  if (m_pos < m_len) {
    const char* start = m_buffer.data() + m_pos;
    const void* lf = std::memchr(start, '\n', m_len - m_pos);
    if (lf != nullptr) {
      size_t n = static_cast<size_t>(static_cast<const char*>(lf) - start);
      m_pos += n + 1;
      if (n > 0 && start[n - 1] == '\r') --n;
      line = std::string_view(start, n);
      return true;
    }
  }
  if (!Next(spill)) return false;
  line = spill;
  return true;
}

bool DifLineReader::NextPair(std::string_view& first, std::string_view& second) {
  if (!NextView(first, m_spillFirst)) return false;
  // Reading the second line may refill the buffer: keep the first apart.
  if (first.data() != m_spillFirst.data() &&
      std::memchr(m_buffer.data() + m_pos, '\n', m_len - m_pos) == nullptr) {
    m_spillFirst.assign(first.data(), first.size());
    first = m_spillFirst;
  }
  return NextView(second, m_spillSecond);
}

int DifLineReader::SkipTo(const char* first, const char* second) {
  for (;;) {
    if (m_pos >= m_len && !Fill()) return 0;
    const char* start = m_buffer.data() + m_pos;
    const size_t avail = m_len - m_pos;
    const void* lf = std::memchr(start, '\n', avail);
    if (lf == nullptr) {
      // The line goes on past the buffer: read it whole.
      if (!Next(m_spill)) return 0;
      if (DifBeginsWith(m_spill, first)) return 1;
      if (DifBeginsWith(m_spill, second)) return 2;
      continue;
    }
    const size_t n = static_cast<size_t>(static_cast<const char*>(lf) - start);
    m_pos += n + 1;
    if (n >= 3) {
      if (std::memcmp(start, first, 3) == 0) return 1;
      if (std::memcmp(start, second, 3) == 0) return 2;
    }
  }
}

std::string DifText(std::string_view valueLine) {
  size_t begin = 0;
  size_t end = valueLine.size();
  if (end > 0 && valueLine[0] == '"') begin = 1;
  if (end > begin && valueLine[end - 1] == '"') --end;
  return std::string(valueLine.substr(begin, end - begin));
}

std::string DifNumberText(std::string_view typeLine) {
  const size_t comma = typeLine.find(',');
  return comma == std::string_view::npos ? std::string() : std::string(typeLine.substr(comma + 1));
}

double DifNumber(std::string_view typeLine) {
  const size_t comma = typeLine.find(',');
  if (comma == std::string_view::npos) return 0.0;
  const char* p = typeLine.data() + comma + 1;
  const char* end = typeLine.data() + typeLine.size();
  // The plain decimal forms the spreadsheet programs write, without the
  // cost of the general conversion.
  if (p < end && ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.')) {
    double value = 0;
    const std::from_chars_result r = kelframe::ParseDecimal(p, end, value);
    if (r.ec == std::errc() && (r.ptr == end || (*r.ptr != 'x' && *r.ptr != 'X' && *r.ptr != ','))) return value;
  }
  // Anything else the way atof reads it (leading blanks, a plus sign,
  // hexadecimal, infinity, out of range), with a comma inside the number as
  // its decimal point.
  std::string text(p, end);
  for (char& c : text)
    if (c == ',') c = '.';
  return _strtod_l(text.c_str(), nullptr, _get_c_numeric_locale());
}

long DifColumnNumber(const std::string& line) { return std::strtol(line.c_str(), nullptr, 10); }

DifPairEnd DifReadPair(DifLineReader& reader, std::string_view& typeLine, std::string_view& valueLine) {
  if (!reader.NextPair(typeLine, valueLine)) return DifPairEnd::EndOfFile;
  if (DifBeginsWith(valueLine, "BOT")) return DifPairEnd::Bot;
  if (DifBeginsWith(valueLine, "EOD")) return DifPairEnd::Eod;
  return DifPairEnd::Value;
}

DifPairEnd DifSkipToTuple(DifLineReader& reader) {
  switch (reader.SkipTo("BOT", "EOD")) {
    case 1:
      return DifPairEnd::Bot;
    case 2:
      return DifPairEnd::Eod;
    default:
      return DifPairEnd::EndOfFile;
  }
}

DifHeaderResult DifReadHeader(DifLineReader& reader, std::vector<DifHeaderItem>* items) {
  if (items != nullptr) items->clear();
  bool vectors = false;
  bool tuples = false;
  std::string line;
  while (reader.Next(line)) {
    if (DifBeginsWith(line, "DATA")) return vectors && tuples ? DifHeaderResult::Ok : DifHeaderResult::NotDif;
    if (DifBeginsWith(line, "VECTORS")) vectors = true;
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

bool DifIsUtf8(const std::string& text) {
  bool beyondAscii = false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    int follow = 0;
    if (c < 0x80) {
      ++p;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      follow = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      follow = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      follow = 3;
    } else {
      return false;
    }
    if (end - p <= follow) return false;
    for (int i = 1; i <= follow; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    beyondAscii = true;
    p += follow + 1;
  }
  return beyondAscii;
}

std::u16string DifTextToWide(const std::string& text) {
  std::u16string wide;
  if (DifIsUtf8(text)) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n > 0) {
      wide.resize(static_cast<size_t>(n));
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
      return wide;
    }
  }
  wide.reserve(text.size());
  for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return wide;
}

std::string DifTextToAnsi(const std::string& text) {
  if (!DifIsUtf8(text)) return text;
  const std::u16string wide = DifTextToWide(text);
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  if (n <= 0) return text;
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), n, nullptr, nullptr);
  return ansi;
}
