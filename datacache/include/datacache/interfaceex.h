// A driver interface connects one root with one loaded driver library that
// keeps external instances. The base keeps the connection state, the
// registry of the external instances it serves and the operations that
// find, make, list and count them; a bridge implements the virtual
// operations by calling the library's functions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <vector>

#include "datacache/dctext.h"
#include "datacache/driverabi.h"
#include "datacache/exrecords.h"

class ToDataBaseDa;
class ToEntityDa;
class ToInstDa;
class ToFilterDa;
class ToFilterConditionDa;

using DataCache::ToInstExIdDa;

class ToInterfaceExDa {
 public:
  ToInterfaceExDa() = default;
  virtual ~ToInterfaceExDa();
  ToInterfaceExDa(const ToInterfaceExDa&) = delete;
  ToInterfaceExDa& operator=(const ToInterfaceExDa&) = delete;

  // The library's side, slot by slot; each fills err and returns its code.
  virtual int32_t EntriesLoad() = 0;
  virtual int32_t CreateDriverObject(ToDriverErrorDa* err) = 0;
  virtual int32_t DeleteDriverObject(ToDriverErrorDa* err) = 0;
  virtual int32_t DetermineSupportedFunctions(int32_t* flags, int32_t number, ToDriverErrorDa* err) = 0;
  virtual int32_t DetermineSupportedFilterOp(int32_t* flags, int32_t number, ToDriverErrorDa* err) = 0;
  virtual int32_t SetDefaults(ToAttrValuesDa* records, int32_t number, ToDriverErrorDa* err) = 0;
  virtual int32_t GetInstance(ToEntityDa* entity, const ToFilterDa* filter, int32_t a, int32_t maximum, int32_t b,
                              ToInstExIdDa** ids, int32_t* count, ToDriverErrorDa* err) = 0;
  virtual int32_t CountInstances(const DcText& entityName, const ToFilterDa* filter, ToInstExIdDa** ids,
                                 int32_t* count, ToDriverErrorDa* err) = 0;
  virtual int32_t CreateInstance(ToInstDa* instance, ToInstExIdDa** newId, int32_t pairs, const DcText& exclusion,
                                 ToDriverErrorDa* err) = 0;
  virtual int32_t DeleteInstance(ToInstExIdDa* id, ToDriverErrorDa* err) = 0;
  virtual int32_t Initialize(ToDriverErrorDa* err) = 0;
  virtual int32_t CopyInstanceTo(ToInstExIdDa* source, ToInstDa* target, int32_t pairs, const DcText& exclusion,
                                 ToDriverErrorDa* err) = 0;
  virtual int32_t CopyInstanceFrom(ToInstDa* target, ToInstExIdDa* source, int32_t pairs, const DcText& exclusion,
                                   ToDriverErrorDa* err) = 0;
  virtual int32_t GetValues(ToInstExIdDa* id, ToAttrValuesDa* record, ToDriverErrorDa* err) = 0;
  virtual int32_t SetValues(ToInstExIdDa* id, ToAttrValuesDa* record, ToDriverErrorDa* err) = 0;
  virtual int32_t CountValues(ToInstExIdDa* id, const DcText& name, int32_t* count, ToDriverErrorDa* err) = 0;
  virtual int32_t SetChannelLength(ToInstExIdDa* id, const DcText& name, int32_t length, ToDriverErrorDa* err) = 0;
  virtual int32_t InsertInChannel(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count,
                                  ToDriverErrorDa* err) = 0;
  virtual int32_t DeleteInChannel(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count,
                                  ToDriverErrorDa* err) = 0;
  virtual int32_t Refresh() = 0;
  virtual int32_t GetPersistentInstanceKey(ToInstExIdDa* id, uint32_t* key, ToDriverErrorDa* err) = 0;
  virtual int32_t GetInstanceByPersistentInstanceKey(uint32_t key, ToInstExIdDa** id, ToDriverErrorDa* err) = 0;
  virtual int32_t GetParameter(int32_t value, ToDriverErrorDa* err) = 0;
  virtual int32_t SwitchLoggingOff(int32_t value, ToDriverErrorDa* err) = 0;
  virtual int32_t SetLoggingParameters(int32_t value, ToDriverErrorDa* err) = 0;
  virtual int32_t SetParameter(int32_t value, ToDriverErrorDa* err) = 0;
  virtual int32_t LoadModel(ToDataBaseDa* root, int32_t value, ToDriverErrorDa* err) = 0;
  virtual int32_t SaveModel(ToDataBaseDa* root, int32_t value, ToDriverErrorDa* err) = 0;
  virtual int32_t IsInstanceIdValid(ToInstExIdDa* id, ToDriverErrorDa* err) = 0;

  // Looks up every name in the module (a missing one is null): 0 when all
  // were found, else 60.
  int32_t EntriesResolve(const char* const* names, int count, FARPROC* functions) const;

