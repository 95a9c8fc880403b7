// Global memory blocks and the handle values of the platform's objects.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "internal.h"
#include "winplat/hostwindow.h"

namespace winplat::detail {

namespace {

// 1 Mi handle values, 16 bytes apart, in a region that is never readable.
constexpr uintptr_t kHandleStride = 16;
constexpr uintptr_t kHandleCount = uintptr_t{1} << 20;

struct HandleSpace {
  std::mutex lock;
  uintptr_t base = 0;
  uintptr_t next = 0;
  std::unordered_set<uintptr_t> used;

  HandleSpace() {
    void* region = mmap(nullptr, kHandleStride * kHandleCount, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) abort();
    base = reinterpret_cast<uintptr_t>(region);
  }
};

HandleSpace& Space() {
  static HandleSpace* space = new HandleSpace();  // lives as long as the process
  return *space;
}

}  // namespace

uintptr_t NewHandleValue() {
  HandleSpace& s = Space();
  winplat::detail::RegionLock<std::mutex> guard(s.lock);
  if (s.used.size() >= kHandleCount - 1) return 0;
  for (;;) {
    s.next = (s.next + 1) % kHandleCount;
    if (s.next == 0) continue;  // the first slot stays free: base itself is never a handle
    uintptr_t value = s.base + s.next * kHandleStride;
    if (s.used.insert(value).second) return value;
  }
}

void ReleaseHandleValue(uintptr_t value) {
  HandleSpace& s = Space();
  winplat::detail::RegionLock<std::mutex> guard(s.lock);
  s.used.erase(value);
}

}  // namespace winplat::detail

namespace {

struct Block {
  void* data = nullptr;
  SIZE_T size = 0;
  UINT lockCount = 0;
  bool movable = false;
};

struct BlockTable {
  std::mutex lock;
  uintptr_t failLock = 0;  // GlobalLock of this handle fails (host-side test hook)
  // Keyed by handle value: the address for fixed blocks, a handle value of
  // the reserved region for movable ones.
  std::unordered_map<uintptr_t, Block> blocks;
};

BlockTable& Table() {
  static BlockTable* table = new BlockTable();
  return *table;
}

uintptr_t Key(HGLOBAL h) { return reinterpret_cast<uintptr_t>(h); }

// A block of at least one byte, so that every live block has an address.
void* AllocateData(SIZE_T bytes, bool zero) {
  SIZE_T n = bytes == 0 ? 1 : bytes;
  return zero ? calloc(n, 1) : malloc(n);
}

}  // namespace

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  winplat::detail::NoSuspendRegion region;
  void* data = AllocateData(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Block block;
  block.data = data;
  block.size = dwBytes;
  block.movable = (uFlags & GMEM_MOVEABLE) != 0;
  uintptr_t key = reinterpret_cast<uintptr_t>(data);
  if (block.movable) {
    key = winplat::detail::NewHandleValue();
    if (key == 0) {
      free(data);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  BlockTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  t.blocks[key] = block;
  return reinterpret_cast<HGLOBAL>(key);
}

extern "C" LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  winplat::detail::NoSuspendRegion region;
  BlockTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  auto it = t.blocks.find(Key(hMem));
  if (it == t.blocks.end() || (t.failLock != 0 && t.failLock == Key(hMem))) {
    SetLastError(it == t.blocks.end() ? ERROR_INVALID_HANDLE : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (it->second.movable) ++it->second.lockCount;
  return it->second.data;
}

extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  winplat::detail::NoSuspendRegion region;
  BlockTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  auto it = t.blocks.find(Key(hMem));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Block& b = it->second;
  if (!b.movable) return TRUE;  // a fixed block is never locked
  if (b.lockCount == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --b.lockCount;
  if (b.lockCount == 0) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  return TRUE;
}

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  winplat::detail::NoSuspendRegion region;
  if (hMem == nullptr) return nullptr;
  BlockTable& t = Table();
  Block block;
  {
    winplat::detail::RegionLock<std::mutex> guard(t.lock);
    auto it = t.blocks.find(Key(hMem));
    if (it == t.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return hMem;
    }
    block = it->second;
    t.blocks.erase(it);
  }
  free(block.data);
  if (block.movable) winplat::detail::ReleaseHandleValue(Key(hMem));
  return nullptr;
}

extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  winplat::detail::NoSuspendRegion region;
  BlockTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  auto it = t.blocks.find(Key(hMem));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

// A movable block keeps its handle; its data may move unless it is locked,
// and a locked one moves only with GMEM_MOVEABLE. A fixed block stays where
// it is unless GMEM_MOVEABLE allows a new address, which is then also its new
// handle. New bytes are zeroed with GMEM_ZEROINIT.
extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  winplat::detail::NoSuspendRegion region;
  BlockTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  auto it = t.blocks.find(Key(hMem));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Block b = it->second;
  if (dwBytes <= b.size) {
    // Shrinking never moves the data.
    it->second.size = dwBytes;
    return hMem;
  }
  bool mayMove = b.movable ? (b.lockCount == 0 || (uFlags & GMEM_MOVEABLE) != 0) : (uFlags & GMEM_MOVEABLE) != 0;
  if (!mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* data = realloc(b.data, dwBytes);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (uFlags & GMEM_ZEROINIT) memset(static_cast<char*>(data) + b.size, 0, dwBytes - b.size);
  b.data = data;
  b.size = dwBytes;
  if (b.movable) {
    it->second = b;
    return hMem;
  }
  t.blocks.erase(it);
  uintptr_t key = reinterpret_cast<uintptr_t>(data);
  t.blocks[key] = b;
  return reinterpret_cast<HGLOBAL>(key);
}

namespace winplat {

size_t LiveGlobalBlocks() {
  BlockTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  return t.blocks.size();
}

long GlobalLockCount(HGLOBAL hMem) {
  BlockTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  auto it = t.blocks.find(Key(hMem));
  return it == t.blocks.end() ? -1 : static_cast<long>(it->second.lockCount);
}

void FailGlobalLock(HGLOBAL hMem) {
  BlockTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  t.failLock = Key(hMem);
}

}  // namespace winplat
