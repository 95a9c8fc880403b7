/*
 * Loads the host's library for the length of one call, finds the help function by its ordinal and
 * passes the arguments through, returning the host's own result.
 */
#include "xlshelp.h"

#include <host/hostplug.h>

namespace xls {

LONG HelpShow(HWND window, LONG reserved, LONG contextId, const char* helpName, LONG reserved2) {
  HMODULE plug = LoadLibraryW(u"hostplug.DLL");
  if (plug == nullptr) return -1;
  FARPROC entry = GetProcAddress(plug, MAKEINTRESOURCE(kKelHelpShowOrdinal));
  if (entry == nullptr) {
    FreeLibrary(plug);
    return -1;
  }
  using THelpShow = LONG(WINAPI*)(HWND, LONG, LONG, const char*, LONG);
  const LONG r = reinterpret_cast<THelpShow>(reinterpret_cast<void*>(entry))(window, reserved, contextId, helpName,
                                                                             reserved2);
  // Released only after the call has returned, since the function lives in this library.
  FreeLibrary(plug);
  return r;
}

}  // namespace xls
