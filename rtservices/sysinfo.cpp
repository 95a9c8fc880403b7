// The system-information block handed to the kernel driver and the texts
// fQbxOSALGetSystemInfoString returns.
#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "osal.h"

namespace rts {

// Gathers facts about the system, processor, memory and settings into the shared gSysInfo block
// and turns its text fields into one list for the host. The collectors append to those fields, so
// the order in which they run is the order of the words in the result. CollectSettingsTexts
// compares against osText and reads cpuClock and tscFlag, so these must be filled before it runs.
// The export at the end joins the fields, and starts and releases the layer itself if it is not
// up.
TOsalSystemInfo gSysInfo;
char gMiniOsText[256] = "";

// The GB branch adds one because the shift rounds down: a highest address just under 128 TiB
// shifts to 131071 and prints as "131072 GB", while 65536 prints as "64 kB".
std::string FormatSize(uint64_t bytes) {
  char text[64];
  if (bytes <= 1000) {
    std::snprintf(text, sizeof text, "%d KB", static_cast<int>(bytes));
  } else if (bytes > 1048575999ull) {
    std::snprintf(text, sizeof text, "%d GB", static_cast<int>((bytes >> 30) + 1));
  } else if (bytes > 1025023ull) {
    std::snprintf(text, sizeof text, "%d MB", static_cast<int>(bytes >> 20));
  } else {
    std::snprintf(text, sizeof text, "%d kB", static_cast<int>(bytes >> 10));
  }
  return text;
}

// Returns the text and stores a matching index through the comma operator. Majors without a case
// of their own, such as 10, give index 7 and "Windows (NT) ".
const char* NtVersionName(uint32_t major, uint32_t minor, int32_t* index) {
  if (major >= 1 && major <= 3) return *index = 0, "Windows NT ";
  if (major == 4) return *index = 1, "Windows NT ";
  if (major == 5) return minor == 0 ? (*index = 2, "Windows 2000 ") : (*index = 3, "Windows XP ");
  if (major == 6) {
    if (minor == 0) return *index = 4, "Windows Vista ";
    if (minor == 1) return *index = 5, "Windows 7 ";
    return *index = 6, "Windows 8 ";
  }
  return *index = 7, "Windows (NT) ";
}

// Windows 95 is told apart by build, 950, 1111 and 1212 giving 0, 1 and 2. Index 4 is shared by
// other Windows 95 builds, Windows Me and unknown minors, so it does not identify one system.
const char* Win9xVersionName(uint32_t minor, uint32_t build, int32_t* index) {
  if (minor == 0) {
    *index = build == 950 ? 0 : build == 1111 ? 1 : build == 1212 ? 2 : 4;
    return "Windows 95 ";
  }
  if (minor == 10) return *index = 3, "Windows 98 ";
  if (minor == 90) return *index = 4, "Windows Me ";
  return *index = 4, "Windows (OT) ";
}

// strtol skips the space after the prefix, so "Service Pack 3" gives 3. Null, other text or a
// missing number gives 0.
int32_t ServicePackNumber(const char* text) {
  const char prefix[] = "Service Pack";
  if (text == nullptr || std::strncmp(text, prefix, sizeof prefix - 1) != 0) return 0;
  return static_cast<int32_t>(std::strtol(text + sizeof prefix - 1, nullptr, 10));
}

// A host program without a version block contributes nothing, leaving just the two interface
// versions, as in "20060928 20060928 ".
void AppendVersionTexts(int32_t hostVersion) {
  char version[256];
  if (fModuleVersionString(nullptr, version, sizeof version)) {
    Append(gSysInfo.runtimeText, sizeof gSysInfo.runtimeText, std::string(version) + " ");
  }
  char text[64];
  std::snprintf(text, sizeof text, "%d %d ", hostVersion, kOwnInterfaceVersion);
  Append(gSysInfo.runtimeText, sizeof gSysInfo.runtimeText, text);
}

// Must run before DetermineCpuClock, which looks up the processor's registry clock only when
// osFamily is 1.
int32_t CollectOsInfo() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(&v)) {
    OsalSetError("CollectOsInfo", 50);
    return 0;
  }
  char numbers[64];
  int32_t index = 0;
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    gSysInfo.osFamily = 0;
    // On the Windows 9x line the high word of the build number repeats the version, so it is
    // masked off here and in the number text.
    Append(gSysInfo.osText, sizeof gSysInfo.osText, Win9xVersionName(v.dwMinorVersion, v.dwBuildNumber & 0xFFFF, &index));
    gSysInfo.version9x = index;
    std::snprintf(numbers, sizeof numbers, "%d.%d.%d ", static_cast<int>(v.dwMajorVersion),
                  static_cast<int>(v.dwMinorVersion), static_cast<int>(v.dwBuildNumber & 0xFFFF));
  } else if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    gSysInfo.osFamily = 1;
    Append(gSysInfo.osText, sizeof gSysInfo.osText, NtVersionName(v.dwMajorVersion, v.dwMinorVersion, &index));
    gSysInfo.versionNT = index;
    std::snprintf(numbers, sizeof numbers, "%d.%d.%d ", static_cast<int>(v.dwMajorVersion),
                  static_cast<int>(v.dwMinorVersion), static_cast<int>(v.dwBuildNumber));
  } else {
    OsalSetError("CollectOsInfo", 41);
    return 0;
  }
  Append(gSysInfo.osText, sizeof gSysInfo.osText, numbers);
  size_t spLen = strnlen(v.szCSDVersion, sizeof v.szCSDVersion);
  if (spLen != 0) {
    // A text longer than 100 characters is replaced by a marker so that it cannot crowd out what
    // is appended later.
    Append(gSysInfo.osText, sizeof gSysInfo.osText,
           spLen <= 100 ? std::string(v.szCSDVersion, spLen) + " " : std::string("--- "));
  }
  if (gSysInfo.osFamily == 1) {
    gSysInfo.servicePack = ServicePackNumber(v.szCSDVersion);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\RESOURCEMAP\\Hardware Abstraction Layer", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
      char name[101] = "";
      DWORD n = sizeof name;
      // Only the first subkey is examined. A name too long for the buffer makes the call fail and
      // leaves the apic flag as it was.
      if (RegEnumKeyExA(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
          std::strstr(name, "APIC") != nullptr) {
        gSysInfo.apic = 1;
        Append(gSysInfo.osText, sizeof gSysInfo.osText, "(APIC) ");
      }
      RegCloseKey(key);
    }
  }
  return 1;
}

