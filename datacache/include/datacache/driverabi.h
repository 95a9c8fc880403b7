// The functions a driver library exports, with the platform's calling
// convention for exported functions. An instance driver library exports
// "IndDriverInit" and the Ind functions; texts are wide strings passed by
// pointer, errors come back in the error record passed last, and every id
// a library hands out is an object of exrecords.h that the cache releases.
#pragma once

#include <windows.h>

#include <cstdint>

#include "datacache/exrecords.h"

// The library's object for one driver interface.
typedef intptr_t ToDriverObjectDa;

extern "C" {
// Initialization entry: module handle (0 on de-initialization), mode 0
// initialize or 1 de-initialize, error record.
typedef void(WINAPI* ToDriverInitFn)(void* moduleHandle, int32_t mode, ToDriverErrorDa* error);

// drv is a pointer here because the library writes its new object through it. The later Ind types
// take that object by value, so this call has to come before them. Parameter lists must match the
// library exactly: 32-bit WINAPI functions remove their own arguments, and a wrong count leaves
// the stack damaged.
typedef void(WINAPI* IndCreateDriverObjectFn)(ToDriverObjectDa* drv, ToDriverErrorDa* err);
typedef void(WINAPI* IndDeleteDriverObjectFn)(ToDriverObjectDa drv, ToDriverErrorDa* err);
typedef void(WINAPI* IndDetermineFlagsFn)(ToDriverObjectDa drv, int32_t* flags, int32_t number, ToDriverErrorDa* err);
// With a single pointer the records have to lie side by side, so library and cache must agree on
// the size and layout of ToAttrValuesDa. IndCreateInstanceFn takes an array of pointers instead.
typedef void(WINAPI* IndSetDefaultsFn)(ToDriverObjectDa drv, ToAttrValuesDa* records, int32_t number,
                                       ToDriverErrorDa* err);
// Texts cross as std::u16string objects, not as characters, so a library needs a standard library
// and build settings with the same string layout. A bare pointer carries no length; count is what
// bounds ids.
typedef void(WINAPI* IndGetInstanceFn)(ToDriverObjectDa drv, const std::u16string* entityName,
                                       const std::u16string* query, int32_t a, int32_t maximum, int32_t b,
                                       DataCache::ToInstExIdDa** ids, int32_t* count, ToDriverErrorDa* err);
typedef void(WINAPI* IndCountInstancesFn)(ToDriverObjectDa drv, const std::u16string* entityName,
                                          const std::u16string* query, DataCache::ToInstExIdDa** ids, int32_t* count,
                                          ToDriverErrorDa* err);
// name comes before entityName and both have the same type, so swapping them compiles without a
// warning.
typedef void(WINAPI* IndCreateInstanceFn)(ToDriverObjectDa drv, DataCache::ToInstExIdDa** newId,
                                          const std::u16string* name, const std::u16string* entityName,
                                          int32_t recordCount, ToAttrValuesDa** records, ToDriverErrorDa* err);
typedef void(WINAPI* IndIdFn)(ToDriverObjectDa drv, DataCache::ToInstExIdDa* id, ToDriverErrorDa* err);
typedef void(WINAPI* IndPlainFn)(ToDriverObjectDa drv, ToDriverErrorDa* err);
typedef void(WINAPI* IndValuesFn)(ToDriverObjectDa drv, DataCache::ToInstExIdDa* id, ToAttrValuesDa* record,
                                  ToDriverErrorDa* err);
typedef void(WINAPI* IndCountValuesFn)(ToDriverObjectDa drv, DataCache::ToInstExIdDa* id, const std::u16string* name,
                                       int32_t* count, ToDriverErrorDa* err);
typedef void(WINAPI* IndSetChannelLengthFn)(ToDriverObjectDa drv, DataCache::ToInstExIdDa* id,
                                            const std::u16string* name, int32_t length, ToDriverErrorDa* err);
// The range is a start and a number of values, not an end: first 5 with count 3 ends at 7.
typedef void(WINAPI* IndChannelRangeFn)(ToDriverObjectDa drv, DataCache::ToInstExIdDa* id, const std::u16string* name,
                                        int32_t first, int32_t count, ToDriverErrorDa* err);
// The only type here with a return value and no error record, so an error record left from an
// earlier call says nothing about this one.
typedef int32_t(WINAPI* IndRefreshFn)(ToDriverObjectDa drv);
// The key has 32 bits on every platform while a pointer may have 64, so an address cannot serve as
// a key in a 64-bit library. IndByKeyFn takes the key back and hands out an id.
typedef void(WINAPI* IndGetKeyFn)(ToDriverObjectDa drv, DataCache::ToInstExIdDa* id, uint32_t* key,
                                  ToDriverErrorDa* err);
typedef void(WINAPI* IndByKeyFn)(ToDriverObjectDa drv, uint32_t key, DataCache::ToInstExIdDa** id,
                                 ToDriverErrorDa* err);
typedef void(WINAPI* IndValueFn)(ToDriverObjectDa drv, int32_t value, ToDriverErrorDa* err);
typedef void(WINAPI* IndLoadModelFn)(ToDriverObjectDa drv, std::u16string** text, int32_t value,
                                     ToDriverErrorDa* err);
// void* drops the type, so the receiver must cast root back to exactly the pointer type it was
// converted from; a base or derived type may need a different address.
typedef void(WINAPI* IndSaveModelFn)(ToDriverObjectDa drv, void* root, int32_t value, ToDriverErrorDa* err);

// A workspace driver library exports "CWSDriverInit" and the CWS
// functions, several of which take an operation code first; it is handed
// the cache's own objects (bridge, entity, filter, instance, root).
typedef void(WINAPI* CwsDriverInterfaceFn)(int32_t op, void* bridge, ToDriverObjectDa* drv, ToDriverErrorDa* err);
typedef void(WINAPI* CwsValueFn)(ToDriverObjectDa drv, int32_t value, ToDriverErrorDa* err);
// op stands before drv. In a 32-bit build both are 32-bit integers, so exchanging them goes
// unnoticed by the compiler.
typedef void(WINAPI* CwsModelFn)(int32_t op, ToDriverObjectDa drv, void* root, int32_t value, ToDriverErrorDa* err);
typedef void(WINAPI* CwsInstancesCountFn)(ToDriverObjectDa drv, const std::u16string* entityName, const void* filter,
                                          DataCache::ToInstExIdDa** ids, int32_t* count, ToDriverErrorDa* err);
typedef void(WINAPI* CwsInstanceCreateFn)(ToDriverObjectDa drv, void* instance, DataCache::ToInstExIdDa** newId,
                                          int32_t pairs, const std::u16string* list, ToDriverErrorDa* err);
// target accepts any object pointer, even an id, without a compiler error; only source is checked
// to be an id.
typedef void(WINAPI* CwsInstanceCopyFn)(int32_t op, ToDriverObjectDa drv, void* target, DataCache::ToInstExIdDa* source,
                                        int32_t pairs, const std::u16string* list, ToDriverErrorDa* err);
typedef void(WINAPI* CwsIdOpFn)(int32_t op, ToDriverObjectDa drv, DataCache::ToInstExIdDa* id, ToDriverErrorDa* err);
// Takes the entity object where IndGetInstanceFn takes its name, and a filter object instead of a
// query text.
typedef void(WINAPI* CwsInstancesGetFn)(ToDriverObjectDa drv, void* entity, const void* filter, int32_t a,
                                        int32_t maximum, int32_t b, DataCache::ToInstExIdDa** ids, int32_t* count,
                                        ToDriverErrorDa* err);
typedef void(WINAPI* CwsValuesFn)(int32_t op, ToDriverObjectDa drv, DataCache::ToInstExIdDa* id,
                                  ToAttrValuesDa* record, ToDriverErrorDa* err);
// value is a pointer whatever op says, so even a length that is passed in needs a variable to
// point at, unlike in IndSetChannelLengthFn.
typedef void(WINAPI* CwsCountLengthFn)(int32_t op, ToDriverObjectDa drv, DataCache::ToInstExIdDa* id,
                                       const std::u16string* name, int32_t* value, ToDriverErrorDa* err);
typedef void(WINAPI* CwsChannelFn)(int32_t op, ToDriverObjectDa drv, DataCache::ToInstExIdDa* id,
                                   const std::u16string* name, int32_t first, int32_t count, ToDriverErrorDa* err);
typedef void(WINAPI* CwsFlagsFn)(int32_t op, ToDriverObjectDa drv, int32_t* flags, int32_t number,
                                 ToDriverErrorDa* err);
}
