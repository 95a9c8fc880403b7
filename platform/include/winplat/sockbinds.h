// What the stand-in's Windows Sockets tell a host about servers that could
// not listen: the binds that failed in this process.
#pragma once

#include <windows.h>

extern "C" {

// How many binds failed in this process (a port in use, an address not of
// this machine), and the port and the socket error of the last.
WINPLAT_API int WINAPI winplat_RefusedBinds(unsigned short* lastPort, int* lastError);

}  // extern "C"
