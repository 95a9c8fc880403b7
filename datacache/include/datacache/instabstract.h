// The storage of one instance's values, behind its handle. The in-memory
// storage keeps them itself; an external storage hands every operation to a
// driver. Attribute numbers are checked by the handle before they get here.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "datacache/dctext.h"

class ToInstDa;
class ToJournalDa;
class ToChaRefDa;
class ToAttrExtensionDa;
class ToInterfaceExDa;
class ToDataBaseDa;
namespace DataCache {
class ToInstExIdDa;
}

class ToInstAbstractDa {
 public:
  virtual ~ToInstAbstractDa() = default;
  virtual int32_t CopyAttributeTo(int32_t attr, ToInstAbstractDa* target, int32_t mode) = 0;
  virtual DcText NameGet() const = 0;
  virtual void NameSet(const DcText& name) = 0;
  virtual ToAttrExtensionDa* FormatObjectGet(int32_t attr) = 0;
  virtual void AttributeTouch(int32_t attr) = 0;
  virtual int32_t ElementTypeGet(int32_t attr) const = 0;
  virtual int32_t ChannelSizeGet(int32_t attr) = 0;
  virtual int32_t ChannelLengthGet(int32_t attr) = 0;
  virtual int32_t SetChannelLength(int32_t attr, int32_t length, int32_t reserved) = 0;
  virtual int32_t InsertInChannel(int32_t attr, int32_t at, int32_t count) = 0;
  virtual int32_t DeleteInChannel(int32_t attr, int32_t from, int32_t count) = 0;
  virtual int32_t RemoveReference(int32_t attr, ToInstDa* target) = 0;
  virtual int32_t GetVal(int32_t attr, int32_t start, int32_t count, void* buffer, int32_t type) = 0;
  virtual int32_t SetVal(int32_t attr, int32_t start, int32_t count, const void* buffer, int32_t type) = 0;
  virtual ToChaRefDa* ChannelGet(int32_t attr) = 0;
  virtual int32_t DimensionsSet(int32_t first, int32_t second, int32_t attr) = 0;
  virtual int32_t DimensionsGet(int32_t* first, int32_t* second, int32_t attr) = 0;
  virtual int32_t SetFlag(int32_t attr, int32_t element, int32_t flag) = 0;
  virtual int32_t ResetFlag(int32_t attr, int32_t element, int32_t flag) = 0;
  virtual int32_t TestFlag(int32_t attr, int32_t element, int32_t flag, int32_t* error) = 0;
  virtual uint16_t GetFlags(int32_t attr, int32_t element, int32_t* error) = 0;
  virtual int32_t SetFlags(int32_t attr, int32_t element, uint16_t word) = 0;
  virtual int32_t FormatTextSet(const DcText& text, int32_t attr) = 0;
  virtual DcText FormatTextGet(int32_t attr) = 0;
  virtual int32_t FormatNoteSet(const DcText& text, int32_t attr) = 0;
  virtual DcText FormatNoteGet(int32_t attr) = 0;
  virtual double Minimum(int32_t attr) = 0;
  virtual double Maximum(int32_t attr) = 0;
  virtual int32_t MinMaxGet(int32_t attr, int32_t from, int32_t to, double* min, double* max) = 0;
  virtual int32_t IsModified(int32_t attr) = 0;
  virtual int32_t ModifiedReset(int32_t attr) = 0;
  virtual int32_t Release() = 0;
  // The highest position of the attribute that holds a value (appending).
  virtual int32_t LastValuePositionGet(int32_t attr) = 0;

  // Copies of this instance's values into another storage of the same or
  // an equally built entity (attributes by number). Pairs of (entity,
  // attribute) names in the blank-separated exclusion text are left out; a
  // negative pair count makes the graph copy leave references alone.
  // ValuesCopyTo copies accessor by accessor (no journal), ValuesTransferTo
  // replaces the destination's values through its journaled writes.
  int32_t ValuesCopyTo(ToInstAbstractDa* destination, int32_t pairs, const DcText& exclusion);
  int32_t ValuesTransferTo(ToInstAbstractDa* destination, int32_t pairs, const DcText& exclusion);
  // The values, then the references: each referenced instance is found in
  // the map, or by its "id" value in the target, or copied into the target
  // (recursively, entered in the map). 34 when a counterpart can be
  // neither found nor made.
  int32_t GraphCopyTo(ToInstAbstractDa* destination, ToDataBaseDa* target, int32_t pairs, const DcText& exclusion,
                      std::unordered_map<ToInstDa*, ToInstDa*>& map);
  // The values, then the references, written into the destination storage
  // of a store: each referenced instance stands there as the map's
  // counterpart or as the one ToInstDa::ExportTo makes.
  int32_t GraphTransferTo(ToInstAbstractDa* destination, ToInterfaceExDa* store, int32_t pairs,
                          const DcText& exclusion, std::unordered_map<ToInstDa*, ToInstDa*>& map);
  ToInstDa* OwnerGet() const { return pInstance; }

  DataCache::ToInstExIdDa* InstanceIdGet() const { return pInstanceId; }
  ToInterfaceExDa* InterfaceGet() const { return pInterface; }
  void BorrowedBindingSet(int32_t value) { lBorrowedBinding = value; }
  // Takes over a store binding (the id and its interface).
  void BindingSet(DataCache::ToInstExIdDa* id, ToInterfaceExDa* interface, int32_t borrowed) {
    pInstanceId = id;
    pInterface = interface;
    lBorrowedBinding = borrowed;
  }
  int32_t BorrowedBindingGet() const { return lBorrowedBinding; }

 protected:
  ToInstAbstractDa() = default;

  ToInstDa* pInstance = nullptr;
  DataCache::ToInstExIdDa* pInstanceId = nullptr;
  ToInterfaceExDa* pInterface = nullptr;
  int32_t lBorrowedBinding = 0;
};

// Temporary value buffers: count elements of a type 1 to 9 (times and texts
// constructed, numbers zeroed); null for another type, a negative count or
// when memory runs out. A count of 0 gives a valid empty buffer.
void* ValueBufferAlloc(int32_t type, int32_t count);
void ValueBufferFree(int32_t type, void*& buffer);
// Positions from to to - 1 (0-based) of the array get the no-value of the
// type.
void ValueBufferFillNoValue(int32_t to, int32_t from, const ToDataBaseDa* database, void* array, int32_t type);

// Owns one value buffer for a scope.
class ToValueBufferDa {
 public:
  ToValueBufferDa(int32_t type, int32_t count) : m_type(type), m_data(ValueBufferAlloc(type, count)) {}
  ~ToValueBufferDa() { ValueBufferFree(m_type, m_data); }
  ToValueBufferDa(const ToValueBufferDa&) = delete;
  ToValueBufferDa& operator=(const ToValueBufferDa&) = delete;
  void* Get() const { return m_data; }

 private:
  int32_t m_type;
  void* m_data;
};
