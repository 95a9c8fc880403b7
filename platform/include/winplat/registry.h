// The registry: keys with named values. The machine and user hives live in
// one file under the user's profile folder (winplat::SetRegistryFile names
// another), so that settings survive a restart; HKEY_LOCAL_MACHINE\HARDWARE
// is made afresh in each process from what the machine reports and is not
// stored. Included through <windows.h>.
#pragma once

WINPLAT_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002)))

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#define ERROR_MORE_DATA 234
#define ERROR_NO_MORE_ITEMS 259
#define ERROR_BADKEY 1010

extern "C" {

// Key names are matched without regard to case; a name component is at
// most 255 characters, a value at most 1 MiB (else ERROR_INVALID_PARAMETER).
// Results are Windows error codes (ERROR_SUCCESS = 0).
WINPLAT_API LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
WINPLAT_API LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                        REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                                        LPDWORD lpdwDisposition);
WINPLAT_API LONG WINAPI RegCloseKey(HKEY hKey);
// Data null: only type and size. A buffer too small: ERROR_MORE_DATA with
// the size needed. A REG_SZ value is stored with its terminator.
WINPLAT_API LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                         LPBYTE lpData, LPDWORD lpcbData);
WINPLAT_API LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                       DWORD cbData);
WINPLAT_API LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Only a key without subkeys can be deleted (ERROR_ACCESS_DENIED).
WINPLAT_API LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Subkey names in the order they were made; ERROR_NO_MORE_ITEMS past the
// last. lpcchName counts characters without the terminator on return.
WINPLAT_API LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                      LPSTR lpClass, LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime);

}  // extern "C"

#define RegOpenKeyEx RegOpenKeyExA
#define RegCreateKeyEx RegCreateKeyExA
#define RegQueryValueEx RegQueryValueExA
#define RegSetValueEx RegSetValueExA
#define RegDeleteKey RegDeleteKeyA
#define RegDeleteValue RegDeleteValueA
#define RegEnumKeyEx RegEnumKeyExA
