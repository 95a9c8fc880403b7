// A plug-in on the instance-based frame: its variables and commands come
// from its text file "frameexpl.ATD". ExplByName exposes the access by
// name of the frame; ExplFct answers its file-driver codes with the code.
#include <windows.h>

#include <kelframe/explframe.h>

namespace {

const kelframe::KelExplConfig kConfig = {
    "frameexpl.ATD", "frameexpl", "frameexpl.DLL", "www.frame-expl.example", 5,
};

}  // namespace

extern "C" DLLEXPORT LONG WINAPI KelCallBack(HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  return kelframe::KelExplCallBack(kConfig, hKelInstV, uCommandV, InParaV, OutParaV);
}

extern "C" DLLEXPORT LONG WINAPI fVariableDo(HANDLE hKelInstP, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                                             LONG lColumnV, LPVOID ValueP) {
  return kelframe::KelExplVariableDo(static_cast<kelframe::TKelExplInstance*>(hKelInstP), hVarNumberV, uActionV,
                                     lRowV, lColumnV, ValueP);
}

extern "C" DLLEXPORT LONG WINAPI ExplFct(UINT uCodeV, TFileFctParams*) { return static_cast<LONG>(uCodeV & 0xFFFF); }

extern "C" DLLEXPORT LONG WINAPI ExplCommand(LONG, char*) { return 1; }

// set 0: get into value, else set from it.
extern "C" DLLEXPORT LONG WINAPI ExplByName(const char* name, LONG row, LONG column, void* value, LONG set) {
  return set != 0 ? kelframe::KelExplVariableSet("frameexpl.DLL", name, row, column, value)
                  : kelframe::KelExplVariableGet("frameexpl.DLL", name, row, column, value);
}
