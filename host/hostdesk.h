// hostdesk: help topics. The filters bind it at run time by file name and
// ordinal.
#pragma once

#include <windows.h>

extern "C" {

SHORT WINAPI DeskHelpShow(const char* szTopic, LONG lReserved);  // ord 80

}  // extern "C"

constexpr WORD kDeskHelpShowOrdinal = 80;
// The host copies the topic into a buffer of this size.
constexpr int kDeskHelpTopicSize = 52;
constexpr const char* kHostDeskLibrary = "hostdesk.DLL";
typedef SHORT(WINAPI* TDeskHelpShow)(const char* szTopic, LONG lReserved);
