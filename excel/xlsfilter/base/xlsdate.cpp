// Serial dates over the platform's OLE Automation date conversions.
#include "xlsdate.h"

#include <windows.h>

#include <cmath>

namespace xls {

bool ExcelSerialToParts(const double* serial, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                        int32_t* minute, int32_t* second, double* secondFraction, bool rule1900) {
  double t = *serial;
  const double d = std::floor(t);
  // The platform counts 1 January 1900 as day 2 but the 1900 rule as 1, so days below 60 move up
  // by one. From 61, 1 March 1900, both counts agree.
  if (rule1900) {
    if (d == 60) return false;
    if (d >= 0 && d < 60) t += 1;
  }
  SYSTEMTIME st{};
  if (VariantTimeToSystemTime(t, &st)) {
    *year = st.wYear;
    *month = st.wMonth;
    *day = st.wDay;
  } else {
    *year = *month = *day = -1;
  }
  // Taken from the unshifted serial, since the shift moves whole days only. A fraction of 0.75
  // gives 0.75 * 24 = 18 hours.
  const double f = *serial - d;
  double x = f * 24;
  *hour = static_cast<int32_t>(x);
  x = (x - *hour) * 60;
  *minute = static_cast<int32_t>(x);
  x = (x - *minute) * 60;
  *second = static_cast<int32_t>(x);
  *secondFraction = x - *second;
  return true;
}

void ExcelPartsToSerial(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                        const double* extraSeconds, double* serial, bool rule1900) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  DATE t = 0;
  if (!SystemTimeToVariantTime(&st, &t)) t = 0;
  // Reverses the shift of ExcelSerialToParts: 28 February 1900 is day 60 to the platform and
  // becomes 59, while 61 stays.
  if (rule1900) {
    const double d = std::floor(t);
    if (d > 0 && d <= 60) t -= 1;
  }
  *serial = t + (extraSeconds != nullptr ? *extraSeconds : 0.0) / 86400.0;
}

}  // namespace xls
