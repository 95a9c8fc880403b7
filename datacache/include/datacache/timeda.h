// The date-and-time value of the data cache: whole seconds since the start
// of year 0 of the proleptic Gregorian calendar and the fraction of a
// second, kept apart so that both keep full precision.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>

#include "datacache/dctext.h"

namespace DataCache {

// The nine calendar parts, 16-bit each.
struct ToTimePartsDa {
  int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int16_t millisecond = 0, microsecond = 0, nanosecond = 0;
};

class ToTimeDa {
 public:
  // Seconds of 1 January 1601 (file time origin) and 1 January 1970.
  static constexpr double kFileTimeOrigin = 50522659200.0;
  static constexpr double kUnixOrigin = 62167132800.0;

  ToTimeDa() = default;
  explicit ToTimeDa(double value);
  ToTimeDa(double seconds, double fraction) : m_seconds(seconds), m_fraction(fraction) {}
  ToTimeDa(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
           int16_t millisecond = 0, int16_t microsecond = 0, int16_t nanosecond = 0);
  explicit ToTimeDa(const DcText& digits);
  explicit ToTimeDa(const FILETIME& fileTime);
  explicit ToTimeDa(const SYSTEMTIME& systemTime);
  explicit ToTimeDa(const struct tm& brokenDown);

  // Seconds and fraction normalized (whole seconds, fraction in [0, 1)).
  static ToTimeDa Normalized(double seconds, double fraction);

  void PartsSet(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                int16_t millisecond = 0, int16_t microsecond = 0, int16_t nanosecond = 0);
  // The compact digit text YYYYMMDDhhmmss followed by up to nine fraction
  // digits; missing groups are 0.
  void DigitsSet(const DcText& digits);
  // From a C runtime time, taken as local time; unchanged when that fails.
  void TimeTSet(int64_t t);
  void SecondsSet(double seconds) { m_seconds = seconds; }
  void FractionSet(double fraction) { m_fraction = fraction; }

  double SecondsGet() const { return m_seconds; }
  double FractionGet() const { return m_fraction; }
  double ValueGet() const { return m_seconds + m_fraction; }

  ToTimePartsDa PartsGet() const;
  SYSTEMTIME SystemTimeGet() const;
  struct tm TmGet() const;
  int64_t TimeTGet() const;  // as local time
  FILETIME FileTimeGet() const;

  // "DD.MM.YYYY hh:mm:ss,mmmuuunnn"; maxLength > 0 cuts it.
  DcText TextGet(int32_t maxLength = 0) const;
  // The small format language: %Y (%2Y), %M minute, %S, %p, %ns fraction
  // digits, %% and the reserved %H %I %d %m.
  DcText Format(const DcText& format) const;

  ToTimeDa operator+(const ToTimeDa& other) const;
  ToTimeDa operator-(const ToTimeDa& other) const;
  ToTimeDa operator*(double x) const;
  ToTimeDa operator/(double x) const;

  bool operator==(const ToTimeDa& o) const { return m_seconds == o.m_seconds && m_fraction == o.m_fraction; }
  bool operator!=(const ToTimeDa& o) const { return !(*this == o); }
  bool operator<(const ToTimeDa& o) const {
    return m_seconds < o.m_seconds || (m_seconds == o.m_seconds && m_fraction < o.m_fraction);
  }
  bool operator<=(const ToTimeDa& o) const { return !(o < *this); }
  bool operator>(const ToTimeDa& o) const { return o < *this; }
  bool operator>=(const ToTimeDa& o) const { return !(*this < o); }

 private:
  double m_seconds = 0.0;
  double m_fraction = 0.0;
};

static_assert(sizeof(ToTimeDa) == 16, "a time value is two doubles");

}  // namespace DataCache
