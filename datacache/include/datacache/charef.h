// The accessor of one attribute's value array in one instance: it ties the
// instance, the attribute descriptor and the array together, carries the
// attribute's modified flag and its flag word, and keeps the reference
// counts of the instances a reference array points at.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "datacache/channels.h"
#include "datacache/elementtypes.h"

class ToAttributeDa;
class ToAttrExtensionDa;
class ToInstDa;

class ToChaRefDa {
 public:
  // Makes the array the attribute's kind and bounds select; the error is 0,
  // 1 for a list of lists, 24 for another kind, 81 when memory runs out.
  ToChaRefDa(ToInstDa* owner, int32_t attribute, int32_t* error);
  ~ToChaRefDa();
  ToChaRefDa(const ToChaRefDa&) = delete;
  ToChaRefDa& operator=(const ToChaRefDa&) = delete;

#define DC_ACCESSOR_TYPED(T)                                                   \
  int32_t SetVal(int32_t position, T const& value) { return Put<T>(position, value); } \
  int32_t GetVal(int32_t position, T* value) const { return Get<T>(position, value); } \
  int32_t SetVals(int32_t type, int32_t start, int32_t count, T const* values) {      \
    (void)type;                                                                \
    return PutRun<T>(start, count, values);                                    \
  }                                                                            \
  int32_t GetVals(int32_t start, int32_t count, T* values) const { return GetRun<T>(start, count, values); }
  DC_FOR_EACH_ELEMENT_TYPE(DC_ACCESSOR_TYPED)
#undef DC_ACCESSOR_TYPED

  // Untyped forms; 0 without touching anything for codes outside 1 to 9.
  int32_t GetVals(int32_t type, int32_t start, int32_t count, void* buffer) const;
  int32_t SetValsUntyped(int32_t start, int32_t count, const void* buffer);
  int32_t SetLength(int32_t length);
  int32_t LengthGet() const { return m_channel ? m_channel->GetLength() : 0; }
  int32_t ValueCountGet() const { return m_channel ? m_channel->GetValCount() : 0; }
  int32_t HighestSetGet() const { return m_channel ? m_channel->HighestSetGet() : 0; }
  bool IsSet(int32_t position) const { return m_channel && m_channel->IsSet(position); }
  // Takes the value from a position; 0, or 14 outside the array.
  int32_t Unset(int32_t position);
  // Moves the value of one position, or its lack of one, to another.
  int32_t Move(int32_t from, int32_t to);
  bool HasChannel() const { return m_channel != nullptr; }
  // True for the arrays that can change their length.
  bool Resizable() const;

  DcText AttributeNameGet() const;
  int32_t ElementTypeGet() const;
  int32_t ArrayKindGet() const;
  ToAttrExtensionDa* FormatObjectGet() const;
  ToAttributeDa* AttributeGet() const { return m_attribute; }
  ToInstDa* OwnerGet() const { return m_instance; }
  void Touch() {}

  int32_t IsModified() const { return m_modified != 0 ? 1 : 0; }
  int32_t ModifiedSet() {
    m_modified = 1;
    return 1;
  }
  void ModifiedReset() { m_modified = 0; }

  // How a physical file gave an aggregate: as a list, possibly empty "()",
  // or unset "$"; kGivenNone when the values did not come from a file.
  enum Given : uint8_t { kGivenNone = 0, kGivenList = 1, kGivenUnset = 2 };
  void GivenSet(Given given) { m_given = given; }
  Given GivenGet() const { return static_cast<Given>(m_given); }
  // The lengths of the lists of an aggregate of aggregates as a file gave
  // them, each list's length before the lengths of the lists it holds (the
  // values of the innermost lists are this array's values, in order); null
  // when none is kept. The owner's entity keeps them, so that plain arrays
  // pay nothing for them.
  const std::vector<int32_t>* ListShapeGet() const;
  void ListShapeSet(std::vector<int32_t> shape);

  // Flags of the attribute as a whole (element 0); any other element
  // changes nothing and answers 1.
  int32_t SetFlag(int32_t element, int32_t flag);
  int32_t ResetFlag(int32_t element, int32_t flag);
  int32_t TestFlag(int32_t element, int32_t flag) const;
  uint16_t GetFlags(int32_t element) const;
  int32_t SetFlags(int32_t element, uint16_t word);

  // Copies every value of this array into another accessor's array at the
  // same positions; the target gets this array's length. 20 when the
  // element types differ.
  int32_t ValuesCopy(ToChaRefDa* target) const;

  template <class T>
  ToChaAbsDa<T>* Typed() const {
    return static_cast<ToChaAbsDa<T>*>(m_channel.get());
  }

 private:
  template <class T>
  int32_t Put(int32_t position, T const& value);
  template <class T>
  int32_t Get(int32_t position, T* value) const;
  template <class T>
  int32_t PutRun(int32_t start, int32_t count, T const* values);
  template <class T>
  int32_t GetRun(int32_t start, int32_t count, T* values) const;
  // Lowers the reference count of the instance at a position (reference
  // arrays only).
  void Release(int32_t position);
  bool IsReference() const;

  ToInstDa* m_instance;
  std::unique_ptr<ToChaBaseDa> m_channel;
  ToAttributeDa* m_attribute;
  uint8_t m_modified = 0;
  uint8_t m_given = 0;
  bool m_shaped = false;
  uint16_t m_flags = 0;
};
