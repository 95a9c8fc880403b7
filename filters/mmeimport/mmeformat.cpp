#include "mmeformat.h"

#include <winplat/decimal.h>
#include <kelframe/filetext.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace mme {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// ---------------------------------------------------------------------------
// ToDataSetNames

ToDataSetNames::ToDataSetNames(std::string_view mainFile, char folderless) {
  size_t slash = mainFile.find_last_of("\\/");
  std::string_view dir = slash == std::string_view::npos ? std::string_view() : mainFile.substr(0, slash + 1);
  std::string_view name = slash == std::string_view::npos ? mainFile : mainFile.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  m_sBase.reserve(dir.size() + name.size() + 10);
  // The channel folder joined with the separator the main file's path
  // uses, so that paths in messages have one kind; the given one when the
  // name has no folder.
  const char separator = slash == std::string_view::npos ? folderless : mainFile[slash];
  m_sBase.append(dir).append("CHANNEL").append(1, separator).append(name).append(".");
  m_sChannelList = m_sBase + "CHN";
}

std::string ToDataSetNames::ChannelFile(long lNumber) const {
  char digits[24];
  int n = std::snprintf(digits, sizeof digits, "%03ld", lNumber);
  return m_sBase + std::string(digits, n > 0 ? static_cast<size_t>(n) : 0);
}

// ---------------------------------------------------------------------------
// Header lines

THeaderLine SplitHeaderLine(std::string_view line, size_t nNoKeyLength) {
  THeaderLine out;
  size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon < kKeyWidth) {
    out.key = TrimRight(line.substr(0, colon));
    out.value = TrimRight(TrimLeft(line.substr(colon + 1)));
    return out;
  }
  if (line.size() <= nNoKeyLength) return out;
  out.key = TrimRight(line.substr(0, kKeyWidth));
  if (line.size() > kKeyWidth + 1) out.value = TrimRight(line.substr(kKeyWidth + 1));
  return out;
}

bool IsBlank(std::string_view line) { return TrimLeft(line).empty(); }

bool KeyEquals(std::string_view key, std::string_view name) {
  if (key.size() != name.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (Lower(key[i]) != Lower(name[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Numbers

bool IsNoValueText(std::string_view text) { return KeyEquals(TrimRight(TrimLeft(text)), kNoValueText); }

LONG ReadLong(std::string_view text) {
  LONG value = 0;
  ReadCount(text, &value);
  return value;
}

bool ReadCount(std::string_view text, LONG* plValue) {
  text = TrimLeft(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') {
    *plValue = 0;
    return false;
  }
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL + (negative ? 1 : 0);  // saturate as strtol does
  }
  *plValue = static_cast<LONG>(negative ? -v : v);
  return true;
}

double ReadDouble(std::string_view text) {
  text = TrimLeft(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return 0.0;
  }
  double value = 0.0;
  auto res = winplat::ParseDecimal(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc::invalid_argument) return 0.0;
  return negative ? -value : value;
}

eValueKind ReadValueLineRest(std::string_view line, double* pdValue) {
  line = TrimRight(line);
  const char* p = line.data();
  const char* end = p + line.size();
  if (p != end && *p == '+') {
    ++p;
    if (p != end && (*p == '-' || *p == '+')) return eValueKind::eMALFORMED;
  }
  auto res = winplat::ParseDecimal(p, end, *pdValue);
  if (res.ec == std::errc() && res.ptr == end) return eValueKind::eNUMBER;
  if (IsNoValueText(line)) return eValueKind::eGAP;
  return eValueKind::eMALFORMED;
}

// ---------------------------------------------------------------------------
// Texts

std::string HostText(std::string_view text) { return kelframe::AnsiFromFileText(text); }

}  // namespace mme
