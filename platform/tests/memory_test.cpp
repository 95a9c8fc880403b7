/*
 * The tests follow global memory blocks through allocation, locking, resizing and freeing, for
 * both kinds of handle. A movable block has a handle apart from its address and keeps it when
 * resized, while a fixed block is its own handle and may get a new one. Lock counts decide when a
 * block may move, and freed or made-up handles must be refused with an error.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

TEST(GlobalMemory, MovableBlockIsReachedOnlyThroughLock) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
  ASSERT_NE(h, nullptr);
  char* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);
  EXPECT_EQ(GlobalSize(h), 100u);
  memset(p, 'x', 100);
  // A second lock gives the same address; the count goes down one by one.
  EXPECT_EQ(GlobalLock(h), p);
  // Two locks are open. The first unlock leaves one and gives TRUE; the second reaches zero and
  // gives FALSE with ERROR_SUCCESS; the third finds nothing locked. Only the last error tells the
  // final two apart.
  EXPECT_TRUE(GlobalUnlock(h));
  SetLastError(12345);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, FixedBlockHandleIsItsAddress) {
  HGLOBAL h = GlobalAlloc(GPTR, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<char*>(h)[i], 0);
  // Fixed blocks keep no lock count, so unlocking gives TRUE rather than the FALSE of a count that
  // reached zero.
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(GlobalSize(h), 16u);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ZeroInitClearsNewBlocksAndGrownParts) {
  HGLOBAL h = GlobalAlloc(GHND, 8);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0);
  memset(p, 0xAB, 8);
  GlobalUnlock(h);
  // Grown while unlocked: the handle stays, the old bytes move along, the
  // new ones are zero.
  EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 64u);
  // Locked anew, because the block may have moved while it was unlocked.
  p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0xAB);
  for (int i = 8; i < 64; ++i) EXPECT_EQ(p[i], 0);
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST(GlobalMemory, LockedBlockGrowsOnlyWhenAllowedToMove) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GlobalReAlloc(h, 4096, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The refused growth must leave the block at its old size.
  EXPECT_EQ(GlobalSize(h), 8u);
  EXPECT_EQ(GlobalReAlloc(h, 4, 0), h);  // shrinking stays in place
  EXPECT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 4096u);
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST(GlobalMemory, FixedBlockMovesToANewHandleOnlyWithMoveable) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 8);
  // The eight bytes include the terminator, so the string check after the move covers the whole
  // old block.
  memcpy(h, "abcdefg", 8);
  EXPECT_EQ(GlobalReAlloc(h, 4096, 0), nullptr);
  // The new handle replaces the old one, so only moved is freed.
  HGLOBAL moved = GlobalReAlloc(h, 4096, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_STREQ(static_cast<char*>(moved), "abcdefg");
  EXPECT_EQ(GlobalSize(moved), 4096u);
  EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(GlobalMemory, InvalidHandlesFailCleanly) {
  int onStack = 0;
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 4);
  GlobalFree(freed);
  // A made-up number, an address outside the global heap and a handle already freed.
  const HGLOBAL bad[] = {reinterpret_cast<HGLOBAL>(0x1234), &onStack, freed};
  for (HGLOBAL h : bad) {
    SCOPED_TRACE(testing::Message() << h);
    SetLastError(0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalFree(h), h);  // failure gives the handle back
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // Null comes back here as well, which is also the success result of GlobalFree.
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
}

TEST(GlobalMemory, HandlesAreNotReusedAtOnce) {
  HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 4);
  GlobalFree(first);
  HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_NE(first, second);  // a stale handle does not reach the new block
  EXPECT_EQ(GlobalLock(first), nullptr);
  GlobalFree(second);
}

TEST(GlobalMemory, ZeroSizedBlockIsValid) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
  // Null would mean a failed allocation, so even an empty block needs a real handle.
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalFree(h), nullptr);
}
