// Turning values into text for the value conversions: a caller's format is
// used as a C format only when it holds exactly one conversion of the
// value's kind; any other format is a number template such as
// "md.dddddddddesdd". Every result is bounded.
#pragma once

#include <cstdint>

#include "datacache/dctext.h"

// The kind of value a C format may convert.
enum class ToFormatKindDa { kInteger, kReal };

// True when the format holds exactly one conversion of that kind (flags,
// width and precision allowed, "%%" as a literal) and nothing unsafe.
bool FormatIsSingleConversion(const DcText& format, ToFormatKindDa kind);
DcText FormatInteger(const DcText& format, int64_t value);
DcText FormatReal(const DcText& format, double value);

// A number laid out by a template: sign codes m/M (minus or blank) and s/S
// (always a sign), digit codes d/D (blank padded) and z/Z (zero padded), a
// point, and e/E with a sign code and exponent digits. A number that does
// not fit gives one '*' per template character.
DcText FormatTemplate(double value, const DcText& templ);

// The entry the value conversion reaches of the formatting module: returns
// its first argument unchanged.
DcText& FormatStub(DcText& out, double value, const DcText& format, int32_t flag);
