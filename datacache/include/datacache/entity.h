// One type of the model: its name, its place among supertypes and
// subtypes, its attribute descriptors and its instances, kept in pages of
// the root's page size so that adding never moves an instance. Instance
// numbers are 1-based positions; deleting an instance moves the last one
// into its place. Entities are created and deleted only by their root.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datacache/attribute.h"
#include "datacache/dctext.h"

class ToChaRefDa;
class ToDataBaseDa;
class ToInstDa;
class ToFilterDa;
class ToInterfaceExDa;
namespace DataCache {
class ToInstExIdDa;
}

class ToEntityDa {
 public:
  ToEntityDa(const DcText& name, ToDataBaseDa* database);
  ~ToEntityDa();
  ToEntityDa(const ToEntityDa&) = delete;
  ToEntityDa& operator=(const ToEntityDa&) = delete;

  void IdSet(int32_t id) { m_entityId = id; }
  int32_t IdGet() const { return m_entityId; }
  DcText NameGet() const { return m_name; }
  void NameSet(const DcText& name);
  ToDataBaseDa* DataBaseGet() const { return m_database; }
  DcText SchemaNameGet() const { return m_schemaName; }
  int32_t AttributeCount() const { return static_cast<int32_t>(m_attributes.size()); }
  void AbstractSet(int32_t v) { m_isAbstract = v; }
  int32_t AbstractGet() const { return m_isAbstract; }
  void SupertypeConstraintSet(int32_t v) { m_supertypeConstraint = v; }
  int32_t SupertypeConstraintGet() const { return m_supertypeConstraint; }
  void SubtypesAtFrontSet(int32_t v) { m_subtypesAtFront = v; }
  int32_t SubtypesAtFrontGet() const { return m_subtypesAtFront; }
  void RedefinitionAllowedSet(int32_t v) { m_redefinitionAllowed = v; }
  int32_t RedefinitionAllowedGet() const { return m_redefinitionAllowed; }
  int32_t AttributeKeyLengthGet() const { return m_attributeKeyLength; }
  int32_t SubtypeCountFreeze() { return m_subtypeCountWritten = SubtypeCount(); }
  int32_t SubtypeCountWrittenGet() const { return m_subtypeCountWritten; }

  // Supertypes and subtypes (positions from 1).
  int32_t SupertypeAdd(ToEntityDa* entity);
  int32_t SupertypeRemove(ToEntityDa* entity);
  int32_t SupertypeCount() const { return static_cast<int32_t>(m_supertypes.size()); }
  ToEntityDa* SupertypeGet(int32_t n) const;
  ToEntityDa* SupertypeLastGet() const { return m_supertypes.empty() ? nullptr : m_supertypes.back(); }
  int32_t SubtypeAdd(ToEntityDa* entity);
  int32_t SubtypeRemove(ToEntityDa* entity);
  int32_t SubtypeCount() const { return static_cast<int32_t>(m_subtypes.size()); }
  ToEntityDa* SubtypeGet(int32_t n) const;
  // 1 when this entity is `other` or one of its subtypes at any depth.
  int32_t IsSubtypeOf(const ToEntityDa* other) const;
  // Drops an entity from both lists wherever it stands (entity deletion).
  void TypeLinksRemove(const ToEntityDa* entity);

