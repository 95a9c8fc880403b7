// Entities: type links, instance pages, creation and deletion of instances,
// counting, listing, the reference clean-up and the copy into another root.
#include "datacache/entity.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/filter.h"
#include "datacache/inst.h"
#include "datacache/instabstract.h"
#include "datacache/journal.h"

ToEntityDa::ToEntityDa(const DcText& name, ToDataBaseDa* database)
    : m_name(name), m_database(database), m_schemaName(database->SchemaNameGet()) {}

ToEntityDa::~ToEntityDa() {
  // In a bulk deletion the reference clean-up and the journal are bypassed, and the loop below
  // deletes the instances directly. Otherwise InstancesDelete goes through DeleteInstance, and the
  // loop frees what is still in the slots.
  if (bulkDeletion == 0) InstancesDelete(3);
  for (int32_t i = m_instanceCount; i >= 1; --i) delete Slot(i - 1);
  m_instanceCount = 0;
}

void ToEntityDa::NameSet(const DcText& name) {
  m_name = name;
  m_database->EntityRenamed(this);
}

int32_t ToEntityDa::CaseSensitive() const { return m_database->CaseSensitiveGet(); }

int32_t ToEntityDa::SupertypeAdd(ToEntityDa* entity) {
  if (std::find(m_supertypes.begin(), m_supertypes.end(), entity) != m_supertypes.end()) return kDcListed;
  m_supertypes.push_back(entity);
  return kDcOk;
}

int32_t ToEntityDa::SupertypeRemove(ToEntityDa* entity) {
  auto it = std::find(m_supertypes.begin(), m_supertypes.end(), entity);
  if (it == m_supertypes.end()) return kDcNotSupertype;
  m_supertypes.erase(it);
  return kDcOk;
}

ToEntityDa* ToEntityDa::SupertypeGet(int32_t n) const {
  return n >= 1 && n <= SupertypeCount() ? m_supertypes[static_cast<size_t>(n - 1)] : nullptr;
}

// With m_subtypesAtFront set, an entity already listed moves to the front: B added to A, B gives
// B, A. Without it a duplicate is refused with kDcListed.
int32_t ToEntityDa::SubtypeAdd(ToEntityDa* entity) {
  auto it = std::find(m_subtypes.begin(), m_subtypes.end(), entity);
  if (it != m_subtypes.end()) {
    if (m_subtypesAtFront == 0) return kDcListed;
    m_subtypes.erase(it);
  }
  if (m_subtypesAtFront != 0) m_subtypes.insert(m_subtypes.begin(), entity);
  else m_subtypes.push_back(entity);
  return kDcOk;
}

int32_t ToEntityDa::SubtypeRemove(ToEntityDa* entity) {
  auto it = std::find(m_subtypes.begin(), m_subtypes.end(), entity);
  if (it == m_subtypes.end()) return kDcNotSubtype;
  m_subtypes.erase(it);
  return kDcOk;
}

ToEntityDa* ToEntityDa::SubtypeGet(int32_t n) const {
  return n >= 1 && n <= SubtypeCount() ? m_subtypes[static_cast<size_t>(n - 1)] : nullptr;
}

// The start is itself compared, so an entity counts as a subtype of itself; ReferenceTargetAllowed
// relies on this to admit the target entity proper.
int32_t ToEntityDa::IsSubtypeOf(const ToEntityDa* other) const {
  if (other == nullptr) return 0;
  // Walks the subtype lists below `other`; a visited set keeps a cyclic
  // graph from looping.
  std::vector<const ToEntityDa*> open{other};
  std::unordered_set<const ToEntityDa*> seen{other};
  while (!open.empty()) {
    const ToEntityDa* e = open.back();
    open.pop_back();
    if (e == this) return 1;
    for (const ToEntityDa* s : e->m_subtypes) {
      if (seen.insert(s).second) open.push_back(s);
    }
  }
  return 0;
}

void ToEntityDa::TypeLinksRemove(const ToEntityDa* entity) {
  std::erase(m_supertypes, entity);
  std::erase(m_subtypes, entity);
}

