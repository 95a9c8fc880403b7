// Reserved address ranges over anonymous mappings: a reservation is an
// inaccessible mapping, committing makes pages accessible (fresh pages
// read as zeros), decommitting drops their content.
#include <sys/mman.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "internal.h"

namespace {

// The rounding masks need a power of two: 5000 + 4095 = 9095, and clearing the low 12 bits gives
// 8192.
constexpr uintptr_t kPage = 4096;

// The lock guards the map. An entry lives from a successful mmap to MEM_RELEASE, and its length is
// in whole pages.
struct Ranges {
  std::mutex lock;
  std::map<uintptr_t, size_t> reserved;  // base -> length
};
// Never deleted, so it stays usable while static objects are destroyed at exit.
Ranges& R() {
  static auto* r = new Ranges();
  return *r;
}

bool Protection(DWORD flProtect, int* prot) {
  switch (flProtect) {
    case PAGE_NOACCESS: *prot = PROT_NONE; return true;
    case PAGE_READONLY: *prot = PROT_READ; return true;
    case PAGE_READWRITE: *prot = PROT_READ | PROT_WRITE; return true;
    default: return false;
  }
}

// The reservation holding [begin, end), or end() of the map.
std::map<uintptr_t, size_t>::iterator Holding(uintptr_t begin, uintptr_t end) {
  auto& m = R().reserved;
  // Finds the first range starting after begin; since ranges do not overlap, only the one before
  // it can hold begin. The caller holds the lock.
  auto it = m.upper_bound(begin);
  if (it == m.begin()) return m.end();
  --it;
  if (begin < it->first || end > it->first + it->second) return m.end();
  return it;
}

}  // namespace

extern "C" LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  // Declared before the lock guard, so it ends only after the lock is released.
  winplat::detail::NoSuspendRegion region;
  int prot = 0;
  if (dwSize == 0 || !Protection(flProtect, &prot) || (flAllocationType & (MEM_RESERVE | MEM_COMMIT)) == 0 ||
      (flAllocationType & ~(MEM_RESERVE | MEM_COMMIT)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  winplat::detail::RegionLock<std::mutex> guard(R().lock);
  if (flAllocationType & MEM_RESERVE) {
    size_t length = (dwSize + kPage - 1) & ~(kPage - 1);
    int initial = (flAllocationType & MEM_COMMIT) ? prot : PROT_NONE;
    // Without MAP_FIXED the address is only a hint, so the map records p and not lpAddress.
    void* p = mmap(lpAddress, length, initial, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    R().reserved[reinterpret_cast<uintptr_t>(p)] = length;
    return p;
  }
  // Every page touched is committed: 0x1000 bytes at 0x1800 become 0x1000 to 0x3000, two pages.
  uintptr_t begin = reinterpret_cast<uintptr_t>(lpAddress) & ~(kPage - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(lpAddress) + dwSize + kPage - 1) & ~(kPage - 1);
  if (lpAddress == nullptr || Holding(begin, end) == R().reserved.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return nullptr;
  }
  // Pages already committed keep their content; only their protection changes.
  if (mprotect(reinterpret_cast<void*>(begin), end - begin, prot) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<LPVOID>(begin);
}

extern "C" BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  winplat::detail::NoSuspendRegion region;
  winplat::detail::RegionLock<std::mutex> guard(R().lock);
  uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
  if (dwFreeType == MEM_RELEASE) {
    // A release takes the exact base of a reservation and size 0; parts cannot be released.
    auto it = R().reserved.find(address);
    if (dwSize != 0 || it == R().reserved.end()) {
      SetLastError(dwSize != 0 ? ERROR_INVALID_PARAMETER : ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    // Unmapped and erased under one lock, so a concurrent VirtualAlloc cannot record the same
    // address in between.
    munmap(lpAddress, it->second);
    R().reserved.erase(it);
    return TRUE;
  }
  if (dwFreeType != MEM_DECOMMIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uintptr_t begin = address & ~(kPage - 1);
  uintptr_t end = (address + dwSize + kPage - 1) & ~(kPage - 1);
  auto it = R().reserved.find(begin);
  // Size 0 means everything only at a reservation's base.
  if (dwSize == 0 && it != R().reserved.end()) end = begin + it->second;  // the whole range
  if (lpAddress == nullptr || end == begin || Holding(begin, end) == R().reserved.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  void* p = reinterpret_cast<void*>(begin);
  // Dropping the private pages makes them read as zeros when committed again. The reservation
  // itself stays in the map.
  if (madvise(p, end - begin, MADV_DONTNEED) != 0 || mprotect(p, end - begin, PROT_NONE) != 0) {
    winplat::detail::SetErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}
