// The settings key's further readers: the pit vectors and the deletion of
// the key.
#include <gtest/gtest.h>
#include <windows.h>
#include <winplat/kernelhooks.h>

#include <cstdlib>
#include <string>

#include "../osal.h"

namespace {

constexpr const char* kKey = "Software\\Halvorn\\Vorlan\\17.0\\rtservices";

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/rtservices-settings-XXXXXX";
    dir_ = mkdtemp(dir);
    winplat::SetRegistryFile(dir_ + "/registry");
    rts::TOsalSettings s;
    rts::fSettingsRead(&s, kKey);  // names the key the readers use
  }
  void TearDown() override {
    winplat::SetRegistryFile("");
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  static void Set(const char* name, DWORD value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  static bool KeyExists() {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
  std::string dir_;
};

TEST_F(Settings, PitVectorsGoToTheirBytes) {
  uint8_t bytes[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(rts::fSettingsReadPitVectors(bytes), 0);  // no key yet: nothing read
  EXPECT_EQ(bytes[3], 0xAA);
  Set("PhysicalPitVector", 0x1234);
  Set("LogicalPitVector", 0x56);
  EXPECT_EQ(rts::fSettingsReadPitVectors(bytes), 0);  // IoApicBaseModifier missing
  EXPECT_EQ(bytes[3], 0x34);                          // the low byte of each present value
  EXPECT_EQ(bytes[4], 0x56);
  EXPECT_EQ(bytes[2], 0xAA);
  Set("IoApicBaseModifier", 0xFF07);
  EXPECT_EQ(rts::fSettingsReadPitVectors(bytes), 1);
  EXPECT_EQ(bytes[2], 0x07);
  EXPECT_EQ(bytes[0], 0xAA);  // the other bytes stay
  EXPECT_EQ(bytes[1], 0xAA);
  EXPECT_EQ(bytes[5], 0xAA);
  EXPECT_EQ(rts::fSettingsReadPitVectors(nullptr), 0);
}

TEST_F(Settings, DeleteRemovesTheKey) {
  Set("SafeMPMode", 1);
  ASSERT_TRUE(KeyExists());
  EXPECT_EQ(rts::fSettingsDelete(), 1);
  EXPECT_FALSE(KeyExists());
  rts::TOsalSettings s;
  EXPECT_EQ(rts::fSettingsRead(&s, nullptr), 0);
  EXPECT_EQ(s.SafeMPMode, 0u);  // read afresh: the value went with the key
  EXPECT_EQ(rts::fSettingsDelete(), 0);  // nothing left to delete
}

}  // namespace
