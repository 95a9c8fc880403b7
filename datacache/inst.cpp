/*
 * Builds an instance of an entity and serves calls that give an attribute by number, checking the
 * number and passing the work to the storage object behind pStorage. Construction creates the
 * storage first and enters the instance in its entity only once that has succeeded. The instance
 * itself keeps its own flag word, addressed as attribute 0, the access filter, a modified mark and
 * a one-entry cache of the last attribute name found. While the journal records, renaming and
 * changes of the own flags are written to it before the new value is stored.
 */
#include "datacache/inst.h"

#include <new>
#include <vector>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/instex.h"
#include "datacache/instin.h"
#include "datacache/interfaceex.h"
#include "datacache/journal.h"

namespace {
constexpr int32_t kNameCacheCap = 199;
}

// A constructor cannot return a result, so the caller must look at *error before using the
// instance. It stays kDcMissing unless the storage sets it.
ToInstDa::ToInstDa(ToEntityDa* entity, const DcText& name, int32_t* error)
    : pDataBase(entity->DataBaseGet()), pEntity(entity) {
  *error = kDcMissing;
  lAttributeCount = entity->AttributeCount();
  lNameCacheLength = entity->AttributeKeyLengthGet();
  // With short names on, the compared length is capped: a key length of 250 becomes 199, one of 40
  // stays 40.
  if (pDataBase->SettingsGet().lShortNames != 0 && lNameCacheLength > kNameCacheCap) lNameCacheLength = kNameCacheCap;
  lStorageKind = 0;
  pStorage = std::make_unique<ToInstInDa>(this, name, error);
  if (*error == kDcOk) {
    lId = entity->InstanceAdd(this);
    // An instance its entity cannot hold is not made.
    if (lId == 0) *error = kDcNoMemory;
  }
}

ToInstDa::ToInstDa(ToEntityDa* entity, DataCache::ToInstExIdDa* id, ToInterfaceExDa* interface, int32_t* error)
    : pDataBase(entity->DataBaseGet()), pEntity(entity) {
  *error = kDcMissing;
  lAttributeCount = entity->AttributeCount();
  lNameCacheLength = entity->AttributeKeyLengthGet();
  if (pDataBase->SettingsGet().lShortNames != 0 && lNameCacheLength > kNameCacheCap) lNameCacheLength = kNameCacheCap;
  lStorageKind = 1;
  // Until it is placed the storage only borrows the id, so that a failed
  // construction leaves the id with the caller.
  pStorage = std::make_unique<ToInstExDa>(this, id, interface, error, 1);
  if (*error != kDcOk) return;
  lId = entity->InstanceAdd(this);
  if (lId == 0) {
    interface->InstanceUnregister(this, id);
    *error = kDcNoMemory;
    return;
  }
  // The borrowing ends only here, after the last step that can report a failure. The external
  // count likewise includes only instances that were placed.
  pStorage->BorrowedBindingSet(0);
  entity->ExternalInstanceCountAdd(1);
}

ToInstDa::~ToInstDa() = default;

int32_t ToInstDa::IsInstanceOf(const ToEntityDa* entity) const {
  return entity != nullptr && pEntity->IsSubtypeOf(entity) ? 1 : 0;
}

// Kind and aggregate are compared only as zero or non-zero: with the right type, aggregate 1
// matches an attribute of kind 2, while aggregate 0 does not. An unknown name or another type
// gives 0.
int32_t ToInstDa::AttributeTest(const DcText& name, int32_t type, int32_t aggregate) const {
  int32_t n = pEntity->AttributeIndexGet(name);
  if (n == 0 || pEntity->AttributeTypeGet(n) != type) return 0;
  int32_t kind = pEntity->AttributeKindGet(n);
  return (aggregate != 0) == (kind != 0) ? 1 : 0;
}

void ToInstDa::SetInstanceName(const DcText& name) {
  DcText old = pStorage->NameGet();
  if (pDataBase->JournalRecording()) {
    ToJournalDa* j = pDataBase->JournalGet();
    ToInstDa* self = this;
    j->ParamAdd(&self);
    j->ParamAdd(&old);
    j->OperationRecord(u"SetInstanceName");
  }
  pStorage->NameSet(name);
}

