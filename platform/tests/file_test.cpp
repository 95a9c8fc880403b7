/*
 * The tests run the Win32 file calls against real files in a fresh temporary directory and check
 * the result together with the last error. Open wraps CreateFileA and ReadAll drains a handle,
 * while files are mostly prepared and inspected through the helpers of testutil.h, so that a call
 * under test is not judged only by its own family. Each last error is read before the next file
 * call, which could overwrite it. The later tests take the opened handles on to read-only mappings
 * and the views made from them.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <windows.h>

#include <string>

#include "testutil.h"

namespace {

// Gives INVALID_HANDLE_VALUE, not null, on failure; otherwise the caller has to close the handle.
// Other openers may share the file for reading only.
HANDLE Open(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads from the current position in pieces of up to 256 bytes. A failed read ends the loop just
// as the end of the file does, so the two look alike to the caller.
std::string ReadAll(HANDLE h) {
  std::string out;
  char buf[256];
  DWORD n;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  return out;
}

}  // namespace

TEST(Files, CreationDispositions) {
  // No row expects this value, so an open that leaves the last error untouched fails even where
  // ERROR_SUCCESS is expected.
  const DWORD kNone = 0xFFFFFFFF;
  const struct {
    DWORD disposition;
    bool exists;
    bool opens;
    // Checked after successful opens too: CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing
    // file and still report ERROR_ALREADY_EXISTS.
    DWORD error;
    const char* contentAfter;  // null: no file
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {99, true, false, ERROR_INVALID_PARAMETER, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
    // A new directory for each row keeps the file of one row from existing in the next.
    TempDir dir;
    std::string path = dir / "f.bin";
    if (c.exists) WriteFileBytes(path, "old");
    SetLastError(kNone);
    // The disposition 99 in the last row is not a defined one; the open must fail and leave the
    // old content alone.
    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.contentAfter) {
      EXPECT_EQ(ReadFileBytes(path), c.contentAfter);
    } else {
      // A failed open must not leave a new file behind.
      EXPECT_FALSE(PathExists(path));
    }
  }
}

TEST(Files, OpenFailuresNameTheCause) {
  TempDir dir;
  // A missing directory on the way gives ERROR_PATH_NOT_FOUND, unlike a missing file in an
  // existing directory, which gives ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(Open(dir / "missing/f.bin", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // The path names the directory itself, which exists but does not open as a file.
  EXPECT_EQ(Open(dir.path(), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Open(dir / "f", GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);  // needs write access
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Files, ReadWriteAndAccessRights) {
  TempDir dir;
  std::string path = dir / "data.bin";
  // Opened for writing only, so that the read below has to be refused.
  HANDLE w = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(w, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  char buf[4];
  EXPECT_FALSE(ReadFile(w, buf, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(w));

  HANDLE r = Open(path, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  // The refused write must also leave the file as it was, which the full read after it shows.
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // This leaves the position at the end of the file, where the next read has to start.
  EXPECT_EQ(ReadAll(r), "hello world");
  // At the end: success with nothing read.
  n = 99;
  // The count was set to 99 before, so a zero afterwards must come from the call.
  EXPECT_TRUE(ReadFile(r, buf, 4, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(CloseHandle(r));
  // A closed handle is no longer valid.
  EXPECT_FALSE(CloseHandle(r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReadFile(r, buf, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Files, SizesAndPositionsBeyondFourGigabytes) {
  TempDir dir;
  HANDLE h = Open(dir / "big.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER to, pos;
  // 5 GiB is 0x140000000. One byte written there makes the size 0x140000001, which splits into a
  // high half of 1 and a low half of 0x40000001. Both halves are non-zero, so dropping or swapping
  // one shows.
  to.QuadPart = 5LL * 1024 * 1024 * 1024;  // sparse
  ASSERT_TRUE(SetFilePointerEx(h, to, &pos, FILE_BEGIN));
  EXPECT_EQ(pos.QuadPart, to.QuadPart);
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, to.QuadPart + 1);
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(h, &high), 0x40000001u);
  EXPECT_EQ(high, 1u);
  EXPECT_EQ(size.HighPart, 1);
  EXPECT_EQ(size.LowPart, 0x40000001u);

  // Back to the byte just written through the 32-bit pair form.
  LONG hi = 1;
  // The high half goes in through hi: 1 * 2^32 + 0x40000000 is 5 GiB again, the offset of the 'z'.
  EXPECT_EQ(SetFilePointer(h, 0x40000000, &hi, FILE_BEGIN), 0x40000000u);
  char c = 0;
  ASSERT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(c, 'z');
  LARGE_INTEGER back;
  // The end lies at 5 GiB + 1, so two back from it is 5 GiB - 1.
  back.QuadPart = -2;
  ASSERT_TRUE(SetFilePointerEx(h, back, &pos, FILE_END));
  EXPECT_EQ(pos.QuadPart, to.QuadPart - 1);
  // One byte before the start of the file is no position, so the seek must fail.
  back.QuadPart = -1;
  EXPECT_FALSE(SetFilePointerEx(h, back, &pos, FILE_BEGIN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // A position that the single 32-bit result cannot show is refused.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  CloseHandle(h);
}

TEST(Files, LastWriteTimeAsFileTime) {
  TempDir dir;
  std::string path = dir / "t.bin";
  WriteFileBytes(path, "x");
  // 2001-02-03 04:05:06.5 UTC
  timespec times[2] = {{981173106, 0}, {981173106, 500000000}};
  // utimensat takes the access time first and the modification time second. Only the second has
  // the half second, so a mix-up of the two would show.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  HANDLE h = Open(path, GENERIC_READ, OPEN_EXISTING);
  FILETIME created, accessed, written;
  ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
  CloseHandle(h);
  uint64_t ticks = (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  // FILETIME counts 100 ns units from 1601, and 11644473600 seconds lie between 1601 and the Unix
  // epoch of 1970. The half second adds 5000000 units.
  EXPECT_EQ(ticks, (981173106ULL + 11644473600ULL) * 10000000ULL + 5000000ULL);
  SYSTEMTIME st;
  ASSERT_TRUE(FileTimeToSystemTime(&written, &st));
  EXPECT_EQ(st.wYear, 2001);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 3);
  EXPECT_EQ(st.wHour, 4);
  EXPECT_EQ(st.wMinute, 5);
  EXPECT_EQ(st.wSecond, 6);
  EXPECT_EQ(st.wMilliseconds, 500);
}

// The steps build on each other: each move or deletion decides which of the two names exists for
// the next one.
TEST(Files, AttributesDeleteAndMove) {
  TempDir dir;
  std::string a = dir / "a.txt", b = dir / "b.txt";
  WriteFileBytes(a, "A");
  WriteFileBytes(b, "B");
  EXPECT_EQ(GetFileAttributesA(a.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA((dir / "none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Without the flag an existing target stays.
  EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadFileBytes(b), "B");
  // With it, replaced; also when the target is named in another case.
  EXPECT_TRUE(MoveFileExA(a.c_str(), (dir / "B.TXT").c_str(), MOVEFILE_REPLACE_EXISTING));
  // Read under the lower-case name: had the move made a separate B.TXT, the old "B" would still be
  // here.
  EXPECT_EQ(ReadFileBytes(b), "A");
  EXPECT_FALSE(PathExists(a));
  // The name a.txt is free since the last move, so no replace flag is needed.
  EXPECT_TRUE(MoveFileExA(b.c_str(), a.c_str(), 0));
  EXPECT_FALSE(MoveFileExA((dir / "none").c_str(), b.c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // A read-only file is neither writable nor deletable, as on Windows.
  chmod(a.c_str(), 0444);
  EXPECT_EQ(GetFileAttributesA(a.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileA(a.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Nor replaced by a move.
  WriteFileBytes(b, "B");
  EXPECT_FALSE(MoveFileExA(b.c_str(), a.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadFileBytes(a), "A");
  EXPECT_EQ(ReadFileBytes(b), "B");
  // With write permission back, the same move and the deletion go through, so the file mode alone
  // stood in their way.
  chmod(a.c_str(), 0644);
  EXPECT_TRUE(MoveFileExA(b.c_str(), a.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadFileBytes(a), "B");
  EXPECT_TRUE(DeleteFileA(a.c_str()));
  EXPECT_FALSE(PathExists(a));
  EXPECT_FALSE(DeleteFileA(a.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A directory is not removed by the call for files.
  EXPECT_FALSE(DeleteFileA(dir.path().c_str()));
}

TEST(Files, TempFileNamesAreNewFiles) {
  TempDir dir;
  std::string folder = WindowsPath(dir.path());
  char first[MAX_PATH], second[MAX_PATH];
  // The number 0 asks for an unused name and creates the file, so the second call cannot come up
  // with the first name again. Only the first three letters of the prefix count.
  UINT u1 = GetTempFileNameA(folder.c_str(), "rpcX", 0, first);
  UINT u2 = GetTempFileNameA(folder.c_str(), "rpcX", 0, second);
  ASSERT_NE(u1, 0u);
  ASSERT_NE(u2, 0u);
  EXPECT_NE(std::string(first), std::string(second));
  // rfind with position 0 matches at the start only, so this tests for a prefix.
  EXPECT_EQ(std::string(first).rfind(folder + "\\rpc", 0), 0u) << first;
  EXPECT_EQ(std::string(first).substr(strlen(first) - 4), ".TMP");
  EXPECT_NE(GetFileAttributesA(first), INVALID_FILE_ATTRIBUTES);  // created, empty
  EXPECT_NE(GetFileAttributesA(second), INVALID_FILE_ATTRIBUTES);
  // With a number given: that name, not created.
  char named[MAX_PATH];
  // The number is written as at least four hex digits, 0x1F as 001F, and is also the return value.
  EXPECT_EQ(GetTempFileNameA(folder.c_str(), "ab", 0x1F, named), 0x1Fu);
  EXPECT_EQ(std::string(named), folder + "\\ab001F.TMP");
  EXPECT_EQ(GetFileAttributesA(named), INVALID_FILE_ATTRIBUTES);
  // Zero is the failure result; here the folder does not exist.
  EXPECT_EQ(GetTempFileNameA((folder + "\\none").c_str(), "x", 0, named), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST(FileMapping, MapsTheWholeFileReadOnly) {
  TempDir dir;
  std::string path = dir / "m.bin";
  WriteFileBytes(path, "mapped bytes");
  HANDLE f = Open(path, GENERIC_READ, OPEN_EXISTING);
  // A maximum size of zero takes the current size of the file. Failure gives null here, not
  // INVALID_HANDLE_VALUE as with CreateFileA.
  HANDLE m = CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  CloseHandle(f);  // the mapping keeps the file
  // A length of zero maps everything from the offset to the end.
  auto* view = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  CloseHandle(m);  // and the view the mapping
  EXPECT_EQ(std::string(view, 12), "mapped bytes");
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The first call ended the view, so the address no longer belongs to one.
  EXPECT_FALSE(UnmapViewOfFile(view));
}

TEST(FileMapping, EmptyFileCannotBeMapped) {
  TempDir dir;
  std::string path = dir / "empty.bin";
  WriteFileBytes(path, "");
  HANDLE f = Open(path, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // Cleared first, so that the error checked below must come from the mapping call.
  SetLastError(0);
  EXPECT_EQ(CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
  // The failed mapping must leave the file handle open and valid.
  EXPECT_TRUE(CloseHandle(f));
}

TEST(FileMapping, RefusesWhatItCannotMap) {
  TempDir dir;
  std::string path = dir / "m.bin";
  WriteFileBytes(path, std::string(100, 'x'));
  // A read-only mapping still needs read access to the file, which this handle lacks.
  HANDLE w = Open(path, GENERIC_WRITE, OPEN_EXISTING);
  EXPECT_EQ(CreateFileMappingA(w, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(w);
  HANDLE f = Open(path, GENERIC_READ, OPEN_EXISTING);
  EXPECT_EQ(CreateFileMappingA(f, nullptr, 0x04 /* PAGE_READWRITE */, 0, 0, nullptr), nullptr);
  // One byte more than the file's 100; a read-only mapping cannot extend the file.
  EXPECT_EQ(CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 101, nullptr), nullptr);
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE m = CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  // The offset of a view must be a multiple of the 64 KiB allocation granularity, and 10 is not.
  // The 65536 further down is aligned, so it fails for its distance alone.
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 10, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 101), nullptr);
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 0), nullptr);  // past the end
  EXPECT_EQ(MapViewOfFile(m, 0x0002 /* FILE_MAP_WRITE */, 0, 0, 0), nullptr);
  EXPECT_EQ(MapViewOfFile(f, FILE_MAP_READ, 0, 0, 0), nullptr);  // a file is no mapping
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(m);
  CloseHandle(f);
}
