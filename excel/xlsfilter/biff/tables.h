// Item tables shared by several records' descriptions.
#pragma once

#include <biff8/record.h>

#define BIFF8_ITEMS(name, ...)                        \
  const EnumItem name##Items[] = {__VA_ARGS__};       \
  const EnumItems name = {name##Items, sizeof name##Items / sizeof name##Items[0]}
#define BIFF8_LAYOUT(name, id, root, fixedBody, fields) \
  const RecordLayout name = {id, root, fixedBody, fields, sizeof fields / sizeof fields[0]}

namespace BIFF8 {
extern const EnumItems kCodePages;
extern const EnumItems kProtection;
extern const RecordLayout kLayoutEmptyEof;
}  // namespace BIFF8
