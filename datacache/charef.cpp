/*
 * Gives typed access to the values that one instance holds for one attribute. The constructor
 * picks a storage channel from the attribute's type, kind and bounds, and typed reads and writes
 * compare the element type before they reach it. For references, writing, unsetting and shortening
 * also keep the reference counts of the instances pointed at, so changes must go through this
 * class and not straight to the channel. An object can exist without a channel; depending on the
 * method, it then answers kDcOk without doing anything or reports a bad type.
 */
#include "datacache/charef.h"

#include <algorithm>
#include <new>
#include <vector>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

namespace {

// Kind 0 holds a single value. For arrays the upper bound decides: bounds 1 and 3 give a fixed
// channel of 3, 0 and 0 a vector channel made with 1, and 5 and -1 a block channel made with 5.
// The lower bound is raised to at least 1 and plays no part in the fixed case.
template <class T>
std::unique_ptr<ToChaBaseDa> MakeChannel(int32_t kind, int32_t lower, int32_t upper) {
  if (kind == 0) return std::make_unique<ToChaOneDa<T>>();
  int32_t length = std::max(lower, 1);
  if (upper > 0) return std::make_unique<ToChaFixDa<T>>(upper);
  if (upper == 0) return std::make_unique<ToChaVecDa<T>>(length);
  return std::make_unique<ToChaBlockDa<T>>(length);
}

}  // namespace

ToChaRefDa::ToChaRefDa(ToInstDa* owner, int32_t attribute, int32_t* error)
    : m_instance(owner), m_attribute(owner->EntityGet()->AttributeGet(attribute)) {
  *error = kDcOk;
  // The object is still constructed, but ElementTypeGet and its neighbours read through
  // m_attribute, so the caller must look at the error before using them.
  if (m_attribute == nullptr) {
    *error = kDcMissing;
    return;
  }
  int32_t type = m_attribute->TypeGet();
  int32_t kind = m_attribute->KindGet();
  int32_t lower = 0, upper = 0;
  m_attribute->BoundsGet(&lower, &upper);
  // A type outside the element range leaves the object without a channel, yet the error stays
  // kDcOk.
  if (type < eTcByte || type > eTcRef) return;
  if (kind == 2) {
    *error = 1;
    return;
  }
  if (kind != 0 && kind != 1) {
    *error = kDcBadKind;
    return;
  }
  // Running out of memory becomes an error code, and the object remains without a channel.
  try {
    m_channel = TcDispatch(type, std::unique_ptr<ToChaBaseDa>(), [&](auto tag) {
      return MakeChannel<typename decltype(tag)::type>(kind, lower, upper);
    });
  } catch (const std::bad_alloc&) {
    *error = kDcNoMemory;
  }
}

ToChaRefDa::~ToChaRefDa() {
  // The instances this array points at lose one reference each, unless the
  // whole database goes at once.
  if (IsReference() && bulkDeletion == 0) {
    for (int32_t p = m_channel->HighestSetGet(); p >= 1; --p) Release(p);
  }
  // Shapes are keyed by this object's address. A leftover entry could be taken for the shape of a
  // later accessor at the same address. The instance and its entity must still be alive here.
  if (m_shaped) m_instance->EntityGet()->ListShapes().erase(this);
}

const std::vector<int32_t>* ToChaRefDa::ListShapeGet() const {
  if (!m_shaped) return nullptr;
  auto& shapes = m_instance->EntityGet()->ListShapes();
  auto it = shapes.find(this);
  return it != shapes.end() ? &it->second : nullptr;
}

// The shape lives in a map of the entity, and the accessor keeps only a flag that spares unshaped
// attributes the lookup.
void ToChaRefDa::ListShapeSet(std::vector<int32_t> shape) {
  m_instance->EntityGet()->ListShapes()[this] = std::move(shape);
  m_shaped = true;
}

bool ToChaRefDa::IsReference() const { return m_channel && m_attribute->TypeGet() == eTcRef; }

// Lowers the count of the target but leaves the pointer in place. The caller has to unset, drop or
// destroy the position afterwards, or the same reference would be given back twice.
void ToChaRefDa::Release(int32_t position) {
  if (!IsReference()) return;
  ToInstDa* target = nullptr;
  if (Typed<ToInstDa*>()->GetVal(position, &target) == kDcOk && target != nullptr) target->ReferenceCountDecrement();
}

