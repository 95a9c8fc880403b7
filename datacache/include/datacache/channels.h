// Value arrays: one typed, 1-based array per attribute of an instance, each
// position marked when a value was written there. Four storage kinds:
// ToChaOneDa (one value), ToChaFixDa (fixed length), ToChaVecDa (contiguous,
// grows and shrinks) and ToChaBlockDa (segmented, growth never moves an
// element). Storage follows the positions written, not the length: a long
// fixed or resized array costs nothing until its positions are written.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "datacache/valuetype.h"

// What every value array answers without knowing its element type.
class ToChaBaseDa {
 public:
  virtual ~ToChaBaseDa() = default;
  virtual int32_t GetValCount() const = 0;  // positions that hold a value
  virtual int32_t GetLength() const = 0;    // positions
  virtual int32_t SetLength(int32_t length) = 0;
  virtual bool IsSet(int32_t index) const = 0;
  // Takes the value from one position (it then holds none); 0 or 14.
  virtual int32_t Unset(int32_t index) = 0;
  // The highest position that holds a value, 0 when none does.
  virtual int32_t HighestSetGet() const = 0;
};

template <class T>
class ToChaAbsDa : public ToChaBaseDa {
 public:
  virtual int32_t SetVal(int32_t index, const T& value) = 0;
  virtual int32_t GetVal(int32_t index, T* out) const = 0;
  virtual int32_t SetVals(int32_t start, int32_t count, const T* values) = 0;
  virtual int32_t GetVals(int32_t start, int32_t count, T* out) const = 0;
};

template <class T>
class ToChaOneDa final : public ToChaAbsDa<T> {
 public:
  ToChaOneDa() = default;
  int32_t GetValCount() const override { return m_set ? 1 : 0; }
  int32_t GetLength() const override { return 1; }
  int32_t SetLength(int32_t) override { return kDcBadKind; }
  bool IsSet(int32_t index) const override { return index == 1 && m_set != 0; }
  int32_t Unset(int32_t index) override {
    if (index != 1) return kDcRange;
    m_value = T{};
    m_set = 0;
    return kDcOk;
  }
  int32_t HighestSetGet() const override { return m_set ? 1 : 0; }
  int32_t SetVal(int32_t index, const T& value) override {
    if (index != 1) return kDcRange;
    m_value = value;
    m_set = 1;
    return kDcOk;
  }
  int32_t GetVal(int32_t index, T* out) const override {
    if (index != 1) return kDcRange;
    if (!m_set) return kDcNoValue;
    *out = m_value;
    return kDcOk;
  }
  int32_t SetVals(int32_t start, int32_t count, const T* values) override {
    if (start != 1 || count != 1) return kDcRange;
    return SetVal(1, values[0]);
  }
  int32_t GetVals(int32_t start, int32_t count, T* out) const override {
    if (start != 1 || count != 1) return kDcRange;
    return GetVal(1, out);
  }

 private:
  T m_value{};
  uint16_t m_set = 0;
};

// The common body of the fixed, contiguous and segmented kinds: a logical
// length and the storage of the positions written so far.
template <class T, class Store, bool kGrows>
class ToChaSeqDa : public ToChaAbsDa<T> {
 public:
  explicit ToChaSeqDa(int32_t length) : m_length(length < 0 ? 0 : length) {}

