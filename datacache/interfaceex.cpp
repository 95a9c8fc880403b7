// The driver interface's own part: opening, the forwarders that pass the
// last error record, and the registry of the external instances it serves.
#include "datacache/interfaceex.h"

#include <algorithm>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/filter.h"
#include "datacache/inst.h"
#include "datacache/valuetype.h"

namespace {
// A text from a driver library is kept to this many characters.
constexpr size_t kDriverTextMax = 4096;
}  // namespace

// The driver object is not deleted here but in RegistryClear.
ToInterfaceExDa::~ToInterfaceExDa() = default;

// Prepares the interface in a fixed order: resolve the entries, create the driver object, ask for
// the supported functions, hand over the no-values. The first failure ends it, with its code left
// in the last error record.
int32_t ToInterfaceExDa::Open(ToDataBaseDa* root, const DcText& name, HMODULE module) {
  m_name = name;
  m_root = root;
  m_module = module;
  m_active = 1;
  m_lastError.Reset();
  // Cleared before the driver is asked, so that after an early failure, or on opening again,
  // nothing counts as supported. The filter operations stay at zero until DriverInitialize.
  std::fill(std::begin(m_functionFlags), std::end(m_functionFlags), 0);
  std::fill(std::begin(m_filterOpFlags), std::end(m_filterOpFlags), 0);
  m_lastError.CodeSet(EntriesLoad());
  if (m_lastError.CodeGet() != kDcOk) return m_lastError.CodeGet();
  if (CreateDriverObject(&m_lastError) != kDcOk) return m_lastError.CodeGet();
  if (DetermineSupportedFunctions(m_functionFlags, 7, &m_lastError) != kDcOk) return m_lastError.CodeGet();
  // The no-value of each element type, the 8-bit one twice.
  const ToSettingsDa& s = root->SettingsGet();
  ToAttrValuesDa records[10];
  // The element type of each record. Index 0 and 1 both carry the byte no-value, index 3 the long
  // one, and index 9 falls to the default case with a null id, the no-value of a reference.
  const int32_t types[10] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ToInstExIdDa* none = nullptr;
  for (int i = 0; i < 10; ++i) {
    records[i] = ToAttrValuesDa(u"NOVALUE", 1, 1);
    ToValueBlockDa& b = records[i].values;
    switch (types[i]) {
      case 1: b.Set(&s.bNoValueByte, 1); break;
      case 2: b.Set(&s.nNoValueShort, 1); break;
      case 3: b.Set(&s.lNoValueLong, 1); break;
      case 4: b.Set(&s.llNoValueInt64, 1); break;
      case 5: b.Set(&s.fNoValueFloat, 1); break;
      case 6: b.Set(&s.dNoValueDouble, 1); break;
      case 7: b.Set(&s.tNoValueTime, 1); break;
      case 8: b.Set(&s.strNoValueText, 1); break;
      default: b.Set(&none, 1); break;
    }
  }
  return SetDefaults(records, 10, &m_lastError);
}

// Looks up every name even after one is missing, so the array is filled completely. With the
// second of three names missing it holds an address, null and an address, and the result is 60.
// Without a module every entry is null.
int32_t ToInterfaceExDa::EntriesResolve(const char* const* names, int count, FARPROC* functions) const {
  bool all = true;
  for (int i = 0; i < count; ++i) {
    functions[i] = m_module != nullptr ? GetProcAddress(m_module, names[i]) : nullptr;
    all = all && functions[i] != nullptr;
  }
  return all ? kDcOk : 60;
}

// To be called after Open, which fills the function flags used here. The filter operations are
// asked for only if function 5 is supported; otherwise their flags stay zero and DriverFilter
// keeps the filter from the driver.
int32_t ToInterfaceExDa::DriverInitialize() {
  if (int32_t rc = Initialize(&m_lastError); rc != kDcOk) return rc;
  if (m_functionFlags[5] == 1) return DetermineSupportedFilterOp(m_filterOpFlags, 14, &m_lastError);
  return kDcOk;
}

