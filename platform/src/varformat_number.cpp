// OLE Automation formatting of numbers: one section with digit
// placeholders, decimal point, thousands separators and scaling, percent,
// exponent and literal text. As spreadsheets show them, _x is a blank as
// wide as x and *x (x repeated to fill a cell's width) is left out: a text
// has no width to fill.
#include <windows.h>

#include <winplat/varformat.h>

#include "varformat_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <vector>

namespace winplat::varformat {

namespace {

enum class Kind { Digit, Point, Comma, Percent, Exponent, Literal };

struct Item {
  Kind kind;
  char16_t ch = 0;  // the placeholder, the exponent letter
  char16_t sign = 0;  // of an exponent
  Text literal;
};

std::vector<Item> NumberItems(View s) {
  std::vector<Item> items;
  bool point = false;
  for (size_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    if (c == u'"') {
      const size_t close = s.find(u'"', i + 1);
      const size_t end = close == View::npos ? s.size() : close;
      items.push_back({Kind::Literal, 0, 0, Text(s.substr(i + 1, end - i - 1))});
      i = end + 1;
    } else if (c == u'\\') {
      if (i + 1 < s.size()) items.push_back({Kind::Literal, 0, 0, Text(1, s[i + 1])});
      i += 2;
    } else if (c == u'_') {
      // A blank as wide as the next character.
      if (i + 1 < s.size()) items.push_back({Kind::Literal, 0, 0, Text(u" ")});
      i += 2;
    } else if (c == u'*') {
      i += 2;  // the next character fills a cell's width: a text has none
    } else if (c == u'[') {
      // Colours and conditions show nothing, a currency its symbol.
      const size_t end = LiteralEnd(s, i);
      if (Text t = BracketText(s.substr(i, end - i)); !t.empty()) items.push_back({Kind::Literal, 0, 0, std::move(t)});
      i = end;
    } else if (c == u'0' || c == u'#' || c == u'?') {
      items.push_back({Kind::Digit, c, 0, {}});
      ++i;
    } else if (c == u'.' && !point) {
      point = true;
      items.push_back({Kind::Point, c, 0, {}});
      ++i;
    } else if (c == u',') {
      items.push_back({Kind::Comma, c, 0, {}});
      ++i;
    } else if (c == u'%') {
      items.push_back({Kind::Percent, c, 0, Text(u"%")});
      ++i;
    } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      items.push_back({Kind::Exponent, c, s[i + 1], {}});
      i += 2;
    } else {
      // "@" (the text of a text value) keeps its mark.
      items.push_back({Kind::Literal, c == u'@' ? c : char16_t{0}, 0, Text(1, c)});
      ++i;
    }
  }
  return items;
}

Text Ascii(const char* text) {
  Text out;
  for (; *text != '\0'; ++text) out.push_back(static_cast<char16_t>(*text));
  return out;
}

// Digits with "," between groups of three, counted from the right among
// the digits (blanks of "?" placeholders are no digits).
Text Grouped(const Text& digits) {
  int total = 0;
  for (char16_t c : digits) total += c >= u'0' && c <= u'9';
  Text out;
  int seen = 0;
  for (char16_t c : digits) {
    out.push_back(c);
    if (c >= u'0' && c <= u'9') {
      ++seen;
      const int left = total - seen;
      if (left > 0 && left % 3 == 0) out.push_back(u',');
    }
  }
  return out;
}

}  // namespace