  // Instances.
  ToInstDa* CreateInstance(const DcText& name, int32_t* error);
  // An external instance for a driver's id (recorded for undo when the
  // journal flag is set); on failure null, the error set, and the id stays
  // with the caller.
  ToInstDa* ExternalInstanceCreate(DataCache::ToInstExIdDa* id, ToInterfaceExDa* interface, int32_t journal,
                                   int32_t* error);
  int32_t ExternalInstanceCountGet() const { return m_externalInstanceCount; }
  int32_t InstanceAdd(ToInstDa* instance);  // the identifier, 0 when it cannot be placed
  ToInstDa* InstanceGet(int32_t n) const;
  int32_t InstanceIndexGet(const ToInstDa* instance) const;
  ToInstDa* InstanceGetById(int32_t id) const;
  ToInstDa* InstanceGetByIdValue(int64_t value) const;
  int32_t InstancesCount(int32_t mode) const;
  int32_t InstancesGet(int32_t mode, int32_t start, int32_t max, ToInstDa** out, int32_t* count) const;
  int32_t DeleteInstance(int32_t n);
  int32_t DeleteInstance(ToInstDa* instance);
  // An in-memory instance made again with the id a deleted one had (undo
  // of its deletion); null when the id is in use or nothing can be made.
  ToInstDa* InstanceRevive(const DcText& name, int32_t id, int32_t* error);
  int32_t InstancesDelete(int32_t mode);
  void ReferencesRemove(ToInstDa* target);
  int32_t ModifiedGet();
  void ModifiedSet();
  void ModifiedReset();
  int32_t PageCountGet() const { return static_cast<int32_t>(m_pages.size()); }
  void ExternalInstanceCountAdd(int32_t delta) { m_externalInstanceCount += delta; }
  // All instance positions, whatever filter applies.
  int32_t InstanceSlotsGet() const { return m_instanceCount; }
  // Compiles a copy of the filter for this entity and, on success, makes it
  // the entity's filter: 0; 152 for null; 81; or the compile error (the old
  // filter stays).
  int32_t FilterSet(const ToFilterDa* filter);
  // A new copy of the entity's filter (the caller deletes it with
  // FilterDelete), or null without one.
  ToFilterDa* FilterGet() const;
  static void FilterDelete(ToFilterDa* filter);
  const ToFilterDa* FilterPeek() const { return m_filter.get(); }

  // The entity with its supertypes and attributes in another root.
  ToEntityDa* CopyTo(ToDataBaseDa* target, int32_t* error) const;

  // Attributes by number (from 1).
  ToAttributeDa* AttributeGet(int32_t n) const;
  std::string AttributeNameGet(int32_t n) const;
  int32_t AttributeTypeGet(int32_t n) const;
  int32_t AttributeKindGet(int32_t n) const;
  int32_t AttributeBoundsGet(int32_t n, int32_t* lower, int32_t* upper) const;
  ToAttrExtensionDa* AttributeFormatGet(int32_t n) const;
  int32_t AttributePropertySet(int32_t n, int32_t slot, int32_t value);
  int32_t AttributePropertyGet(int32_t n, int32_t slot) const;
  int32_t ReferencedEntityCount(int32_t n) const;
  ToEntityDa* ReferencedEntityGet(int32_t n, int32_t k) const;
  std::vector<ToEntityDa*> ReferencedEntitiesGet(int32_t n) const;
  int32_t IsEnumeration(int32_t n) const;
  int32_t ReferenceTargetAllowed(int32_t n, const ToEntityDa* entity) const;
  // True when an attribute lists the entity as a reference target.
  bool NamesTarget(const ToEntityDa* entity) const;

  // Attributes by name (the root's case rule).
  int32_t AttributeIndexGet(const DcText& name) const;
  int32_t AttributeIndexGet8(std::string_view name) const;
  int32_t AttributeExists(const DcText& name) const { return AttributeIndexGet(name) != 0 ? 1 : 0; }
  int32_t AttributeKindGet(const DcText& name) const { return AttributeKindGet(AttributeIndexGet(name)); }
  int32_t AttributeTypeGet(const DcText& name) const { return AttributeTypeGet(AttributeIndexGet(name)); }
  ToEntityDa* ReferencedEntityGet(const DcText& name, int32_t k) const {
    return ReferencedEntityGet(AttributeIndexGet(name), k);
  }
  int32_t IsEnumeration(const DcText& name) const { return IsEnumeration(AttributeIndexGet(name)); }

