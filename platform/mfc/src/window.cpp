// The window model: window records and their handles, message dispatch to
// the attached objects, focus, and the dialog geometry.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "wndmodel.h"

namespace winmfc {
namespace {

// Membership in this set is what makes a handle valid. The set is never freed, so lookups still
// work while other static objects are being destroyed.
std::set<Window*>& Live() {
  static auto* live = new std::set<Window*>();
  return *live;
}

Window* g_focus = nullptr;
// One entry per nested Send, innermost last.
std::vector<CurrentMessage> g_messages;

}  // namespace

HWND ToHwnd(Window* w) { return reinterpret_cast<HWND>(w); }

Window* FromHwnd(HWND h) {
  if (h == nullptr) return nullptr;
  Window* w = reinterpret_cast<Window*>(h);
  // Only the address is compared, so stale or foreign handles can be passed in without being read.
  return Live().count(w) != 0 ? w : nullptr;
}

Kind KindOfClass(const std::string& className) {
  static const std::pair<const char*, Kind> kClasses[] = {
      {"#32770", Kind::Dialog},          {WC_STATICA, Kind::Static},     {WC_BUTTONA, Kind::Button},
      {WC_EDITA, Kind::Edit},            {WC_COMBOBOXA, Kind::ComboBox}, {WC_LISTBOXA, Kind::ListBox},
      {WC_LISTVIEWA, Kind::ListView},    {UPDOWN_CLASSA, Kind::UpDown},  {WC_SCROLLBARA, Kind::ScrollBar},
      {PROGRESS_CLASSA, Kind::Progress},
  };
  for (const auto& [name, kind] : kClasses) {
    // Class names match without regard to case, so "BUTTON" and "button" give the same kind;
    // unknown names become Other.
    if (_stricmp(name, className.c_str()) == 0) return kind;
  }
  return Kind::Other;
}

// The caller owns the record, which counts as live at once. It has to go through
// DestroyWindowRecord before it is freed, since freeing alone does not take it out of the live
// set.
std::unique_ptr<Window> CreateWindowRecord(const std::string& className, int id, const std::string& text,
                                           DWORD style, const RECT& rect, Window* parent) {
  auto w = std::make_unique<Window>();
  w->kind = KindOfClass(className);
  w->className = className;
  w->id = id;
  w->style = style;
  w->text = text;
  w->enabled = (style & WS_DISABLED) == 0;
  w->visible = (style & WS_VISIBLE) != 0;
  w->rect = rect;
  w->parent = parent;
  switch (w->kind) {
    case Kind::UpDown:
      // The Windows default range of an up-down control runs from 100 down to 0.
      w->lower = 100;
      w->upper = 0;
      break;
    case Kind::ComboBox:
    case Kind::ListBox:
    case Kind::ListView:
      // The template text of these kinds is discarded, so they start empty.
      w->text.clear();
      break;
    default:
      break;
  }
  if (w->kind == Kind::Edit) w->selStart = w->selEnd = 0;
  Live().insert(w.get());
  return w;
}

// Children go first. Bound objects lose their handle, so they no longer refer to this window, but
// the memory stays with its owner until that releases it.
void DestroyWindowRecord(Window* w) {
  for (auto& child : w->children) DestroyWindowRecord(child.get());
  if (g_focus == w) g_focus = nullptr;
  if (w->attached != nullptr) {
    w->attached->m_hWnd = nullptr;
    w->attached = nullptr;
  }
  if (w->wrapper) w->wrapper->m_hWnd = nullptr;
  w->buddy = nullptr;
  Live().erase(w);
}

// The pointer is good only until the next Send or the end of the current one, as both change the
// underlying vector.
const CurrentMessage* TopMessage() { return g_messages.empty() ? nullptr : &g_messages.back(); }

LRESULT Send(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (w == nullptr || Live().count(w) == 0) return 0;
  g_messages.push_back(CurrentMessage{w, message, wParam, lParam});
  // The entry is popped by a destructor, so the stack stays balanced when a handler throws.
  struct Pop {
    ~Pop() { g_messages.pop_back(); }
  } pop;
  if (w->attached != nullptr) return w->attached->WindowProc(message, wParam, lParam);
  return DefaultProc(w, message, wParam, lParam);
}

void NotifyParent(Window* w, UINT code) {
  if (w == nullptr || w->parent == nullptr) return;
  // The id is the low word and the code the high word: id 1001 with EN_CHANGE (0x0300) gives
  // 0x030003E9.
  Send(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), reinterpret_cast<LPARAM>(ToHwnd(w)));
}

