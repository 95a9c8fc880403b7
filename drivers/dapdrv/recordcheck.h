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

// The rules of the types whose fields depend on each other or on the
// board (the catalogue names them): true when the record keeps to them,
// else false with the fault.
bool DAOutRules(const char* record, SIZE_T bytes, RangeFault* fault);
bool ADChannelRules(const char* record, SIZE_T bytes, RangeFault* fault);
bool LimitRules(const char* record, SIZE_T bytes, RangeFault* fault);
bool ThermoRules(const char* record, SIZE_T bytes, RangeFault* fault);
bool InterpolRules(const char* record, SIZE_T bytes, RangeFault* fault);
bool FilterRules(const char* record, SIZE_T bytes, RangeFault* fault);
bool FreeRules(const char* record, SIZE_T bytes, RangeFault* fault);

}  // namespace dap
