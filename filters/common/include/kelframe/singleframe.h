// The single-driver frame: a plug-in that offers one file driver and no
// variables or commands answers its information callback with it.
//
//   static const kelframe::SingleDriverConfig kConfig = {...};
//   extern "C" DLLEXPORT LONG WINAPI KelCallBack(HANDLE h, UINT c, LPARAM in, LPVOID out) {
//     return kelframe::SingleDriverCallBack(kConfig, h, c, in, out);
//   }
//
// Answers: 16 and 17 nothing; 32 the DLL information; 48 item 1 only (the
// driver, kind 80, identifier szItemId); 64 the driver's description for any
// identifier; every code answers 1. No state is kept.
#pragma once

#include <kelframe/frame.h>

namespace kelframe {

struct SingleDriverConfig {
  DllTexts texts = {};
  const char* szOwnFileName = "";  // "mmeimport.DLL": the version block is read from it
  VersionOverwrite overwrite = VersionOverwrite::NameDescriptionCopyrightCompany;
  LONG lNumOfItems = 1;
  const char* szItemName = "";     // "MMEDriver"
  LONG_PTR lItemId = 1;
  const char* szFunction = "";     // "_FileFct@8"
  LONG lFlags = eKelFILELOAD;
  const char* szFilter = "";       // "ISO-MME (channels) (*.MME)"
  const char* szExtension = "";    // "MME"
};

LONG SingleDriverCallBack(const SingleDriverConfig& config, HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV,
                          LPVOID OutParaV);

}  // namespace kelframe
