// OLE Automation formatting of dates and times: the calendar of a date
// value, the date and time codes of a format section, the named forms.
#include <windows.h>

#include <winplat/varformat.h>

#include "varformat_internal.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace winplat::varformat {

namespace {

// The lower bound is included and the upper one is not, so the last valid day is 31 December 9999.
// Day 0 of this count is 30 December 1899.
constexpr double kFirstDate = -657434.0;  // 1 January 100
constexpr double kLastDate = 2958466.0;   // 1 January 10000
const char* const kMonths[12] = {"January", "February", "March", "April", "May", "June",
                                 "July", "August", "September", "October", "November", "December"};
// Starts with Sunday to match the weekday number that DateSplit computes.
const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The default count is the largest size_t, which means the whole text. A count of 3 turns a month
// or day name into its abbreviation. Each char is widened on its own, so the text must be ASCII.
void Append(Text& out, const char* text, size_t count = static_cast<size_t>(-1)) {
  for (size_t i = 0; text[i] != '\0' && i < count; ++i) out.push_back(static_cast<char16_t>(text[i]));
}

// The width is a minimum filled with zeros: 5 at width 2 gives 05, and 123 at width 2 stays 123.
void AppendNumber(Text& out, long long n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, n);
  Append(out, buf);
}

// Folds ASCII letters only, so the result does not depend on the locale.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The word must be given in lower case, as only the text is folded. i may not exceed the text's
// size, or the unsigned subtraction would wrap.
bool StartsNoCase(View text, size_t i, View word) {
  if (text.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (Lower(text[i + k]) != word[k]) return false;
  }
  return true;
}

// The codes of a date section.
enum class Code { Literal, Day, Month, Year, Hour, Minute, Second, Fraction, AmPm, AP, ElapsedH, ElapsedM, ElapsedS };

// One piece of a section in reading order: either text to copy or a code with its repeat count.
struct Item {
  Code code;
  int count = 0;  // letters of the code, digits of a fraction
  Text literal;   // also the case of AM/PM and A/P
};

// Works in two passes. The first cuts the section into literals and codes and takes each run of
// "m" for a month. The second uses the neighbouring codes to turn some of these into minutes,
// which needs the complete list.
std::vector<Item> DateItems(View s) {
  std::vector<Item> items;
  // Joins neighbouring literals into one item.
  auto literal = [&](Text t) {
    if (!items.empty() && items.back().code == Code::Literal) {
      items.back().literal += t;
    } else {
      items.push_back({Code::Literal, 0, std::move(t)});
    }
  };
  for (size_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    const char16_t lc = Lower(c);
    if (c == u'"') {
      const size_t close = s.find(u'"', i + 1);
      const size_t end = close == View::npos ? s.size() : close;
      // The quotes themselves are dropped. If the closing one is missing, the rest of the section
      // is the literal, and i moves past the end, which stops the loop.
      literal(Text(s.substr(i + 1, end - i - 1)));
      i = end + 1;
    } else if (c == u'\\') {
      if (i + 1 < s.size()) literal(Text(1, s[i + 1]));
      i += 2;
    } else if (c == u'_' || c == u'*') {
      // A blank as wide as the next character; a fill has no width here.
      if (c == u'_' && i + 1 < s.size()) literal(Text(u" "));
      i += 2;
    } else if (c == u'[') {
      const size_t end = LiteralEnd(s, i);
      const View inner = s.substr(i + 1, end - i - 2);
      // Elapsed time is one of h, m, s repeated ([h], [mm]); a colour such
      // as [Magenta] or a condition is none.
      bool elapsed = !inner.empty() && (Lower(inner[0]) == u'h' || Lower(inner[0]) == u'm' || Lower(inner[0]) == u's');
      for (char16_t ch : inner) elapsed = elapsed && Lower(ch) == Lower(inner[0]);
      // A currency bracket leaves its text. Colours and conditions leave nothing.
      if (Text t = BracketText(s.substr(i, end - i)); !t.empty()) literal(std::move(t));
      if (elapsed) {
        const Code code = Lower(inner[0]) == u'h' ? Code::ElapsedH : Lower(inner[0]) == u'm' ? Code::ElapsedM
                                                                                             : Code::ElapsedS;
        items.push_back({code, static_cast<int>(inner.size()), {}});
      }
      i = end;
    } else if (StartsNoCase(s, i, u"am/pm")) {
      // Taken as a whole, so the "m" inside is not read as a month. The original letters are kept
      // because their case decides that of the output.
      items.push_back({Code::AmPm, 0, Text(s.substr(i, 5))});
      i += 5;
    } else if (StartsNoCase(s, i, u"a/p")) {
      items.push_back({Code::AP, 0, Text(s.substr(i, 3))});
      i += 3;
    } else if (lc == u'd' || lc == u'm' || lc == u'y' || lc == u'h' || lc == u's') {
      size_t n = 1;
      while (i + n < s.size() && Lower(s[i + n]) == lc) ++n;
      const Code code = lc == u'd' ? Code::Day : lc == u'm' ? Code::Month : lc == u'y' ? Code::Year
                      : lc == u'h' ? Code::Hour : Code::Second;
      items.push_back({code, static_cast<int>(n), {}});
      i += n;
    } else if ((c == u'.' || c == u',') && i + 1 < s.size() && s[i + 1] == u'0' && !items.empty() &&
               (items.back().code == Code::Second || items.back().code == Code::ElapsedS)) {
      // Zeros count as a fraction only directly after seconds: ss.00 gives two digits, with the
      // separator kept in the literal. In other places the dot is plain text.
      size_t n = 0;
      while (i + 1 + n < s.size() && s[i + 1 + n] == u'0') ++n;
      items.push_back({Code::Fraction, static_cast<int>(n), Text(1, c)});
      i += 1 + n;
    } else {
      literal(Text(1, c));
      ++i;
    }
  }
  // "m" right after hours or right before seconds counts minutes.
  for (size_t k = 0; k < items.size(); ++k) {
    // Three or more letters ask for a month name, so only "m" and "mm" can mean minutes.
    if (items[k].code != Code::Month || items[k].count > 2) continue;
    int before = -1, after = -1;
    // Counts down from k - 1 to 0. The test comes before the decrement, so the unsigned index is
    // not used after wrapping. Literals such as ":" are passed over on both sides.
    for (size_t j = k; j-- > 0;) {
      if (items[j].code != Code::Literal) {
        before = static_cast<int>(j);
        break;
      }
    }
    for (size_t j = k + 1; j < items.size(); ++j) {
      if (items[j].code != Code::Literal) {
        after = static_cast<int>(j);
        break;
      }
    }
    if ((before >= 0 && (items[before].code == Code::Hour || items[before].code == Code::ElapsedH)) ||
        (after >= 0 && (items[after].code == Code::Second || items[after].code == Code::ElapsedS))) {
      // Changed in place, so later items see the decision. In "h:mm m" the first run follows hours
      // and becomes minutes. The second then follows minutes, not hours, and stays a month.
      items[k].code = Code::Minute;
    }
  }
  return items;
}

