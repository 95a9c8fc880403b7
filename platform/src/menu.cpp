// Menus: a table of menus by handle, each a list of items, and the menu bar
// of each window.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"

namespace {

// An entry of a menu. MF_POPUP in flags decides how id is read, so code that uses id as a command
// or as a handle has to test that bit first.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;  // command id, or the popup's handle
  std::string text;
};

// Holds its items by value and in display order; a popup's own items live in a separate Menu,
// reached through the table by the handle in id.
struct Menu {
  std::vector<MenuItem> items;
};

// The state shared by the menu functions, guarded by one lock. Menus refer to each other by
// handle, not by pointer, so a popup that is gone shows up as a failed Find.
struct MenuTable {
  std::recursive_mutex lock;
  std::map<uintptr_t, Menu> menus;
  // The menu set as each window's bar; a window without one has no entry, which is what makes
  // DrawMenuBar return FALSE.
  std::map<HWND, HMENU> bars;
  // Successful DrawMenuBar calls per window, read back through MenuBarDrawCount. Taking the bar
  // away does not reset the count.
  std::map<HWND, long> draws;
};

MenuTable& Table() {
  static auto* table = new MenuTable();  // lives as long as the process
  return *table;
}

// The pointer is good only while the caller holds the lock and the menu exists; adding other menus
// does not move it, as std::map keeps its nodes in place.
Menu* Find(MenuTable& t, HMENU h) {
  auto it = t.menus.find(reinterpret_cast<uintptr_t>(h));
  return it == t.menus.end() ? nullptr : &it->second;
}

// Serves both CreateMenu and CreatePopupMenu: the table makes no difference between a bar and a
// popup. The handle value comes from the space shared with kernel objects and movable memory, so
// it matches no live handle of those.
HMENU NewMenu() {
  uintptr_t v = winplat::detail::NewHandleValue();
  if (v == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  t.menus[v] = Menu{};
  return reinterpret_cast<HMENU>(v);
}

MenuItem MakeItem(UINT flags, UINT_PTR id, LPCSTR text) {
  MenuItem item;
  // MF_BYPOSITION tells how the caller named the insertion point and is no property of the item,
  // so it is not stored.
  item.flags = flags & ~MF_BYPOSITION;
  item.id = id;
  // A separator's text argument is ignored, and a null text leaves the string empty.
  if (text != nullptr && !(flags & MF_SEPARATOR)) item.text = text;
  return item;
}

// The menu and position of the item with the command id, searched
// depth-first through the popups.
bool FindCommand(MenuTable& t, HMENU h, UINT id, Menu** owner, size_t* pos) {
  Menu* m = Find(t, h);
  if (m == nullptr) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& item = m->items[i];
    // A popup's id is a handle, so it is searched but never compared with the command id;
    // separators are skipped too. On a match, owner may therefore be a menu nested below h.
    // Without a match, owner and pos are left as they were.
    if (item.flags & MF_POPUP) {
      if (FindCommand(t, reinterpret_cast<HMENU>(item.id), id, owner, pos)) return true;
    } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
      *owner = m;
      *pos = i;
      return true;
    }
  }
  return false;
}

void Destroy(MenuTable& t, HMENU h) {
  Menu* m = Find(t, h);
  if (m == nullptr) return;
  // The items are moved out because erasing the menu would destroy the list that the loop below
  // walks. With the menu gone from the table before the recursion, a popup that leads back to it
  // finds nothing and stops there.
  std::vector<MenuItem> items = std::move(m->items);
  t.menus.erase(reinterpret_cast<uintptr_t>(h));
  // The value goes back only after the table entry is erased; the other way round, NewMenu could
  // be given a value that still has an entry.
  winplat::detail::ReleaseHandleValue(reinterpret_cast<uintptr_t>(h));
  for (const auto& item : items)
    if (item.flags & MF_POPUP) Destroy(t, reinterpret_cast<HMENU>(item.id));
}

}  // namespace

namespace winplat {
long MenuBarDrawCount(HWND hWnd) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  auto it = t.draws.find(hWnd);
  return it == t.draws.end() ? 0 : it->second;
}
}  // namespace winplat

extern "C" HMENU WINAPI CreateMenu(void) { return NewMenu(); }
extern "C" HMENU WINAPI CreatePopupMenu(void) { return NewMenu(); }

