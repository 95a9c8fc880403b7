// The nCode/nSoft data file: the extension table that tells the kind of a
// file, the 512-byte little-endian header and the float32 values behind it.
// Pure decoding, no host calls: the import (ncodeimport.cpp), the tests and
// the benchmark share it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// What a file holds, by its extension.
enum TNcodeKind : int {
  eNcodeSERIES = 1,     // one-dimensional series: computed X channel + Y values
  eNcodeHISTOGRAM = 2,  // X and Y axes computed, one Z channel per bin
  eNcodePAIRED = 3,     // pairs of values into two channels
};

struct TNcodeExtension {
  const char* szExtension;  // with the dot, upper case
  const char* szDescription;
  TNcodeKind nKind;
};

extern const TNcodeExtension aNcodeExtensions[];
extern const size_t lNumOfNcodeExtensions;

// The entry for the last four characters of the file name, compared
// without regard to case; null when the name is shorter or not in the table.
const TNcodeExtension* FindNcodeExtension(const char* szFileName);

// ---------------------------------------------------------------------------
// Header layout: byte offsets in the 512-byte header.

constexpr size_t kNcodeHeaderSize = 512;
constexpr size_t kNcodeBlockSize = 512;  // values follow in blocks of 128 floats
constexpr size_t kNcodeValueSize = 4;

constexpr size_t kNcodeOffNumValues = 0;       // float, used unless the version is 2
constexpr size_t kNcodeOffSampleRate = 4;      // float: sample rate / inverse bin size
constexpr size_t kNcodeOffXStart = 8;          // float
constexpr size_t kNcodeOffXIncrement = 12;     // float
constexpr size_t kNcodeOffNumBins = 48;        // float (histograms)
constexpr size_t kNcodeOffYStart = 52;         // float (histograms)
constexpr size_t kNcodeOffYIncrement = 56;     // float (histograms)
constexpr size_t kNcodeOffNumValuesV2 = 124;   // int32, used when the version is 2
constexpr size_t kNcodeOffDataType = 128;      // int16
constexpr size_t kNcodeOffOpSystem = 130;      // int16
constexpr size_t kNcodeOffYUnitFlag = 132;     // int16, -2 = Y unit set
constexpr size_t kNcodeOffYUnit = 136;         // 12 characters
constexpr size_t kNcodeOffXUnitFlag = 148;     // int16, -2 = X unit set
constexpr size_t kNcodeOffXUnit = 150;         // 12 characters
constexpr size_t kNcodeOffZUnitFlag = 164;     // int16, -2 = Z unit set
// The Z-unit text follows its flag directly, as the X-unit text does
// (flag 148, text 150); it ends well before the version word at 190.
constexpr size_t kNcodeOffZUnit = 166;         // 12 characters
constexpr size_t kNcodeOffVersion = 190;       // int16, 2 = current
constexpr size_t kNcodeOffYName = 356;         // 24 characters: Y / second paired channel
constexpr size_t kNcodeOffXName = 380;         // 24 characters: X / first paired channel

constexpr size_t kNcodeUnitLen = 12;
constexpr size_t kNcodeNameLen = 24;
constexpr SHORT kNcodeUnitSet = -2;
constexpr SHORT kNcodeCurrentVersion = 2;

static_assert(kNcodeOffZUnit + kNcodeUnitLen <= kNcodeOffVersion);
static_assert(kNcodeOffXName + kNcodeNameLen <= kNcodeHeaderSize);

// The header fields the import uses, decoded. Units and names are the raw
// fields cut at their length (and at a zero byte), always terminated.
struct TNcodeHeader {
  float fNumValues;
  float fSampleRate;
  float fXStart;
  float fXIncrement;
  float fNumBins;
  float fYStart;
  float fYIncrement;
  LONG lNumValuesV2;
  SHORT nDataType;
  SHORT nOpSystem;
  SHORT nYUnitFlag;
  SHORT nXUnitFlag;
  SHORT nZUnitFlag;
  SHORT nVersion;
  char szYUnit[kNcodeUnitLen + 1];
  char szXUnit[kNcodeUnitLen + 1];
  char szZUnit[kNcodeUnitLen + 1];
  char szYName[kNcodeNameLen + 1];
  char szXName[kNcodeNameLen + 1];
};

void DecodeNcodeHeader(const BYTE* pRaw, TNcodeHeader* pHeader);

// Whether the header was written in the other byte order (big-endian): its
// version field reads as the current version with its two bytes swapped.
inline bool NcodeOtherByteOrder(const TNcodeHeader& header) {
  return header.nVersion == static_cast<SHORT>(kNcodeCurrentVersion << 8);
}

// A channel name from a 24-character name field: every blank removed; the
// default when nothing is left.
void NcodeChannelName(const char* szField, const char* szDefault, char* szName, size_t nameSize);

// ---------------------------------------------------------------------------
// Shape of the data: how many rows of how many values the file holds.

struct TNcodeShape {
  LONG lNumValues;  // values the header announces
  LONG lNumBins;    // histograms: bins (Z channels); 0 otherwise
  LONG lRows;       // values per channel
  LONG lColumns;    // values per row: 1 (series), bins, 2 (pairs)
};

enum TNcodeShapeError : int {
  eNcodeSHAPEOK = 0,
  eNcodeBADVALUECOUNT = 1,  // zero, negative, not a number or too large
  eNcodeBADBINCOUNT = 2,
};

// The number of values (the int32 at 124 for version 2, else the float at 0
// truncated), the bins of a histogram, and from them the rows and columns.
// A count that is not a whole number from 1 to the int32 range, or that
// leaves no complete row, is refused.
TNcodeShapeError NcodeShapeGet(const TNcodeHeader& header, TNcodeKind kind, TNcodeShape* pShape);

// Rows the data part of a file of fileSize bytes can fill, at most the
// header's rows; a partly filled last row counts, a first row the file
// cannot fill gives 0.
LONG NcodeRowsInFile(const TNcodeShape& shape, uint64_t fileSize);

// Values the data part of a file of fileSize bytes holds.
uint64_t NcodeValuesInFile(uint64_t fileSize);

// Converts count little-endian float32 values to doubles.
void DecodeNcodeValues(const BYTE* pRaw, size_t count, double* pValues);

inline float NcodeFloatAt(const BYTE* pRaw, size_t offset) {
  float f;
  std::memcpy(&f, pRaw + offset, sizeof f);
  return f;
}
