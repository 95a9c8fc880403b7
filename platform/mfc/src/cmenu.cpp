// CMenu over the platform's menus, menu resources per module, and popup
// menus answered by the host.
#include <winplat/modalanswers.h>

#include <map>
#include <mutex>

#include "wndmodel.h"

using namespace winmfc;

namespace {

// A menu resource as registered, with its own copies of the texts.
struct StoredMenuItem {
  std::string text;
  UINT id = 0;
  UINT flags = 0;
  // Filled for each item by Store, but Build reads it only when flags has MF_POPUP.
  std::vector<StoredMenuItem> items;
};

// The lock guards all three maps and is not recursive: FromHandle, Attach and Detach take it
// themselves and must not be called while it is held. The permanent map only points at its
// objects; the temporary map owns them.
struct MenuState {
  std::mutex lock;
  std::map<std::pair<HINSTANCE, UINT>, std::vector<StoredMenuItem>> templates;
  std::map<HMENU, CMenu*> permanent;                 // objects holding a menu
  std::map<HMENU, std::unique_ptr<CMenu>> temporary;  // FromHandle of the others
};

MenuState& Menus() {
  static auto* state = new MenuState();
  return *state;
}

std::vector<StoredMenuItem> Store(const std::vector<AfxMenuItem>& items) {
  std::vector<StoredMenuItem> out;
  for (const AfxMenuItem& item : items) {
    StoredMenuItem s;
    // A std::string must not be built from a null pointer, so a missing text becomes an empty one.
    s.text = item.text != nullptr ? item.text : "";
    s.id = item.id;
    s.flags = item.flags;
    s.items = Store(item.items);
    out.push_back(std::move(s));
  }
  return out;
}

// Fills each submenu completely before appending it to its parent. On failure the items already
// appended stay in the menu, and the caller destroys them with it.
bool Build(HMENU menu, const std::vector<StoredMenuItem>& items) {
  for (const StoredMenuItem& item : items) {
    if (item.flags & MF_POPUP) {
      HMENU popup = CreatePopupMenu();
      if (popup == nullptr || !Build(popup, item.items) ||
          !AppendMenuA(menu, item.flags | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), item.text.c_str())) {
        // The popup does not belong to the parent until the append succeeds, so it has to be
        // destroyed here or its handle would leak.
        if (popup != nullptr) DestroyMenu(popup);
        return false;
      }
    } else if (!AppendMenuA(menu, item.flags, item.id, (item.flags & MF_SEPARATOR) ? nullptr : item.text.c_str())) {
      return false;
    }
  }
  return true;
}

std::string ItemText(HMENU menu, int pos) {
  // Zeroed so that a failed read gives an empty text.
  char buffer[512] = {0};
  GetMenuStringA(menu, static_cast<UINT>(pos), buffer, sizeof buffer, MF_BYPOSITION);
  return winplat::AnsiToUtf8(buffer);
}

// The items of a popup and its submenus, for the record.
void ListItems(HMENU menu, int level, std::vector<winplat::PopupMenuItemRecord>* out) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    winplat::PopupMenuItemRecord item;
    item.level = level;
    item.separator = (state & MF_SEPARATOR) != 0;
    item.popup = (state & MF_POPUP) != 0;
    item.enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
    item.checked = (state & MF_CHECKED) != 0;
    if (!item.separator) item.text = ItemText(menu, i);
    if (!item.popup && !item.separator) item.id = GetMenuItemID(menu, i);
    out->push_back(item);
    // The submenu's items follow their popup directly, one level deeper, so the flat list keeps
    // the order and nesting of the menu.
    if (item.popup) ListItems(GetSubMenu(menu, i), level + 1, out);
  }
}

// Where the command stands: 1 an enabled item a user can reach, 0 disabled
// (or under a disabled popup), -1 not in the menu.
int Reachable(HMENU menu, UINT id) {
  int n = GetMenuItemCount(menu);
  // Rises from -1 to 0 at a disabled match, while an enabled match returns at once. If an id
  // occurs twice, the enabled item therefore wins even when the disabled one comes first.
  int found = -1;
  for (int i = 0; i < n; ++i) {
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    bool enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
    if (state & MF_SEPARATOR) continue;
    if (state & MF_POPUP) {
      int sub = Reachable(GetSubMenu(menu, i), id);
      if (sub == 1 && enabled) return 1;
      // Also covers an enabled item under a greyed popup: sub is 1 but enabled is false, so the
      // command counts as disabled.
      if (sub >= 0) found = 0;
    } else if (GetMenuItemID(menu, i) == id) {
      if (enabled) return 1;
      found = 0;
    }
  }
  return found;
}

}  // namespace

void AfxRegisterMenuTemplate(HINSTANCE hInstance, UINT nIDResource, const AfxMenuTemplate& menuTemplate) {
  std::lock_guard<std::mutex> guard(Menus().lock);
  // Registering the same module and number again replaces the earlier template.
  Menus().templates[{hInstance, nIDResource}] = Store(menuTemplate);
}

