// The in-memory storage of an instance: one accessor per attribute, made
// on first use, and the instance name.
#pragma once

#include <memory>
#include <vector>

#include "datacache/charef.h"
#include "datacache/instabstract.h"

// Keeps the values of one instance in process memory, as the counterpart of the storage that
// forwards everything to a driver. The owning handle checks attribute numbers and then calls in
// through the base class. An attribute's accessor is made when it is first needed, so a call that
// looks like a plain read may create one. The accessors live as long as this object.
class ToInstInDa final : public ToInstAbstractDa {
 public:
  // The error is 0, 34 when the accessor array cannot be made, 37 when an
  // eager accessor cannot be made.
  ToInstInDa(ToInstDa* owner, const DcText& name, int32_t* error);
  ~ToInstInDa() override;

  // Not part of the base interface, so it can be called only where the concrete type is known.
  ToChaRefDa* ChannelRaw(int32_t attr);

  // The target may be an external storage, whose ChannelGet gives null.
  int32_t CopyAttributeTo(int32_t attr, ToInstAbstractDa* target, int32_t mode) override;
  DcText NameGet() const override { return m_name; }
  // Replaces the member only; no journal entry or modified mark is made here.
  void NameSet(const DcText& name) override { m_name = name; }
  ToAttrExtensionDa* FormatObjectGet(int32_t attr) override;
  void AttributeTouch(int32_t attr) override;
  // Being const, it cannot call ChannelRaw to make an accessor.
  int32_t ElementTypeGet(int32_t attr) const override;
  int32_t ChannelSizeGet(int32_t attr) override;
  int32_t ChannelLengthGet(int32_t attr) override;
  int32_t SetChannelLength(int32_t attr, int32_t length, int32_t reserved) override;
  int32_t InsertInChannel(int32_t attr, int32_t at, int32_t count) override;
  int32_t DeleteInChannel(int32_t attr, int32_t from, int32_t count) override;
  int32_t RemoveReference(int32_t attr, ToInstDa* target) override;
  // The buffer is untyped: type must match its real elements, and it needs room for count of them.
  int32_t GetVal(int32_t attr, int32_t start, int32_t count, void* buffer, int32_t type) override;
  int32_t SetVal(int32_t attr, int32_t start, int32_t count, const void* buffer, int32_t type) override;
  ToChaRefDa* ChannelGet(int32_t attr) override;
  int32_t DimensionsSet(int32_t first, int32_t second, int32_t attr) override;
  int32_t DimensionsGet(int32_t* first, int32_t* second, int32_t attr) override;
  int32_t SetFlag(int32_t attr, int32_t element, int32_t flag) override;
  int32_t ResetFlag(int32_t attr, int32_t element, int32_t flag) override;
  int32_t TestFlag(int32_t attr, int32_t element, int32_t flag, int32_t* error) override;
  uint16_t GetFlags(int32_t attr, int32_t element, int32_t* error) override;
  int32_t SetFlags(int32_t attr, int32_t element, uint16_t word) override;
  int32_t FormatTextSet(const DcText& text, int32_t attr) override;
  DcText FormatTextGet(int32_t attr) override;
  int32_t FormatNoteSet(const DcText& text, int32_t attr) override;
  DcText FormatNoteGet(int32_t attr) override;
  double Minimum(int32_t attr) override;
  double Maximum(int32_t attr) override;
  int32_t MinMaxGet(int32_t attr, int32_t from, int32_t to, double* min, double* max) override;
  int32_t IsModified(int32_t attr) override;
  int32_t ModifiedReset(int32_t attr) override;
  int32_t Release() override;
  int32_t LastValuePositionGet(int32_t attr) override;

 private:
  ToJournalDa* Journal() const;
  void FlagsRecord(int32_t attr, int32_t element, ToChaRefDa* accessor);
  int32_t FormatPartSet(const DcText& text, int32_t attr, bool main);
  DcText FormatPartGet(int32_t attr, bool main);
  // The walk of minimum and maximum over positions from to to.
  int32_t MinMaxWalk(int32_t attr, int32_t from, int32_t to, double* min, double* max);

  // Sole owner of the accessors; raw pointers to them dangle once this storage is destroyed.
  std::vector<std::unique_ptr<ToChaRefDa>> m_channels;
  DcText m_name;
};
