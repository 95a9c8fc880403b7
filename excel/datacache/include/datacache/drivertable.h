// The root's table of attached external drivers: for each its bridge, the
// library path and the library's initialization entry. Its capacity is the
// root's driver setting at construction, fixed from then on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "datacache/dctext.h"

class ToInterfaceExDa;

// Initialization entry of a driver library: module handle, mode (0 attach,
// 1 detach), error record.
typedef void (*ToDriverInitFn)(void* moduleHandle, int32_t mode, void* errorRecord);

class ToDriverTableDa {
 public:
  explicit ToDriverTableDa(int32_t* capacity);
  ~ToDriverTableDa();
  ToDriverTableDa(const ToDriverTableDa&) = delete;
  ToDriverTableDa& operator=(const ToDriverTableDa&) = delete;

  int32_t DriverCountGet() const { return m_count; }
  int32_t CapacityGet() const { return m_capacity; }
  // The bridge at a 1-based position, null outside 1 to the count.
  ToInterfaceExDa* DriverGet(int32_t position) const;

 private:
  int32_t m_count = 0;
  std::vector<ToInterfaceExDa*> m_bridges;
  std::vector<DcText> m_paths;
  std::vector<ToDriverInitFn> m_entries;
  int32_t m_capacity = 0;
};
