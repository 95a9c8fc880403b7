// The name maps of an ASAM ODS data base: entity names through the name_map
// instances, attribute names through the attribute_map instances of each
// entity's name_map instance, built on demand and dropped on every change.
#include <new>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/odsmodel.h"
#include "ods_internal.h"

namespace ods {

// Value positions count from 1. The result keeps the order and length of the attribute: a position
// for which GetVal writes no instance stays in it as null, so callers test each element before
// use.
std::vector<ToInstDa*> Refs(ToInstDa* instance, const char* attribute) {
  std::vector<ToInstDa*> out;
  int32_t n = Length(instance, attribute);
  out.reserve(static_cast<size_t>(n > 0 ? n : 0));
  for (int32_t i = 1; i <= n; ++i) {
    ToInstDa* r = nullptr;
    instance->GetVal(attribute, &r, i, 1);
    out.push_back(r);
  }
  return out;
}

// The new reference goes behind the last one: with three references in the attribute, n is 3 and
// the target is written at position 4. The caller gets the code of SetVal.
int32_t RefAppend(ToInstDa* instance, const char* attribute, ToInstDa* target) {
  int32_t n = Length(instance, attribute);
  return instance->SetVal(attribute, target, n + 1, 1);
}

}  // namespace ods

namespace DataCache {

// m_forward leads from name to alias. A name without an entry comes back unchanged, so callers
// need no test for unmapped names; NameContains tells the two cases apart.
DcText ToNameMapBase::AliasGet(const DcText& name) const {
  auto it = m_forward.find(name);
  return it == m_forward.end() ? name : it->second;
}

DcText ToNameMapBase::NameGet(const DcText& alias) const {
  auto it = m_backward.find(alias);
  return it == m_backward.end() ? alias : it->second;
}

bool ToNameMapBase::NameContains(const DcText& name) const { return m_forward.count(name) != 0; }

// emplace keeps an entry that is already there, so the first pair wins in each direction on its
// own. After (A, x) and (B, x) both names give x, but x gives back A.
void ToNameMapBase::PairInsert(const DcText& name, const DcText& alias) {
  m_forward.emplace(name, alias);
  m_backward.emplace(alias, name);
}

// Each early return leaves both directions empty, and an empty map translates every name to
// itself.
ToNameMapForEntities::ToNameMapForEntities(ToDataBaseDa* database) {
  ToEntityDa* nameMap = database ? database->EntityGet(u"name_map") : nullptr;
  if (nameMap == nullptr) return;
  int32_t n = nameMap->InstancesCount(4);
  if (n <= 0) return;
  std::vector<ToInstDa*> all(static_cast<size_t>(n));
  int32_t got = 0;
  if (nameMap->InstancesGet(4, 0, n, all.data(), &got) != kDcOk || got <= 0) return;
  for (int32_t i = 0; i < got; ++i) {
    if (all[static_cast<size_t>(i)] == nullptr) continue;
    PairInsert(ods::Text(all[static_cast<size_t>(i)], "entity_name"), ods::Text(all[static_cast<size_t>(i)], "alias_names"));
  }
}

ToNameMapForAttributes::ToNameMapForAttributes(ToInstDa* nameMap, int32_t aliasIndex) {
  if (nameMap == nullptr) return;
  for (ToInstDa* m : ods::Refs(nameMap, "attribute_mapping")) {
    if (m == nullptr) continue;
    DcText name, alias;
    // A mapping is taken over only when both texts can be read; aliasIndex picks which of the
    // alias_names values serves as the alias.
    if (ods::TextGet(m, "attribute_name", 1, &name) && ods::TextGet(m, "alias_names", aliasIndex, &alias)) {
      PairInsert(name, alias);
    }
  }
}

// One static map stands in for every entity without a name_map instance. It is shared, so nobody
// may delete it or insert a pair into it.
ToNameMapForAttributes* SharedEmptyAttributeMap() {
  static ToNameMapForAttributes empty;
  return &empty;
}

}  // namespace DataCache

