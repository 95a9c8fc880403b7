#include "difformat.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kReadChunk = 1 << 16;
}

DifLineReader::DifLineReader() : m_buffer(kReadChunk) {}

DifLineReader::~DifLineReader() { Close(); }

bool DifLineReader::Open(const char* path) {
  Close();
  if (path == nullptr || path[0] == '\0') return false;
  if (!m_file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) return false;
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

std::string DifText(const std::string& valueLine) {
  size_t begin = 0;
  size_t end = valueLine.size();
  if (end > 0 && valueLine[0] == '"') begin = 1;
  if (end > begin && valueLine[end - 1] == '"') --end;
  return valueLine.substr(begin, end - begin);
}

std::string DifNumberText(const std::string& typeLine) {
  const size_t comma = typeLine.find(',');
  return comma == std::string::npos ? std::string() : typeLine.substr(comma + 1);
}

double DifNumber(const std::string& typeLine) {
  const size_t comma = typeLine.find(',');
  if (comma == std::string::npos) return 0.0;
  char buffer[128];
  size_t n = typeLine.size() - comma - 1;
  std::string longer;
  char* text = buffer;
  if (n >= sizeof(buffer)) {
    longer.assign(typeLine, comma + 1, std::string::npos);
    text = longer.data();
  } else {
    std::memcpy(buffer, typeLine.data() + comma + 1, n);
    buffer[n] = '\0';
  }
  for (char* p = text; *p != '\0'; ++p)
    if (*p == ',') *p = '.';
  return _strtod_l(text, nullptr, _get_c_numeric_locale());
}

long DifColumnNumber(const std::string& line) { return std::strtol(line.c_str(), nullptr, 10); }

DifPairEnd DifReadPair(DifLineReader& reader, std::string& typeLine, std::string& valueLine) {
  if (!reader.Next(typeLine)) return DifPairEnd::EndOfFile;
  if (!reader.Next(valueLine)) return DifPairEnd::EndOfFile;
  if (DifBeginsWith(valueLine, "BOT")) return DifPairEnd::Bot;
  if (DifBeginsWith(valueLine, "EOD")) return DifPairEnd::Eod;
  return DifPairEnd::Value;
}

DifPairEnd DifSkipToTuple(DifLineReader& reader, std::string& line) {
  while (reader.Next(line)) {
    if (DifBeginsWith(line, "BOT")) return DifPairEnd::Bot;
    if (DifBeginsWith(line, "EOD")) return DifPairEnd::Eod;
  }
  return DifPairEnd::EndOfFile;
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
