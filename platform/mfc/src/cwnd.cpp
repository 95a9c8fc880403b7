// Message maps and CWnd: the class library's window object over the window
// model.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "wndmodel.h"

using namespace winmfc;

namespace {

// Objects attached to handles that are not ours (the host's main window).
std::map<HWND, CWnd*>& ForeignPermanent() {
  // The map is allocated once and never deleted. The destructor of a global CWnd may run during
  // program exit and still look itself up here, which a map destroyed earlier would not allow.
  static auto* map = new std::map<HWND, CWnd*>();
  return *map;
}
// FromHandle fills this map on demand, and the map owns the wrappers. A caller of FromHandle must
// therefore never delete a pointer that came from here.
std::map<HWND, std::unique_ptr<CWnd>>& ForeignTemporary() {
  static auto* map = new std::map<HWND, std::unique_ptr<CWnd>>();
  return *map;
}

}  // namespace

// ---------------------------------------------------------------------------
// Message maps

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // This is the root of every chain. It holds just the AfxSig_end entry that stops the inner loop
  // of FindMessageEntry, and its null base function stops the outer one.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, static_cast<AFX_PMSG>(nullptr)}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the object's own map first and then each base map in turn. The first match wins, so an
// entry in a derived class hides one for the same message in its base.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    // The loop has no count to go by, so each entry table must end with an AfxSig_end entry.
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      // The id range includes both ends: an entry for 100 to 102 matches id 101, and an entry for
      // a single control has the same number in both fields. Message and code must be equal.
      if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
    }
  }
  return nullptr;
}

// Returns TRUE once a handler has run, whatever the handler did, and FALSE when no map has an
// entry, so that the caller can go on to default handling.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*) {
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
  if (e == nullptr) return FALSE;
  // An AfxSig_vw handler is given the id, so one function can serve a range of controls and still
  // tell them apart. Any other signature is called without arguments.
  if (e->nSig == AfxSig_vw) {
    (this->*AfxPmsgCast<void (CCmdTarget::*)(UINT)>(e->pfn))(nID);
  } else {
    (this->*(e->pfn))();
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// CWnd

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(nullptr) {}

// Only the link between object and window is cut here; the window itself lives on.
CWnd::~CWnd() {
  if (m_hWnd != nullptr) {
    if (Window* w = FromHwnd(m_hWnd)) {
      // The comparison matters because a wrapper made by FromHandle carries a handle without being
      // the attached object. Its destruction must not unlink another object that is attached to
      // the same window.
      if (w->attached == this) w->attached = nullptr;
    } else {
      auto it = ForeignPermanent().find(m_hWnd);
      if (it != ForeignPermanent().end() && it->second == this) ForeignPermanent().erase(it);
    }
  }
}

// Looks for the attached object first, then for a wrapper made earlier, and creates a wrapper only
// when both are absent. A non-null handle thus always gets an object, even when it is unknown to
// the window model.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  Window* w = FromHwnd(hWnd);
  if (w == nullptr) {
    auto p = ForeignPermanent().find(hWnd);
    if (p != ForeignPermanent().end()) return p->second;
    // The index operator makes an empty slot on the first call for a handle. Later calls find it
    // filled and return the same object.
    auto& slot = ForeignTemporary()[hWnd];
    if (!slot) {
      slot = std::make_unique<CWnd>();
      slot->m_hWnd = hWnd;
    }
    return slot.get();
  }
  // The attached object goes before the wrapper, so code that attaches its own object after a
  // wrapper was made gets that object from then on.
  if (w->attached != nullptr) return w->attached;
  if (!w->wrapper) {
    // The wrapper's class follows the kind of control, so that a caller may cast the result to the
    // matching class, such as CEdit for an edit field.
    switch (w->kind) {
      case Kind::Button:
        w->wrapper = std::make_unique<CButton>();
        break;
      case Kind::Edit:
        w->wrapper = std::make_unique<CEdit>();
        break;
      case Kind::Static:
        w->wrapper = std::make_unique<CStatic>();
        break;
      case Kind::ComboBox:
        w->wrapper = std::make_unique<CComboBox>();
        break;
      case Kind::ListBox:
        w->wrapper = std::make_unique<CListBox>();
        break;
      case Kind::ListView:
        w->wrapper = std::make_unique<CListCtrl>();
        break;
      case Kind::UpDown:
        w->wrapper = std::make_unique<CSpinButtonCtrl>();
        break;
      case Kind::ScrollBar:
        w->wrapper = std::make_unique<CScrollBar>();
        break;
      case Kind::Progress:
        w->wrapper = std::make_unique<CProgressCtrl>();
        break;
      default:
        w->wrapper = std::make_unique<CWnd>();
        break;
    }
    // The handle is set directly and not through Attach. The window's attached pointer stays null,
    // so FromHandlePermanent does not report the wrapper and a later Attach can still succeed.
    w->wrapper->m_hWnd = hWnd;
  }
  return w->wrapper.get();
}