void CollectMachineInfo() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  gSysInfo.processors = static_cast<int32_t>(si.dwNumberOfProcessors);
  char text[128];
  // The count goes in front of the clock that DetermineCpuClock appends to the same field, giving
  // "4 x 2400.0 MHz " when this runs first.
  if (si.dwNumberOfProcessors != 1) {
    std::snprintf(text, sizeof text, "%d x ", static_cast<int>(si.dwNumberOfProcessors));
    Append(gSysInfo.processorText, sizeof gSysInfo.processorText, text);
  }
  gSysInfo.tscPresent = 1;
  gSysInfo.tscFlag = 1;
  MEMORYSTATUSEX m{};
  m.dwLength = sizeof m;
  // Rounds up past the partial MiB the shift drops: 8191.5 MiB is stored as 8192.
  if (GlobalMemoryStatusEx(&m)) gSysInfo.physicalMiB = (m.ullTotalPhys >> 20) + 1;
  gSysInfo.lowestAddress = reinterpret_cast<uintptr_t>(si.lpMinimumApplicationAddress);
  gSysInfo.highestAddress = reinterpret_cast<uintptr_t>(si.lpMaximumApplicationAddress);
  std::snprintf(text, sizeof text, "%d MB ", static_cast<int>(gSysInfo.physicalMiB));
  Append(gSysInfo.memoryText, sizeof gSysInfo.memoryText, text);
  Append(gSysInfo.memoryText, sizeof gSysInfo.memoryText, "(virtual " + FormatSize(gSysInfo.lowestAddress) + " -> ");
  Append(gSysInfo.memoryText, sizeof gSysInfo.memoryText, FormatSize(gSysInfo.highestAddress) + ") ");
}

