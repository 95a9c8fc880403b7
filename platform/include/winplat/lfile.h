// The C-runtime-era file functions of the Windows API: a file reached
// through a 32-bit HFILE, read and written sequentially. The host opens its
// layout file this way and hands the HFILE to the block plug-ins.
#pragma once

#include <windows.h>

typedef int HFILE;
#define HFILE_ERROR (static_cast<HFILE>(-1))

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002

extern "C" {
// Opens an existing file (OF_READ, OF_WRITE, OF_READWRITE).
WINPLAT_API HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite);
// Creates the file or empties an existing one, open for reading and writing.
WINPLAT_API HFILE WINAPI _lcreat(LPCSTR lpPathName, int iAttribute);
// Bytes read (0 at the end), or HFILE_ERROR as UINT on a bad handle.
WINPLAT_API UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes);
// Bytes written, or HFILE_ERROR as UINT.
WINPLAT_API UINT WINAPI _lwrite(HFILE hFile, LPCSTR lpBuffer, UINT uBytes);
// New position from FILE_BEGIN, FILE_CURRENT or FILE_END; HFILE_ERROR on failure.
WINPLAT_API LONG WINAPI _llseek(HFILE hFile, LONG lOffset, int iOrigin);
// 0, or HFILE_ERROR for a bad handle.
WINPLAT_API HFILE WINAPI _lclose(HFILE hFile);
// An HFILE over a file handle its caller keeps (a safe write's, which its
// commit ends): _lclose of it gives the number back and leaves the handle.
WINPLAT_API HFILE WINAPI LFileOfHandle(HANDLE hFile);
}
