/*
 * Turns a number into text by a format string whose family is found from the string itself.
 * FormatValue tries it as a number layout for FormatTemplate, then as a date format, and last as a
 * hexadecimal or binary one. A failure gives a negative status with stars or an empty text; a
 * positive status counts the characters by which the text outgrew its format. The length limit and
 * the two consumed counts are kept per thread, so MaxLengthSet acts on later calls of the same
 * thread, and the counts describe the last date or integer format tried there.
 */
#include "datacache/formatcode.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "datacache/timeda.h"
#include "datacache/valueformat.h"

namespace {

// A negative value means no limit; 0 is a real limit that leaves no text at all.
thread_local int32_t t_maxLength = -1;
thread_local int32_t t_dateConsumed = 0;
thread_local int32_t t_integerConsumed = 0;

// Sunday is index 0, which the weekday arithmetic in DateFormat depends on.
const char16_t* const kWeekdays[7] = {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch",
                                      u"Donnerstag", u"Freitag", u"Samstag"};
const char16_t* const kMonths[12] = {u"Januar", u"Februar", u"M\u00e4rz",  u"April",   u"Mai",      u"Juni",
                                     u"Juli",   u"August",  u"September", u"Oktober", u"November", u"Dezember"};

// Stars in the format's length, cut to the limit, with the points left in place: "ddd.dd" gives
// "***.**", and "***." under a limit of 4.
DcText Overflow(const DcText& format) {
  size_t n = format.size();
  if (t_maxLength >= 0 && n > static_cast<size_t>(t_maxLength)) n = static_cast<size_t>(t_maxLength);
  DcText out(n, u'*');
  for (size_t i = 0; i < n; ++i) {
    if (format[i] == u'.') out[i] = u'.';
  }
  return out;
}

bool IsDigitCode(char16_t c) { return c == u'd' || c == u'D' || c == u'z' || c == u'Z'; }
bool IsSignCode(char16_t c) { return c == u'm' || c == u'M' || c == u's' || c == u'S'; }

// 0 when the format is a number layout: ['|'] [sign] digits ['.' digits]
// [E sign digits]; else its parse error.
int32_t LayoutParse(const DcText& f) {
  // FormatValue only asks whether the result is 0, so a nonzero code here mostly means "try
  // another family". "dd.mm.yyyy" stops at the first m with -3 and goes on to the dates, while
  // "dd" alone is a complete number layout.
  if (f.empty()) return -2;
  size_t i = f[0] == u'|' ? 1 : 0;
  // This scan covers the whole string first, so a second bar or a comma wins over errors of
  // structure.
  for (size_t k = i; k < f.size(); ++k) {
    if (f[k] == u'|') return -19;
    if (f[k] == u',') return -5;
  }
  // Digit codes of one padding kind; the count through n.
  auto digits = [&](size_t* n) -> int32_t {
    // Upper and lower case mix freely, but "dz" gives -7. The kind starts anew for each part, so a
    // whole part of z may be followed by a fraction of d.
    char16_t pad = 0;
    *n = 0;
    for (; i < f.size() && IsDigitCode(f[i]); ++i, ++*n) {
      char16_t p = (f[i] == u'z' || f[i] == u'Z') ? u'z' : u'd';
      if (pad != 0 && p != pad) return -7;
      pad = p;
    }
    return 0;
  };
  size_t whole = 0, fraction = 0, exponent = 0;
  if (i < f.size() && IsSignCode(f[i])) {
    ++i;
    if (i < f.size() && IsSignCode(f[i])) return -4;
    if (i >= f.size() || !IsDigitCode(f[i])) return -3;
  }
  if (int32_t rc = digits(&whole); rc != 0) return rc;
  if (i < f.size() && f[i] == u'.') {
    ++i;
    if (int32_t rc = digits(&fraction); rc != 0) return rc;
  }
  if (i < f.size() && (f[i] == u'E' || f[i] == u'e')) {
    if (whole + fraction == 0) return -9;
    ++i;
    if (i >= f.size() || !IsSignCode(f[i])) return -15;
    ++i;
    if (int32_t rc = digits(&exponent); rc != 0) return rc;
    if (exponent == 0) return -8;
    if (exponent > 4) return -10;
  }
  if (i < f.size()) return IsSignCode(f[i]) ? -3 : -16;
  // A layout needs a digit code before or after the point; "." alone gives -8.
  return whole + fraction == 0 ? -8 : 0;
}

bool IsDateCode(char16_t c) {
  return std::u16string_view(u"DdHhMmNnSsYyQqTtWw").find(c) != std::u16string_view::npos;
}
bool IsDateSeparator(char16_t c) { return std::u16string_view(u" ,-./:;\\").find(c) != std::u16string_view::npos; }

int32_t DateFormat(double seconds, const DcText& f, DcText* out) {
  double whole = std::floor(seconds);
  double unix = whole - DataCache::ToTimeDa::kUnixOrigin;
  // Accepts the seconds of a non-negative 32-bit Unix time. Written as a negated range, the test
  // also turns away NaN, before the casts below.
  if (!(unix >= 0 && unix <= 2147483647.0)) return -9;
  DataCache::ToTimeDa t(whole, seconds - whole);
  DataCache::ToTimePartsDa p = t.PartsGet();
  int64_t days = static_cast<int64_t>(unix) / 86400;
  // Day 0 gives 4, Donnerstag; day 3 gives 7 % 7 = 0, Sonntag.
  int32_t weekday = static_cast<int32_t>((days + 4) % 7);  // 1 January 1970 was a Thursday
  std::string fraction;
  {
    char digits[48];
    // Three groups padded to three digits make one string of nine decimals: 12 ms and 5 µs give
    // "012005000", of which "qqq" takes "012".
    std::snprintf(digits, sizeof digits, "%03d%03d%03d", p.millisecond, p.microsecond, p.nanosecond);
    fraction = digits;
  }
  DcText result;
  for (size_t i = 0; i < f.size();) {
    char16_t c = f[i];
    if (c == u'\'') {
      size_t close = f.find(u'\'', i + 1);
      if (close == DcText::npos) return -6;
      result.append(f, i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    if (IsDateSeparator(c)) {
      result += c;
      ++i;
      continue;
    }
    if (!IsDateCode(c)) return -5;
    // The run length is the field's width. Case counts, so "Hh" is two fields.
    size_t run = 1;
    while (i + run < f.size() && f[i + run] == c) ++run;
    i += run;
    char16_t lower = static_cast<char16_t>(c | 0x20);
    // Capital T and W write the full name once however long the run is; small ones cut it to the
    // run, "ttt" giving "Mär" for March, and do not pad a short name.
    if (c == u'T' || c == u'W') {
      result += c == u'T' ? kMonths[p.month - 1] : kWeekdays[weekday];
      continue;
    }
    if (c == u't' || c == u'w') {
      DcText name = c == u't' ? kMonths[p.month - 1] : kWeekdays[weekday];
      result += name.substr(0, run);
      continue;
    }
    if (lower == u'q') {
      // Beyond nine decimals the field is filled with zeros.
      std::string d = fraction.substr(0, run > 9 ? 9 : run);
      d.append(run > 9 ? run - 9 : 0, '0');
      result += DcWiden(d);
      continue;
    }
    int32_t value = 0;
    size_t max = 2;
    switch (lower) {
      case u'd': value = p.day; break;
      case u'h': value = p.hour; break;
      case u'm': value = p.month; break;
      case u'n': value = p.minute; break;
      case u's': value = p.second; break;
      default: value = p.year, max = 4; break;
    }
    if (run > max) return -7;
    std::string digits = std::to_string(value);
    if (lower == u'y' && run > digits.size()) return -8;
    // Keeps the last digits, so "yy" gives "98" for 1998. Only small codes pad with zeros: minute
    // 5 is "05" with "nn" but "5" with "NN".
    if (digits.size() > run) digits = digits.substr(digits.size() - run);
    else if (c == lower) digits.insert(0, run - digits.size(), '0');
    result += DcWiden(digits);
  }
  *out = result;
  return 0;
}

// '$' runs or 'B'/'b' runs besides quoted text: 0 and the text, or -1
// when the format is not of the family, -2 for a value out of range.
int32_t IntegerFormat(double value, const DcText& f, DcText* out) {
  // This pass checks the whole format before any output, so the second one can rely on every quote
  // being closed.
  bool hex = false, bin = false;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == u'\'') {
      size_t close = f.find(u'\'', i + 1);
      if (close == DcText::npos) return -1;
      i = close;
    } else if (f[i] == u'$') {
      hex = true;
    } else if (f[i] == u'B' || f[i] == u'b') {
      bin = true;
    } else {
      return -1;
    }
  }
  // True when neither kind occurs and also when both do; a format has to use exactly one.
  if (hex == bin) return -1;
  if (!(value >= -2147483648.0 && value <= 4294967295.0)) return -2;
  int64_t v = static_cast<int64_t>(value);
  // The smallest width that holds the value as signed or unsigned sets how a negative is written:
  // -1 takes one byte and gives FF, -200 takes two and gives FF38.
  int bytes = (v >= -128 && v <= 255) ? 1 : (v >= -32768 && v <= 65535) ? 2 : 4;
  uint64_t bits = static_cast<uint64_t>(v) & (bytes == 8 ? ~0ull : ((1ull << (8 * bytes)) - 1));
  std::string digits;
  if (hex) {
    static const char kHex[] = "0123456789ABCDEF";
    // The loop runs at least once, so 0 yields the digit "0".
    do {
      digits.insert(digits.begin(), kHex[bits & 15]);
      bits >>= 4;
    } while (bits != 0);
  } else {
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + (bits & 1)));
      bits >>= 1;
    } while (bits != 0);
  }
  DcText result;
  for (size_t i = 0; i < f.size();) {
    if (f[i] == u'\'') {
      size_t close = f.find(u'\'', i + 1);
      result.append(f, i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < f.size() && f[i + run] == f[i]) ++run;
    i += run;
    // Each run shows the value anew from its lowest digits, padded with blanks on the left: 10 in
    // "$$$$" gives "   A", 255 in "$" gives "F".
    std::string d = digits.size() > run ? digits.substr(digits.size() - run) : digits;
    result += DcWiden(std::string(run - d.size(), ' ') + d);
  }
  *out = result;
  return 0;
}

}  // namespace