// Either pointer may be null if the caller wants only the other part. A longer text is cut, so
// 5000 characters come back as the first 4096.
void ToInterfaceExDa::LastErrorGet(int32_t* code, DcText* text) const {
  if (code != nullptr) *code = m_lastError.CodeGet();
  if (text != nullptr) *text = m_lastError.TextGet().substr(0, kDriverTextMax);
}

// An index out of range answers 0, the same as a function the driver lacks, so callers need no
// check of their own.
int32_t ToInterfaceExDa::SupportedFunctionGet(int32_t index) const {
  return index >= 0 && index < 7 ? m_functionFlags[index] : 0;
}

int32_t ToInterfaceExDa::SupportedFilterOpGet(int32_t index) const {
  return index >= 0 && index < 14 ? m_filterOpFlags[index] : 0;
}

// Lists the numbers of the operations whose flag is exactly 1. With flags 0, 2 and 13 set, the
// list is 0, 2, 13 and the count 3. The array is allocated here and kept nowhere else, so the
// caller has to free it with delete[].
int32_t ToInterfaceExDa::SupportedFilterOpsGet(int32_t** list, int16_t* count) const {
  int16_t n = 0;
  for (int32_t f : m_filterOpFlags) n = static_cast<int16_t>(n + (f == 1 ? 1 : 0));
  *list = nullptr;
  *count = 0;
  // No operation leaves a null list and a count of 0. The returned code is that of the last error
  // record, which this method only reads.
  if (n == 0) return m_lastError.CodeGet();
  int32_t* out = new (std::nothrow) int32_t[static_cast<size_t>(n)];
  if (out == nullptr) return kDcNoMemory;
  int16_t k = 0;
  for (int32_t i = 0; i < 14; ++i) {
    if (m_filterOpFlags[i] == 1) out[k++] = i;
  }
  *list = out;
  *count = n;
  return m_lastError.CodeGet();
}

// Body of a forwarder. If the condition fails, the driver is not called and kDcMissing is
// recorded; the call's arguments may therefore rely on the condition. The result is the code the
// driver left in the record, not the call's own return value. Both paths return, so nothing after
// the macro would run.
#define DC_FORWARD(cond, call)  \
  do {                          \
    if (!(cond)) {              \
      m_lastError.CodeSet(kDcMissing); \
      return kDcMissing;        \
    }                           \
    m_lastError.CodeSet(0);     \
    call;                       \
    return m_lastError.CodeGet(); \
  } while (0)