  // Connection state.
  int32_t Open(ToDataBaseDa* root, const DcText& name, HMODULE module);
  int32_t DriverInitialize();
  void ActiveSet(int32_t flag) { m_active = flag; }
  int32_t ActiveGet() const { return m_active; }
  DcText NameGet() const { return m_name; }
  HMODULE ModuleGet() const { return m_module; }
  ToDataBaseDa* DataBaseGet() const { return m_root; }
  void LastErrorGet(int32_t* code, DcText* text) const;
  int32_t SupportedFunctionGet(int32_t index) const;
  int32_t SupportedFilterOpGet(int32_t index) const;
  // The indexes of the supported filter operations in a new array the
  // caller releases with delete[] (null and 0 when there are none).
  int32_t SupportedFilterOpsGet(int32_t** list, int16_t* count) const;

  // Forwarders: the last error record as err; 34 for a missing handle.
  int32_t InstanceCreate(ToInstDa* instance, ToInstExIdDa** newId, int32_t pairs, const DcText& exclusion);
  int32_t InstanceDelete(ToInstDa* instance);
  int32_t InstanceCopyTo(ToInstExIdDa* source, ToInstDa* target, int32_t pairs, const DcText& exclusion);
  int32_t InstanceCopyFrom(ToInstDa* target, ToInstExIdDa* source, int32_t pairs, const DcText& exclusion);
  int32_t ValuesGet(ToInstExIdDa* id, ToAttrValuesDa* record);
  int32_t ValuesSet(ToInstExIdDa* id, ToAttrValuesDa* record);
  int32_t ValuesCount(ToInstExIdDa* id, const DcText& name, int32_t* count);
  int32_t ChannelLengthSet(ToInstExIdDa* id, const DcText& name, int32_t length);
  int32_t ChannelInsert(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count);
  int32_t ChannelDelete(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count);
  int32_t PersistentKeyGet(ToInstDa* instance, uint32_t* key);
  int32_t ParameterGet(int32_t value);
  int32_t LoggingOff(int32_t value);
  int32_t LoggingParametersSet(int32_t value);
  int32_t ParameterSet(int32_t value);
  int32_t ModelLoad(int32_t value);
  int32_t ModelSave(int32_t value);
  int32_t InstanceIdCheck(ToInstExIdDa* id);

  // Registry of the instances served.
  int32_t InstanceRegister(ToInstDa* instance, ToInstExIdDa* id);
  // The id is the instance's own when not given.
  int32_t InstanceUnregister(ToInstDa* instance, const ToInstExIdDa* id = nullptr);
  ToEntityDa* EntityByNameGet(const DcText& name);
  ToEntityDa* EntityOfIdGet(ToInstExIdDa* id);
  ToInstDa* InstanceFind(ToInstExIdDa* id);
  int32_t InstanceGetOrCreate(ToInstExIdDa* id, ToInstDa** instance);
  int32_t InstancesQuery(ToEntityDa* entity, const ToFilterDa* filter, int32_t a, int32_t maximum, int32_t b,
                         std::vector<ToInstExIdDa*>& ids, int32_t* count);
  int32_t InstanceByKeyGet(uint32_t key, ToInstDa** instance);
  // The ids of the entity's instances (linked ones first), at most the
  // maximum; ids other than the registered instances' own ones belong to
  // the caller.
  int32_t InstancesGet(ToEntityDa* entity, const ToFilterDa* filter, int32_t a, int32_t maximum, int32_t b,
                       std::vector<ToInstExIdDa*>& ids, int32_t* count);
  int32_t InstancesCount(int32_t mode, ToEntityDa* entity, const ToFilterDa* filter, int32_t* count);
  void RegistryClear();
  int32_t RegisteredCountGet() const;

  // The query text of a filter handed to a driver library.
  static DcText QueryTextOf(const ToFilterDa* filter);
  static DcText FilterQueryText(const ToFilterDa& filter);
  static DcText FilterElementQueryText(const ToFilterConditionDa& condition);
  static void XmlElementAppend(DcText& text, const DcText& tag, const DcText& content, const DcText& attributes);
  static DcText XmlElementText(const DcText& tag, const DcText& content, const DcText& attributes);
  static DcText FilterOperatorText(int32_t code);
  // & < > and the double quote as XML entities.
  static DcText XmlEscaped(const DcText& text);

 protected:
  ToDriverErrorDa m_lastError;

 private:
  // Whether the driver gets the filter, and whether the result is filtered
  // here.
  const ToFilterDa* DriverFilter(const ToFilterDa* filter, bool* local) const;
  std::vector<ToInstExIdDa*> LinkedIds(ToEntityDa* entity) const;

  HMODULE m_module = nullptr;
  std::map<ToEntityDa*, std::map<uint32_t, ToInstDa*>> m_registry;
  int32_t m_active = 0;
  ToDataBaseDa* m_root = nullptr;
  int32_t m_functionFlags[7] = {};
  int32_t m_filterOpFlags[14] = {};
  DcText m_name;
  DcText m_cachedEntityName;
  ToEntityDa* m_cachedEntity = nullptr;
};

