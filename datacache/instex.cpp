/*
 * Reads and writes the attribute values of one instance through an external interface instead of
 * holding them itself. The interface is addressed by the instance's id and the attribute's name,
 * and values travel in a ToAttrValuesDa record. GetVal and SetVal convert between the attribute's
 * type and the caller's, and copying and the minimum and maximum build on them. While the journal
 * records, a change to values or length first saves the operation that undoes it, so the old state
 * must be read before the interface is told to change anything.
 */
#include "datacache/instex.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "datacache/attrext.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/interfaceex.h"
#include "datacache/journal.h"
#include "datacache/valuetype.h"

// A borrowed binding is registered too, but only an owned one raises the entity's count of
// external instances. A null interface or id gives kDcMissing and counts nothing.
ToInstExDa::ToInstExDa(ToInstDa* owner, DataCache::ToInstExIdDa* id, ToInterfaceExDa* interface, int32_t* error,
                       int32_t borrowed) {
  pInstance = owner;
  pInstanceId = id;
  pInterface = interface;
  lBorrowedBinding = borrowed;
  *error = interface != nullptr && id != nullptr ? interface->InstanceRegister(owner, id) : kDcMissing;
  if (*error == kDcOk && borrowed == 0) owner->EntityGet()->ExternalInstanceCountAdd(1);
}

// A borrowed binding is left alone, as its registration and id are not released here.
// Unregistering needs the id, so it comes before IdDelete.
ToInstExDa::~ToInstExDa() {
  if (lBorrowedBinding != 0) return;
  if (pInterface != nullptr) pInterface->InstanceUnregister(pInstance, pInstanceId);
  DataCache::ToInstExIdDa::IdDelete(pInstanceId);
  pInstanceId = nullptr;
  pInstance->EntityGet()->ExternalInstanceCountAdd(-1);
}

DcText ToInstExDa::AttrName(int32_t attr) const { return pInstance->AttributeNameTextGet(attr); }
int32_t ToInstExDa::ArrayKind(int32_t attr) const { return pInstance->EntityGet()->AttributeKindGet(attr); }
int32_t ToInstExDa::ElementTypeGet(int32_t attr) const { return pInstance->EntityGet()->AttributeTypeGet(attr); }

ToJournalDa* ToInstExDa::Journal() const {
  ToDataBaseDa* db = pInstance->DataBaseGet();
  return db->JournalRecording() ? db->JournalGet() : nullptr;
}

DcText ToInstExDa::NameGet() const { return pInstanceId != nullptr ? pInstanceId->NameGet() : DcText(); }
void ToInstExDa::NameSet(const DcText& name) {
  if (pInstanceId != nullptr) pInstanceId->NameSet(name);
}

int32_t ToInstExDa::ChannelLengthGet(int32_t attr) {
  int32_t n = 0;
  if (pInterface == nullptr || pInterface->ValuesCount(pInstanceId, AttrName(attr), &n) != kDcOk) return 0;
  return std::max(n, 0);
}

int32_t ToInstExDa::SetChannelLength(int32_t attr, int32_t length, int32_t) {
  if (pInterface == nullptr) return kDcMissing;
  // The entry holds the length before the change: growing from 4 to 9 records 4. It must therefore
  // precede the interface call.
  if (ToJournalDa* j = Journal()) {
    ToInstDa* self = pInstance;
    j->ParamAdd(&self);
    j->ParamAdd(attr);
    j->ParamAdd(ChannelSizeGet(attr));
    j->OperationRecord(u"SetChannelLength");
  }
  return pInterface->ChannelLengthSet(pInstanceId, AttrName(attr), length);
}

int32_t ToInstExDa::InsertInChannel(int32_t attr, int32_t at, int32_t count) {
  if (pInterface == nullptr) return kDcMissing;
  // The entry names the opposite operation: three positions inserted at 5 are undone by deleting
  // three from 5.
  if (ToJournalDa* j = Journal()) {
    ToInstDa* self = pInstance;
    j->ParamAdd(&self);
    j->ParamAdd(attr);
    j->ParamAdd(at);
    j->ParamAdd(count);
    j->OperationRecord(u"DeleteInChannel");
  }
  return pInterface->ChannelInsert(pInstanceId, AttrName(attr), at, count);
}

