// The grid kit's lines of the dialog scripts' text form, for hosts that
// parse scripts before any plug-in (and with it the grid kit) is loaded.
#pragma once

#include <windows.h>

namespace winplat {

// Registers the "grid" lines (winplat/gridscript.h describes them) with
// ParseDialogScript; calling it again changes nothing.
WINPLAT_API void RegisterGridScriptCommands();

}  // namespace winplat
