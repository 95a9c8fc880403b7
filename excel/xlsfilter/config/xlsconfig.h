// Configuration files: STEP physical files of the schema
// "EXCELConfiguration" under the model "xlsfilter.exp", holding the
// sections "Main", "Import" and "Export" reached from instance 1 of
// "Common". ToConfigShell moves them between a file and the EXCEL*
// variables; the section codecs move the values of one section.
#pragma once

#include <datacache/database.h>
#include <datacache/entity.h>
#include <datacache/inst.h>

#include "xlscache.h"

#include <cstdint>
#include <memory>
#include <string>

namespace xls {

// A failed access to a section instance raises the database refusal of
// the workbook cache (ToParserException): one type for both.

// The data cache's STEP and EXPRESS code as the shell uses it. Paths are
// 8-bit texts of the host's code page.
class ToStepFiles {
 public:
  virtual ~ToStepFiles() = default;
  // Reads an EXPRESS model (or a STEP file) into the root: 0, 62 when the
  // file cannot be opened, another code on a parse error.
  virtual int32_t StepFileRead(ToDataBaseDa* root, const std::string& path) = 0;
  // Reads a STEP physical file and runs the post-read step: 0 or a code
  // (62 when the file cannot be opened).
  virtual int32_t StepFileLoad(ToDataBaseDa* root, const std::string& path) = 0;
  // The file schema of a STEP physical file's header: 0, or 80 when the
  // file is missing or no STEP physical file.
  virtual int32_t StepFileSchemaGet(const std::string& path, std::string* schema) = 0;
  virtual int32_t StepFileWrite(ToDataBaseDa* root, const std::string& path) = 0;
};

// The STEP code in use: the data cache's (tests may put a stand-in in
// place; null restores the data cache's).
ToStepFiles& StepFiles();
void StepFilesSet(ToStepFiles* files);

// Value access on section instances; each raises ToParserException.
ToInstDa* CfgRefGet(ToInstDa* inst, const char* name, int32_t index);
void CfgTextGet(ToInstDa* inst, const char* name, std::u16string& out, int32_t index);
int32_t CfgIntGet(ToInstDa* inst, const char* name, int32_t index);
void CfgTextSet(ToInstDa* inst, const std::u16string& value, const char* name, int32_t index = 1);
void CfgIntSet(ToInstDa* inst, int32_t value, const char* name, int32_t index = 1);
void CfgRefSet(ToInstDa* value, ToInstDa* inst, const char* name);
ToInstDa* CfgInstanceCreate(ToDataBaseDa* root, const char* entity);
uint16_t CfgLengthGet(ToInstDa* inst, const char* name);
void CfgLengthSet(ToInstDa* inst, const char* name, int32_t n);

class ToCfgMain {
 public:
  virtual ~ToCfgMain() = default;
  int32_t Read(ToInstDa* common) const;
  int32_t Write(ToInstDa* common) const;
  void Reset() const;
};

class ToCfgImport {
 public:
  virtual ~ToCfgImport() = default;
  int32_t Read(ToInstDa* common) const;
  int32_t Write(ToInstDa* common) const;
  void Reset() const {}
};

class ToCfgExport {
 public:
  virtual ~ToCfgExport() = default;
  int32_t Read(ToInstDa* common) const;
  int32_t Write(ToInstDa* common) const;
  void Reset() const;
};

// Result codes of the shell.
enum TcConfigResult : int32_t {
  eCfgOK = 0,
  eCfgModel = 22,
  eCfgNoRoot = 29,
  eCfgNoInstance = 34,
  eCfgNoFile = 80,
};

constexpr const char* kConfigSchema = "EXCELConfiguration";
constexpr const char* kConfigModel = "xlsfilter.exp";
constexpr const char* kConfigDefault = "exceldef.stp";

class ToConfigShell {
 public:
  ToConfigShell() = default;
  virtual ~ToConfigShell() = default;
  ToConfigShell(const ToConfigShell&) = delete;
  ToConfigShell& operator=(const ToConfigShell&) = delete;

  // File to variables. A null or empty path is the default file of the
  // host directory of kind 0; a bare name is sought in the directory of
  // kind 7, then of kind 0.
  int32_t Open(const char16_t* path);
  // Variables to file; *writeReached becomes 1 when the file is about to
  // be written.
  int32_t Save(const char16_t* path, int32_t* writeReached);
  void SectionsReset() const;

  ToDataBaseDa* Root() const { return m_root.get(); }

 private:
  int32_t ModelRead();
  int32_t Load(const std::u16string& path);
  int32_t Write(const std::u16string& path);
  int32_t SchemaCheck(const std::string& file);
  int32_t SectionsEnsure();
  // Instance 1 of "Common": 0, or 29, 22, 34.
  int32_t CommonGet(ToInstDa** common) const;
  int32_t SectionsToVariables();
  int32_t VariablesToSections();
  bool NewRoot();
  void DropRoot() { m_root.reset(); }

  std::unique_ptr<ToDataBaseDa> m_root;
  ToCfgMain m_main;
  ToCfgImport m_import;
  ToCfgExport m_export;
};

// The configuration file at path (null or empty: the default) into the
// variables, "EXCELConfigFile" naming it: 1, or 0 when it could not be
// loaded (then "EXCELConfigFile" is empty).
int32_t ConfigurationLoad(const char16_t* path);
// The variables into the configuration file: 1, or 0 (*writeReached 1 when
// the file was about to be written).
int32_t ConfigurationSave(const char16_t* path, int32_t* writeReached);

}  // namespace xls
