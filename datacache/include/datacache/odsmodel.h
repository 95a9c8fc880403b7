// The ASAM ODS side of a data base: the base model (built in code for an ODS
// version, or read from a model file), the mapping between the model names
// of the cache (lower case, no special characters) and the application
// names of ODS data, and the declaration of application elements and
// attributes. One context per data base and task; its users create it with
// new and delete it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datacache/dctext.h"

class ToDataBaseDa;
class ToEntityDa;
class ToInstDa;

namespace DataCache {

// Two ordered maps: model name to alias (forward) and alias to model name
// (backward); the first pair inserted for a key wins.
class ToNameMapBase {
 public:
  virtual ~ToNameMapBase() = default;
  DcText AliasGet(const DcText& name) const;
  DcText NameGet(const DcText& alias) const;
  bool NameContains(const DcText& name) const;
  void PairInsert(const DcText& name, const DcText& alias);

 protected:
  std::map<DcText, DcText> m_forward;
  std::map<DcText, DcText> m_backward;
};

// Entity names of every name_map instance (alias position 1).
class ToNameMapForEntities : public ToNameMapBase {
 public:
  explicit ToNameMapForEntities(ToDataBaseDa* database);
};

// Attribute names of one name_map instance at an alias position.
class ToNameMapForAttributes : public ToNameMapBase {
 public:
  ToNameMapForAttributes() = default;
  ToNameMapForAttributes(ToInstDa* nameMap, int32_t aliasIndex);
};

// The map of every entity without mapping; lives as long as the library.
ToNameMapForAttributes* SharedEmptyAttributeMap();

}  // namespace DataCache

class ToAsamModelDa;

// The attribute name maps of the entities asked for, by entity address.
class ToAttributeMapSet {
 public:
  ToAttributeMapSet(ToDataBaseDa* database, ToAsamModelDa* owner, int32_t aliasIndex);
  ~ToAttributeMapSet();
  ToAttributeMapSet(const ToAttributeMapSet&) = delete;
  ToAttributeMapSet& operator=(const ToAttributeMapSet&) = delete;
  DataCache::ToNameMapForAttributes* MapGet(ToEntityDa* entity);

 private:
  ToDataBaseDa* m_database;
  ToAsamModelDa* m_owner;
  int32_t m_aliasIndex;
  std::map<ToEntityDa*, DataCache::ToNameMapForAttributes*> m_maps;
};

class ToAsamModelDa {
 public:
  static constexpr int32_t kBaseSlots = 80;

  // Over a data base whose model already holds the mapping entities.
  explicit ToAsamModelDa(ToDataBaseDa* database);
  // For a model built in code for an ODS version (0 means 19); ModelBuild
  // makes the table usable.
  explicit ToAsamModelDa(int32_t version);
  // From an ASAM model file read into the data base; modelState stays 0
  // when the file cannot be read.
  ToAsamModelDa(ToDataBaseDa* database, const DcText& modelFile, int32_t readLog);
  ~ToAsamModelDa();
  ToAsamModelDa(const ToAsamModelDa&) = delete;
  ToAsamModelDa& operator=(const ToAsamModelDa&) = delete;

  int32_t ModelStateGet() const { return modelState; }
  ToDataBaseDa* DataBaseGet() const { return dataBase; }
  ToInstDa* EnvironmentInstanceGet() const { return environmentInstance; }
  int32_t AliasIndexGet() const { return aliasIndex; }

  // Base-element table.
  int32_t BaseCountGet() const { return baseCount; }
  DcText BaseNameGet(int32_t id) const;
  int32_t BaseIdGet(const DcText& name) const;
  ToEntityDa* BaseEntityGet(int32_t slot) const;

  // Mapping instances and translations.
  ToInstDa* NameMapInstanceGet(ToEntityDa* entity);
  ToInstDa* NameMapInstanceByAliasGet(const DcText& alias);
  DcText AttributeNameByAliasGet(ToEntityDa* entity, const DcText& alias);
  ToInstDa* InstanceCreateByAlias(const DcText& entityAlias, const DcText& instanceName);
  DcText EntityNameTranslate(const DcText& name, int32_t direction);
  DcText AttributeNameTranslate(ToEntityDa* entity, const DcText& name, int32_t direction);
  bool AttributeIsMapped(ToEntityDa* entity, const DcText& attributeName);

  // The base model of the context's version and the environment instance.
  void ModelBuild(ToDataBaseDa* database);
  // 0, or 35 when the entity has no such attribute.
  int32_t EnumAttributeSet(ToEntityDa* entity, const DcText& attributeName, const DcText& typeName,
                           const DcText& items);

  // Application elements and attributes.
  static DcText NameNormalize(const DcText& applicationName);
  ToEntityDa* ApplEntityCreate(const DcText& baseName, const DcText& applicationName);
  ToEntityDa* ApplEntityForwardGet(const DcText& applicationName);
  void ApplAttributeDefine(ToEntityDa* entity, const DcText& applicationName, const DcText& baseAttribute,
                           int32_t type, int32_t lower, int32_t upper, const DcText& referenceTarget);
  int32_t UnmappedAttributesRemove();
  int32_t InverseReferencesFill(const DcText& parentBase, const DcText& listAttribute, const DcText& childBase,
                                const DcText& referenceAttribute);

 private:
  void MapsDrop();
  void FieldsScan();
  void EnvironmentCreate();
  void TableFill();
  void BaseModelCreate();
  std::vector<ToInstDa*> NameMapInstances();
  ToInstDa* NameMapFind(const DcText& text, bool byAlias);

  int32_t modelState = 0;
  ToDataBaseDa* dataBase = nullptr;
  ToEntityDa* baseEntity = nullptr;
  ToEntityDa* nameMapEntity = nullptr;
  ToEntityDa* attributeMapEntity = nullptr;
  ToEntityDa* instanceAttributeEntity = nullptr;
  ToEntityDa* applEntity = nullptr;
  int32_t baseCount = 0;
  // Grows past 80 slots for a model file with more base elements.
  std::vector<ToEntityDa*> baseEntities;
  std::vector<DcText> baseNames;
  std::vector<int32_t> baseIds;
  ToInstDa* environmentInstance = nullptr;
  int32_t aliasIndex = 1;
  int32_t maxTestLevel = 2;
  DataCache::ToNameMapForEntities* entityNameMap = nullptr;
  ToAttributeMapSet* attributeNameMaps = nullptr;
  uint8_t mapsBuilt = 0;
};
