#include <charconv>
#include <cmath>
#include <string>

#include "datacache/conversion.h"

namespace {

double ReadPrefix(const std::string& s) {
  const char* b = s.data();
  const char* e = b + s.size();
  bool negative = false;
  if (b < e && (*b == '+' || *b == '-')) {
    negative = *b == '-';
    ++b;
  }
  double v = 0;
  auto r = std::from_chars(b, e, v, std::chars_format::general);
  if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return 0;
  return negative ? -v : v;
}

}  // namespace

double NumberTextRead(const DcText& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  std::string copy;
  for (; i < text.size() && copy.size() < 59; ++i) {
    char16_t c = text[i];
    // A character outside ASCII ends the number rather than reading as
    // whatever its low byte is.
    if (c == 0 || c == u' ' || c > 0x7F) break;
    copy += static_cast<char>(c);
  }
  size_t sep = copy.find_last_of(".,");
  if (sep == std::string::npos) return ReadPrefix(copy);
  std::string point = copy, comma = copy;
  point[sep] = '.';
  comma[sep] = ',';
  double a = ReadPrefix(point), b = ReadPrefix(comma);
  return std::fabs(b) > std::fabs(a) ? b : a;
}

bool IntegerTextRead(const DcText& text, int64_t* value) {
  std::string s = DcNarrow(DcTrim(text));
  if (s.empty()) return false;
  const char* b = s.data();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, s.data() + s.size(), *value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

int32_t DateTextRead(const DcText& text, int16_t fields[9]) {
  for (int k = 0; k < 9; ++k) fields[k] = 0;
  const size_t n = text.size();
  auto number = [&](size_t at, size_t count, int16_t* out) {
    int v = 0;
    for (size_t k = 0; k < count; ++k) {
      char16_t c = at + k < n ? text[at + k] : u'\0';
      if (c < u'0' || c > u'9') return false;
      v = v * 10 + (c - u'0');
    }
    *out = static_cast<int16_t>(v);
    return true;
  };
  if (n < 10) return 0;
  if (!number(6, 4, &fields[0])) return 0;
  if (!number(3, 2, &fields[1])) return 1;
  if (!number(0, 2, &fields[2])) return 2;
  if (n < 13) return 3;
  if (!number(11, 2, &fields[3])) return 3;
  if (n < 16) return 4;
  if (!number(14, 2, &fields[4])) return 4;
  if (n < 19) return 5;
  if (!number(17, 2, &fields[5])) return 5;
  if (n < 21) return 6;
  int32_t count = 6;
  static const int kWeights[3] = {100, 10, 1};
  for (size_t k = 0; k < 9 && 20 + k < n; ++k) {
    char16_t c = text[20 + k];
    if (c < u'0' || c > u'9') break;
    if (k % 3 == 0) ++count;
    fields[6 + k / 3] = static_cast<int16_t>(fields[6 + k / 3] + (c - u'0') * kWeights[k % 3]);
  }
  return count;
}

DcText TextFieldGet(const DcText& text, char16_t separator, int32_t n) {
  if (n < 0) n = 0;
  DcText out;
  int32_t seen = 0;
  for (char16_t c : text) {
    if (c == separator) {
      if (++seen > n) break;
      continue;
    }
    if (seen == n) out += c;
  }
  return DcTrim(out);
}

DcText TextSpacesRemove(const DcText& text) {
  DcText out;
  for (char16_t c : text) {
    if (c != u' ') out += c;
  }
  return out;
}
