// ATF files, the text transport format of ASAM ODS (version V1.4 written,
// V1.3 and V1.4 read): the writer, the reader, binary components and the
// text forms they share.
//
// Write codes: 0 written; 62 the file cannot be created or written (also
// for a text with a character outside ISO 8859-1); 64 the model has no
// entity "asam_base_entity" (the file then holds its first two lines).
// Read codes: 0 read; 62 the file cannot be opened; 65 the file does not
// parse or names an unknown version (the diagnostic names the line).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datacache/dctext.h"

class ToDataBaseDa;
class ToInstDa;

constexpr int32_t kAtfWriteFailed = 62;
constexpr int32_t kAtfNoAsamModel = 64;
constexpr int32_t kAtfOpenFailed = 62;
constexpr int32_t kAtfParseFailed = 65;
constexpr int32_t kAtfHeaderFailed = 80;

// Mode 1: model, binary components and instances; 2: model only; any
// other: model and instances.
int32_t AtfFileWrite(ToDataBaseDa* database, const DcText& fileName, int32_t mode);

// Mode 1 writes a log, 2 completes the parent relations after reading, 3
// both. The log is named logName, or "atf.log" in the ATF file's folder.
int32_t AtfFileRead(ToDataBaseDa* database, const DcText& fileName, int32_t mode, const DcText& logName);

// What the last read found wrong: its code, the line and the cause; the
// count of non-fatal errors (missing references, dropped attributes,
// components that could not be read).
struct ToAtfDiagDa {
  int32_t code = 0;
  int32_t line = 0;
  std::string message;
  int32_t nonFatal = 0;
};
const ToAtfDiagDa& AtfLastDiagnosticGet();

// Fills the parent-side lists of the base hierarchy from the children's
// references; 0.
int32_t AtfRelationsComplete(ToDataBaseDa* database);

// Text forms. A name: a backslash before every byte that is not a digit,
// an ASCII letter or an underscore. A text: line feed as \n, carriage
// return as \r, backslash as \\, 0xF1 as \0xF1, a backslash before the
// double quote and the other control characters.
std::string AtfNameEscape(const std::string& latin1);
std::string AtfStringEscape(const std::string& latin1);
// The real text of the files: precision 7 ("%#8.7lG") or 14 ("%#15.14lG"),
// exponent without plus and leading zeros, trailing zeros behind the point
// dropped. Returns the length.
int32_t AtfRealFormat(double value, int32_t precision, char* buffer);
// As AtfRealFormat with the precision that reads back as the same value:
// 14 digits (7 for floats) when that suffices, else up to 17 (9).
int32_t AtfRealFormatExact(double value, bool isFloat, char* buffer);

// Component descriptions of one write: sequence instance to its COMPONENT
// text, consumed when written.
using ToAtfComponentTable = std::map<const ToInstDa*, std::string>;

// The files of one ATF write, each written whole through the platform's
// safe write into a temporary file beside its target: they replace their
// targets together at Commit, and none does when the set goes without it.
class ToAtfFileSet {
 public:
  ToAtfFileSet() = default;
  ~ToAtfFileSet();
  ToAtfFileSet(const ToAtfFileSet&) = delete;
  ToAtfFileSet& operator=(const ToAtfFileSet&) = delete;
  // Writes the bytes (with `crlf` each line feed as CR LF) for `path`;
  // false, and nothing of that file kept, when it cannot be made or written.
  bool Stage(const std::string& path, const std::string& bytes, bool crlf);
  // Every staged file in its target's place; false when one could not be.
  bool Commit();

 private:
  std::vector<void*> staged_;  // the safe-write handles
};

// Writes the component files (stem.R32, .R64, .I32, .I16) and the header
// file stem.DAT beside the ATF file, appends the FILES section to `text`
// and records each column's description. 0, or 80 when the header file
// cannot be created. With `files` the component files are staged in it
// (the ATF file's write commits them with itself), else written at once.
int32_t BinaryComponentsWrite(ToDataBaseDa* database, std::string& text, const DcText& atfPath,
                              ToAtfComponentTable& table, ToAtfFileSet* files = nullptr);
// 1 when the instance has a description not yet written: it is appended
// to `text` and consumed; 0 otherwise.
int32_t ComponentTextWrite(const ToInstDa* instance, std::string& text, ToAtfComponentTable& table);