// Written out instead of using the macro because the new id still needs its entity. The id is
// cleared first, so after a failure the caller sees null or what the driver set, and has to delete
// it.
int32_t ToInterfaceExDa::InstanceCreate(ToInstDa* instance, ToInstExIdDa** newId, int32_t pairs,
                                        const DcText& exclusion) {
  m_lastError.CodeSet(0);
  if (newId == nullptr) return m_lastError.CodeSet(kDcMissing), kDcMissing;
  *newId = nullptr;
  CreateInstance(instance, newId, pairs, exclusion, &m_lastError);
  // With the entity set here, EntityOfIdGet does not have to look it up by name.
  if (m_lastError.CodeGet() == kDcOk && *newId != nullptr && instance != nullptr) {
    (*newId)->EntitySet(instance->EntityGet());
  }
  return m_lastError.CodeGet();
}
// An instance without a store object has no id and ends in kDcMissing. The registry is not touched
// here.
int32_t ToInterfaceExDa::InstanceDelete(ToInstDa* instance) {
  ToInstExIdDa* id = instance != nullptr ? instance->StorageInstanceIdGet() : nullptr;
  DC_FORWARD(id != nullptr, DeleteInstance(id, &m_lastError));
}
int32_t ToInterfaceExDa::InstanceCopyTo(ToInstExIdDa* source, ToInstDa* target, int32_t pairs,
                                        const DcText& exclusion) {
  DC_FORWARD(source != nullptr && target != nullptr, CopyInstanceTo(source, target, pairs, exclusion, &m_lastError));
}
int32_t ToInterfaceExDa::InstanceCopyFrom(ToInstDa* target, ToInstExIdDa* source, int32_t pairs,
                                          const DcText& exclusion) {
  DC_FORWARD(source != nullptr && target != nullptr,
             CopyInstanceFrom(target, source, pairs, exclusion, &m_lastError));
}
int32_t ToInterfaceExDa::ValuesGet(ToInstExIdDa* id, ToAttrValuesDa* record) {
  DC_FORWARD(id != nullptr && record != nullptr, GetValues(id, record, &m_lastError));
}
int32_t ToInterfaceExDa::ValuesSet(ToInstExIdDa* id, ToAttrValuesDa* record) {
  DC_FORWARD(id != nullptr && record != nullptr, SetValues(id, record, &m_lastError));
}
int32_t ToInterfaceExDa::ValuesCount(ToInstExIdDa* id, const DcText& name, int32_t* count) {
  DC_FORWARD(id != nullptr && count != nullptr, CountValues(id, name, count, &m_lastError));
}
// Only the id is checked; name and length go to the driver as given. The same holds for the
// positions in the two channel methods below.
int32_t ToInterfaceExDa::ChannelLengthSet(ToInstExIdDa* id, const DcText& name, int32_t length) {
  DC_FORWARD(id != nullptr, SetChannelLength(id, name, length, &m_lastError));
}
int32_t ToInterfaceExDa::ChannelInsert(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count) {
  DC_FORWARD(id != nullptr, InsertInChannel(id, name, first, count, &m_lastError));
}
int32_t ToInterfaceExDa::ChannelDelete(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count) {
  DC_FORWARD(id != nullptr, DeleteInChannel(id, name, first, count, &m_lastError));
}
int32_t ToInterfaceExDa::PersistentKeyGet(ToInstDa* instance, uint32_t* key) {
  ToInstExIdDa* id = instance != nullptr ? instance->StorageInstanceIdGet() : nullptr;
  DC_FORWARD(id != nullptr && key != nullptr, GetPersistentInstanceKey(id, key, &m_lastError));
}
// There is no pointer to check, so the condition is simply true; the macro still clears the code
// and returns what the driver recorded.
int32_t ToInterfaceExDa::ParameterGet(int32_t value) { DC_FORWARD(true, GetParameter(value, &m_lastError)); }
int32_t ToInterfaceExDa::LoggingOff(int32_t value) { DC_FORWARD(true, SwitchLoggingOff(value, &m_lastError)); }
int32_t ToInterfaceExDa::LoggingParametersSet(int32_t value) {
  DC_FORWARD(true, SetLoggingParameters(value, &m_lastError));
}
// InstanceGetOrCreate asks this before it builds an instance on an id; kDcOk means the id is
// valid.
int32_t ToInterfaceExDa::InstanceIdCheck(ToInstExIdDa* id) {
  DC_FORWARD(id != nullptr, IsInstanceIdValid(id, &m_lastError));
}
#undef DC_FORWARD

// Functions the driver may lack: 61 without a call. The record is cleared
// first like every other, so that an earlier failure is not reported again.
int32_t ToInterfaceExDa::ParameterSet(int32_t value) {
  if (m_functionFlags[0] == 0) return m_lastError.CodeSet(61), 61;
  m_lastError.CodeSet(0);
  // Unlike the forwarders above, these three return the driver's own result and not the code in
  // the record.
  return SetParameter(value, &m_lastError);
}
int32_t ToInterfaceExDa::ModelLoad(int32_t value) {
  if (m_functionFlags[1] == 0) return m_lastError.CodeSet(61), 61;
  m_lastError.CodeSet(0);
  return LoadModel(m_root, value, &m_lastError);
}
int32_t ToInterfaceExDa::ModelSave(int32_t value) {
  if (m_functionFlags[2] == 0) return m_lastError.CodeSet(61), 61;
  m_lastError.CodeSet(0);
  return SaveModel(m_root, value, &m_lastError);
}

// The registry is keyed by entity and then by the id's key. Registering a second instance under
// the same key replaces the first.
int32_t ToInterfaceExDa::InstanceRegister(ToInstDa* instance, ToInstExIdDa* id) {
  if (instance == nullptr || id == nullptr) return kDcMissing;
  try {
    m_registry[instance->EntityGet()][id->KeyGet()] = instance;
  } catch (const std::bad_alloc&) {
    return kDcNoMemory;
  }
  return kDcOk;
}

