// The bridge to a workspace driver library: fewer functions, several of
// them serving more than one operation by a code passed first, and the
// cache's own objects handed over as they are.
#include "datacache/database.h"
#include "datacache/interfaceex.h"
#include "datacache/valuetype.h"

namespace DataCache {

namespace {
// Indexes into kFunctionNames and m_functions. The order must be that of the name table below: a
// new entry at a different place in one of them would call another function through the wrong
// signature.
enum : int {
  kDriverInterface, kParameterSet, kModel, kInstancesCount, kInstanceCreate, kInstanceCopy, kInstanceValidateDelete,
  kInstancesGet, kValuesGetSet, kValuesCountSetLength, kChannelInsertDeleteIn, kSupportedFuncFilterOpGet,
  kSetDefaults, kRefresh, kGetPersistentInstanceKey, kGetInstanceByPersistentInstanceKey, kSwitchLoggingOff,
  kSetLoggingParameters, kParameterGet
};
}  // namespace

// The export names looked up in the library, so the spelling must match exactly. Names and
// enumerators stand in step, the first belonging to kDriverInterface and the last to
// kParameterGet.
const char* const ToInterExDepDa::kFunctionNames[kFunctionCount] = {
    "CWSDriverInterface", "CWSParameterSet", "CWSModel", "CWSInstancesCount", "CWSInstanceCreate",
    "CWSInstanceCopy", "CWSInstanceValidateDelete", "CWSInstancesGet", "CWSValuesGetSet", "CWSValuesCountSetLength",
    "CWSChannelInsertDeleteIn", "CWSSupportedFuncFilterOpGet", "CWSSetDefaults", "CWSRefresh",
    "CWSGetPersistentInstanceKey", "CWSGetInstanceByPersistentInstanceKey", "CWSSwitchLoggingOff",
    "CWSSetLoggingParameters", "CWSParameterGet"};

// The registry is cleared in the destructor body, while the members of this class still exist.
ToInterExDepDa::~ToInterExDepDa() { RegistryClear(); }

// Fills m_functions from the name table. The operations below call through that table, so this has
// to come first.
int32_t ToInterExDepDa::EntriesLoad() { return EntriesResolve(kFunctionNames, kFunctionCount, m_functions); }

// Code 2 on the shared driver entry makes the driver object and stores its handle in m_driver. A
// library that reports success but leaves the handle at 0 is turned into kDcNoInterface, so kDcOk
// here means a usable handle. err is not reset before the call; a code already in it comes back
// unless the library overwrites it.
int32_t ToInterExDepDa::CreateDriverObject(ToDriverErrorDa* err) {
  Fn<CwsDriverInterfaceFn>(kDriverInterface)(2, this, &m_driver, err);
  if (err->CodeGet() == kDcOk && m_driver == 0) err->CodeSet(kDcNoInterface);
  return err->CodeGet();
}

// Code 3 deletes the driver object. With no entry resolved or no handle the call is skipped and
// err comes back as it was, so a second delete does nothing. The handle is cleared on success
// alone, which lets a failed delete be tried again.
int32_t ToInterExDepDa::DeleteDriverObject(ToDriverErrorDa* err) {
  if (m_functions[kDriverInterface] == nullptr || m_driver == 0) return err->CodeGet();
  Fn<CwsDriverInterfaceFn>(kDriverInterface)(3, this, &m_driver, err);
  if (err->CodeGet() == kDcOk) m_driver = 0;
  return err->CodeGet();
}

// Code 4 on the same entry as create and delete, so it also passes this object and the address of
// the handle.
int32_t ToInterExDepDa::Initialize(ToDriverErrorDa* err) {
  Fn<CwsDriverInterfaceFn>(kDriverInterface)(4, this, &m_driver, err);
  return err->CodeGet();
}

// Code 7 asks for the functions and code 8, below, for the filter operators; both fill the
// caller's flags array, whose size goes in number.
int32_t ToInterExDepDa::DetermineSupportedFunctions(int32_t* flags, int32_t number, ToDriverErrorDa* err) {
  Fn<CwsFlagsFn>(kSupportedFuncFilterOpGet)(7, m_driver, flags, number, err);
  return err->CodeGet();
}

int32_t ToInterExDepDa::DetermineSupportedFilterOp(int32_t* flags, int32_t number, ToDriverErrorDa* err) {
  Fn<CwsFlagsFn>(kSupportedFuncFilterOpGet)(8, m_driver, flags, number, err);
  return err->CodeGet();
}

// This operation has an entry of its own, so no code goes first; the signature is the one the
// instance bridge uses.
int32_t ToInterExDepDa::SetDefaults(ToAttrValuesDa* records, int32_t number, ToDriverErrorDa* err) {
  Fn<IndSetDefaultsFn>(kSetDefaults)(m_driver, records, number, err);
  return err->CodeGet();
}

// Entity and filter go over as object pointers, with no name or query text made from them.
int32_t ToInterExDepDa::GetInstance(ToEntityDa* entity, const ToFilterDa* filter, int32_t a, int32_t maximum,
                                    int32_t b, ToInstExIdDa** ids, int32_t* count, ToDriverErrorDa* err) {
  Fn<CwsInstancesGetFn>(kInstancesGet)(m_driver, entity, filter, a, maximum, b, ids, count, err);
  return err->CodeGet();
}

// Here the entity goes by name, passed as the address of the caller's text.
int32_t ToInterExDepDa::CountInstances(const DcText& entityName, const ToFilterDa* filter, ToInstExIdDa** ids,
                                       int32_t* count, ToDriverErrorDa* err) {
  Fn<CwsInstancesCountFn>(kInstancesCount)(m_driver, &entityName, filter, ids, count, err);
  return err->CodeGet();
}

// The library gets the whole instance together with pairs and exclusion, so the choice of
// attributes is left to it and no value records are built here.
int32_t ToInterExDepDa::CreateInstance(ToInstDa* instance, ToInstExIdDa** newId, int32_t pairs,
                                       const DcText& exclusion, ToDriverErrorDa* err) {
  Fn<CwsInstanceCreateFn>(kInstanceCreate)(m_driver, instance, newId, pairs, &exclusion, err);
  return err->CodeGet();
}

// Code 9 deletes, while code 10 on the same entry with the same arguments only checks the id in
// IsInstanceIdValid. Mixing up the two would delete an instance that was merely to be tested.
int32_t ToInterExDepDa::DeleteInstance(ToInstExIdDa* id, ToDriverErrorDa* err) {
  Fn<CwsIdOpFn>(kInstanceValidateDelete)(9, m_driver, id, err);
  return err->CodeGet();
}

// The library takes the target before the source for both copies.
int32_t ToInterExDepDa::CopyInstanceTo(ToInstExIdDa* source, ToInstDa* target, int32_t pairs,
                                       const DcText& exclusion, ToDriverErrorDa* err) {
  // Source and target change places against this method's own parameters. Code 11 is all that
  // tells this call from CopyInstanceFrom.
  Fn<CwsInstanceCopyFn>(kInstanceCopy)(11, m_driver, target, source, pairs, &exclusion, err);
  return err->CodeGet();
}

// The parameters already stand in the library's order, so they pass straight through with code 12.
int32_t ToInterExDepDa::CopyInstanceFrom(ToInstDa* target, ToInstExIdDa* source, int32_t pairs,
                                         const DcText& exclusion, ToDriverErrorDa* err) {
  Fn<CwsInstanceCopyFn>(kInstanceCopy)(12, m_driver, target, source, pairs, &exclusion, err);
  return err->CodeGet();
}

// Code 13 reads into the record and code 14, in SetValues, writes from it; the arguments are
// otherwise the same.
int32_t ToInterExDepDa::GetValues(ToInstExIdDa* id, ToAttrValuesDa* record, ToDriverErrorDa* err) {
  Fn<CwsValuesFn>(kValuesGetSet)(13, m_driver, id, record, err);
  return err->CodeGet();
}

int32_t ToInterExDepDa::SetValues(ToInstExIdDa* id, ToAttrValuesDa* record, ToDriverErrorDa* err) {
  Fn<CwsValuesFn>(kValuesGetSet)(14, m_driver, id, record, err);
  return err->CodeGet();
}

// Code 15 returns the number of values through count.
int32_t ToInterExDepDa::CountValues(ToInstExIdDa* id, const DcText& name, int32_t* count, ToDriverErrorDa* err) {
  Fn<CwsCountLengthFn>(kValuesCountSetLength)(15, m_driver, id, &name, count, err);
  return err->CodeGet();
}

int32_t ToInterExDepDa::SetChannelLength(ToInstExIdDa* id, const DcText& name, int32_t length, ToDriverErrorDa* err) {
  // The shared entry takes its number by pointer because code 15 writes a count there. The length
  // therefore goes in through a local, and whatever the library writes back is dropped.
  int32_t copy = length;
  Fn<CwsCountLengthFn>(kValuesCountSetLength)(16, m_driver, id, &name, &copy, err);
  return err->CodeGet();
}

// Code 17 inserts and code 18, in DeleteInChannel, removes; first and count are passed on
// unchecked.
int32_t ToInterExDepDa::InsertInChannel(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count,
                                        ToDriverErrorDa* err) {
  Fn<CwsChannelFn>(kChannelInsertDeleteIn)(17, m_driver, id, &name, first, count, err);
  return err->CodeGet();
}

int32_t ToInterExDepDa::DeleteInChannel(ToInstExIdDa* id, const DcText& name, int32_t first, int32_t count,
                                        ToDriverErrorDa* err) {
  Fn<CwsChannelFn>(kChannelInsertDeleteIn)(18, m_driver, id, &name, first, count, err);
  return err->CodeGet();
}

// The one operation without an error object: the library's own return value is the result.
int32_t ToInterExDepDa::Refresh() { return Fn<IndRefreshFn>(kRefresh)(m_driver); }

int32_t ToInterExDepDa::GetPersistentInstanceKey(ToInstExIdDa* id, uint32_t* key, ToDriverErrorDa* err) {
  Fn<IndGetKeyFn>(kGetPersistentInstanceKey)(m_driver, id, key, err);
  return err->CodeGet();
}

int32_t ToInterExDepDa::GetInstanceByPersistentInstanceKey(uint32_t key, ToInstExIdDa** id, ToDriverErrorDa* err) {
  Fn<IndByKeyFn>(kGetInstanceByPersistentInstanceKey)(m_driver, key, id, err);
  return err->CodeGet();
}

int32_t ToInterExDepDa::GetParameter(int32_t value, ToDriverErrorDa* err) {
  Fn<CwsValueFn>(kParameterGet)(m_driver, value, err);
  return err->CodeGet();
}
int32_t ToInterExDepDa::SwitchLoggingOff(int32_t value, ToDriverErrorDa* err) {
  Fn<CwsValueFn>(kSwitchLoggingOff)(m_driver, value, err);
  return err->CodeGet();
}
int32_t ToInterExDepDa::SetLoggingParameters(int32_t value, ToDriverErrorDa* err) {
  Fn<CwsValueFn>(kSetLoggingParameters)(m_driver, value, err);
  return err->CodeGet();
}
int32_t ToInterExDepDa::SetParameter(int32_t value, ToDriverErrorDa* err) {
  Fn<CwsValueFn>(kParameterSet)(m_driver, value, err);
  return err->CodeGet();
}

// Code 5 loads and code 6 saves through one entry. The library works on the root object itself, so
// no model text or file is handled here.
int32_t ToInterExDepDa::LoadModel(ToDataBaseDa* root, int32_t value, ToDriverErrorDa* err) {
  Fn<CwsModelFn>(kModel)(5, m_driver, root, value, err);
  return err->CodeGet();
}

int32_t ToInterExDepDa::SaveModel(ToDataBaseDa* root, int32_t value, ToDriverErrorDa* err) {
  Fn<CwsModelFn>(kModel)(6, m_driver, root, value, err);
  return err->CodeGet();
}

int32_t ToInterExDepDa::IsInstanceIdValid(ToInstExIdDa* id, ToDriverErrorDa* err) {
  Fn<CwsIdOpFn>(kInstanceValidateDelete)(10, m_driver, id, err);
  return err->CodeGet();
}

}  // namespace DataCache