// Unlike FromHandle this creates nothing, and it returns null for a window that has only a
// wrapper.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  Window* w = FromHwnd(hWnd);
  if (w != nullptr) return w->attached;
  auto p = ForeignPermanent().find(hWnd);
  return p != ForeignPermanent().end() ? p->second : nullptr;
}

// Keeps the link one to one: it refuses when the object already has a handle or when the window
// already has an object, even if both belong together. On failure neither side is changed.
BOOL CWnd::Attach(HWND hWnd) {
  if (hWnd == nullptr || m_hWnd != nullptr) return FALSE;
  if (Window* w = FromHwnd(hWnd)) {
    if (w->attached != nullptr) return FALSE;
    w->attached = this;
  } else {
    if (ForeignPermanent().count(hWnd) != 0) return FALSE;
    ForeignPermanent()[hWnd] = this;
  }
  m_hWnd = hWnd;
  return TRUE;
}

// Clears both sides of the link and hands the handle back. The window is not destroyed, and the
// object can be attached again.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h == nullptr) return nullptr;
  if (Window* w = FromHwnd(h)) {
    if (w->attached == this) w->attached = nullptr;
  } else {
    auto p = ForeignPermanent().find(h);
    if (p != ForeignPermanent().end() && p->second == this) ForeignPermanent().erase(p);
  }
  m_hWnd = nullptr;
  return h;
}

// No window procedure is exchanged; being the attached object is all that subclassing means here.
BOOL CWnd::SubclassWindow(HWND hWnd) { return Attach(hWnd); }

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (pParent == nullptr) return FALSE;
  Window* child = FindChild(FromHwnd(pParent->m_hWnd), static_cast<int>(nID));
  if (child == nullptr) return FALSE;
  // The child's own wrapper already holds the handle, so Attach would refuse it. It counts as a
  // success because the object already stands for this control.
  if (child->wrapper && child->wrapper.get() == this) return TRUE;
  BOOL ok = Attach(ToHwnd(child));
  // The module owner is inherited only when none is set. WinHelp and the notices of the data
  // exchange use it to find the module they act for.
  if (ok && m_hModuleOwner == nullptr) m_hModuleOwner = pParent->m_hModuleOwner;
  return ok;
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

// A dialog is only marked as ended and keeps its record, while any other window is removed at
// once.
BOOL CWnd::DestroyWindow() {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return FALSE;
  if (w->kind == Kind::Dialog && w->dialog) {
    // A dialog that has already ended keeps its result, so an earlier IDOK is not turned into
    // IDCANCEL.
    if (!w->dialog->ended) {
      w->dialog->ended = true;
      w->dialog->result = IDCANCEL;
    }
    return TRUE;
  }
  // The message goes out while the record still exists, so that a WM_DESTROY handler can use the
  // handle and the children.
  Send(w, WM_DESTROY, 0, 0);
  w->visible = false;
  // This object may be the wrapper owned by the record, so no member is used after this call.
  DestroyWindowRecord(w);
  return TRUE;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  Window* child = FindChild(FromHwnd(m_hWnd), nID);
  return child != nullptr ? FromHandle(ToHwnd(child)) : nullptr;
}

// Writes null when the child is not found, so the caller never reads a stale handle. It creates no
// wrapper, which makes it suited to a mere test for presence.
void CWnd::GetDlgItem(int nID, HWND* phWnd) const {
  if (phWnd == nullptr) return;
  Window* child = FindChild(FromHwnd(m_hWnd), nID);
  *phWnd = child != nullptr ? ToHwnd(child) : nullptr;
}

int CWnd::GetDlgCtrlID() const {
  Window* w = FromHwnd(m_hWnd);
  return w != nullptr ? w->id : 0;
}

// Returns the previous id. The result 0 can mean either that there is no window or that the old id
// was 0.
int CWnd::SetDlgCtrlID(int nID) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return 0;
  int old = w->id;
  w->id = nID;
  return old;
}