void CollectSettingsTexts(const TOsalSettings& s) {
  // Only the value 1 switches the counter off; another nonzero value is merely shown in the
  // settings text.
  if (gSysInfo.tscFlag && s.TSCIgnore == 1) gSysInfo.tscFlag = 0;
  if (gSysInfo.cpuClock != 0 && gSysInfo.tscFlag) {
    Append(gSysInfo.processorText, sizeof gSysInfo.processorText, "(TSC) ");
  }
  // A stored frequency counts only for the system it was recorded on, so OSString must equal
  // osText exactly as it stands now. Anything appended to osText beforehand takes part in the
  // comparison.
  if (s.MaxOSIntFrequency != 0 && std::strcmp(s.OSString, gSysInfo.osText) == 0) {
    // Stored in thousandths: 1000000 becomes 1000.0 Hz.
    gSysInfo.intFrequency = s.MaxOSIntFrequency / 1000.0;
    gSysInfo.intFrequencyDefault = 0;
  } else {
    gSysInfo.intFrequencyDefault = 1;
    FfBeginMinIntPeriodNT();
    Sleep(1);
    FfEndMinIntPeriodNT();
    Sleep(1);
    gSysInfo.intFrequency = 1000.0;
  }
  char text[64];
  // The number in brackets tells the source: "1000.0(1) Hz" is the default and (0) a stored value.
  std::snprintf(text, sizeof text, "%.1f(%d) Hz ", static_cast<double>(static_cast<float>(gSysInfo.intFrequency)),
                gSysInfo.intFrequencyDefault);
  Append(gSysInfo.settingsText, sizeof gSysInfo.settingsText, text);
  if (s.TSCIgnore != 0) {
    std::snprintf(text, sizeof text, "TSCIgnore (%u) ", s.TSCIgnore);
    Append(gSysInfo.settingsText, sizeof gSysInfo.settingsText, text);
  }
  if (s.SafeMPMode != 0) {
    std::snprintf(text, sizeof text, "SafeMPMode (%u) ", s.SafeMPMode);
    Append(gSysInfo.settingsText, sizeof gSysInfo.settingsText, text);
  }
  if (s.CPUTraffic == 1) Append(gSysInfo.settingsText, sizeof gSysInfo.settingsText, "CPUTraffic ");
  if (s.Thread == 1) Append(gSysInfo.settingsText, sizeof gSysInfo.settingsText, "Thread ");
  if (s.DoNotLock == 1) {
    Append(gSysInfo.settingsText, sizeof gSysInfo.settingsText, "DoNotLock ");
    gSysInfo.noLock = 1;
  }
}

namespace {
uint32_t PaeRoutine() {
  gSysInfo.pae = 0;
  return 1;
}
}  // namespace

// The result of the driver call is not checked, so a failed call leaves its error code behind even
// when initialisation succeeds. pae then keeps its earlier value.
void PaeProbe() {
  if (gSysInfo.tscPresent) {
    fQbxOSALCallFunction(PaeRoutine, 0);
    if (gSysInfo.pae != 0) Append(gSysInfo.osText, sizeof gSysInfo.osText, "(PAE) ");
  }
  Append(gSysInfo.osText, sizeof gSysInfo.osText, "(64 bit) ");
}

}  // namespace rts

using namespace rts;

namespace {

// Shared body of the two exports below. When LayerDown is true it returns 0 and leaves gSysInfo
// unchanged.
int32_t Flag(const char* name, int32_t value, int exitNumber) {
  if (LayerDown()) return 0;
  Call call(name);
  gSysInfo.resourceCheck = value;
  return call.Done(exitNumber, true, 1);
}

}  // namespace

