// Environment variables and the user's temporary folder.
#pragma once

extern "C" {

// The variable's value (Windows-1252) with its terminator. Returns its
// length without the terminator, or the buffer size needed (terminator
// included) when the buffer is too small; 0 when the variable is not set
// (GetLastError: ERROR_ENVVAR_NOT_FOUND).
WINPLAT_API DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
// The folder for temporary files with a trailing separator: TMP, TEMP,
// else the system's temporary folder. Length as GetEnvironmentVariableA.
WINPLAT_API DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);

}  // extern "C"

#define ERROR_ENVVAR_NOT_FOUND 203L
#define GetEnvironmentVariable GetEnvironmentVariableA
#define GetTempPath GetTempPathA
