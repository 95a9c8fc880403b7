// Tuning values in the machine-wide registry, under the product's key,
// read afresh for every decision.
#include <cstdio>
#include <cstring>
#include <string>

#include "osal.h"

namespace rts {

namespace {

// Finds one key under HKEY_LOCAL_MACHINE from the module's product version and moves tuning values
// between it and a TOsalSettings record. fSettingsKeyName builds the path once and leaves it in
// gKeyPath, which the read, write and delete functions share, so a path passed to fSettingsRead
// redirects later calls too. The reads and the write open and close the key themselves. A zero
// field means "not set" in both directions: a missing value reads as 0, and 0 is not written.
std::string gKeyPath;  // built once, kept for the life of the process
constexpr size_t kMaxKeyPath = 255;

struct DwordField {
  const char* name;
  uint32_t TOsalSettings::*field;
};
// fSettingsRead walks this table through the member pointers. fSettingsWrite does not use it, so a
// new row is read but not stored.
const DwordField kDwords[] = {
    {"Range", &TOsalSettings::Range},
    {"MaxOSIntFrequency", &TOsalSettings::MaxOSIntFrequency},
    {"IRQ", &TOsalSettings::IRQ},
    {"TSCIgnore", &TOsalSettings::TSCIgnore},
    {"SafeMPMode", &TOsalSettings::SafeMPMode},
    {"CPUTraffic", &TOsalSettings::CPUTraffic},
    {"Thread", &TOsalSettings::Thread},
    {"DoNotLock", &TOsalSettings::DoNotLock},
    {"OvclkLimit", &TOsalSettings::OvclkLimit},
    {"TimingCore", &TOsalSettings::TimingCore},
};

// Leaves *out alone on failure, so the caller's earlier value stands. A value of another type or
// size counts as missing.
bool ReadDword(HKEY key, const char* name, uint32_t* out) {
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != 4) {
    return false;
  }
  *out = value;
  return true;
}

bool WriteDword(HKEY key, const char* name, uint32_t value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
}

}  // namespace

int32_t fModuleVersionString(const char* moduleName, char* text, size_t size) {
  if (text == nullptr || size == 0) return 0;
  text[0] = 0;
  char path[255];
  HMODULE module = moduleName ? GetModuleHandleA(moduleName) : nullptr;
  if (moduleName && module == nullptr) return 0;
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  // A truncated path comes back with the full buffer size as its length, so this test refuses it
  // along with paths that barely fit.
  if (n == 0 || n >= sizeof path - 1) return 0;
  DWORD handle = 0;
  DWORD blockSize = GetFileVersionInfoSizeA(path, &handle);
  if (blockSize == 0) return 0;
  std::string block(blockSize, '\0');
  if (!GetFileVersionInfoA(path, 0, blockSize, block.data())) return 0;
  void* p = nullptr;
  UINT len = 0;
  if (moduleName) {
    if (!VerQueryValueA(block.data(), "\\StringFileInfo\\000004B0\\ProductVersion", &p, &len)) return 0;
    std::snprintf(text, size, "%s", static_cast<const char*>(p));
    return 1;
  }
  if (!VerQueryValueA(block.data(), "\\", &p, &len) || len < sizeof(VS_FIXEDFILEINFO)) return 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
  std::snprintf(text, size, "%.1d.%.1d.%.1d.%.3d", static_cast<int>(fixed->dwFileVersionMS >> 16),
                static_cast<int>(fixed->dwFileVersionMS & 0xFFFF), static_cast<int>(fixed->dwProductVersionLS >> 16),
                static_cast<int>(fixed->dwProductVersionLS & 0xFFFF));
  return 1;
}

