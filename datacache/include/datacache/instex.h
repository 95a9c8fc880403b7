// The storage of an external instance: it holds no values; every value
// operation goes through the driver interface to the driver library that
// keeps the instance, by its id and the attribute's name.
#pragma once

#include "datacache/instabstract.h"

class ToInstExDa final : public ToInstAbstractDa {
 public:
  // Registers the owner at the interface under the id (error 81 when that
  // fails). A temporary storage (borrowed 1) neither counts in its entity
  // nor owns the id.
  ToInstExDa(ToInstDa* owner, DataCache::ToInstExIdDa* id, ToInterfaceExDa* interface, int32_t* error,
             int32_t borrowed);
  ~ToInstExDa() override;

  int32_t CopyAttributeTo(int32_t attr, ToInstAbstractDa* target, int32_t mode) override;
  DcText NameGet() const override;
  void NameSet(const DcText& name) override;
  ToAttrExtensionDa* FormatObjectGet(int32_t) override { return nullptr; }
  void AttributeTouch(int32_t) override {}
  int32_t ElementTypeGet(int32_t attr) const override;
  int32_t ChannelSizeGet(int32_t attr) override { return ChannelLengthGet(attr); }
  int32_t ChannelLengthGet(int32_t attr) override;
  int32_t SetChannelLength(int32_t attr, int32_t length, int32_t reserved) override;
  int32_t InsertInChannel(int32_t attr, int32_t at, int32_t count) override;
  int32_t DeleteInChannel(int32_t attr, int32_t from, int32_t count) override;
  int32_t RemoveReference(int32_t, ToInstDa*) override { return 0; }
  int32_t GetVal(int32_t attr, int32_t start, int32_t count, void* buffer, int32_t type) override;
  int32_t SetVal(int32_t attr, int32_t start, int32_t count, const void* buffer, int32_t type) override;
  ToChaRefDa* ChannelGet(int32_t) override { return nullptr; }
  int32_t DimensionsSet(int32_t, int32_t, int32_t) override { return kNotOffered; }
  int32_t DimensionsGet(int32_t*, int32_t*, int32_t) override { return kNotOffered; }
  int32_t SetFlag(int32_t, int32_t, int32_t) override { return kNotOffered; }
  int32_t ResetFlag(int32_t, int32_t, int32_t) override { return kNotOffered; }
  int32_t TestFlag(int32_t, int32_t, int32_t, int32_t* error) override;
  uint16_t GetFlags(int32_t, int32_t, int32_t* error) override;
  int32_t SetFlags(int32_t, int32_t, uint16_t) override { return kNotOffered; }
  int32_t FormatTextSet(const DcText& text, int32_t attr) override;
  DcText FormatTextGet(int32_t attr) override;
  int32_t FormatNoteSet(const DcText&, int32_t) override { return kNotOffered; }
  DcText FormatNoteGet(int32_t attr) override;
  double Minimum(int32_t attr) override { return Extreme(attr, true); }
  double Maximum(int32_t attr) override { return Extreme(attr, false); }
  int32_t MinMaxGet(int32_t attr, int32_t from, int32_t to, double* min, double* max) override;
  int32_t IsModified(int32_t) override { return -1; }
  int32_t ModifiedReset(int32_t) override { return -1; }
  int32_t Release() override { return 16; }
  int32_t LastValuePositionGet(int32_t attr) override { return ChannelLengthGet(attr); }

 private:
  static constexpr int32_t kNotOffered = 37;
  DcText AttrName(int32_t attr) const;
  int32_t ArrayKind(int32_t attr) const;
  double Extreme(int32_t attr, bool minimum);
  ToJournalDa* Journal() const;
};
