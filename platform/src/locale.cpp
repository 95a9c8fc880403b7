// Number conversion with an explicit locale, never touching the process
// locale.
#include <locale.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "internal.h"

struct winplat_locale {
  locale_t locale;
};

namespace {

// Conversions in the given locale; without one, in the thread's current
// locale, as the Windows runtime does for a null argument.
double ToDouble(const char* str, char** endptr, _locale_t l) {
  return l ? strtod_l(str, endptr, l->locale) : strtod(str, endptr);
}
long ToLong(const char* str, char** endptr, int base, _locale_t l) {
  return l ? strtol_l(str, endptr, base, l->locale) : strtol(str, endptr, base);
}
unsigned long ToULong(const char* str, char** endptr, int base, _locale_t l) {
  return l ? strtoul_l(str, endptr, base, l->locale) : strtoul(str, endptr, base);
}

int CategoryMask(int category) {
  switch (category) {
    case LC_ALL:
      return LC_ALL_MASK;
    case LC_COLLATE:
      return LC_COLLATE_MASK;
    case LC_CTYPE:
      return LC_CTYPE_MASK;
    case LC_MONETARY:
      return LC_MONETARY_MASK;
    case LC_NUMERIC:
      return LC_NUMERIC_MASK;
    case LC_TIME:
      return LC_TIME_MASK;
    default:
      return -1;
  }
}

// Windows `long` is 32 bits wide on every architecture; results are kept in
// its range, as its C runtime keeps them.
long ClampToLong32(long v, bool& overflow) {
  overflow = false;
  if (sizeof(long) > 4) {
    if (v > 2147483647L) {
      overflow = true;
      return 2147483647L;
    }
    if (v < -2147483647L - 1) {
      overflow = true;
      return -2147483647L - 1;
    }
  }
  return v;
}

}  // namespace

extern "C" _locale_t _create_locale(int category, const char* locale) {
  int mask = CategoryMask(category);
  if (mask < 0 || locale == nullptr) return nullptr;
  // The rest of the categories come from "C", so that only the asked one
  // matters.
  locale_t base = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (base == static_cast<locale_t>(0)) return nullptr;
  locale_t l = newlocale(mask, locale, base);
  if (l == static_cast<locale_t>(0)) {
    freelocale(base);
    return nullptr;
  }
  return new winplat_locale{l};
}

extern "C" void _free_locale(_locale_t locale) {
  if (locale == nullptr) return;
  freelocale(locale->locale);
  delete locale;
}

extern "C" _locale_t _get_c_numeric_locale(void) {
  static _locale_t c = _create_locale(LC_NUMERIC, "C");  // made once; thread-safe static
  return c;
}

extern "C" double _strtod_l(const char* str, char** endptr, _locale_t locale) {
  return ToDouble(str, endptr, locale);
}

extern "C" double _atof_l(const char* str, _locale_t locale) { return ToDouble(str, nullptr, locale); }

extern "C" long _strtol_l(const char* str, char** endptr, int base, _locale_t locale) {
  long v = ToLong(str, endptr, base, locale);
  bool overflow;
  v = ClampToLong32(v, overflow);
  if (overflow) errno = ERANGE;
  return v;
}

extern "C" unsigned long _strtoul_l(const char* str, char** endptr, int base, _locale_t locale) {
  if (sizeof(unsigned long) == 4) return ToULong(str, endptr, base, locale);
  // Parse the magnitude and apply the sign in 32 bits: "-1" is 0xFFFFFFFF.
  const char* p = str;
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p == '+' || *p == '-') {
    if (endptr) *endptr = const_cast<char*>(str);
    return 0;
  }
  char* end = nullptr;
  int savedErrno = errno;
  errno = 0;
  unsigned long magnitude = ToULong(p, &end, base, locale);
  bool overflow = errno == ERANGE || magnitude > 0xFFFFFFFFUL;
  if (errno == 0) errno = savedErrno;
  if (endptr) *endptr = end == p ? const_cast<char*>(str) : end;
  if (overflow) {
    errno = ERANGE;
    return 0xFFFFFFFFUL;
  }
  uint32_t v = static_cast<uint32_t>(magnitude);
  if (negative) v = 0u - v;
  return v;
}

extern "C" long _atol_l(const char* str, _locale_t locale) { return _strtol_l(str, nullptr, 10, locale); }

// The Windows _snprintf: at most count characters; when the text does not
// fit, the buffer holds its first count characters without terminator and
// the result is -1.
extern "C" int _snprintf_l(char* buffer, size_t count, const char* format, _locale_t locale, ...) {
  locale_t previous = locale ? uselocale(locale->locale) : static_cast<locale_t>(0);  // this thread only
  va_list args;
  va_start(args, locale);
  va_list copy;
  va_copy(copy, args);
  int needed = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  int result;
  if (needed < 0) {
    result = -1;
  } else if (static_cast<size_t>(needed) < count) {
    result = vsnprintf(buffer, count, format, args);
  } else {
    char* full = static_cast<char*>(malloc(static_cast<size_t>(needed) + 1));
    if (full) {
      vsnprintf(full, static_cast<size_t>(needed) + 1, format, args);
      if (count > 0) memcpy(buffer, full, count);
      free(full);
    }
    result = static_cast<size_t>(needed) == count ? needed : -1;
  }
  va_end(args);
  if (locale) uselocale(previous);
  return result;
}
