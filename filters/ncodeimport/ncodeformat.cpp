// Decoding of nCode/nSoft data files: extension table, header, values.
#include "ncodeformat.h"

#include <bit>

// The readers below copy file bytes straight into floats and integers without swapping, so a build
// for a big-endian target would decode wrong numbers; this stops it at compile time.
static_assert(std::endian::native == std::endian::little, "the file layout is read in place as little-endian");
static_assert(sizeof(float) == kNcodeValueSize);

// The search upper-cases the file name but not these entries, and compares four characters, so an
// entry must be a dot and three upper-case characters to match properly. The kind decides how
// NcodeShapeGet splits the values into columns.
const TNcodeExtension aNcodeExtensions[] = {
    {".DAC", "Time history data", eNcodeSERIES},
    {".PSD", "Power spectral density", eNcodeSERIES},
    {".AMP", "Amplitude spectrum", eNcodeSERIES},
    {".TCY", "Cycles Input to CRG", eNcodeSERIES},
    {".KSN", "Compliance functions table", eNcodeSERIES},
    {".FTR", "Real component of FFT", eNcodeSERIES},
    {".FTI", "Imaginary component of FFT", eNcodeSERIES},
    {".ESD", "Energy spectral density", eNcodeSERIES},
    {".ADA", "Time at level/Probability density", eNcodeSERIES},
    {".LVL", "Level crossing", eNcodeSERIES},
    {".RMS", "Running RMS", eNcodeSERIES},
    {".MEA", "Running mean", eNcodeSERIES},
    {".MAX", "Running maximum", eNcodeSERIES},
    {".MIN", "Running minimum", eNcodeSERIES},
    {".STD", "Running standard deviation", eNcodeSERIES},
    {".ARE", "Running integration", eNcodeSERIES},
    {".LVH", "Level crossing historgram", eNcodeHISTOGRAM},
    {".CYH", "Rainflow histogram", eNcodeHISTOGRAM},
    {".MKH", "Markov histogramm", eNcodeHISTOGRAM},
    {".JPH", "Joint probability/time at level/count", eNcodeHISTOGRAM},
    {".MDF", "Paired data", eNcodePAIRED},
};
const size_t lNumOfNcodeExtensions = sizeof aNcodeExtensions / sizeof aNcodeExtensions[0];

static char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

const TNcodeExtension* FindNcodeExtension(const char* szFileName) {
  if (szFileName == nullptr) return nullptr;
  size_t len = std::strlen(szFileName);
  if (len < 4) return nullptr;
  // For "run.dac" the tail is ".dac", which matches ".DAC"; "run.dac.bak" yields ".bak" and finds
  // nothing.
  const char* tail = szFileName + len - 4;
  for (size_t i = 0; i < lNumOfNcodeExtensions; ++i) {
    const char* ext = aNcodeExtensions[i].szExtension;
    bool same = true;
    for (size_t k = 0; k < 4 && same; ++k) same = AsciiUpper(tail[k]) == ext[k];
    if (same) return &aNcodeExtensions[i];
  }
  return nullptr;
}

// Copying with memcpy avoids an unaligned access, as pRaw is a plain byte buffer; the caller must
// ensure that the bytes at offset exist.
static SHORT ShortAt(const BYTE* pRaw, size_t offset) {
  SHORT v;
  std::memcpy(&v, pRaw + offset, sizeof v);
  return v;
}

static LONG LongAt(const BYTE* pRaw, size_t offset) {
  LONG v;
  std::memcpy(&v, pRaw + offset, sizeof v);
  return v;
}

// Copies a fixed text field of len characters, stopping at a zero byte.
static void FieldCopy(const BYTE* pRaw, size_t offset, size_t len, char* out) {
  // The output needs len + 1 bytes: a 12-character unit without a zero byte fills out[0] to
  // out[11] and the terminator goes to out[12]. Blanks are kept.
  size_t i = 0;
  for (; i < len && pRaw[offset + i] != 0; ++i) out[i] = static_cast<char>(pRaw[offset + i]);
  out[i] = '\0';
}

// Needs the full 512 header bytes and validates nothing. Both value counts are decoded whatever
// the version, and the unit texts whatever their flags, so the choice is left to the code that
// uses them.
void DecodeNcodeHeader(const BYTE* pRaw, TNcodeHeader* h) {
  h->fNumValues = NcodeFloatAt(pRaw, kNcodeOffNumValues);
  h->fSampleRate = NcodeFloatAt(pRaw, kNcodeOffSampleRate);
  h->fXStart = NcodeFloatAt(pRaw, kNcodeOffXStart);
  h->fXIncrement = NcodeFloatAt(pRaw, kNcodeOffXIncrement);
  h->fNumBins = NcodeFloatAt(pRaw, kNcodeOffNumBins);
  h->fYStart = NcodeFloatAt(pRaw, kNcodeOffYStart);
  h->fYIncrement = NcodeFloatAt(pRaw, kNcodeOffYIncrement);
  h->lNumValuesV2 = LongAt(pRaw, kNcodeOffNumValuesV2);
  h->nDataType = ShortAt(pRaw, kNcodeOffDataType);
  h->nOpSystem = ShortAt(pRaw, kNcodeOffOpSystem);
  h->nYUnitFlag = ShortAt(pRaw, kNcodeOffYUnitFlag);
  h->nXUnitFlag = ShortAt(pRaw, kNcodeOffXUnitFlag);
  h->nZUnitFlag = ShortAt(pRaw, kNcodeOffZUnitFlag);
  h->nVersion = ShortAt(pRaw, kNcodeOffVersion);
  FieldCopy(pRaw, kNcodeOffYUnit, kNcodeUnitLen, h->szYUnit);
  FieldCopy(pRaw, kNcodeOffXUnit, kNcodeUnitLen, h->szXUnit);
  FieldCopy(pRaw, kNcodeOffZUnit, kNcodeUnitLen, h->szZUnit);
  FieldCopy(pRaw, kNcodeOffYName, kNcodeNameLen, h->szYName);
  FieldCopy(pRaw, kNcodeOffXName, kNcodeNameLen, h->szXName);
}

