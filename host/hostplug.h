// hostplug: the host side of the plug-in interface: instance handles,
// progress display, break flag, silent mode, dynamic variables, host
// variables, directories, the version reader and help.
#pragma once

#include <host/kelplugin.h>

extern "C" {

HANDLE WINAPI hKelInstanceGet(HINSTANCE hModule);                                  // ord 10
BOOL WINAPI fKelBreakGet(void);                                                    // ord 11
void WINAPI KelProgressStart(void);                                                // ord 12
void WINAPI KelProgressSet(LONG lPercent);                                         // ord 13
void WINAPI KelProgressEnd(void);                                                  // ord 14
BOOL WINAPI fKelSilentModeGet(void);                                               // ord 16
HWND WINAPI hKelMainWindowGet(void);                                               // ord 17
void WINAPI KelDirectoryGet(char* szBuffer, LONG lBufferSize, LONG lKind);         // ord 18
SHORT WINAPI nKelDynVarRegister(HANDLE hHost, const char* szName, LONG lId, const TVarDescr* pDescr);  // ord 22
SHORT WINAPI nKelDynVarUnRegister(const char* szName);                             // ord 23
// Fills up to twelve buffers (sizes 256, 256, 84, 20, 84, 84, 20, 256, 256,
// 256, 84, 84) from the version block of the named plug-in file: 1 company,
// 2 comments, 3 file version, 4 internal name, 5 copyright, 6 trademarks,
// 7 product version, 8 original file name, 9 product name, 10 file
// description, 11 private build, 12 special build. A buffer whose entry the
// block lacks is left as the caller preset it.
void WINAPI KelVersionInfoGet(const char* szFile, char* sz1, char* sz2, char* sz3, char* sz4, char* sz5,
                              char* sz6, char* sz7, char* sz8, char* sz9, char* sz10, char* sz11, char* sz12,
                              LONG lReserved1, LONG lReserved2);                   // ord 28
// On entry the buffer holds a host variable name or an expression such as
// "CN(3)"; on return it holds the value as text.
SHORT WINAPI nKelVarValueGet(char* szBuffer, LONG lBufferSize);                    // ord 998
// Assigns the value text (in double quotes for texts) to a host variable or
// an expression such as "CN(3)" (the name of channel 3).
SHORT WINAPI nKelVarValueSet(const char* szTarget, LONG lTargetSize, const char* szValue);  // ord 999
// Bound at run time by ordinal.
LONG WINAPI nKelHelpShow(HWND hWnd, LONG lReserved1, LONG lContext, const char* szModule,
                         LONG lReserved2);                                         // ord 1034

}  // extern "C"

// Buffer sizes of KelVersionInfoGet, in argument order.
constexpr int kKelVersionBufferSizes[12] = {256, 256, 84, 20, 84, 84, 20, 256, 256, 256, 84, 84};

// Ordinals of the entries bound at run time.
constexpr WORD kKelHelpShowOrdinal = 1034;
