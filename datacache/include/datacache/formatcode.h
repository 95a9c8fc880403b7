// Values as text by a format string of code letters: number layouts
// ("md.ddde+dd"), dates with German names ("dd.mm.yyyy hh:nn:ss"),
// hexadecimal ("$$$$") and binary ("bbbbbbbb") integers. A format that fits
// no family, or a result longer than the maximum output length, gives the
// overflow marker: one '*' per format character. The module's values (the
// maximum length, the consumed counts) belong to the calling thread.
#pragma once

#include <cstdint>

#include "datacache/dctext.h"

DcText& FormatValue(DcText& out, double value, const DcText& format, int32_t* status);
DcText& FormatValue(DcText& out, const double* value, const DcText& format, int32_t* status);
DcText& FormatValue(DcText& out, float value, const DcText& format, int32_t* status);
DcText& FormatValue(DcText& out, int8_t value, const DcText& format, int32_t* status);
DcText& FormatValue(DcText& out, int16_t value, const DcText& format, int32_t* status);
DcText& FormatValue(DcText& out, int32_t value, const DcText& format, int32_t* status);

// Negative: no limit. Returns 1.
int32_t MaxLengthSet(const int32_t* length);
int32_t MaxLengthGet();
int32_t DateConsumedGet();
int32_t IntegerConsumedGet();

// The German weekday (0 Sunday) and month (0 January) names; empty and -3
// or -4 outside the range.
DcText WeekdayName(int32_t index, int32_t* status);
DcText MonthName(int32_t index, int32_t* status);
