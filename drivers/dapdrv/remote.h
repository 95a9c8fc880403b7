// Named parameters: one table of keys per block type, each key with its
// value type and what reading and writing do.
#pragma once

#include <cstdint>
#include <string>

#include "records.h"

namespace dap {

// The units of the Pipeinfo block, in the order of their lists.
extern const int16_t kPipeXUnits[23];
extern const int16_t kPipeYUnits[42];

struct RemoteValue {
  int32_t l = 0;
  double d = 0;
  std::string s;
};

struct RemoteContext {
  void* record;   // the block's record, locked
  int element;    // 1-based element of the per-bit keys
  LONG result;    // the result lRemoteControl returns
};

struct RemoteKey {
  const char* name;
  WORD type;      // eACQTYPEDOUBLE, eACQTYPEINT, eACQTYPETEXT
  WORD elements;  // 0, or 16 for the per-bit keys
  // Reading: false when the key gives no value in this state.
  bool (*get)(RemoteContext&, RemoteValue&);
  void (*set)(RemoteContext&, const RemoteValue&);
};

struct RemoteKeyList {
  const RemoteKey* keys;
  size_t count;
  const RemoteKey* begin() const { return keys; }
  const RemoteKey* end() const { return keys + count; }
};

// The key lists: the global groups of the input and the output blocks and
// the keys of each type that has named parameters (the catalogue names
// each type's lists).
extern const RemoteKeyList kInputGroupKeys, kOutputGroupKeys, kWaveformKeys, kDAOutKeys, kADChannelKeys, kLimitKeys,
    kWaitKeys, kFFTKeys, kAverageKeys, kAlarmKeys, kDigOutKeys, kDigInKeys, kDecibelKeys, kSkipKeys, kExtractKeys,
    kPIDKeys, kLogicKeys, kTimingKeys, kPulsecountKeys, kExpressionKeys, kThermoKeys, kMathKeys, kStatKeys, kTGenKeys,
    kTControlKeys, kTLogicKeys, kPeakKeys, kRangeKeys, kFilterKeys, kTransferKeys, kCounterKeys, kStatusKeys,
    kQuadKeys, kPipeKeys, kFindMaxKeys, kPWMKeys;

// The keys of a type in descriptor order: the global group (input and
// output blocks only), then the type's own keys. Both empty for the types
// without named parameters.
struct TypeKeys {
  RemoteKeyList group, own;
  size_t Count() const { return group.count + own.count; }
};
TypeKeys RemoteKeysOf(LONG type);

// The host unit codes of the pipe block's unit lists.
extern const int16_t kPipeXUnits[23];
extern const int16_t kPipeYUnits[42];

}  // namespace dap
