// The host's time values: seconds since 1900-01-01 00:00:00. DateTimeParse
// reads a text by a picture of the letters y (year), m (month), d (day),
// h (hour), n (minute) and s (second); every other picture character is a
// separator that matches one character of the text that is not a digit
// (a blank in the picture also matches a run of blanks). A leading '#' of
// the picture is ignored. A run of one letter reads that many digits when
// it touches another letter ("yyyymmdd"), else one digit up to that many
// ("dd.mm.yyyy" reads "1.2.2003"). A year of one or two digits is 19yy from
// 50 on, 20yy below. A text that does not fit the picture, has characters left
// over or a field out of range leaves the value unchanged.
#include "internal.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace hostsim {

namespace {

// Days from 1900-01-01 to the given date (proleptic Gregorian).
long DaysFrom1900(long year, long month, long day) {
  auto civil = [](long y, long m, long d) {
    y -= m <= 2 ? 1 : 0;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
  };
  return civil(year, month, day) - civil(1900, 1, 1);
}

int DaysInMonth(long year, long month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

bool IsFieldLetter(char c) {
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's';
}

}  // namespace

std::optional<double> TimeValue(int year, int month, int day, int hour, int minute, double second) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || !(second >= 0 && second < 60)) return std::nullopt;
  return static_cast<double>(DaysFrom1900(year, month, day)) * kSecondsPerDay + hour * 3600.0 + minute * 60.0 +
         second;
}

namespace impl {

void DateTimeParse(const char* picture, const char* text, double* value) {
  if (picture == nullptr || text == nullptr || value == nullptr) return;
  const char* p = picture;
  if (*p == '#') ++p;
  const char* pictureStart = p;
  const char* t = text;
  while (*t == ' ') ++t;
  long fields[6] = {-1, -1, -1, -1, -1, -1};  // y m d h n s
  const char* letters = "ymdhns";
  int yearDigits = 0;
  while (*p != '\0') {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (IsFieldLetter(c)) {
      int run = 0;
      while (std::tolower(static_cast<unsigned char>(p[run])) == c) ++run;
      bool exact = IsFieldLetter(p[run]) || (p > pictureStart && IsFieldLetter(p[-1]));
      int digits = 0;
      long number = 0;
      while (digits < run && std::isdigit(static_cast<unsigned char>(t[digits]))) {
        number = number * 10 + (t[digits] - '0');
        ++digits;
      }
      if (digits == 0 || (exact && digits != run)) return;
      if (!exact && std::isdigit(static_cast<unsigned char>(t[digits]))) return;  // more digits than the run
      int slot = static_cast<int>(std::strchr(letters, c) - letters);
      if (fields[slot] != -1) return;  // the same field twice
      fields[slot] = number;
      if (slot == 0) yearDigits = digits;
      p += run;
      t += digits;
    } else if (c == ' ') {
      if (*t != ' ') return;
      while (*t == ' ') ++t;
      ++p;
    } else {
      if (*t == '\0' || std::isdigit(static_cast<unsigned char>(*t))) return;
      ++t;
      ++p;
    }
  }
  while (*t == ' ' || *t == '\r' || *t == '\n' || *t == '\t') ++t;
  if (*t != '\0') return;
  bool hasDate = fields[0] != -1 || fields[1] != -1 || fields[2] != -1;
  if (hasDate && (fields[0] == -1 || fields[1] == -1 || fields[2] == -1)) return;
  for (int i = 3; i < 6; ++i) {
    if (fields[i] == -1) fields[i] = 0;
  }
  if (fields[3] > 23 || fields[4] > 59 || fields[5] > 59) return;
  double timeOfDay = fields[3] * 3600.0 + fields[4] * 60.0 + static_cast<double>(fields[5]);
  if (!hasDate) {
    *value = timeOfDay;
    return;
  }
  long year = fields[0];
  if (yearDigits <= 2) year += year >= 50 ? 1900 : 2000;
  auto v = TimeValue(static_cast<int>(year), static_cast<int>(fields[1]), static_cast<int>(fields[2]),
                     static_cast<int>(fields[3]), static_cast<int>(fields[4]), static_cast<double>(fields[5]));
  if (v) *value = *v;
}

void DateTimeToValue(const LONG* f, double* value) {
  if (f == nullptr || value == nullptr) return;
  auto v = TimeValue(f[2], f[1], f[0], f[3], f[4], f[5]);
  if (v) *value = *v;
}

}  // namespace impl
}  // namespace hostsim
