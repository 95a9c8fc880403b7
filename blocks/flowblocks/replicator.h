// The replicator block: its parameters and the dialog that edits them.
#pragma once

#include "flowblocks.h"

namespace flow {

enum ReplicateMode : LONG { kEndless = 0, kNTimes = 1, kCurrent = 2 };

struct TOReplicateParams {
  LONG incoming = 0;  // 0 incoming packets are deleted, 1 held up
  LONG repeat = kEndless;
  LONG n = 10;
};

// The dialog on the parameters; true when it ended with OK.
bool RunReplicateDialog(TOReplicateParams& p);

}  // namespace flow
