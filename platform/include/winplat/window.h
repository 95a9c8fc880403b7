// Messages and texts of windows that are not the plug-in's own: the host's
// windows (its main window and the windows of its diagram's blocks), which
// the host installs through winplat/hostwindow.h.
#pragma once

#include <windows.h>
#include <winplat/lfile.h>  // the host hands its files to plug-ins as HFILEs

#ifndef WM_USER
#define WM_USER 0x0400
#endif
#define ERROR_INVALID_WINDOW_HANDLE 1400

extern "C" {
// The window's answer; 0 with ERROR_INVALID_WINDOW_HANDLE for a window the
// host did not install.
WINPLAT_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Copies at most nMaxCount - 1 bytes of the window's text and terminates;
// the number of bytes copied, 0 for an unknown window.
WINPLAT_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
}
