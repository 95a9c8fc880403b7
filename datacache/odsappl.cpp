// Application elements and attributes of an ASAM ODS data base: entities
// derived from base elements with their name_map instances, attributes with
// their attribute_map instances, forward-declared entities, the removal of
// base attributes no application attribute took up, and the parent lists
// completed from the children's references.
#include <algorithm>

#include "datacache/attribute.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/odsmodel.h"
#include "ods_internal.h"

namespace {

// Name of the attribute that marks an entity made by ApplEntityForwardGet as not declared yet.
// ApplEntityCreate looks for it to tell such an entity from one whose name is really taken.
constexpr char16_t kForwardMarker[] = u"x_object_qbx";
// State in the kSlotInherited property of an attribute that came from the base element and that no
// application attribute has taken up. ApplAttributeDefine changes it to kMapped;
// UnmappedAttributesRemove deletes what still has it.
constexpr int32_t kCopiedUnmapped = 4;
constexpr int32_t kMapped = 2;

}  // namespace

// Makes an entity or attribute name from an application name: separators become underscores,
// umlauts and sharp s two letters, and ASCII capitals small ones. "Mess-Größe" gives
// "mess_groesse". Different application names can give the same result, which ApplEntityCreate has
// to resolve.
DcText ToAsamModelDa::NameNormalize(const DcText& applicationName) {
  DcText out;
  out.reserve(applicationName.size());
  for (char16_t ch : applicationName) {
    switch (ch % 256) {
      case 32: case 46: case 45: case 92: case 47: case 35: out += u'_'; break;
      case 132: case 228: out += u"ae"; break;
      case 142: case 196: out += u"Ae"; break;
      case 148: case 246: out += u"oe"; break;
      case 153: case 214: out += u"Oe"; break;
      case 129: case 252: out += u"ue"; break;
      case 154: case 220: out += u"Ue"; break;
      case 225: case 223: out += u"ss"; break;
      default: out += ch; break;
    }
  }
  // The C run time's lower-casing in the C locale: ASCII letters only.
  for (char16_t& ch : out) {
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
  }
  return out;
}

// Makes the application entity for a base element, or completes a forward-declared one, and
// records the pair in a new name_map instance. The caller must use the returned entity's own name,
// as it can differ from the normalized one. Returns null without a base model, a known base
// element or a map instance.
ToEntityDa* ToAsamModelDa::ApplEntityCreate(const DcText& baseName, const DcText& applicationName) {
  MapsDrop();
  if (baseEntity == nullptr || nameMapEntity == nullptr || dataBase == nullptr) return nullptr;
  DcText name = NameNormalize(applicationName);
  int32_t id = BaseIdGet(baseName);
  ToEntityDa* base = dataBase->EntityGet(baseName);
  ToEntityDa* entity = nullptr;
  for (int32_t attempt = 0; attempt < 10 && entity == nullptr; ++attempt) {
    ToEntityDa* found = dataBase->EntityGet(name);
    if (found == nullptr) {
      if (base == nullptr) return nullptr;
      entity = dataBase->EntityCreateDerived(name, base, id);
      if (entity == nullptr) return nullptr;
    } else if (found->AttributeIndexGet(kForwardMarker) != 0) {
      // A forward-declared entity becomes the declared one; references made
      // to it stay valid.
      if (base == nullptr) return nullptr;
      // Without the marker, a later call with the same name sees the name as taken and does not
      // complete the entity a second time.
      found->AttributeDelete(kForwardMarker);
      if (applEntity != nullptr) {
        // The link is kept on both sides, so supertype and subtype lists are changed in pairs,
        // here and for the new base below.
        found->SupertypeRemove(applEntity);
        applEntity->SubtypeRemove(found);
      }
      found->SupertypeAdd(base);
      base->SubtypeAdd(found);
      found->AttributesInherit(base, base->AttributeCount());
      // ApplEntityForwardGet created it with id 0; from here on it has the id of its base element.
      found->IdSet(id);
      entity = found;
    } else if (attempt == 9) {
      // Nine suffixes have been tried by now, so the entity that has the tenth name is taken as it
      // is.
      entity = found;
    } else {
      // A taken "motor" leads to "motor1", then "motor11", and so on.
      name += u"1";
    }
  }
  int32_t error = 0;
  ToInstDa* map = nameMapEntity->CreateInstance(u"map-" + applicationName, &error);
  if (map == nullptr || error != kDcOk) return nullptr;
  if (environmentInstance != nullptr) ods::RefAppend(environmentInstance, "entity_mapping", map);
  ods::TextSet(map, "entity_name", 1, entity->NameGet());
  // The alias keeps the application's spelling, while entity_name above has the name used in the
  // data base.
  ods::TextSet(map, "alias_names", aliasIndex, applicationName);
  ods::TextSet(map, "base_element_name", 1, baseName);
  for (int32_t a = 1; a <= entity->AttributeCount(); ++a) {
    std::string attr = entity->AttributeNameGet(a);
    // References and these two attributes never get the unmapped mark here, so
    // UnmappedAttributesRemove does not delete them on account of it.
    if (entity->AttributeTypeGet(a) == eTcRef || attr == "instance_attributes" || attr == "values") continue;
    entity->AttributePropertySet(a, kSlotInherited, kCopiedUnmapped);
  }
  return entity;
}

