// The configuration shell and the value access on section instances.
#include "xlsconfig.h"

#include "xlsstrings.h"
#include "xlstext.h"
#include "xlsvars.h"

#include <datacache/stepfile.h>

#include <host/hostplug.h>

#include <new>

namespace xls {

namespace {

const ToParserException kSetValue{121, "DataBase Error: SetValue", 1};
const ToParserException kCreateValue{124, "DataBase Error: CreateValue", 1};
// The import section acts on this code: it takes 124 from a getter as an absent ColAuthor or
// ColTitle. With another code here those two keys would become mandatory.
const ToParserException kGetValue{124, "DataBase Error: GetValue", 1};
const ToParserException kNullInstance{125, "(Null Pointer) Critical syntax error. You must correct previos errors.", 1};

// The data cache's own STEP and EXPRESS code, logging off.
class ToDataCacheStepFiles final : public ToStepFiles {
 public:
  int32_t StepFileRead(ToDataBaseDa* root, const std::string& path) override {
    return root->StepFileRead(WideFromAnsi(path), 0, DcText());
  }
  int32_t StepFileLoad(ToDataBaseDa* root, const std::string& path) override {
    return root->StepFileLoad(WideFromAnsi(path), 0, DcText());
  }
  int32_t StepFileSchemaGet(const std::string& path, std::string* schema) override {
    DcText text;
    // The leading :: picks the global function; without it the name would resolve to this member.
    // The schema is assigned only when the call returns 0.
    const int32_t r = ::StepFileSchemaGet(path.c_str(), &text);
    if (r == 0) *schema = AnsiFromWide(text);
    return r;
  }
  int32_t StepFileWrite(ToDataBaseDa* root, const std::string& path) override {
    return root->StepFileWrite(WideFromAnsi(path), 0);
  }
};

ToDataCacheStepFiles g_dataCacheStepFiles;
// Null selects the built-in implementation above. The pointer is not owned, so an object given to
// StepFilesSet must outlive its use; passing null goes back to the default.
ToStepFiles* g_stepFiles = nullptr;

void Need(ToInstDa* inst) {
  if (inst == nullptr) throw kNullInstance;
}

// size may be at most 261, the length of buf. The last byte is forced to zero so that the text
// ends inside the buffer.
std::string HostDirectory(LONG kind, LONG size) {
  char buf[261] = {};
  KelDirectoryGet(buf, size, kind);
  buf[sizeof buf - 1] = '\0';
  return buf;
}

bool FileExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

struct PathParts {
  char drive[_MAX_DRIVE] = {};
  char dir[_MAX_DIR] = {};
  char name[_MAX_FNAME] = {};
  char ext[_MAX_EXT] = {};
  // A file name alone is bare: data.cfg is, C:data.cfg and sub\data.cfg are not. Load searches
  // directories for bare names and Write picks one for them.
  bool Bare() const { return drive[0] == '\0' && dir[0] == '\0'; }
};

PathParts Split(const std::string& path) {
  PathParts p;
  _splitpath(path.c_str(), p.drive, p.dir, p.name, p.ext);
  return p;
}

}  // namespace

ToStepFiles& StepFiles() { return g_stepFiles != nullptr ? *g_stepFiles : g_dataCacheStepFiles; }
void StepFilesSet(ToStepFiles* files) { g_stepFiles = files; }

ToInstDa* CfgRefGet(ToInstDa* inst, const char* name, int32_t index) {
  Need(inst);
  ToInstDa* target = nullptr;
  if (inst->GetVal(name, &target, index, 1) != 0) throw kGetValue;
  return target;
}

void CfgTextGet(ToInstDa* inst, const char* name, std::u16string& out, int32_t index) {
  Need(inst);
  DcText text;
  if (inst->GetVal(name, &text, index, 1) != 0) throw kGetValue;
  out = text;
}

int32_t CfgIntGet(ToInstDa* inst, const char* name, int32_t index) {
  Need(inst);
  int32_t v = 0;
  if (inst->GetVal(name, &v, index, 1) != 0) throw kGetValue;
  return v;
}

void CfgTextSet(ToInstDa* inst, const std::u16string& value, const char* name, int32_t index) {
  Need(inst);
  const DcText text = value;
  if (inst->SetVal(name, text, index, 1) != 0) throw kSetValue;
}

void CfgIntSet(ToInstDa* inst, int32_t value, const char* name, int32_t index) {
  Need(inst);
  if (inst->SetVal(name, value, index, 1) != 0) throw kSetValue;
}

void CfgRefSet(ToInstDa* value, ToInstDa* inst, const char* name) {
  Need(inst);
  if (inst->SetVal(name, value, 1, 1) != 0) throw kSetValue;
}

ToInstDa* CfgInstanceCreate(ToDataBaseDa* root, const char* entity) {
  ToEntityDa* e = root != nullptr ? root->EntityGet(DcWiden(entity)) : nullptr;
  if (e == nullptr) throw kCreateValue;
  int32_t error = 0;
  return e->CreateInstance(e->NameGet(), &error);
}

// A null instance counts as length 0 here, where the other accessors throw. The return type limits
// counts to 65535.
uint16_t CfgLengthGet(ToInstDa* inst, const char* name) {
  if (inst == nullptr) return 0;
  return static_cast<uint16_t>(inst->ChannelLengthGet(DcWiden(name)));
}

void CfgLengthSet(ToInstDa* inst, const char* name, int32_t n) {
  Need(inst);
  const int32_t attr = inst->AttributeIndexFind(name);
  if (attr == 0) throw kSetValue;
  const int32_t count = inst->ChannelLengthGet(DcWiden(name));
  // Old elements are deleted first: going from 5 to 3 removes elements 1 to 5 and then sets the
  // length 3, so callers fill the key afterwards. An n of 0 becomes a length of 1.
  if (count > 0 && inst->DeleteInChannel(attr, 1, count) != 0) throw kSetValue;
  if (inst->SetChannelLength(attr, n == 0 ? 1 : n, 0) != 0) throw kSetValue;
}

// ---------------------------------------------------------------------------
// The shell

bool ToConfigShell::NewRoot() {
  // With nothrow, a failed allocation of the object gives a null root, which the callers report as
  // eCfgNoRoot.
  m_root.reset(new (std::nothrow) ToDataBaseDa());
  return m_root != nullptr;
}

// The new root receives the model, then the file, and only then do its sections go to the
// variables. When the model or the file returns an error the root is dropped, so a later Save does
// not build on a partly filled one.
int32_t ToConfigShell::Open(const char16_t* path) {
  DropRoot();
  if (!NewRoot()) return eCfgNoRoot;
  if (int32_t r = ModelRead(); r != 0) {
    DropRoot();
    return r;
  }
  if (int32_t r = Load(path != nullptr ? std::u16string(path) : std::u16string()); r != 0) {
    DropRoot();
    return r;
  }
  return SectionsToVariables();
}

// Works on the root left by Open or, without one, on a new root holding only the model.
// writeReached becomes 1 just before the file is written and is not cleared here, so a caller that
// starts it at 0 can tell a failed write from an earlier failure.
int32_t ToConfigShell::Save(const char16_t* path, int32_t* writeReached) {
  if (m_root == nullptr) {
    if (!NewRoot()) return eCfgNoRoot;
    if (int32_t r = ModelRead(); r != 0) {
      DropRoot();
      return r;
    }
  }
  if (path == nullptr || path[0] == u'\0') return eCfgNoFile;
  if (int32_t r = SectionsEnsure(); r != 0) return r;
  if (int32_t r = VariablesToSections(); r != 0) return r;
  if (writeReached != nullptr) *writeReached = 1;
  return Write(path);
}

void ToConfigShell::SectionsReset() const {
  m_main.Reset();
  m_import.Reset();
  m_export.Reset();
}

int32_t ToConfigShell::ModelRead() {
  return StepFiles().StepFileRead(m_root.get(), HostDirectory(0, 257) + kConfigModel);
}

// A failure also drops the root, so the caller must return at once; loading afterwards would pass
// a null root.
int32_t ToConfigShell::SchemaCheck(const std::string& file) {
  std::string schema;
  int32_t r = StepFiles().StepFileSchemaGet(file, &schema);
  if (r == 0 && schema != kConfigSchema) r = eCfgModel;
  if (r != 0) DropRoot();
  return r;
}

int32_t ToConfigShell::Load(const std::u16string& widePath) {
  const std::string path = AnsiFromWide(widePath);
  if (path.empty()) {
    const std::string file = HostDirectory(0, 261) + kConfigDefault;
    // A missing file skips the schema check and goes straight to StepFileLoad, whose result is
    // returned.
    if (FileExists(file)) {
      if (int32_t r = SchemaCheck(file); r != 0) return r;
    }
    return StepFiles().StepFileLoad(m_root.get(), file);
  }
  const PathParts parts = Split(path);
  if (parts.Bare()) {
    const std::string bare = std::string(parts.name) + parts.ext;
    int32_t r = 0;
    // Kind 7 is tried before kind 0 and the first successful load wins; if both fail, the result
    // for kind 0 is returned. An existing file that fails the schema check ends the search.
    for (LONG kind : {7L, 0L}) {
      const std::string file = HostDirectory(kind, 261) + bare;
      if (FileExists(file)) {
        if (int32_t s = SchemaCheck(file); s != 0) return s;
      }
      r = StepFiles().StepFileLoad(m_root.get(), file);
      if (r == 0) break;
    }
    return r;
  }
  if (int32_t r = SchemaCheck(path); r != 0) return r;
  return StepFiles().StepFileLoad(m_root.get(), path);
}

int32_t ToConfigShell::Write(const std::u16string& widePath) {
  const std::string path = AnsiFromWide(widePath);
  const PathParts parts = Split(path);
  // A bare name goes to kind 7, where Load looks first, so the saved file is found again under the
  // same name.
  const std::string file = parts.Bare() ? HostDirectory(7, 257) + parts.name + parts.ext : path;
  return StepFiles().StepFileWrite(m_root.get(), file);
}

// Creates what is absent, so that VariablesToSections has instances to write to. Existing
// instances keep their references; only a newly created section is linked into Common, which is
// why Common comes first.
int32_t ToConfigShell::SectionsEnsure() {
  ToEntityDa* common = m_root->EntityGet(u"Common");
  if (common == nullptr) return eCfgModel;
  ToInstDa* c = common->InstanceGet(1);
  int32_t error = 0;
  if (c == nullptr && (c = common->CreateInstance(common->NameGet(), &error)) == nullptr) return eCfgNoInstance;
  static const struct {
    const char16_t* entity;
    const char* reference;
  } kSections[] = {{u"Main", "main"}, {u"Import", "import"}, {u"Export", "export"}};
  for (const auto& s : kSections) {
    ToEntityDa* e = m_root->EntityGet(s.entity);
    if (e == nullptr) return eCfgModel;
    if (e->InstanceGet(1) == nullptr) {
      ToInstDa* inst = e->CreateInstance(e->NameGet(), &error);
      if (inst == nullptr) return eCfgNoInstance;
      CfgRefSet(inst, c, s.reference);
    }
  }
  return eCfgOK;
}

int32_t ToConfigShell::CommonGet(ToInstDa** common) const {
  if (m_root == nullptr) return eCfgNoRoot;
  ToEntityDa* entity = m_root->EntityGet(u"Common");
  if (entity == nullptr) return eCfgModel;
  *common = entity->InstanceGet(1);
  return *common == nullptr ? eCfgNoInstance : eCfgOK;
}

int32_t ToConfigShell::SectionsToVariables() {
  ToInstDa* c = nullptr;
  if (int32_t r = CommonGet(&c); r != eCfgOK) return r;
  // The results are ignored, so a section that returns 0 does not keep the next one from being
  // read; an exception does.
  m_main.Read(c);
  m_import.Read(c);
  m_export.Read(c);
  return eCfgOK;
}

int32_t ToConfigShell::VariablesToSections() {
  ToInstDa* c = nullptr;
  if (int32_t r = CommonGet(&c); r != eCfgOK) return r;
  m_main.Write(c);
  m_import.Write(c);
  m_export.Write(c);
  return eCfgOK;
}

// --- the commands' access ---------------------------------------------------

int32_t ConfigurationLoad(const char16_t* path) {
  // Emptied first, so that no earlier file name remains after a failed load.
  VariableSet("EXCELConfigFile", "");
  ToConfigShell shell;
  const bool given = path != nullptr && path[0] != u'\0';
  try {
    if (shell.Open(given ? path : nullptr) != 0) return 0;
  } catch (const ToParserException&) {
    return 0;  // a faulty file counts as one that could not be loaded
  } catch (const std::bad_alloc&) {
    return 0;
  }
  VariableSet("EXCELConfigFile", given ? AnsiFromWide(path).c_str() : kConfigDefault);
  return 1;
}

int32_t ConfigurationSave(const char16_t* path, int32_t* writeReached) {
  // The shell is new for each call, so a save starts from the model and takes its values from the
  // variables; the contents of an existing file are not merged in.
  ToConfigShell shell;
  try {
    return shell.Save(path, writeReached) == 0 ? 1 : 0;
  } catch (const ToParserException&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace xls