void NcodeChannelName(const char* szField, const char* szDefault, char* szName, size_t nameSize) {
  if (nameSize == 0) return;
  size_t out = 0;
  for (size_t i = 0; i < kNcodeNameLen && szField[i] != '\0'; ++i) {
    if (szField[i] == ' ') continue;
    // One byte stays reserved for the terminator; characters that no longer fit are dropped.
    if (out + 1 < nameSize) szName[out++] = szField[i];
  }
  szName[out] = '\0';
  // A field of blanks alone also ends up here. The default is copied with its blanks, cut to the
  // buffer if needed.
  if (out == 0) {
    size_t i = 0;
    for (; szDefault[i] != '\0' && i + 1 < nameSize; ++i) szName[i] = szDefault[i];
    szName[i] = '\0';
  }
}

// A float count truncated to a whole number, or 0 when it is not a number,
// below 1 or beyond the int32 range.
static LONG CountFromFloat(float f) {
  // The negated comparisons also reject NaN, for which both tests are false. The upper limit is
  // exclusive because 2^31 is exact as a float while 2^31 - 1 is not; this keeps the cast in
  // range. 1.9 gives 1, 0.9 gives 0.
  if (!(f >= 1.0f) || !(f < 2147483648.0f)) return 0;
  return static_cast<LONG>(f);
}

TNcodeShapeError NcodeShapeGet(const TNcodeHeader& header, TNcodeKind kind, TNcodeShape* pShape) {
  *pShape = TNcodeShape{};
  LONG n = header.nVersion == kNcodeCurrentVersion ? header.lNumValuesV2 : CountFromFloat(header.fNumValues);
  // Catches the 0 from a refused float count as well as a zero or negative int32.
  if (n < 1) return eNcodeBADVALUECOUNT;
  pShape->lNumValues = n;
  switch (kind) {
    case eNcodeSERIES:
      pShape->lColumns = 1;
      break;
    case eNcodeHISTOGRAM:
      pShape->lNumBins = CountFromFloat(header.fNumBins);
      // Must come before the division below, which would otherwise divide by zero.
      if (pShape->lNumBins < 1) return eNcodeBADBINCOUNT;
      pShape->lColumns = pShape->lNumBins;
      break;
    case eNcodePAIRED:
      pShape->lColumns = 2;
      break;
  }
  // An incomplete last row is dropped: 1000 values in 64 bins give 15 rows, leaving 40 values
  // over. Rows times columns therefore never exceeds n and fits a LONG.
  pShape->lRows = n / pShape->lColumns;
  if (pShape->lRows < 1) return eNcodeBADVALUECOUNT;
  return eNcodeSHAPEOK;
}

uint64_t NcodeValuesInFile(uint64_t fileSize) {
  // The size is compared first because the unsigned subtraction would wrap for a file shorter than
  // its header. Trailing bytes short of a value are ignored: 522 bytes hold 2 values.
  return fileSize <= kNcodeHeaderSize ? 0 : (fileSize - kNcodeHeaderSize) / kNcodeValueSize;
}

LONG NcodeRowsInFile(const TNcodeShape& shape, uint64_t fileSize) {
  if (shape.lColumns < 1) return 0;
  uint64_t values = NcodeValuesInFile(fileSize);
  uint64_t columns = static_cast<uint64_t>(shape.lColumns);
  // A histogram's bins are channels of their own: a file that cannot fill
  // one row of them does not make them.
  if (values < columns) return 0;
  // Rounds up so that a partial row counts: 100 values in 64 columns give (100 + 63) / 64 = 2
  // rows.
  uint64_t rows = (values + columns - 1) / columns;
  // Compared in 64 bits, so the cast only happens once the result is known to be below lRows.
  return rows < static_cast<uint64_t>(shape.lRows) ? static_cast<LONG>(rows) : shape.lRows;
}

void DecodeNcodeValues(const BYTE* pRaw, size_t count, double* pValues) {
  // Widening float to double is exact; pRaw must hold count * 4 bytes and needs no alignment.
  for (size_t i = 0; i < count; ++i) pValues[i] = NcodeFloatAt(pRaw, i * kNcodeValueSize);
}