  int32_t GetValCount() const override { return m_count; }
  int32_t GetLength() const override { return m_length; }
  int32_t SetLength(int32_t length) override {
    if (!kGrows) return kDcBadKind;
    if (length < 1) return kDcRange;
    if (length == m_length) return kDcOk;
    if (static_cast<size_t>(length) < m_values.size()) {
      for (size_t i = static_cast<size_t>(length); i < m_values.size(); ++i) {
        if (m_set[i]) --m_count;
      }
      m_values.resize(static_cast<size_t>(length));
      m_set.resize(static_cast<size_t>(length));
    }
    m_length = length;
    return kDcOk;
  }
  bool IsSet(int32_t index) const override {
    return index >= 1 && static_cast<size_t>(index) <= m_set.size() && m_set[static_cast<size_t>(index - 1)];
  }
  int32_t Unset(int32_t index) override {
    if (index < 1 || index > m_length) return kDcRange;
    size_t at = static_cast<size_t>(index - 1);
    if (at < m_set.size() && m_set[at]) {
      m_set[at] = false;
      m_values[at] = T{};
      --m_count;
    }
    return kDcOk;
  }
  int32_t HighestSetGet() const override {
    for (size_t i = m_set.size(); i > 0; --i) {
      if (m_set[i - 1]) return static_cast<int32_t>(i);
    }
    return 0;
  }
  int32_t SetVal(int32_t index, const T& value) override {
    if (index < 1) return kDcRange;
    if (index > m_length) {
      if (!kGrows) return kDcRange;
    }
    if (int32_t rc = Reserve(index); rc != kDcOk) return rc;
    if (index > m_length) m_length = index;
    Store1(static_cast<size_t>(index - 1), value);
    return kDcOk;
  }
  int32_t GetVal(int32_t index, T* out) const override {
    if (index < 1 || index > m_length) return kDcRange;
    size_t at = static_cast<size_t>(index - 1);
    if (at >= m_set.size() || !m_set[at]) return kDcNoValue;
    *out = m_values[at];
    return kDcOk;
  }
  int32_t SetVals(int32_t start, int32_t count, const T* values) override {
    if (start < 1) return kDcRange;
    int64_t end = static_cast<int64_t>(start) + count - 1;
    if (end > std::numeric_limits<int32_t>::max()) return kDcRange;
    if (end > m_length) {
      if (!kGrows) return kDcRange;
    }
    if (count < 1) {
      if (end > m_length) m_length = static_cast<int32_t>(end);
      return kDcOk;
    }
    if (int32_t rc = Reserve(static_cast<int32_t>(end)); rc != kDcOk) return rc;
    if (end > m_length) m_length = static_cast<int32_t>(end);
    for (int32_t i = 0; i < count; ++i) Store1(static_cast<size_t>(start - 1 + i), values[i]);
    return kDcOk;
  }
  int32_t GetVals(int32_t start, int32_t count, T* out) const override {
    if (start < 1) return kDcRange;
    int64_t end = static_cast<int64_t>(start) + count - 1;
    if (end > m_length) return kDcRange;
    for (int32_t i = 0; i < count; ++i) {
      size_t at = static_cast<size_t>(start - 1 + i);
      if (at >= m_set.size() || !m_set[at]) return kDcNoValue;
      out[i] = m_values[at];
    }
    return kDcOk;
  }

 private:
  // Storage up to position `index`; 81 when memory runs out.
  int32_t Reserve(int32_t index) {
    if (static_cast<size_t>(index) <= m_values.size()) return kDcOk;
    try {
      m_values.resize(static_cast<size_t>(index));
      m_set.resize(static_cast<size_t>(index), false);
    } catch (const std::bad_alloc&) {
      m_values.resize(m_set.size());
      return kDcNoMemory;
    } catch (const std::length_error&) {
      m_values.resize(m_set.size());
      return kDcNoMemory;
    }
    return kDcOk;
  }
  void Store1(size_t at, const T& value) {
    m_values[at] = value;
    if (!m_set[at]) {
      m_set[at] = true;
      ++m_count;
    }
  }

  int32_t m_length;
  int32_t m_count = 0;
  Store m_values;
  std::vector<bool> m_set;
};

template <class T>
class ToChaFixDa final : public ToChaSeqDa<T, std::vector<T>, false> {
 public:
  explicit ToChaFixDa(int32_t length) : ToChaSeqDa<T, std::vector<T>, false>(length) {}
};

template <class T>
class ToChaVecDa final : public ToChaSeqDa<T, std::vector<T>, true> {
 public:
  explicit ToChaVecDa(int32_t length) : ToChaSeqDa<T, std::vector<T>, true>(length < 1 ? 1 : length) {}
};

template <class T>
class ToChaBlockDa final : public ToChaSeqDa<T, std::deque<T>, true> {
 public:
  explicit ToChaBlockDa(int32_t length) : ToChaSeqDa<T, std::deque<T>, true>(length < 1 ? 1 : length) {}
};