// A window inside another answers with its parent's object. A dialog has no parent record, so its
// owner is used instead.
CWnd* CWnd::GetParent() const {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return nullptr;
  if (w->parent != nullptr) return FromHandle(ToHwnd(w->parent));
  // When the dialog has an object, that object's parent pointer is final: even a null one is
  // returned, and ownerWnd is consulted only for a dialog without an object.
  if (w->kind == Kind::Dialog && w->dialog && w->dialog->object != nullptr) return w->dialog->object->m_pParentWnd;
  if (w->kind == Kind::Dialog && w->dialog) return w->dialog->ownerWnd;
  return nullptr;
}

void CWnd::SetWindowText(LPCTSTR lpszString) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString)); }

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  if (lpszStringBuf == nullptr || nMaxCount <= 0) return 0;
  // The buffer is emptied first, so the caller gets a valid empty string even if nothing answers
  // the message.
  lpszStringBuf[0] = '\0';
  return static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                                               reinterpret_cast<LPARAM>(lpszStringBuf)));
}

void CWnd::GetWindowText(CString& rString) const {
  int n = GetWindowTextLength();
  // One extra byte holds the terminator. For the text "abc" the length is 3, the buffer has 4
  // bytes, and the resize below cuts it back to the 3 characters copied.
  std::string buffer(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowText(buffer.data(), n + 1);
  // The number of characters copied decides the final length, not the length asked for earlier; a
  // negative answer counts as no text.
  buffer.resize(static_cast<size_t>(std::max(got, 0)));
  rString = CString(buffer);
}

int CWnd::GetWindowTextLength() const {
  return static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXTLENGTH, 0, 0));
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
BOOL CWnd::EnableWindow(BOOL bEnable) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return FALSE;
  BOOL wasDisabled = w->enabled ? FALSE : TRUE;
  w->enabled = bEnable != FALSE;
  // The enabled flag and the WS_DISABLED bit say the same thing and must change together, since
  // GetStyle reads one and IsWindowEnabled the other.
  if (w->enabled) {
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  } else {
    w->style |= WS_DISABLED;
  }
  return wasDisabled;
}

// Looks at this window's own flag only; a disabled parent does not count, whereas IsWindowVisible
// does look at the parents.
BOOL CWnd::IsWindowEnabled() const {
  Window* w = FromHwnd(m_hWnd);
  return w != nullptr && w->enabled ? TRUE : FALSE;
}

// Every command other than SW_HIDE shows the window. The result is the visibility before the call.
BOOL CWnd::ShowWindow(int nCmdShow) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return FALSE;
  BOOL wasVisible = w->visible ? TRUE : FALSE;
  w->visible = nCmdShow != SW_HIDE;
  if (w->visible) {
    w->style |= WS_VISIBLE;
  } else {
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  }
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return FALSE;
  // A control counts as visible only when it and all its ancestors are, so hiding a dialog hides
  // its children without touching their own flags.
  for (Window* p = w; p != nullptr; p = p->parent) {
    if (!p->visible) return FALSE;
  }
  return TRUE;
}

CWnd* CWnd::SetFocus() {
  // The old focus is read before it moves; otherwise the function would return the window that has
  // just received it.
  Window* old = FocusedWindow();
  Window* w = FromHwnd(m_hWnd);
  if (w != nullptr) SetFocusTo(w);
  return old != nullptr ? FromHandle(ToHwnd(old)) : nullptr;
}

CWnd* CWnd::GetFocus() {
  Window* w = FocusedWindow();
  return w != nullptr ? FromHandle(ToHwnd(w)) : nullptr;
}

DWORD CWnd::GetStyle() const {
  Window* w = FromHwnd(m_hWnd);
  return w != nullptr ? w->style : 0;
}

DWORD CWnd::GetExStyle() const {
  Window* w = FromHwnd(m_hWnd);
  return w != nullptr ? w->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return FALSE;
  // Bits are removed first and added second, so a bit named in both stays set. Style 5 with 4
  // removed and 2 added becomes 3.
  DWORD style = (w->style & ~dwRemove) | dwAdd;
  // An unchanged style returns FALSE, the same answer as for a missing window.
  if (style == w->style) return FALSE;
  w->style = style;
  // The two flags are derived again from the new style, the reverse of what EnableWindow and
  // ShowWindow do.
  w->enabled = (style & WS_DISABLED) == 0;
  w->visible = (style & WS_VISIBLE) != 0;
  return TRUE;
}

