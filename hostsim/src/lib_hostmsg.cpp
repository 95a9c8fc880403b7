// hostmsg.so: the host's message library, forwarding to the stand-in host.
#include <host/hostmsg.h>
#include <winplat/exports.h>

#include <cstring>

#include "internal.h"

using namespace hostsim;

extern "C" {

DLLEXPORT WORD WINAPI hMsgrGet(void) { return impl::MsgrGet(); }

DLLEXPORT SHORT WINAPI nMsgrNewMsgFileInit(WORD wLanguage, const char* szModule, LONG* phModule) {
  return impl::MsgrNewMsgFileInit(wLanguage, szModule, phModule);
}

DLLEXPORT SHORT WINAPI nMsgrMsgFileDeInit(WORD wLanguage, LONG* phModule) {
  return impl::MsgrMsgFileDeInit(wLanguage, phModule);
}

DLLEXPORT SHORT WINAPI nMsgrTextFileAnnounce(const char* szTextFile) { return impl::MsgrTextFileAnnounce(szTextFile); }

DLLEXPORT SHORT WINAPI nMsgrErrorExtW(WORD wLanguage, LONG hModuleGroup, WORD nMessage, const WCHAR* szText,
                                      LONG lHasText) {
  bool has = szText != nullptr && lHasText != 0;
  return impl::MsgrShow(MessageKind::Error, wLanguage, hModuleGroup, nMessage, has ? WideToUtf8(szText) : "", has);
}

DLLEXPORT void WINAPI MsgrInfoExt(WORD wLanguage, LONG hModuleGroup, WORD nMessage, const char* szText,
                                  SHORT) {
  bool has = szText != nullptr;
  impl::MsgrShow(MessageKind::Info, wLanguage, hModuleGroup, nMessage, has ? AnsiToUtf8(szText) : "", has);
}

DLLEXPORT SHORT WINAPI nMsgrTextGet(WORD wLanguage, LONG hModuleGroup, LONG lMessage, LONG lField, char* szBuffer,
                                    LONG lMaxChars) {
  return impl::MsgrTextRead(wLanguage, hModuleGroup, lMessage, lField, szBuffer, lMaxChars);
}

DLLEXPORT SHORT WINAPI nMsgrTextRead(WORD wLanguage, LONG hModuleGroup, LONG lEntry, LONG lField, char* szBuffer,
                                     LONG lBufferSize) {
  return impl::MsgrTextRead(wLanguage, hModuleGroup, lEntry, lField, szBuffer, lBufferSize);
}

DLLEXPORT HWND WINAPI hMsgrMainWindowGet(void) { return impl::MainWindow(); }

DLLEXPORT SHORT WINAPI nMsgrErrorExt(WORD wLanguage, LONG hModuleGroup, WORD nMessage, const char* szTexts,
                                     LONG lTextCount) {
  std::string parameter;
  const char* p = szTexts;
  for (LONG i = 0; p != nullptr && i < lTextCount && i < 2; ++i) {
    if (i > 0) parameter += "\n";
    parameter += AnsiToUtf8(p);
    p += strlen(p) + 1;
  }
  bool has = szTexts != nullptr && lTextCount > 0;
  return impl::MsgrShow(MessageKind::Error, wLanguage, hModuleGroup, nMessage, parameter, has);
}

DLLEXPORT SHORT WINAPI nMsgrWarningExt(WORD wLanguage, LONG hModuleGroup, WORD nMessage, LONG, const char* szText,
                                       LONG lHasText) {
  bool has = szText != nullptr && lHasText != 0;
  return impl::MsgrShow(MessageKind::Warning, wLanguage, hModuleGroup, nMessage, has ? AnsiToUtf8(szText) : "", has);
}

DLLEXPORT void WINAPI MsgrWriteLogW(WORD, const WCHAR* szText, LONG) {
  impl::MsgrLog(szText != nullptr ? WideToUtf8(szText) : std::string());
}

DLLEXPORT const WinExportOrdinal WinExportOrdinals[] = {
    {30, "hMsgrGet"},      {27, "nMsgrNewMsgFileInit"}, {28, "nMsgrMsgFileDeInit"}, {29, "nMsgrTextFileAnnounce"},
    {50, "nMsgrErrorExtW"}, {10, "MsgrInfoExt"},        {54, "nMsgrTextGet"},       {25, "nMsgrTextRead"},
    {55, "hMsgrMainWindowGet"}, {51, "nMsgrErrorExt"},  {56, "nMsgrWarningExt"},    {57, "MsgrWriteLogW"},
    {0, nullptr}};

}  // extern "C"
