// The Windows facilities the plug-ins use, with their Windows names, types,
// constants and signatures, implemented by our own platform layer
// (libwinplat). A Windows build uses the real headers in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <winplat/portio.h>

// ---------------------------------------------------------------------------
// Calling convention and exports

#if defined(__i386__)
#define WINAPI __attribute__((stdcall))
#else
#define WINAPI
#endif
#define CALLBACK WINAPI
#define APIENTRY WINAPI
// Marks a function the module exports; the module's export list (the
// module-definition file) decides which of them are visible.
#define DLLEXPORT __attribute__((visibility("default")))
#define WINPLAT_API __attribute__((visibility("default")))

// ---------------------------------------------------------------------------
// Basic types

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
typedef char16_t WCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* PVOID;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef BOOL* LPBOOL;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef BYTE* LPBYTE;

typedef void* HANDLE;
#define WINPLAT_DECLARE_HANDLE(name) \
  struct name##__ {                  \
    int unused;                      \
  };                                 \
  typedef struct name##__* name
WINPLAT_DECLARE_HANDLE(HWND);
WINPLAT_DECLARE_HANDLE(HINSTANCE);
WINPLAT_DECLARE_HANDLE(HICON);
WINPLAT_DECLARE_HANDLE(HCURSOR);
WINPLAT_DECLARE_HANDLE(HMENU);
typedef HINSTANCE HMODULE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef INT_PTR(WINAPI* FARPROC)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL nullptr
#endif

#define MAX_PATH 260
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define INVALID_FILE_SIZE (static_cast<DWORD>(0xFFFFFFFF))
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))
#define INVALID_SET_FILE_POINTER (static_cast<DWORD>(-1))

#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define MAKELONG(a, b) \
  (static_cast<LONG>((static_cast<WORD>(static_cast<DWORD_PTR>(a) & 0xffff)) | \
                     (static_cast<DWORD>(static_cast<WORD>(static_cast<DWORD_PTR>(b) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define IS_INTRESOURCE(r) ((static_cast<ULONG_PTR>(reinterpret_cast<ULONG_PTR>(r)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA

typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

extern "C" {

// ---------------------------------------------------------------------------
// Errors

WINPLAT_API DWORD WINAPI GetLastError(void);
WINPLAT_API void WINAPI SetLastError(DWORD dwErrCode);
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_FUNCTION 1
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_GEN_FAILURE 31
#define ERROR_HANDLE_EOF 38
#define ERROR_NOT_SUPPORTED 50
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_NOT_LOCKED 158
#define ERROR_INVALID_ADDRESS 487
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_DIRECTORY 267
#define ERROR_INVALID_FLAGS 1004
#define ERROR_FILE_INVALID 1006
#define ERROR_NO_UNICODE_TRANSLATION 1113
#define ERROR_DLL_INIT_FAILED 1114
#define ERROR_MAPPED_ALIGNMENT 1132
#define ERROR_CLIPBOARD_NOT_OPEN 1418

// ---------------------------------------------------------------------------
// Global memory. A movable block is reached only through GlobalLock; a
// fixed block's handle is its address.

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

WINPLAT_API HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
WINPLAT_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
WINPLAT_API LPVOID WINAPI GlobalLock(HGLOBAL hMem);
WINPLAT_API BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
WINPLAT_API HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
WINPLAT_API SIZE_T WINAPI GlobalSize(HGLOBAL hMem);

// ---------------------------------------------------------------------------
// Modules. A module handle is the base address of the loaded library. A
// library name ending in ".DLL" (any case) is found as the ".so" of the same
// base name, beside the host program, beside the loading module or on the
// library path; the case of the name does not matter.

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

WINPLAT_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
WINPLAT_API HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
WINPLAT_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// By name, or by ordinal with MAKEINTRESOURCE(n). A decorated name such as
// "_FileFct@8" finds the export "FileFct", as the export table of a Windows
// library built from a module-definition file would.
WINPLAT_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// hModule null: the host program.
WINPLAT_API DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// lpModuleName null: the host program; otherwise a loaded module by name.
WINPLAT_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);

// ---------------------------------------------------------------------------
// Message boxes and debug output, routed to the handlers the host installs.

#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_DEFMASK 0x00000F00
#define MB_APPLMODAL 0x00000000
#define MB_TASKMODAL 0x00002000
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Texts in the host's code page (Windows-1252).
WINPLAT_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
WINPLAT_API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
WINPLAT_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
WINPLAT_API void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
WINPLAT_API BOOL WINAPI MessageBeep(UINT uType);

// ---------------------------------------------------------------------------
// Code pages: Windows-1252 (the host's ANSI code page) and UTF-8 to and from
// UTF-16.

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

WINPLAT_API UINT WINAPI GetACP(void);
WINPLAT_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                           LPWSTR lpWideCharStr, int cchWideChar);
WINPLAT_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                           LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                           LPBOOL lpUsedDefaultChar);

// ---------------------------------------------------------------------------
// Files. Paths are texts in the host's code page; they may use "\" or "/",
// may start with a drive letter, and are found whatever the case of their
// components.

#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define PAGE_READONLY 0x02
#define FILE_MAP_READ 0x0004
#define MOVEFILE_REPLACE_EXISTING 0x00000001

typedef struct _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

WINPLAT_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                      LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                      DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
WINPLAT_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                 LPDWORD lpNumberOfBytesRead, LPVOID lpOverlapped);
WINPLAT_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                  LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped);
WINPLAT_API BOOL WINAPI CloseHandle(HANDLE hObject);
WINPLAT_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WINPLAT_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
WINPLAT_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                        DWORD dwMoveMethod);
WINPLAT_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                                         PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod);
WINPLAT_API BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                    LPFILETIME lpLastWriteTime);
WINPLAT_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
WINPLAT_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
WINPLAT_API BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
WINPLAT_API UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                                         LPSTR lpTempFileName);
// Read-only mappings: CreateFileMappingA(file, null, PAGE_READONLY, 0, 0,
// null), then MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) maps the whole
// file. As on Windows, an empty file cannot be mapped (ERROR_FILE_INVALID).
WINPLAT_API HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                                             DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName);
WINPLAT_API LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                        DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
WINPLAT_API BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);

