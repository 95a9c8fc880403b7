// The handle of one instance: its entity, identifier, own flag word,
// access filter, attribute-name cache and the count of references that
// point at it. Every value lives in the storage object it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "datacache/elementtypes.h"
#include "datacache/instabstract.h"

class ToDataBaseDa;
class ToEntityDa;
class ToChaRefDa;
class ToFilterConditionDa;

class ToInstDa {
 public:
  // An in-memory instance; the error is 0 when it was made and placed.
  ToInstDa(ToEntityDa* entity, const DcText& name, int32_t* error);
  // An external instance served by a driver interface; it takes the id
  // over when the error is 0 (otherwise the id stays with the caller).
  ToInstDa(ToEntityDa* entity, DataCache::ToInstExIdDa* id, ToInterfaceExDa* interface, int32_t* error);
  ~ToInstDa();
  ToInstDa(const ToInstDa&) = delete;
  ToInstDa& operator=(const ToInstDa&) = delete;

  ToDataBaseDa* DataBaseGet() const { return pDataBase; }
  ToEntityDa* EntityGet() const { return pEntity; }
  int32_t IdGet() const { return lId; }
  int32_t AttributeCountGet() const { return lAttributeCount; }
  int32_t StorageKindGet() const { return lStorageKind; }
  ToInterfaceExDa* StorageInterfaceGet() const { return pStorage->InterfaceGet(); }
  DataCache::ToInstExIdDa* StorageInstanceIdGet() const { return pStorage->InstanceIdGet(); }
  int32_t IsEntity(const ToEntityDa* entity) const { return entity == pEntity ? 1 : 0; }
  int32_t IsInstanceOf(const ToEntityDa* entity) const;
  int32_t AttributeTest(const DcText& name, int32_t type, int32_t aggregate) const;
  int32_t UserDataSet(int32_t value) { return lUserData = value; }
  int32_t UserDataGet() const { return lUserData; }
  void ReferenceCountIncrement() { ++lReferenceCount; }
  void ReferenceCountDecrement() {
    if (lReferenceCount > 0) --lReferenceCount;
  }
  int32_t ReferenceCountGet() const { return lReferenceCount; }
  DcText NameGet() const { return pStorage->NameGet(); }
  void SetInstanceName(const DcText& name);
  void ReleaseBinding();
  int32_t SwitchToExternal();
  ToInstAbstractDa* StorageGet() const { return pStorage.get(); }
  // 1 when the attribute is neither excluded by a (entity, attribute) pair
  // of the blank-separated exclusion text nor beyond the attributes.
  int32_t AttributeSelected(int32_t attr, int32_t pairs, const DcText& exclusion) const;

  // Attributes by number; 11 (or null, 0, the no-value text) outside 1 to
  // the attribute count.
  ToAttrExtensionDa* FormatObjectGet(int32_t attr);
  void AttributeTouch(int32_t attr);
  int32_t ElementTypeGet(int32_t attr);
  int32_t ChannelSizeGet(int32_t attr);
  int32_t ChannelLengthGet(int32_t attr);
  int32_t SetChannelLength(int32_t attr, int32_t length, int32_t reserved);
  int32_t InsertInChannel(int32_t attr, int32_t at, int32_t count);
  int32_t DeleteInChannel(int32_t attr, int32_t from, int32_t count);
  int32_t GetVal(double* value, int32_t position, int32_t attr);
  ToChaRefDa* ChannelGet(int32_t attr);
  int32_t DimensionsSet(int32_t first, int32_t second, int32_t attr);
  int32_t DimensionsGet(int32_t* first, int32_t* second, int32_t attr);
  int32_t FormatTextSet(const DcText& text, int32_t attr);
  DcText FormatTextGet(int32_t attr);
  int32_t FormatNoteSet(const DcText& text, int32_t attr);
  DcText FormatNoteGet(int32_t attr);
  DcText ElementTypeNameGet(int32_t attr);
  std::string AttributeNameGet(int32_t attr) const;
  DcText AttributeNameTextGet(int32_t attr) const;
  int32_t AttributeIndexOfChannel(const ToChaRefDa* accessor);
  int32_t RemoveReference(int32_t attr, ToInstDa* target);
  int32_t AttributeIndexFind(const char* name) const;
  int32_t AttributeCheck(const char* name);
  int32_t NameCacheIndexGet() const { return lNameCacheIndex; }

