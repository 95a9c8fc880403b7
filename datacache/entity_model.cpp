// The attribute model of an entity: descriptors by number and name,
// creation, redefinition, inheritance, deletion, qualifiers, defined types
// and the attribute key length.
#include <algorithm>
#include <new>

#include "datacache/database.h"
#include "datacache/entity.h"

namespace {
constexpr size_t kKeyNameCap = 199;
}

// Attribute numbers start at 1. A number outside the range gives null, so 0, which
// AttributeIndexGet returns for an unknown name, can be passed straight in; the callers turn the
// null into their own default or error.
ToAttributeDa* ToEntityDa::AttributeGet(int32_t n) const {
  return n >= 1 && n <= AttributeCount() ? m_attributes[static_cast<size_t>(n - 1)].get() : nullptr;
}

std::string ToEntityDa::AttributeNameGet(int32_t n) const {
  const ToAttributeDa* a = AttributeGet(n);
  return a ? a->NameGet() : std::string();
}

int32_t ToEntityDa::AttributeTypeGet(int32_t n) const {
  const ToAttributeDa* a = AttributeGet(n);
  return a ? a->TypeGet() : 0;
}

int32_t ToEntityDa::AttributeKindGet(int32_t n) const {
  const ToAttributeDa* a = AttributeGet(n);
  return a ? a->KindGet() : 3;
}

int32_t ToEntityDa::AttributeBoundsGet(int32_t n, int32_t* lower, int32_t* upper) const {
  const ToAttributeDa* a = AttributeGet(n);
  if (a == nullptr) return kDcRange;
  a->BoundsGet(lower, upper);
  return kDcOk;
}

ToAttrExtensionDa* ToEntityDa::AttributeFormatGet(int32_t n) const {
  const ToAttributeDa* a = AttributeGet(n);
  return a ? a->FormatObjectGet() : nullptr;
}

int32_t ToEntityDa::AttributePropertySet(int32_t n, int32_t slot, int32_t value) {
  ToAttributeDa* a = AttributeGet(n);
  return a ? a->PropertySet(slot, value) : kDcRange;
}

int32_t ToEntityDa::AttributePropertyGet(int32_t n, int32_t slot) const {
  const ToAttributeDa* a = AttributeGet(n);
  return a ? a->PropertyGet(slot) : 0;
}

int32_t ToEntityDa::ReferencedEntityCount(int32_t n) const {
  const ToAttributeDa* a = AttributeGet(n);
  return a ? a->TargetEntityCount() : 0;
}

ToEntityDa* ToEntityDa::ReferencedEntityGet(int32_t n, int32_t k) const {
  const ToAttributeDa* a = AttributeGet(n);
  return a ? a->TargetEntityGet(k) : nullptr;
}

std::vector<ToEntityDa*> ToEntityDa::ReferencedEntitiesGet(int32_t n) const {
  std::vector<ToEntityDa*> out;
  const ToAttributeDa* a = AttributeGet(n);
  for (int32_t k = 1; a && k <= a->TargetEntityCount(); ++k) out.push_back(a->TargetEntityGet(k));
  return out;
}

// Definition type 1 marks an enumeration and 2 a select; DefinedTypeSet writes both.
int32_t ToEntityDa::IsEnumeration(int32_t n) const { return AttributePropertyGet(n, kSlotDefType) == 1 ? 1 : 0; }

// The entity has to be one of the listed targets or a subtype of one. A reference attribute
// without targets accepts any entity, a null one too, as that test comes first.
int32_t ToEntityDa::ReferenceTargetAllowed(int32_t n, const ToEntityDa* entity) const {
  const ToAttributeDa* a = AttributeGet(n);
  if (a == nullptr || a->TypeGet() != eTcRef) return 0;
  if (a->TargetEntityCount() == 0) return 1;
  if (entity == nullptr) return 0;
  for (int32_t k = 1; k <= a->TargetEntityCount(); ++k) {
    if (entity->IsSubtypeOf(a->TargetEntityGet(k))) return 1;
  }
  return 0;
}

bool ToEntityDa::NamesTarget(const ToEntityDa* entity) const {
  return std::any_of(m_attributes.begin(), m_attributes.end(), [&](const auto& a) { return a->TargetListed(entity); });
}

// Compares in the code page of the stored names and follows the database's case setting. The first
// match in order counts, and 0 means none.
int32_t ToEntityDa::AttributeIndexGet8(std::string_view name) const {
  for (int32_t n = 1; n <= AttributeCount(); ++n) {
    if (DcEqual8(m_attributes[static_cast<size_t>(n - 1)]->NameGet(), name, CaseSensitive())) return n;
  }
  return 0;
}

