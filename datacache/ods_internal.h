// Small value helpers shared by the ODS model and the ATF reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datacache/dctext.h"
#include "datacache/inst.h"

namespace ods {

// The text at a position, or false when it cannot be read.
inline bool TextGet(ToInstDa* instance, const char* attribute, int32_t position, DcText* out) {
  return instance != nullptr && instance->GetVal(attribute, out, position, 1) == kDcOk;
}
inline DcText Text(ToInstDa* instance, const char* attribute, int32_t position = 1) {
  DcText t;
  TextGet(instance, attribute, position, &t);
  return t;
}
inline int32_t TextSet(ToInstDa* instance, const char* attribute, int32_t position, const DcText& value) {
  return instance->SetVal(attribute, value, position, 1);
}
inline int32_t Length(ToInstDa* instance, const char* attribute) {
  return instance == nullptr ? 0 : instance->ChannelLengthGet(DcWiden(attribute));
}
// The references of a list; empty when it cannot be read.
std::vector<ToInstDa*> Refs(ToInstDa* instance, const char* attribute);
inline ToInstDa* Ref(ToInstDa* instance, const char* attribute) {
  ToInstDa* r = nullptr;
  if (instance == nullptr || instance->GetVal(attribute, &r, 1, 1) != kDcOk) return nullptr;
  return r;
}
// Appends at length + 1.
int32_t RefAppend(ToInstDa* instance, const char* attribute, ToInstDa* target);
// Begins with "ao" in any case.
inline bool IsAoName(std::u16string_view name) {
  return name.size() >= 2 && (name[0] == u'a' || name[0] == u'A') && (name[1] == u'o' || name[1] == u'O');
}
inline std::string N(const DcText& t) { return DcNarrow(t); }

}  // namespace ods