  // Flags; attr 0 is the instance's own flag word. Other attributes
  // outside the range give 11 (TestFlag and GetFlags: 0 and error 11).
  int32_t SetFlag(int32_t attr, int32_t element, int32_t flag);
  int32_t ResetFlag(int32_t attr, int32_t element, int32_t flag);
  int32_t TestFlag(int32_t attr, int32_t element, int32_t flag, int32_t* error);
  uint16_t GetFlags(int32_t attr, int32_t element, int32_t* error);
  int32_t SetFlags(int32_t attr, int32_t element, uint16_t word);

  int32_t AccessFilterSet(int32_t mode, uint16_t required, uint16_t forbidden);
  int32_t AccessTest(int32_t attr, int32_t element, int32_t unused);

  int32_t ModifiedGet();
  void ModifiedSet();
  void ModifiedReset();

  // A new instance of the same entity with the same values and the same
  // references, or null.
  ToInstDa* Duplicate();
  // The instance and every instance its references lead to, copied into a
  // root with the same model (see ToInstAbstractDa::GraphCopyTo); null on
  // failure, and then nothing that was copied stays in the target.
  ToInstDa* CopyToDatabase(ToDataBaseDa* target, int32_t pairs, const DcText& exclusion);
  // One step of CopyToDatabase (the copy stays in the map on failure).
  ToInstDa* CopyInto(ToDataBaseDa* target, int32_t pairs, const DcText& exclusion,
                     std::unordered_map<ToInstDa*, ToInstDa*>& map);

  // Store transfers through a driver interface (the store). ExportToStore
  // writes the instance and the instances its references lead to into the
  // store and gives the instance that stands for this one there (null on
  // failure, and then the instances it made are gone). LoadFromStore turns
  // an external instance and its graph into in-memory instances bound to
  // their store objects. StoreInto writes the graph into the store and then
  // moves it there (mode 0) or keeps it in memory bound to the store.
  // SyncWithStore writes a bound in-memory instance to its store object
  // (direction 0) or reads it back. A negative pair count leaves references
  // alone. Codes: 39 without a store; those of the storages and the store.
  ToInstDa* ExportToStore(ToInterfaceExDa* store, int32_t pairs, const DcText& exclusion);
  int32_t LoadFromStore(int32_t pairs, const DcText& exclusion);
  int32_t StoreInto(ToInterfaceExDa* store, int32_t pairs, const DcText& exclusion, int32_t mode);
  int32_t SyncWithStore(int32_t pairs, const DcText& exclusion, int32_t direction);
  // One step of ExportToStore (the counterpart stays in the map).
  int32_t ExportTo(ToInterfaceExDa* store, int32_t pairs, const DcText& exclusion,
                   std::unordered_map<ToInstDa*, ToInstDa*>& map, ToInstDa** counterpart);

  // 1 when the instance satisfies the filter condition (or the rest of its
  // attribute path), else 0; the error is 0 or why the test could not be
  // made (then the result is 0).
  int32_t ConditionTest(const ToFilterConditionDa* condition, int32_t* error);

  // Values by attribute name. One set per element type; 35 when the name
  // names no attribute, else the storage's code.
#define DC_INSTANCE_TYPED(T)                                                  \
  int32_t SetVal(const char* name, T const* buffer, int32_t start, int32_t count); \
  int32_t SetVal(const char* name, T const& value, int32_t position, int32_t count); \
  int32_t AddVal(const char* name, T const* buffer, int32_t count);           \
  int32_t AddVal(const char* name, T const& value);                           \
  int32_t GetVal(const char* name, T* buffer, int32_t start, int32_t count);
  DC_FOR_EACH_ELEMENT_TYPE(DC_INSTANCE_TYPED)
#undef DC_INSTANCE_TYPED

