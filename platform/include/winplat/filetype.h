// GetFileType: what kind of file a handle reaches, for writers that must
// not take a device or a FIFO for a file (a journal that grows in place).
#pragma once

#include <windows.h>

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003

extern "C" {
// FILE_TYPE_DISK for a regular file, FILE_TYPE_CHAR for a device,
// FILE_TYPE_PIPE for a FIFO or socket; FILE_TYPE_UNKNOWN for a bad handle.
WINPLAT_API DWORD WINAPI GetFileType(HANDLE hFile);
}
