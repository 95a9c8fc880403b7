// Copies of instances: within their entity, and with their reference graph
// into another root of the same model.
#include <vector>

#include "datacache/charef.h"
#include "datacache/conversion.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

namespace {

// True when the attribute of an instance of `entityName` may be copied.
bool Admitted(const ToEntityDa* entity, int32_t attr, const DcText& entityName, int32_t pairs, const DcText& text) {
  // The text holds pairs of entity name and attribute name, so pair k is fields 2k and 2k+1: in
  // "Part Weight Bolt Length" the second pair is fields 2 and 3. A match excludes the attribute.
  // Entity names must be equal exactly; attribute names follow the database's case setting.
  for (int32_t k = 0; k < pairs; ++k) {
    if (TextFieldGet(text, u' ', 2 * k) != entityName) continue;
    std::string name = DcNarrow(TextFieldGet(text, u' ', 2 * k + 1));
    if (DcEqual8(entity->AttributeNameGet(attr), name, entity->DataBaseGet()->CaseSensitiveGet())) return false;
  }
  return true;
}

int32_t ValuesCopy(ToInstAbstractDa* source, ToInstAbstractDa* destination, int32_t pairs, const DcText& exclusion,
                   int32_t mode) {
  ToInstDa* owner = source->OwnerGet();
  ToEntityDa* entity = owner->EntityGet();
  DcText name = entity->NameGet();
  for (int32_t a = 1; a <= owner->AttributeCountGet(); ++a) {
    // References are left out here; Duplicate and GraphCopyTo deal with them afterwards, each in
    // its own way. A failure ends the loop, and attributes copied before it stay copied.
    if (entity->AttributeTypeGet(a) == eTcRef) continue;
    if (pairs > 0 && !Admitted(entity, a, name, pairs, exclusion)) continue;
    if (int32_t rc = source->CopyAttributeTo(a, destination, mode); rc != kDcOk) return rc;
  }
  return kDcOk;
}

}  // namespace

int32_t ToInstDa::AttributeSelected(int32_t attr, int32_t pairs, const DcText& exclusion) const {
  if (attr < 1 || attr > lAttributeCount) return 0;
  return pairs <= 0 || Admitted(pEntity, attr, pEntity->NameGet(), pairs, exclusion) ? 1 : 0;
}

int32_t ToInstAbstractDa::ValuesCopyTo(ToInstAbstractDa* destination, int32_t pairs, const DcText& exclusion) {
  if (destination == nullptr) return kDcMissing;
  return ValuesCopy(this, destination, pairs, exclusion, 0);
}

int32_t ToInstAbstractDa::ValuesTransferTo(ToInstAbstractDa* destination, int32_t pairs, const DcText& exclusion) {
  if (destination == nullptr) return kDcMissing;
  return ValuesCopy(this, destination, pairs, exclusion, 1);
}

