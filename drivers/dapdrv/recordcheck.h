// The ranges the record fields keep to (what the block dialogs and the
// named parameters let them hold).
#pragma once

#include <string>

#include "records.h"

namespace dap {

// A field outside its range: what the message names.
struct RangeFault {
  const char* label;
  long value;
};

// True when every field of the record (of that many bytes) is within its
// range; else false with the first field outside in *fault.
bool RecordInRange(LONG type, const void* record, SIZE_T bytes, RangeFault* fault);
// Whether an input's packet of that many channels and values a channel
// is one the host hands out.
bool InputPacketFits(long long channels, long long perChannel);
// The message of a refused record of the block (its title, or its type's
// name when it has none yet).
void RangeFaultShow(HWND owner, const std::string& block, const RangeFault& fault);
// The type's name in the block catalogue ("A/D-Kanal"); empty for an unknown type.
const char* BlockTypeName(LONG type);

}  // namespace dap
