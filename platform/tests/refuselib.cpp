// A library whose initialisation fails.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD fdwReason, LPVOID) {
  if (fdwReason == DLL_PROCESS_DETACH) OutputDebugStringA("winplat_refuselib detach");
  return fdwReason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

extern "C" DLLEXPORT LONG WINAPI Add(LONG a, LONG b) { return a + b; }