int32_t ToInstAbstractDa::GraphCopyTo(ToInstAbstractDa* destination, ToDataBaseDa* target, int32_t pairs,
                                      const DcText& exclusion, std::unordered_map<ToInstDa*, ToInstDa*>& map) {
  if (int32_t rc = ValuesCopyTo(destination, pairs, exclusion); rc != kDcOk) return rc;
  // A negative pair count asks for values only, while 0 copies references too, with nothing
  // excluded.
  if (pairs < 0) return kDcOk;
  ToInstDa* source = pInstance;
  ToEntityDa* destEntity = destination->OwnerGet()->EntityGet();
  DcText name = source->EntityGet()->NameGet();
  for (int32_t a = 1; a <= source->AttributeCountGet(); ++a) {
    if (source->EntityGet()->AttributeTypeGet(a) != eTcRef) continue;
    if (pairs > 0 && !Admitted(destEntity, a, name, pairs, exclusion)) continue;
    // This brings the references over as they stand, still pointing to instances on the source
    // side. The loop below replaces each with its counterpart in the target.
    if (int32_t rc = CopyAttributeTo(a, destination, 0); rc != kDcOk) return rc;
    ToChaRefDa* acc = destination->ChannelGet(a);
    if (acc == nullptr) continue;
    int32_t n = acc->HighestSetGet();
    for (int32_t j = 1; j <= n; ++j) {
      if (!acc->IsSet(j)) continue;
      ToInstDa* referenced = nullptr;
      if (int32_t rc = acc->GetVal(j, &referenced); rc != kDcOk) return rc;
      if (referenced == nullptr) continue;
      ToInstDa* counterpart = nullptr;
      // An instance already copied is reused, so shared references stay shared and cycles end: if
      // A refers to B and B back to A, B's copy gets the existing copy of A.
      auto it = map.find(referenced);
      if (it != map.end()) {
        counterpart = it->second;
      } else {
        ToEntityDa* there = target->EntityGet(referenced->EntityGet()->NameGet());
        int64_t id = 0;
        if (there != nullptr && there->AttributeIndexGet(u"id") != 0 &&
            referenced->EntityGet()->AttributeIndexGet(u"id") != 0 && referenced->GetVal("id", &id, 1, 1) == kDcOk) {
          // An instance already in the target with the same id value is taken instead of a new
          // copy. It does not enter the map, so the roll-back in CopyToDatabase does not delete
          // it.
          counterpart = there->InstanceGetByIdValue(id);
        }
        if (counterpart == nullptr) counterpart = referenced->CopyInto(target, pairs, exclusion, map);
      }
      if (counterpart == nullptr) return kDcMissing;
      if (int32_t rc = acc->SetVal(j, counterpart); rc != kDcOk) return rc;
      acc->ModifiedSet();
    }
  }
  return kDcOk;
}

ToInstDa* ToInstDa::Duplicate() {
  int32_t error = 0;
  ToInstDa* copy = pEntity->CreateInstance(NameGet(), &error);
  if (copy == nullptr) return nullptr;
  copy->lAccessMode = lAccessMode;
  copy->wAccessRequired = wAccessRequired;
  copy->wAccessForbidden = wAccessForbidden;
  copy->wFlags = wFlags;
  copy->lUserData = lUserData;
  // A pair count of 0 excludes nothing. The loop below then copies the references unchanged, so
  // the duplicate refers to the same instances as the original.
  int32_t rc = pStorage->ValuesCopyTo(copy->pStorage.get(), 0, DcText());
  for (int32_t a = 1; a <= lAttributeCount && rc == kDcOk; ++a) {
    if (pEntity->AttributeTypeGet(a) == eTcRef) rc = pStorage->CopyAttributeTo(a, copy->pStorage.get(), 0);
  }
  if (rc != kDcOk) {
    pEntity->DeleteInstance(copy);
    return nullptr;
  }
  return copy;
}

ToInstDa* ToInstDa::CopyInto(ToDataBaseDa* target, int32_t pairs, const DcText& exclusion,
                             std::unordered_map<ToInstDa*, ToInstDa*>& map) {
  ToEntityDa* there = target->EntityGet(pEntity->NameGet());
  if (there == nullptr) return nullptr;
  int32_t error = 0;
  ToInstDa* copy = there->CreateInstance(NameGet(), &error);
  if (copy == nullptr) return nullptr;
  // Must be entered before GraphCopyTo runs: a cycle leading back here has to find it, and after a
  // failure the map is the record of what has to be deleted.
  map[this] = copy;
  copy->lAccessMode = lAccessMode;
  copy->wAccessRequired = wAccessRequired;
  copy->wAccessForbidden = wAccessForbidden;
  copy->wFlags = wFlags;
  return pStorage->GraphCopyTo(copy->pStorage.get(), target, pairs, exclusion, map) == kDcOk ? copy : nullptr;
}

ToInstDa* ToInstDa::CopyToDatabase(ToDataBaseDa* target, int32_t pairs, const DcText& exclusion) {
  if (target == nullptr) return nullptr;
  std::unordered_map<ToInstDa*, ToInstDa*> map;
  ToInstDa* copy = CopyInto(target, pairs, exclusion, map);
  // A copy that fails anywhere in the graph travels up as null, so the whole graph is given up and
  // not just one branch.
  if (copy == nullptr) {
    // Roll-back: whatever was created goes again.
    for (auto& [source, made] : map) made->EntityGet()->DeleteInstance(made);
  }
  return copy;
}