void ToInstDa::ReleaseBinding() {
  if (pStorage->Release() == kDcOk) lStorageKind = 0;
}

// External storage is served by driver interfaces; an instance without one
// cannot switch.
int32_t ToInstDa::SwitchToExternal() {
  // This test comes first, so an instance of kind 1 without an interface also gets kDcNoInterface.
  // The call alters nothing; it only reports.
  if (pStorage->InterfaceGet() == nullptr) return kDcNoInterface;
  if (lStorageKind == 1) return kDcOk;
  return kDcNoAccessor;
}

// In these forwarders a number that fails InRange never reaches the storage. The answer then
// follows the return type: null for objects, 0 for sizes and types, kDcNoChannel for operations.
ToAttrExtensionDa* ToInstDa::FormatObjectGet(int32_t attr) { return InRange(attr) ? pStorage->FormatObjectGet(attr) : nullptr; }
void ToInstDa::AttributeTouch(int32_t attr) {
  if (InRange(attr)) pStorage->AttributeTouch(attr);
}
int32_t ToInstDa::ElementTypeGet(int32_t attr) { return InRange(attr) ? pStorage->ElementTypeGet(attr) : 0; }
int32_t ToInstDa::ChannelSizeGet(int32_t attr) { return InRange(attr) ? pStorage->ChannelSizeGet(attr) : 0; }
int32_t ToInstDa::ChannelLengthGet(int32_t attr) { return InRange(attr) ? pStorage->ChannelLengthGet(attr) : 0; }
int32_t ToInstDa::SetChannelLength(int32_t attr, int32_t length, int32_t reserved) {
  return InRange(attr) ? pStorage->SetChannelLength(attr, length, reserved) : kDcNoChannel;
}
int32_t ToInstDa::InsertInChannel(int32_t attr, int32_t at, int32_t count) {
  return InRange(attr) ? pStorage->InsertInChannel(attr, at, count) : kDcNoChannel;
}
int32_t ToInstDa::DeleteInChannel(int32_t attr, int32_t from, int32_t count) {
  return InRange(attr) ? pStorage->DeleteInChannel(attr, from, count) : kDcNoChannel;
}
int32_t ToInstDa::GetVal(double* value, int32_t position, int32_t attr) {
  return InRange(attr) ? pStorage->GetVal(attr, position, 1, value, eTcDouble) : kDcNoChannel;
}
ToChaRefDa* ToInstDa::ChannelGet(int32_t attr) { return InRange(attr) ? pStorage->ChannelGet(attr) : nullptr; }
int32_t ToInstDa::DimensionsSet(int32_t first, int32_t second, int32_t attr) {
  return InRange(attr) ? pStorage->DimensionsSet(first, second, attr) : kDcNoChannel;
}
int32_t ToInstDa::DimensionsGet(int32_t* first, int32_t* second, int32_t attr) {
  return InRange(attr) ? pStorage->DimensionsGet(first, second, attr) : kDcNoChannel;
}
int32_t ToInstDa::FormatTextSet(const DcText& text, int32_t attr) {
  return InRange(attr) ? pStorage->FormatTextSet(text, attr) : kDcNoChannel;
}
DcText ToInstDa::FormatTextGet(int32_t attr) {
  return InRange(attr) ? pStorage->FormatTextGet(attr) : pDataBase->SettingsGet().strNoValueText;
}
int32_t ToInstDa::FormatNoteSet(const DcText& text, int32_t attr) {
  return InRange(attr) ? pStorage->FormatNoteSet(text, attr) : kDcNoChannel;
}
DcText ToInstDa::FormatNoteGet(int32_t attr) {
  return InRange(attr) ? pStorage->FormatNoteGet(attr) : pDataBase->SettingsGet().strNoValueText;
}

