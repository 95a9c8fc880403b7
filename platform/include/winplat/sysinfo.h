// System, memory and version information, and version resources of
// modules. Included through <windows.h>.
#pragma once

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813

typedef struct _SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

typedef struct _MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

extern "C" {

// Processor count and mask as the process may use them (or as the host
// fixed them, winplat/kernelhooks.h); pages of 4 KiB, ranges of 64 KiB.
WINPLAT_API void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
WINPLAT_API void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);
// dwLength must be sizeof(MEMORYSTATUSEX). From /proc/meminfo.
WINPLAT_API BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);
// The stand-in reports the NT family, version 10.0, with the running
// kernel's name and release as the service-pack text (unless the host fixed
// other values). dwOSVersionInfoSize must be at least
// sizeof(OSVERSIONINFOA).
WINPLAT_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
// TRUE in *Wow64Process for a 32-bit process on a 64-bit kernel.
WINPLAT_API BOOL WINAPI IsWow64Process(HANDLE hProcess, LPBOOL Wow64Process);

// Version resources: the version block a library carries (its ".winver"
// section). VerQueryValueA answers "\" with a VS_FIXEDFILEINFO built from
// the FileVersion and ProductVersion texts ("a.b.c.d", missing parts 0), and
// "\StringFileInfo\<language and code page>\<key>" with the text, for any
// language and code page.
WINPLAT_API DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
WINPLAT_API BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
WINPLAT_API BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

}  // extern "C"

#define GetVersionEx GetVersionExA
#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA
