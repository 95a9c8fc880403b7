// A host time value (seconds since 1900-01-01 00:00:00) as the report
// shows a date channel's values.
#pragma once

#include <hostsim/host.h>

#include <string>

namespace hostsim {

// "2026-05-04 09:07:03", with the fraction of a second when there is one
// ("09:07:03.25"); the number itself for a value outside the years 1 to
// 9999 (NoValue and not-a-number included).
HOSTSIM_API std::string TimeText(double value);

}  // namespace hostsim
