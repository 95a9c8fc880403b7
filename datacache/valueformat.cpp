#include "datacache/valueformat.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Numbers are written with a point whatever the process locale says.
void PointFix(char* text) {
  const char* dp = std::localeconv()->decimal_point;
  if (dp == nullptr || dp[0] == '.' || dp[0] == 0 || dp[1] != 0) return;
  for (char* p = text; *p; ++p) {
    if (*p == dp[0]) *p = '.';
  }
}

constexpr int kMaxWidth = 100;  // width and precision digits of a C format

// Parses one conversion starting after '%': the converted spec with the
// length modifier replaced (for the integer kind "ll"), or empty when it is
// not of the kind.
std::string ParseConversion(const std::string& f, size_t& i, ToFormatKindDa kind) {
  std::string spec = "%";
  while (i < f.size() && std::string("-+ #0").find(f[i]) != std::string::npos) spec += f[i++];
  auto digits = [&]() -> bool {
    size_t start = i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    if (i - start > 3 || (i > start && std::stoi(f.substr(start, i - start)) > kMaxWidth)) return false;
    spec += f.substr(start, i - start);
    return true;
  };
  if (!digits()) return {};
  if (i < f.size() && f[i] == '.') {
    spec += f[i++];
    if (!digits()) return {};
  }
  // Length modifiers are dropped; the value is passed in one known width.
  while (i < f.size() && (f[i] == 'h' || f[i] == 'l' || f[i] == 'L' || f[i] == 'q')) ++i;
  if (i + 2 < f.size() && f.compare(i, 3, "I64") == 0) i += 3;
  if (i >= f.size()) return {};
  char c = f[i++];
  const std::string integers = "diuxXo", reals = "eEfFgGaA";
  if (kind == ToFormatKindDa::kInteger && integers.find(c) != std::string::npos) return spec + "ll" + c;
  if (kind == ToFormatKindDa::kReal && reals.find(c) != std::string::npos) return spec + c;
  return {};
}

// The format rebuilt with its one conversion in a safe form; empty when
// the format is not a single conversion of the kind.
std::string SafeFormat(const DcText& format, ToFormatKindDa kind) {
  std::string f = DcNarrow(format);
  std::string out;
  int conversions = 0;
  for (size_t i = 0; i < f.size();) {
    if (f[i] != '%') {
      out += f[i++];
      continue;
    }
    ++i;
    if (i < f.size() && f[i] == '%') {
      out += "%%";
      ++i;
      continue;
    }
    std::string spec = ParseConversion(f, i, kind);
    if (spec.empty() || ++conversions > 1) return {};
    out += spec;
  }
  return conversions == 1 ? out : std::string();
}

}  // namespace

bool FormatIsSingleConversion(const DcText& format, ToFormatKindDa kind) { return !SafeFormat(format, kind).empty(); }

DcText FormatInteger(const DcText& format, int64_t value) {
  std::string safe = SafeFormat(format, ToFormatKindDa::kInteger);
  if (safe.empty()) return DcText();
  char buf[512];
  std::snprintf(buf, sizeof buf, safe.c_str(), static_cast<long long>(value));
  return DcWiden(buf);
}

DcText FormatReal(const DcText& format, double value) {
  std::string safe = SafeFormat(format, ToFormatKindDa::kReal);
  if (safe.empty()) return DcText();
  char buf[512];
  std::snprintf(buf, sizeof buf, safe.c_str(), value);
  PointFix(buf);
  return DcWiden(buf);
}

DcText FormatTemplate(double value, const DcText& templ) {
  std::string t = DcNarrow(templ);
  DcText overflow(templ.size(), u'*');
  size_t i = 0;
  bool trim = false;
  if (i < t.size() && t[i] == '|') {
    trim = true;
    ++i;
  }
  auto isSign = [](char c) { return c == 'm' || c == 'M' || c == 's' || c == 'S'; };
  auto isDigit = [](char c) { return c == 'd' || c == 'D' || c == 'z' || c == 'Z'; };
  char sign = 0;
  if (i < t.size() && isSign(t[i])) sign = t[i++];
  int intDigits = 0, fracDigits = 0, expDigits = 0;
  bool zeroPad = false, point = false, exponent = false;
  char expSign = 0, expChar = 'e';
  while (i < t.size() && isDigit(t[i])) {
    zeroPad = t[i] == 'z' || t[i] == 'Z';
    ++intDigits;
    ++i;
  }
  if (i < t.size() && t[i] == '.') {
    point = true;
    ++i;
    while (i < t.size() && isDigit(t[i])) {
      ++fracDigits;
      ++i;
    }
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    exponent = true;
    expChar = t[i++];
    if (i < t.size() && isSign(t[i])) expSign = t[i++];
    while (i < t.size() && isDigit(t[i])) {
      ++expDigits;
      ++i;
    }
    if (expSign == 0 || expDigits == 0 || expDigits > 4) return overflow;
  }
  if (i != t.size() || intDigits + fracDigits == 0 || !std::isfinite(value)) return overflow;
  char buf[128];
  std::string body;
  int exp = 0;
  if (exponent) {
    std::snprintf(buf, sizeof buf, "%.*e", fracDigits + intDigits - 1 < 0 ? 0 : fracDigits + intDigits - 1, std::fabs(value));
    PointFix(buf);
    std::string s = buf;
    size_t e = s.find('e');
    exp = std::stoi(s.substr(e + 1)) - (intDigits - 1);
    std::string digits;
    for (size_t k = 0; k < e; ++k) {
      if (s[k] != '.') digits += s[k];
    }
    body = digits.substr(0, static_cast<size_t>(intDigits));
    if (point) {
      body += '.';
      body.append(digits, static_cast<size_t>(intDigits));
    }
  } else {
    if (std::fabs(value) >= 1e30) return overflow;
    std::snprintf(buf, sizeof buf, "%.*f", fracDigits, std::fabs(value));
    PointFix(buf);
    body = buf;
    size_t dot = body.find('.');
    std::string whole = dot == std::string::npos ? body : body.substr(0, dot);
    if (static_cast<int>(whole.size()) > intDigits && !(whole == "0" && intDigits == 0)) return overflow;
    whole.insert(0, static_cast<size_t>(intDigits) - std::min(whole.size(), static_cast<size_t>(intDigits)), zeroPad ? '0' : ' ');
    std::string fraction = dot == std::string::npos ? std::string() : body.substr(dot + 1);
    body = whole;
    if (point) {
      body += '.';
      body += fraction;
    }
  }
  if (trim && point) {
    while (!body.empty() && body.back() == '0') body.pop_back();
    if (!body.empty() && body.back() == '.') body.pop_back();
  }
  std::string out;
  bool negative = std::signbit(value) && value != 0;
  if (sign == 's' || sign == 'S') out += negative ? '-' : '+';
  else if (sign == 'm' || sign == 'M') out += negative ? '-' : ' ';
  else if (negative) return overflow;
  out += body;
  if (exponent) {
    int limit = 1;
    for (int k = 0; k < expDigits; ++k) limit *= 10;
    if (std::abs(exp) >= limit) return overflow;
    std::snprintf(buf, sizeof buf, "%c%c%0*d", expChar, exp < 0 ? '-' : '+', expDigits, std::abs(exp));
    out += buf;
  }
  return DcWiden(out);
}

DcText& FormatStub(DcText& out, double, const DcText&, int32_t) { return out; }
