// CMenu and menu resources over the platform's menus; popup menus answered
// by the host.
#include <winplat/modalanswers.h>

#include "wndmodel.h"

void AfxRegisterMenuTemplate(HINSTANCE, UINT, const AfxMenuTemplate&) {}
HMENU AfxLoadMenu(const void*, UINT) { return nullptr; }

CMenu::CMenu() : m_hMenu(nullptr) {}
CMenu::~CMenu() = default;
CMenu* CMenu::FromHandle(HMENU) { return nullptr; }
BOOL CMenu::Attach(HMENU hMenu) {
  m_hMenu = hMenu;
  return hMenu != nullptr;
}
HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}
BOOL CMenu::CreateMenu() { return FALSE; }
BOOL CMenu::CreatePopupMenu() { return FALSE; }
BOOL CMenu::DestroyMenu() { return FALSE; }
BOOL CMenu::AppendMenu(UINT, UINT_PTR, LPCTSTR) { return FALSE; }
BOOL CMenu::InsertMenu(UINT, UINT, UINT_PTR, LPCTSTR) { return FALSE; }
BOOL CMenu::DeleteMenu(UINT, UINT) { return FALSE; }
BOOL CMenu::RemoveMenu(UINT, UINT) { return FALSE; }
UINT CMenu::GetMenuItemCount() const { return 0; }
UINT CMenu::GetMenuItemID(int) const { return 0; }
int CMenu::GetMenuString(UINT, LPTSTR, int, UINT) const { return 0; }
int CMenu::GetMenuString(UINT, CString&, UINT) const { return 0; }
CMenu* CMenu::GetSubMenu(int) const { return nullptr; }
UINT CMenu::EnableMenuItem(UINT, UINT) { return 0xFFFFFFFF; }
UINT CMenu::CheckMenuItem(UINT, UINT) { return 0xFFFFFFFF; }
UINT CMenu::GetMenuState(UINT, UINT) const { return 0xFFFFFFFF; }
BOOL CMenu::TrackPopupMenu(UINT, int, int, CWnd*, LPCRECT) { return 0; }