int32_t ToInstExDa::DeleteInChannel(int32_t attr, int32_t from, int32_t count) {
  if (count == 0) return kDcOk;
  if (pInterface == nullptr) return kDcMissing;
  if (ToJournalDa* j = Journal()) {
    int32_t type = ElementTypeGet(attr);
    if (type == 0) return kDcBadType;
    // A count of -1 means up to the end: with length 10 and from 4 it becomes 7. Without a journal
    // the -1 goes to the interface unchanged.
    if (count == -1) count = ChannelLengthGet(attr) - from + 1;
    if (count > 0) {
      ToValueBufferDa removed(type, count);
      if (removed.Get() == nullptr) return kDcNoMemory;
      GetVal(attr, from, count, removed.Get(), type);
      ToInstDa* self = pInstance;
      DcText name = AttrName(attr);
      // SetVal is recorded ahead of InsertInChannel, so a replay from last to first opens the gap
      // before the values go into it.
      j->ParamAdd(&self);
      j->ParamAdd(&name);
      j->ParamAdd(from);
      j->ParamAdd(count);
      j->ParamArrayAdd(removed.Get(), type, count);
      j->ParamAdd(type);
      j->OperationRecord(u"SetVal");
      j->ParamAdd(&self);
      j->ParamAdd(attr);
      j->ParamAdd(from);
      j->ParamAdd(count);
      j->OperationRecord(u"InsertInChannel");
    }
  }
  return pInterface->ChannelDelete(pInstanceId, AttrName(attr), from, count);
}

namespace {

// Copies count values of one type into a buffer of the same type.
void CopySame(void* to, const void* from, int32_t type, int32_t count) {
  TcDispatch(type, 0, [&](auto tag) {
    using T = typename decltype(tag)::type;
    std::copy_n(static_cast<const T*>(from), count, static_cast<T*>(to));
    return 0;
  });
}

}  // namespace

int32_t ToInstExDa::GetVal(int32_t attr, int32_t start, int32_t count, void* buffer, int32_t type) {
  if (pInterface == nullptr) return kDcMissing;
  const int32_t kind = ArrayKind(attr);
  if (kind == 2) return kDcBadKind;
  if (kind == 0) {
    start = 1;
    count = std::min(count, 1);
  }
  ToAttrValuesDa record(AttrName(attr), start, count);
  if (int32_t rc = pInterface->ValuesGet(pInstanceId, &record); rc != kDcOk) return rc;
  const int32_t n = record.values.CountGet();
  // An empty answer is accepted only if nothing was asked for. Fewer values than count are fine,
  // but more are refused because the caller's buffer has no room for them.
  if (n == 0) return count == 0 ? kDcOk : kDcRange;
  if (n > count || n < 0) return kDcRange;
  const int32_t etype = ElementTypeGet(attr);
  int32_t dtype = record.values.TypeGet();
  ToDataBaseDa* db = pInstance->DataBaseGet();
  if (etype == eTcRef) {
    auto** ids = static_cast<DataCache::ToInstExIdDa**>(record.values.DataGet());
    if (type != eTcRef || dtype != eTcRef || ids == nullptr) return kDcBadType;
    auto** out = static_cast<ToInstDa**>(buffer);
    std::fill_n(out, count, nullptr);
    for (int32_t i = 0; i < n; ++i) {
      DataCache::ToInstExIdDa* id = ids[i];
      if (id == nullptr) continue;
      // An id the interface already knows leads to the existing instance, so no second one is made
      // for it. The delivered id is deleted unless it is the very object that instance uses.
      ToInstDa* found = pInterface->InstanceFind(id);
      if (found != nullptr) {
        if (found->StorageInstanceIdGet() != id) DataCache::ToInstExIdDa::IdDelete(id);
        out[i] = found;
        continue;
      }
      // An unknown id gets a new instance of the entity the interface names for it. On success
      // that instance takes over the id.
      ToEntityDa* entity = pInterface->EntityOfIdGet(id);
      int32_t error = kDcMissing;
      ToInstDa* made = entity != nullptr ? entity->ExternalInstanceCreate(id, pInterface, 0, &error) : nullptr;
      if (made == nullptr) {
        // The ids not taken over are released once.
        for (int32_t k = i; k < n; ++k) {
          ToInstDa* r = ids[k] != nullptr ? pInterface->InstanceFind(ids[k]) : nullptr;
          if (r == nullptr || r->StorageInstanceIdGet() != ids[k]) DataCache::ToInstExIdDa::IdDelete(ids[k]);
        }
        std::fill_n(out, count, nullptr);
        return error != kDcOk ? error : kDcMissing;
      }
      out[i] = made;
    }
    return kDcOk;
  }
  const void* values = record.values.DataGet();
  std::unique_ptr<ToValueBufferDa> converted;
  // Conversion has two stages, first to the attribute's type and then to the caller's. Doubles
  // delivered for an integer attribute but requested as text become integers first, and only then
  // text in the attribute's format.
  if (dtype != etype) {
    converted = std::make_unique<ToValueBufferDa>(etype, n);
    if (converted->Get() == nullptr) return kDcNoMemory;
    if (int32_t rc = db->ValuesConvert(converted->Get(), etype, values, dtype, n, db->NumberFormatGet(etype),
                                       pInstance->EntityGet(), attr);
        rc != kDcOk) {
      return rc;
    }
    values = converted->Get();
  }
  if (type == etype) {
    CopySame(buffer, values, type, n);
  } else if (int32_t rc = db->ValuesConvert(buffer, type, values, etype, n, FormatTextGet(attr),
                                            pInstance->EntityGet(), attr);
             rc != kDcOk) {
    return rc;
  }
  ValueBufferFillNoValue(count, n, db, buffer, type);
  return kDcOk;
}

