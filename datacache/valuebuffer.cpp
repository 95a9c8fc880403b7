#include <new>

#include "datacache/database.h"
#include "datacache/elementtypes.h"
#include "datacache/instabstract.h"

int32_t ElementSizeGet(int32_t type) {
  switch (type) {
    case eTcByte: return 1;
    case eTcShort: return 2;
    case eTcLong: case eTcFloat: return 4;
    case eTcInt64: case eTcDouble: return 8;
    case eTcTime: return static_cast<int32_t>(sizeof(DataCache::ToTimeDa));
    case eTcText: return static_cast<int32_t>(sizeof(DcText));
    case eTcRef: return static_cast<int32_t>(sizeof(ToInstDa*));
    default: return 0;
  }
}

void* ValueBufferAlloc(int32_t type, int32_t count) {
  if (count < 0) return nullptr;
  try {
    return TcDispatch(type, static_cast<void*>(nullptr), [&](auto tag) -> void* {
      using T = typename decltype(tag)::type;
      return new T[static_cast<size_t>(count)]();
    });
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void ValueBufferFree(int32_t type, void*& buffer) {
  if (buffer == nullptr) return;
  TcDispatch(type, 0, [&](auto tag) {
    using T = typename decltype(tag)::type;
    delete[] static_cast<T*>(buffer);
    return 0;
  });
  buffer = nullptr;
}

void ValueBufferFillNoValue(int32_t to, int32_t from, const ToDataBaseDa* database, void* array, int32_t type) {
  if (from >= to || array == nullptr || database == nullptr || from < 0) return;
  const ToSettingsDa& s = database->SettingsGet();
  TcDispatch(type, 0, [&](auto tag) {
    using T = typename decltype(tag)::type;
    T marker{};
    if constexpr (std::is_same_v<T, uint8_t>) marker = s.bNoValueByte;
    else if constexpr (std::is_same_v<T, int16_t>) marker = s.nNoValueShort;
    else if constexpr (std::is_same_v<T, int32_t>) marker = s.lNoValueLong;
    else if constexpr (std::is_same_v<T, int64_t>) marker = s.llNoValueInt64;
    else if constexpr (std::is_same_v<T, float>) marker = s.fNoValueFloat;
    else if constexpr (std::is_same_v<T, double>) marker = s.dNoValueDouble;
    else if constexpr (std::is_same_v<T, DataCache::ToTimeDa>) marker = s.tNoValueTime;
    else if constexpr (std::is_same_v<T, DcText>) marker = s.strNoValueText;
    else marker = nullptr;
    T* values = static_cast<T*>(array);
    for (int32_t i = from; i < to; ++i) values[i] = marker;
    return 0;
  });
}