// `value` must point to a number. `out` is assigned only after the last use of `format`, so both
// may be the same object, and `status` may be null.
DcText& FormatValue(DcText& out, const double* value, const DcText& format, int32_t* status) {
  int32_t code = 0;
  DcText result;
  int32_t layout = LayoutParse(format);
  if (layout == 0) {
    result = FormatTemplate(*value, format);
    if (!result.empty() && result.find_first_not_of(u'*') == DcText::npos) code = -17;
  } else if (!format.empty() && format[0] == u'|') {
    // A leading bar commits the format to the number family, so a faulty one is not tried as a
    // date.
    result = Overflow(format);
    code = -20;
  } else {
    // '#' forces a date: "#dd" prints the day, where "dd" alone would print the number itself. An
    // empty format also counts as a date and gives an empty text.
    bool date = format.empty() || format[0] == u'#';
    if (!date) {
      date = true;
      for (size_t i = 0; i < format.size() && date; ++i) {
        if (format[i] == u'\'') {
          size_t close = format.find(u'\'', i + 1);
          // An unclosed quote leaves `date` true, so that DateFormat reports it as -6.
          if (close == DcText::npos) break;
          i = close;
        } else {
          date = IsDateCode(format[i]) || IsDateSeparator(format[i]);
        }
      }
    }
    if (date) {
      DcText f = !format.empty() && format[0] == u'#' ? format.substr(1) : format;
      code = DateFormat(*value, f, &result);
      t_dateConsumed = static_cast<int32_t>(format.size());
      // A time out of range gives an empty text, a faulty format gives stars. On success the
      // status is the excess length: "T" in September gives 9 - 1 = 8.
      if (code != 0) result = code == -9 ? DcText() : Overflow(format);
      else code = std::max<int32_t>(0, static_cast<int32_t>(result.size()) - t_dateConsumed);
    } else {
      code = IntegerFormat(*value, format, &result);
      t_integerConsumed = static_cast<int32_t>(format.size());
      if (code == -1) result = Overflow(format);
      else if (code == 0) code = std::max<int32_t>(0, static_cast<int32_t>(result.size()) - t_integerConsumed);
      else result.clear();
    }
  }
  // Tested last for all families, so -18 replaces whatever code was set before.
  if (t_maxLength >= 0 && result.size() > static_cast<size_t>(t_maxLength)) {
    result = Overflow(format);
    code = -18;
  }
  if (status != nullptr) *status = code;
  out = result;
  return out;
}