int32_t ToEntityDa::AttributeIndexGet(const DcText& name) const { return AttributeIndexGet8(DcNarrow(name)); }

// With short names, raises k until the first k bytes tell the name from the others. For width
// against wide: w, wi and wid agree, widt and wide do not, so 1 becomes 4. k is never lowered.
// Without short names the longest full name decides.
int32_t ToEntityDa::KeyLengthStep(int32_t k, const std::string& name) const {
  if (m_database->SettingsGet().lShortNames == 0) return std::max(k, static_cast<int32_t>(name.size()));
  for (const auto& attribute : m_attributes) {
    std::string_view other = std::string_view(attribute->NameGet()).substr(0, kKeyNameCap);
    // An attribute does not compete with its own name; without this the loop would run to the
    // name's full length plus one.
    if (DcEqual8(other, name, CaseSensitive())) continue;
    while (k <= static_cast<int32_t>(other.size()) && DcEqual8(other, name, CaseSensitive(), k)) ++k;
  }
  return k;
}

// Recomputes from scratch, taking every name against the whole list. AttributesInherit and CopyTo
// call it once their lists are complete, while AttributeAdd steps the stored length for the one
// new name.
int32_t ToEntityDa::AttributeKeyLengthCompute() {
  int32_t k = 1;
  for (const auto& attribute : m_attributes) k = std::max(k, KeyLengthStep(k, attribute->NameGet()));
  return m_attributeKeyLength = k;
}

// The three creation calls end here. A known name is a redefinition: it needs
// m_redefinitionAllowed and an entity without instances, and the new descriptor takes the old
// one's place and number.
int32_t ToEntityDa::AttributeAdd(const DcText& name, int32_t valueType, ToEntityDa* const* entities, int32_t count,
                                 int32_t arrayKind, int32_t lower, int32_t upper, bool select) {
  int32_t n = AttributeIndexGet(name);
  if (n != 0 && m_redefinitionAllowed == 0) return kDcExists;
  // A redefinition frees the old descriptor, which instances still use.
  if (n != 0 && m_instanceCount > 0) return kDcInUse;
  std::unique_ptr<ToAttributeDa> made;
  try {
    if (valueType == eTcRef && entities != nullptr && count > 0 && entities[0] != nullptr) {
      made = std::make_unique<ToAttributeDa>(name, entities[0], arrayKind, lower, upper);
      for (int32_t i = 1; i < count; ++i) made->TargetEntityAdd(entities[i]);
      if (select) made->PropertySet(kSlotDefType, 2);
    } else {
      made = std::make_unique<ToAttributeDa>(name, valueType, arrayKind, lower, upper, m_database);
    }
    // With the room reserved, the push_back below cannot throw after the key length has been
    // changed.
    if (n == 0) m_attributes.reserve(m_attributes.size() + 1);
  } catch (const std::bad_alloc&) {
    return kDcNoAttribute;
  }
  std::string narrow = made->NameGet();
  // A first attribute has nothing to be told apart from, so one byte is enough as its short key.
  if (m_attributes.empty() && m_database->SettingsGet().lShortNames != 0) m_attributeKeyLength = 1;
  else m_attributeKeyLength = KeyLengthStep(std::max(m_attributeKeyLength, 1), narrow);
  if (n == 0) {
    m_attributes.push_back(std::move(made));
    return kDcOk;
  }
  const ToAttributeDa& old = *m_attributes[static_cast<size_t>(n - 1)];
  // Properties set after creation would be lost with the old descriptor, so they are carried over.
  // The type list and item count go along when the old attribute is an enumeration.
  for (int32_t slot : {kSlotInherited, kSlotInverse, kSlotAggrType, kSlotDefType, kSlotOptional}) {
    made->PropertySet(slot, old.PropertyGet(slot));
  }
  if (old.PropertyGet(kSlotDefType) == 1) {
    made->PropertySet(kSlotTypeList, old.PropertyGet(kSlotTypeList));
    made->PropertySet(kSlotItemCount, old.PropertyGet(kSlotItemCount));
  }
  made->InverseNameSet(old.InverseNameGet());
  m_attributes[static_cast<size_t>(n - 1)] = std::move(made);
  return kDcOk;
}

int32_t ToEntityDa::AttributeCreate(const DcText& name, int32_t valueType, int32_t arrayKind, int32_t lower,
                                    int32_t upper) {
  return AttributeAdd(name, valueType, nullptr, 0, arrayKind, lower, upper, false);
}