extern "C" BOOL WINAPI DestroyMenu(HMENU hMenu) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  if (Find(t, hMenu) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Takes the popups below the menu with it, so their handles become invalid as well.
  Destroy(t, hMenu);
  return TRUE;
}

extern "C" BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Menu* m = Find(t, hMenu);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // For a popup, uIDNewItem carries the submenu's handle, which is stored without checking that
  // such a menu exists.
  m->items.push_back(MakeItem(uFlags, uIDNewItem, lpNewItem));
  return TRUE;
}

extern "C" BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                                   LPCSTR lpNewItem) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Menu* m = Find(t, hMenu);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  size_t pos = 0;
  if (uFlags & MF_BYPOSITION) {
    // A position past the end appends: with 3 items, position 7 or 0xFFFFFFFF becomes 3.
    pos = uPosition < m->items.size() ? uPosition : m->items.size();
  } else if (!FindCommand(t, hMenu, uPosition, &m, &pos)) {
    SetLastError(ERROR_INVALID_PARAMETER);  // Windows: ERROR_MENU_ITEM_NOT_FOUND
    return FALSE;
  }
  // The new item goes in front of the one found. By command, FindCommand has set m to the menu
  // that holds that command, which may be a popup below hMenu.
  m->items.insert(m->items.begin() + static_cast<long>(pos), MakeItem(uFlags, uIDNewItem, lpNewItem));
  return TRUE;
}

extern "C" HMENU WINAPI GetMenu(HWND hWnd) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  auto it = t.bars.find(hWnd);
  return it == t.bars.end() ? nullptr : it->second;
}

extern "C" BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  if (hMenu != nullptr && Find(t, hMenu) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A null menu removes the window's bar; the menu that was set there is not destroyed, so the
  // caller still owns it.
  if (hMenu == nullptr)
    t.bars.erase(hWnd);
  else
    t.bars[hWnd] = hMenu;
  return TRUE;
}

extern "C" BOOL WINAPI DrawMenuBar(HWND hWnd) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  if (t.bars.count(hWnd) == 0) return FALSE;
  ++t.draws[hWnd];
  return TRUE;
}

extern "C" int WINAPI GetMenuItemCount(HMENU hMenu) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Menu* m = Find(t, hMenu);
  // An empty menu gives 0, so -1 is left to mean an invalid handle.
  return m ? static_cast<int>(m->items.size()) : -1;
}

extern "C" UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Menu* m = Find(t, hMenu);
  // The test for a negative position must come before the cast, which would turn it into a huge
  // index.
  if (m == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& item = m->items[static_cast<size_t>(nPos)];
  // A popup has no command id, so it gives the same -1 as a bad position; GetSubMenu returns its
  // handle instead.
  return (item.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(item.id);
}

extern "C" HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Menu* m = Find(t, hMenu);
  if (m == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
  const MenuItem& item = m->items[static_cast<size_t>(nPos)];
  return (item.flags & MF_POPUP) ? reinterpret_cast<HMENU>(item.id) : nullptr;
}

extern "C" int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Menu* m = Find(t, hMenu);
  size_t pos = 0;
  if (m == nullptr) return 0;
  if (flags & MF_BYPOSITION) {
    if (uIDItem >= m->items.size()) return 0;
    pos = uIDItem;
  } else if (!FindCommand(t, hMenu, uIDItem, &m, &pos)) {
    return 0;
  }
  const std::string& text = m->items[pos].text;
  // Without a usable buffer the result is the full length, so a caller can ask for the size first;
  // the terminator is not counted in it.
  if (lpString == nullptr || cchMax <= 0) return static_cast<int>(text.size());
  // One place is kept for the terminator: with cchMax 4, "Open" is copied as "Ope" and the result
  // is 3.
  size_t n = std::min(text.size(), static_cast<size_t>(cchMax - 1));
  std::memcpy(lpString, text.data(), n);
  lpString[n] = 0;
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------
// Item states and the cursor

namespace {

// The item at uPosition (MF_BYPOSITION) or with that command id.
MenuItem* FindItem(MenuTable& t, HMENU h, UINT uPosition, UINT uFlags, Menu** owner = nullptr,
                   size_t* index = nullptr) {
  // By position only the menu h itself is looked at; by command the popups below it are searched
  // too, so the owner handed back can differ from h. The item pointer lasts until the owner's list
  // changes, and the caller must hold the lock.
  Menu* m = nullptr;
  size_t pos = 0;
  if (uFlags & MF_BYPOSITION) {
    m = Find(t, h);
    if (m == nullptr || uPosition >= m->items.size()) return nullptr;
    pos = uPosition;
  } else if (!FindCommand(t, h, uPosition, &m, &pos)) {
    return nullptr;
  }
  if (owner != nullptr) *owner = m;
  if (index != nullptr) *index = pos;
  return &m->items[pos];
}

// The position last given to SetCursorPos, 0,0 before that. GetCursorPos returns this value and
// does not ask the host for the real pointer.
POINT g_cursor{0, 0};

}  // namespace

namespace {
// Sets the bits of mask in the item's flags as flags has them; the old bits,
// or 0xFFFFFFFF when there is no such item.
UINT ChangeItemBits(HMENU hMenu, UINT uItem, UINT uFlags, UINT mask) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  // uFlags does two jobs: its MF_BYPOSITION bit steers the lookup, and its bits within mask become
  // the new state. The mask keeps the lookup bit out of the item.
  MenuItem* item = FindItem(t, hMenu, uItem, uFlags);
  if (item == nullptr) return 0xFFFFFFFFu;
  UINT old = item->flags & mask;
  // Bits of mask that are missing from uFlags are cleared: an item that was MF_GRAYED and is set
  // to MF_ENABLED, which is 0, loses that bit, and the call returns MF_GRAYED.
  item->flags = (item->flags & ~mask) | (uFlags & mask);
  return old;
}
}  // namespace

