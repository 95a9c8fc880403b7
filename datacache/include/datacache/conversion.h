// Readers the value conversions use for number and date texts.
#pragma once

#include <cstdint>

#include "datacache/dctext.h"

// The number a text begins with (a comma or point as the decimal
// separator, whichever reading is larger); 0 when there is none.
double NumberTextRead(const DcText& text);
// The exact value of a text that is a plain integer; false otherwise.
bool IntegerTextRead(const DcText& text, int64_t* value);
// Reads "DD.MM.YYYY hh:mm:ss,fffffffff" by positions into nine fields (year,
// month, day, hour, minute, second, milli-, micro-, nanosecond); the number
// of leading fields found.
int32_t DateTextRead(const DcText& text, int16_t fields[9]);

// Text fields: field n (from 0) of a text split at a separator, trimmed;
// and a copy without blanks.
DcText TextFieldGet(const DcText& text, char16_t separator, int32_t n);
DcText TextSpacesRemove(const DcText& text);