namespace {
// Screen position of a window's client area: dialogs sit at (100, 100).
POINT ClientOrigin(const Window* w) {
  POINT p{0, 0};
  for (const Window* x = w; x != nullptr; x = x->parent) {
    // The topmost window counts as (100, 100) and its own rectangle is ignored. A control at (10,
    // 20) in a dialog therefore has its origin at (110, 120), and each further level adds its own
    // offset.
    if (x->parent == nullptr) {
      p.x += 100;
      p.y += 100;
    } else {
      p.x += x->rect.left;
      p.y += x->rect.top;
    }
  }
  return p;
}
}  // namespace

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  Window* w = FromHwnd(m_hWnd);
  *lpRect = RECT{0, 0, 0, 0};
  if (w == nullptr) return;
  // Client coordinates start at zero, so right and bottom are simply width and height.
  lpRect->right = w->rect.right - w->rect.left;
  lpRect->bottom = w->rect.bottom - w->rect.top;
  if (w->kind != Kind::Dialog && (w->style & WS_BORDER) != 0) {
    // The client area of a bordered control lies inside its two-pixel edge.
    lpRect->right = std::max<LONG>(0, lpRect->right - 4);
    // Two pixels on each side make four: a height of 20 becomes 16. The limit at zero keeps a very
    // small control from getting a negative size.
    lpRect->bottom = std::max<LONG>(0, lpRect->bottom - 4);
  }
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  Window* w = FromHwnd(m_hWnd);
  *lpRect = RECT{0, 0, 0, 0};
  if (w == nullptr) return;
  // For a dialog 200 wide and 100 high the frame runs from 97 to 303 across and ends at 203 below;
  // its top is at 97 less the caption height.
  if (w->parent == nullptr) {
    // A dialog's frame: a caption above and three-pixel borders.
    POINT o = ClientOrigin(w);
    *lpRect = RECT{o.x - 3, o.y - 3 - GetSystemMetrics(SM_CYCAPTION), o.x + (w->rect.right - w->rect.left) + 3,
                   o.y + (w->rect.bottom - w->rect.top) + 3};
    return;
  }
  // A child's rectangle is relative to its parent, so the parent's origin is added and not its
  // own. The rectangle (10, 20, 60, 40) in a dialog becomes (110, 120, 160, 140).
  POINT o = ClientOrigin(w->parent);
  *lpRect = RECT{o.x + w->rect.left, o.y + w->rect.top, o.x + w->rect.right, o.y + w->rect.bottom};
}

// Shifts both corners by the same amount, so the size is kept. ClientToScreen is its exact
// inverse; both leave the rectangle alone when there is no window.
void CWnd::ScreenToClient(LPRECT lpRect) const {
  Window* w = FromHwnd(m_hWnd);
  if (lpRect == nullptr || w == nullptr) return;
  POINT o = ClientOrigin(w);
  lpRect->left -= o.x, lpRect->right -= o.x, lpRect->top -= o.y, lpRect->bottom -= o.y;
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
  Window* w = FromHwnd(m_hWnd);
  if (lpRect == nullptr || w == nullptr) return;
  POINT o = ClientOrigin(w);
  lpRect->left += o.x, lpRect->right += o.x, lpRect->top += o.y, lpRect->bottom += o.y;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return;
  // The record stores edges and not a size, in coordinates relative to the parent. No message is
  // sent about the change.
  w->rect = RECT{x, y, x + nWidth, y + nHeight};
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  if (lpRect != nullptr)
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT nFlags) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return FALSE;
  RECT r = w->rect;
  if (!(nFlags & SWP_NOMOVE)) {
    // The right and bottom edges move before left and top are overwritten, because the distance
    // depends on the old values. Moving 10 to 60 to x = 30 gives 30 to 80, still 50 wide.
    r.right += x - r.left;
    r.bottom += y - r.top;
    r.left = x;
    r.top = y;
  }
  // The size is applied after the move and measured from the new corner, so moving and sizing in
  // one call work together.
  if (!(nFlags & SWP_NOSIZE)) {
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  w->rect = r;
  if (nFlags & SWP_SHOWWINDOW) ShowWindow(SW_SHOW);
  // With both flags given the window ends up hidden, because this step comes last.
  if (nFlags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  return TRUE;
}

// Repainting and centering have no effect here; the functions exist so that callers can keep their
// calls.
void CWnd::Invalidate(BOOL) {}
void CWnd::UpdateWindow() {}
void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, static_cast<WPARAM>(bRedraw), 0); }
void CWnd::CenterWindow(CWnd*) {}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(FromHwnd(m_hWnd), message, wParam, lParam);
}

