// The exports of the ISO-MME filter: the information callback of the
// single-driver frame, the file-driver function and the dynamic variables.
#include <windows.h>

#include <host/kelplugin.h>
#include <kelframe/singleframe.h>

#include "mmedynvars.h"
#include "mmeimport.h"

namespace {

const kelframe::SingleDriverConfig kConfig = [] {
  kelframe::SingleDriverConfig c;
  c.texts.szName = "MME";
  c.texts.szDescription = "MME-Files Import Datafilter";
  c.texts.szCopyright = "";
  c.texts.szCompany = kelframe::kMakerCompany;
  c.texts.szAddress = kelframe::kMakerWebAddress;
  c.texts.szVersion = "2.07  2003/08/21";
  c.szOwnFileName = mme::kOwnFileName;
  c.lNumOfItems = 1;
  c.szItemName = "MMEDriver";
  c.lItemId = 1;
  c.szFunction = "_FileFct@8";
  c.lFlags = eKelFILELOAD;
  c.szFilter = "ISO-MME (channels) (*.MME)";
  c.szExtension = "MME";
  return c;
}();

}  // namespace

// Keeps the module handle, through which the dynamic variables are
// registered for this plug-in.
extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID /*lpReserved*/) {
  if (dwReason == DLL_PROCESS_ATTACH) kelframe::KelModuleSet(hModule);
  return TRUE;
}

extern "C" DLLEXPORT LONG WINAPI KelCallBack(HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  return kelframe::SingleDriverCallBack(kConfig, hKelInstV, uCommandV, InParaV, OutParaV);
}

extern "C" DLLEXPORT LONG WINAPI FileFct(UINT uCodeV, TFileFctParams* pParamsV) {
  if (static_cast<WORD>(uCodeV & 0xFFFF) == eKelFILELOAD && pParamsV != nullptr) {
    mme::Import(kelframe::FileFctName(pParamsV).Text());
  }
  return 0;
}

extern "C" DLLEXPORT void WINAPI DynRegister(void) { mme::DynVariables().DynRegister(); }

extern "C" DLLEXPORT void WINAPI DynUnRegister(void) { mme::DynVariables().DynUnRegister(); }

extern "C" DLLEXPORT LONG WINAPI fDynVariableDo(HANDLE /*hKelInstP*/, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                                                LONG lColumnV, LPVOID ValueP) {
  return mme::DynVariables().fDynVariableDo(hVarNumberV, uActionV, lRowV, lColumnV, ValueP);
}
