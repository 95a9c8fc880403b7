// Instance access by attribute name: the name is resolved through the
// handle's name cache and the storage does the work.
#include <algorithm>

#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

// The cached index is read only after AttributeCheck has returned kDcOk; after a failed check it
// still belongs to an earlier name and would send the call to the wrong attribute. The 0 returned
// instead can mean not found because attributes are numbered from 1.
int32_t ToInstDa::Resolve(const char* name) { return AttributeCheck(name) == kDcOk ? lNameCacheIndex : 0; }

int32_t ToInstDa::Resolve(const DcText& name) {
  // Wide names are narrowed and then share the one cache entry, so alternating wide and narrow
  // calls for the same attribute do not search again.
  std::string narrow = DcNarrow(name);
  return Resolve(narrow.c_str());
}

// Five access functions for one element type T. TcCodeOf supplies the type code from T itself, so
// the caller cannot pass a code that disagrees with the buffer. The form taking a single value
// lowers a larger count to 1, so 5 writes one element, while 0 and negative counts go to the
// storage unchanged. AddVal writes straight after the last position holding a value: with a last
// position of 7, three new values go to 8, 9 and 10.
#define DC_INSTANCE_TYPED_BODY(T)                                                                  \
  int32_t ToInstDa::SetVal(const char* name, T const* buffer, int32_t start, int32_t count) {      \
    int32_t attr = Resolve(name);                                                                  \
    return attr == 0 ? kDcNoAttribute : pStorage->SetVal(attr, start, count, buffer, TcCodeOf<T>()); \
  }                                                                                                \
  int32_t ToInstDa::SetVal(const char* name, T const& value, int32_t position, int32_t count) {     \
    int32_t attr = Resolve(name);                                                                  \
    /* One value is all there is to read. */                                                       \
    return attr == 0 ? kDcNoAttribute                                                              \
                     : pStorage->SetVal(attr, position, std::min(count, 1), &value, TcCodeOf<T>()); \
  }                                                                                                \
  int32_t ToInstDa::AddVal(const char* name, T const* buffer, int32_t count) {                     \
    int32_t attr = Resolve(name);                                                                  \
    if (attr == 0) return kDcNoAttribute;                                                          \
    int32_t after = pStorage->LastValuePositionGet(attr);                                          \
    return pStorage->SetVal(attr, after + 1, count, buffer, TcCodeOf<T>());                        \
  }                                                                                                \
  int32_t ToInstDa::AddVal(const char* name, T const& value) {                                     \
    int32_t attr = Resolve(name);                                                                  \
    if (attr == 0) return kDcNoAttribute;                                                          \
    int32_t after = pStorage->LastValuePositionGet(attr);                                          \
    return pStorage->SetVal(attr, after + 1, 1, &value, TcCodeOf<T>());                            \
  }                                                                                                \
  int32_t ToInstDa::GetVal(const char* name, T* buffer, int32_t start, int32_t count) {            \
    int32_t attr = Resolve(name);                                                                  \
    return attr == 0 ? kDcNoAttribute : pStorage->GetVal(attr, start, count, buffer, TcCodeOf<T>()); \
  }
// Expands the body once per element type in the list; a type missing from it gets no typed access
// by name.
DC_FOR_EACH_ELEMENT_TYPE(DC_INSTANCE_TYPED_BODY)
#undef DC_INSTANCE_TYPED_BODY

int32_t ToInstDa::GetVal(const char* name, int32_t start, int32_t count, void* buffer, int32_t type) {
  // Here the type code comes from the caller and nothing ties it to the buffer, which must hold
  // count elements of that type: 24 bytes for three values of eTcInt64, for example.
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->GetVal(attr, start, count, buffer, type);
}

int32_t ToInstDa::SetVal(const char* name, int32_t start, int32_t count, const void* buffer, int32_t type) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->SetVal(attr, start, count, buffer, type);
}

int32_t ToInstDa::GetVal(double* value, int32_t position, const char* name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->GetVal(attr, position, 1, value, eTcDouble);
}

int32_t ToInstDa::GetVal(double* value, int32_t position, const DcText& name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->GetVal(attr, position, 1, value, eTcDouble);
}

// In the numbered forms attribute 0 means the instance's own flags. By name that word cannot be
// reached: an unknown name stops here with kDcNoAttribute instead of passing its 0 on.
int32_t ToInstDa::SetFlag(const char* name, int32_t element, int32_t flag) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->SetFlag(attr, element, flag);
}

int32_t ToInstDa::ResetFlag(const char* name, int32_t element, int32_t flag) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->ResetFlag(attr, element, flag);
}

int32_t ToInstDa::TestFlag(const char* name, int32_t element, int32_t flag, int32_t* error) {
  int32_t attr = Resolve(name);
  return attr == 0 ? 0 : pStorage->TestFlag(attr, element, flag, error);
}

uint16_t ToInstDa::GetFlags(const char* name, int32_t element, int32_t* error) {
  int32_t attr = Resolve(name);
  return attr == 0 ? 0 : pStorage->GetFlags(attr, element, error);
}

