// hostmsg.so: the host's message library, forwarding to the stand-in host.
#include <host/hostmsg.h>
#include <winplat/exports.h>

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

// lMaxChars counts the characters; the buffer holds one more for the
// terminating zero.
DLLEXPORT SHORT WINAPI nMsgrTextGet(WORD wLanguage, LONG hModuleGroup, LONG lMessage, LONG lField, char* szBuffer,
                                    LONG lMaxChars) {
  const LONG size = lMaxChars < 0 ? 0 : (lMaxChars < 0x7FFFFFFF ? lMaxChars + 1 : lMaxChars);
  return impl::MsgrTextRead(wLanguage, hModuleGroup, lMessage, lField, szBuffer, size);
}

DLLEXPORT SHORT WINAPI nMsgrTextRead(WORD wLanguage, LONG hModuleGroup, LONG lEntry, LONG lField, char* szBuffer,
                                     LONG lBufferSize) {
  return impl::MsgrTextRead(wLanguage, hModuleGroup, lEntry, lField, szBuffer, lBufferSize);
}

DLLEXPORT HWND WINAPI hMsgrMainWindowGet(void) { return impl::MainWindow(); }

static const WinExportOrdinal kOrdinals[] = {
    {30, "hMsgrGet"},      {27, "nMsgrNewMsgFileInit"}, {28, "nMsgrMsgFileDeInit"}, {29, "nMsgrTextFileAnnounce"},
    {50, "nMsgrErrorExtW"}, {10, "MsgrInfoExt"},        {54, "nMsgrTextGet"},       {25, "nMsgrTextRead"},
    {55, "hMsgrMainWindowGet"}, {0, nullptr}};
DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void) { return kOrdinals; }

}  // extern "C"