// Days from 1 January 1970 to a civil date and back (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Moves the origin to 1 March of year 0, so that each leap day ends its year. For z = -25569
  // this gives 693899, era 4, doe 109511, yoe 299 and doy 304, which is 30 December 1899.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

}  // namespace

// One code that is not a literal is enough. Digit placeholders such as "0.00" come out as literals
// and so do not make a date.
bool IsDateSection(View section) {
  for (const Item& item : DateItems(section)) {
    if (item.code != Code::Literal) return true;
  }
  return false;
}

// Splits a day number into calendar and clock parts. The unit is the smallest step to be shown, in
// seconds: 1 for whole seconds, 0.01 for two decimals. It must be positive. When the value is not
// finite or out of range, p is left untouched.
bool DateSplit(double value, double unit, DateParts& p) {
  if (!std::isfinite(value) || value < kFirstDate || value >= kLastDate) return false;
  // The whole part names the day, the fraction is the time of that day
  // counted forwards, also before day 0.
  double day = std::trunc(value);
  // Rounding comes before the split into hours, minutes and seconds, so a carry reaches all of
  // them. The absolute value makes -1.25 mean 06:00 on day -1, not 18:00 of the day before.
  double seconds = std::round(std::fabs(value - day) * 86400.0 / unit) * unit;
  // Rounding can fill up the day: 1.99999999 with unit 1 gives 86400 seconds, which becomes
  // midnight of day 2.
  if (seconds >= 86400.0) {
    seconds -= 86400.0;
    day += 1.0;
  }
  p.day = static_cast<int64_t>(day);
  // Day 25569 is 1 January 1970, the origin CivilFromDays expects.
  CivilFromDays(p.day - 25569, p.year, p.month, p.dayOfMonth);
  // Day 0 was a Saturday, number 6. The remainder can be as low as -6, so 7 is added to keep the
  // sum positive: day -1 gives 12 % 7 = 5, a Friday.
  p.weekday = static_cast<int>(((p.day % 7) + 7 + 6) % 7);
  // Holds seconds since midnight, not a fraction of a day.
  p.dayFraction = seconds;
  // A multiple of 0.01 may lie a hair below a whole second in binary. The small allowance stops it
  // from showing as the second before with a full fraction.
  const int64_t whole = static_cast<int64_t>(std::floor(seconds + 1e-9));
  p.hour = static_cast<int>(whole / 3600);
  p.minute = static_cast<int>(whole / 60 % 60);
  p.second = static_cast<int>(whole % 60);
  // Counted in units: 12.34 seconds with unit 0.01 gives about 34, which DateSection rounds before
  // printing.
  p.fraction = (seconds - static_cast<double>(whole)) / unit;
  return true;
}