Text NumberSection(double value, View section) {
  std::vector<Item> items = NumberItems(section);
  size_t point = items.size(), exponent = items.size();
  for (size_t k = 0; k < items.size(); ++k) {
    if (items[k].kind == Kind::Point && point == items.size()) point = k;
    if (items[k].kind == Kind::Exponent && exponent == items.size()) exponent = k;
  }
  const size_t mantissaEnd = std::min(point, exponent);
  std::vector<size_t> ints, fracs, exps;
  bool grouping = false, engineering = false;
  for (size_t k = 0; k < items.size(); ++k) {
    Item& it = items[k];
    if (it.kind == Kind::Percent) value *= 100.0;
    if (it.kind == Kind::Digit) {
      (k < mantissaEnd ? ints : k < exponent ? fracs : exps).push_back(k);
      if (k < mantissaEnd && it.ch == u'#') engineering = true;
    }
    if (it.kind != Kind::Comma) continue;
    bool before = false, after = false;
    for (size_t j = 0; j < k; ++j) before = before || items[j].kind == Kind::Digit;
    for (size_t j = k + 1; j < mantissaEnd; ++j) after = after || items[j].kind == Kind::Digit;
    if (k < mantissaEnd && before && after) {
      grouping = true;
    } else if (before) {
      value /= 1000.0;  // a comma after the digits scales
    } else {
      it = {Kind::Literal, 0, 0, Text(u",")};
    }
  }
  if (ints.empty() && fracs.empty()) {
    // No digits: literal text, a number in the general form for "@".
    Text out;
    for (const Item& it : items) out += it.ch == u'@' ? GeneralNumber(value) : it.literal;
    return out;
  }
  // The exponent and the mantissa's digits.
  int exp10 = 0;
  const int intCount = static_cast<int>(ints.size());
  const int fracCount = static_cast<int>(fracs.size());
  if (exponent < items.size() && value != 0.0) {
    const int e = static_cast<int>(std::floor(std::log10(value)));
    const int width = std::max(intCount, 1);
    exp10 = engineering && width > 1 ? static_cast<int>(std::floor(static_cast<double>(e) / width)) * width
                                     : e - (width - 1);
    value /= std::pow(10.0, exp10);
    const double scale = std::pow(10.0, fracCount);
    if (!engineering && std::round(value * scale) / scale >= std::pow(10.0, width)) {
      value /= 10.0;
      ++exp10;
    }
  }
  // Halves round away from zero, as the format's reader expects.
  const double scale = std::pow(10.0, fracCount);
  if (value * scale < 1e15) value = std::round(value * scale) / scale;
  char buf[400];
  _snprintf_l(buf, sizeof buf, "%.*f", _get_c_numeric_locale(), fracCount, value);
  Text all = Ascii(buf);
  const size_t dot = all.find(u'.');
  Text intDigits = all.substr(0, dot);
  Text fracDigits = dot == Text::npos ? Text() : all.substr(dot + 1);
  if (intDigits == u"0") intDigits.clear();

  // Per integer placeholder its text; overflow digits go with the first.
  std::vector<Text> intText(ints.size());
  const int len = static_cast<int>(intDigits.size());
  for (int k = 0; k < intCount; ++k) {
    const int r = intCount - 1 - k;
    const char16_t ph = items[ints[k]].ch;
    if (r < len) intText[k] = Text(1, intDigits[len - 1 - r]);
    else if (ph == u'0') intText[k] = u"0";
    else if (ph == u'?') intText[k] = u" ";
    if (k == 0 && len > intCount) intText[k] = intDigits.substr(0, len - intCount) + intText[k];
  }
  if (grouping && intCount > 0) {
    Text whole;
    for (const Text& t : intText) whole += t;
    for (Text& t : intText) t.clear();
    intText[0] = Grouped(whole);
  }
  // Trailing zeros of "#" and "?" places are dropped or blank.
  std::vector<Text> fracText(fracs.size());
  bool trailing = true;
  for (int k = fracCount - 1; k >= 0; --k) {
    const char16_t ph = items[fracs[k]].ch;
    const char16_t d = static_cast<size_t>(k) < fracDigits.size() ? fracDigits[k] : u'0';
    if (trailing && d == u'0' && ph != u'0') {
      fracText[k] = ph == u'?' ? u" " : u"";
    } else {
      trailing = false;
      fracText[k] = Text(1, d);
    }
  }
  Text out;
  size_t ki = 0, kf = 0, ke = 0;
  char expBuf[16];
  std::snprintf(expBuf, sizeof expBuf, "%0*d", std::clamp(static_cast<int>(exps.size()), 1, 8), std::abs(exp10));
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    switch (it.kind) {
      case Kind::Digit:
        if (k < mantissaEnd) out += intText[ki++];
        else if (k < exponent) out += fracText[kf++];
        else if (ke++ == 0) out += Ascii(expBuf);
        break;
      case Kind::Point:
        if (intCount == 0) out += intDigits;
        out += u'.';
        break;
      case Kind::Exponent:
        out += it.ch;
        if (exp10 < 0) out += u'-';
        else if (it.sign == u'+') out += u'+';
        if (exps.empty()) out += Ascii(expBuf);
        break;
      case Kind::Comma: break;
      default: out += it.literal; break;
    }
  }
  return out;
}

}  // namespace winplat::varformat