extern "C" int32_t fQbxOSALEnableResourceCheck(void) { return Flag("fQbxOSALEnableResourceCheck", 1, 1201); }
extern "C" int32_t fQbxOSALDisableResourceCheck(void) { return Flag("fQbxOSALDisableResourceCheck", 0, 1211); }

extern "C" int32_t fQbxOSALGetSystemInfoString(char* buffer, uint32_t length, int32_t interfaceVersion) {
  // Stands between the texts until the list is in the caller's buffer, where each one becomes a
  // NUL. A field containing this character would be split in two.
  const char kSep = 0x40;
  if (!gLayer.initialised) {
    TOsalInitParams p{};
    p.lInterfaceVersion = interfaceVersion;
    if (fQbxOSALInit(&p)) {
      // The nested call takes the initialised path below, and its result is saved before the layer
      // is released again.
      int32_t result = fQbxOSALGetSystemInfoString(buffer, length, interfaceVersion);
      fQbxOSALDeInit();
      return result;
    }
    // Only error 20, the version conflict, still yields a list; other failures keep their own
    // error code.
    if (gLayer.error != 20) return 0;
    // The first three texts are a single space, not empty, because an empty text would end the
    // list before the runtime text.
    std::string list = std::string(" ") + kSep + " " + kSep + " " + kSep +
                       std::string(gSysInfo.runtimeText, strnlen(gSysInfo.runtimeText, sizeof gSysInfo.runtimeText)) +
                       "\n " + kSep;
    if (buffer == nullptr || list.size() + 1 > length) {
      gLayer.error = 36;
      return 0;
    }
    std::memcpy(buffer, list.c_str(), list.size() + 1);
    for (uint32_t i = 0; i < list.size(); ++i) {
      if (buffer[i] == kSep) buffer[i] = 0;
    }
    return 1;
  }
  Call call("fQbxOSALGetSystemInfoString");
  // GetKeyState is negative while a key is down, so the box needs both Control keys held. The call
  // waits until it is closed.
  if (GetKeyState(VK_LCONTROL) < 0 && GetKeyState(VK_RCONTROL) < 0) {
    MessageBoxA(nullptr, "Vorlan runtime services", "Vorlan", MB_OK | MB_ICONINFORMATION);
  }
  // Bounded by the field size, so a field filled to its last byte is not read past its end.
  auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
  std::string list = text(gSysInfo.osText, 256) + kSep + text(gSysInfo.processorText, 256) + kSep +
                     text(gSysInfo.memoryText, 256) + kSep;
  std::string runtime = text(gSysInfo.runtimeText, sizeof gSysInfo.runtimeText);
  // Both branches add exactly one separator, so the host finds four texts with or without the
  // driver. With it, the fourth text has several lines, and a recorded last action takes the place
  // of the two status texts.
  if (!gSysInfo.driverLoaded) {
    list += runtime + kSep;
  } else {
    list += runtime + "\n" + text(gSysInfo.settingsText, sizeof gSysInfo.settingsText) + "\n";
    if (gLayer.lastAction[0] == 0) {
      list += text(gMiniOsText, sizeof gMiniOsText) + text(gPollingText, sizeof gPollingText);
    } else {
      list += text(gLayer.lastAction, sizeof gLayer.lastAction);
    }
    list += kSep;
  }
  // The extra byte is the string's own terminator. It follows the NUL made from the last separator
  // and so forms the empty text that ends the list. A short buffer is left unwritten.
  if (buffer == nullptr || list.size() + 1 > length) {
    OsalSetError("fQbxOSALGetSystemInfoString", 36);
    return call.Done(1310, false, 0);
  }
  std::memcpy(buffer, list.c_str(), list.size() + 1);
  for (uint32_t i = 0; i < list.size(); ++i) {
    if (buffer[i] == kSep) buffer[i] = 0;
  }
  return call.Done(1320, true, 1);
}
