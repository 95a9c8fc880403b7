// Reserved ranges, commits and releases of the platform's virtual memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

namespace {

// Takes ranges through reserve, commit, decommit and release, and checks both the addresses
// returned and the errors for misuse. The first test is one sequence on a single range, so each
// step relies on the state the step before left. The others check the reserve-and-commit shortcut
// and that memory only reserved cannot be written.
TEST(VirtualMemory, CommittedPagesReadZerosAndKeepWrites) {
  const SIZE_T size = 1 << 20;
  char* base = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  // Bytes 8202 to 8301 lie within the page from 8192 to 12287, so that whole page is committed, as
  // the 4096-byte fill below needs.
  char* page = static_cast<char*>(VirtualAlloc(base + 8192 + 10, 100, MEM_COMMIT, PAGE_READWRITE));
  EXPECT_EQ(page, base + 8192);  // rounded down to its page
  EXPECT_EQ(page[0], 0);
  std::memset(page, 0x5A, 4096);
  EXPECT_EQ(page[4095], 0x5A);
  EXPECT_TRUE(VirtualFree(page, 4096, MEM_DECOMMIT));
  // Decommitting kept the reservation, so the same address can be committed again.
  ASSERT_EQ(VirtualAlloc(page, 4096, MEM_COMMIT, PAGE_READWRITE), page);
  EXPECT_EQ(page[0], 0);  // a decommitted page comes back empty
  EXPECT_FALSE(VirtualFree(base, size, MEM_RELEASE));  // release takes size 0
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_EQ(VirtualAlloc(base, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);  // no longer reserved
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST(VirtualMemory, ReserveAndCommitAtOnce) {
  int* p = static_cast<int*>(VirtualAlloc(nullptr, 100, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  // 100 bytes round up to 4096, which is 1024 ints, so index 1023 is the last.
  p[1023] = 9;  // the whole page
  EXPECT_EQ(p[1023], 9);
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE, 0x40 /* execute */), nullptr);
}

TEST(VirtualMemory, UncommittedPagesFault) {
  char* base = static_cast<char*>(VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  // The write runs in a child process, which dies; the parent carries on and releases the range.
  EXPECT_DEATH({ base[100] = 1; }, "");
  VirtualFree(base, 0, MEM_RELEASE);
}

}  // namespace