// Posted messages wait in the queue of the dialog at the top of the window's tree. A window
// outside a dialog has no such queue and gets FALSE.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FromHwnd(m_hWnd);
  Window* d = RootDialog(w);
  if (w == nullptr || d == nullptr || !d->dialog) return FALSE;
  MSG msg{};
  // The message keeps the handle of the window it was posted to, not that of the dialog whose
  // queue holds it.
  msg.hwnd = m_hWnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  d->dialog->posted.push_back(msg);
  return TRUE;
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(FindChild(FromHwnd(m_hWnd), nID), message, wParam, lParam);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
  SendDlgItemMessage(nID, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString));
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
  if (lpStr == nullptr || nMaxCount <= 0) return 0;
  lpStr[0] = '\0';
  return static_cast<int>(const_cast<CWnd*>(this)->SendDlgItemMessage(nID, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                                                      reinterpret_cast<LPARAM>(lpStr)));
}

// A missing control empties the string, so the caller does not go on with an old value.
int CWnd::GetDlgItemText(int nID, CString& rString) const {
  CWnd* item = GetDlgItem(nID);
  if (item == nullptr) {
    rString.Empty();
    return 0;
  }
  item->GetWindowText(rString);
  return rString.GetLength();
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  // Failure is reported first and success only at the end, so every early return is right. The
  // caller needs this flag because 0 is also a valid number.
  if (lpTrans != nullptr) *lpTrans = FALSE;
  CWnd* item = GetDlgItem(nID);
  if (item == nullptr) return 0;
  CString text;
  item->GetWindowText(text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  UINT value = 0;
  if (bSigned) {
    // Reading stops at the first character that is not a digit, so "12abc" gives 12. A negative
    // number comes back in the bits of the UINT, and the caller casts it to int.
    long long v = strtoll(p, &end, 10);
    if (end == p || v < INT32_MIN || v > INT32_MAX) return 0;
    value = static_cast<UINT>(static_cast<int>(v));
  } else {
    // The library function would accept a minus sign and wrap the value, so "-1" would become a
    // huge number without this test.
    if (*p == '-') return 0;
    unsigned long long v = strtoull(p, &end, 10);
    if (end == p || v > UINT32_MAX) return 0;
    value = static_cast<UINT>(v);
  }
  if (lpTrans != nullptr) *lpTrans = TRUE;
  return value;
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
  // The longest text, "-2147483648", takes 11 characters and a terminator.
  char text[16];
  if (bSigned) {
    snprintf(text, sizeof text, "%d", static_cast<int>(nValue));
  } else {
    snprintf(text, sizeof text, "%u", nValue);
  }
  SetDlgItemText(nID, text);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { SendDlgItemMessage(nIDButton, BM_SETCHECK, nCheck, 0); }

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
  return static_cast<UINT>(const_cast<CWnd*>(this)->SendDlgItemMessage(nIDButton, BM_GETCHECK, 0, 0));
}

// Sets one button and clears the others in the range. An id that matches none of them clears the
// whole range.
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  Window* self = FromHwnd(m_hWnd);
  if (self == nullptr) return;
  for (auto& c : self->children) {
    if (c->id >= nIDFirstButton && c->id <= nIDLastButton && c->kind == Kind::Button)
      Send(c.get(), BM_SETCHECK, c->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

// Returns the first checked button in child order, or 0 when none is checked.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
  Window* self = FromHwnd(m_hWnd);
  if (self == nullptr) return 0;
  for (auto& c : self->children) {
    if (c->id >= nIDFirstButton && c->id <= nIDLastButton && c->kind == Kind::Button && c->check == BST_CHECKED)
      return c->id;
  }
  return 0;
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  Window* w = FromHwnd(m_hWnd);
  // Without a caption the notice goes through the module's own message box, which is given the
  // module this window belongs to.
  if (lpszCaption == nullptr) return ModuleMessageBox(ModuleOf(w), w, lpszText, nType);
  const char* text = lpszText != nullptr ? lpszText : "";
  int answer = ::MessageBoxA(m_hWnd, text, lpszCaption, nType);
  // The notice is recorded together with the answer, so this must follow the call that gets it.
  RecordNotice(w, text, lpszCaption, nType, answer);
  return answer;
}

void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  HINSTANCE module = ModuleOf(FromHwnd(m_hWnd));
  // The window's own module comes first; the owner set on the object is used only when the window
  // gives none. Without an application object the request is just recorded.
  if (module == nullptr) module = m_hModuleOwner;
  CWinApp* app = AppOfModule(module);
  if (app != nullptr) {
    app->WinHelp(dwData, nCmd);
    return;
  }
  RecordHelp(module, dwData, nCmd);
}

// TRUE copies the controls into the variables, FALSE does the opposite. The exchange stops at the
// first field that fails, and fields before it keep the values already stored.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException*) {
    return FALSE;
  }
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Default handling runs only when no handler took the message; otherwise the handler's own
  // result is returned.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Commands and notifications have their own routes; other messages are looked up with code 0 and