int32_t ToInstDa::SetFlags(const char* name, int32_t element, uint16_t word) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->SetFlags(attr, element, word);
}

// An unknown name gives 0, which looks the same as an empty channel. A caller who must know the
// difference can ask AttributeCheck first.
int32_t ToInstDa::ChannelLengthGet(const DcText& name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? 0 : pStorage->ChannelLengthGet(attr);
}

int32_t ToInstDa::ChannelSizeGet(const DcText& name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? 0 : pStorage->ChannelSizeGet(attr);
}

int32_t ToInstDa::ElementTypeGet(const DcText& name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? 0 : pStorage->ElementTypeGet(attr);
}

// The 0 of an unknown name is passed on and left to the range check of the numbered form.
DcText ToInstDa::ElementTypeNameGet(const DcText& name) { return ElementTypeNameGet(Resolve(name)); }

ToAttrExtensionDa* ToInstDa::FormatObjectGet(const DcText& name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? nullptr : pStorage->FormatObjectGet(attr);
}

void ToInstDa::AttributeTouch(const DcText& name) {
  // There is no result code, so an unknown name is passed over silently.
  if (int32_t attr = Resolve(name); attr != 0) pStorage->AttributeTouch(attr);
}

ToChaRefDa* ToInstDa::ChannelGet(const DcText& name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? nullptr : pStorage->ChannelGet(attr);
}

int32_t ToInstDa::SetChannelLength(const DcText& name, int32_t length, int32_t reserved) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->SetChannelLength(attr, length, reserved);
}

int32_t ToInstDa::InsertInChannel(const DcText& name, int32_t at, int32_t count) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->InsertInChannel(attr, at, count);
}

int32_t ToInstDa::DeleteInChannel(const DcText& name, int32_t from, int32_t count) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->DeleteInChannel(attr, from, count);
}

int32_t ToInstDa::DeleteInChannel(const char* name, int32_t from, int32_t count) {
  // A null name is replaced by an empty text before DcWiden sees it. Resolve narrows the name
  // again, so both forms find attributes by the same rules.
  return DeleteInChannel(DcWiden(name ? name : ""), from, count);
}

double ToInstDa::Minimum(const DcText& name) {
  int32_t attr = Resolve(name);
  // An unknown name gives the configured no-value number, so a caller has to compare with that
  // setting and not with 0.
  return attr == 0 ? pDataBase->SettingsGet().dNoValueDouble : pStorage->Minimum(attr);
}

double ToInstDa::Maximum(const DcText& name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? pDataBase->SettingsGet().dNoValueDouble : pStorage->Maximum(attr);
}

int32_t ToInstDa::MinMaxGet(const DcText& name, int32_t from, int32_t to, double* min, double* max) {
  int32_t attr = Resolve(name);
  // For an unknown name *min and *max are not written, so the result code has to be checked before
  // they are read.
  return attr == 0 ? kDcNoAttribute : pStorage->MinMaxGet(attr, from, to, min, max);
}

int32_t ToInstDa::IsModified(const DcText& name) {
  int32_t attr = Resolve(name);
  // An unknown name gives -1, which is non-zero: testing the result simply for true would take a
  // misspelled name for a modified attribute.
  return attr == 0 ? -1 : pStorage->IsModified(attr);
}

int32_t ToInstDa::ModifiedReset(const DcText& name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? -1 : pStorage->ModifiedReset(attr);
}

int32_t ToInstDa::FormatTextSet(const DcText& name, DcText text) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->FormatTextSet(text, attr);
}

DcText ToInstDa::FormatTextGet(const DcText& name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? pDataBase->SettingsGet().strNoValueText : pStorage->FormatTextGet(attr);
}

int32_t ToInstDa::FormatNoteSet(const DcText& name, DcText text) {
  int32_t attr = Resolve(name);
  return attr == 0 ? kDcNoAttribute : pStorage->FormatNoteSet(text, attr);
}

DcText ToInstDa::FormatNoteGet(const DcText& name) {
  int32_t attr = Resolve(name);
  return attr == 0 ? pDataBase->SettingsGet().strNoValueText : pStorage->FormatNoteGet(attr);
}

// All four output pointers must be valid, since they are written before the name is looked up. For
// an unknown name they keep type 0, kind 3, index 0 and a null accessor.
int32_t ToInstDa::AttributeInfoGet(const DcText& name, int32_t* type, int32_t* kind, int32_t* index,
                                   ToChaRefDa** accessor) {
  *type = 0;
  *kind = 3;
  *index = 0;
  *accessor = nullptr;
  int32_t attr = Resolve(name);
  if (attr == 0) return 0;
  *index = attr;
  *kind = pEntity->AttributeKindGet(attr);
  *accessor = pStorage->ChannelGet(attr);
  // Index and kind are already those of the attribute here, so a result of 0 with a non-zero index
  // means that the attribute exists but has no accessor. The type then stays 0.
  if (*accessor == nullptr) return 0;
  *type = (*accessor)->ElementTypeGet();
  return 1;
}
