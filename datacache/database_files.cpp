// The root's file operations and the header check of STEP files.
#include <windows.h>

#include "datacache/atffile.h"
#include "datacache/database.h"
#include "datacache/stepfile.h"

namespace {

// The log name is stored on the root when logging is on and a name was given. With a zero flag or
// an empty name the option keeps what it held before.
void LogNameTake(ToDataBaseDa* db, int32_t logFlag, const DcText& logName) {
  if (logFlag != 0 && !logName.empty()) db->OptionSet(10, 0, 0.0, logName);
}

}  // namespace

int32_t ToDataBaseDa::StepFileRead(DcText path, int32_t logFlag, DcText logName) {
  LogNameTake(this, logFlag, logName);
  return StepReadFile(this, path, logFlag);
}

// The names are applied to what the read left in the root, so that pass must come second. The code
// returned is that of the read.
int32_t ToDataBaseDa::StepFileLoad(DcText path, int32_t logFlag, DcText logName) {
  int32_t rc = StepFileRead(std::move(path), logFlag, std::move(logName));
  StepInstanceNamesApply(this);
  return rc;
}

int32_t ToDataBaseDa::StepFileParse(DcText path, int32_t logFlag) { return StepReadFile(this, path, logFlag); }

// StepFileSchemaGet succeeds when the file carries the STEP markers, and such a file is refused
// here. A file that cannot be opened fails that check too and goes on to StepReadFile.
int32_t ToDataBaseDa::ModelFileRead(DcText path, int32_t logFlag) {
  DcText schema;
  if (StepFileSchemaGet(DcNarrow(path).c_str(), &schema) == kDcOk) {
    ReadDiagnosticSet({kDcStepParse, 1, "a physical file, not a schema"});
    return kDcStepParse;
  }
  return StepReadFile(this, path, logFlag);
}

// The leading :: picks the free function; without it the name would resolve to this member.
int32_t ToDataBaseDa::AtfFileWrite(DcText path, int32_t mode) { return ::AtfFileWrite(this, path, mode); }

int32_t ToDataBaseDa::AtfFileRead(DcText path, DcText logName, int32_t mode) {
  return ::AtfFileRead(this, path, mode, logName);
}

int32_t ToDataBaseDa::StepStreamRead(FILE* stream, int32_t logFlag, DcText logName) {
  if (stream == nullptr) return kDcStepNotStep;
  LogNameTake(this, logFlag, logName);
  return StepReadStream(this, stream, logFlag);
}

int32_t ToDataBaseDa::StepFileWrite(DcText path, int32_t mode) { return StepWriteFile(this, path, mode); }

int32_t ToDataBaseDa::StepStreamWrite(FILE* stream, int32_t word) { return StepWriteStream(this, stream, word, u"SPF", 0); }

int32_t ToDataBaseDa::SchemaFileWrite(DcText path, int32_t) { return ExpressSchemaWrite(this, path); }

int32_t ToDataBaseDa::ModelAndDataWrite(DcText base, int32_t mode) {
  int32_t rc = SchemaFileWrite(base + u".exp", mode);
  return rc != kDcOk ? rc : StepFileWrite(base + u".stp", mode);
}

// The schema is read first because the instances in the .stp file need its entities. The log name
// is taken once here, and the empty names passed on leave it in place.
int32_t ToDataBaseDa::ModelAndDataRead(DcText base, int32_t logFlag, DcText logName) {
  LogNameTake(this, logFlag, logName);
  int32_t rc = StepFileRead(base + u".exp", logFlag, DcText());
  if (rc != kDcOk) return rc;
  rc = StepFileLoad(base + u".stp", logFlag, DcText());
  StepInstanceNamesApply(this);
  return rc;
}

// bRead is set at the very end, so a null path, a failed open or a read error leaves the header as
// not read, and IsStepFile then answers false.
ToStepHeaderDa::ToStepHeaderDa(const char* path) : strPath(DcWiden(path != nullptr ? path : "")) {
  if (path == nullptr) return;
  FILE* f = _fsopen(path, "rb", _SH_DENYNO);
  if (f == nullptr) return;
  std::string bytes;
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  if (!ok) return;
  // The content ends at the first zero byte, as a zero-terminated text.
  size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  strContent = DcWiden(bytes);
  bRead = true;
}

// The start marker is also part of the end marker, so the order matters. A text holding just
// END-ISO-10303-21 at position 0 gives p1 = 4 and p2 = 0 and is refused.
bool ToStepHeaderDa::IsStepFile() const {
  if (!bRead) return false;
  size_t p1 = strContent.find(u"ISO-10303-21");
  if (p1 == DcText::npos) return false;
  size_t p2 = strContent.find(u"END-ISO-10303-21");
  return p2 != DcText::npos && p2 > p1;
}

DcText ToStepHeaderDa::SchemaGet() const {
  if (!IsStepFile()) return DcText();
  size_t f = strContent.find(u"FILE_SCHEMA");
  if (f == DcText::npos) return DcText();
  // 11 is the length of FILE_SCHEMA. From FILE_SCHEMA(('AP_X')); the text between the next two
  // quotes is taken, AP_X.
  size_t q1 = strContent.find(u'\'', f + 11);
  if (q1 == DcText::npos) return DcText();
  size_t q2 = strContent.find(u'\'', q1 + 1);
  if (q2 == DcText::npos) return DcText();
  return DcTrim(std::u16string_view(strContent).substr(q1 + 1, q2 - q1 - 1));
}

int32_t StepFileSchemaGet(const char* path, DcText* schema) {
  ToStepHeaderDa header(path);
  if (!header.IsStepFile()) return kDcStepNotStep;
  if (schema != nullptr) *schema = header.SchemaGet();
  return kDcOk;
}
