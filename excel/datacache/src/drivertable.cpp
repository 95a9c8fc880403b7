#include "datacache/drivertable.h"

ToDriverTableDa::ToDriverTableDa(int32_t* capacity) {
  int32_t n = capacity != nullptr && *capacity > 0 ? *capacity : 0;
  m_bridges.assign(static_cast<size_t>(n), nullptr);
  m_paths.assign(static_cast<size_t>(n), DcText());
  m_entries.assign(static_cast<size_t>(n), nullptr);
  m_capacity = n;
}

// No driver can be attached yet, so there is nothing to detach or unload.
ToDriverTableDa::~ToDriverTableDa() = default;

ToInterfaceExDa* ToDriverTableDa::DriverGet(int32_t position) const {
  if (position < 1 || position > m_count) return nullptr;
  return m_bridges[static_cast<size_t>(position - 1)];
}
