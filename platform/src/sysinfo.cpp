// System, memory and version information from /proc, sysconf and uname.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "internal.h"
#include "winplat/kernelhooks.h"

namespace {

// Answers Windows queries about processors, memory, system version and WOW64 on Linux, mixing
// constants with values read at call time. Queries that fill a structure build it in a local and
// copy it out at the end, so a rejected call leaves the caller's buffer untouched. The memory
// query takes its address range from the processor query. The version query prefers what
// SetVersionInfo stored; that version and its flag are the only state kept here, both under
// gVersionLock.
std::mutex gVersionLock;
bool gVersionFixed = false;
OSVERSIONINFOA gVersion{};

int PopCount(DWORD_PTR mask) { return __builtin_popcountll(static_cast<unsigned long long>(mask)); }

// A /proc/meminfo line in bytes (0 when missing).
ULONGLONG MemInfo(const char* key) {
  // The key must include the colon, as in "MemTotal:". Parsing stops at the first line that is not
  // a name followed by a number.
  std::ifstream in("/proc/meminfo");
  std::string name;
  ULONGLONG kib = 0;
  std::string unit;
  while (in >> name >> kib) {
    // Consumes the rest of the line; otherwise a trailing "kB" would be read as the next name.
    std::getline(in, unit);
    if (name == key) return kib * 1024;
  }
  return 0;
}

}  // namespace

namespace winplat {
// Null drops the fixed version, so GetVersionExA goes back to its default.
void SetVersionInfo(const OSVERSIONINFOA* info) {
  winplat::detail::RegionLock<std::mutex> guard(gVersionLock);
  gVersionFixed = info != nullptr;
  if (info) gVersion = *info;
}
}  // namespace winplat

extern "C" void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (lpSystemInfo == nullptr) return;
  SYSTEM_INFO si{};
#if defined(__x86_64__)
  si.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  si.lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x00007FFFFFFEFFFFULL));
  si.dwProcessorType = 8664;
#else
  si.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  si.lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFEFFFFu));
  si.dwProcessorType = 586;
#endif
  si.dwPageSize = 4096;
  si.lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  si.dwActiveProcessorMask = winplat::detail::ProcessMask();
  // Counts set bits, so gaps in the mask are fine: 0xB gives 3.
  si.dwNumberOfProcessors = static_cast<DWORD>(PopCount(si.dwActiveProcessorMask));
  si.dwAllocationGranularity = 65536;
  si.wProcessorLevel = 6;
  *lpSystemInfo = si;
}

extern "C" void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo) { GetSystemInfo(lpSystemInfo); }

extern "C" BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
  if (lpBuffer == nullptr || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MEMORYSTATUSEX m{};
  m.dwLength = sizeof m;
  m.ullTotalPhys = MemInfo("MemTotal:");
  m.ullAvailPhys = MemInfo("MemAvailable:");
  m.ullTotalPageFile = m.ullTotalPhys + MemInfo("SwapTotal:");
  m.ullAvailPageFile = m.ullAvailPhys + MemInfo("SwapFree:");
  // The division rounds down, so the load rounds up: 1 of 3 units available gives 100 - 33 = 67.
  if (m.ullTotalPhys != 0) m.dwMemoryLoad = static_cast<DWORD>(100 - m.ullAvailPhys * 100 / m.ullTotalPhys);
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  // Both limits are usable addresses, hence the + 1: 0x7FFEFFFF - 0x10000 + 1 = 0x7FFE0000.
  m.ullTotalVirtual = reinterpret_cast<uintptr_t>(si.lpMaximumApplicationAddress) -
                      reinterpret_cast<uintptr_t>(si.lpMinimumApplicationAddress) + 1;
  m.ullAvailVirtual = m.ullTotalVirtual;
  *lpBuffer = m;
  return TRUE;
}

extern "C" BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  // Larger structures are accepted, but only the OSVERSIONINFOA part is written.
  if (lpVersionInformation == nullptr || lpVersionInformation->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  OSVERSIONINFOA v{};
  {
    winplat::detail::RegionLock<std::mutex> guard(gVersionLock);
    if (gVersionFixed) v = gVersion;
  }
  // A stored version whose platform id is 0 also lands here and has its major and minor numbers
  // replaced.
  if (v.dwPlatformId == 0) {
    v.dwMajorVersion = 10;
    v.dwMinorVersion = 0;
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    struct utsname u;
    if (uname(&u) == 0) {
      std::string text = std::string(u.sysname) + " " + u.release;
      std::strncpy(v.szCSDVersion, text.c_str(), sizeof v.szCSDVersion - 1);
    }
  }
  // Restores the caller's own size, which the stored version would otherwise overwrite.
  v.dwOSVersionInfoSize = size;
  *lpVersionInformation = v;
  return TRUE;
}

extern "C" BOOL WINAPI IsWow64Process(HANDLE hProcess, LPBOOL Wow64Process) {
  if (hProcess != GetCurrentProcess() || Wow64Process == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
#if defined(__x86_64__)
  *Wow64Process = FALSE;
#else
  // A 32-bit build counts as WOW64 when the kernel reports x86_64; a failed uname yields FALSE.
  struct utsname u;
  *Wow64Process = uname(&u) == 0 && std::strcmp(u.machine, "x86_64") == 0 ? TRUE : FALSE;
#endif
  return TRUE;
}