int32_t ToInstExDa::SetVal(int32_t attr, int32_t start, int32_t count, const void* buffer, int32_t type) {
  if (pInterface == nullptr) return kDcMissing;
  const int32_t kind = ArrayKind(attr);
  if (kind == 2) return kDcBadKind;
  if (kind == 0) {
    start = 1;
    count = std::min(count, 1);
  }
  if (count < 0 || start < 1) return kDcRange;
  // The length grows through this storage (a temporary one during a
  // transfer is not the handle's).
  if (kind == 1 && ChannelSizeGet(attr) < start - 1 + count) {
    if (int32_t rc = SetChannelLength(attr, start - 1 + count, 0); rc != kDcOk) return rc;
  }
  const int32_t etype = ElementTypeGet(attr);
  if (ToJournalDa* j = Journal()) {
    // Values that cannot be read are recorded as zeros and empty texts.
    ToValueBufferDa old(etype, count);
    ToValueBufferDa zeros(etype, count);
    if (old.Get() == nullptr || zeros.Get() == nullptr) return kDcNoMemory;
    const void* previous = GetVal(attr, start, count, old.Get(), etype) == kDcOk ? old.Get() : zeros.Get();
    ToInstDa* self = pInstance;
    DcText name = AttrName(attr);
    j->ParamAdd(&self);
    j->ParamAdd(&name);
    j->ParamAdd(static_cast<int64_t>(start));
    j->ParamAdd(static_cast<int64_t>(count));
    j->ParamArrayAdd(previous, etype, count);
    j->ParamAdd(etype);
    j->OperationRecord(u"SetVal");
  }
  ToAttrValuesDa record(AttrName(attr), start, count);
  // Declared outside the branch because the record may point at this array until ValuesSet has
  // run.
  std::vector<DataCache::ToInstExIdDa*> ids;
  if (type == eTcRef) {
    if (etype != eTcRef) return kDcBadType;
    auto* const* refs = static_cast<ToInstDa* const*>(buffer);
    for (int32_t i = 0; i < count; ++i) {
      ToInstDa* r = refs[i];
      // Null references are refused here, unlike in the in-memory storage. A target must also
      // belong to the same interface, because only its id is stored and GetVal looks ids up
      // through this interface.
      if (r == nullptr) return kDcMissing;
      if (pInstance->EntityGet()->ReferenceTargetAllowed(attr, r->EntityGet()) == 0) return kDcNotAdmitted;
      if (r->StorageInterfaceGet() != pInterface) return kDcMissing;
      ids.push_back(r->StorageInstanceIdGet());
    }
    record.values.Attach(eTcRef, count, ids.data());
  } else if (type == etype) {
    record.values.Attach(type, count, const_cast<void*>(buffer));
  } else {
    ToValueBufferDa converted(etype, count);
    if (converted.Get() == nullptr) return kDcNoMemory;
    ToDataBaseDa* db = pInstance->DataBaseGet();
    if (int32_t rc = db->ValuesConvert(converted.Get(), etype, buffer, type, count, FormatTextGet(attr),
                                       pInstance->EntityGet(), attr);
        rc != kDcOk) {
      return rc;
    }
    // ValuesSet is called inside this branch because the converted buffer ends with the block.
    record.values.SetTyped(etype, converted.Get(), count);
    if (count > 0 && record.values.DataGet() == nullptr) return kDcNoMemory;
    return pInterface->ValuesSet(pInstanceId, &record);
  }
  return pInterface->ValuesSet(pInstanceId, &record);
}

