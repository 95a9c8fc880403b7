// The A/D block's channel list and its text.
#pragma once

#include <string>

#include "records.h"

namespace dap {

// Entries up to the last, "-" before an entry that closes a range.
std::string ChanListFormat(const TDapADChannelPars& r);
// Reads the list; 0 when it is valid, 1 when not (the record then holds
// what the reading left).
int nChanListParse(TDapADChannelPars& r, const char* text);

}  // namespace dap
