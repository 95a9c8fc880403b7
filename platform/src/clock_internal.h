// GetTickCount and Sleep ask the installed clock first.
#pragma once

#include <windows.h>

namespace winplat {

// True (with the time) when a clock is installed.
bool InjectedTick(DWORD* ms);
// True when a clock is installed and has advanced by ms.
bool InjectedSleep(DWORD ms);

}  // namespace winplat
