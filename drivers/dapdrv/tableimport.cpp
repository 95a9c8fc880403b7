// The interpolation table's text files and the filter coefficients'
// clipboard text.
#include "tableimport.h"

#include <windows.h>

#include <cstdlib>

namespace dap {

namespace {

double RealOf(const std::string& text) { return _strtod_l(text.c_str(), nullptr, _get_c_numeric_locale()); }

}  // namespace

PointTextReader::PointTextReader(long firstLine, size_t mostRows)
    : linesToSkip_((firstLine < 1 ? 1 : firstLine) - 1), mostRows_(mostRows) {}

void PointTextReader::NumberEnd() {
  if (number_.empty()) return;
  if (!tooLong_) {
    const double v = RealOf(number_);
    if (haveX_) {
      if (rows_.size() < mostRows_) rows_.emplace_back(x_, v);
      haveX_ = false;
    } else {
      x_ = v;
      haveX_ = true;
    }
  }
  number_.clear();
  tooLong_ = false;
}

void PointTextReader::Feed(const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char c = data[i];
    if (linesToSkip_ > 0) {
      if (c == '\n') --linesToSkip_;
      continue;
    }
    const bool starts = c == '+' || c == '-' || (c >= '0' && c <= '9');
    const bool continues = !number_.empty() && (c == '.' || c == 'E' || c == 'e');
    if (starts || continues) {
      if (number_.size() < kMostNumberChars)
        number_ += c;
      else
        tooLong_ = true;
    } else {
      NumberEnd();
    }
  }
}

FilterText ReadFilterText(const char* text, size_t n, size_t mostRows) {
  FilterText out;
  std::string number;
  bool tooLong = false, comment = false, list = false;
  int semicolons = 0;
  size_t skip = 0;
  auto take = [&] {
    std::string t;
    if (!tooLong) t = number;
    number.clear();
    tooLong = false;
    return t;
  };
  for (size_t i = 0; i < n && text[i] != 0; ++i) {
    const char c = text[i];
    if (skip > 0) {
      --skip;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (comment && semicolons >= 4) {
        const std::string t = take();
        if (!t.empty()) {
          out.scaling = std::strtol(t.c_str(), nullptr, 10);
          out.haveScaling = true;
        }
        semicolons = 0;
      }
      comment = false;
      continue;
    }
    if (c == ' ') continue;
    if (c == ';') {
      comment = true;
      if (++semicolons == 4) {
        skip = 19;
        number.clear();
        tooLong = false;
      }
      continue;
    }
    if (!comment && c == '(') {
      list = true;
      continue;
    }
    if (!comment && list && (c == ',' || c == ')')) {
      const std::string t = take();
      if (!t.empty() && out.coeffs.size() < mostRows) out.coeffs.push_back(std::strtol(t.c_str(), nullptr, 10));
      if (c == ')') break;
      continue;
    }
    if (list || semicolons >= 4) {
      if (number.size() < kMostNumberChars)
        number += c;
      else
        tooLong = true;
    }
  }
  return out;
}

}  // namespace dap
