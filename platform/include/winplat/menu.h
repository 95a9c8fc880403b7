// Menus of windows: menu bars and popup menus. Included through
// <windows.h>. The host gives its main window a menu bar (SetMenu); a
// plug-in adds its popup to it.
#pragma once

#define MF_STRING 0x00000000
#define MF_BYCOMMAND 0x00000000
#define MF_GRAYED 0x00000001
#define MF_POPUP 0x00000010
#define MF_BYPOSITION 0x00000400
#define MF_SEPARATOR 0x00000800
#define MF_ENABLED 0x00000000
#define MF_UNCHECKED 0x00000000
#define MF_DISABLED 0x00000002
#define MF_CHECKED 0x00000008
#define MF_MENUBARBREAK 0x00000020
#define MF_MENUBREAK 0x00000040
#define MF_DEFAULT 0x00001000

#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_VCENTERALIGN 0x0010
#define TPM_BOTTOMALIGN 0x0020
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

extern "C" {

WINPLAT_API HMENU WINAPI CreateMenu(void);
WINPLAT_API HMENU WINAPI CreatePopupMenu(void);
// Also destroys the popups the menu holds.
WINPLAT_API BOOL WINAPI DestroyMenu(HMENU hMenu);
// uIDNewItem: the item's command id, or with MF_POPUP the popup's HMENU.
WINPLAT_API BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// Before the item at uPosition: its position (MF_BYPOSITION; beyond the end
// appends) or the item with that command id, searched in the popups as well
// (MF_BYCOMMAND; FALSE when there is none).
WINPLAT_API BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
WINPLAT_API HMENU WINAPI GetMenu(HWND hWnd);
WINPLAT_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
WINPLAT_API BOOL WINAPI DrawMenuBar(HWND hWnd);
// -1 for a handle that is no menu.
WINPLAT_API int WINAPI GetMenuItemCount(HMENU hMenu);
// The item's command id; -1 for a popup or a position without an item.
WINPLAT_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
WINPLAT_API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
// The item's text (uFlag MF_BYPOSITION or MF_BYCOMMAND), cut to
// cchMax - 1 bytes; its length, 0 when there is no such item.
WINPLAT_API int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);

}  // extern "C"

#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define GetMenuString GetMenuStringA

namespace winplat {
// The host side: how often DrawMenuBar redrew the window's menu bar.
WINPLAT_API long MenuBarDrawCount(HWND hWnd);
}  // namespace winplat

// Item states and the cursor (popup menus are tracked at the cursor).
extern "C" {
// uEnable: MF_ENABLED, MF_GRAYED or MF_DISABLED, with MF_BYCOMMAND or
// MF_BYPOSITION; the previous state (MF_GRAYED | MF_DISABLED bits), or
// 0xFFFFFFFF when there is no such item.
WINPLAT_API UINT WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// uCheck: MF_CHECKED (0x8) or MF_UNCHECKED; the previous check state or
// 0xFFFFFFFF.
WINPLAT_API DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
// The item's flags (MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR,
// MF_POPUP with the popup's item count in the high byte of the low word),
// or 0xFFFFFFFF when there is no such item.
WINPLAT_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// Removes the item (a popup's menu is destroyed with it / kept).
WINPLAT_API BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
WINPLAT_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// The cursor in screen coordinates: (0, 0) until SetCursorPos moves it.
WINPLAT_API BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
WINPLAT_API BOOL WINAPI SetCursorPos(int X, int Y);
}  // extern "C"
