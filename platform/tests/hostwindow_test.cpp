// Host windows, HFILE files with a read limit, and the host's view of
// movable memory.
#include <windows.h>
#include <winplat/hostwindow.h>

#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

namespace {

TEST(HostWindow, MessagesReachTheProcedureAndTextsAreCut) {
  UINT seen = 0;
  // The procedure holds a reference to seen, so seen has to outlive the window.
  HWND w = winplat::CreateHostWindow(
      [&](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        seen = m;
        return static_cast<LRESULT>(wp + static_cast<WPARAM>(lp));
      },
      "Verst\xe4rker 1");
  // The procedure adds both parameters, 40 + 2, which shows that they arrive and that its result
  // comes back.
  EXPECT_EQ(SendMessageA(w, WM_USER + 7, 40, 2), 42);
  EXPECT_EQ(seen, WM_USER + 7u);
  char text[6];
  // Six bytes hold five characters and the terminator; the returned length leaves the terminator
  // out.
  EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 5);
  EXPECT_STREQ(text, "Verst");
  winplat::DestroyHostWindow(w);
  // After destruction the procedure is not reached: it would have returned 1 + 1 = 2.
  EXPECT_EQ(SendMessageA(w, WM_USER, 1, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

TEST(LFile, WritesReadsAndStopsAtTheHostsLimit) {
  TempDir dir;
  std::string path = dir / "lfile.bin";
  HFILE h = _lcreat(path.c_str(), 0);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "abcdefgh", 8), 8u);
  EXPECT_EQ(_llseek(h, 2, FILE_BEGIN), 2);
  winplat::SetLFileReadLimit(h, 5);
  char buffer[8] = {};
  // Reading starts at offset 2 and the limit is offset 5, so 3 of the 8 bytes asked for arrive.
  EXPECT_EQ(_lread(h, buffer, 8), 3u);  // up to the limit only
  EXPECT_STREQ(buffer, "cde");
  EXPECT_EQ(_lread(h, buffer, 8), 0u);
  // The limit also stands in for the end of the file when seeking; -1 lifts it and the real size
  // of 8 is back.
  EXPECT_EQ(_llseek(h, 0, FILE_END), 5);
  winplat::SetLFileReadLimit(h, -1);
  EXPECT_EQ(_llseek(h, 0, FILE_END), 8);
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_EQ(_lread(h, buffer, 1), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(_lopen((path + ".none").c_str(), OF_READ), HFILE_ERROR);
}

TEST(GlobalMemoryView, LockCountsAndInjectedLockFailure) {
  // Taken as a base, since blocks from elsewhere may still be live.
  size_t before = winplat::LiveGlobalBlocks();
  HGLOBAL h = GlobalAlloc(GHND, 16);
  EXPECT_EQ(winplat::LiveGlobalBlocks(), before + 1);
  EXPECT_NE(GlobalLock(h), nullptr);
  EXPECT_EQ(winplat::GlobalLockCount(h), 1);
  GlobalUnlock(h);
  EXPECT_EQ(winplat::GlobalLockCount(h), 0);
  winplat::FailGlobalLock(h);
  EXPECT_EQ(GlobalLock(h), nullptr);
  // Null names no block and so ends the injected failure.
  winplat::FailGlobalLock(nullptr);
  EXPECT_NE(GlobalLock(h), nullptr);
  GlobalUnlock(h);
  GlobalFree(h);
  // -1 marks a handle that is no longer a block, apart from 0 for an unlocked one.
  EXPECT_EQ(winplat::GlobalLockCount(h), -1);
  EXPECT_EQ(winplat::LiveGlobalBlocks(), before);
}

}  // namespace
