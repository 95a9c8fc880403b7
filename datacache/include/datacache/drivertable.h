// The root's table of loaded driver libraries: for each its bridge, the
// library path and the library's initialization entry. The table holds at
// most the root's driver setting (read at every addition) and grows as
// drivers are added.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "datacache/dctext.h"
#include "datacache/driverabi.h"

class ToDataBaseDa;
class ToInterfaceExDa;

class ToDriverTableDa {
 public:
  explicit ToDriverTableDa(int32_t* capacity);
  ~ToDriverTableDa();
  ToDriverTableDa(const ToDriverTableDa&) = delete;
  ToDriverTableDa& operator=(const ToDriverTableDa&) = delete;

  int32_t DriverCountGet() const { return static_cast<int32_t>(m_bridges.size()); }
  int32_t CapacityGet() const { return m_capacity != nullptr ? *m_capacity : 0; }
  // The bridge at a 1-based position, null outside 1 to the count.
  ToInterfaceExDa* DriverGet(int32_t position) const;
  ToInterfaceExDa* DriverFind(const DcText& name, int32_t caseSensitive) const;
  // 0 when the driver is in the table; 102 the table is full, 53 the name
  // is taken, 81 the library is loaded for another driver already, 60 the
  // library cannot be loaded or is no driver library; else the code of its
  // initialization or of opening the bridge.
  int32_t DriverAdd(ToDataBaseDa* root, const DcText& name, const DcText& path, int32_t caseSensitive);
  // The code of the library's de-initialization (0 when it stays loaded);
  // 39 when no driver has the name.
  int32_t DriverRemove(const DcText& name, int32_t caseSensitive);
  static bool ProcAddressGet(HMODULE module, const char* name, FARPROC* entry);

 private:
  int32_t IndexOf(const DcText& name, int32_t caseSensitive) const;
  bool PathShared(size_t except, const DcText& path) const;

  std::vector<ToInterfaceExDa*> m_bridges;
  std::vector<DcText> m_paths;
  std::vector<ToDriverInitFn> m_entries;
  int32_t* m_capacity;
};
