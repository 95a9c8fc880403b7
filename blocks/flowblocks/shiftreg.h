// The shift register block: its parameters and the dialog that edits them.
#pragma once

#include "flowblocks.h"

namespace flow {

constexpr WORD kInValues = 101, kInPercent = 102;
// The most values a window or the ring may hold.
constexpr long long kMostValues = 1LL << 28;

struct TOShiftParams {
  WORD unit = kInValues;
  double offset = 1.0;
  DWORD length = 256;  // per channel
  WORD newLength = 0;
};

// The dialog on the parameters; true when it ended with OK.
bool RunShiftRegisterDialog(TOShiftParams& p);

}  // namespace flow