int32_t ToEntityDa::ReferenceAttributeCreate(const DcText& name, ToEntityDa* entity, int32_t arrayKind, int32_t lower,
                                             int32_t upper) {
  // The single target is passed as an array of one; a null entity gives a count of 0 and so a
  // reference made without a target.
  return AttributeAdd(name, eTcRef, &entity, entity ? 1 : 0, arrayKind, lower, upper, false);
}

int32_t ToEntityDa::SelectAttributeCreate(const DcText& name, ToEntityDa* const* entities, int32_t count,
                                          int32_t arrayKind, int32_t lower, int32_t upper) {
  return AttributeAdd(name, eTcRef, entities, count, arrayKind, lower, upper, true);
}

// Puts the supertype's first count attributes in front, in their order, followed by what is left
// of the own ones. With a, b in the supertype and a redeclared b and x here, the result is a, own
// b, x. Instances must not exist yet, as attribute numbers shift.
int32_t ToEntityDa::AttributesInherit(const ToEntityDa* supertype, int32_t count) {
  if (supertype == nullptr || count <= 0) return kDcOk;
  if (m_instanceCount > 0) return kDcInUse;
  count = std::min(count, supertype->AttributeCount());
  std::vector<std::unique_ptr<ToAttributeDa>> merged;
  std::vector<std::unique_ptr<ToAttributeDa>> copies;
  try {
    merged.reserve(m_attributes.size() + static_cast<size_t>(count));
    // Copies first, so that a failed allocation changes nothing.
    for (int32_t i = 1; i <= count; ++i) copies.push_back(std::make_unique<ToAttributeDa>(*supertype->AttributeGet(i)));
  } catch (const std::bad_alloc&) {
    return kDcNoMemory;
  }
  for (int32_t i = 1; i <= count; ++i) {
    const ToAttributeDa& from = *supertype->AttributeGet(i);
    const std::string& name = from.NameGet();
    // An attribute the supertype inherited keeps its first origin, so that one reached along two
    // paths can be recognised: x of A, arriving through both B and C, has origin A both times.
    ToEntityDa* origin = from.OriginGet() != nullptr ? from.OriginGet() : const_cast<ToEntityDa*>(supertype);
    // The same attribute reached through another supertype (a common
    // supertype of both): one attribute.
    auto same = std::find_if(m_attributes.begin(), m_attributes.end(), [&](const auto& a) {
      return a && a->NameGet() == name && a->OriginGet() == origin;
    });
    // An own attribute that redeclares it: in its place.
    auto own = same != m_attributes.end() ? same : std::find_if(m_attributes.begin(), m_attributes.end(), [&](const auto& a) {
      // Redeclaration needs the same name, no foreign origin and, when the attribute says what it
      // redeclares, an entity that the supertype is or descends from. An attribute marked 1 is an
      // inherited copy and does not qualify.
      return a && a->NameGet() == name && (a->OriginGet() == nullptr || a->OriginGet() == this) &&
             a->PropertyGet(kSlotInherited) != 1 &&
             (a->RedeclaresGet() == nullptr || supertype->IsSubtypeOf(a->RedeclaresGet()) != 0);
    });
    if (own != m_attributes.end()) {
      // A redeclaring attribute is marked 2 and takes the supertype's origin; one already
      // inherited keeps its marks. Copies taken from the supertype get 1.
      if (same == m_attributes.end()) {
        (*own)->PropertySet(kSlotInherited, 2);
        (*own)->OriginSet(origin);
      }
      merged.push_back(std::move(*own));
    } else {
      copies[static_cast<size_t>(i - 1)]->PropertySet(kSlotInherited, 1);
      copies[static_cast<size_t>(i - 1)]->OriginSet(origin);
      merged.push_back(std::move(copies[static_cast<size_t>(i - 1)]));
    }
  }
  // What is still here was matched by no supertype attribute; the entries moved out above are null
  // and are skipped.
  for (auto& a : m_attributes) {
    if (a) merged.push_back(std::move(a));
  }
  m_attributes = std::move(merged);
  AttributeKeyLengthCompute();
  return kDcOk;
}

