#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>
#include <stdlib.h>
#include <windows.h>
#include <winplat/hooks.h>

#include <string>
#include <vector>

#include "testutil.h"

namespace {

typedef LONG(WINAPI* AddFn)(LONG, LONG);
typedef LONG(WINAPI* AttachInfoFn)(HINSTANCE*, char*);

// A looked-up function as its real type (through void*, which the compiler
// accepts without a cast-function-type warning).
template <typename Fn>
Fn ProcAs(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// Where the test libraries are: the build's bin folder, which also holds
// this program.
std::string BinDir() {
  const char* dir = getenv("KEL_BIN_DIR");
  if (dir) return dir;
  std::string self = RealPath("/proc/self/exe");
  return self.substr(0, self.rfind('/'));
}

// Collects OutputDebugString texts while alive.
class DebugCapture {
 public:
  DebugCapture() {
    winplat::SetDebugOutputHandler([this](const std::string& text) { texts.push_back(text); });
  }
  ~DebugCapture() { winplat::SetDebugOutputHandler(nullptr); }
  std::vector<std::string> texts;
};

}  // namespace

TEST(Modules, LoadsDllNameAsSharedLibraryWhateverTheCase) {
  HMODULE h = LoadLibraryA("WinPlat_TestLib.DLL");
  ASSERT_NE(h, nullptr) << GetLastError();
  auto add = ProcAs<AddFn>(GetProcAddress(h, "Add"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(Modules, DllMainSeesAttachWithTheModuleHandleAndDetachAtLastFree) {
  DebugCapture debug;
  HMODULE h = LoadLibraryA("winplat_testlib.dll");
  ASSERT_NE(h, nullptr);
  HMODULE again = LoadLibraryA("WINPLAT_TESTLIB");
  EXPECT_EQ(again, h);
  auto info = ProcAs<AttachInfoFn>(GetProcAddress(h, "AttachInfo"));
  ASSERT_NE(info, nullptr);
  HINSTANCE seen = nullptr;
  char fileName[MAX_PATH] = "";
  EXPECT_EQ(info(&seen, fileName), 1);  // one attach for two loads
  EXPECT_EQ(seen, h);
  EXPECT_EQ(std::string(fileName), RealPath(BinDir() + "/winplat_testlib.so"));
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(debug.texts.empty());
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(debug.texts, std::vector<std::string>{"winplat_testlib detach"});
  EXPECT_EQ(GetModuleHandleA("winplat_testlib.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Modules, GetProcAddressByDecoratedNameAndOrdinal) {
  HMODULE h = LoadLibraryA("winplat_testlib.dll");
  ASSERT_NE(h, nullptr);
  FARPROC add = GetProcAddress(h, "Add");
  ASSERT_NE(add, nullptr);
  struct Case {
    LPCSTR name;
    FARPROC expected;
  };
  const Case cases[] = {
      {"_Add@8", add},
      {"Add@8", add},
      {MAKEINTRESOURCE(1), add},
      {MAKEINTRESOURCE(7), GetProcAddress(h, "AttachInfo")},
      {MAKEINTRESOURCE(2), nullptr},      // no such ordinal
      {"_Add", nullptr},                  // a leading "_" alone is part of the name
      {"_Add@x", nullptr},                // not a size
      {"Missing", nullptr},
      {"GlobalAlloc", nullptr},           // a function of a library it uses is not its own
      {"DllMain", nullptr},               // nor one it does not export
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<ULONG_PTR>(c.name)) : std::string(c.name));
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, c.name), c.expected);
    if (c.expected == nullptr) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
  }
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1000), "Add"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  FreeLibrary(h);
}

TEST(Modules, ModuleFileNameAndHandleByName) {
  HMODULE h = LoadLibraryA("winplat_testlib.dll");
  ASSERT_NE(h, nullptr);
  char name[MAX_PATH];
  DWORD n = GetModuleFileNameA(h, name, MAX_PATH);
  std::string expected = RealPath(BinDir() + "/winplat_testlib.so");
  EXPECT_EQ(std::string(name), expected);
  EXPECT_EQ(n, expected.size());
  EXPECT_EQ(GetModuleHandleA("WINPLAT_TESTLIB.DLL"), h);
  EXPECT_EQ(GetModuleHandleA("winplat_testlib.so"), h);

  // A buffer too small: cut and terminated, the size as the result.
  char small[8];
  EXPECT_EQ(GetModuleFileNameA(h, small, sizeof small), 8u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), expected.substr(0, 7));

  // Null is the program.
  ASSERT_GT(GetModuleFileNameA(nullptr, name, MAX_PATH), 0u);
  EXPECT_EQ(std::string(name), RealPath("/proc/self/exe"));
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA(nullptr));
  EXPECT_NE(GetModuleHandleA(nullptr), h);
  EXPECT_EQ(GetModuleHandleA("no_such_module.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  FreeLibrary(h);
}

TEST(Modules, LoadsByWindowsPathAndFromAddedDirectory) {
  std::string lib = RealPath(BinDir() + "/winplat_testlib.so");
  HMODULE byPath = LoadLibraryA(WindowsPath(lib).c_str());
  ASSERT_NE(byPath, nullptr) << WindowsPath(lib);
  FreeLibrary(byPath);

  // A copy under another name, in a folder only the added directory names.
  TempDir dir;
  WriteFileBytes(dir / "PlatExtra.so", ReadFileBytes(lib));
  EXPECT_EQ(LoadLibraryA("platextra.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  winplat::AddLibraryDirectory(dir.path());
  HMODULE extra = LoadLibraryA("platextra.dll");
  ASSERT_NE(extra, nullptr);
  EXPECT_NE(GetProcAddress(extra, "Add"), nullptr);
  FreeLibrary(extra);

  // A path given is looked for there only.
  EXPECT_EQ(LoadLibraryA((WindowsPath(dir.path()) + "\\winplat_testlib.dll").c_str()), nullptr);
}

TEST(Modules, LoadLibraryWTakesUtf16Names) {
  HMODULE h = LoadLibraryW(u"WinPlat_TestLib.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_NE(GetProcAddress(h, "Add"), nullptr);
  FreeLibrary(h);
}

TEST(Modules, RefusedAttachUnloadsTheLibrary) {
  DebugCapture debug;
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("winplat_refuselib.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(GetModuleHandleA("winplat_refuselib.dll"), nullptr);
  EXPECT_EQ(debug.texts, std::vector<std::string>{"winplat_refuselib detach"});
}

TEST(Modules, LibraryWithoutDllMainLoads) {
  HMODULE h = LoadLibraryA("winplat_plainlib.dll");
  ASSERT_NE(h, nullptr) << GetLastError();
  auto add = ProcAs<AddFn>(GetProcAddress(h, "_Add@8"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(-4, 1), -3);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(Modules, LoadsFromTheCurrentFolderWithAnAbsoluteFileName) {
  TempDir dir;
  WriteFileBytes(dir / "PlatCwd.so", ReadFileBytes(BinDir() + "/winplat_testlib.so"));
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  HMODULE h = LoadLibraryA("platcwd.dll");
  ASSERT_EQ(chdir("/"), 0);
  char name[MAX_PATH] = "";
  if (h) GetModuleFileNameA(h, name, MAX_PATH);
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(name), RealPath(dir / "PlatCwd.so"));
  FreeLibrary(h);
}

TEST(Modules, MissingLibraryIsReported) {
  EXPECT_EQ(LoadLibraryA("no_such_library.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
