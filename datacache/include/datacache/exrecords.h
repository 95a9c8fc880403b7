// The records that cross the boundary between the data cache and a driver
// library that keeps external instances: the external instance id, a typed
// block of values, a block with its attribute name and index range, and the
// error record. A driver library includes this header only: both sides use
// these inline definitions and one heap, so either side may release what
// the other made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "datacache/timeda.h"

class ToEntityDa;

namespace DataCache {

// The driver library's id of one external instance.
class ToInstExIdDa {
 public:
  ToInstExIdDa(const std::u16string& name, uint32_t key, const std::u16string& entityName, int32_t* error)
      : m_name(name), m_entityName(entityName), m_key(key) {
    if (error != nullptr) *error = 0;
  }
  // A new id, or null (error 81 when memory runs out).
  static ToInstExIdDa* IdCreate(const std::u16string& name, uint32_t key, const std::u16string& entityName,
                                int32_t* error) {
    int32_t rc = 0;
    ToInstExIdDa* id = new (std::nothrow) ToInstExIdDa(name, key, entityName, &rc);
    if (id == nullptr) rc = 81;
    if (rc != 0) {
      delete id;
      id = nullptr;
    }
    if (error != nullptr) *error = rc;
    return id;
  }
  static void IdDelete(ToInstExIdDa* id) { delete id; }

  std::u16string NameGet() const { return m_name; }
  void NameSet(const std::u16string& name) { m_name = name; }
  uint32_t KeyGet() const { return m_key; }
  std::u16string EntityNameGet() const { return m_entityName; }
  ToEntityDa* EntityGet() const { return m_entity; }
  void EntitySet(ToEntityDa* entity) { m_entity = entity; }
  bool operator==(const ToInstExIdDa& other) const {
    return m_key == other.m_key && m_entityName == other.m_entityName &&
           (m_entity == nullptr || other.m_entity == nullptr || m_entity == other.m_entity);
  }

 private:
  std::u16string m_name;
  std::u16string m_entityName;
  uint32_t m_key;
  ToEntityDa* m_entity = nullptr;
};

}  // namespace DataCache

// Element arrays of a value block. Times and texts are counted object
// arrays: the element count stands in the 32-bit word just before the
// first element, and every element is constructed and destroyed.
namespace ToValueArrays {

constexpr size_t kHeader = alignof(std::max_align_t) > 8 ? alignof(std::max_align_t) : 8;

inline size_t ElementSize(int32_t type) {
  switch (type) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    case 5: return 4;
    case 6: return 8;
    case 7: return sizeof(DataCache::ToTimeDa);
    case 8: return sizeof(std::u16string);
    case 9: return sizeof(void*);
    default: return 0;
  }
}

template <typename T>
T* CountedAllocate(int32_t count) {
  if (count <= 0 || static_cast<size_t>(count) > (SIZE_MAX - kHeader) / sizeof(T)) return nullptr;
  char* raw = static_cast<char*>(::operator new(kHeader + sizeof(T) * static_cast<size_t>(count), std::nothrow));
  if (raw == nullptr) return nullptr;
  int32_t n = count;
  std::memcpy(raw + kHeader - sizeof(int32_t), &n, sizeof n);
  T* first = reinterpret_cast<T*>(raw + kHeader);
  for (int32_t i = 0; i < count; ++i) new (first + i) T();
  return first;
}

template <typename T>
void CountedRelease(T* first) {
  if (first == nullptr) return;
  char* raw = reinterpret_cast<char*>(first) - kHeader;
  int32_t n = 0;
  std::memcpy(&n, raw + kHeader - sizeof(int32_t), sizeof n);
  for (int32_t i = 0; i < n; ++i) first[i].~T();
  ::operator delete(raw);
}

// An array of count elements of the type, constructed (numbers zeroed);
// null for a count of 0 or less, another type or when memory runs out.
inline void* Allocate(int32_t type, int32_t count) {
  if (count <= 0) return nullptr;
  if (type == 7) return CountedAllocate<DataCache::ToTimeDa>(count);
  if (type == 8) return CountedAllocate<std::u16string>(count);
  size_t size = ElementSize(type);
  if (size == 0 || static_cast<size_t>(count) > SIZE_MAX / size) return nullptr;
  return new (std::nothrow) char[size * static_cast<size_t>(count)]();
}