// The overloads widen to double, which holds a float and integers of up to 32 bits exactly, so one
// path serves them.
DcText& FormatValue(DcText& out, double value, const DcText& format, int32_t* status) {
  return FormatValue(out, &value, format, status);
}
DcText& FormatValue(DcText& out, float value, const DcText& format, int32_t* status) {
  return FormatValue(out, static_cast<double>(value), format, status);
}
DcText& FormatValue(DcText& out, int8_t value, const DcText& format, int32_t* status) {
  return FormatValue(out, static_cast<double>(value), format, status);
}
DcText& FormatValue(DcText& out, int16_t value, const DcText& format, int32_t* status) {
  return FormatValue(out, static_cast<double>(value), format, status);
}
DcText& FormatValue(DcText& out, int32_t value, const DcText& format, int32_t* status) {
  return FormatValue(out, static_cast<double>(value), format, status);
}

// Null removes the limit.
int32_t MaxLengthSet(const int32_t* length) {
  t_maxLength = length != nullptr ? *length : -1;
  return 1;
}
int32_t MaxLengthGet() { return t_maxLength; }
int32_t DateConsumedGet() { return t_dateConsumed; }
int32_t IntegerConsumedGet() { return t_integerConsumed; }

// 0 is Sonntag. `status` is written only for a bad index, so a caller sets it beforehand.
DcText WeekdayName(int32_t index, int32_t* status) {
  if (index < 0 || index > 6) {
    if (status != nullptr) *status = -3;
    return DcText();
  }
  return kWeekdays[index];
}

// Counts from 0 for Januar, unlike the month in the time parts, which starts at 1.
DcText MonthName(int32_t index, int32_t* status) {
  if (index < 0 || index > 11) {
    if (status != nullptr) *status = -4;
    return DcText();
  }
  return kMonths[index];
}