LRESULT NotifyParentNM(Window* w, NMHDR* header) {
  if (w == nullptr || w->parent == nullptr) return 0;
  // The sender fields are filled in here; the caller sets the notification code beforehand.
  header->hwndFrom = ToHwnd(w);
  header->idFrom = static_cast<UINT_PTR>(w->id);
  return Send(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(header));
}

Window* DialogOf(Window* w) {
  while (w != nullptr && w->kind != Kind::Dialog) w = w->parent;
  return w;
}

Window* RootDialog(Window* w) {
  Window* root = DialogOf(w);
  // The walk goes on to the top instead of stopping at the first dialog, so a control on a page
  // ends at the sheet. Dialog windows without dialog state do not replace the result.
  for (Window* x = root; x != nullptr; x = x->parent) {
    if (x->kind == Kind::Dialog && x->dialog) root = x;
  }
  return root;
}

Window* FindChild(Window* parent, int id) {
  if (parent == nullptr) return nullptr;
  for (auto& c : parent->children) {
    // A destroyed child can still sit in the list until its owner frees it, so it is skipped. With
    // duplicate ids the first live child wins.
    if (c->id == id && Live().count(c.get()) != 0) return c.get();
  }
  return nullptr;
}

void SetFocusTo(Window* w) {
  if (w == g_focus) return;
  Window* old = g_focus;
  if (old != nullptr && Live().count(old) == 0) old = nullptr;
  // The new focus is recorded before any message goes out, so a WM_KILLFOCUS handler that asks for
  // the focus already sees the new window.
  g_focus = w;
  if (Window* d = DialogOf(w)) {
    if (d->dialog) d->dialog->focus = w;
  }
  if (old != nullptr) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(ToHwnd(w)), 0);
  // The WM_KILLFOCUS handler may have moved the focus again or destroyed w, which clears g_focus.
  // Either way w gets no WM_SETFOCUS.
  if (w != nullptr && g_focus == w) Send(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(ToHwnd(old)), 0);
}

Window* FocusedWindow() { return (g_focus != nullptr && Live().count(g_focus) != 0) ? g_focus : nullptr; }

HINSTANCE ModuleOf(Window* w) {
  Window* d = DialogOf(w);
  // The dialog's object takes precedence over the control's own, so a control normally reports the
  // module of its dialog.
  if (d != nullptr && d->dialog && d->dialog->object != nullptr) return d->dialog->object->m_hModuleOwner;
  if (w != nullptr && w->attached != nullptr) return w->attached->m_hModuleOwner;
  return nullptr;
}

RECT DialogUnitsToPixels(int x, int y, int cx, int cy) {
  // Scales by 6/4 across and 13/8 down, rounding to nearest with halves away from zero: 7 gives
  // 44/4 = 11 and -7 gives -11.
  auto h = [](int v) { return (v * 6 + (v >= 0 ? 2 : -2)) / 4; };
  auto v = [](int u) { return (u * 13 + (u >= 0 ? 4 : -4)) / 8; };
  RECT r;
  r.left = h(x);
  r.top = v(y);
  // The far edges are converted as positions, not as sizes, so controls that touch in dialog units
  // also touch in pixels. With x = 1 and cx = 1 the edges are 2 and 3.
  r.right = h(x + cx);
  r.bottom = v(y + cy);
  return r;
}

}  // namespace winmfc

using namespace winmfc;

extern "C" BOOL WINAPI IsWindow(HWND hWnd) { return FromHwnd(hWnd) != nullptr ? TRUE : FALSE; }