DcText ToInstDa::ElementTypeNameGet(int32_t attr) {
  static const char* const kNames[] = {"NoTyp", "Byte", "I16", "I32", "I64", "R32", "R64", "Time", "Text"};
  if (!InRange(attr)) return DcT("undefined");
  int32_t type = ElementTypeGet(attr);
  // The table ends at eTcText, so code 9, a reference, has to be stopped here or it would read
  // past the last name. It comes out as "undefined".
  return type >= 0 && type <= eTcText ? DcT(kNames[type]) : DcT("undefined");
}

std::string ToInstDa::AttributeNameGet(int32_t attr) const { return InRange(attr) ? pEntity->AttributeNameGet(attr) : std::string(); }
DcText ToInstDa::AttributeNameTextGet(int32_t attr) const { return DcWiden(AttributeNameGet(attr)); }

int32_t ToInstDa::AttributeIndexOfChannel(const ToChaRefDa* accessor) {
  // Without this test a null accessor would match the first attribute that has no channel.
  if (accessor == nullptr) return 0;
  for (int32_t attr = 1; attr <= lAttributeCount; ++attr) {
    if (ChannelGet(attr) == accessor) return attr;
  }
  return 0;
}

int32_t ToInstDa::RemoveReference(int32_t attr, ToInstDa* target) {
  if (!InRange(attr)) return kDcNoChannel;
  if (target == nullptr) return kDcMissing;
  if (target->ReferenceCountGet() == 0) return kDcOk;
  return pStorage->RemoveReference(attr, target);
}

int32_t ToInstDa::AttributeIndexFind(const char* name) const {
  if (name == nullptr) return 0;
  const ToSettingsDa& s = pDataBase->SettingsGet();
  int32_t limit = s.lShortNames != 0 ? lNameCacheLength : 0;
  for (int32_t attr = 1; attr <= lAttributeCount; ++attr) {
    if (DcEqual8(pEntity->AttributeNameGet(attr), name, pDataBase->CaseSensitiveGet(), limit)) return attr;
  }
  return 0;
}

// Leaves the number of a found name in lNameCacheIndex, where Resolve picks it up. An unknown name
// returns kDcNoAttribute and leaves the earlier cache entry standing, so the index may be used
// only after kDcOk.
int32_t ToInstDa::AttributeCheck(const char* name) {
  if (name == nullptr) return kDcNoAttribute;
  if (lNameCacheIndex != 0 && DcEqual8(pszNameCache, name, pDataBase->CaseSensitiveGet(), lNameCacheLength)) {
    return kDcOk;
  }
  int32_t attr = AttributeIndexFind(name);
  if (attr == 0) return kDcNoAttribute;
  std::string_view text(name);
  pszNameCache.assign(lNameCacheLength > 0 ? text.substr(0, static_cast<size_t>(lNameCacheLength)) : text);
  lNameCacheIndex = attr;
  return kDcOk;
}

// Must run before wFlags changes, as it records the old word. The 0 in second place is the
// attribute number that stands for the instance itself. The cast keeps all 16 bits: 0x8001 is
// recorded as -32767.
int32_t ToInstDa::OwnFlagsRecord(int32_t element) {
  if (pDataBase->JournalRecording()) {
    ToJournalDa* j = pDataBase->JournalGet();
    ToInstDa* self = this;
    j->ParamAdd(&self);
    j->ParamAdd(int32_t{0});
    j->ParamAdd(element);
    j->ParamAdd(static_cast<int16_t>(wFlags));
    j->OperationRecord(u"SetFlags");
  }
  return kDcOk;
}

int32_t ToInstDa::SetFlag(int32_t attr, int32_t element, int32_t flag) {
  if (attr == 0) {
    OwnFlagsRecord(element);
    // Flag 3 has the bit of value 4, so a word of 1 becomes 5. Flag 17 has no bit and leaves the
    // word as it was.
    wFlags = static_cast<uint16_t>(wFlags | DcFlagBit(flag));
    return kDcOk;
  }
  return InRange(attr) ? pStorage->SetFlag(attr, element, flag) : kDcNoChannel;
}

