// hostmsg: the host's message library. Message modules are opened by name,
// numbered messages are shown from the module's text file, entries of the
// text file can be read field by field.
//
// A module is addressed by the language index (hMsgrGet) and the module
// handle that nMsgrNewMsgFileInit writes into the caller's slot; message
// calls take that handle plus a small group number (handle + group), which
// selects a section of the module's text file.
#pragma once

#include <windows.h>

// Module handles are multiples of this step, so handle + group decodes.
constexpr LONG kMsgrHandleStep = 1000;

extern "C" {

WORD WINAPI hMsgrGet(void);                                                       // ord 30
SHORT WINAPI nMsgrNewMsgFileInit(WORD wLanguage, const char* szModule, LONG* phModule);  // ord 27
SHORT WINAPI nMsgrMsgFileDeInit(WORD wLanguage, LONG* phModule);                  // ord 28
SHORT WINAPI nMsgrTextFileAnnounce(const char* szTextFile);                       // ord 29
SHORT WINAPI nMsgrErrorExtW(WORD wLanguage, LONG hModuleGroup, WORD nMessage, const WCHAR* szText,
                            LONG lHasText);                                       // ord 50
void WINAPI MsgrInfoExt(WORD wLanguage, LONG hModuleGroup, WORD nMessage, const char* szText,
                        SHORT nReserved);                                         // ord 10
SHORT WINAPI nMsgrTextGet(WORD wLanguage, LONG hModuleGroup, LONG lMessage, LONG lField, char* szBuffer,
                          LONG lMaxChars);                                        // ord 54
SHORT WINAPI nMsgrTextRead(WORD wLanguage, LONG hModuleGroup, LONG lEntry, LONG lField, char* szBuffer,
                           LONG lBufferSize);                                     // ord 25
HWND WINAPI hMsgrMainWindowGet(void);                                             // ord 55
// The narrow warning: szText (when lHasText) in place of the parameter.
SHORT WINAPI nMsgrWarningExt(WORD wLanguage, LONG hModuleGroup, WORD nMessage, LONG lReserved,
                             const char* szText, LONG lHasText);                  // ord 57
// A line of the host's log.
void WINAPI MsgrWriteLogW(WORD wLanguage, const WCHAR* szText, LONG lReserved);    // ord 58
// The narrow form of nMsgrErrorExtW: szTexts holds lTexts (0, 1 or 2)
// zero-terminated 8-bit texts one after the other; the first is put in
// place of the message's parameter, a second follows it after ", ".
SHORT WINAPI nMsgrErrorExt(WORD wLanguage, LONG hModule, WORD nMessage, const char* szTexts, LONG lTexts);  // ord 51
// Entry (group, item) of the module's text file as a wide text (the whole
// entry), at most lMaxChars characters; 1 = found, 0 = not (szBuffer empty).
SHORT WINAPI ATDReadTextW(WORD wLanguage, LONG hModule, LONG lGroup, LONG lItem, WCHAR* szBuffer,
                          LONG lMaxChars);                                 // ord 56
}  // extern "C"
