// The plug-in's own texts of the DLL information (a file of its own, so
// that a plug-in without the version block links nothing of the host's
// plug-in library for it).
#include <kelframe/frame.h>
#include <kelframe/helpers.h>

namespace kelframe {

void FillDllTexts(TDLLInfo* info, const DllTexts& texts, LONG numItems, CompanyField company) {
  if (info == nullptr) {
    return;
  }
  KelStrCopy(info->szName, texts.szName);
  KelStrCopy(info->szDescription, texts.szDescription);
  KelStrCopy(info->szCopyright, texts.szCopyright);
  if (company == CompanyField::Written) {
    KelStrCopy(info->szCompany, texts.szCompany);
  }
  KelStrCopy(info->szAddress, texts.szAddress);
  KelStrCopy(info->szPhone, texts.szPhone);
  KelStrCopy(info->szVersion, texts.szVersion);
  info->lInterfaceVersion = kKelInterfaceVersion;
  info->lNumOfItems = numItems;
}

}  // namespace kelframe