  int32_t GetVal(const char* name, int32_t start, int32_t count, void* buffer, int32_t type);
  int32_t SetVal(const char* name, int32_t start, int32_t count, const void* buffer, int32_t type);
  int32_t GetVal(double* value, int32_t position, const char* name);
  int32_t GetVal(double* value, int32_t position, const DcText& name);

  int32_t SetFlag(const char* name, int32_t element, int32_t flag);
  int32_t ResetFlag(const char* name, int32_t element, int32_t flag);
  int32_t TestFlag(const char* name, int32_t element, int32_t flag, int32_t* error);
  uint16_t GetFlags(const char* name, int32_t element, int32_t* error);
  int32_t SetFlags(const char* name, int32_t element, uint16_t word);

  int32_t ChannelLengthGet(const DcText& name);
  int32_t ChannelSizeGet(const DcText& name);
  int32_t ElementTypeGet(const DcText& name);
  DcText ElementTypeNameGet(const DcText& name);
  ToAttrExtensionDa* FormatObjectGet(const DcText& name);
  void AttributeTouch(const DcText& name);
  ToChaRefDa* ChannelGet(const DcText& name);
  int32_t SetChannelLength(const DcText& name, int32_t length, int32_t reserved);
  int32_t InsertInChannel(const DcText& name, int32_t at, int32_t count);
  int32_t DeleteInChannel(const DcText& name, int32_t from, int32_t count);
  int32_t DeleteInChannel(const char* name, int32_t from, int32_t count);
  double Minimum(const DcText& name);
  double Maximum(const DcText& name);
  int32_t MinMaxGet(const DcText& name, int32_t from, int32_t to, double* min, double* max);
  int32_t IsModified(const DcText& name);
  int32_t ModifiedReset(const DcText& name);
  int32_t FormatTextSet(const DcText& name, DcText text);
  DcText FormatTextGet(const DcText& name);
  int32_t FormatNoteSet(const DcText& name, DcText text);
  DcText FormatNoteGet(const DcText& name);
  int32_t AttributeInfoGet(const DcText& name, int32_t* type, int32_t* kind, int32_t* index, ToChaRefDa** accessor);

 private:
  friend class ToEntityDa;  // gives a revived instance its former id
  bool InRange(int32_t attr) const { return attr >= 1 && attr <= lAttributeCount; }
  // The attribute number of a name through the cache, 0 when none.
  int32_t Resolve(const char* name);
  int32_t Resolve(const DcText& name);
  int32_t OwnFlagsRecord(int32_t element);
  int32_t LoadGraph(int32_t pairs, const DcText& exclusion, std::unordered_map<ToInstDa*, ToInstDa*>& map);
  int32_t ReloadGraph(int32_t pairs, const DcText& exclusion, std::unordered_map<ToInstDa*, ToInstDa*>& map);
  int32_t StoreGraph(ToInterfaceExDa* store, int32_t pairs, const DcText& exclusion,
                     std::unordered_map<ToInstDa*, DataCache::ToInstExIdDa*>& map);
  int32_t ReferencesStore(ToInterfaceExDa* store, int32_t pairs, const DcText& exclusion,
                          std::unordered_map<ToInstDa*, DataCache::ToInstExIdDa*>& map);

  ToDataBaseDa* pDataBase;
  ToEntityDa* pEntity;
  int32_t lId = 0;
  int32_t lAccessMode = 0;
  uint16_t wAccessRequired = 0;
  uint16_t wAccessForbidden = 0;
  uint16_t wFlags = 0;
  int32_t lModified = 0;
  std::string pszNameCache;
  int32_t lNameCacheLength = 0;
  int32_t lNameCacheIndex = 0;
  int32_t lAttributeCount = 0;
  int32_t lReferenceCount = 0;
  int32_t lUserData = 0;
  int32_t lStorageKind = 0;
  std::unique_ptr<ToInstAbstractDa> pStorage;
  std::unique_ptr<ToInstAbstractDa> pStorageSpare;
};