int32_t ToEntityDa::AttributeDelete(const DcText& name) {
  int32_t n = AttributeIndexGet(name);
  if (n == 0) return kDcNoAttribute;
  if (m_instanceCount > 0) return kDcInUse;
  // The attribute before keeps count of what was deleted after it. From a, b, c, deleting c gives
  // b a count of 1; deleting b then gives a 0 + 1 + 1 = 2. Deleting the first attribute leaves no
  // count.
  if (n > 1) {
    ToAttributeDa& before = *m_attributes[static_cast<size_t>(n - 2)];
    int32_t gone = m_attributes[static_cast<size_t>(n - 1)]->PropertyGet(kSlotDeletedAfter);
    before.PropertySet(kSlotDeletedAfter, before.PropertyGet(kSlotDeletedAfter) + gone + 1);
  }
  m_attributes.erase(m_attributes.begin() + (n - 1));
  return kDcOk;
}

// An unknown attribute is an error, but an unknown keyword changes nothing and gives kDcOk. The
// range of the value depends on the keyword and is checked before the property is written.
int32_t ToEntityDa::AttributeKeywordSet(const DcText& name, const DcText& keyword, uint32_t value) {
  ToAttributeDa* a = AttributeGet(AttributeIndexGet(name));
  if (a == nullptr) return kDcNoAttribute;
  if (keyword == u"AGGRTYPE") {
    if (value > 3) return kDcBadKind;
    return a->PropertySet(kSlotAggrType, static_cast<int32_t>(value));
  }
  if (keyword == u"OPTIONAL") {
    if (value > 1) return kDcBadSlot;
    a->PropertySet(kSlotOptional, static_cast<int32_t>(value));
    // For kind 0 the lower bound follows the flag: optional 1 gives bounds 0 to 1, optional 0
    // gives 1 to 1.
    if (a->KindGet() == 0) a->BoundsSet(1 - static_cast<int32_t>(value), 1);
    return kDcOk;
  }
  static const struct {
    const char16_t* keyword;
    int32_t slot;
  } kSlots[] = {{u"INVERSE", kSlotInverse}, {u"INHERITED", kSlotInherited}, {u"DEFTYPE", kSlotDefType}, {u"LOGICAL", kSlotLogical}};
  for (const auto& k : kSlots) {
    if (keyword == k.keyword) {
      if (value > 2) return kDcBadSlot;
      return a->PropertySet(k.slot, static_cast<int32_t>(value));
    }
  }
  return kDcOk;
}

// A value out of range leaves its property as it is. The cast makes negatives large, so -1 becomes
// 4294967295 and is skipped. Inherited takes 0 or 1 here, while AttributeKeywordSet also accepts
// 2.
int32_t ToEntityDa::AttributeKeywordsSet(const DcText& name, int32_t aggrType, int32_t optional, int32_t inverse,
                                         int32_t inherited) {
  int32_t rc = kDcOk;
  if (static_cast<uint32_t>(aggrType) <= 3) rc = AttributeKeywordSet(name, u"AGGRTYPE", static_cast<uint32_t>(aggrType));
  if (static_cast<uint32_t>(optional) <= 1) rc = AttributeKeywordSet(name, u"OPTIONAL", static_cast<uint32_t>(optional));
  if (static_cast<uint32_t>(inverse) <= 2) rc = AttributeKeywordSet(name, u"INVERSE", static_cast<uint32_t>(inverse));
  if (static_cast<uint32_t>(inherited) <= 1) rc = AttributeKeywordSet(name, u"INHERITED", static_cast<uint32_t>(inherited));
  return rc;
}

// Type lists belong to the root and are shared by type name: a list already there is reused as it
// stands, and the items passed are then not read. Word 1 is the type name and the items follow
// from word 2.
int32_t ToEntityDa::DefinedTypeSet(int32_t n, const DcText& typeName, const DcText& items, bool enumeration) {
  ToAttributeDa* a = AttributeGet(n);
  if (a == nullptr) return kDcNoAttribute;
  int32_t found = 0;
  int32_t lists = m_database->TypeListCountGet();
  for (int32_t t = 1; t <= lists && found == 0; ++t) {
    if (m_database->TypeListWordGet(t, 1) == typeName) found = t;
  }
  if (found == 0) {
    found = m_database->TypeListAddEmpty();
    m_database->TypeListWordAdd(found, typeName);
    if (enumeration) {
      // One word per item, however many blanks stand between them.
      size_t i = 0;
      while (i < items.size()) {
        while (i < items.size() && items[i] == u' ') ++i;
        size_t e = i;
        while (e < items.size() && items[e] != u' ') ++e;
        if (e > i) m_database->TypeListWordAdd(found, items.substr(i, e - i));
        i = e;
      }
    }
  }
  a->PropertySet(kSlotTypeList, found);
  if (enumeration) {
    int32_t words = 0;
    m_database->TypeListWordCount(found, &words);
    // The type name is among the words: red and green under one name make three words and a count
    // of 2.
    a->PropertySet(kSlotItemCount, words - 1);
    a->PropertySet(kSlotDefType, 1);
  } else {
    a->PropertySet(kSlotDefType, 2);
  }
  return kDcOk;
}

