// Workbook serial dates: days since 30 December 1899 with the time of day
// as the fraction (an OLE Automation date), or, under the workbook 1900
// date system's rule, serial 1 = 1 January 1900 with the nonexistent
// 29 February 1900 as serial 60.
#pragma once

#include <cstdint>

namespace xls {

// Calendar parts of a serial; false only for serial day 60 under the 1900
// rule (nothing written then). A date the calendar conversion refuses
// gives -1 for year, month and day.
bool ExcelSerialToParts(const double* serial, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                        int32_t* minute, int32_t* second, double* secondFraction, bool rule1900);
// The serial of the parts plus extraSeconds. A date the calendar
// conversion refuses gives the serial 0 plus extraSeconds.
void ExcelPartsToSerial(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                        const double* extraSeconds, double* serial, bool rule1900);

}  // namespace xls
