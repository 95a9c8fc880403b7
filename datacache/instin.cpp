/*
 * Keeps the attribute values of one instance in memory, with a slot for one accessor per attribute
 * in m_channels. ChannelRaw creates a missing accessor on demand, and the value, length and flag
 * methods work through it. Attributes and positions count from 1. While the journal records,
 * SetVal, the channel methods and the flag methods first write the entries that undo their change,
 * so the old state must still be intact at that point. These entries are laid out for replay from
 * last to first.
 */
#include "datacache/instin.h"

#include <algorithm>
#include <limits>
#include <new>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/interfaceex.h"
#include "datacache/journal.h"

namespace {

// A journal entry names the undoing operation, so InsertInChannel records kDeleteInChannel and the
// other way round. SetVal also uses kSetChannelLength when it grows a list.
const DcText kSetChannelLength = u"SetChannelLength";
const DcText kDeleteInChannel = u"DeleteInChannel";
const DcText kInsertInChannel = u"InsertInChannel";
const DcText kSetFlags = u"SetFlags";

bool FitsInt32(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max(); }

}  // namespace

ToInstInDa::ToInstInDa(ToInstDa* owner, const DcText& name, int32_t* error) : m_name(name) {
  pInstance = owner;
  *error = kDcMissing;
  m_channels.resize(static_cast<size_t>(owner->AttributeCountGet()));
  // With the eager setting all accessors are built now. Otherwise the slots stay null until
  // ChannelRaw fills them; attribute 1 uses slot 0.
  if (owner->DataBaseGet()->SettingsGet().lEagerChannels != 0) {
    for (int32_t attr = 1; attr <= owner->AttributeCountGet(); ++attr) {
      int32_t rc = kDcOk;
      try {
        m_channels[static_cast<size_t>(attr - 1)] = std::make_unique<ToChaRefDa>(owner, attr, &rc);
      } catch (const std::bad_alloc&) {
        *error = kDcNoAccessor;
        return;
      }
    }
  }
  *error = kDcOk;
}

ToInstInDa::~ToInstInDa() { Release(); }

ToJournalDa* ToInstInDa::Journal() const {
  ToDataBaseDa* db = pInstance->DataBaseGet();
  return db->JournalRecording() ? db->JournalGet() : nullptr;
}

