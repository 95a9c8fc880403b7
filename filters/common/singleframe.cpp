// The single-driver frame: one file driver, no variables or commands.
#include <kelframe/singleframe.h>

namespace kelframe {

LONG SingleDriverCallBack(const SingleDriverConfig& config, HANDLE /*hKelInstV*/, UINT uCommandV, LPARAM InParaV,
                          LPVOID OutParaV) {
  if (OutParaV == nullptr) {
    return 1;
  }
  switch (static_cast<WORD>(uCommandV & 0xFFFF)) {
    case eKelGETDLLINFO:
      FillDllInfo(static_cast<TDLLInfo*>(OutParaV), config.texts, config.lNumOfItems, config.szOwnFileName,
                  config.overwrite);
      return 1;
    case eKelGETITEM:
      if (InParaV == 1) {
        FillItem(static_cast<TItemInfo*>(OutParaV), config.szItemName, eKelFILEDRIVER, config.lItemId);
      }
      return 1;
    case eKelGETITEMINFO:
      FillFileDriverDescr(static_cast<TFileDriverDescr*>(OutParaV), "", config.szFunction, config.lFlags,
                          config.szFilter, config.szExtension);
      return 1;
    default:
      return 1;
  }
}

}  // namespace kelframe