HMENU AfxLoadMenu(const void* moduleAddress, UINT nIDResource) {
  HINSTANCE module = AfxModuleInstance(moduleAddress);
  std::vector<StoredMenuItem> items;
  {
    std::lock_guard<std::mutex> guard(Menus().lock);
    // The module that ResourceOf names is tried first, then the module of the address itself.
    auto it = Menus().templates.find({ResourceOf(module), nIDResource});
    if (it == Menus().templates.end()) it = Menus().templates.find({module, nIDResource});
    if (it == Menus().templates.end()) return nullptr;
    // Copied so that the menu is built after the lock is released.
    items = it->second;
  }
  HMENU menu = CreateMenu();
  if (menu == nullptr) return nullptr;
  // Destroying the top menu also destroys the submenus already attached to it. On success the
  // caller owns the handle.
  if (!Build(menu, items)) {
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

CMenu::CMenu() : m_hMenu(nullptr) {}

// Destroys the menu still held; call Detach first to keep it alive.
CMenu::~CMenu() { DestroyMenu(); }

// An attached object takes precedence. Otherwise one temporary object is made per handle and
// returned again on later calls, until a DestroyMenu finds the handle dead. The caller must not
// delete the result.
CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (hMenu == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(Menus().lock);
  auto p = Menus().permanent.find(hMenu);
  if (p != Menus().permanent.end()) return p->second;
  auto& slot = Menus().temporary[hMenu];
  if (!slot) {
    slot.reset(new CMenu());
    slot->m_hMenu = hMenu;
  }
  return slot.get();
}

BOOL CMenu::Attach(HMENU hMenu) {
  // An object holds one menu at a time, so a second handle is refused until Detach or DestroyMenu
  // has run.
  if (hMenu == nullptr || m_hMenu != nullptr) return FALSE;
  m_hMenu = hMenu;
  std::lock_guard<std::mutex> guard(Menus().lock);
  Menus().permanent[hMenu] = this;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  if (h != nullptr) {
    std::lock_guard<std::mutex> guard(Menus().lock);
    auto p = Menus().permanent.find(h);
    // A temporary object has no entry here, and the entry may belong to another object attached to
    // the same handle, so only its own is erased.
    if (p != Menus().permanent.end() && p->second == this) Menus().permanent.erase(p);
  }
  return h;
}

// A failed creation yields null, which Attach turns into FALSE.
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  // Detaching first removes the map entry before the handle dies, so FromHandle cannot find this
  // object under a handle the system may reuse.
  HMENU h = Detach();
  BOOL ok = ::DestroyMenu(h);
  // Temporary objects of menus that are gone (the popups went with their
  // menu) are dropped; this one stays valid, holding nothing.
  std::vector<std::unique_ptr<CMenu>> stale;
  {
    std::lock_guard<std::mutex> guard(Menus().lock);
    // Walks all temporary objects, since the submenus destroyed along with the menu are not known
    // by handle here. A negative item count marks a dead handle.
    for (auto it = Menus().temporary.begin(); it != Menus().temporary.end();) {
      if (::GetMenuItemCount(it->first) < 0) {
        // With the handle cleared, the destructor of a stale object returns early instead of
        // destroying a menu again.
        it->second->m_hMenu = nullptr;
        if (it->second.get() == this) {
          it->second.release();  // the caller's object: it is being used
        } else {
          stale.push_back(std::move(it->second));
        }
        it = Menus().temporary.erase(it);
      } else {
        ++it;
      }
    }
  }
  return ok;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
// A failure of -1 comes back as the largest UINT, so compare after casting to int.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  char buffer[1024] = {0};
  int n = ::GetMenuStringA(m_hMenu, nIDItem, buffer, sizeof buffer, nFlags);
  rString = buffer;
  return n;
}

// Null when the item has no submenu, because FromHandle passes null through.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }

// Shows nothing and does not wait: it lists the items, takes the next queued answer, checks it
// against the menu, logs the record and then delivers the command. The rectangle is ignored.
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT) {
  // Checked before an answer is taken, so a call on a missing or destroyed menu leaves the queue
  // and the log unchanged.
  if (m_hMenu == nullptr || ::GetMenuItemCount(m_hMenu) < 0) return FALSE;
  winplat::PopupMenuRecord record;
  record.flags = nFlags;
  record.x = x;
  record.y = y;
  ListItems(m_hMenu, 0, &record.items);
  UINT answer = 0;
  // True for a queued "none" as well; with an empty queue answer stays 0.
  record.scripted = PopPopupMenuAnswer(&answer);
  record.answer = answer;
  // A refused answer is used up too. If 7 is queued but greyed, the record gets the refusal
  // "command 7 is disabled" and no command is sent.
  if (answer != 0) {
    int where = Reachable(m_hMenu, answer);
    if (where == 1) {
      record.chosen = answer;
    } else {
      record.refusal = "command " + std::to_string(answer) + (where == 0 ? " is disabled" : " is not in the menu");
    }
  }
  // Read before the record is moved into the log.
  UINT chosen = record.chosen;
  AppendPopupMenuRecord(std::move(record));
  // The caller gets the command id itself, or 0 for none, and no WM_COMMAND is sent.
  if (nFlags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // If posting fails, the command is sent directly so that it is not lost. Without TPM_RETURNCMD
  // the result is TRUE even when nothing was chosen.
  if (chosen != 0 && pWnd != nullptr) {
    // The command reaches the owner after the handler that opened the menu.
    if (!pWnd->PostMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0)) pWnd->SendMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  }
  return TRUE;
}