inline void Release(int32_t type, void* data) {
  if (data == nullptr) return;
  if (type == 7) CountedRelease(static_cast<DataCache::ToTimeDa*>(data));
  else if (type == 8) CountedRelease(static_cast<std::u16string*>(data));
  else delete[] static_cast<char*>(data);
}

}  // namespace ToValueArrays

// A typed block of values.
class ToValueBlockDa {
 public:
  static constexpr uint32_t kFillPending = 1;
  static constexpr uint32_t kNotOwned = 2;

  ToValueBlockDa() = default;
  ToValueBlockDa(const ToValueBlockDa& other) { SetTyped(other.m_type, other.m_data, other.m_count); }
  ToValueBlockDa(int32_t type, int32_t count, void* data, int32_t adopt) {
    if (adopt == 1) {
      if (count > 0) m_data = data;
      m_type = type;
      m_count = count;
    } else {
      SetTyped(type, data, count);
    }
  }
  ToValueBlockDa& operator=(const ToValueBlockDa& other) {
    if (&other == this || (m_flags & kFillPending) != 0) return *this;
    SetTyped(other.m_type, other.m_data, other.m_count);
    return *this;
  }
  ~ToValueBlockDa() { Clear(); }

  void Clear() {
    if ((m_flags & kNotOwned) != 0) m_flags &= ~kNotOwned;
    else ToValueArrays::Release(m_type, m_data);
    m_data = nullptr;
    m_type = 0;
    m_count = 0;
  }
  int32_t TypeGet() const { return Pending() ? 0 : m_type; }
  int32_t CountGet() const { return Pending() ? 0 : m_count; }
  void* DataGet() const { return Pending() ? nullptr : m_data; }
  uint32_t FlagsGet() const { return m_flags; }

  // A deep copy of count elements of the type (1 to 9; others do nothing).
  void SetTyped(int32_t type, const void* data, int32_t count) {
    if (type < 1 || type > 9 || Pending()) return;
    Clear();
    if (count > 0) {
      if (data == nullptr) return;
      void* array = ToValueArrays::Allocate(type, count);
      if (array == nullptr) return;
      if (type == 7) {
        for (int32_t i = 0; i < count; ++i) {
          static_cast<DataCache::ToTimeDa*>(array)[i] = static_cast<const DataCache::ToTimeDa*>(data)[i];
        }
      } else if (type == 8) {
        for (int32_t i = 0; i < count; ++i) {
          static_cast<std::u16string*>(array)[i] = static_cast<const std::u16string*>(data)[i];
        }
      } else {
        std::memcpy(array, data, ToValueArrays::ElementSize(type) * static_cast<size_t>(count));
      }
      m_data = array;
    }
    m_type = type;
    m_count = count;
  }
  void Set(const uint8_t* data, int32_t count) { SetTyped(1, data, count); }
  void Set(const int16_t* data, int32_t count) { SetTyped(2, data, count); }
  void Set(const int32_t* data, int32_t count) { SetTyped(3, data, count); }
  void Set(const int64_t* data, int32_t count) { SetTyped(4, data, count); }
  void Set(const float* data, int32_t count) { SetTyped(5, data, count); }
  void Set(const double* data, int32_t count) { SetTyped(6, data, count); }
  void Set(const DataCache::ToTimeDa* data, int32_t count) { SetTyped(7, data, count); }
  void Set(const std::u16string* data, int32_t count) { SetTyped(8, data, count); }
  void Set(DataCache::ToInstExIdDa* const* data, int32_t count) { SetTyped(9, data, count); }
  template <typename T>
  void Set(int32_t count, const T* data) {
    Set(data, count);
  }
  template <typename T>
  ToValueBlockDa& Set(const T* one) {
    Set(one, 1);
    return *this;
  }