template <class T>
int32_t ToChaRefDa::Put(int32_t position, const T& value) {
  if (!m_channel || ElementTypeGet() != TcCodeOf<T>()) {
    // Set on a refused write too, so m_modified tells that a write was tried, not that a value
    // changed.
    m_modified = 1;
    return kDcBadType;
  }
  int32_t rc;
  if constexpr (std::is_same_v<T, ToInstDa*>) {
    ToInstDa* old = nullptr;
    // The old pointer has to be read before SetVal overwrites it; an unset position has none.
    bool had = Typed<T>()->GetVal(position, &old) == kDcOk;
    rc = Typed<T>()->SetVal(position, value);
    if (rc == kDcOk) {
      // Counting up comes before counting down, so storing the same instance again takes its count
      // from 1 to 2 and back to 1 without touching 0. After a failed write neither count moves.
      if (value != nullptr) value->ReferenceCountIncrement();
      if (had && old != nullptr) old->ReferenceCountDecrement();
    }
  } else {
    rc = Typed<T>()->SetVal(position, value);
  }
  m_modified = 1;
  return rc;
}

template <class T>
int32_t ToChaRefDa::Get(int32_t position, T* value) const {
  if (!m_channel || ElementTypeGet() != TcCodeOf<T>()) return kDcBadType;
  return Typed<T>()->GetVal(position, value);
}

template <class T>
int32_t ToChaRefDa::PutRun(int32_t start, int32_t count, const T* values) {
  if (!m_channel || ElementTypeGet() != TcCodeOf<T>()) {
    m_modified = 1;
    return kDcBadType;
  }
  int32_t rc;
  if constexpr (std::is_same_v<T, ToInstDa*>) {
    // The pointers are gathered before the write replaces them. A target found at two positions is
    // listed twice and so gives back two references.
    std::vector<ToInstDa*> old;
    for (int32_t i = 0; i < count; ++i) {
      ToInstDa* v = nullptr;
      if (Typed<T>()->GetVal(start + i, &v) == kDcOk && v != nullptr) old.push_back(v);
    }
    rc = Typed<T>()->SetVals(start, count, values);
    if (rc == kDcOk) {
      for (int32_t i = 0; i < count; ++i) {
        if (values[i] != nullptr) values[i]->ReferenceCountIncrement();
      }
      for (ToInstDa* v : old) v->ReferenceCountDecrement();
    }
  } else {
    rc = Typed<T>()->SetVals(start, count, values);
  }
  m_modified = 1;
  return rc;
}

template <class T>
int32_t ToChaRefDa::GetRun(int32_t start, int32_t count, T* values) const {
  if (!m_channel || ElementTypeGet() != TcCodeOf<T>()) return kDcBadType;
  return Typed<T>()->GetVals(start, count, values);
}

// The templates are defined in this source file, so each element type needs its instantiation here
// for callers elsewhere to link. The macro pastes text, hence T const* and not const T*: for
// ToInstDa* the second form would make the instance const instead of the pointer.
#define DC_ACCESSOR_INSTANTIATE(T)                                              \
  template int32_t ToChaRefDa::Put<T>(int32_t, T const&);                       \
  template int32_t ToChaRefDa::Get<T>(int32_t, T*) const;                       \
  template int32_t ToChaRefDa::PutRun<T>(int32_t, int32_t, T const*);           \
  template int32_t ToChaRefDa::GetRun<T>(int32_t, int32_t, T*) const;
DC_FOR_EACH_ELEMENT_TYPE(DC_ACCESSOR_INSTANTIATE)
#undef DC_ACCESSOR_INSTANTIATE

int32_t ToChaRefDa::GetVals(int32_t type, int32_t start, int32_t count, void* buffer) const {
  // An unknown type or an absent channel gives kDcOk with the buffer untouched, so kDcOk alone
  // does not prove that values were written.
  if (type < eTcByte || type > eTcRef || !m_channel) return kDcOk;
  if (type != ElementTypeGet()) return kDcBadType;
  return TcDispatch(type, kDcOk, [&](auto tag) {
    using T = typename decltype(tag)::type;
    return GetRun<T>(start, count, static_cast<T*>(buffer));
  });
}

// The buffer must hold count elements of the attribute's own type; nothing here can check that.
int32_t ToChaRefDa::SetValsUntyped(int32_t start, int32_t count, const void* buffer) {
  return TcDispatch(ElementTypeGet(), kDcBadType, [&](auto tag) {
    using T = typename decltype(tag)::type;
    return PutRun<T>(start, count, static_cast<const T*>(buffer));
  });
}

