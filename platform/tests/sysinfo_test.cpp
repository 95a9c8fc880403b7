// System information and version resources.
#include <gtest/gtest.h>
#include <windows.h>
#include <winplat/kernelhooks.h>

#include <cstring>
#include <string>

namespace {

TEST(SystemInfo, ProcessorsMemoryAndVersion) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_GE(si.dwNumberOfProcessors, 1u);
  EXPECT_EQ(si.dwPageSize, 4096u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(si.lpMinimumApplicationAddress), uintptr_t{0x10000});
  MEMORYSTATUSEX m{};
  // The caller states the structure's size, and the zero left by the initializer is refused.
  EXPECT_FALSE(GlobalMemoryStatusEx(&m));  // dwLength not set
  m.dwLength = sizeof m;
  ASSERT_TRUE(GlobalMemoryStatusEx(&m));
  EXPECT_GT(m.ullTotalPhys, 1ull << 20);
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  // A match of rfind at position 0 means the text starts with "Linux ".
  EXPECT_EQ(std::string(v.szCSDVersion).rfind("Linux ", 0), 0u);
  OSVERSIONINFOA fixed{};
  fixed.dwMajorVersion = 5;
  fixed.dwMinorVersion = 1;
  fixed.dwBuildNumber = 2600;
  fixed.dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::strcpy(fixed.szCSDVersion, "Service Pack 3");
  // Replaces the host's version for later calls. It is undone right after the query and before the
  // checks, which look at the copy in v.
  winplat::SetVersionInfo(&fixed);
  ASSERT_TRUE(GetVersionExA(&v));
  winplat::SetVersionInfo(nullptr);
  EXPECT_EQ(v.dwBuildNumber, 2600u);
  EXPECT_STREQ(v.szCSDVersion, "Service Pack 3");
  // Starts as TRUE, so the FALSE expected below must have been written by the call.
  BOOL wow = TRUE;
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow));
#if defined(__x86_64__)
  EXPECT_FALSE(wow);
#endif
}

TEST(VersionResources, FixedInfoAndTextsOfALibrary) {
  HMODULE lib = LoadLibraryA("winplat_testlib.DLL");
  ASSERT_NE(lib, nullptr);
  char path[4096];
  ASSERT_GT(GetModuleFileNameA(lib, path, sizeof path), 0u);
  // Starts as 1 to show that the call sets it to 0.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
  // A buffer one byte too short is refused. The queries below still use the block, so the failed
  // call must leave its content intact.
  EXPECT_FALSE(GetFileVersionInfoA(path, 0, size - 1, block.data()));
  void* p = nullptr;
  UINT len = 0;
  // The root path gives the fixed information. The pointer leads into block, which must therefore
  // outlive its use.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &p, &len));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00110000u);  // 17.0
  // 0x1A01 is 6657, the same number that ends the product version text.
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00001A01u);  // 0.6657
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\000004B0\\ProductVersion", &p, &len));
  EXPECT_STREQ(static_cast<const char*>(p), "17.0.0f6657");
  // The length counts the terminator: 11 characters and one more.
  EXPECT_EQ(len, 12u);
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\000004B0\\NoSuchKey", &p, &len));
  EXPECT_EQ(GetFileVersionInfoSizeA("/nonexistent/lib.so", &handle), 0u);
  FreeLibrary(lib);
}

}  // namespace