extern "C" UINT WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  return ChangeItemBits(hMenu, uIDEnableItem, uEnable, MF_GRAYED | MF_DISABLED);
}

extern "C" DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  // The result is the earlier check state, MF_CHECKED or 0, or 0xFFFFFFFF when no item was found.
  return ChangeItemBits(hMenu, uIDCheckItem, uCheck, MF_CHECKED);
}

extern "C" UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  MenuTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  MenuItem* item = FindItem(t, hMenu, uId, uFlags);
  if (item == nullptr) return 0xFFFFFFFFu;
  UINT state = item->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_MENUBREAK |
                               MF_MENUBARBREAK);
  if (item->flags & MF_POPUP) {
    Menu* sub = Find(t, reinterpret_cast<HMENU>(item->id));
    // The count has to fit in one byte of the result, hence the cap at 255. A popup whose menu has
    // been destroyed counts as having 0 items.
    size_t n = sub != nullptr ? std::min<size_t>(sub->items.size(), 255) : 0;
    // For a popup the low byte holds the flags and the next one the item count: a grayed popup
    // with 3 items gives 0x11 | 0x300 = 0x311.
    state = (state & 0xFFu) | static_cast<UINT>(n << 8);
  }
  return state;
}

namespace {
// Shared by DeleteMenu and RemoveMenu, which differ only in what becomes of a popup's menu.
BOOL RemoveItem(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroyPopup) {
  HMENU popup = nullptr;
  {
    MenuTable& t = Table();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    Menu* owner = nullptr;
    size_t index = 0;
    MenuItem* item = FindItem(t, hMenu, uPosition, uFlags, &owner, &index);
    if (item == nullptr) return FALSE;
    // Read before the erase, which ends the life of the item that this pointer refers to.
    if (item->flags & MF_POPUP) popup = reinterpret_cast<HMENU>(item->id);
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  }
  // The item is already gone from its menu here, so nothing there still names the popup when it is
  // destroyed. The result stays TRUE even if DestroyMenu no longer finds the popup.
  if (destroyPopup && popup != nullptr) DestroyMenu(popup);
  return TRUE;
}
}  // namespace

extern "C" BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  return RemoveItem(hMenu, uPosition, uFlags, true);
}

extern "C" BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  // The popup's menu stays alive and no longer hangs below hMenu, so destroying hMenu will not
  // free it; the caller reuses it or calls DestroyMenu.
  return RemoveItem(hMenu, uPosition, uFlags, false);
}

extern "C" BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (lpPoint == nullptr) return FALSE;
  *lpPoint = g_cursor;
  return TRUE;
}

extern "C" BOOL WINAPI SetCursorPos(int X, int Y) {
  // The coordinates are stored as given, with no clipping to a screen.
  g_cursor = POINT{X, Y};
  return TRUE;
}