// C runtime: open a stream with a sharing mode (_SH_DENYNO etc.), with the
// path rules above. As on Windows, a stream opened without "b" is a text
// stream: reading turns CR LF into LF and stops at Ctrl-Z, writing turns LF
// into CR LF; positions are those of the file.
#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
WINPLAT_API FILE* _fsopen(const char* filename, const char* mode, int shflag);

// C runtime path helpers. Both separators are accepted; the directory part
// keeps its trailing separator, the extension its dot.
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
WINPLAT_API void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
WINPLAT_API void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// ---------------------------------------------------------------------------
// Time. GetLocalTime reads the clock the host installed (a test fixes it).

WINPLAT_API void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
WINPLAT_API void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
WINPLAT_API DWORD WINAPI GetTickCount(void);
WINPLAT_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
WINPLAT_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
WINPLAT_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
WINPLAT_API void WINAPI Sleep(DWORD dwMilliseconds);

// ---------------------------------------------------------------------------
// Locale-independent number conversion (C runtime "_l" functions). A locale
// object made with _create_locale(LC_NUMERIC, "C") converts as the "C"
// locale does, whatever the process locale is; nothing process-wide changes.

typedef struct winplat_locale* _locale_t;
WINPLAT_API _locale_t _create_locale(int category, const char* locale);
WINPLAT_API void _free_locale(_locale_t locale);
// The process-wide "C" number locale, made once.
WINPLAT_API _locale_t _get_c_numeric_locale(void);
WINPLAT_API double _strtod_l(const char* str, char** endptr, _locale_t locale);
WINPLAT_API double _atof_l(const char* str, _locale_t locale);
WINPLAT_API long _strtol_l(const char* str, char** endptr, int base, _locale_t locale);
WINPLAT_API unsigned long _strtoul_l(const char* str, char** endptr, int base, _locale_t locale);
WINPLAT_API long _atol_l(const char* str, _locale_t locale);
WINPLAT_API int _snprintf_l(char* buffer, size_t count, const char* format, _locale_t locale, ...)
    __attribute__((format(printf, 3, 5)));

// ---------------------------------------------------------------------------
// Strings

WINPLAT_API int _stricmp(const char* a, const char* b);
WINPLAT_API int _strnicmp(const char* a, const char* b, size_t n);
WINPLAT_API char* _strupr(char* s);
WINPLAT_API char* _strlwr(char* s);
// The bounded copies never write past destSize and always terminate the
// target. strncpy_s copies at most count characters; with count _TRUNCATE
// it copies what fits and answers STRUNCATE when it had to cut. A text that
// does not fit otherwise is cut as well and answered with ERANGE; null
// arguments or a zero size give EINVAL. 0 = copied whole.
#define _TRUNCATE (static_cast<size_t>(-1))
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
WINPLAT_API int strncpy_s(char* dest, size_t destSize, const char* src, size_t count);
WINPLAT_API int strcpy_s(char* dest, size_t destSize, const char* src);
WINPLAT_API int strcat_s(char* dest, size_t destSize, const char* src);

// ---------------------------------------------------------------------------
// Cursors (the wait cursor of long loads; no visible effect here)

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_WAIT MAKEINTRESOURCE(32514)
WINPLAT_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
WINPLAT_API HCURSOR WINAPI SetCursor(HCURSOR hCursor);
#define LoadCursor LoadCursorA

// ---------------------------------------------------------------------------
// Clipboard (text only). SetClipboardData takes over the global-memory
// block; GetClipboardData hands out the clipboard's own block.

#define CF_TEXT 1
WINPLAT_API BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
WINPLAT_API BOOL WINAPI CloseClipboard(void);
WINPLAT_API BOOL WINAPI EmptyClipboard(void);
WINPLAT_API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
WINPLAT_API HANDLE WINAPI GetClipboardData(UINT uFormat);
WINPLAT_API BOOL WINAPI IsClipboardFormatAvailable(UINT format);

}  // extern "C"

#define MessageBox MessageBoxA
#define LoadLibrary LoadLibraryA
#define GetModuleFileName GetModuleFileNameA
#define GetModuleHandle GetModuleHandleA
#define OutputDebugString OutputDebugStringA
#define CreateFile CreateFileA
#define GetFileAttributes GetFileAttributesA
#define DeleteFile DeleteFileA
#define MoveFileEx MoveFileExA
#define CreateFileMapping CreateFileMappingA
#define GetTempFileName GetTempFileNameA

#include <winplat/kernel.h>

// Entry of every module: called with DLL_PROCESS_ATTACH when the library is
// loaded and DLL_PROCESS_DETACH when it is unloaded. A module that defines
// none gets one that does nothing.
extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

// Host windows (SendMessageA, GetWindowTextA) and HFILE files.
#include <winplat/window.h>
#include <winplat/com.h>
#include <winplat/environment.h>
#include <winplat/oledate.h>
#include <winplat/storage.h>
// Local memory, profile (ini) files and menus.
#include <winplat/appsupport.h>
// Windows Sockets.
#include <winplat/winsock.h>
// OLE Automation number and date formatting.
#include <winplat/varformat.h>
#include <winplat/mmsystem.h>