ToAttributeMapSet::ToAttributeMapSet(ToDataBaseDa* database, ToAsamModelDa* owner, int32_t aliasIndex)
    : m_database(database), m_owner(owner), m_aliasIndex(aliasIndex) {}

ToAttributeMapSet::~ToAttributeMapSet() {
  for (auto& [entity, map] : m_maps) {
    // The shared empty map has static storage and may stand under several entities; deleting it
    // would be undefined behaviour.
    if (map != nullptr && map != DataCache::SharedEmptyAttributeMap()) delete map;
  }
}

// The first request for an entity walks the name_map instances. The outcome is kept, the empty map
// too, so entities without a mapping are not searched again. The returned pointer stays owned by
// the set or static and must not be deleted; MapsDrop ends the life of the set's own maps.
DataCache::ToNameMapForAttributes* ToAttributeMapSet::MapGet(ToEntityDa* entity) {
  auto it = m_maps.find(entity);
  if (it != m_maps.end()) return it->second;
  DataCache::ToNameMapForAttributes* map = nullptr;
  if (ToInstDa* nameMap = m_owner->NameMapInstanceGet(entity); nameMap != nullptr) {
    map = new DataCache::ToNameMapForAttributes(nameMap, m_aliasIndex);
  }
  if (map == nullptr) map = DataCache::SharedEmptyAttributeMap();
  m_maps.emplace(entity, map);
  return map;
}

ToAsamModelDa::ToAsamModelDa(ToDataBaseDa* database)
    : dataBase(database),
      baseEntities(kBaseSlots, nullptr),
      baseNames(kBaseSlots),
      baseIds(kBaseSlots, 0) {
  if (database == nullptr) return;
  baseEntity = database->EntityGet(u"asam_base_entity");
  nameMapEntity = database->EntityGet(u"name_map");
  attributeMapEntity = database->EntityGet(u"attribute_map");
  instanceAttributeEntity = database->EntityGet(u"instance_attribute");
  applEntity = database->EntityGet(u"asam_appl_entity");
}

ToAsamModelDa::~ToAsamModelDa() {
  delete entityNameMap;
  delete attributeNameMaps;
}

// mapsBuilt is set by whichever translation first builds a map, so a change with nothing built
// costs one comparison. The pointers must go back to null, since the translations build anew only
// when they find null.
void ToAsamModelDa::MapsDrop() {
  if (mapsBuilt == 0) return;
  mapsBuilt = 0;
  delete entityNameMap;
  delete attributeNameMaps;
  entityNameMap = nullptr;
  attributeNameMaps = nullptr;
}

DcText ToAsamModelDa::BaseNameGet(int32_t id) const {
  for (int32_t i = 0; i < baseCount && i < static_cast<int32_t>(baseIds.size()); ++i) {
    if (baseIds[static_cast<size_t>(i)] == id) return baseNames[static_cast<size_t>(i)];
  }
  return DcText();
}

int32_t ToAsamModelDa::BaseIdGet(const DcText& name) const {
  for (int32_t i = 0; i < baseCount && i < static_cast<int32_t>(baseNames.size()); ++i) {
    if (baseNames[static_cast<size_t>(i)] == name) return baseIds[static_cast<size_t>(i)];
  }
  return 0;
}

ToEntityDa* ToAsamModelDa::BaseEntityGet(int32_t slot) const {
  return slot >= 0 && slot < static_cast<int32_t>(baseEntities.size()) ? baseEntities[static_cast<size_t>(slot)]
                                                                       : nullptr;
}

std::vector<ToInstDa*> ToAsamModelDa::NameMapInstances() {
  std::vector<ToInstDa*> all;
  ToEntityDa* nameMap = dataBase ? dataBase->EntityGet(u"name_map") : nullptr;
  if (nameMap == nullptr) return all;
  int32_t n = nameMap->InstancesCount(3);
  if (n <= 0) return all;
  all.resize(static_cast<size_t>(n));
  int32_t got = 0;
  if (nameMap->InstancesGet(4, 0, n, all.data(), &got) != kDcOk) got = 0;
  all.resize(static_cast<size_t>(got));
  return all;
}