Text DateSection(double value, View section) {
  const std::vector<Item> items = DateItems(section);
  // Gathered before any output, because the number of decimals decides the rounding of all parts,
  // and an AM/PM mark at the end changes hours that stand before it.
  int digits = 0;
  bool twelve = false;
  for (const Item& item : items) {
    // The first fraction sets the digits for the whole section.
    if (item.code == Code::Fraction && digits == 0) digits = item.count;
    if (item.code == Code::AmPm || item.code == Code::AP) twelve = true;
  }
  // No fraction gives 10^0 = 1, so times are rounded to whole seconds.
  const double unit = std::pow(10.0, -digits);
  DateParts p;
  // A number outside the calendar is shown as a plain number instead of failing.
  if (!DateSplit(value, unit, p)) return GeneralNumber(value);
  Text out;
  for (const Item& item : items) {
    switch (item.code) {
      case Code::Literal: out += item.literal; break;
      case Code::Day:
        // The letter count serves as the width: "d" gives 5 and "dd" gives 05. Three letters
        // shorten the name and more spell it out.
        if (item.count <= 2) AppendNumber(out, p.dayOfMonth, item.count);
        else if (item.count == 3) Append(out, kDays[p.weekday], 3);
        else Append(out, kDays[p.weekday]);
        break;
      case Code::Month:
        // As for days, except that five or more letters give just the initial, such as J for
        // January.
        if (item.count <= 2) AppendNumber(out, p.month, item.count);
        else if (item.count == 3) Append(out, kMonths[p.month - 1], 3);
        else if (item.count == 4) Append(out, kMonths[p.month - 1]);
        else Append(out, kMonths[p.month - 1], 1);
        break;
      case Code::Year:
        // One or two letters both give two digits, so 2005 is 05. Three or more give 2005.
        if (item.count <= 2) AppendNumber(out, p.year % 100, 2);
        else AppendNumber(out, p.year, 4);
        break;
      case Code::Hour: {
        int h = p.hour;
        // The twelve-hour clock has no zero: hours 0 and 12 both show as 12, and 13 as 1.
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        AppendNumber(out, h, item.count >= 2 ? 2 : 1);
        break;
      }
      case Code::Minute: AppendNumber(out, p.minute, item.count >= 2 ? 2 : 1); break;
      case Code::Second: AppendNumber(out, p.second, item.count >= 2 ? 2 : 1); break;
      case Code::Fraction:
        out += item.literal;
        // Leading zeros are needed here: five hundredths must print as 05, not 5.
        AppendNumber(out, std::llround(p.fraction), digits);
        break;
      case Code::AmPm: {
        // The first letter of the mark sets the case of the whole output.
        const bool upper = item.literal[0] == u'A' || item.literal[0] == u'P';
        Append(out, p.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm"));
        break;
      }
      case Code::AP: {
        const bool upper = item.literal[0] == u'A' || item.literal[0] == u'P';
        Append(out, p.hour < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p"));
        break;
      }
      case Code::ElapsedH:
      case Code::ElapsedM:
      case Code::ElapsedS: {
        // Elapsed codes count everything since day 0, not what is left over from a larger unit.
        // For 1.5 the total is 129600 seconds, so [h] shows 36 and [m] shows 2160.
        const double total = static_cast<double>(p.day) * 86400.0 + p.dayFraction;
        const double per = item.code == Code::ElapsedH ? 3600.0 : item.code == Code::ElapsedM ? 60.0 : 1.0;
        // Whole units only. The allowance keeps a total just short of a full unit, through binary
        // rounding, from losing one.
        AppendNumber(out, static_cast<long long>(std::floor(total / per + 1e-9)), item.count);
        break;
      }
    }
  }
  return out;
}

// Builds the date as month/day/year and the time on a twelve-hour clock, then picks by form.
// Returns false only when the value is outside the calendar, and out is then unchanged.
bool NamedDate(double value, int form, Text& out) {
  DateParts p;
  if (!DateSplit(value, 1.0, p)) return false;
  Text date, time;
  AppendNumber(date, p.month, 1);
  date += u'/';
  AppendNumber(date, p.dayOfMonth, 1);
  date += u'/';
  AppendNumber(date, p.year, 4);
  const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
  AppendNumber(time, h12, 1);
  time += u':';
  AppendNumber(time, p.minute, 2);
  // Form 4 leaves out the seconds without rounding to the minute, so 10:59:59 shows as 10:59.
  if (form != 4) {
    time += u':';
    AppendNumber(time, p.second, 2);
  }
  Append(time, p.hour < 12 ? " AM" : " PM");
  switch (form) {
    case 0:
      // The general form drops the part that says nothing: day 0 is shown as a time alone, and
      // midnight on other days as a date alone. The value 0 therefore gives 12:00:00 AM.
      if (p.day == 0) out = time;
      else if (p.dayFraction == 0.0) out = date;
      else out = date + u" " + time;
      return true;
    case 1: {
      // The long form pads the day to two digits, as in Monday, January 05, 2015.
      out.clear();
      Append(out, kDays[p.weekday]);
      Append(out, ", ");
      Append(out, kMonths[p.month - 1]);
      out += u' ';
      AppendNumber(out, p.dayOfMonth, 2);
      Append(out, ", ");
      AppendNumber(out, p.year, 4);
      return true;
    }
    case 2: out = date; return true;
    // Forms 3 and 4 both arrive here, their difference already settled while the time was built.
    default: out = time; return true;
  }
}

}  // namespace winplat::varformat
