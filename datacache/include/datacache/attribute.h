// The descriptor of one attribute of an entity: element type, aggregate
// kind and bounds, the entities a reference may point to, the inverse name,
// the nine EXPRESS qualifier slots and the value-format extension.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datacache/attrext.h"
#include "datacache/dctext.h"

class ToDataBaseDa;
class ToEntityDa;

// Qualifier slots.
enum : int32_t {
  kSlotInherited = 0,
  kSlotInverse = 1,
  kSlotTypeList = 2,
  kSlotItemCount = 3,
  kSlotLogical = 4,
  kSlotAggrType = 5,
  kSlotDefType = 6,
  kSlotOptional = 7,
  kSlotDeletedAfter = 8,
  kSlotCount = 9
};

// The values of kSlotDefType: 1 an enumeration, 2 a select of entities, 3 a
// select of defined types, whose values are kept as typed-value texts
// ("LABEL('x')", the type's name and the value as a physical file has them).
enum : int32_t { kDefTypeEnumeration = 1, kDefTypeSelect = 2, kDefTypeTypedSelect = 3 };

// One level of a nested aggregate: its keyword (0 SET, 1 LIST, 2 BAG,
// 3 ARRAY) and bounds (an upper bound 0 is unbounded).
struct ToAggregateLevelDa {
  int32_t keyword = 1;
  int32_t lower = 0;
  int32_t upper = 0;
  bool operator==(const ToAggregateLevelDa&) const = default;
};

class ToAttributeDa {
 public:
  // A plain attribute; its format is the root's number format for the type.
  ToAttributeDa(const DcText& name, int32_t valueType, int32_t arrayKind, int32_t lower, int32_t upper,
                const ToDataBaseDa* database);
  // A reference attribute that may point to `target` (and its subtypes).
  ToAttributeDa(const DcText& name, ToEntityDa* target, int32_t arrayKind, int32_t lower, int32_t upper);
  ToAttributeDa(const ToAttributeDa& other);
  ToAttributeDa& operator=(const ToAttributeDa&) = delete;

  const std::string& NameGet() const { return m_name; }
  int32_t TypeGet() const { return m_valueType; }
  int32_t KindGet() const { return m_arrayKind; }
  void BoundsGet(int32_t* lower, int32_t* upper) const {
    *lower = m_lowerBound;
    *upper = m_upperBound;
  }
  void BoundsSet(int32_t lower, int32_t upper) {
    m_lowerBound = lower;
    m_upperBound = upper;
  }
  ToAttrExtensionDa* FormatObjectGet() const { return m_format.get(); }
  DcText InverseNameGet() const { return m_inverseName; }
  void InverseNameSet(const DcText& name) { m_inverseName = name; }

  int32_t TargetEntityAdd(ToEntityDa* entity);
  int32_t TargetEntityCount() const { return static_cast<int32_t>(m_targets.size()); }
  ToEntityDa* TargetEntityGet(int32_t k) const;
  // Replaces every occurrence of one allowed entity (model copy).
  void TargetEntityReplace(int32_t k, ToEntityDa* entity) { m_targets[static_cast<size_t>(k - 1)] = entity; }
  bool TargetListed(const ToEntityDa* entity) const;

  // Derived in this entity (a supertype's attribute redeclared in a DERIVE
  // clause): a physical file writes "*" for it.
  bool DerivedGet() const { return m_derived; }
  void DerivedSet(bool derived) { m_derived = derived; }

  // The levels of an aggregate of aggregates (LIST OF LIST OF REAL),
  // outermost first; empty for a single value or a plain aggregate, whose
  // kind, bounds and keyword slot say all. The values of all inner lists
  // follow each other in the one value array; each instance keeps the
  // lengths of its lists beside it (ToChaRefDa::ListShapeGet).
  const std::vector<ToAggregateLevelDa>& LevelsGet() const { return m_levels; }
  void LevelsSet(std::vector<ToAggregateLevelDa> levels) { m_levels = std::move(levels); }
  // Lists a parameter of this attribute nests: 0 a single value, 1 a
  // plain aggregate, else the number of levels.
  int32_t NestingGet() const {
    if (m_arrayKind != 1 && m_arrayKind != 2) return 0;
    return m_levels.size() > 1 ? static_cast<int32_t>(m_levels.size()) : 1;
  }

  // The entity that declares the attribute (null: the one that holds it,
  // for attributes made by a caller). Inherited copies keep it, so that
  // two supertypes' attributes of one name are told apart unless both
  // come from one common supertype.
  ToEntityDa* OriginGet() const { return m_origin; }
  void OriginSet(ToEntityDa* entity) { m_origin = entity; }
  // For an own attribute that redeclares an inherited one (SELF\a.x): the
  // supertype it names; null when it names none.
  ToEntityDa* RedeclaresGet() const { return m_redeclares; }
  void RedeclaresSet(ToEntityDa* entity) { m_redeclares = entity; }

  // 0; 23 for a slot outside 0 to 8.
  int32_t PropertySet(int32_t slot, int32_t value);
  // 0 for a slot outside 0 to 8.
  int32_t PropertyGet(int32_t slot) const;

 private:
  std::string m_name;  // 8-bit, current code page
  int32_t m_valueType = 0;
  int32_t m_arrayKind = 0;
  int32_t m_lowerBound = 1;
  int32_t m_upperBound = 1;
  std::vector<ToEntityDa*> m_targets;
  DcText m_inverseName;
  int32_t m_properties[kSlotCount] = {};
  bool m_derived = false;
  std::vector<ToAggregateLevelDa> m_levels;
  ToEntityDa* m_origin = nullptr;
  ToEntityDa* m_redeclares = nullptr;
  std::unique_ptr<ToAttrExtensionDa> m_format;
};