int32_t ToEntityDa::EnumerationSet(const DcText& name, const DcText& typeName, const DcText& items) {
  return DefinedTypeSet(AttributeIndexGet(name), typeName, items, true);
}

int32_t ToEntityDa::SelectSet(const DcText& name, const DcText& typeName) {
  return DefinedTypeSet(AttributeIndexGet(name), typeName, DcText(), false);
}

int32_t ToEntityDa::InverseSet(const DcText& name, const DcText& inverted) {
  ToAttributeDa* a = AttributeGet(AttributeIndexGet(name));
  if (a == nullptr) return kDcNoAttribute;
  a->PropertySet(kSlotInverse, 1);
  a->InverseNameSet(inverted);
  return kDcOk;
}

DcText ToEntityDa::InverseGet(const DcText& name) const {
  const ToAttributeDa* a = AttributeGet(AttributeIndexGet(name));
  return a && a->PropertyGet(kSlotInverse) == 1 ? a->InverseNameGet() : DcText();
}

int32_t ToEntityDa::EnumerationItemsGet(int32_t n, DcText* typeName, int32_t* itemCount, DcText* items) const {
  const ToAttributeDa* a = AttributeGet(n);
  if (a == nullptr) return kDcNoAttribute;
  int32_t list = a->PropertyGet(kSlotTypeList);
  int32_t words = 0;
  m_database->TypeListWordCount(list, &words);
  *typeName = m_database->TypeListWordGet(list, 1);
  *itemCount = words > 0 ? words - 1 : 0;
  items->clear();
  for (int32_t w = 2; w <= words + 1; ++w) {
    if (w > 2) items->push_back(u' ');
    *items += m_database->TypeListWordGet(list, w);
  }
  return kDcOk;
}

int32_t ToEntityDa::EnumerationItemIndexGet(int32_t n, const DcText& item, int32_t* error) const {
  const ToAttributeDa* a = AttributeGet(n);
  // Returned when there is no such attribute or item, since 0 is the index of the first item.
  const int32_t noValue = m_database->SettingsGet().lNoValueLong;
  if (a == nullptr) {
    *error = kDcNoAttribute;
    return noValue;
  }
  int32_t list = a->PropertyGet(kSlotTypeList);
  int32_t words = 0;
  m_database->TypeListWordCount(list, &words);
  for (int32_t w = 2; list != 0 && w <= words + 1; ++w) {
    if (DcEqualNoCase(m_database->TypeListWordGet(list, w), item)) {
      *error = kDcOk;
      // Items count from 0 and begin at word 2, so a match in word 3 is item 1.
      return w - 2;
    }
  }
  *error = kDcNoItem;
  return noValue;
}

DcText ToEntityDa::EnumerationItemTextGet(int32_t n, int32_t index, int32_t* error) const {
  const ToAttributeDa* a = AttributeGet(n);
  if (a == nullptr) {
    *error = kDcNoAttribute;
    return m_database->SettingsGet().strNoValueText;
  }
  int32_t list = a->PropertyGet(kSlotTypeList);
  int32_t words = 0;
  m_database->TypeListWordCount(list, &words);
  if (list == 0 || index < 0 || index > words - 1) {
    *error = kDcNoItem;
    return m_database->SettingsGet().strNoValueText;
  }
  *error = kDcOk;
  return m_database->TypeListWordGet(list, index + 2);
}

// Copies the descriptor and points its references into the target root, as the copied pointers
// still name entities of this one. A target entity missing there is copied first through CopyTo,
// which may in turn come back here.
std::unique_ptr<ToAttributeDa> ToEntityDa::AttributeCopyTo(int32_t n, ToDataBaseDa* target, int32_t* error) const {
  std::unique_ptr<ToAttributeDa> copy;
  try {
    copy = std::make_unique<ToAttributeDa>(*AttributeGet(n));
  } catch (const std::bad_alloc&) {
    *error = kDcNoMemory;
    return nullptr;
  }
  for (int32_t k = 1; k <= copy->TargetEntityCount(); ++k) {
    ToEntityDa* source = copy->TargetEntityGet(k);
    ToEntityDa* there = target->EntityGet(source->NameGet());
    if (there == nullptr) {
      there = source->CopyTo(target, error);
      if (there == nullptr) return nullptr;
    }
    copy->TargetEntityReplace(k, there);
  }
  *error = kDcOk;
  return copy;
}