  // An array for somebody else to fill; null (block unchanged) while a fill
  // is pending, for a count of 0 or less, for texts, or without memory.
  void* FillAllocate(int32_t type, int32_t count) {
    if (Pending() || count <= 0 || type == 8) return nullptr;
    void* array = ToValueArrays::Allocate(type, count);
    if (array == nullptr) return nullptr;
    Clear();
    m_flags |= kFillPending;
    m_data = array;
    m_type = type;
    m_count = count;
    return array;
  }
  void FillFinish(int32_t filled) {
    if (!Pending()) return;
    if (filled < m_count) m_count = filled;
    m_flags &= ~kFillPending;
  }
  void FillAbandon() {
    if (!Pending()) return;
    m_flags &= ~kFillPending;
    Clear();
  }
  // Refers to the caller's array without copying; the block never releases
  // it.
  bool Attach(int32_t type, int32_t count, void* data) {
    if (Pending()) return false;
    Clear();
    m_flags |= kNotOwned;
    m_data = data;
    m_type = type;
    m_count = count;
    return true;
  }
  // The caller takes the array over.
  bool Detach() {
    if (m_flags != 0) return false;
    m_flags |= kNotOwned;
    return true;
  }

  // The first element as text.
  std::u16string ValueText() const;

 private:
  bool Pending() const { return (m_flags & kFillPending) != 0; }

  void* m_data = nullptr;
  uint32_t m_flags = 0;
  int32_t m_type = 0;
  int32_t m_count = 0;
};

// A value block with the attribute and the index range it belongs to.
class ToAttrValuesDa {
 public:
  ToAttrValuesDa() = default;
  ToAttrValuesDa(const std::u16string& name, int32_t first, int32_t count) : m_first(first), m_count(count), m_name(name) {}
  ToAttrValuesDa(const ToAttrValuesDa& other) = default;
  ToAttrValuesDa& operator=(const ToAttrValuesDa& other) {
    if (&other == this) return *this;
    values = other.values;
    m_first = other.m_first;
    m_count = other.m_count;
    m_name = other.m_name;
    return *this;
  }
  ~ToAttrValuesDa() = default;

  std::u16string NameGet() const { return m_name; }
  int32_t FirstGet() const { return m_first; }
  int32_t CountGet() const { return m_count; }

  ToValueBlockDa values;

 private:
  int32_t m_first = 0;
  int32_t m_count = 0;
  std::u16string m_name;
};

// The error record exchanged with driver libraries.
class ToDriverErrorDa {
 public:
  void CodeSet(int32_t code) { m_code = code; }
  int32_t CodeGet() const { return m_code; }
  void Set(int32_t code, const std::u16string& text) {
    m_code = code;
    m_text = text;
  }
  void TextSet(const std::u16string& text) { m_text = text; }
  void TextAppend(const std::u16string& text) { m_text += text; }
  void TextEmpty() { m_text.clear(); }
  std::u16string TextGet() const { return m_text; }
  void Reset() {
    m_code = 0;
    m_text.clear();
  }

 private:
  int32_t m_code = 0;
  std::u16string m_text;
};

// The first element of a block as text: integers in decimal, floats as
// "%g", a time as its 23-character date text, a text itself; nothing for
// references and empty blocks.
inline std::u16string ToValueBlockDa::ValueText() const {
  const void* d = DataGet();
  if (d == nullptr || CountGet() <= 0) return {};
  char buf[64] = {};
  switch (TypeGet()) {
    case 1: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(*static_cast<const uint8_t*>(d))); break;
    case 2: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(*static_cast<const int16_t*>(d))); break;
    case 3: std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(*static_cast<const int32_t*>(d))); break;
    case 4: std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*static_cast<const int64_t*>(d))); break;
    case 5: std::snprintf(buf, sizeof buf, "%g", static_cast<double>(*static_cast<const float*>(d))); break;
    case 6: std::snprintf(buf, sizeof buf, "%g", *static_cast<const double*>(d)); break;
    case 7: {
      // YYYYMMDDhhmmss and nine fraction digits.
      DataCache::ToTimePartsDa t = static_cast<const DataCache::ToTimeDa*>(d)->PartsGet();
      std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d%03d%03d", t.year, t.month, t.day, t.hour, t.minute,
                    t.second, t.millisecond, t.microsecond, t.nanosecond);
      break;
    }
    case 8: return *static_cast<const std::u16string*>(d);
    default: return {};
  }
  std::u16string out;
  for (const char* p = buf; *p != 0; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}
