// Element type codes of the data cache and their widths.
#pragma once

#include <cstdint>

// The element type code, a 32-bit integer wherever it is passed.
typedef int32_t TcValueType;
constexpr int32_t eTcNone = 0;
constexpr int32_t eTcByte = 1;    // unsigned 8-bit integer
constexpr int32_t eTcShort = 2;   // signed 16-bit integer
constexpr int32_t eTcLong = 3;    // signed 32-bit integer
constexpr int32_t eTcInt64 = 4;   // signed 64-bit integer
constexpr int32_t eTcFloat = 5;   // 32-bit floating point
constexpr int32_t eTcDouble = 6;  // 64-bit floating point
constexpr int32_t eTcTime = 7;    // DataCache::ToTimeDa
constexpr int32_t eTcText = 8;    // wide text (DcText)
constexpr int32_t eTcRef = 9;      // pointer to a ToInstDa, null for none

// Result codes shared by the library.
constexpr int32_t kDcOk = 0;
constexpr int32_t kDcNoChannel = 11;
constexpr int32_t kDcRange = 14;
constexpr int32_t kDcBadMode = 15;
constexpr int32_t kDcBadType = 20;
constexpr int32_t kDcZeroDimension = 21;
constexpr int32_t kDcNotAdmitted = 22;
constexpr int32_t kDcBadSlot = 23;
constexpr int32_t kDcBadKind = 24;
constexpr int32_t kDcNoValue = 26;
constexpr int32_t kDcNoItem = 27;
constexpr int32_t kDcNoTarget = 29;
constexpr int32_t kDcNoFormat = 30;
constexpr int32_t kDcNoEntity = 31;
constexpr int32_t kDcNotSupertype = 32;
constexpr int32_t kDcNotSubtype = 33;
constexpr int32_t kDcMissing = 34;
constexpr int32_t kDcNoAttribute = 35;
constexpr int32_t kDcNoAccessor = 37;
constexpr int32_t kDcNotImplemented = 38;
constexpr int32_t kDcNoInterface = 39;
constexpr int32_t kDcInUse = 40;
constexpr int32_t kDcRefused = 41;
constexpr int32_t kDcListed = 50;
constexpr int32_t kDcExists = 51;
constexpr int32_t kDcNoMemory = 81;

// Width in bytes of one element of a value buffer of that code; 0 for codes
// outside 1 to 9.
int32_t ElementSizeGet(int32_t type);

// The bit of flag n (from 1) in a 16-bit flag word: flags below 2 give flag
// 1, flags above 16 have no bit.
inline uint16_t DcFlagBit(int32_t flag) {
  if (flag <= 1) return 1;
  if (flag > 16) return 0;
  return static_cast<uint16_t>(1u << (flag - 1));
}
