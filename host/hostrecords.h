// Records of the host's data store that plug-ins read and write through
// hostdata. Packed little-endian, texts zero-terminated in fixed fields.
// The same layout holds in 32-bit and x86-64 plug-ins.
#pragma once

#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)

// Channel header: callers write 127 into lSize before handing it over.
struct TChnHeader {
  LONG lSize;
  char szName[17];
  char szComment[73];
  char szUnit[17];
  LONG lDateFlag;  // 1 = the channel holds date/time values
  LONG lReserved115;
  LONG lReserved119;
  LONG lReserved123;
};
static_assert(sizeof(TChnHeader) == 127);
static_assert(offsetof(TChnHeader, szName) == 4);
static_assert(offsetof(TChnHeader, szComment) == 21);
static_assert(offsetof(TChnHeader, szUnit) == 94);
static_assert(offsetof(TChnHeader, lDateFlag) == 111);
static_assert(offsetof(TChnHeader, lReserved115) == 115);
static_assert(offsetof(TChnHeader, lReserved119) == 119);
static_assert(offsetof(TChnHeader, lReserved123) == 123);
constexpr LONG kChnHeaderSize = 127;

constexpr int kDataSetCommentLines = 100;
constexpr int kDataSetTextLen = 73;

// Data-set header: callers write 7951 into lSize.
struct TDataSetHeader {
  LONG lSize;
  char szTitle[73];
  char szAuthor[73];
  char szDate[73];
  char szTime[73];
  char aszComment[kDataSetCommentLines][73];
  char szDateFormat[51];
  double dGapValue;  // the gap marker, or 9.9e34
  LONG lReserved7655;
  char aszText[4][73];
};
static_assert(sizeof(TDataSetHeader) == 7951);
static_assert(offsetof(TDataSetHeader, szTitle) == 4);
static_assert(offsetof(TDataSetHeader, szAuthor) == 77);
static_assert(offsetof(TDataSetHeader, szDate) == 150);
static_assert(offsetof(TDataSetHeader, szTime) == 223);
static_assert(offsetof(TDataSetHeader, aszComment) == 296);
static_assert(offsetof(TDataSetHeader, szDateFormat) == 7596);
static_assert(offsetof(TDataSetHeader, dGapValue) == 7647);
static_assert(offsetof(TDataSetHeader, lReserved7655) == 7655);
static_assert(offsetof(TDataSetHeader, aszText) == 7659);
constexpr LONG kDataSetHeaderSize = 7951;

// Statistics record: the caller sets lSize to 28; the rest is the host's.
struct TStatistics {
  LONG lSize;
  BYTE abHost[24];
};
static_assert(sizeof(TStatistics) == 28);
constexpr LONG kStatisticsSize = 28;

// Property 0 / 1: the value-count block.
struct TValueCount {
  LONG lCapacity;
  LONG lCount;
};
static_assert(sizeof(TValueCount) == 8);

// Property 2: the range pair.
struct TRangePair {
  double dMin;
  double dMax;
};
static_assert(sizeof(TRangePair) == 16);

// Properties 11 and 13: the information block with the characteristic values.
struct TChnInfoBlock {
  BYTE ab0[12];
  double dMinimum;
  double dMaximum;
  BYTE ab28[146];
  LONG lReserved174;
  LONG lMonotony;  // 0 not calculated, 1 none, 2 falling, 3 rising (strictly)
  BYTE ab182[29];
};
static_assert(sizeof(TChnInfoBlock) == 211);
static_assert(offsetof(TChnInfoBlock, dMinimum) == 12);
static_assert(offsetof(TChnInfoBlock, dMaximum) == 20);
static_assert(offsetof(TChnInfoBlock, lReserved174) == 174);
static_assert(offsetof(TChnInfoBlock, lMonotony) == 178);

// Properties 16 / 17: the descriptor block.
struct TChnDescriptor {
  LONG lReserved0;
  double dValue;
  BYTE ab12[32];
  char szText[33];
  BYTE ab77[53];
};
static_assert(sizeof(TChnDescriptor) == 130);
static_assert(offsetof(TChnDescriptor, dValue) == 4);
static_assert(offsetof(TChnDescriptor, szText) == 44);

// Properties 18 / 19: the data-type block; lSize is 29.
struct TChnDataType {
  LONG lSize;
  LONG lKind;
  LONG lReserved8;
  LONG lReserved12;
  BYTE ab16[13];
};
static_assert(sizeof(TChnDataType) == 29);
static_assert(offsetof(TChnDataType, lKind) == 4);

#pragma pack(pop)

// Property ids of ChnPropertyAccess.
enum TChnPropertyId : LONG {
  eChnPropValueCountGet = 0,
  eChnPropValueCountSet = 1,
  eChnPropRangeGet = 2,
  eChnPropFlagWord = 5,
  eChnPropInfoGet = 11,
  eChnPropInfoCompute = 13,
  eChnPropDescriptorGet = 16,
  eChnPropDescriptorSet = 17,
  eChnPropDataTypeGet = 18,
  eChnPropDataTypeSet = 19,
};
