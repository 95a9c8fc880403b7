// For the tests of host records: writes a value at the documented offset of
// a zeroed record and reads it back through the field, which proves the
// packing the host relies on. The field is read by name (not through a
// member pointer, which would lose the packing).
#pragma once

#include <cstring>

#define READ_THROUGH_OFFSET(Record, offset, value, field)                                        \
  [] {                                                                                           \
    Record record;                                                                               \
    std::memset(&record, 0, sizeof record);                                                      \
    auto written = (value);                                                                      \
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + (offset), &written, sizeof written); \
    return decltype(written)(record.field);                                                      \
  }()
