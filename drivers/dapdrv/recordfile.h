// The file layout of the block records: per type the list of fields in
// file order, each with the versions of the file that carry it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records.h"

namespace dap {

enum class FieldKind : uint8_t {
  I16,        // 2 bytes
  U16,        // 2 bytes in the file, an int32 field in memory
  I32,        // 4 bytes
  F64,        // 8 bytes
  VU,         // a TDapValueUnit: i16 unit, f64 value, i32 value
  Bytes,      // a text or reserved bytes, as they are
  LeadCount,  // the count of the variable tail, written ahead of the fields
  Tail,       // the variable tail
};

struct FileField {
  FieldKind kind;
  uint16_t offset;  // in the record
  uint16_t bytes;   // in the file (Tail: per item, from TailItemBytes)
  int16_t minVersion = 0;
  int16_t maxVersion = 32767;
};

struct FieldList {
  const FileField* fields;
  size_t count;
  const FileField* begin() const { return fields; }
  const FileField* end() const { return fields + count; }
};

// The field lists of the types that keep fields in the file (the
// catalogue names each type's list).
extern const FieldList kWaveformFields, kDAOutFields, kADChannelFields, kLimitFields, kWaitFields, kFFTFields,
    kAverageFields, kAlarmFields, kDigOutFields, kDigInFields, kDecibelFields, kSkipFields, kExtractFields,
    kCopyFields, kPIDFields, kLogicFields, kTimingFields, kPulsecountFields, kExpressionFields, kThermoFields,
    kMathFields, kStatFields, kInterpolFields, kMergeFields, kSeparateFields, kTGenFields, kTControlFields,
    kTLogicFields, kPeakFields, kRangeFields, kFilterFields, kTransferFields, kCounterFields, kFreeFields,
    kStatusFields, kQuadFields, kPipeFields, kFindMaxFields, kPWMFields;

// What records of earlier versions and the board's limits need after
// reading (the catalogue names them).
void DAOutAfterRead(int16_t version, char* record);
void ADChannelAfterRead(int16_t version, char* record);
void FFTAfterRead(int16_t version, char* record);
void AverageAfterRead(int16_t version, char* record);
void SkipAfterRead(int16_t version, char* record);
void ExpressionAfterRead(int16_t version, char* record);
void PipeAfterRead(int16_t version, char* record);
void FreeAfterRead(int16_t version, char* record);

FieldList RecordFields(LONG type);
// The record's count of its variable tail (null for the fixed records).
int16_t* TailCountField(LONG type, void* record);
int TailItemBytes(LONG type);
// The most items a tail may hold.
int TailLimit(LONG type);

}  // namespace dap

namespace dap {
// The length word of a version-206 record of the type with n tail items.
size_t RecordFileLength(LONG type, int items);
}  // namespace dap
