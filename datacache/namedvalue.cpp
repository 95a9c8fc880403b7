/*
 * Holds one named value whose kind can change: m_type says which member of m_value is valid. Only
 * the text and time kinds own a heap object, and Clear is the one place that frees it. Each setter
 * therefore calls Clear before it writes m_value, and sets m_type last. The getters convert
 * nothing: asked for another kind than the stored one, they return zero, an empty text or a zero
 * time.
 */
#include "datacache/namedvalue.h"

#include <memory>

ToNamedValueDa::ToNamedValueDa() { ValueSet(DcText(), 0); }
ToNamedValueDa::ToNamedValueDa(const DcText& name) { ValueSet(name, 0); }
ToNamedValueDa::ToNamedValueDa(const DcText& name, int32_t type) { ValueSet(name, type); }
ToNamedValueDa::~ToNamedValueDa() { Clear(); }

// The constructors come through here as well, and Clear reads m_type, so m_type must hold a kind
// without a heap object before a constructor body runs.
void ToNamedValueDa::ValueSet(const DcText& name, int32_t type) {
  m_name = name;
  // The previous value is given up first, so that no owned object leaks.
  Clear();
  // Stays 0 until the new value exists: if an allocation below throws, the destructor finds no
  // owned object to free.
  m_type = 0;
  switch (type) {
    case eTcByte: m_value.b = 0; break;
    case eTcShort: m_value.s = 0; break;
    case eTcLong: m_value.l = 0; break;
    case eTcInt64: m_value.ll = 0; break;
    case eTcFloat: m_value.f = 0; break;
    case eTcDouble: m_value.d = 0; break;
    case eTcTime: m_value.t = new DataCache::ToTimeDa(0.0, 0.0); break;
    case eTcText: m_value.text = new DcText(); break;
    case kHandle: m_value.h = 0; break;
    // An unknown type is still stored in m_type, but no value goes with it and every getter
    // answers its default.
    default: break;
  }
  m_type = type;
}

// Number and handle kinds keep both type and value here; only owned objects are released.
void ToNamedValueDa::Clear() {
  if (m_type == eTcText) delete m_value.text;
  if (m_type == eTcTime) delete m_value.t;
  // The type no longer owns anything, so a second Clear frees nothing.
  if (m_type == eTcText || m_type == eTcTime) m_type = 0;
}

uint8_t ToNamedValueDa::GetByte() const { return m_type == eTcByte ? m_value.b : 0; }
int16_t ToNamedValueDa::GetShort() const { return m_type == eTcShort ? m_value.s : 0; }
int32_t ToNamedValueDa::GetLong() const { return m_type == eTcLong ? m_value.l : 0; }
int64_t ToNamedValueDa::GetLongLong() const { return m_type == eTcInt64 ? m_value.ll : 0; }
float ToNamedValueDa::GetFloat() const { return m_type == eTcFloat ? m_value.f : 0.0f; }
double ToNamedValueDa::GetDouble() const { return m_type == eTcDouble ? m_value.d : 0.0; }
DataCache::ToTimeDa ToNamedValueDa::GetTime() const {
  return m_type == eTcTime ? *m_value.t : DataCache::ToTimeDa(0.0, 0.0);
}
DcText ToNamedValueDa::GetString() const { return m_type == eTcText ? *m_value.text : DcText(); }
uint32_t ToNamedValueDa::GetHandle() const { return m_type == kHandle ? m_value.h : 0; }

void ToNamedValueDa::SetByte(uint8_t v) { Clear(); m_value.b = v; m_type = eTcByte; }
void ToNamedValueDa::SetShort(int16_t v) { Clear(); m_value.s = v; m_type = eTcShort; }
void ToNamedValueDa::SetLong(int32_t v) { Clear(); m_value.l = v; m_type = eTcLong; }
void ToNamedValueDa::SetLongLong(int64_t v) { Clear(); m_value.ll = v; m_type = eTcInt64; }
void ToNamedValueDa::SetFloat(float v) { Clear(); m_value.f = v; m_type = eTcFloat; }
void ToNamedValueDa::SetDouble(double v) { Clear(); m_value.d = v; m_type = eTcDouble; }
void ToNamedValueDa::SetHandle(uint32_t v) { Clear(); m_value.h = v; m_type = kHandle; }

void ToNamedValueDa::SetTime(const DataCache::ToTimeDa& v) {
  auto copy = std::make_unique<DataCache::ToTimeDa>(v);  // made before the old value goes
  Clear();
  m_value.t = copy.release();
  m_type = eTcTime;
}

void ToNamedValueDa::SetString(const DcText& v) {
  // If this copy throws, the old text is still in place.
  auto copy = std::make_unique<DcText>(v);
  Clear();
  m_value.text = copy.release();
  m_type = eTcText;
}