// Cuts the version at its last dot: "17.0.3" gives the key ...\17.0\rtservices, so versions
// differing only in the last part share settings. A failure leaves gKeyPath empty and the next
// call tries again.
int32_t fSettingsKeyName() {
  if (!gKeyPath.empty()) return 1;
  char version[256];
  if (!fModuleVersionString("rtservices", version, sizeof version)) return 0;
  std::string v = version;
  size_t dot = v.rfind('.');
  if (dot == std::string::npos) return 0;
  std::string path = "Software\\Halvorn\\Vorlan\\" + v.substr(0, dot) + "\\rtservices";
  if (path.size() > kMaxKeyPath) return 0;
  gKeyPath = path;
  return 1;
}

std::string SettingsKeyPath() { return fSettingsKeyName() ? gKeyPath : std::string(); }

// Returns 1 only if every value was found. After a 0 with a non-null record the fields are still
// usable, since missing ones are zero; DetermineCpuClock depends on that and ignores the result.
int32_t fSettingsRead(TOsalSettings* record, const char* keyPath) {
  if (record == nullptr) return 0;
  std::memset(record, 0, sizeof *record);
  if (keyPath != nullptr) {
    if (std::strlen(keyPath) > kMaxKeyPath) return 0;
    gKeyPath = keyPath;
  }
  if (!fSettingsKeyName()) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, gKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  int32_t all = 1;
  // One byte is held back because a registry string may be stored without its terminator, which is
  // added below.
  DWORD type = 0, size = sizeof record->OSString - 1;
  if (RegQueryValueExA(key, "OSString", nullptr, &type, reinterpret_cast<BYTE*>(record->OSString), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    // A failed or wrongly typed query may have left bytes in the field.
    std::memset(record->OSString, 0, sizeof record->OSString);
    all = 0;
  }
  record->OSString[sizeof record->OSString - 1] = 0;
  for (const auto& d : kDwords) {
    if (!ReadDword(key, d.name, &(record->*d.field))) all = 0;
  }
  RegCloseKey(key);
  return all;
}

// Writes indexes 2 to 4, so the caller needs at least five bytes. Only the low byte is kept (0x130
// becomes 0x30), and a missing value leaves its byte unchanged.
int32_t fSettingsReadPitVectors(uint8_t* bytes) {
  if (bytes == nullptr || !fSettingsKeyName()) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, gKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  const struct {
    const char* name;
    int index;
  } vectors[] = {{"PhysicalPitVector", 3}, {"LogicalPitVector", 4}, {"IoApicBaseModifier", 2}};
  int32_t all = 1;
  for (const auto& v : vectors) {
    uint32_t value = 0;
    if (ReadDword(key, v.name, &value)) {
      bytes[v.index] = static_cast<uint8_t>(value);
    } else {
      all = 0;
    }
  }
  RegCloseKey(key);
  return all;
}

// Skips zero and empty fields, which lets DetermineCpuClock store Range alone without wiping the
// rest; it also means a stored value cannot be reset to 0 here. The first failed write ends the
// sequence, but earlier values stay written.
int32_t fSettingsWrite(const TOsalSettings* record) {
  if (record == nullptr || !fSettingsKeyName()) return 0;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, gKeyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  bool ok = true;
  size_t len = strnlen(record->OSString, sizeof record->OSString - 1);
  if (len != 0) {
    ok = RegSetValueExA(key, "OSString", 0, REG_SZ, reinterpret_cast<const BYTE*>(record->OSString),
                        static_cast<DWORD>(len + 1)) == ERROR_SUCCESS;
  }
  if (ok && record->Range != 0) ok = WriteDword(key, "Range", record->Range);
  if (ok && record->MaxOSIntFrequency != 0) ok = WriteDword(key, "MaxOSIntFrequency", record->MaxOSIntFrequency);
  if (ok && record->TSCIgnore != 0) ok = WriteDword(key, "TSCIgnore", record->TSCIgnore);
  RegCloseKey(key);
  return ok ? 1 : 0;
}

// gKeyPath is kept, so a later write creates the key again at the same path. Windows refuses to
// delete a key that has subkeys.
int32_t fSettingsDelete() {
  if (!fSettingsKeyName()) return 0;
  return RegDeleteKeyA(HKEY_LOCAL_MACHINE, gKeyPath.c_str()) == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace rts
