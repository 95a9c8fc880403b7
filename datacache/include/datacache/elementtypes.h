// The C++ type of each element type code and a dispatch from a code to
// code written once for every type.
#pragma once

#include <cstdint>
#include <type_traits>

#include "datacache/dctext.h"
#include "datacache/timeda.h"
#include "datacache/valuetype.h"

class ToInstDa;

template <class T>
struct TcTag {
  using type = T;
};

template <class T>
constexpr int32_t TcCodeOf() {
  if constexpr (std::is_same_v<T, uint8_t>) return eTcByte;
  else if constexpr (std::is_same_v<T, int16_t>) return eTcShort;
  else if constexpr (std::is_same_v<T, int32_t>) return eTcLong;
  else if constexpr (std::is_same_v<T, int64_t>) return eTcInt64;
  else if constexpr (std::is_same_v<T, float>) return eTcFloat;
  else if constexpr (std::is_same_v<T, double>) return eTcDouble;
  else if constexpr (std::is_same_v<T, DataCache::ToTimeDa>) return eTcTime;
  else if constexpr (std::is_same_v<T, DcText>) return eTcText;
  else if constexpr (std::is_same_v<T, ToInstDa*>) return eTcRef;
  else return eTcNone;
}

// Calls f(TcTag<T>{}) for the type of a code 1 to 9; `otherwise` for any
// other code.
template <class R, class F>
R TcDispatch(int32_t code, R otherwise, F&& f) {
  switch (code) {
    case eTcByte: return f(TcTag<uint8_t>{});
    case eTcShort: return f(TcTag<int16_t>{});
    case eTcLong: return f(TcTag<int32_t>{});
    case eTcInt64: return f(TcTag<int64_t>{});
    case eTcFloat: return f(TcTag<float>{});
    case eTcDouble: return f(TcTag<double>{});
    case eTcTime: return f(TcTag<DataCache::ToTimeDa>{});
    case eTcText: return f(TcTag<DcText>{});
    case eTcRef: return f(TcTag<ToInstDa*>{});
    default: return otherwise;
  }
}

// Applies a macro to the nine element types.
#define DC_FOR_EACH_ELEMENT_TYPE(X) \
  X(uint8_t)                        \
  X(int16_t)                        \
  X(int32_t)                        \
  X(int64_t)                        \
  X(float)                          \
  X(double)                         \
  X(DataCache::ToTimeDa)            \
  X(DcText)                         \
  X(ToInstDa*)