int32_t ToInstExDa::CopyAttributeTo(int32_t attr, ToInstAbstractDa* target, int32_t) {
  if (target == nullptr) return kDcMissing;
  const int32_t type = ElementTypeGet(attr);
  // The target is emptied first, so that a longer old channel leaves no values behind the copied
  // ones.
  target->DeleteInChannel(attr, 1, -1);
  int32_t n = 0;
  if (int32_t rc = pInterface->ValuesCount(pInstanceId, AttrName(attr), &n); rc != kDcOk) return rc;
  if (n <= 0) return kDcOk;
  ToValueBufferDa buffer(type, n);
  if (buffer.Get() == nullptr) return kDcNoMemory;
  int32_t rc = GetVal(attr, 1, n, buffer.Get(), type);
  if (rc == kDcOk) rc = target->SetVal(attr, 1, n, buffer.Get(), type);
  return rc;
}

// This storage answers flag queries with 0, and kNotOffered in error marks that as no real
// reading. error may be null.
int32_t ToInstExDa::TestFlag(int32_t, int32_t, int32_t, int32_t* error) {
  if (error != nullptr) *error = kNotOffered;
  return 0;
}

uint16_t ToInstExDa::GetFlags(int32_t, int32_t, int32_t* error) {
  if (error != nullptr) *error = kNotOffered;
  return 0;
}

// The format object belongs to the entity, so the new text is not limited to this instance.
// Without such an object the text is dropped and the result is still kDcOk.
int32_t ToInstExDa::FormatTextSet(const DcText& text, int32_t attr) {
  if (ToAttrExtensionDa* f = pInstance->EntityGet()->AttributeFormatGet(attr)) f->MainTextSet(text);
  return kDcOk;
}

DcText ToInstExDa::FormatTextGet(int32_t attr) {
  ToAttrExtensionDa* f = pInstance->EntityGet()->AttributeFormatGet(attr);
  return f != nullptr ? f->MainTextGet() : DcText();
}

DcText ToInstExDa::FormatNoteGet(int32_t attr) {
  ToAttrExtensionDa* f = pInstance->EntityGet()->AttributeFormatGet(attr);
  return f != nullptr ? f->SideTextGet() : DcText();
}

double ToInstExDa::Extreme(int32_t attr, bool minimum) {
  const double none = pInstance->DataBaseGet()->SettingsGet().dNoValueDouble;
  const int32_t type = ElementTypeGet(attr);
  int32_t n = 0;
  if (type == eTcRef || pInterface == nullptr || pInterface->ValuesCount(pInstanceId, AttrName(attr), &n) != kDcOk) {
    return none;
  }
  // An empty channel returns this start value: the largest double for the minimum, the most
  // negative one for the maximum. References and failed reads give the no-value number instead.
  double result = minimum ? 1.7976931348623157e308 : -1.7976931348623157e308;
  if (n <= 0) return result;
  std::vector<double> values(static_cast<size_t>(n));
  if (GetVal(attr, 1, n, values.data(), eTcDouble) != kDcOk) return none;
  for (double v : values) {
    if (minimum ? v < result : v > result) result = v;
  }
  return result;
}

// The positions from to to, both included, as in memory.
int32_t ToInstExDa::MinMaxGet(int32_t attr, int32_t from, int32_t to, double* min, double* max) {
  const double none = pInstance->DataBaseGet()->SettingsGet().dNoValueDouble;
  *min = none;
  *max = none;
  // The 64-bit difference cannot overflow before it is checked; 3 to 7 gives 5 positions. A from
  // below 1 is refused here, while the in-memory storage moves it up to 1.
  const int64_t n = static_cast<int64_t>(to) - from + 1;
  if (n < 1 || from < 1 || n > INT32_MAX) return kDcRange;
  if (ElementTypeGet(attr) == eTcRef) return kDcBadType;
  std::vector<double> values;
  try {
    values.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return kDcNoMemory;
  }
  if (int32_t rc = GetVal(attr, from, static_cast<int32_t>(n), values.data(), eTcDouble); rc != kDcOk) return rc;
  double lo = 1.7976931348623157e308, hi = -1.7976931348623157e308;
  for (double v : values) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  *min = lo;
  *max = hi;
  return kDcOk;
}
