// Pieces of the workbook reader shared by its files: record ids, little-
// endian reads and the workbook's string forms.
#pragma once

#include <cstdint>
#include <string>

namespace xls::biffread {

enum : uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kWriteAccess = 0x005C,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kBlank = 0x0201,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kBof2 = 0x0209,
  kArray = 0x0221,
  kTable = 0x0236,
  kRk = 0x027E,
  kBof4 = 0x0409,
  kFormat = 0x041E,
  kShrFmla = 0x04BC,
  kBof = 0x0809,
};

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
double LeDouble(const uint8_t* p);

// Appends count characters (8-bit: byte for byte; 16-bit: converted to the
// ANSI code page) to out.
void CharsAppend(const uint8_t* p, uint32_t count, bool wide, std::string& out);

// A string of a record body at [p, end): a 16-bit (or 8-bit) character
// count, the option byte, a run count (rich text) and a phonetic size when
// flagged, the characters. False when the characters run past end.
bool BodyStringRead(const uint8_t* p, const uint8_t* end, bool count16, std::string& out);

}  // namespace xls::biffread
