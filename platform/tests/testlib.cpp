// A library for the module tests: one function by name and ordinal, and
// what its DllMain saw.
#include <windows.h>
#include <winplat/exports.h>

namespace {
LONG gAttachCount = 0;
HINSTANCE gAttachModule = nullptr;
char gAttachFileName[MAX_PATH] = "";
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
  if (fdwReason == DLL_PROCESS_ATTACH) {
    ++gAttachCount;
    gAttachModule = hinstDLL;
    GetModuleFileNameA(hinstDLL, gAttachFileName, MAX_PATH);
  } else if (fdwReason == DLL_PROCESS_DETACH) {
    OutputDebugStringA("winplat_testlib detach");
  }
  return TRUE;
}

extern "C" DLLEXPORT LONG WINAPI Add(LONG a, LONG b) { return a + b; }

// Number of attach calls; the module handle of the last one and the file
// name DllMain found for it.
extern "C" DLLEXPORT LONG WINAPI AttachInfo(HINSTANCE* module, char* fileName) {
  if (module) *module = gAttachModule;
  if (fileName) strcpy_s(fileName, MAX_PATH, gAttachFileName);
  return gAttachCount;
}

static const WinExportOrdinal kOrdinals[] = {{1, "Add"}, {7, "AttachInfo"}, {0, nullptr}};
extern "C" const WinExportOrdinal* WinExportOrdinals(void) { return kOrdinals; }
