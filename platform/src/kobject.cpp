// The table of kernel objects other than files: threads, events and
// devices share one handle space with the files and close with CloseHandle.
#include <mutex>
#include <unordered_map>

#include "internal.h"

namespace winplat::detail {

namespace {

struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObjectBase>> objects;
};

Table& Objects() {
  static auto* table = new Table();
  return *table;
}

}  // namespace

HANDLE AddKernelObject(std::shared_ptr<KernelObjectBase> object) {
  NoSuspendRegion region;
  uintptr_t value = NewHandleValue();
  if (value == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Table& t = Objects();
  std::lock_guard<std::mutex> guard(t.lock);
  t.objects[value] = std::move(object);
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObjectBase> FindKernelObject(HANDLE h) {
  NoSuspendRegion region;
  Table& t = Objects();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

BOOL CloseKernelObject(HANDLE h) {
  NoSuspendRegion region;
  std::shared_ptr<KernelObjectBase> object;  // released after the lock
  {
    Table& t = Objects();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    t.objects.erase(it);
  }
  ReleaseHandleValue(reinterpret_cast<uintptr_t>(h));
  return TRUE;
}

}  // namespace winplat::detail
