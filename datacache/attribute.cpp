/*
 * Describes one attribute: its value type, array bounds, properties and, for a reference, the
 * entities it may point at. A value attribute takes its number format from the database when it is
 * built, a reference attribute starts with an empty format, and a copy gets a format object of its
 * own. Targets are counted from 1 and properties from 0, and the two getters answer an index out
 * of range with null or 0 instead of an error code.
 */
#include "datacache/attribute.h"

#include <algorithm>

#include "datacache/database.h"

ToAttributeDa::ToAttributeDa(const DcText& name, int32_t valueType, int32_t arrayKind, int32_t lower, int32_t upper,
                             const ToDataBaseDa* database)
    : m_name(DcNarrow(name)), m_valueType(valueType), m_arrayKind(arrayKind), m_lowerBound(lower), m_upperBound(upper) {
  DcText format;
  // Without a database, or for a reference type, the format text stays empty, but the format
  // object is still made.
  if (database != nullptr && valueType != eTcRef) format = database->NumberFormatGet(valueType);
  m_format = std::make_unique<ToAttrExtensionDa>(format, 4);
}

ToAttributeDa::ToAttributeDa(const DcText& name, ToEntityDa* target, int32_t arrayKind, int32_t lower, int32_t upper)
    : m_name(DcNarrow(name)), m_valueType(eTcRef), m_arrayKind(arrayKind), m_lowerBound(lower), m_upperBound(upper) {
  if (target != nullptr) m_targets.push_back(target);
  m_format = std::make_unique<ToAttrExtensionDa>(DcText(), 4);
}

ToAttributeDa::ToAttributeDa(const ToAttributeDa& other)
    : m_name(other.m_name),
      m_valueType(other.m_valueType),
      m_arrayKind(other.m_arrayKind),
      m_lowerBound(other.m_lowerBound),
      m_upperBound(other.m_upperBound),
      m_targets(other.m_targets),
      m_inverseName(other.m_inverseName),
      m_derived(other.m_derived),
      m_levels(other.m_levels),
      m_origin(other.m_origin),
      m_redeclares(other.m_redeclares) {
  std::copy(std::begin(other.m_properties), std::end(other.m_properties), std::begin(m_properties));
  m_format = std::make_unique<ToAttrExtensionDa>(DcText(), 4);
  // The format is held by unique_ptr and so cannot be shared; the target pointers copied above
  // still name the same entities.
  m_format->CopyFrom(other.m_format.get());
}

int32_t ToAttributeDa::TargetEntityAdd(ToEntityDa* entity) {
  m_targets.push_back(entity);
  return TargetEntityCount();
}

ToEntityDa* ToAttributeDa::TargetEntityGet(int32_t k) const {
  // With two targets, k = 1 reads element 0 and k = 2 element 1; k = 0 or 3 gives null.
  if (k < 1 || k > TargetEntityCount()) return nullptr;
  return m_targets[static_cast<size_t>(k - 1)];
}

bool ToAttributeDa::TargetListed(const ToEntityDa* entity) const {
  return std::find(m_targets.begin(), m_targets.end(), entity) != m_targets.end();
}

int32_t ToAttributeDa::PropertySet(int32_t slot, int32_t value) {
  if (slot < 0 || slot >= kSlotCount) return kDcBadSlot;
  m_properties[slot] = value;
  return kDcOk;
}

int32_t ToAttributeDa::PropertyGet(int32_t slot) const {
  if (slot < 0 || slot >= kSlotCount) return 0;
  return m_properties[slot];
}
