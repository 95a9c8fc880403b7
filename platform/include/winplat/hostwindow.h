// The host side of windows, HFILEs and global memory: what the stand-in host
// (and a test) uses to give plug-ins a host window, to hand a plug-in a
// window of an open file and to look at the movable blocks. Plug-in code
// never includes this header.
#pragma once

#include <windows.h>
#include <winplat/lfile.h>
#include <winplat/window.h>

#include <functional>
#include <string>

namespace winplat {

// A window of the host: its message procedure and its text (Windows-1252).
using HostWindowProc = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;
WINPLAT_API HWND CreateHostWindow(HostWindowProc proc, const std::string& text);
WINPLAT_API void SetHostWindowText(HWND hWnd, const std::string& text);
WINPLAT_API void DestroyHostWindow(HWND hWnd);

// Lets reads of the HFILE stop at byte position end (and makes FILE_END of
// _llseek that position), so that a reader handed the file sees only one
// record; a negative end lifts the limit.
WINPLAT_API void SetLFileReadLimit(HFILE hFile, LONG end);

// Movable global memory as the host sees it: live blocks and their locks.
WINPLAT_API size_t LiveGlobalBlocks();
// Lock count of a movable block; -1 for a handle that is not a live block.
WINPLAT_API long GlobalLockCount(HGLOBAL hMem);
// Makes every GlobalLock of this handle fail (null handle: lift it).
WINPLAT_API void FailGlobalLock(HGLOBAL hMem);

}  // namespace winplat