  // Building and changing the model. Changes that would renumber or free
  // descriptors (redefinition, deletion, inheritance) are refused with 40
  // while the entity has instances.
  int32_t AttributeCreate(const DcText& name, int32_t valueType, int32_t arrayKind, int32_t lower, int32_t upper);
  int32_t ReferenceAttributeCreate(const DcText& name, ToEntityDa* entity, int32_t arrayKind, int32_t lower,
                                   int32_t upper);
  int32_t SelectAttributeCreate(const DcText& name, ToEntityDa* const* entities, int32_t count, int32_t arrayKind,
                                int32_t lower, int32_t upper);
  int32_t AttributesInherit(const ToEntityDa* supertype, int32_t count);
  int32_t AttributeDelete(const DcText& name);
  int32_t AttributeKeywordSet(const DcText& name, const DcText& keyword, uint32_t value);
  int32_t AttributeKeywordsSet(const DcText& name, int32_t aggrType, int32_t optional, int32_t inverse,
                               int32_t inherited);
  int32_t EnumerationSet(const DcText& name, const DcText& typeName, const DcText& items);
  int32_t SelectSet(const DcText& name, const DcText& typeName);
  int32_t InverseSet(const DcText& name, const DcText& inverted);
  DcText InverseGet(const DcText& name) const;
  int32_t EnumerationItemsGet(int32_t n, DcText* typeName, int32_t* itemCount, DcText* items) const;
  int32_t EnumerationItemsGet(const DcText& name, DcText* typeName, int32_t* itemCount, DcText* items) const {
    return EnumerationItemsGet(AttributeIndexGet(name), typeName, itemCount, items);
  }
  int32_t EnumerationItemIndexGet(int32_t n, const DcText& item, int32_t* error) const;
  DcText EnumerationItemTextGet(int32_t n, int32_t index, int32_t* error) const;
  int32_t AttributeKeyLengthCompute();

  // The list lengths of the instances' aggregates of aggregates, by value
  // array (ToChaRefDa::ListShapeGet).
  std::unordered_map<const ToChaRefDa*, std::vector<int32_t>>& ListShapes() { return m_listShapes; }

 private:
  // The journal records of a deletion: the instance's values, run by run
  // of set positions, then its entity, name, id and handle.
  void DeletionRecord(ToInstDa* instance);
  int32_t AttributeAdd(const DcText& name, int32_t valueType, ToEntityDa* const* entities, int32_t count,
                       int32_t arrayKind, int32_t lower, int32_t upper, bool select);
  int32_t KeyLengthStep(int32_t k, const std::string& name) const;
  int32_t DefinedTypeSet(int32_t n, const DcText& typeName, const DcText& items, bool enumeration);
  std::unique_ptr<ToAttributeDa> AttributeCopyTo(int32_t n, ToDataBaseDa* target, int32_t* error) const;
  bool Matches(const ToInstDa* instance, int32_t mode) const;
  // The filter that restricts counting and listing now, or null.
  const ToFilterDa* FilterApplied() const;
  ToInstDa*& Slot(int32_t index) const;
  int32_t CaseSensitive() const;

  int32_t m_entityId = 0;
  DcText m_name;
  ToDataBaseDa* m_database;
  DcText m_schemaName;
  std::vector<ToEntityDa*> m_supertypes;
  std::vector<ToEntityDa*> m_subtypes;
  int32_t m_subtypeCountWritten = 0;
  int32_t m_isAbstract = 0;
  int32_t m_supertypeConstraint = 0;
  int32_t m_subtypesAtFront = 0;
  std::vector<std::unique_ptr<ToAttributeDa>> m_attributes;
  int32_t m_redefinitionAllowed = 0;
  int32_t m_attributeKeyLength = 0;
  std::vector<std::unique_ptr<ToInstDa*[]>> m_pages;
  int32_t m_pageSize = 0;  // taken from the root when the first page is made
  int32_t m_instanceCount = 0;
  int32_t m_nextInstanceId = 1;
  int32_t m_externalInstanceCount = 0;
  std::unique_ptr<ToFilterDa> m_filter;
  int32_t m_modified = 0;
  std::unordered_map<const ToChaRefDa*, std::vector<int32_t>> m_listShapes;
};
