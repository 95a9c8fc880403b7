// A library that leaves its DllMain to the default.
#include <windows.h>

extern "C" DLLEXPORT LONG WINAPI Add(LONG a, LONG b) { return a + b; }
