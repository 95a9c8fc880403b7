// The host's help for the plug-in's dialogs.
#pragma once

#include <windows.h>

namespace xls {

// Shows the help topic contextId of the help file helpName through the
// host's hostplug; -1 when the host offers no help.
LONG HelpShow(HWND window, LONG reserved, LONG contextId, const char* helpName, LONG reserved2);

}  // namespace xls
