// The registry stand-in: values by type, the file that keeps them across a
// restart, key rules and the machine's HARDWARE keys.
#include <gtest/gtest.h>
#include <windows.h>
#include <winplat/kernelhooks.h>

#include <cstring>
#include <string>

#include "testutil.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { winplat::SetRegistryFile(dir_ / "profile/.vorlan/registry"); }
  void TearDown() override { winplat::SetRegistryFile(""); }
  TempDir dir_;
};

HKEY Create(const char* path) {
  HKEY k = nullptr;
  DWORD disposition = 0;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k,
                            &disposition),
            ERROR_SUCCESS);
  return k;
}

TEST_F(Registry, ValuesSurviveARestartOfTheProcess) {
  HKEY k = Create("Software\\Maker\\App\\17.0\\part");
  DWORD range = 2400000000u;
  const char text[] = "Windows (NT) 10.0.0 with % and blanks";
  ASSERT_EQ(RegSetValueExA(k, "Range", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&range), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "OSString", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_SUCCESS);
  RegCloseKey(k);
  // A new process: the file is read again.
  winplat::SetRegistryFile(dir_ / "profile/.vorlan/registry");
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\maker\\APP\\17.0\\Part", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = sizeof value;
  ASSERT_EQ(RegQueryValueExA(k, "range", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 2400000000u);
  char buffer[64] = {};
  size = 4;
  EXPECT_EQ(RegQueryValueExA(k, "OSString", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(k, "OSString", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, text);
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExA(k, "", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(RegQueryValueExA(k, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
  EXPECT_TRUE(PathExists(dir_ / "profile/.vorlan/registry"));
}

TEST_F(Registry, KeyRules) {
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nothing", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  HKEY parent = Create("Software\\Tree");
  HKEY child = Create("Software\\Tree\\Leaf");
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tree"), ERROR_ACCESS_DENIED);  // has a subkey
  char name[8];
  DWORD n = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(parent, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Leaf");
  EXPECT_EQ(n, 4u);
  n = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(parent, 1, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tree\\Leaf"), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExA(child, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tree"), ERROR_SUCCESS);
  std::string longName = "Software\\" + std::string(256, 'a');
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, longName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(parent);
  RegCloseKey(child);
}

TEST_F(Registry, HardwareKeysComeFromTheMachineAndAreNotStored) {
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\SYSTEM\\CentralProcessor\\0", 0, KEY_READ, &k),
            ERROR_SUCCESS);
  DWORD type = 0, mhz = 0, size = 4;
  ASSERT_EQ(RegQueryValueExA(k, "~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&mhz), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_GT(mhz, 0u);
  DWORD fake = 4500;
  ASSERT_EQ(RegSetValueExA(k, "~MHz", 0, REG_DWORD, reinterpret_cast<BYTE*>(&fake), 4), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\RESOURCEMAP\\Hardware Abstraction Layer", 0, KEY_READ, &k),
            ERROR_SUCCESS);
  char name[101];
  DWORD n = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(k, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(ReadFileBytes(winplat::RegistryFile()).find("HARDWARE"), std::string::npos);
}

}  // namespace