// Maps a zero-based index to a page and a place in it: with 100 per page, index 250 is page 2,
// place 50. The page must exist and m_pageSize be nonzero, which InstanceAdd sees to.
ToInstDa*& ToEntityDa::Slot(int32_t index) const {
  return m_pages[static_cast<size_t>(index / m_pageSize)][static_cast<size_t>(index % m_pageSize)];
}

int32_t ToEntityDa::InstanceAdd(ToInstDa* instance) {
  try {
    // Fixed at the first instance, because a later change of the setting would make Slot look for
    // existing instances in the wrong places.
    if (m_pageSize == 0) m_pageSize = m_database->SettingsGet().lInstancePageSize;
    // Deletion lowers the count and keeps the pages, so a new page is needed just when the places
    // are used up: with 100 per page and two pages, at a count of 200.
    if (m_instanceCount >= PageCountGet() * m_pageSize) {
      auto page = std::make_unique<ToInstDa*[]>(static_cast<size_t>(m_pageSize));
      m_pages.push_back(std::move(page));
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  Slot(m_instanceCount) = instance;
  ++m_instanceCount;
  // The id is apart from the position, which can change when instances are deleted, and a deletion
  // does not bring its number back into use here. 0 is the answer to a failed allocation.
  return m_nextInstanceId++;
}

// The finished instance already sits in a slot of this entity, which owns it, so the pointer
// returned is not the caller's to delete. A zero journal flag creates it without an undo record.
ToInstDa* ToEntityDa::ExternalInstanceCreate(DataCache::ToInstExIdDa* id, ToInterfaceExDa* interface,
                                             int32_t journal, int32_t* error) {
  *error = kDcMissing;
  if (id == nullptr || interface == nullptr) return nullptr;
  std::unique_ptr<ToInstDa> made;
  int32_t rc = kDcMissing;
  try {
    made = std::make_unique<ToInstDa>(this, id, interface, &rc);
  } catch (const std::bad_alloc&) {
    *error = kDcNoMemory;
    return nullptr;
  }
  if (rc != kDcOk) {
    *error = rc;
    return nullptr;
  }
  ToInstDa* instance = made.release();
  if (journal != 0 && m_database->JournalRecording()) {
    ToJournalDa* j = m_database->JournalGet();
    // The record is the inverse operation: undoing a creation deletes the instance. The parameters
    // are added first and OperationRecord closes the entry.
    j->ParamAdd(&m_name);
    j->ParamAdd(&instance);
    j->OperationRecord(u"DeleteInstance");
  }
  *error = kDcOk;
  return instance;
}

ToInstDa* ToEntityDa::CreateInstance(const DcText& name, int32_t* error) {
  *error = kDcMissing;
  std::unique_ptr<ToInstDa> made;
  int32_t rc = kDcMissing;
  try {
    made = std::make_unique<ToInstDa>(this, name, &rc);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (rc != kDcOk) {
    // The handle is placed only as the last step of a successful
    // construction, so a failed one is simply destroyed.
    *error = rc;
    return nullptr;
  }
  ToInstDa* instance = made.release();
  if (m_database->JournalRecording()) {
    ToJournalDa* j = m_database->JournalGet();
    j->ParamAdd(&m_name);
    j->ParamAdd(&instance);
    j->OperationRecord(u"DeleteInstance");
  }
  *error = kDcOk;
  return instance;
}

ToInstDa* ToEntityDa::InstanceGet(int32_t n) const {
  return n >= 1 && n <= m_instanceCount ? Slot(n - 1) : nullptr;
}

int32_t ToEntityDa::InstanceIndexGet(const ToInstDa* instance) const {
  for (int32_t i = 0; i < m_instanceCount; ++i) {
    if (Slot(i) == instance) return i + 1;
  }
  return 0;
}

ToInstDa* ToEntityDa::InstanceGetById(int32_t id) const {
  for (int32_t i = 0; i < m_instanceCount; ++i) {
    if (Slot(i)->IdGet() == id) return Slot(i);
  }
  return nullptr;
}

// Compares the value of the attribute named id, not the id handed out by InstanceAdd. Instances
// whose value cannot be read are passed over, and the first match wins.
ToInstDa* ToEntityDa::InstanceGetByIdValue(int64_t value) const {
  for (int32_t i = 0; i < m_instanceCount; ++i) {
    int64_t held = 0;
    if (Slot(i)->GetVal("id", &held, 1, 1) == kDcOk && held == value) return Slot(i);
  }
  return nullptr;
}

bool ToEntityDa::Matches(const ToInstDa* instance, int32_t mode) const {
  switch (mode) {
    case 0: return instance->StorageKindGet() == 0;
    case 1: return instance->StorageKindGet() != 0;
    case 3: case 4: return true;
    default: return false;
  }
}

// A filter is in force when the entity has one and the root's filter switch is 1; otherwise the
// callers see null and take the instances unfiltered.
const ToFilterDa* ToEntityDa::FilterApplied() const {
  return m_filter && m_database->FilterActiveGet() == 1 ? m_filter.get() : nullptr;
}

int32_t ToEntityDa::FilterSet(const ToFilterDa* filter) {
  if (filter == nullptr) return 152;
  std::unique_ptr<ToFilterDa> copy;
  try {
    // The copy is compiled before it takes the old filter's place, so a failure leaves the old one
    // in force, and the caller keeps its own object.
    copy = std::make_unique<ToFilterDa>(*filter);
  } catch (const std::bad_alloc&) {
    return kDcNoMemory;
  }
  if (int32_t rc = copy->Compile(this); rc != kDcOk) return rc;
  m_filter = std::move(copy);
  return kDcOk;
}

// Hands out a new copy that the caller owns and gives back through FilterDelete. Null means no
// filter or no memory.
ToFilterDa* ToEntityDa::FilterGet() const {
  if (!m_filter) return nullptr;
  try {
    return new ToFilterDa(*m_filter);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void ToEntityDa::FilterDelete(ToFilterDa* filter) { delete filter; }

int32_t ToEntityDa::InstancesCount(int32_t mode) const {
  // An instance counts through the filter when its evaluation yields 1.
  if (const ToFilterDa* filter = FilterApplied(); filter != nullptr && mode != 2) {
    int32_t n = 0;
    for (int32_t i = 0; i < m_instanceCount; ++i) {
      int32_t error = 0;
      if (Matches(Slot(i), mode) && filter->Evaluate(Slot(i), &error) == 1) ++n;
    }
    return n;
  }
  // No driver interface is attached, so modes 2 and 4 count only what is
  // loaded.
  switch (mode) {
    case 0: return m_instanceCount - m_externalInstanceCount;
    case 1: return m_externalInstanceCount;
    case 2: return 0;
    case 3: case 4: return m_instanceCount;
    default: return 0;
  }
}

int32_t ToEntityDa::InstancesGet(int32_t mode, int32_t start, int32_t max, ToInstDa** out, int32_t* count) const {
  if (max < 1) return kDcRange;
  if (start < 0) start = 0;
  const ToFilterDa* filter = FilterApplied();
  int32_t rc = kDcOk;
  // n starts below zero to skip matches: with start 2 and max 3 it begins at -2, the first two
  // matches bring it to 0 without being stored, and the next three go to out[0] to out[2]. out
  // must have room for max pointers.
  int32_t n = -start;
  for (int32_t i = 0; i < m_instanceCount && n < max; ++i) {
    ToInstDa* instance = Slot(i);
    if (!Matches(instance, mode)) continue;
    if (filter != nullptr && filter->Evaluate(instance, &rc) != 1) continue;
    ++n;
    if (n > 0) out[n - 1] = instance;
  }
  // The count is the number of instances handed out; the result the code
  // of the last filter evaluation.
  *count = n < 0 ? 0 : n;
  return rc;
}

// The last instance moves into the gap, so the slots stay dense without shifting, but the order
// changes: deleting number 2 of 4 puts number 4 at place 2.
int32_t ToEntityDa::DeleteInstance(int32_t n) {
  if (n < 1 || n > m_instanceCount) return kDcRange;
  ToInstDa* instance = Slot(n - 1);
  if (instance == nullptr) return kDcMissing;
  // Must come while the instance is alive, since the clean-up reads its reference count.
  if (bulkDeletion == 0) ReferencesRemove(instance);
  ToInstDa* last = Slot(m_instanceCount - 1);
  if (last == nullptr) return kDcMissing;
  // After the references to it are gone, so that undo brings the
  // instance back before the references that named it.
  if (m_database->JournalRecording()) DeletionRecord(instance);
  delete instance;
  if (n != m_instanceCount) Slot(n - 1) = last;
  Slot(m_instanceCount - 1) = nullptr;
  --m_instanceCount;
  return kDcOk;
}

namespace {

// "SetVal" records that bring an attribute's set values back, one per run
// of set positions, so that its unset positions stay unset.
void ValueRunsRecord(ToJournalDa* j, ToInstDa* instance, int32_t a) {
  ToChaRefDa* acc = instance->ChannelGet(a);
  const int32_t n = acc != nullptr ? acc->HighestSetGet() : 0;
  // With positions 1, 2 and 5 set, n is 5 and two records are made: two values from 1 and one
  // value from 5.
  for (int32_t p = 1; p <= n;) {
    if (!acc->IsSet(p)) {
      ++p;
      continue;
    }
    int32_t end = p;
    while (end < n && acc->IsSet(end + 1)) ++end;
    j->ValuesRecord(instance, *acc, p, end - p + 1, true);
    p = end + 1;
  }
}

// Whether a reference attribute of an instance names the target.
bool Names(ToInstDa* instance, int32_t a, const ToInstDa* target) {
  ToChaRefDa* acc = instance->ChannelGet(a);
  const int32_t n = acc != nullptr ? acc->HighestSetGet() : 0;
  for (int32_t p = 1; p <= n; ++p) {
    ToInstDa* value = nullptr;
    if (acc->IsSet(p) && acc->GetVal(p, &value) == kDcOk && value == target) return true;
  }
  return false;
}

}  // namespace

void ToEntityDa::DeletionRecord(ToInstDa* instance) {
  ToJournalDa* j = m_database->JournalGet();
  if (instance->StorageKindGet() != 0) {
    // An external instance's values stay with its driver.
    j->ParamAdd(&m_name);
    j->OperationRecord(u"CreateInstance");
    return;
  }
  // Undo runs from the newest record back, so the values recorded first are set after
  // CreateInstance has made the instance again. The old id is recorded so that it can be restored.
  for (int32_t a = 1; a <= AttributeCount(); ++a) ValueRunsRecord(j, instance, a);
  DcText name = instance->NameGet();
  j->ParamAdd(&m_name);
  j->ParamAdd(&name);
  j->ParamAdd(instance->IdGet());
  j->ParamAdd(&instance);
  j->OperationRecord(u"CreateInstance");
}

ToInstDa* ToEntityDa::InstanceRevive(const DcText& name, int32_t id, int32_t* error) {
  *error = kDcExists;
  // The id must have been given out before and be free now. One at or above m_nextInstanceId could
  // collide with an instance still to come.
  if (id <= 0 || id >= m_nextInstanceId || InstanceGetById(id) != nullptr) return nullptr;
  ToInstDa* instance = CreateInstance(name, error);
  // The old id replaces the one given at creation, so that InstanceGetById finds the instance
  // under the number it had before the deletion.
  if (instance != nullptr) instance->lId = id;
  return instance;
}

int32_t ToEntityDa::DeleteInstance(ToInstDa* instance) {
  int32_t n = InstanceIndexGet(instance);
  return n == 0 ? kDcMissing : DeleteInstance(n);
}

int32_t ToEntityDa::InstancesDelete(int32_t mode) {
  if (mode != 0 && mode != 1 && mode != 3) return kDcBadMode;
  // Runs from the end because DeleteInstance moves the last instance into the gap. Going down,
  // that one has already been looked at; going up, it would be missed.
  for (int32_t n = m_instanceCount; n >= 1; --n) {
    if (!Matches(Slot(n - 1), mode)) continue;
    if (int32_t rc = DeleteInstance(n); rc != kDcOk) return rc;
  }
  return kDcOk;
}

void ToEntityDa::ReferencesRemove(ToInstDa* target) {
  for (int32_t e = 1; e <= m_database->EntityCountGet(); ++e) {
    if (target->ReferenceCountGet() == 0) return;
    ToEntityDa* entity = m_database->EntityByIndexGet(e);
    std::vector<int32_t> refs;
    for (int32_t a = 1; a <= entity->AttributeCount(); ++a) {
      if (entity->AttributeTypeGet(a) == eTcRef) refs.push_back(a);
    }
    if (refs.empty()) continue;
    const bool journal = m_database->JournalRecording();
    for (int32_t i = 0; i < entity->m_instanceCount && target->ReferenceCountGet() > 0; ++i) {
      for (int32_t a : refs) {
        ToInstDa* holder = entity->Slot(i);
        // Recorded before RemoveReference changes the attribute. Holders whose values stay with a
        // driver get no record.
        if (journal && holder->StorageKindGet() == 0 && Names(holder, a, target)) {
          // Undo gives the attribute its length and values back, once
          // the deleted instance is there again.
          ToJournalDa* j = m_database->JournalGet();
          ToChaRefDa* acc = holder->ChannelGet(a);
          if (acc->Resizable()) {
            j->ParamAdd(&holder);
            j->ParamAdd(a);
            j->ParamAdd(acc->LengthGet());
            j->OperationRecord(u"SetChannelLength");
          }
          ValueRunsRecord(j, holder, a);
        }
        holder->RemoveReference(a, target);
      }
    }
  }
}

// With instances present the answer comes from them and overwrites m_modified; the stored flag
// decides alone when there are none.
int32_t ToEntityDa::ModifiedGet() {
  if (m_instanceCount == 0) return m_modified;
  for (int32_t i = 0; i < m_instanceCount; ++i) {
    m_modified = Slot(i)->ModifiedGet();
    if (m_modified != 0) return m_modified;
  }
  return 0;
}

void ToEntityDa::ModifiedSet() {
  m_modified = 1;
  for (int32_t i = 0; i < m_instanceCount; ++i) Slot(i)->ModifiedSet();
}

void ToEntityDa::ModifiedReset() {
  for (int32_t i = 0; i < m_instanceCount; ++i) Slot(i)->ModifiedReset();
  m_modified = 0;
}

ToEntityDa* ToEntityDa::CopyTo(ToDataBaseDa* target, int32_t* error) const {
  if (target == nullptr) {
    *error = kDcNoTarget;
    return nullptr;
  }
  if (target->EntityExists(m_name)) {
    *error = kDcListed;
    return nullptr;
  }
  // The copy is made in the target before supertypes and attributes are followed, so a reference
  // back to this entity, direct or through others, finds it by name and the recursion ends.
  ToEntityDa* copy = target->EntityCreate(m_name, m_entityId);
  if (copy == nullptr) {
    *error = kDcNoMemory;
    return nullptr;
  }
  copy->m_isAbstract = m_isAbstract;
  copy->m_supertypeConstraint = m_supertypeConstraint;
  copy->m_subtypesAtFront = m_subtypesAtFront;
  copy->m_redefinitionAllowed = m_redefinitionAllowed;
  for (ToEntityDa* super : m_supertypes) {
    ToEntityDa* there = target->EntityGet(super->NameGet());
    if (there == nullptr) {
      there = super->CopyTo(target, error);
      if (there == nullptr) return nullptr;
    }
    int32_t rc = copy->SupertypeAdd(there);
    if (rc == kDcOk) rc = there->SubtypeAdd(copy);
    if (rc != kDcOk) {
      *error = rc;
      return nullptr;
    }
  }
  int32_t lists = target->TypeListCountGet();
  for (int32_t a = 1; a <= AttributeCount(); ++a) {
    auto attribute = AttributeCopyTo(a, target, error);
    if (!attribute) return nullptr;
    // Defined types hold the number of a list in the root, so it is shifted by the lists the
    // target has at this point: list 2 with 3 there becomes 5.
    if (attribute->PropertyGet(kSlotDefType) != 0) {
      attribute->PropertySet(kSlotTypeList, attribute->PropertyGet(kSlotTypeList) + lists);
    }
    copy->m_attributes.push_back(std::move(attribute));
  }
  copy->AttributeKeyLengthCompute();
  if (m_filter) {
    // The copy's filter is compiled for the copy; one that does not compile
    // there stays uncompiled and admits nothing.
    try {
      copy->m_filter = std::make_unique<ToFilterDa>(*m_filter);
      copy->m_filter->Compile(copy);
    } catch (const std::bad_alloc&) {
      *error = kDcNoMemory;
      return nullptr;
    }
  }
  *error = kDcOk;
  return copy;
}
