/*
 * Stands in for STEP file access during configuration tests, using maps instead of files on disk.
 * CfgModelBuild gives a root its four entities, which StepFileLoad and StepFileWrite then look up
 * by name, so the model must be in the root before either runs. Loading turns stored texts into
 * typed instance values, and writing turns them back into texts under the same kind of key. Both
 * also record the paths they were given, so tests can check which lookups took place.
 */
#include "cfgfake.h"

#include <datacache/elementtypes.h>

namespace xlstest {

namespace {

struct Attr {
  const char* name;
  int type;  // 3 integer, 8 text
  bool list;
};

const Attr kMain[] = {{"ChnOrder", 3, false}, {"Sheet", 8, false},    {"BeginCell", 8, false},
                      {"TextName", 8, true},  {"ChnType", 8, true},   {"TextFile", 8, true},
                      {"TextStore", 3, true}};
const Attr kImport[] = {{"ColName", 3, false},   {"ColCom", 3, false},    {"ColUnit", 3, false},
                        {"ColHeader", 3, true},  {"ColAddText", 3, true}, {"ColAddReal", 3, true},
                        {"ColAddInt", 3, true},  {"ColAuthor", 3, false}, {"ColTitle", 3, false},
                        {"DataBegin", 3, true},  {"DataEnd", 3, true},    {"DatComb", 8, true},
                        {"DatFormat", 8, true},  {"DatJhd", 3, true},     {"DecSep", 8, true},
                        {"DecExp", 8, true},     {"TextCmprs", 3, true}};
const Attr kExport[] = {{"ExpSheetChn", 8, false}, {"ExpSheetDsp", 8, false}, {"ExpNames", 3, false},
                        {"ExpUnits", 3, false},    {"ExpComments", 3, false}, {"ExpLength", 3, false},
                        {"ExpDataType", 3, false}, {"ExpFormat", 3, false},   {"ExpNovKey", 3, false},
                        {"ExpMonKey", 3, false},   {"ExpValMin", 3, false},   {"ExpValMax", 3, false},
                        {"ExpDSTitle", 3, false},  {"ExpDSAuthor", 3, false}, {"ExpDSDate", 3, false},
                        {"ExpDSTime", 3, false},   {"ExpTxt", 3, true},       {"ExpVal", 3, true},
                        {"ExpInt", 3, true},       {"ExpDSComm", 3, true},    {"ExpChn", 3, true}};

// Attributes are created in table order. A list passes 1, 0, 0 as the last three arguments and a
// single value passes 0, 1, 1. N is deduced from the array, so a table can grow without a separate
// count.
template <size_t N>
ToEntityDa* Entity(ToDataBaseDa* root, const char* name, const Attr (&attrs)[N], int32_t id) {
  ToEntityDa* e = root->EntityCreate(DcWiden(name), id);
  for (const Attr& a : attrs) {
    e->AttributeCreate(DcWiden(a.name), a.type, a.list ? 1 : 0, a.list ? 0 : 1, a.list ? 0 : 1);
  }
  return e;
}

}  // namespace

void CfgModelBuild(ToDataBaseDa* root) {
  root->SchemaNameSet(u"EXCELConfiguration");
  ToEntityDa* common = root->EntityCreate(u"Common", 1);
  ToEntityDa* main = Entity(root, "Main", kMain, 2);
  ToEntityDa* import = Entity(root, "Import", kImport, 3);
  ToEntityDa* exp = Entity(root, "Export", kExport, 4);
  // The references come last because they need the pointers to the three target entities.
  common->ReferenceAttributeCreate(u"main", main, 0, 1, 1);
  common->ReferenceAttributeCreate(u"import", import, 0, 1, 1);
  common->ReferenceAttributeCreate(u"export", exp, 0, 1, 1);
}

int32_t FakeStepFiles::StepFileRead(ToDataBaseDa* root, const std::string& path) {
  if (modelMissing || path.find(xls::kConfigModel) == std::string::npos) return 62;
  CfgModelBuild(root);
  return 0;
}

int32_t FakeStepFiles::StepFileSchemaGet(const std::string& path, std::string* schema) {
  // Whether a path exists is decided by files alone; an entry in schemas without a file still
  // gives 80.
  if (files.count(path) == 0) return 80;
  auto it = schemas.find(path);
  *schema = it == schemas.end() ? std::string(xls::kConfigSchema) : it->second;
  return 0;
}

int32_t FakeStepFiles::StepFileLoad(ToDataBaseDa* root, const std::string& path) {
  // Recorded before the lookup, so failed attempts show up in loads too.
  loads.push_back(path);
  auto f = files.find(path);
  if (f == files.end()) return 62;
  // Instances are created in a pass of their own because the map sorts "Common" first, and its
  // references need the Main, Import and Export instances to exist already. An entity without any
  // key in the file gets no instance.
  std::map<std::string, ToInstDa*> inst;
  int32_t error = 0;
  for (const char* name : {"Common", "Main", "Import", "Export"}) {
    bool present = false;
    for (const auto& [key, values] : f->second) present |= key.entity == name;
    if (present) inst[name] = root->EntityGet(DcWiden(name))->CreateInstance(DcWiden(name), &error);
  }
  for (const auto& [key, values] : f->second) {
    ToInstDa* i = inst[key.entity];
    for (size_t k = 0; k < values.size(); ++k) {
      // Positions in the data cache start at 1, while the vector starts at 0.
      const int32_t pos = static_cast<int32_t>(k) + 1;
      const std::string& v = values[k];
      const int32_t type = i->EntityGet()->AttributeTypeGet(DcWiden(key.attribute));
      if (v == "<none>") {
        i->SetChannelLength(i->AttributeIndexFind(key.attribute.c_str()), pos, 0);
      } else if (type == 9) {
        // The text names the target entity. If that entity has no keys in the file, inst[v] yields
        // a null pointer.
        i->SetVal(key.attribute.c_str(), inst[v], pos, 1);
      } else if (type == 3) {
        i->SetVal(key.attribute.c_str(), static_cast<int32_t>(std::stol(v)), pos, 1);
      } else {
        i->SetVal(key.attribute.c_str(), DcWiden(v), pos, 1);
      }
    }
  }
  return 0;
}

int32_t FakeStepFiles::StepFileWrite(ToDataBaseDa* root, const std::string& path) {
  writes.push_back(path);
  CfgFile file;
  for (const char* name : {"Common", "Main", "Import", "Export"}) {
    ToEntityDa* e = root->EntityGet(DcWiden(name));
    const int32_t count = e->InstancesCount(3);
    // Recorded only when the count is not 1, so a test can prove one instance each by the absence
    // of this key.
    if (count != 1) file[{name, "<instances>"}].push_back(std::to_string(count));
    ToInstDa* i = e->InstanceGet(1);
    if (i == nullptr) continue;
    for (int32_t a = 1; a <= e->AttributeCount(); ++a) {
      const std::string attr = e->AttributeNameGet(a);
      const int32_t length = i->ChannelSizeGet(a);
      // Indexing creates the key even when the length is 0, so an empty list is stored as a key
      // with no values rather than left out.
      std::vector<std::string>& values = file[{name, attr}];
      for (int32_t p = 1; p <= length; ++p) {
        const int32_t type = e->AttributeTypeGet(a);
        if (type == 9) {
          ToInstDa* target = nullptr;
          values.push_back(i->GetVal(attr.c_str(), &target, p, 1) == 0 && target != nullptr
                               ? DcNarrow(target->EntityGet()->NameGet())
                               : "<none>");
        } else if (type == 3) {
          int32_t v = 0;
          values.push_back(i->GetVal(attr.c_str(), &v, p, 1) == 0 ? std::to_string(v) : "<none>");
        } else {
          DcText v;
          values.push_back(i->GetVal(attr.c_str(), &v, p, 1) == 0 ? DcNarrow(v) : "<none>");
        }
      }
    }
  }
  // Replaces whatever was stored under this path, and makes the result available to a later
  // StepFileLoad.
  files[path] = file;
  return 0;
}

}  // namespace xlstest