// True for arrays with an upper bound of 0 or below, the same cases in which MakeChannel picks a
// vector or block channel.
bool ToChaRefDa::Resizable() const {
  return m_channel && m_attribute->KindGet() == 1 && [this] {
    int32_t lower = 0, upper = 0;
    m_attribute->BoundsGet(&lower, &upper);
    return upper <= 0;
  }();
}

int32_t ToChaRefDa::SetLength(int32_t length) {
  if (!m_channel) return kDcOk;
  if (IsReference() && Resizable() && length >= 1) {
    // References past the new end must be released while they can still be read. Going from 5 to 2
    // releases 5, 4 and 3.
    for (int32_t p = m_channel->HighestSetGet(); p > length; --p) Release(p);
  }
  return m_channel->SetLength(length);
}

int32_t ToChaRefDa::Unset(int32_t position) {
  if (!m_channel) return kDcOk;
  if (position < 1 || position > m_channel->GetLength()) return kDcRange;
  // Comes before the channel's Unset, which gives up the pointer that Release needs.
  Release(position);
  m_modified = 1;
  return m_channel->Unset(position);
}

// Copies the value, or the unset state, to the second position. The first keeps its value, so a
// moved reference is counted for both.
int32_t ToChaRefDa::Move(int32_t from, int32_t to) {
  if (!m_channel || from == to) return kDcOk;
  if (!m_channel->IsSet(from)) return Unset(to);
  return TcDispatch(ElementTypeGet(), kDcBadType, [&](auto tag) {
    using T = typename decltype(tag)::type;
    T value{};
    int32_t rc = Get<T>(from, &value);
    return rc != kDcOk ? rc : Put<T>(to, value);
  });
}

DcText ToChaRefDa::AttributeNameGet() const { return DcWiden(m_attribute->NameGet()); }
int32_t ToChaRefDa::ElementTypeGet() const { return m_attribute->TypeGet(); }
int32_t ToChaRefDa::ArrayKindGet() const { return m_attribute->KindGet(); }
ToAttrExtensionDa* ToChaRefDa::FormatObjectGet() const { return m_attribute->FormatObjectGet(); }

int32_t ToChaRefDa::SetFlag(int32_t element, int32_t flag) {
  if (element != 0 || flag > 15) return 1;
  // Flags count from 1: flag 3 sets bit 2, the value 4. A flag below 1 changes nothing and still
  // gives kDcOk.
  if (flag >= 1) m_flags = static_cast<uint16_t>(m_flags | (1u << (flag - 1)));
  return kDcOk;
}

int32_t ToChaRefDa::ResetFlag(int32_t element, int32_t flag) {
  if (element != 0 || flag > 15) return 1;
  if (flag >= 1) m_flags = static_cast<uint16_t>(m_flags & ~(1u << (flag - 1)));
  return kDcOk;
}

int32_t ToChaRefDa::TestFlag(int32_t element, int32_t flag) const {
  if (element != 0) return 1;
  if (flag < 1 || flag > 16) return 0;
  return (m_flags >> (flag - 1)) & 1u;
}

uint16_t ToChaRefDa::GetFlags(int32_t element) const { return element == 0 ? m_flags : 0; }

int32_t ToChaRefDa::SetFlags(int32_t element, uint16_t word) {
  if (element != 0) return 1;
  m_flags = word;
  return kDcOk;
}

int32_t ToChaRefDa::ValuesCopy(ToChaRefDa* target) const {
  if (target == nullptr || target->ElementTypeGet() != ElementTypeGet()) return kDcBadType;
  if (target == this || !m_channel || !target->m_channel) return kDcOk;
  int32_t length = LengthGet();
  // A target that can be resized takes the source's length first; one that cannot keeps its own.
  if (target->Resizable()) target->SetLength(length);
  int32_t positions = target->LengthGet();
  // Runs over the longer of the two. From 2 values to a fixed 3, position 3 is unset; from 5 to a
  // fixed 3, a set position 4 still goes to Put, whose error ends the copy. Positions written
  // before an error stay written.
  for (int32_t p = 1; p <= std::max(positions, length); ++p) {
    int32_t rc = kDcOk;
    if (m_channel->IsSet(p)) {
      rc = TcDispatch(ElementTypeGet(), kDcBadType, [&](auto tag) {
        using T = typename decltype(tag)::type;
        T value{};
        int32_t r = Get<T>(p, &value);
        return r != kDcOk ? r : target->Put<T>(p, value);
      });
    } else if (p <= positions) {
      rc = target->Unset(p);
    }
    if (rc != kDcOk) return rc;
  }
  return kDcOk;
}