// The library side of the interface, as a bridge overrides it.
#define DC_DRIVER_BRIDGE_SLOTS \
  int32_t EntriesLoad() override; \
  int32_t CreateDriverObject(ToDriverErrorDa* err) override; \
  int32_t DeleteDriverObject(ToDriverErrorDa* err) override; \
  int32_t DetermineSupportedFunctions(int32_t* flags, int32_t number, ToDriverErrorDa* err) override; \
  int32_t DetermineSupportedFilterOp(int32_t* flags, int32_t number, ToDriverErrorDa* err) override; \
  int32_t SetDefaults(ToAttrValuesDa* records, int32_t number, ToDriverErrorDa* err) override; \
  int32_t GetInstance(ToEntityDa* entity, const ToFilterDa* filter, int32_t a, int32_t maximum, int32_t b, \
                      ToInstExIdDa** ids, int32_t* count, ToDriverErrorDa* err) override; \
  int32_t CountInstances(const DcText& entityName, const ToFilterDa* filter, ToInstExIdDa** ids, int32_t* count, \
                         ToDriverErrorDa* err) override; \
  int32_t CreateInstance(ToInstDa* instance, ToInstExIdDa** newId, int32_t pairs, const DcText& exclusion, \
                         ToDriverErrorDa* err) override; \
  int32_t DeleteInstance(ToInstExIdDa* id, ToDriverErrorDa* err) override; \
  int32_t Initialize(ToDriverErrorDa* err) override; \
  int32_t CopyInstanceTo(ToInstExIdDa* source, ToInstDa* target, int32_t pairs, const DcText& exclusion, \
                         ToDriverErrorDa* err) override; \
  int32_t CopyInstanceFrom(ToInstDa* target, ToInstExIdDa* source, int32_t pairs, const DcText& exclusion, \
                           ToDriverErrorDa* err) override; \
  int32_t GetValues(ToInstExIdDa* id, ToAttrValuesDa* record, ToDriverErrorDa* err) override; \
  int32_t SetValues(ToInstExIdDa* id, ToAttrValuesDa* record, ToDriverErrorDa* err) override; \
  int32_t CountValues(ToInstExIdDa* id, const DcText& name, int32_t* count, ToDriverErrorDa* err) override; \
  int32_t SetChannelLength(ToInstExIdDa* id, const DcText& name, int32_t length, ToDriverErrorDa* err) override; \
  int32_t InsertInChannel(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count, \
                          ToDriverErrorDa* err) override; \
  int32_t DeleteInChannel(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count, \
                          ToDriverErrorDa* err) override; \
  int32_t Refresh() override; \
  int32_t GetPersistentInstanceKey(ToInstExIdDa* id, uint32_t* key, ToDriverErrorDa* err) override; \
  int32_t GetInstanceByPersistentInstanceKey(uint32_t key, ToInstExIdDa** id, ToDriverErrorDa* err) override; \
  int32_t GetParameter(int32_t value, ToDriverErrorDa* err) override; \
  int32_t SwitchLoggingOff(int32_t value, ToDriverErrorDa* err) override; \
  int32_t SetLoggingParameters(int32_t value, ToDriverErrorDa* err) override; \
  int32_t SetParameter(int32_t value, ToDriverErrorDa* err) override; \
  int32_t LoadModel(ToDataBaseDa* root, int32_t value, ToDriverErrorDa* err) override; \
  int32_t SaveModel(ToDataBaseDa* root, int32_t value, ToDriverErrorDa* err) override; \
  int32_t IsInstanceIdValid(ToInstExIdDa* id, ToDriverErrorDa* err) override;

namespace DataCache {

// The bridge to an instance driver library (functions named Ind...).
class ToInterExIndDa : public ToInterfaceExDa {
 public:
  ToInterExIndDa() = default;
  ~ToInterExIndDa() override;

  DC_DRIVER_BRIDGE_SLOTS

  // The library's names, in the order of the function table.
  static constexpr int kFunctionCount = 26;
  static const char* const kFunctionNames[kFunctionCount];

 private:
  template <typename F>
  F Fn(int index) const {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m_functions[index]));
  }

  ToDriverObjectDa m_driver = 0;
  FARPROC m_functions[kFunctionCount] = {};
};

// The bridge to a workspace driver library (functions named CWS...).
class ToInterExDepDa : public ToInterfaceExDa {
 public:
  ToInterExDepDa() = default;
  ~ToInterExDepDa() override;

  DC_DRIVER_BRIDGE_SLOTS

  // The library's names, in the order of the function table.
  static constexpr int kFunctionCount = 19;
  static const char* const kFunctionNames[kFunctionCount];

 private:
  template <typename F>
  F Fn(int index) const {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m_functions[index]));
  }

  FARPROC m_functions[kFunctionCount] = {};
  ToDriverObjectDa m_driver = 0;
};

}  // namespace DataCache