int32_t ToInterfaceExDa::InstanceUnregister(ToInstDa* instance, const ToInstExIdDa* id) {
  if (instance == nullptr) return kDcMissing;
  auto entry = m_registry.find(instance->EntityGet());
  if (entry == m_registry.end()) return kDcMissing;
  // Without a given id the instance's current one is used. If it has none either, nothing is
  // removed and the result is still kDcOk.
  if (id == nullptr) id = instance->StorageInstanceIdGet();
  if (id != nullptr) {
    auto it = entry->second.find(id->KeyGet());
    // A later registration under the same key stays.
    if (it != entry->second.end() && it->second == instance) entry->second.erase(it);
  }
  // An entity without instances left loses its entry too, so this can remove the very map a caller
  // is walking.
  if (entry->second.empty()) m_registry.erase(entry);
  return kDcOk;
}

int32_t ToInterfaceExDa::RegisteredCountGet() const {
  size_t n = 0;
  for (const auto& e : m_registry) n += e.second.size();
  return static_cast<int32_t>(n);
}

// Remembers the last name asked for, so a run of ids of one entity costs one lookup. A name that
// was not found is looked up again each time, because a null entity never counts as a hit.
ToEntityDa* ToInterfaceExDa::EntityByNameGet(const DcText& name) {
  if (m_cachedEntity != nullptr && name == m_cachedEntityName) return m_cachedEntity;
  m_cachedEntityName = name;
  m_cachedEntity = m_root != nullptr ? m_root->EntityGet(name) : nullptr;
  return m_cachedEntity;
}

ToEntityDa* ToInterfaceExDa::EntityOfIdGet(ToInstExIdDa* id) {
  if (id == nullptr) return nullptr;
  // Resolved once and kept in the id. An unknown name leaves it null, so the next call tries
  // again.
  if (id->EntityGet() == nullptr) id->EntitySet(EntityByNameGet(id->EntityNameGet()));
  return id->EntityGet();
}

// Compares keys, not pointers: two id objects with the same key lead to the same instance. Callers
// therefore check whether the instance holds their id or another one.
ToInstDa* ToInterfaceExDa::InstanceFind(ToInstExIdDa* id) {
  ToEntityDa* entity = EntityOfIdGet(id);
  auto entry = m_registry.find(entity);
  if (entry == m_registry.end()) return nullptr;
  auto it = entry->second.find(id->KeyGet());
  return it == entry->second.end() ? nullptr : it->second;
}

int32_t ToInterfaceExDa::InstanceGetOrCreate(ToInstExIdDa* id, ToInstDa** instance) {
  *instance = InstanceFind(id);
  if (*instance != nullptr) return kDcOk;
  // The driver confirms the id before an instance is built on it. If an instance was found or none
  // could be made, the id remains the caller's to delete.
  if (InstanceIdCheck(id) != kDcOk) return kDcMissing;
  ToEntityDa* entity = EntityOfIdGet(id);
  if (entity == nullptr) return kDcMissing;
  int32_t error = kDcOk;
  *instance = entity->ExternalInstanceCreate(id, this, 0, &error);
  // A null instance without an error code becomes kDcMissing, so that kDcOk always comes with an
  // instance.
  if (*instance == nullptr) return error != kDcOk ? error : kDcMissing;
  return error;
}

void ToInterfaceExDa::RegistryClear() {
  // Removing an instance unregisters it: walk a copy.
  std::vector<ToInstDa*> all;
  for (const auto& e : m_registry) {
    for (const auto& k : e.second) all.push_back(k.second);
  }
  for (ToInstDa* x : all) {
    // An external instance has its values only in the store and goes with it. One held in memory
    // loses just its binding and lives on.
    if (x->StorageKindGet() == 1) x->EntityGet()->DeleteInstance(x);
    else x->ReleaseBinding();
  }
  m_registry.clear();
  // Last, so that the driver object still exists while the instances are removed and release their
  // ids.
  DeleteDriverObject(&m_lastError);
}