// Lets a reference name an entity before its declaration: an existing entity is returned as it is,
// otherwise a marked placeholder under applEntity is made, which ApplEntityCreate later completes
// in place.
ToEntityDa* ToAsamModelDa::ApplEntityForwardGet(const DcText& applicationName) {
  MapsDrop();
  if (dataBase == nullptr) return nullptr;
  DcText name = NameNormalize(applicationName);
  if (ToEntityDa* e = dataBase->EntityGet(name); e != nullptr) return e;
  if (applEntity == nullptr) return nullptr;
  ToEntityDa* e = dataBase->EntityCreateDerived(name, applEntity, 0);
  if (e != nullptr) e->AttributeCreate(kForwardMarker, eTcLong, 0, 1, 1);
  return e;
}

// Creates an attribute, or takes up a base attribute when baseAttribute is given. In that case the
// attribute has the base name and the application name lives on only as an alias in the
// attribute_map instance.
void ToAsamModelDa::ApplAttributeDefine(ToEntityDa* entity, const DcText& applicationName, const DcText& baseAttribute,
                                        int32_t type, int32_t lower, int32_t upper, const DcText& referenceTarget) {
  MapsDrop();
  if (entity == nullptr) return;
  ToInstDa* nameMap = NameMapInstanceGet(entity);
  int32_t n = ods::Length(nameMap, "attribute_mapping");
  DcText attrName = NameNormalize(applicationName);
  if (!baseAttribute.empty()) {
    attrName = baseAttribute;
    // Opened only while a reference may replace the one copied from the base element; it is closed
    // again for every path below.
    if (type == eTcRef) entity->RedefinitionAllowedSet(1);
  }
  // Only an upper bound of 1 makes a single value; any other bound, 0 included, makes an
  // aggregate.
  int32_t dimension = upper == 1 ? 0 : 1;
  if (type == eTcRef) {
    ToEntityDa* target = dataBase->EntityGet(NameNormalize(referenceTarget));
    int32_t index = entity->AttributeIndexGet(attrName);
    // A reference that already points to the wanted target is left alone.
    if (index == 0 || entity->ReferencedEntityGet(index, 1) != target) {
      entity->ReferenceAttributeCreate(attrName, target, dimension, lower, upper);
      if (index != 0) entity->AttributePropertySet(entity->AttributeIndexGet(attrName), kSlotInherited, kMapped);
    }
  } else {
    entity->AttributeCreate(attrName, type, dimension, lower, upper);
  }
  entity->RedefinitionAllowedSet(0);
  if (baseAttribute.empty()) {
    // A name that normalization left unchanged needs no alias: "speed" ends here, while "Speed",
    // stored as "speed", goes on to get a map instance.
    if (applicationName == attrName) return;
  } else {
    int32_t index = 0;
    for (int32_t a = 1; a <= entity->AttributeCount() && index == 0; ++a) {
      if (DcWiden(entity->AttributeNameGet(a)) == baseAttribute) index = a;
    }
    if (index == 0) return;
    entity->AttributePropertySet(index, kSlotInherited, kMapped);
  }
  // Without a name_map instance there is no list to record the mapping in.
  if (nameMap == nullptr || attributeMapEntity == nullptr) return;
  int32_t error = 0;
  ToInstDa* map = attributeMapEntity->CreateInstance(entity->NameGet() + u"+" + applicationName, &error);
  if (map == nullptr) return;
  ods::TextSet(map, "attribute_name", 1, attrName);
  ods::TextSet(map, "alias_names", aliasIndex, applicationName);
  // n was read before the map was made, so this appends: with two mappings present, the new one
  // goes to position 3.
  nameMap->SetVal("attribute_mapping", map, n + 1, 1);
}

