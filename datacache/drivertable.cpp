/*
 * Loads driver libraries, wraps each in a bridge object and unloads them again. Bridges, paths and
 * entry points sit in three parallel vectors, so one index must mean the same driver in all of
 * them. DriverAdd loads, initialises, opens and then stores; DriverRemove and the destructor
 * delete the bridge, call the entry point to close and free the library, in that order. Positions
 * given to DriverGet start at 1, while IndexOf counts from 0.
 */
#include "datacache/drivertable.h"

#include <memory>

#include "datacache/database.h"
#include "datacache/interfaceex.h"
#include "datacache/valuetype.h"

namespace {

// The module name under which the library that carries the data cache is
// known to drivers.
constexpr char kOwnModuleName[] = "xlsfilter.dll";

constexpr int32_t kTableFull = 102;
constexpr int32_t kNameTaken = 53;
constexpr int32_t kNoDriverLibrary = 60;

bool SameName(const DcText& a, const DcText& b, int32_t caseSensitive) {
  return caseSensitive != 0 ? a == b : DcLower(a) == DcLower(b);
}

void Deinitialize(ToDriverInitFn entry, ToDriverErrorDa* error) {
  if (entry == nullptr) return;
  void* none = nullptr;
  // The same entry point opens and closes a driver: DriverAdd passes 0 as the second argument,
  // this call passes 1.
  entry(&none, 1, error);
}

}  // namespace

ToDriverTableDa::ToDriverTableDa(int32_t* capacity) : m_capacity(capacity) {}

ToDriverTableDa::~ToDriverTableDa() {
  for (size_t i = 0; i < m_bridges.size(); ++i) {
    HMODULE module = m_bridges[i]->ModuleGet();
    delete m_bridges[i];
    bool later = false;
    // The library is released with the last entry that has its path. Were entries 0 and 2 to share
    // one, entry 0 would leave it loaded and entry 2 would release it.
    for (size_t k = i + 1; k < m_paths.size(); ++k) later = later || DcEqualNoCase(m_paths[k], m_paths[i]);
    if (!later) {
      ToDriverErrorDa error;
      Deinitialize(m_entries[i], &error);
      if (module != nullptr) FreeLibrary(module);
    }
  }
}

ToInterfaceExDa* ToDriverTableDa::DriverGet(int32_t position) const {
  if (position < 1 || position > DriverCountGet()) return nullptr;
  return m_bridges[static_cast<size_t>(position - 1)];
}

int32_t ToDriverTableDa::IndexOf(const DcText& name, int32_t caseSensitive) const {
  for (size_t i = 0; i < m_bridges.size(); ++i) {
    if (SameName(m_bridges[i]->NameGet(), name, caseSensitive)) return static_cast<int32_t>(i);
  }
  return -1;
}

ToInterfaceExDa* ToDriverTableDa::DriverFind(const DcText& name, int32_t caseSensitive) const {
  int32_t i = IndexOf(name, caseSensitive);
  return i < 0 ? nullptr : m_bridges[static_cast<size_t>(i)];
}

bool ToDriverTableDa::PathShared(size_t except, const DcText& path) const {
  for (size_t k = 0; k < m_paths.size(); ++k) {
    if (k != except && DcEqualNoCase(m_paths[k], path)) return true;
  }
  return false;
}

bool ToDriverTableDa::ProcAddressGet(HMODULE module, const char* name, FARPROC* entry) {
  *entry = module != nullptr ? GetProcAddress(module, name) : nullptr;
  return *entry != nullptr;
}

int32_t ToDriverTableDa::DriverAdd(ToDataBaseDa* root, const DcText& name, const DcText& path,
                                   int32_t caseSensitive) {
  if (DriverCountGet() >= CapacityGet()) return kTableFull;
  if (IndexOf(name, caseSensitive) >= 0) return kNameTaken;
  if (path.empty()) return kNoDriverLibrary;
  // The size is not the index of an entry, so no entry is left out of the comparison.
  if (PathShared(m_paths.size(), path)) return kDcNoMemory;
  const std::string file = DcNarrow(path);
  HMODULE module = LoadLibraryA(file.c_str());
  if (module == nullptr) return kNoDriverLibrary;
  FARPROC found = nullptr;
  std::unique_ptr<ToInterfaceExDa> bridge;
  // A workspace driver library is recognised first.
  if (ProcAddressGet(module, "CWSDriverInit", &found)) {
    bridge.reset(new (std::nothrow) DataCache::ToInterExDepDa());
  } else if (ProcAddressGet(module, "IndDriverInit", &found)) {
    bridge.reset(new (std::nothrow) DataCache::ToInterExIndDa());
  }
  if (!bridge) {
    FreeLibrary(module);
    return kNoDriverLibrary;
  }
  auto entry = reinterpret_cast<ToDriverInitFn>(reinterpret_cast<void (*)()>(found));
  ToDriverErrorDa status;
  HMODULE own = GetModuleHandleA(kOwnModuleName);
  entry(&own, 0, &status);
  // A driver that failed to initialise is unloaded without the closing call; once it is
  // initialised, the later failures make that call first.
  if (status.CodeGet() != kDcOk) {
    bridge.reset();
    FreeLibrary(module);
    return status.CodeGet();
  }
  if (int32_t rc = bridge->Open(root, name, module); rc != kDcOk) {
    bridge.reset();
    ToDriverErrorDa closing;
    Deinitialize(entry, &closing);
    FreeLibrary(module);
    return rc;
  }
  // The room is reserved beforehand so that the three push_back calls cannot throw and leave the
  // vectors at different lengths.
  try {
    m_bridges.reserve(m_bridges.size() + 1);
    m_paths.reserve(m_paths.size() + 1);
    m_entries.reserve(m_entries.size() + 1);
  } catch (const std::bad_alloc&) {
    bridge.reset();
    ToDriverErrorDa closing;
    Deinitialize(entry, &closing);
    FreeLibrary(module);
    return kDcNoMemory;
  }
  ToInterfaceExDa* b = bridge.release();
  m_bridges.push_back(b);
  m_paths.push_back(path);
  m_entries.push_back(entry);
  b->ActiveSet(1);
  return kDcOk;
}

// Positions are not stable: removing the first of A, B, C leaves C, B. The driver is gone from the
// table even when its closing call reports an error, which is then the result.
int32_t ToDriverTableDa::DriverRemove(const DcText& name, int32_t caseSensitive) {
  int32_t found = IndexOf(name, caseSensitive);
  if (found < 0) return kDcNoInterface;
  const size_t i = static_cast<size_t>(found);
  // Read before the vectors change, as the index no longer belongs to this driver afterwards.
  const bool alone = !PathShared(i, m_paths[i]);
  ToInterfaceExDa* bridge = m_bridges[i];
  HMODULE module = bridge->ModuleGet();
  ToDriverInitFn entry = m_entries[i];
  // The last entry takes the place of the removed one.
  m_bridges[i] = m_bridges.back();
  m_paths[i] = m_paths.back();
  m_entries[i] = m_entries.back();
  m_bridges.pop_back();
  m_paths.pop_back();
  m_entries.pop_back();
  delete bridge;
  ToDriverErrorDa status;
  if (alone) {
    Deinitialize(entry, &status);
    if (module != nullptr) FreeLibrary(module);
  }
  return status.CodeGet();
}
