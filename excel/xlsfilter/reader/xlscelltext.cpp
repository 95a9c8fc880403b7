// Display texts of cached cells: numbers by their number format (one of
// the built-in formats or a FORMAT text of the workbook), dates and times
// in the general date or long time form, texts as they are. Formatting is
// done by the platform's variant formatting; fractions are done here.
#include "xlscache.h"

#include "biffreader.h"
#include "xlsdate.h"
#include "xlstext.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xls {

namespace {

struct BuiltinFormat {
  const char* text;
  bool date;
};

// Indexes 0 to 49; 12 and 13 are fractions (done here), 23 to 36 general.
const BuiltinFormat kBuiltin[50] = {
    {"", false}, {"0", false}, {"0.00", false}, {"#,##0", false}, {"#,##0.00", false},
    {"\"$\"#,##0_);\\(\"$\"#,##0\\)", false}, {"\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)", false},
    {"\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)", false}, {"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)", false},
    {"0%", false}, {"0.00%", false}, {"0.00E+00", false},
    {"", false}, {"", false}, {"m/d/yy", true}, {"d-mmm-yy", true}, {"d-mmm", true}, {"mmm-yy", true},
    {"h:mm AM/PM", true}, {"h:mm:ss AM/PM", true}, {"h:mm", true}, {"h:mm:ss", true}, {"m/d/yy h:mm", true},
    {"", false}, {"", false}, {"", false}, {"", false}, {"", false}, {"", false}, {"", false},
    {"", false}, {"", false}, {"", false}, {"", false}, {"", false}, {"", false}, {"", false},
    {"#,##0_);\\(#,##0\\)", false}, {"#,##0_);[Red]\\(#,##0\\)", false}, {"#,##0.00_);\\(#,##0.00\\)", false},
    {"#,##0.00_);[Red]\\(#,##0.00\\)", false}, {"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", false},
    {"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)", false},
    {"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", false},
    {"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", false}, {"mm:ss", true}, {"hh:mm:ss", true},
    {"mm:ss,0", true}, {"##0.0E+0", false}, {"@", false}};

constexpr size_t kMaxFormatText = 259;

// The value by the format text through the platform; an empty text when
// the platform refuses.
void PlatformFormat(double value, const std::string& format, std::string& out) {
  std::u16string wide = WideFromAnsi(format);
  if (wide.size() > kMaxFormatText) wide.resize(kMaxFormatText);
  BYTE tokens[1024];
  int used = 0;
  VARIANT v{};
  v.vt = VT_R8;
  v.dblVal = value;
  BSTR text = nullptr;
  if (FAILED(VarTokenizeFormatString(wide.data(), tokens, sizeof tokens, 0, 0, 0, &used)) ||
      FAILED(VarFormatFromTokens(&v, wide.data(), tokens, VAR_FORMAT_NOSUBSTITUTE, &text, 0))) {
    out.clear();
    return;
  }
  out = AnsiFromWide(std::u16string(text, SysStringLen(text)));
  SysFreeString(text);
}

void EraseAll(std::string& text, const char* what) {
  const size_t n = std::strlen(what);
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, n);
}

bool EndsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// 1 January 10000 of the 1900 system.
constexpr double kSerialEnd = 2958466.0;

// Day 60 of the 1900 system does not exist; the days before it are one
// day early against the platform's dates. True when formatting is done.
bool DateShift(double& value, std::string& out) {
  const double day = std::floor(value);
  if (day == 60.0) {
    out = "NOVALUE";
    return true;
  }
  // A serial the host's dates cannot hold (below 0, from 10000-01-01 on)
  // has no date to show: an empty text, as its date channel holds NoValue.
  if (!(value >= 0.0 && value < kSerialEnd)) {
    out.clear();
    return true;
  }
  if (day >= 0.0 && day < 60.0) value += 1.0;
  return false;
}

}  // namespace

bool IsGeneralFormat(const std::string& formatText) { return formatText.find("General") != std::string::npos; }

int32_t FractionDenominatorFind(const std::string& text, int32_t* denominator) {
  for (size_t i = text.size(); i-- > 1;) {
    if (text[i] != '/' || text[i - 1] != '?') continue;
    const long number = std::strtol(text.c_str() + i + 1, nullptr, 10);
    if (number == 2 || number == 4 || number == 8 || number == 10 || number == 16 || number == 100) {
      *denominator = static_cast<int32_t>(number);
      return -1;
    }
  }
  for (size_t i = text.size(); i-- > 1;) {
    if (text[i] == '/' && text[i - 1] == '?') {
      *denominator = 0;
      return static_cast<int32_t>(text.size() - i - 1);
    }
  }
  return 0;
}