// id 0. The result is written only when the message was handled.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    result = 1;
  } else if (message == WM_NOTIFY) {
    if (lParam == 0 || !OnNotify(wParam, lParam, &result)) return FALSE;
  } else {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
    if (e == nullptr) return FALSE;
    // The entry's signature is the only record of the handler's real parameters. The pointer is
    // cast back by it, so a signature that does not fit the function would pass wrong arguments.
    switch (e->nSig) {
      case AfxSig_vv:
        (this->*(e->pfn))();
        break;
      case AfxSig_vwwW:
        (this->*AfxPmsgCast<void (CCmdTarget::*)(UINT, UINT, CScrollBar*)>(e->pfn))(
            LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam))));
        break;
      // The second and third arguments are the two halves of lParam. With lParam 0x00200001 the
      // handler gets 1 and 32.
      case AfxSig_vwww:
        (this->*AfxPmsgCast<void (CCmdTarget::*)(UINT, UINT, UINT)>(e->pfn))(
            static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
      case AfxSig_lwl:
        result = (this->*AfxPmsgCast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(e->pfn))(wParam, lParam);
        break;
      case AfxSig_vW:
        (this->*AfxPmsgCast<void (CCmdTarget::*)(CWnd*)>(e->pfn))(FromHandle(reinterpret_cast<HWND>(wParam)));
        break;
      case AfxSig_vt:
        (this->*AfxPmsgCast<void (CCmdTarget::*)(UINT_PTR)>(e->pfn))(static_cast<UINT_PTR>(wParam));
        break;
      case AfxSig_is:
        result = (this->*AfxPmsgCast<int (CCmdTarget::*)(LPCREATESTRUCT)>(e->pfn))(
            reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
      case AfxSig_vbw:
        (this->*AfxPmsgCast<void (CCmdTarget::*)(BOOL, UINT)>(e->pfn))(static_cast<BOOL>(wParam),
                                                                            static_cast<UINT>(lParam));
        break;
      case AfxSig_vwp:
        (this->*AfxPmsgCast<void (CCmdTarget::*)(UINT, CPoint)>(e->pfn))(static_cast<UINT>(wParam),
                                                                          AfxPointOfLParam(lParam));
        break;
      default:
        // An unknown signature counts as not handled, so the message still reaches the default
        // procedure.
        return FALSE;
    }
  }
  if (pResult != nullptr) *pResult = result;
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultProc(FromHwnd(m_hWnd), message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  // Without a control handle in lParam the high word is no notification code. An accelerator with
  // wParam 0x00010064 thus gives id 100 and code 0, the same as a menu command.
  int code = lParam == 0 ? 0 : HIWORD(wParam);
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
  // The id comes from the header and not from wParam.
  UINT id = static_cast<UINT>(header->idFrom);
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_NOTIFY, header->code, id);
  if (e == nullptr) return FALSE;
  LRESULT result = 0;
  // Only handlers for a range of controls get the id as an extra argument.
  if (e->nSig == AfxSig_vwNMHDRpl) {
    (this->*AfxPmsgCast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(e->pfn))(id, header, &result);
  } else {
    (this->*AfxPmsgCast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(header, &result);
  }
  if (pResult != nullptr) *pResult = result;
  return TRUE;
}

LRESULT CWnd::Default() {
  const CurrentMessage* m = TopMessage();
  // Default handling repeats the message being processed, with its original parameters. If a
  // handler is called directly, or the current message belongs to another window, there is nothing
  // to repeat and the result is 0.
  if (m == nullptr || ToHwnd(m->window) != m_hWnd) return 0;
  return DefWindowProc(m->message, m->wParam, m->lParam);
}

// Each basic handler passes the message on, so an override that calls its base class still gets
// the default behavior. Arguments changed by the override have no effect, since Default uses the
// original message.
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
