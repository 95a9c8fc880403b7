// The pieces of the number and date formatting shared by its files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace winplat::varformat {

using Text = std::u16string;
using View = std::u16string_view;

// True when the section holds a date or time code outside its literals.
bool IsDateSection(View section);
// One section applied to a number (|value| when the section is the
// negative one: its sign is the section's own text).
Text NumberSection(double value, View section);
Text DateSection(double value, View section);
// The general number form: up to 15 significant digits.
Text GeneralNumber(double value);
// Named forms: 0 general date, 1 long date, 2 short date, 3 long time,
// 4 short time. False outside the calendar.
bool NamedDate(double value, int form, Text& out);

// The calendar parts of a date value, the time rounded to units of
// `unit` seconds (1.0, 0.1, ...). False outside 1 January 100 to
// 31 December 9999.
struct DateParts {
  int64_t day = 0;  // days from 30 December 1899
  int year = 0, month = 0, dayOfMonth = 0, weekday = 0;  // weekday 0 = Sunday
  int hour = 0, minute = 0, second = 0;
  double fraction = 0.0;  // of the second, in units
  double dayFraction = 0.0;  // the rounded time of day in seconds
};
bool DateSplit(double value, double unit, DateParts& parts);

// The end of a quoted literal, escaped character, blank (_x), fill (*x)
// or bracket starting at i, or i when none starts there.
size_t LiteralEnd(View text, size_t i);
// The text a bracket shows: the currency of "[$€-407]" (the part between
// "$" and "-"); colours, conditions and elapsed times show none.
Text BracketText(View bracket);

}  // namespace winplat::varformat