void FractionFormat(double value, int32_t digits, std::string& out, int32_t denominator) {
  out.clear();
  // Whole parts beyond 32 bits are shown in the general form.
  if (!(std::fabs(value) < 2147483648.0)) {
    PlatformFormat(value, "", out);
    return;
  }
  const double whole = std::trunc(value);
  char buf[48];
  if (value - whole == 0.0) {
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(whole));
    out = buf;
    return;
  }
  if (denominator == 2 || denominator == 4 || denominator == 8) digits = 1;
  else if (denominator == 10 || denominator == 16) digits = 2;
  else if (denominator == 100) digits = 3;
  const int largest = digits == 2 ? 99 : digits == 3 ? 999 : 9;
  if (value < 0) out += '-';
  const double a = std::fabs(value);
  double f = a;
  if (a >= 1.0) {
    const double part = std::trunc(a);
    std::snprintf(buf, sizeof buf, "%d ", static_cast<int>(part));
    out += buf;
    f = a - part;
  }
  double best = 1.0;
  int numerator = 1;
  int used = denominator != 0 ? denominator : 1;
  if (denominator == 0) {
    for (int d = largest; d >= 1; --d) {
      for (int n = largest; n >= 0; --n) {
        const double error = std::fabs(static_cast<double>(n) / d - f);
        if (error <= best) {
          best = error;
          numerator = n;
          used = d;
        }
      }
    }
  } else {
    for (int n = largest; n >= 0; --n) {
      const double error = std::fabs(static_cast<double>(n) / denominator - f);
      if (error <= best) {
        best = error;
        numerator = n;
      }
    }
  }
  if (numerator != 0) {
    std::snprintf(buf, sizeof buf, "%d/%d", numerator, used);
    out += buf;
  }
}

bool FormatBuiltinApply(double value, uint32_t formatIndex, std::string& out) {
  if (formatIndex == 12 || formatIndex == 13) {
    FractionFormat(value, formatIndex == 12 ? 1 : 2, out, 0);
    return false;
  }
  const BuiltinFormat format = formatIndex < 50 ? kBuiltin[formatIndex] : BuiltinFormat{"", false};
  if (format.date && DateShift(value, out)) return true;
  PlatformFormat(value, format.text, out);
  if (out.size() >= 2 && out.compare(0, 2, "_(") == 0) {
    EraseAll(out, "_(");
    if (EndsWith(out, "_)")) {
      EraseAll(out, "_)");
      EraseAll(out, "(");
    }
  }
  return format.date;
}

bool FormatCustomApply(double value, const std::string& formatText, std::string& out) {
  // "General" goes to the platform with the rest of its format, which
  // keeps the literals beside it ("General_)" has its blank).
  const std::string& text = formatText;
  int32_t denominator = 0;
  const int32_t r = FractionDenominatorFind(text, &denominator);
  if (r == -1) {
    FractionFormat(value, 3, out, denominator);
    return false;
  }
  if (r > 0) {
    FractionFormat(value, 3, out, 0);
    return false;
  }
  const bool date = IsDateFormatText(text);
  if (date && DateShift(value, out)) return true;
  PlatformFormat(value, text, out);
  if (out.size() >= 2 && out.compare(0, 2, "_(") == 0) {
    EraseAll(out, "_(");
    if (EndsWith(out, "_)")) EraseAll(out, "_)");
  }
  return date;
}

void SerialDateText(double value, std::string& out) {
  if (!(value >= 0.0 && value < kSerialEnd)) {
    out.clear();  // no date the host can hold: as DateShift
    return;
  }
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double fraction = 0.0;
  if (!ExcelSerialToParts(&value, &year, &month, &day, &hour, &minute, &second, &fraction, true)) {
    out = "NOVALUE";
    return;
  }
  // A half second (within 1/10000) is shown as the next second.
  if (std::floor(fraction * 10000.0) == 5000.0 || std::ceil(fraction * 10000.0) == 5000.0) fraction = 0.6;
  double rebuilt = 0.0;
  ExcelPartsToSerial(static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day),
                     static_cast<int16_t>(hour), static_cast<int16_t>(minute), static_cast<int16_t>(second), &fraction,
                     &rebuilt, false);
  VARIANT v{};
  v.vt = VT_R8;
  v.dblVal = rebuilt;
  BSTR text = nullptr;
  if (FAILED(VarFormatDateTime(&v, std::floor(rebuilt) <= 1.0 ? VAR_NAMED_LONGTIME : VAR_NAMED_GENERALDATE, 0,
                               &text))) {
    out.clear();
    return;
  }
  out = AnsiFromWide(std::u16string(text, SysStringLen(text)));
  SysFreeString(text);
}

void ToCashDB::CellTextGet(int32_t row, int32_t column, std::string& out) const {
  // Every path writes out: a caller reusing its text never sees the text
  // of an earlier cell.
  out.clear();
  if (column < 1 || column > columnCount_) return;
  const uint32_t typeFormat = CellTypeFormatGet(row, column);
  const uint32_t formatIndex = typeFormat & 0xFFFFFF;
  switch (typeFormat >> 24) {
    case eCellNumber: {
      const double value = CellNumberGet(row, column);
      // The currency formats follow the locale of the workbook's writer,
      // which stores them: its text holds over the built-in one.
      const bool currency = (formatIndex >= 5 && formatIndex <= 8) || (formatIndex >= 41 && formatIndex <= 44);
      const bool builtin = formatIndex < 23 || (formatIndex >= 37 && formatIndex <= 49);
      for (size_t p = 0; (currency || !builtin) && p < formatIds_.size() && p < formatTexts_.size(); ++p) {
        if (formatIds_[p] == formatIndex) {
          FormatCustomApply(value, formatTexts_[p], out);
          return;
        }
      }
      if (builtin) {
        FormatBuiltinApply(value, formatIndex, out);
        return;
      }
      // A format the workbook does not hold: the general form.
      FormatBuiltinApply(value, 0, out);
      return;
    }
    case eCellDate: SerialDateText(CellNumberGet(row, column), out); return;
    case eCellText: CellStringGet(row, column, out); return;
    default: return;
  }
}

}  // namespace xls