ToChaRefDa* ToInstInDa::ChannelRaw(int32_t attr) {
  if (attr < 1 || static_cast<size_t>(attr) > m_channels.size()) return nullptr;
  auto& slot = m_channels[static_cast<size_t>(attr - 1)];
  if (!slot) {
    int32_t rc = kDcOk;
    try {
      auto made = std::make_unique<ToChaRefDa>(pInstance, attr, &rc);
      // A failed accessor is not stored, so the slot stays empty and the next call tries again.
      if (rc != kDcOk) return nullptr;
      slot = std::move(made);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return slot.get();
}

// References are loaded from a driver only for instances bound to one,
// which in-memory instances never are; the accessor is the raw one.
ToChaRefDa* ToInstInDa::ChannelGet(int32_t attr) { return ChannelRaw(attr); }

ToAttrExtensionDa* ToInstInDa::FormatObjectGet(int32_t attr) {
  ToChaRefDa* a = ChannelRaw(attr);
  return a ? a->FormatObjectGet() : pInstance->EntityGet()->AttributeFormatGet(attr);
}

void ToInstInDa::AttributeTouch(int32_t attr) {
  if (ToChaRefDa* a = ChannelRaw(attr)) a->Touch();
}

int32_t ToInstInDa::ElementTypeGet(int32_t attr) const { return pInstance->EntityGet()->AttributeTypeGet(attr); }

// The size is the accessor's length, including positions without a value, whereas ChannelLengthGet
// returns its value count. A list of length 5 with values at 1 and 3 has size 5, two values and 3
// as its last value position.
int32_t ToInstInDa::ChannelSizeGet(int32_t attr) {
  ToChaRefDa* a = ChannelGet(attr);
  return a ? a->LengthGet() : 0;
}

int32_t ToInstInDa::ChannelLengthGet(int32_t attr) {
  ToChaRefDa* a = ChannelGet(attr);
  return a ? a->ValueCountGet() : 0;
}

int32_t ToInstInDa::LastValuePositionGet(int32_t attr) {
  ToChaRefDa* a = ChannelGet(attr);
  return a ? a->HighestSetGet() : 0;
}

int32_t ToInstInDa::SetChannelLength(int32_t attr, int32_t length, int32_t) {
  ToChaRefDa* a = ChannelGet(attr);
  if (a == nullptr) return kDcNoChannel;
  if (ToJournalDa* j = Journal()) {
    ToInstDa* self = pInstance;
    j->ParamAdd(&self);
    j->ParamAdd(attr);
    j->ParamAdd(a->LengthGet());
    j->OperationRecord(kSetChannelLength);
  }
  return a->SetLength(length);
}

int32_t ToInstInDa::InsertInChannel(int32_t attr, int32_t at, int32_t count) {
  ToChaRefDa* a = ChannelGet(attr);
  if (a == nullptr) return kDcNoChannel;
  if (count < 0) return kDcRange;
  int32_t length = a->LengthGet();
  // at may be one past the end, which appends: the move loop below then has nothing to do.
  if (at < 1 || at > length + 1) return kDcRange;
  if (count == 0) return kDcOk;
  if (!FitsInt32(static_cast<int64_t>(length) + count)) return kDcRange;
  if (ToJournalDa* j = Journal()) {
    ToInstDa* self = pInstance;
    j->ParamAdd(&self);
    j->ParamAdd(attr);
    j->ParamAdd(at);
    j->ParamAdd(count);
    j->OperationRecord(kDeleteInChannel);
  }
  // A length the array refuses moves nothing.
  if (int32_t rc = a->SetLength(length + count); rc != kDcOk) return rc;
  // Going from the end downwards keeps a value from being overwritten before it has moved. With
  // length 5, at 2 and count 2, positions 5, 4, 3, 2 go to 7, 6, 5, 4.
  for (int32_t p = length; p >= at; --p) {
    if (int32_t rc = a->Move(p, p + count); rc != kDcOk) return rc;
  }
  return kDcOk;
}

int32_t ToInstInDa::DeleteInChannel(int32_t attr, int32_t from, int32_t count) {
  if (count == 0) return kDcOk;
  ToChaRefDa* a = ChannelGet(attr);
  if (a == nullptr) return kDcNoChannel;
  // An array without values succeeds before from is checked, so CopyAttributeTo can clear an empty
  // target without an error.
  if (a->ValueCountGet() == 0) return kDcOk;
  if (!a->HasChannel()) return kDcBadType;
  int32_t length = a->LengthGet();
  if (count == -1) count = length;
  if (count < 0 || from < 1 || from > length) return kDcRange;
  // The count is cut to what lies from from onwards. With length 10, from 4 and -1 it is first 10;
  // 4 + 10 exceeds 11, so 7 remain. The 64-bit sum allows for a count near the int32 limit.
  if (static_cast<int64_t>(from) + count > static_cast<int64_t>(length) + 1) count = length - from + 1;
  if (ToJournalDa* j = Journal()) {
    ToInstDa* self = pInstance;
    // Flags are recorded first, then values, then the insert. Replayed from last to first, the
    // positions exist again before values and flags return to them.
    for (int32_t p = from; p < from + count; ++p) {
      j->ParamAdd(&self);
      j->ParamAdd(attr);
      j->ParamAdd(p);
      j->ParamAdd(static_cast<int16_t>(a->GetFlags(p)));
      j->OperationRecord(kSetFlags);
    }
    if (int32_t rc = j->ValuesRecord(self, *a, from, count, false); rc != kDcOk) return rc;
    j->ParamAdd(&self);
    j->ParamAdd(attr);
    j->ParamAdd(from);
    j->ParamAdd(count);
    j->OperationRecord(kInsertInChannel);
  }
  // Positions behind the removed ones move up with their values or their
  // lack of one.
  for (int32_t i = from; i <= length - count; ++i) {
    if (int32_t rc = a->Move(i + count, i); rc != kDcOk) return rc;
  }
  if (a->Resizable() && length - count >= 1) return a->SetLength(length - count);
  // An array that keeps its length (or a list emptied completely) gives up
  // the values of its vacated positions.
  if (a->Resizable()) a->SetLength(1);
  // In the same example a fixed array unsets 8 to 10. A list emptied completely is left with
  // length 1 and position 1 unset.
  for (int32_t p = std::max(length - count + 1, 1); p <= a->LengthGet(); ++p) a->Unset(p);
  return kDcOk;
}

int32_t ToInstInDa::RemoveReference(int32_t attr, ToInstDa* target) {
  if (ElementTypeGet(attr) != eTcRef) return kDcBadType;
  ToChaRefDa* a = ChannelGet(attr);
  if (a == nullptr || !a->HasChannel()) return kDcOk;
  int32_t i = 1;
  // The search stops once target has no references left, which spares the rest of a long list. The
  // length is read on each pass because a list shrinks inside the loop.
  while (i <= a->LengthGet() && target->ReferenceCountGet() > 0) {
    ToInstDa* value = nullptr;
    if (a->GetVal(i, &value) != kDcOk || value != target) {
      ++i;
      continue;
    }
    if (!a->Resizable()) {
      // A single value or a fixed array keeps the position, now null.
      if (int32_t rc = a->SetVal(i, static_cast<ToInstDa*>(nullptr)); rc != kDcOk) return rc;
      ++i;
      continue;
    }
    // A list loses the position; its last value fills the hole.
    int32_t last = a->LengthGet();
    if (last == 1) {
      a->Unset(1);
      ++i;
      continue;
    }
    // i does not advance, because the value moved into it has not been tested yet. For A, T, B, T
    // with target T, position 2 first receives the last T and then B, leaving A, B. In general the
    // order of the list is not kept.
    if (int32_t rc = a->Move(last, i); rc != kDcOk) return rc;
    if (int32_t rc = a->SetLength(last - 1); rc != kDcOk) return rc;
  }
  return kDcOk;
}

int32_t ToInstInDa::GetVal(int32_t attr, int32_t start, int32_t count, void* buffer, int32_t type) {
  ToChaRefDa* a = ChannelGet(attr);
  if (a == nullptr) return kDcNoAccessor;
  int32_t kind = a->ArrayKindGet();
  if (kind == 0) {
    start = 1;
    if (count > 1) count = 1;
  } else if (kind != 1) {
    return kDcBadKind;
  }
  if (pInstance->AccessTest(attr, start, 0) != 0) return kDcRefused;
  int32_t etype = a->ElementTypeGet();
  if (etype < eTcByte || etype > eTcRef || !a->HasChannel()) return kDcBadType;
  // Equal types are read straight into the caller's buffer, and others pass through temp.
  // References do not convert, so a mixed request is refused.
  if (type == etype) return a->GetVals(type, start, count, buffer);
  if (etype == eTcRef || type == eTcRef) return kDcBadType;
  if (count < 0) count = 0;
  ToValueBufferDa temp(etype, count);
  if (temp.Get() == nullptr) return kDcNoMemory;
  int32_t rc = a->GetVals(etype, start, count, temp.Get());
  if (rc != kDcOk) return rc;
  return pInstance->DataBaseGet()->ValuesConvert(buffer, type, temp.Get(), etype, count, FormatTextGet(attr),
                                                 pInstance->EntityGet(), attr);
}

// The checks on kind, range, access and reference targets all come before the journal entries and
// the growth, so a call they refuse changes nothing.
int32_t ToInstInDa::SetVal(int32_t attr, int32_t start, int32_t count, const void* buffer, int32_t type) {
  ToChaRefDa* a = ChannelGet(attr);
  if (a == nullptr) return kDcNoAccessor;
  int32_t etype = a->ElementTypeGet();
  if (etype < eTcByte || etype > eTcRef || !a->HasChannel()) return kDcBadType;
  int32_t kind = a->ArrayKindGet();
  if (kind == 0) {
    start = 1;
    if (count > 1) count = 1;
  } else if (kind != 1) {
    return kDcBadKind;
  }
  if (count < 0 || start < 1) return kDcRange;
  // end is the last position written, 7 for start 5 and count 3. With count 0 it is start - 1, so
  // even an empty write can lengthen a list.
  int64_t end = static_cast<int64_t>(start) - 1 + count;
  if (!FitsInt32(end)) return kDcRange;
  if (pInstance->AccessTest(attr, start, 0) != 0) return kDcRefused;
  if (etype == eTcRef) {
    if (type != eTcRef) return kDcBadType;
    const auto* refs = static_cast<ToInstDa* const*>(buffer);
    for (int32_t i = 0; i < count; ++i) {
      ToInstDa* r = refs[i];
      if (r == nullptr) continue;
      // A reference stays inside its database, so that deleting the target
      // can always clear it.
      if (r->DataBaseGet() != pInstance->DataBaseGet() ||
          pInstance->EntityGet()->ReferenceTargetAllowed(attr, r->EntityGet()) == 0) {
        return kDcNotAdmitted;
      }
    }
  }
  if (ToJournalDa* j = Journal()) {
    ToInstDa* self = pInstance;
    // The old length is recorded ahead of the old values. In a replay from last to first the
    // values return before the list is cut back.
    if (a->Resizable() && a->LengthGet() < end) {
      j->ParamAdd(&self);
      j->ParamAdd(attr);
      j->ParamAdd(a->LengthGet());
      j->OperationRecord(kSetChannelLength);
    }
    if (int32_t rc = j->ValuesRecord(self, *a, start, count, true); rc != kDcOk) return rc;
  }
  if (a->Resizable() && a->LengthGet() < end) a->SetLength(static_cast<int32_t>(end));
  if (type == etype) return a->SetValsUntyped(start, count, buffer);
  ToValueBufferDa temp(etype, count);
  if (temp.Get() == nullptr) return kDcNoMemory;
  int32_t rc = pInstance->DataBaseGet()->ValuesConvert(temp.Get(), etype, buffer, type, count, FormatTextGet(attr),
                                                       pInstance->EntityGet(), attr);
  if (rc != kDcOk) return rc;
  return a->SetValsUntyped(start, count, temp.Get());
}

int32_t ToInstInDa::CopyAttributeTo(int32_t attr, ToInstAbstractDa* target, int32_t mode) {
  if (target == nullptr) return kDcMissing;
  // Any mode but 1 copies from accessor to accessor and needs one on both sides. Mode 1 uses the
  // target's DeleteInChannel and SetVal, so the target needs no accessor.
  if (mode != 1) {
    ToChaRefDa* source = ChannelGet(attr);
    ToChaRefDa* dest = target->ChannelGet(attr);
    if (source == nullptr || dest == nullptr) return kDcNoAccessor;
    return source->ValuesCopy(dest);
  }
  int32_t rc = target->DeleteInChannel(attr, 1, -1);
  ToChaRefDa* source = ChannelGet(attr);
  if (source == nullptr || source->ValueCountGet() == 0) return rc;
  int32_t type = ElementTypeGet(attr);
  ToValueBufferDa one(type, 1);
  if (one.Get() == nullptr) return kDcNoMemory;
  // Value by value, so that positions without a value stay without one.
  for (int32_t p = 1; p <= source->HighestSetGet(); ++p) {
    if (!source->IsSet(p)) continue;
    rc = GetVal(attr, p, 1, one.Get(), type);
    if (rc == kDcOk) rc = target->SetVal(attr, p, 1, one.Get(), type);
    if (rc != kDcOk) return rc;
  }
  return rc;
}

int32_t ToInstInDa::DimensionsSet(int32_t first, int32_t second, int32_t attr) {
  if (first == 0 || second == 0) return kDcZeroDimension;
  int64_t product = static_cast<int64_t>(first) * second;
  if (first < 0 || second < 0 || !FitsInt32(product)) return kDcRange;
  ToChaRefDa* a = ChannelGet(attr);
  if (a == nullptr) return kDcNoChannel;
  // Only the product is kept, as the length: 3 by 4 gives 12 positions. Success is returned as 1.
  int32_t rc = a->SetLength(static_cast<int32_t>(product));
  return rc == kDcOk ? 1 : rc;
}

int32_t ToInstInDa::DimensionsGet(int32_t* first, int32_t* second, int32_t) {
  *first = 0;
  *second = 0;
  return kDcNotImplemented;
}

// Must run before the flags change. The whole word is saved, so one SetFlags entry undoes setting
// or clearing a single flag as well as replacing the word. The cast to a signed 16-bit value keeps
// the bit pattern.
void ToInstInDa::FlagsRecord(int32_t attr, int32_t element, ToChaRefDa* accessor) {
  if (ToJournalDa* j = Journal()) {
    ToInstDa* self = pInstance;
    j->ParamAdd(&self);
    j->ParamAdd(attr);
    j->ParamAdd(element);
    j->ParamAdd(static_cast<int16_t>(accessor->GetFlags(element)));
    j->OperationRecord(kSetFlags);
  }
}

int32_t ToInstInDa::SetFlag(int32_t attr, int32_t element, int32_t flag) {
  // Both branches end in the same accessor, as ChannelGet only forwards to ChannelRaw.
  ToChaRefDa* a = element != 0 ? ChannelGet(attr) : ChannelRaw(attr);
  if (a == nullptr) return kDcNoAccessor;
  FlagsRecord(attr, element, a);
  return a->SetFlag(element, flag);
}

int32_t ToInstInDa::ResetFlag(int32_t attr, int32_t element, int32_t flag) {
  ToChaRefDa* a = element != 0 ? ChannelGet(attr) : ChannelRaw(attr);
  if (a == nullptr) return kDcNoAccessor;
  FlagsRecord(attr, element, a);
  return a->ResetFlag(element, flag);
}

// A result of 0 can mean a cleared flag or a missing accessor. Only error tells them apart, and it
// may be null.
int32_t ToInstInDa::TestFlag(int32_t attr, int32_t element, int32_t flag, int32_t* error) {
  ToChaRefDa* a = element != 0 ? ChannelGet(attr) : ChannelRaw(attr);
  if (error) *error = a ? kDcOk : kDcNoAccessor;
  return a ? a->TestFlag(element, flag) : 0;
}

uint16_t ToInstInDa::GetFlags(int32_t attr, int32_t element, int32_t* error) {
  ToChaRefDa* a = element != 0 ? ChannelGet(attr) : ChannelRaw(attr);
  if (error) *error = a ? kDcOk : kDcNoAccessor;
  return a ? a->GetFlags(element) : 0;
}

int32_t ToInstInDa::SetFlags(int32_t attr, int32_t element, uint16_t word) {
  ToChaRefDa* a = element != 0 ? ChannelGet(attr) : ChannelRaw(attr);
  if (a == nullptr) return kDcNoAccessor;
  FlagsRecord(attr, element, a);
  return a->SetFlags(element, word);
}

int32_t ToInstInDa::FormatTextSet(const DcText& text, int32_t attr) { return FormatPartSet(text, attr, true); }
int32_t ToInstInDa::FormatNoteSet(const DcText& text, int32_t attr) { return FormatPartSet(text, attr, false); }
DcText ToInstInDa::FormatTextGet(int32_t attr) { return FormatPartGet(attr, true); }
DcText ToInstInDa::FormatNoteGet(int32_t attr) { return FormatPartGet(attr, false); }

// The two texts of the attribute's format object: the format (main) and
// its note (side).
int32_t ToInstInDa::FormatPartSet(const DcText& text, int32_t attr, bool main) {
  ToAttrExtensionDa* f = FormatObjectGet(attr);
  if (f == nullptr) return kDcNoFormat;
  if (main) f->MainTextSet(text);
  else f->SideTextSet(text);
  return kDcOk;
}

DcText ToInstInDa::FormatPartGet(int32_t attr, bool main) {
  // Reading asks the entity directly and so creates no accessor. A missing format object gives an
  // empty text, where writing reports kDcNoFormat.
  ToAttrExtensionDa* f = pInstance->EntityGet()->AttributeFormatGet(attr);
  if (f == nullptr) return DcText();
  return main ? f->MainTextGet() : f->SideTextGet();
}

// min and max are written only when a position with a value is found, so callers preset them with
// the result for an empty range. If to lies below from, the walk does nothing and succeeds.
int32_t ToInstInDa::MinMaxWalk(int32_t attr, int32_t from, int32_t to, double* min, double* max) {
  ToChaRefDa* a = ChannelGet(attr);
  if (a == nullptr) return kDcNoAccessor;
  int32_t type = a->ElementTypeGet();
  if (type == eTcRef) return kDcBadSlot;
  bool first = true;
  for (int32_t p = from; p <= to; ++p) {
    // Positions without a value take no part.
    if (!a->IsSet(p)) continue;
    double v = 0;
    int32_t rc = TcDispatch(type, kDcBadType, [&](auto tag) {
      using T = typename decltype(tag)::type;
      T value{};
      int32_t r = a->GetVal(p, &value);
      if (r != kDcOk) return r;
      // Values are compared as doubles: a time by its value, a text by its length, so a text of
      // three characters counts as 3.
      if constexpr (std::is_same_v<T, DataCache::ToTimeDa>) v = value.ValueGet();
      else if constexpr (std::is_same_v<T, DcText>) v = static_cast<double>(value.size());
      else if constexpr (std::is_same_v<T, ToInstDa*>) return kDcBadSlot;
      else v = static_cast<double>(value);
      return kDcOk;
    });
    if (rc != kDcOk) return rc;
    if (first) {
      first = false;
      *min = v;
      *max = v;
    } else {
      if (v < *min) *min = v;
      if (v > *max) *max = v;
    }
  }
  return kDcOk;
}

int32_t ToInstInDa::MinMaxGet(int32_t attr, int32_t from, int32_t to, double* min, double* max) {
  *min = *max = pInstance->DataBaseGet()->SettingsGet().dNoValueDouble;
  // The range is fitted to the data rather than refused. With the last value at 8, a request from
  // -3 to 100 becomes 1 to 8. If no position has a value, both outputs keep the no-value number.
  if (from < 2) from = 1;
  int32_t n = LastValuePositionGet(attr);
  if (to > n) to = n;
  return MinMaxWalk(attr, from, to, min, max);
}

// An attribute without values gives 0.0, and so does an error. MinMaxGet is the call that tells
// these cases apart from a real 0.
double ToInstInDa::Minimum(int32_t attr) {
  double min = 0, max = 0;
  return MinMaxWalk(attr, 1, LastValuePositionGet(attr), &min, &max) == kDcOk ? min : 0.0;
}

double ToInstInDa::Maximum(int32_t attr) {
  double min = 0, max = 0;
  return MinMaxWalk(attr, 1, LastValuePositionGet(attr), &min, &max) == kDcOk ? max : 0.0;
}

// Asking creates a missing accessor. If that fails, the attribute counts as unmodified.
int32_t ToInstInDa::IsModified(int32_t attr) {
  ToChaRefDa* a = ChannelRaw(attr);
  return a ? a->IsModified() : 0;
}

int32_t ToInstInDa::ModifiedReset(int32_t attr) {
  if (ToChaRefDa* a = ChannelRaw(attr)) a->ModifiedReset();
  return kDcOk;
}

// In-memory instances hold no driver binding in this library yet; there is
// nothing to release.
// A binding the storage holds is given up: the instance leaves the
// interface's registry and its id is released.
int32_t ToInstInDa::Release() {
  if (lBorrowedBinding != 0) return kDcOk;
  // Leaving the registry needs the id, so the id is deleted afterwards. Clearing both pointers
  // keeps a later call, such as the one from the destructor, from using the deleted id.
  if (pInterface != nullptr && pInstanceId != nullptr) pInterface->InstanceUnregister(pInstance, pInstanceId);
  DataCache::ToInstExIdDa::IdDelete(pInstanceId);
  pInterface = nullptr;
  pInstanceId = nullptr;
  return kDcOk;
}