int32_t ToInstDa::ResetFlag(int32_t attr, int32_t element, int32_t flag) {
  if (attr == 0) {
    OwnFlagsRecord(element);
    wFlags = static_cast<uint16_t>(wFlags & ~DcFlagBit(flag));
    return kDcOk;
  }
  return InRange(attr) ? pStorage->ResetFlag(attr, element, flag) : kDcNoChannel;
}

int32_t ToInstDa::TestFlag(int32_t attr, int32_t element, int32_t flag, int32_t* error) {
  if (attr == 0) {
    if (error) *error = kDcOk;
    return (wFlags & DcFlagBit(flag)) != 0 ? 1 : 0;
  }
  if (!InRange(attr)) {
    if (error) *error = kDcNoChannel;
    return 0;
  }
  return pStorage->TestFlag(attr, element, flag, error);
}

uint16_t ToInstDa::GetFlags(int32_t attr, int32_t element, int32_t* error) {
  if (attr == 0) {
    if (error) *error = kDcOk;
    return wFlags;
  }
  if (!InRange(attr)) {
    if (error) *error = kDcNoChannel;
    return 0;
  }
  return pStorage->GetFlags(attr, element, error);
}

int32_t ToInstDa::SetFlags(int32_t attr, int32_t element, uint16_t word) {
  if (attr == 0) {
    OwnFlagsRecord(element);
    wFlags = word;
    return kDcOk;
  }
  return InRange(attr) ? pStorage->SetFlags(attr, element, word) : kDcNoChannel;
}

int32_t ToInstDa::AccessFilterSet(int32_t mode, uint16_t required, uint16_t forbidden) {
  // As an unsigned number a negative mode becomes very large, so this one comparison refuses -1 as
  // well as 5. Mode 0 is accepted and switches the filter off.
  if (static_cast<uint32_t>(mode) > 4) return kDcRefused;
  lAccessMode = mode;
  wAccessRequired = required;
  wAccessForbidden = forbidden;
  return kDcOk;
}

// Returns 1 when the filter shuts the value out. Mode 1 tests the database's flag mask, 2 the
// instance's own flags, 3 the attribute's word at element 0 and 4 the word of the given element. A
// number out of range or a failed read gives 0.
int32_t ToInstDa::AccessTest(int32_t attr, int32_t element, int32_t) {
  if (lAccessMode <= 0 || lAccessMode > 4) return 0;
  uint16_t word = 0;
  int32_t error = kDcOk;
  switch (lAccessMode) {
    case 1: word = pDataBase->FlagMaskGet(); break;
    case 2: word = wFlags; break;
    default:
      if (!InRange(attr)) return 0;
      word = pStorage->GetFlags(attr, lAccessMode == 3 ? 0 : element, &error);
      if (error != kDcOk) return 0;
      break;
  }
  if ((wAccessForbidden & word) != 0) return 1;
  // Every required bit must be present: required 6 against word 2 leaves 2, which is not 6, so the
  // result is 1. A required word of 0 is met by any word.
  if ((wAccessRequired & word) != wAccessRequired) return 1;
  return 0;
}

int32_t ToInstDa::ModifiedGet() {
  for (int32_t attr = 1; attr <= lAttributeCount; ++attr) {
    ToChaRefDa* a = pStorage->ChannelGet(attr);
    if (a == nullptr) continue;
    // Each channel's answer overwrites lModified, and the loop stops at the first non-zero one. A
    // mark set earlier on the instance counts only when no attribute has a channel, which is why
    // ModifiedSet marks the channels too.
    lModified = a->IsModified();
    if (lModified != 0) return 1;
  }
  return lModified;
}

void ToInstDa::ModifiedSet() {
  lModified = 1;
  for (int32_t attr = 1; attr <= lAttributeCount; ++attr) {
    if (ToChaRefDa* a = pStorage->ChannelGet(attr)) a->ModifiedSet();
  }
}

void ToInstDa::ModifiedReset() {
  for (int32_t attr = 1; attr <= lAttributeCount; ++attr) {
    if (ToChaRefDa* a = pStorage->ChannelGet(attr)) a->ModifiedReset();
  }
  lModified = 0;
}
