// Entry points of the nCode/nSoft filter: the information callback, which
// offers one file driver, the file-driver function, which only loads, and
// WEP.
#include <windows.h>

#include <host/kelplugin.h>
#include <kelframe/singleframe.h>

#include "ncodeimport.h"

namespace {

// One file driver that only loads; no variables, commands or message module.
const kelframe::SingleDriverConfig kConfig = {
    /*texts=*/{
        "NCODEIMPORT",                            // szName
        "nSoft-File-Filter",                      // szDescription
        kelframe::kMakerCopyright,               // szCopyright
        "",                                       // szCompany
        kelframe::kMakerWebAddress,              // szAddress
        "",                                       // szPhone
        "1",                                      // szVersion
    },
    /*szOwnFileName=*/"NCODEIMPORT.DLL",
    /*overwrite=*/kelframe::VersionOverwrite::NameDescriptionCopyrightCompany,
    /*lNumOfItems=*/1,
    /*szItemName=*/"QbxnCodeDriver",
    /*lItemId=*/1,
    /*szFunction=*/"FileFct",
    /*lFlags=*/eKelFILELOAD,
    /*szFilter=*/"nSoft Data File Format (*.*)",
    /*szExtension=*/"*",
};

}  // namespace

extern "C" DLLEXPORT LONG WINAPI KelCallBack(HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  return kelframe::SingleDriverCallBack(kConfig, hKelInstV, uCommandV, InParaV, OutParaV);
}

extern "C" DLLEXPORT LONG WINAPI FileFct(UINT uCodeV, TFileFctParams* pParamsV) {
  if (static_cast<WORD>(uCodeV & 0xFFFF) == eKelFILELOAD && pParamsV != nullptr) {
    ReadNcodeFile(kelframe::FileFctName(pParamsV).Text());
  }
  return 0;
}

extern "C" DLLEXPORT LONG WINAPI WEP(LONG /*nParameter*/) { return 1; }
