// hostmsg.so: the host's message library, forwarding to the stand-in host.
#include <host/hostmsg.h>
#include <winplat/exports.h>
#include <winplat/hooks.h>

#include <algorithm>
#include <cstring>

#include "internal.h"

using namespace hostsim;

extern "C" {

// Exports the message calls that plug-ins make and passes them to the impl functions; nothing is
// kept here besides the ordinal table. Text arriving as wide or ANSI characters becomes UTF-8
// before impl::MsgrShow or impl::MsgrLog gets it. Text read back keeps the byte form of the text
// file, except in ATDReadTextW, which hands out UTF-16. A flag beside the text tells
// impl::MsgrShow whether a parameter was given, since an empty string cannot say so.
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
  // A null text or a zero flag means no parameter; a %s in the message then becomes nothing.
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
  // A limit of 10 characters gives a size of 11. A negative limit gives 0, and 0x7FFFFFFF is
  // passed on unchanged because adding one would overflow LONG.
  const LONG size = lMaxChars < 0 ? 0 : (lMaxChars < 0x7FFFFFFF ? lMaxChars + 1 : lMaxChars);
  return impl::MsgrTextRead(wLanguage, hModuleGroup, lMessage, lField, szBuffer, size);
}

DLLEXPORT SHORT WINAPI nMsgrTextRead(WORD wLanguage, LONG hModuleGroup, LONG lEntry, LONG lField, char* szBuffer,
                                     LONG lBufferSize) {
  return impl::MsgrTextRead(wLanguage, hModuleGroup, lEntry, lField, szBuffer, lBufferSize);
}

DLLEXPORT HWND WINAPI hMsgrMainWindowGet(void) { return impl::MainWindow(); }

DLLEXPORT SHORT WINAPI nMsgrErrorExt(WORD wLanguage, LONG hModule, WORD nMessage, const char* szTexts, LONG lTexts) {
  std::string parameter;
  const char* p = szTexts;
  // The texts lie back to back, each with its own terminating zero, and at most two are used:
  // "A\0B\0" with lTexts 2 gives "A, B". lTexts must not exceed the strings really present, or the
  // step past the zero reads beyond them.
  for (LONG i = 0; p != nullptr && i < lTexts && i < 2; ++i) {
    if (i > 0) parameter += ", ";
    parameter += AnsiToUtf8(p);
    p += std::strlen(p) + 1;
  }
  bool has = szTexts != nullptr && lTexts > 0;
  return impl::MsgrShow(MessageKind::Error, wLanguage, hModule, nMessage, parameter, has);
}

DLLEXPORT SHORT WINAPI ATDReadTextW(WORD wLanguage, LONG hModule, LONG lGroup, LONG lItem, WCHAR* szBuffer,
                                    LONG lMaxChars) {
  if (szBuffer == nullptr || lMaxChars < 1) return 0;
  szBuffer[0] = 0;
  // A group outside this range would carry over into the handle part of the sum below and name
  // another module.
  if (lGroup < 0 || lGroup >= kMsgrHandleStep) return 0;
  char narrow[1024];
  // Field -1 asks for the whole entry. The local array bounds the text as well, however large
  // lMaxChars is.
  if (impl::MsgrTextRead(wLanguage, hModule + lGroup, lItem, -1, narrow, sizeof narrow) == 0) return 0;
  std::u16string wide = winplat::Utf8ToUtf16(AnsiToUtf8(narrow));
  // Here lMaxChars includes the terminating zero, unlike in nMsgrTextGet: 10 leaves room for 9
  // UTF-16 units.
  size_t n = std::min<size_t>(wide.size(), static_cast<size_t>(lMaxChars - 1));
  std::copy_n(wide.begin(), n, szBuffer);
  szBuffer[n] = 0;
  return 1;
}

DLLEXPORT SHORT WINAPI nMsgrWarningExt(WORD wLanguage, LONG hModuleGroup, WORD nMessage, LONG, const char* szText,
                                       LONG lHasText) {
  bool has = szText != nullptr && lHasText != 0;
  return impl::MsgrShow(MessageKind::Warning, wLanguage, hModuleGroup, nMessage, has ? AnsiToUtf8(szText) : "", has);
}

DLLEXPORT void WINAPI MsgrWriteLogW(WORD, const WCHAR* szText, LONG) {
  impl::MsgrLog(szText != nullptr ? WideToUtf8(szText) : std::string());
}

// Pairs each ordinal with an export name, which must match a function above letter for letter. The
// entry with the null name ends the list, so new pairs go before it.
static const WinExportOrdinal kOrdinals[] = {
    {30, "hMsgrGet"},      {27, "nMsgrNewMsgFileInit"}, {28, "nMsgrMsgFileDeInit"}, {29, "nMsgrTextFileAnnounce"},
    {50, "nMsgrErrorExtW"}, {10, "MsgrInfoExt"},        {54, "nMsgrTextGet"},       {25, "nMsgrTextRead"},
    {55, "hMsgrMainWindowGet"}, {51, "nMsgrErrorExt"}, {56, "ATDReadTextW"},
    {57, "nMsgrWarningExt"}, {58, "MsgrWriteLogW"}, {0, nullptr}};
DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void) { return kOrdinals; }

}  // extern "C"