// Deletes the attributes still marked kCopiedUnmapped and returns how many went. It belongs after
// the ApplAttributeDefine calls, since an attribute deleted here can no longer be taken up.
int32_t ToAsamModelDa::UnmappedAttributesRemove() {
  MapsDrop();
  if (dataBase == nullptr) return 0;
  int32_t removed = 0;
  for (int32_t e = 1; e <= dataBase->EntityCountGet(); ++e) {
    ToEntityDa* entity = dataBase->EntityByIndexGet(e);
    ToEntityDa* super = entity->SupertypeLastGet();
    // Runs from the last attribute down, so that a deletion does not shift those still to be
    // visited.
    for (int32_t a = entity->AttributeCount(); a >= 1; --a) {
      if (entity->AttributePropertyGet(a, kSlotInherited) != kCopiedUnmapped) continue;
      DcText name = DcWiden(entity->AttributeNameGet(a));
      bool remove = super == nullptr;
      if (!remove) {
        DcText superName = super->NameGet();
        int32_t there = super->AttributeIndexGet(name);
        // An attribute stays only if the supertype is itself an application entity that has it
        // mapped. The order of entities does not matter: a supertype visited earlier has lost its
        // unmapped attribute, one visited later still shows the mark, and both lead to removal.
        remove = (superName.size() >= 2 && superName[0] == u'a' && superName[1] == u'o') || there == 0 ||
                 super->AttributePropertyGet(there, kSlotInherited) == kCopiedUnmapped;
      }
      if (remove && entity->AttributeDelete(name) == kDcOk) ++removed;
    }
  }
  return removed;
}

// Adds each child instance to the list attribute of the parent it refers to and returns the number
// added. Returns -1 without a data base or parent element, and 0 when the child element is
// missing.
int32_t ToAsamModelDa::InverseReferencesFill(const DcText& parentBase, const DcText& listAttribute,
                                             const DcText& childBase, const DcText& referenceAttribute) {
  if (dataBase == nullptr) return -1;
  ToEntityDa* parent = dataBase->EntityGet(parentBase);
  if (parent == nullptr) return -1;
  ToEntityDa* child = dataBase->EntityGet(childBase);
  if (child == nullptr) return 0;
  const std::string list = DcNarrow(listAttribute);
  const std::string reference = DcNarrow(referenceAttribute);
  int32_t added = 0;
  for (int32_t e = 1; e <= dataBase->EntityCountGet(); ++e) {
    ToEntityDa* entity = dataBase->EntityByIndexGet(e);
    if (entity->InstancesCount(3) == 0 || entity->IsSubtypeOf(child) == 0) continue;
    bool first = true;
    for (int32_t i = 1; i <= entity->InstanceSlotsGet(); ++i) {
      ToInstDa* x = entity->InstanceGet(i);
      // An empty slot or an unset reference both give null and are skipped.
      ToInstDa* p = ods::Ref(x, reference.c_str());
      if (p == nullptr) continue;
      ToEntityDa* pe = p->EntityGet();
      int32_t listIndex = pe->AttributeIndexGet8(list);
      if (pe->IsSubtypeOf(parent) == 0 || listIndex == 0) continue;
      int32_t n = ods::Length(p, list.c_str());
      if (n >= 1) first = false;
      // While only empty lists have been met for this child entity, the list attribute is
      // redirected to that entity, once. A list that already has entries keeps its targets.
      if (n == 0 && first) {
        ToAttributeDa* a = pe->AttributeGet(listIndex);
        if (a->TargetEntityCount() == 0) continue;
        for (int32_t k = 1; k <= a->TargetEntityCount(); ++k) a->TargetEntityReplace(k, entity);
        a->PropertySet(kSlotInherited, kMapped);
        first = false;
      }
      std::vector<ToInstDa*> present = ods::Refs(p, list.c_str());
      // A child already listed is not added again, so a second run adds nothing.
      if (std::find(present.begin(), present.end(), x) != present.end()) continue;
      if (p->SetVal(list.c_str(), x, n + 1, 1) == kDcOk) ++added;
    }
  }
  return added;
}

// Deletes the attributes with inherited state 1 that the model does not report as mapped, in
// entities of the data base's own schema only. Schema name and entity count are read before the
// model object is made, so its construction cannot move the limits of the loop.
int32_t ToDataBaseDa::AttributesPrune() {
  const DcText schema = SchemaNameGet();
  const int32_t count = EntityCountGet();
  ToAsamModelDa model(this);
  int32_t removed = 0;
  for (int32_t e = 1; e <= count; ++e) {
    ToEntityDa* entity = EntityByIndexGet(e);
    if (entity == nullptr || entity->SchemaNameGet() != schema) continue;
    for (int32_t a = entity->AttributeCount(); a >= 1; --a) {
      if (entity->AttributePropertyGet(a, kSlotInherited) != 1) continue;
      const DcText name = DcWiden(entity->AttributeNameGet(a));
      if (!model.AttributeIsMapped(entity, name) && entity->AttributeDelete(name) == kDcOk) ++removed;
    }
  }
  return removed;
}
