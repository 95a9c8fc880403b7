#include "datacache/timeda.h"

#include <cmath>
#include <cstdio>

namespace DataCache {

namespace {

constexpr double kDay = 86400.0;
constexpr int kCumCommon[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kCumLeap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
constexpr int kMaxYear = 32000;

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int MonthLength(int64_t year, int month) {
  static constexpr int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kLen[month - 1];
}

// Whole part of a seconds count, in two steps so that values far beyond 32
// bits truncate exactly.
double WholePart(double v) {
  double high = 1e6 * std::trunc(v / 1e6);
  return high + std::trunc(v - high);
}

// Day number of 1 January of year y (y >= 0): day 0 is the start of year 0.
int64_t YearStartDay(int64_t y) { return 365 * y + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400; }

}  // namespace

ToTimeDa::ToTimeDa(double value) {
  m_seconds = WholePart(value);
  m_fraction = value - m_seconds;
}

ToTimeDa::ToTimeDa(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                   int16_t millisecond, int16_t microsecond, int16_t nanosecond) {
  PartsSet(year, month, day, hour, minute, second, millisecond, microsecond, nanosecond);
}

ToTimeDa::ToTimeDa(const DcText& digits) { DigitsSet(digits); }

ToTimeDa::ToTimeDa(const FILETIME& fileTime) {
  uint64_t ticks = (static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
  m_seconds = static_cast<double>(ticks / 10000000u) + kFileTimeOrigin;
  m_fraction = static_cast<double>(ticks % 10000000u) / 1e7;
}

ToTimeDa::ToTimeDa(const SYSTEMTIME& st) {
  PartsSet(static_cast<int16_t>(st.wYear), static_cast<int16_t>(st.wMonth), static_cast<int16_t>(st.wDay),
           static_cast<int16_t>(st.wHour), static_cast<int16_t>(st.wMinute), static_cast<int16_t>(st.wSecond),
           static_cast<int16_t>(st.wMilliseconds), 0, 0);
}

ToTimeDa::ToTimeDa(const struct tm& t) {
  PartsSet(static_cast<int16_t>(1900 + t.tm_year), static_cast<int16_t>(t.tm_mon + 1), static_cast<int16_t>(t.tm_mday),
           static_cast<int16_t>(t.tm_hour), static_cast<int16_t>(t.tm_min), static_cast<int16_t>(t.tm_sec));
}

ToTimeDa ToTimeDa::Normalized(double seconds, double fraction) {
  double whole = WholePart(seconds);
  double f = (seconds - whole) + fraction;
  if (f < 0) {
    double k = 1 - std::trunc(f);
    f += k;
    whole -= k;
  }
  if (f >= 1) {
    double n = std::trunc(f);
    whole += n;
    f -= n;
  }
  return ToTimeDa(whole, f);
}

void ToTimeDa::PartsSet(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                        int16_t millisecond, int16_t microsecond, int16_t nanosecond) {
  int64_t y = year < 0 ? 0 : year;
  int m = month < 1 ? 1 : (month > 12 ? 12 : month);
  int d = day < 1 ? 1 : (day > 31 ? 31 : day);
  int64_t dayNumber = YearStartDay(y) + (IsLeap(y) ? kCumLeap : kCumCommon)[m - 1] + d - 1;
  m_seconds = static_cast<double>(dayNumber) * kDay + hour * 3600.0 + minute * 60.0 + second;
  m_fraction = millisecond * 0.001 + microsecond * 1e-6 + nanosecond * 1e-9;
}

void ToTimeDa::DigitsSet(const DcText& digits) {
  const size_t length = digits.size();
  // Group [first, first + count) as a decimal number; a sub-second group is
  // filled with '0' on the right to three digits. Characters that are not
  // digits read as 0.
  auto group = [&](size_t first, size_t count, bool fill) -> int16_t {
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
      size_t at = first + i;
      int digit = 0;
      if (at < length) {
        char16_t c = digits[at];
        if (c >= u'0' && c <= u'9') digit = c - u'0';
      } else if (!fill) {
        break;
      }
      value = value * 10 + digit;
    }
    return static_cast<int16_t>(value);
  };
  int16_t parts[9] = {};
  parts[0] = group(0, 4, false);
  if (length > 4) parts[1] = group(4, 2, false);
  if (length > 6) parts[2] = group(6, 2, false);
  if (length > 8) parts[3] = group(8, 2, false);
  if (length > 10) parts[4] = group(10, 2, false);
  if (length > 12) parts[5] = group(12, 2, false);
  if (length > 14) parts[6] = group(14, 3, true);
  if (length > 17) parts[7] = group(17, 3, true);
  if (length > 20) parts[8] = group(20, 3, true);
  PartsSet(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[7], parts[8]);
}

void ToTimeDa::TimeTSet(int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  const struct tm* local = std::localtime(&tt);
  if (local == nullptr) return;
  *this = ToTimeDa(*local);
}

ToTimePartsDa ToTimeDa::PartsGet() const {
  ToTimePartsDa p;
  double seconds = m_seconds;
  if (!(seconds >= 0)) seconds = 0;  // before the origin and NaN decompose as the origin
  const double cap = (kMaxYear + 1.0) * 366 * kDay;
  if (seconds > cap) seconds = cap;  // beyond the last year the calendar knows
  // Year. Years 0 and 1 follow the running-total rule (year 0 counted with
  // 366 days, one day taken back after year 1); from year 2 on that rule
  // meets the calendar, so the year comes from the day number directly.
  int64_t year = 0;
  double total = 0;
  if (seconds < 730 * kDay) {
    while (true) {
      double next = total + (IsLeap(year) ? 366 : 365) * kDay;
      if (next > seconds) break;
      total = next;
      ++year;
      if (year == 2) total -= kDay;
    }
  } else {
    int64_t days = static_cast<int64_t>(std::floor(seconds / kDay));
    year = static_cast<int64_t>(static_cast<double>(days) / 365.2425);
    if (year > kMaxYear + 1) year = kMaxYear + 1;
    while (year > 2 && YearStartDay(year) > days) --year;
    while (year < kMaxYear && YearStartDay(year + 1) <= days) ++year;
    if (year > kMaxYear) year = kMaxYear;
    total = static_cast<double>(YearStartDay(year)) * kDay;
  }
  int64_t dayOfYear = static_cast<int64_t>(std::trunc((seconds - total) / kDay));
  int month = 1;
  int64_t day = dayOfYear + 1;
  while (month <= 12 && day > MonthLength(year, month)) {
    day -= MonthLength(year, month);
    ++month;
  }
  if (month > 12) {
    month = 0;
    day = 0;
  }
  double rest = seconds - total - static_cast<double>(dayOfYear) * kDay;
  int64_t hour = static_cast<int64_t>(std::trunc(rest / 3600));
  rest -= static_cast<double>(hour) * 3600;
  int64_t minute = static_cast<int64_t>(std::trunc(rest / 60));
  rest -= static_cast<double>(minute) * 60;
  int64_t second = static_cast<int64_t>(std::trunc(rest));
  // Sub-second parts from the nanoseconds the fraction holds, rounded, so
  // that a fraction made from milli-, micro- and nanoseconds gives them back.
  double f = m_fraction;
  int64_t ns = (f > 0 && f < 1) ? std::llround(f * 1e9) : 0;
  int64_t milli = ns / 1000000, micro = (ns / 1000) % 1000, nano = ns % 1000;
  if (milli >= 1000) {
    milli -= 1000;
    ++second;
  }
  if (second >= 60) {
    second -= 60;
    ++minute;
  }
  if (minute >= 60) {
    minute -= 60;
    ++hour;
  }
  if (hour >= 24) {
    hour -= 24;
    ++day;
  }
  if (month >= 1 && day > MonthLength(year, month)) {
    day -= MonthLength(year, month);
    ++month;
  }
  if (month > 12) {
    month = 1;
    ++year;
  }
  p.year = static_cast<int16_t>(year);
  p.month = static_cast<int16_t>(month);
  p.day = static_cast<int16_t>(day);
  p.hour = static_cast<int16_t>(hour);
  p.minute = static_cast<int16_t>(minute);
  p.second = static_cast<int16_t>(second);
  p.millisecond = static_cast<int16_t>(milli);
  p.microsecond = static_cast<int16_t>(micro);
  p.nanosecond = static_cast<int16_t>(nano);
  return p;
}

SYSTEMTIME ToTimeDa::SystemTimeGet() const {
  ToTimePartsDa p = PartsGet();
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(p.year);
  st.wMonth = static_cast<WORD>(p.month);
  st.wDayOfWeek = 0;
  st.wDay = static_cast<WORD>(p.day);
  st.wHour = static_cast<WORD>(p.hour);
  st.wMinute = static_cast<WORD>(p.minute);
  st.wSecond = static_cast<WORD>(p.second);
  st.wMilliseconds = static_cast<WORD>(p.millisecond);
  return st;
}

struct tm ToTimeDa::TmGet() const {
  ToTimePartsDa p = PartsGet();
  struct tm t{};
  t.tm_sec = p.second;
  t.tm_min = p.minute;
  t.tm_hour = p.hour;
  t.tm_mday = p.day;
  t.tm_mon = p.month - 1;
  t.tm_year = p.year - 1900;
  // Daylight saving is left to the C runtime, so that a summer time is not
  // shifted by an hour.
  t.tm_isdst = -1;
  return t;
}

int64_t ToTimeDa::TimeTGet() const {
  struct tm t = TmGet();
  return static_cast<int64_t>(std::mktime(&t));
}

FILETIME ToTimeDa::FileTimeGet() const {
  double whole = (m_seconds - kFileTimeOrigin) * 1e7;
  int64_t ticks = 0;
  if (whole > 0 && whole < 9.2e18) ticks = static_cast<int64_t>(whole);
  double frac = m_fraction * 1e7 + 0.5;
  if (frac > 0 && frac < 1e8) ticks += static_cast<int64_t>(frac);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

DcText ToTimeDa::TextGet(int32_t maxLength) const {
  ToTimePartsDa p = PartsGet();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%2.2d.%2.2d.%4.4d %2.2d:%2.2d:%2.2d,%3.3d%3.3d%3.3d", p.day, p.month, p.year, p.hour,
                p.minute, p.second, p.millisecond, p.microsecond, p.nanosecond);
  DcText text = DcWiden(buf);
  if (maxLength > 0 && text.size() > static_cast<size_t>(maxLength)) text.resize(static_cast<size_t>(maxLength));
  return text;
}

DcText ToTimeDa::Format(const DcText& format) const {
  ToTimePartsDa p = PartsGet();
  std::string out;
  char buf[32];
  for (size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    if (c != u'%') {
      out += DcNarrow(std::u16string_view(&format[i], 1));
      continue;
    }
    if (++i >= format.size()) return DcT("Format Error!");
    int digit = -1;
    if (format[i] >= u'0' && format[i] <= u'9') {
      digit = format[i] - u'0';
      if (++i >= format.size()) return DcT("Format Error!");
    }
    switch (format[i]) {
      case u'%': out += '%'; break;
      case u'Y':
        if (digit == 2) std::snprintf(buf, sizeof buf, "%2.2hd", static_cast<short>(p.year % 100));
        else std::snprintf(buf, sizeof buf, "%4.4hd", p.year);
        out += buf;
        break;
      case u'M': std::snprintf(buf, sizeof buf, "%2.2hd", p.minute); out += buf; break;
      case u'S': std::snprintf(buf, sizeof buf, "%2.2hd", p.second); out += buf; break;
      case u'H': std::snprintf(buf, sizeof buf, "%2.2hd", p.hour); out += buf; break;
      case u'I': std::snprintf(buf, sizeof buf, "%2.2d", p.hour % 12 == 0 ? 12 : p.hour % 12); out += buf; break;
      case u'd': std::snprintf(buf, sizeof buf, "%2.2hd", p.day); out += buf; break;
      case u'm': std::snprintf(buf, sizeof buf, "%2.2hd", p.month); out += buf; break;
      // Hours 0 to 11 are before noon, 12 to 23 after.
      case u'p': out += p.hour < 12 ? "AM" : "PM"; break;
      case u's': {
        int n = digit < 1 ? 1 : digit;
        int64_t ns = p.millisecond * 1000000LL + p.microsecond * 1000LL + p.nanosecond;
        for (int k = n; k < 9; ++k) ns /= 10;
        std::snprintf(buf, sizeof buf, "%0*lld", n, static_cast<long long>(ns));
        out += buf;
        break;
      }
      default: out += DcNarrow(std::u16string_view(&format[i], 1)); break;
    }
  }
  return DcWiden(out);
}

ToTimeDa ToTimeDa::operator+(const ToTimeDa& o) const { return Normalized(m_seconds + o.m_seconds, m_fraction + o.m_fraction); }
ToTimeDa ToTimeDa::operator-(const ToTimeDa& o) const { return Normalized(m_seconds - o.m_seconds, m_fraction - o.m_fraction); }
ToTimeDa ToTimeDa::operator*(double x) const { return Normalized(m_seconds * x, m_fraction * x); }
ToTimeDa ToTimeDa::operator/(double x) const { return Normalized(m_seconds / x, m_fraction / x); }

}  // namespace DataCache
