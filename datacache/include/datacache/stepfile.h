// STEP physical files (ISO 10303-21, clear-text encoding) and EXPRESS
// schema texts: the reader of both, the writers, the header check and the
// helpers the writers share. Every read keeps its state in its own objects;
// two reads, into the same root or into different ones, share nothing.
//
// Result codes: 0 success; 20 a value the format cannot hold (a NaN or an
// infinity) was refused by the writer; 29 no database; 30 a header
// instance could be neither found nor made; 60 the file cannot be written;
// 62 the file cannot be opened for reading; 65 the text does not parse
// (the root's read diagnostic names the line and the cause); 66 a
// reference names an instance the file does not hold; 80 no stream, or
// not a STEP physical file (header check).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "datacache/dctext.h"
#include "datacache/timeda.h"

class ToDataBaseDa;
class ToEntityDa;
struct ToStepDiagDa;

constexpr int32_t kDcStepNoDatabase = 29;
constexpr int32_t kDcStepHeader = 30;
constexpr int32_t kDcStepWrite = 60;
constexpr int32_t kDcStepOpen = 62;
constexpr int32_t kDcStepParse = 65;
constexpr int32_t kDcStepUnresolved = 66;
constexpr int32_t kDcStepNotStep = 80;

// The schema name written when the root has none.
extern const char16_t kStepDefaultSchema[];

// Reads a STEP physical file or an EXPRESS schema into the root (the first
// token decides). With a nonzero log flag the root's read-log file
// (setting 10) receives every token, the messages and "Status=%ld".
int32_t StepReadFile(ToDataBaseDa* database, const DcText& path, int32_t logFlag);
// Reads the text that follows in an open stream, up to and including the
// first line that is exactly "END-ISO-10303-21;" or "END-SCHEMA;" (or the
// end of the stream). 29 without a root, 80 without a stream.
int32_t StepReadStream(ToDataBaseDa* database, FILE* stream, int32_t logFlag);
// Reads a text held in memory; the trace may be null.
int32_t StepReadText(ToDataBaseDa* database, const char* data, size_t size, FILE* trace);
// Checks the syntax of a file without a root: the full physical-file
// grammar (complex instances, typed parameters) or a schema, with what a
// load refuses without a model: 0, 62, 65 (also for a second record of one
// number), or 66 (a reference to an instance the file does not hold); the
// diagnostic may be null.
int32_t StepCheckFile(const DcText& path, ToStepDiagDa* diagnostic);
// After a load: an instance whose name is empty or digits only takes the
// first text of its attribute "name" as its name.
void StepInstanceNamesApply(ToDataBaseDa* database);

// Writes the root as a physical file. The file is written beside the
// target under a temporary name and renamed over it only when complete,
// so a failed write leaves the previous file as it was.
int32_t StepWriteFile(ToDataBaseDa* database, const DcText& path, int32_t flag);
// Writes the whole file into an open stream (not closed).
int32_t StepWriteStream(ToDataBaseDa* database, FILE* stream, int32_t unused1, const DcText& name, int32_t unused2);
// The last instance of each header entity, created with the default
// values (and the entity in the schema "header_schema") when missing.
int32_t StepHeaderInstancesGet(ToDataBaseDa* database, const DcText& schemaName, class ToInstDa** description,
                               ToInstDa** fileName, ToInstDa** fileSchema);
// "Www, dd. Mmm yyyy / hh:mm:ss" of the local time.
DcText StepTimeStampText();
// The real text of a double with the given number of significant digits
// (the writer's layout: 1.5, 100., 1.0000000000000E20); returns the length.
int32_t StepRealText(double value, int32_t precision, char* buffer);
// The real text with the fewest digits from 14 on that reads back as the
// same double; 0 for a NaN or an infinity.
int32_t StepRealTextExact(double value, char* buffer);
// The 23-digit date text YYYYMMDDhhmmssfffuuunnn into a buffer of width
// characters plus terminator, blank-filled; groups only as far as the
// width reaches.
void OdsDateText(const DataCache::ToTimeDa& time, int32_t width, char* buffer);
// The date text shortened by trailing zero groups (14, 17, 20 or 23 digits).
std::string StepDateText(const DataCache::ToTimeDa& time);

// Header check: 0 and the schema name of FILE_SCHEMA (possibly empty) when
// the file is a STEP physical file; 80 otherwise, schema unchanged.
int32_t StepFileSchemaGet(const char* path, DcText* schema);

class ToStepHeaderDa {
 public:
  explicit ToStepHeaderDa(const char* path);
  bool IsStepFile() const;
  DcText SchemaGet() const;

 private:
  DcText strPath;
  bool bRead = false;
  DcText strContent;
};

// EXPRESS schema text of the root's model; 0 or 60.
int32_t ExpressSchemaWrite(ToDataBaseDa* database, const DcText& path);
// One attribute line without its semicolon; marks[position - 1] records
// the type declaration the attribute needs (1 date, 2 unknown, 3
// enumeration, 4 select).
DcText ExpressAttributeText(ToDataBaseDa* database, ToEntityDa* entity, int32_t position, int32_t* marks);
int32_t ExpressTypesResolve(ToDataBaseDa* database);
int32_t ExpressInheritanceFlatten(ToDataBaseDa* database);
int32_t ExpressAttributesPropagate(ToDataBaseDa* database, ToEntityDa* entity);
