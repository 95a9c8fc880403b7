// A name with one value of a tagged type (codes 1 to 8 of the element
// types, 10 for an opaque 32-bit handle). Items are held by pointer and not
// copied.
#pragma once

#include <cstdint>

#include "datacache/dctext.h"
#include "datacache/timeda.h"
#include "datacache/valuetype.h"

class ToNamedValueDa {
 public:
  static constexpr int32_t kHandle = 10;

  ToNamedValueDa();
  explicit ToNamedValueDa(const DcText& name);
  ToNamedValueDa(const DcText& name, int32_t type);
  ~ToNamedValueDa();
  ToNamedValueDa(const ToNamedValueDa&) = delete;
  ToNamedValueDa& operator=(const ToNamedValueDa&) = delete;

  void ValueSet(const DcText& name, int32_t type);
  DcText NameGet() const { return m_name; }
  int32_t TypeGet() const { return m_type; }

  uint8_t GetByte() const;
  int16_t GetShort() const;
  int32_t GetLong() const;
  int64_t GetLongLong() const;
  float GetFloat() const;
  double GetDouble() const;
  DataCache::ToTimeDa GetTime() const;
  DcText GetString() const;
  uint32_t GetHandle() const;

  void SetByte(uint8_t v);
  void SetShort(int16_t v);
  void SetLong(int32_t v);
  void SetLongLong(int64_t v);
  void SetFloat(float v);
  void SetDouble(double v);
  void SetTime(const DataCache::ToTimeDa& v);
  void SetString(const DcText& v);
  void SetHandle(uint32_t v);

  // Frees an owned time or text; type and value member stay as they are
  // until the caller overwrites both.
  void Clear();

 private:
  DcText m_name;
  int32_t m_type = 0;
  union {
    uint8_t b;
    int16_t s;
    int32_t l;
    int64_t ll;
    float f;
    double d;
    DataCache::ToTimeDa* t;
    DcText* text;
    uint32_t h;
  } m_value{};
};