// The instances are read afresh on each call, not taken from the cached maps, and the first match
// wins. The entity name comes from value 1, the alias from value aliasIndex.
ToInstDa* ToAsamModelDa::NameMapFind(const DcText& text, bool byAlias) {
  for (ToInstDa* m : NameMapInstances()) {
    if (m == nullptr) continue;
    DcText value;
    bool read = byAlias ? ods::TextGet(m, "alias_names", aliasIndex, &value) : ods::TextGet(m, "entity_name", 1, &value);
    if (read && value == text) return m;
  }
  return nullptr;
}

ToInstDa* ToAsamModelDa::NameMapInstanceGet(ToEntityDa* entity) {
  return entity == nullptr ? nullptr : NameMapFind(entity->NameGet(), false);
}

ToInstDa* ToAsamModelDa::NameMapInstanceByAliasGet(const DcText& alias) { return NameMapFind(alias, true); }

DcText ToAsamModelDa::AttributeNameByAliasGet(ToEntityDa* entity, const DcText& alias) {
  ToInstDa* nameMap = NameMapInstanceGet(entity);
  if (nameMap == nullptr) return alias;
  for (ToInstDa* m : ods::Refs(nameMap, "attribute_mapping")) {
    DcText value;
    if (m != nullptr && ods::TextGet(m, "alias_names", aliasIndex, &value) && value == alias) {
      return ods::Text(m, "attribute_name");
    }
  }
  return alias;
}

// An alias that no name_map instance holds is tried as the entity name itself, so unmapped
// entities can be created too.
ToInstDa* ToAsamModelDa::InstanceCreateByAlias(const DcText& entityAlias, const DcText& instanceName) {
  if (dataBase == nullptr) return nullptr;
  ToInstDa* nameMap = NameMapInstanceByAliasGet(entityAlias);
  DcText entityName = nameMap ? ods::Text(nameMap, "entity_name") : entityAlias;
  ToEntityDa* entity = dataBase->EntityGet(entityName);
  if (entity == nullptr) return nullptr;
  int32_t error = 0;
  return entity->CreateInstance(instanceName, &error);
}

// Direction 1 gives the alias, any other value the name. When memory runs out the name comes back
// untranslated and the pointer stays null, so the next call tries again.
DcText ToAsamModelDa::EntityNameTranslate(const DcText& name, int32_t direction) {
  if (entityNameMap == nullptr) {
    try {
      entityNameMap = new DataCache::ToNameMapForEntities(dataBase);
    } catch (const std::bad_alloc&) {
      return name;
    }
    mapsBuilt = 1;
  }
  return direction == 1 ? entityNameMap->AliasGet(name) : entityNameMap->NameGet(name);
}

DcText ToAsamModelDa::AttributeNameTranslate(ToEntityDa* entity, const DcText& name, int32_t direction) {
  // Unlike for entities, a direction other than 1 or 2 leaves the name untouched. An empty name
  // also returns before any map is built.
  if (entity == nullptr || name.empty() || (direction != 1 && direction != 2)) return name;
  if (attributeNameMaps == nullptr) {
    try {
      attributeNameMaps = new ToAttributeMapSet(dataBase, this, aliasIndex);
    } catch (const std::bad_alloc&) {
      return name;
    }
    mapsBuilt = 1;
  }
  DataCache::ToNameMapForAttributes* map = attributeNameMaps->MapGet(entity);
  return direction == 1 ? map->AliasGet(name) : map->NameGet(name);
}

bool ToAsamModelDa::AttributeIsMapped(ToEntityDa* entity, const DcText& attributeName) {
  // Called for its side effect: it builds the entity map, even when the entity is null.
  EntityNameTranslate(DcText(), 1);
  if (entity == nullptr) return false;
  // "x" is just some non-empty text: an empty one would return before attributeNameMaps is made.
  // The set can still be null afterwards if memory ran out, hence the test below.
  AttributeNameTranslate(entity, u"x", 1);
  return attributeNameMaps != nullptr && attributeNameMaps->MapGet(entity)->NameContains(attributeName);
}
