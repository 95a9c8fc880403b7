// Local memory blocks behind small handle numbers.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <windows.h>

#include "internal.h"

namespace {

// Handles are 0x100 + 8 * slot: positive, never 1, and below 64 KiB, where
// the system maps nothing.
constexpr uintptr_t kFirstHandle = 0x100;
constexpr uintptr_t kStride = 8;
// (0x10000 - 0x100) / 8 gives 8160 slots, so the last handle is 0x100 + 8 * 8159 = 0xFFF8.
constexpr size_t kSlots = (0x10000 - kFirstHandle) / kStride;

// One slot of the table. Its data pointer may change in LocalReAlloc, but the handle depends on
// the slot's index alone and so stays the same.
struct LocalBlock {
  void* data = nullptr;
  SIZE_T size = 0;
  long locks = 0;
  bool used = false;
};

// The slot vector gets its full size here and never grows, so a LocalBlock pointer from Find stays
// good while the lock is held.
struct LocalHeap {
  std::mutex lock;
  std::vector<LocalBlock> slots = std::vector<LocalBlock>(kSlots);
  size_t next = 0;  // where the search for a free slot starts: handles are reused late
};

LocalHeap& Heap() {
  static auto* heap = new LocalHeap();  // lives as long as the process
  return *heap;
}

// Turns a handle back into its slot: 0x110 gives slot 2, while 0x10C lies between two handles and
// is refused, as are null, values out of range and free slots. Call it with the lock held.
LocalBlock* Find(LocalHeap& h, HLOCAL mem) {
  auto v = reinterpret_cast<uintptr_t>(mem);
  if (v < kFirstHandle || (v - kFirstHandle) % kStride != 0) return nullptr;
  size_t slot = (v - kFirstHandle) / kStride;
  if (slot >= kSlots || !h.slots[slot].used) return nullptr;
  return &h.slots[slot];
}

}  // namespace

extern "C" HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  winplat::detail::NoSuspendRegion region;
  LocalHeap& h = Heap();
  winplat::detail::RegionLock<std::mutex> guard(h.lock);
  // Looks at each slot at most once, starting at next and wrapping round; when none is free, the
  // loop ends in the out-of-memory error below.
  for (size_t n = 0; n < kSlots; ++n) {
    size_t slot = (h.next + n) % kSlots;
    if (h.slots[slot].used) continue;
    // malloc(0) may return null, which would look like a failure, so an empty block gets one byte;
    // its recorded size stays 0.
    void* data = std::malloc(uBytes == 0 ? 1 : uBytes);
    if (data == nullptr) break;
    if (uFlags & LMEM_ZEROINIT) std::memset(data, 0, uBytes);
    h.slots[slot] = LocalBlock{data, uBytes, 0, true};
    // Starting after this slot means that a freed handle comes round again only once the search
    // has passed the other slots.
    h.next = (slot + 1) % kSlots;
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HLOCAL>(kFirstHandle + slot * kStride);
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

extern "C" HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
  winplat::detail::NoSuspendRegion region;
  LocalHeap& h = Heap();
  winplat::detail::RegionLock<std::mutex> guard(h.lock);
  LocalBlock* b = Find(h, hMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // On failure realloc leaves the old data alone and the slot is not yet changed, so the block
  // remains usable under its handle.
  void* data = std::realloc(b->data, uBytes == 0 ? 1 : uBytes);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Only the added bytes are cleared: growing from 10 to 16 zeroes bytes 10 to 15. This needs the
  // old size, so it must come before b->size is updated.
  if ((uFlags & LMEM_ZEROINIT) && uBytes > b->size) std::memset(static_cast<char*>(data) + b->size, 0, uBytes - b->size);
  b->data = data;
  b->size = uBytes;
  return hMem;
}

extern "C" LPVOID WINAPI LocalLock(HLOCAL hMem) {
  winplat::detail::NoSuspendRegion region;
  LocalHeap& h = Heap();
  winplat::detail::RegionLock<std::mutex> guard(h.lock);
  LocalBlock* b = Find(h, hMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++b->locks;
  return b->data;
}

extern "C" BOOL WINAPI LocalUnlock(HLOCAL hMem) {
  winplat::detail::NoSuspendRegion region;
  LocalHeap& h = Heap();
  winplat::detail::RegionLock<std::mutex> guard(h.lock);
  LocalBlock* b = Find(h, hMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --b->locks;
  SetLastError(ERROR_SUCCESS);
  // FALSE also reports the last unlock, told from an error by ERROR_SUCCESS: after two locks, the
  // first unlock gives TRUE, the second FALSE with ERROR_SUCCESS, and a third FALSE with
  // ERROR_NOT_LOCKED.
  return b->locks > 0 ? TRUE : FALSE;
}

extern "C" SIZE_T WINAPI LocalSize(HLOCAL hMem) {
  winplat::detail::NoSuspendRegion region;
  LocalHeap& h = Heap();
  winplat::detail::RegionLock<std::mutex> guard(h.lock);
  LocalBlock* b = Find(h, hMem);
  // An unknown handle gives 0, the same as an empty block, and the last error is not set.
  return b ? b->size : 0;
}

// Follows the Windows convention of returning null on success and the handle itself on failure.
extern "C" HLOCAL WINAPI LocalFree(HLOCAL hMem) {
  winplat::detail::NoSuspendRegion region;
  LocalHeap& h = Heap();
  winplat::detail::RegionLock<std::mutex> guard(h.lock);
  LocalBlock* b = Find(h, hMem);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  std::free(b->data);
  *b = LocalBlock{};
  return nullptr;
}
