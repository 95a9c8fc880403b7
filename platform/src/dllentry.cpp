// The library entry of a plug-in: calls the module's DllMain with
// DLL_PROCESS_ATTACH when the library is loaded and DLL_PROCESS_DETACH when
// it is unloaded, with the module handle (the library's load address).
//
// The object is linked after the plug-in's own sources, so its constructor
// runs after the plug-in's global objects are constructed and its destructor
// before they are destroyed, as the Windows runtime orders DllMain around
// them. Nothing here is exported.
#include <dlfcn.h>

#include <windows.h>

extern "C" WINPLAT_API void WinplatDllAttachResult(HINSTANCE module, BOOL result);

// Used when the plug-in defines no DllMain of its own.
extern "C" __attribute__((weak, visibility("hidden"))) BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}

namespace {

HINSTANCE ThisModule() {
  static const char anchor = 0;
  Dl_info info;
  if (dladdr(&anchor, &info) == 0) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

__attribute__((constructor)) void WinplatModuleAttach() {
  HINSTANCE module = ThisModule();
  WinplatDllAttachResult(module, DllMain(module, DLL_PROCESS_ATTACH, nullptr));
}

__attribute__((destructor)) void WinplatModuleDetach() { DllMain(ThisModule(), DLL_PROCESS_DETACH, nullptr); }

}  // namespace
