// Menus of the class library (CMenu) over the platform's menus
// (winplat/menu.h), and menu resources. Included through <afxwin.h>.
//
// A Windows build has its menus in a resource script. Here the module's
// resource source registers them with a static registrar object, keyed by
// the module's instance handle like the dialog templates:
//
//   static AfxMenuRegistrar menu137(137, AfxMenuTemplate{
//       afxmenu::Popup("Kanal", {afxmenu::Item("Numerisch", 1021),
//                                afxmenu::Separator(),
//                                afxmenu::Popup("Gehe zu", {afxmenu::Item("Name", 40007)})})});
//
// A popup menu run by TrackPopupMenu takes the next queued menu answer
// (winplat/modalanswers.h): a command id, which must be an enabled item of
// the popup or of one of its submenus, else nothing is chosen; or none.
// Without a queued answer nothing is chosen. Every tracked menu leaves a
// record (its items with their states, the answer, what was chosen).
#pragma once

#include <afxwin.h>

#include <vector>

// One statement of a menu resource: an item (text, command id, MF_GRAYED /
// MF_CHECKED / MF_DISABLED), a separator, or a popup with its items.
struct AfxMenuItem {
  LPCSTR text = nullptr;
  UINT id = 0;
  UINT flags = 0;  // MF_POPUP for a popup, MF_SEPARATOR for a separator
  std::vector<AfxMenuItem> items;
};

// The top level of a menu resource: usually one or more popups.
using AfxMenuTemplate = std::vector<AfxMenuItem>;

AFX_API void AfxRegisterMenuTemplate(HINSTANCE hInstance, UINT nIDResource, const AfxMenuTemplate& menuTemplate);
// A new menu built from the module's template (the resource module first,
// as with dialogs); null when there is none.
AFX_API HMENU AfxLoadMenu(const void* moduleAddress, UINT nIDResource);

class AfxMenuRegistrar {
 public:
  AFX_MODULE_LOCAL AfxMenuRegistrar(UINT nIDResource, const AfxMenuTemplate& menuTemplate) {
    AfxRegisterMenuTemplate(AfxModuleInstance(AfxModuleAddress()), nIDResource, menuTemplate);
  }
};

// The statements of a menu resource.
namespace afxmenu {
inline AfxMenuItem Item(LPCSTR text, UINT id, UINT flags = 0) { return AfxMenuItem{text, id, flags & ~MF_POPUP, {}}; }
inline AfxMenuItem Separator() { return AfxMenuItem{nullptr, 0, MF_SEPARATOR, {}}; }
inline AfxMenuItem Popup(LPCSTR text, std::vector<AfxMenuItem> items, UINT flags = 0) {
  return AfxMenuItem{text, 0, flags | MF_POPUP, std::move(items)};
}
}  // namespace afxmenu

class AFX_API CMenu : public CObject {
 public:
  CMenu();
  // Destroys the menu it holds (Detach first to keep it).
  ~CMenu() override;

  HMENU m_hMenu;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }

  // A temporary object for a handle, owned by the library (valid while the
  // menu lives); null for a null handle.
  static CMenu* FromHandle(HMENU hMenu);
  BOOL Attach(HMENU hMenu);
  HMENU Detach();

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  AFX_MODULE_LOCAL BOOL LoadMenu(UINT nIDResource) { return Attach(AfxLoadMenu(AfxModuleAddress(), nIDResource)); }
  BOOL DestroyMenu();

  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  BOOL RemoveMenu(UINT nPosition, UINT nFlags);
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;
  int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  // The popup at nPos (a temporary object), or null.
  CMenu* GetSubMenu(int nPos) const;
  // MF_ENABLED / MF_GRAYED / MF_DISABLED (MF_BYCOMMAND or MF_BYPOSITION);
  // the previous state, or 0xFFFFFFFF when there is no such item.
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  // MF_CHECKED / MF_UNCHECKED; the previous state or 0xFFFFFFFF.
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  UINT GetMenuState(UINT nID, UINT nFlags) const;

  // Runs the popup at (x, y) for the owner window: with TPM_RETURNCMD the
  // chosen command id (0 for none); otherwise nonzero, and the chosen
  // command is posted to the owner as WM_COMMAND (delivered after the
  // current handler returns).
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};
