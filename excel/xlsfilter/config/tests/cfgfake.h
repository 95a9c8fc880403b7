// A stand-in for the data cache's STEP code: the model of "xlsfilter.exp"
// built in code, and "files" kept in memory key by key (entity, attribute,
// values as texts), so that the configuration sections can be checked
// without the STEP reader and writer.
#pragma once

#include "xlsconfig.h"

#include <map>
#include <string>
#include <vector>

namespace xlstest {

struct CfgKey {
  std::string entity, attribute;
  bool operator<(const CfgKey& o) const {
    return entity != o.entity ? entity < o.entity : attribute < o.attribute;
  }
};
// Values as texts; an element without value is "<none>".
using CfgFile = std::map<CfgKey, std::vector<std::string>>;

// Builds the configuration model into a root: integers and texts as single
// values or growing lists, the three references of "Common".
void CfgModelBuild(ToDataBaseDa* root);

class FakeStepFiles : public xls::ToStepFiles {
 public:
  int32_t StepFileRead(ToDataBaseDa* root, const std::string& path) override;
  int32_t StepFileLoad(ToDataBaseDa* root, const std::string& path) override;
  int32_t StepFileSchemaGet(const std::string& path, std::string* schema) override;
  int32_t StepFileWrite(ToDataBaseDa* root, const std::string& path) override;

  std::map<std::string, CfgFile> files;      // by path
  std::map<std::string, std::string> schemas;  // by path, "EXCELConfiguration" when absent
  std::vector<std::string> loads, writes;    // paths in call order
  bool modelMissing = false;
};

}  // namespace xlstest
