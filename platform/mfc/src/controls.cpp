// The standard controls' default behaviour (edit, button, combo and list
// boxes, scroll bars) and their class-library wrappers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "wndmodel.h"

namespace winmfc {
namespace {

// Gives the standard controls their default behaviour on the shared Window model, and wraps them
// in classes that mostly just send messages. DefaultProc is the entry point: it handles text,
// focus and closing itself, then routes the rest by kind to the edit, button, list, scroll or
// common control procedure. User edits and programmatic replacements meet in EditReplaceSelection,
// which owns the filtering, the limit and the change notifications. Since notifications run parent
// code that can destroy the control, the handle is resolved again after several of them.
bool IsPrintable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

int TextLength(const Window* w) { return static_cast<int>(w->text.size()); }

// The low two style bits hold the combo box type as a number, not as separate flags, so they are
// compared as a whole. CBS_DROPDOWNLIST is the type without an edit part.
bool IsEditableCombo(const Window* w) {
  return w->kind == Kind::ComboBox && (w->style & 3) != CBS_DROPDOWNLIST;
}

// Copies at most size - 1 bytes and always terminates a usable buffer: hello into four bytes gives
// hel and returns 3, the length without the terminator.
int CopyText(const std::string& text, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  size_t n = std::min(text.size(), size - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Case-insensitive search through a list of items: exact or by prefix,
// starting after startAfter and wrapping around.
int FindItem(const std::vector<std::string>& items, int startAfter, const char* text, bool exact) {
  if (text == nullptr) return -1;
  int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  size_t len = strlen(text);
  // A start outside the list means searching from the top; -1 is the usual way to ask for that.
  int start = (startAfter < -1 || startAfter >= n) ? -1 : startAfter;
  for (int k = 1; k <= n; ++k) {
    // The item at start is examined last: with three items and startAfter 1 the order is 2, 0, 1,
    // so a repeated search can find the same item again when it is the sole match.
    int i = (start + k) % n;
    const std::string& item = items[static_cast<size_t>(i)];
    if (exact) {
      if (_stricmp(item.c_str(), text) == 0) return i;
    } else if (item.size() >= len && _strnicmp(item.c_str(), text, len) == 0) {
      return i;
    }
  }
  return -1;
}

// Gives the index of the first item that sorts after the text, so equal texts keep their order of
// insertion. The result is meaningful only if the list is already sorted, which insertions at an
// explicit index can upset.
int SortedPosition(const std::vector<std::string>& items, const char* text) {
  int i = 0;
  for (const std::string& item : items) {
    if (_stricmp(text, item.c_str()) < 0) break;
    ++i;
  }
  return i;
}

// Texts, data and selection flags are three parallel vectors that must grow and shrink together. A
// negative index appends, one past the count is refused, and the current selection shifts so that
// it stays on the same item.
int InsertItemAt(Window* w, int index, const char* text) {
  int n = static_cast<int>(w->items.size());
  if (index < 0) index = n;
  if (index > n) return -1;
  w->items.insert(w->items.begin() + index, text != nullptr ? text : "");
  w->itemData.insert(w->itemData.begin() + index, 0);
  w->itemSelected.insert(w->itemSelected.begin() + index, false);
  if (w->curSel >= index) ++w->curSel;
  return index;
}

// Returns the number of items left, or -1 for a bad index. Deleting the selected item leaves
// nothing selected, while deleting an earlier one moves curSel down by one.
int DeleteItemAt(Window* w, int index) {
  int n = static_cast<int>(w->items.size());
  if (index < 0 || index >= n) return -1;
  w->items.erase(w->items.begin() + index);
  w->itemData.erase(w->itemData.begin() + index);
  w->itemSelected.erase(w->itemSelected.begin() + index);
  if (w->curSel == index) {
    w->curSel = -1;
    // A drop-down list shows the text of its selection, so that text goes with the item; an
    // editable combo box keeps what is in its edit part.
    if (w->kind == Kind::ComboBox && !IsEditableCombo(w)) w->text.clear();
  } else if (w->curSel > index) {
    --w->curSel;
  }
  return n - 1;
}

void ResetItems(Window* w) {
  w->items.clear();
  w->itemData.clear();
  w->itemSelected.clear();
  w->curSel = -1;
  w->topIndex = 0;
  if (w->kind == Kind::ComboBox) w->text.clear();
}

// Sets the selection without notifying the parent. An out-of-range index clears it and returns -1,
// so deliberately deselecting with -1 yields the same value as an error.
int SetCurSel(Window* w, int index) {
  int n = static_cast<int>(w->items.size());
  if (index < 0 || index >= n) {
    w->curSel = -1;
    if (w->kind == Kind::ComboBox) w->text.clear();
    return index == -1 && w->kind == Kind::ListBox ? -1 : CB_ERR;
  }
  w->curSel = index;
  // The combo box text mirrors the selected item, which is what WM_GETTEXT then returns.
  if (w->kind == Kind::ComboBox) w->text = w->items[static_cast<size_t>(index)];
  return index;
}

// The controls of a radio group: from the nearest control at or before w
// with WS_GROUP up to the next control with WS_GROUP.
std::pair<size_t, size_t> GroupOf(Window* w) {
  // The caller must make sure that w has a parent, since the children are searched without a
  // check.
  Window* parent = w->parent;
  size_t i = 0;
  while (i < parent->children.size() && parent->children[i].get() != w) ++i;
  size_t first = i;
  while (first > 0 && (parent->children[first]->style & WS_GROUP) == 0) --first;
  // Starts after w, so a control that carries WS_GROUP itself opens its group instead of ending
  // it. With WS_GROUP on children 2 and 5, a click on child 3 gives 2 up to but not including 5.
  size_t last = i + 1;
  while (last < parent->children.size() && (parent->children[last]->style & WS_GROUP) == 0) ++last;
  return {first, last};
}

// Runs a click in a fixed order: take the focus, update the check state, then send BN_CLICKED, so
// the handler reads the new state. Disabled or hidden buttons and group boxes ignore it.
void ClickButtonImpl(Window* w) {
  if (!w->enabled || !w->visible) return;
  UINT type = w->style & BS_TYPEMASK;
  if (type == BS_GROUPBOX) return;
  SetFocusTo(w);
  // Moving the focus notifies other code, which may have destroyed this button.
  if (FromHwnd(ToHwnd(w)) == nullptr) return;
  switch (type) {
    case BS_AUTOCHECKBOX:
      w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked, checked, indeterminate and back: 0, 1, 2, 0.
      w->check = (w->check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON:
      if (w->parent != nullptr) {
        auto [first, last] = GroupOf(w);
        for (size_t k = first; k < last; ++k) {
          Window* other = w->parent->children[k].get();
          // Other kinds of control and other button types inside the group keep their state; only
          // automatic radio buttons exclude one another.
          if (other != w && other->kind == Kind::Button && (other->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            other->check = BST_UNCHECKED;
        }
      }
      w->check = BST_CHECKED;
      break;
    // Push buttons and the non-automatic check and radio types keep their state; the parent is
    // expected to act on BN_CLICKED.
    default:
      break;
  }
  NotifyParent(w, BN_CLICKED);
}

void CopySelection(Window* w) {
  // Password text never reaches the clipboard through here.
  if (w->style & ES_PASSWORD) return;
  // The ends are ordered first, since the length passed to substr must not be negative.
  int s = std::min(w->selStart, w->selEnd);
  int e = std::max(w->selStart, w->selEnd);
  if (s == e) return;
  std::string part = w->text.substr(static_cast<size_t>(s), static_cast<size_t>(e - s));
  if (!OpenClipboard(ToHwnd(w))) return;
  EmptyClipboard();
  // One extra byte carries the terminator that CF_TEXT requires.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, part.size() + 1);
  if (mem != nullptr) {
    char* p = static_cast<char*>(GlobalLock(mem));
    if (p != nullptr) {
      memcpy(p, part.c_str(), part.size() + 1);
      GlobalUnlock(mem);
      // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
      // failure.
      if (SetClipboardData(CF_TEXT, mem) == nullptr) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

void PasteClipboard(Window* w) {
  if (!OpenClipboard(ToHwnd(w))) return;
  std::string text;
  HANDLE mem = GetClipboardData(CF_TEXT);
  if (mem != nullptr) {
    const char* p = static_cast<const char*>(GlobalLock(mem));
    if (p != nullptr) {
      // The block may come from another program without a terminator, so the scan stops at its
      // size.
      text.assign(p, strnlen(p, GlobalSize(mem)));
      GlobalUnlock(mem);
    }
  }
  // The text has been copied, so the clipboard is released before the edit changes; the change
  // notifications run parent code that might want to open it.
  CloseClipboard();
  if (!(w->style & ES_MULTILINE)) {
    // A single-line edit takes the first line.
    size_t eol = text.find_first_of("\r\n");
    if (eol != std::string::npos) text.resize(eol);
  }
  EditReplaceSelection(w, text, true);
}

// Sends the update notification and then the change notification, with the codes suited to an edit
// or combo box. The second is dropped if the first handler destroyed the control.
void NotifyTextChange(Window* w) {
  if (w->kind == Kind::Edit) {
    NotifyParent(w, EN_UPDATE);
    if (FromHwnd(ToHwnd(w)) != nullptr) NotifyParent(w, EN_CHANGE);
  } else if (w->kind == Kind::ComboBox) {
    NotifyParent(w, CBN_EDITUPDATE);
    if (FromHwnd(ToHwnd(w)) != nullptr) NotifyParent(w, CBN_EDITCHANGE);
  }
}

// The link between the pair is stored on the up-down control alone, so the edit finds its partner
// by searching its siblings.
Window* BuddyingUpDown(Window* edit) {
  if (edit->parent == nullptr) return nullptr;
  for (auto& c : edit->parent->children) {
    if (c->kind == Kind::UpDown && c->buddy == edit && FromHwnd(ToHwnd(c.get())) != nullptr) return c.get();
  }
  return nullptr;
}

// Handles messages for an edit control. Positions are byte offsets into the text; selStart equal
// to selEnd means a bare caret. Typing, cutting and pasting pass byUser as true and so obey the
// read-only, digit and limit rules.
LRESULT EditProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  int len = TextLength(w);
  switch (message) {
    case EM_GETSEL: {
      int s = std::min(w->selStart, w->selEnd);
      int e = std::max(w->selStart, w->selEnd);
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e);
      // Each packed offset is capped at 65535, while the optional output pointers receive the full
      // values.
      return MAKELONG(std::min(s, 0xFFFF), std::min(e, 0xFFFF));
    }
    case EM_SETSEL: {
      int s = static_cast<int>(wParam);
      int e = static_cast<int>(lParam);
      if (s == -1) {
        // Removes the selection; the caret stays at its end.
        w->selStart = w->selEnd = std::clamp(std::max(w->selStart, w->selEnd), 0, len);
        return 0;
      }
      // An end of -1 means the end of the text, so 0 and -1 select everything. Reversed ends are
      // swapped below: 5 and 2 select from 2 to 5.
      if (e < 0 || e > len) e = len;
      if (s < 0 || s > len) s = len;
      w->selStart = std::min(s, e);
      w->selEnd = std::max(s, e);
      return 0;
    }
    case EM_REPLACESEL:
      // Replacement by program passes byUser as false, which bypasses the read-only, digits-only,
      // case and length rules.
      EditReplaceSelection(w, lParam != 0 ? reinterpret_cast<const char*>(lParam) : "", false);
      return 0;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than a new limit is not cut; the
      // limit matters at the next user edit.
      w->limit = wParam == 0 ? 0x7FFFFFFEu : static_cast<UINT>(wParam);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(w->limit);
    case EM_GETMODIFY:
      return w->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      w->modified = wParam != 0;
      return 0;
    case EM_SETREADONLY:
      if (wParam) {
        w->style |= ES_READONLY;
      } else {
        w->style &= ~static_cast<DWORD>(ES_READONLY);
      }
      return TRUE;
    case EM_GETLINECOUNT:
      // Lines are counted by newline characters, so empty text has one line and text ending in a
      // newline counts the empty line after it.
      return 1 + static_cast<LRESULT>(std::count(w->text.begin(), w->text.end(), '\n'));
    // No undo history is kept, so these report that nothing can be undone.
    case EM_CANUNDO:
    case EM_UNDO:
    case WM_UNDO:
    case EM_EMPTYUNDOBUFFER:
    case EM_SCROLLCARET:
      return 0;
    case WM_COPY:
      CopySelection(w);
      return 0;
    case WM_CUT:
      if (w->style & ES_READONLY) return 0;
      CopySelection(w);
      EditReplaceSelection(w, "", true);
      return 0;
    case WM_CLEAR:
      if (w->style & ES_READONLY) return 0;
      EditReplaceSelection(w, "", true);
      return 0;
    case WM_PASTE:
      PasteClipboard(w);
      return 0;
    case WM_CHAR: {
      unsigned char ch = static_cast<unsigned char>(wParam & 0xFF);
      switch (ch) {
        case 0x01:  // Ctrl+A
          w->selStart = 0;
          w->selEnd = len;
          return 0;
        case 0x03:  // Ctrl+C
          return EditProc(w, WM_COPY, 0, 0);
        case 0x16:  // Ctrl+V
          return EditProc(w, WM_PASTE, 0, 0);
        case 0x18:  // Ctrl+X
          return EditProc(w, WM_CUT, 0, 0);
        case 0x08:  // Backspace
          // Checked before the selection is widened; otherwise a refused backspace would still
          // leave a character selected.
          if (w->style & ES_READONLY) return 0;
          // With a bare caret the character to its left is selected and then replaced by nothing.
          // At offset 0 there is nothing to select, and EditReplaceSelection returns without a
          // notification.
          if (w->selStart == w->selEnd && w->selStart > 0) --w->selStart;
          EditReplaceSelection(w, "", true);
          return 0;
        case '\r':
          // Enter inserts two characters, both of which count towards the limit; a single-line
          // edit ignores the key.
          if ((w->style & ES_MULTILINE) != 0) EditReplaceSelection(w, "\r\n", true);
          return 0;
        default:
          if (!IsPrintable(ch)) return 0;
          EditReplaceSelection(w, std::string(1, static_cast<char>(ch)), true);
          return 0;
      }
    }
    case WM_KEYDOWN: {
      int caret = w->selEnd;
      switch (wParam) {
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          // The mirror of backspace: a bare caret takes in the character to its right, and at the
          // end of the text nothing happens.
          if (w->selStart == w->selEnd && w->selEnd < len) ++w->selEnd;
          EditReplaceSelection(w, "", true);
          return 0;
        case VK_HOME:
          w->selStart = w->selEnd = 0;
          return 0;
        case VK_END:
          w->selStart = w->selEnd = len;
          return 0;
        case VK_LEFT:
          // With a selection, the arrow collapses it to the near edge without moving further: from
          // 2 to 5, Left gives 2 and Right gives 5. A bare caret at 3 moves to 2 or 4.
          caret = std::max(0, std::min(w->selStart, w->selEnd) - (w->selStart == w->selEnd ? 1 : 0));
          w->selStart = w->selEnd = caret;
          return 0;
        case VK_RIGHT:
          caret = std::min(len, std::max(w->selStart, w->selEnd) + (w->selStart == w->selEnd ? 1 : 0));
          w->selStart = w->selEnd = caret;
          return 0;
        case VK_UP:
        case VK_DOWN: {
          Window* ud = BuddyingUpDown(w);
          // The arrow keys spin the attached up-down control when it has UDS_ARROWKEYS; SpinBy
          // then writes the new number back into this edit if UDS_SETBUDDYINT is set.
          if (ud != nullptr && (ud->style & UDS_ARROWKEYS) != 0) SpinBy(ud, wParam == VK_UP ? 1 : -1);
          return 0;
        }
        default:
          return 0;
      }
    }
    default:
      return 0;
  }
}

LRESULT ButtonProc(Window* w, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case BM_GETCHECK:
      return w->check;
    // Sets the state directly: no BN_CLICKED is sent and other radio buttons in the group are not
    // cleared, unlike a click. Push buttons and group boxes have no check state.
    case BM_SETCHECK: {
      UINT type = w->style & BS_TYPEMASK;
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX) return 0;
      int state = static_cast<int>(wParam);
      // Two-state buttons cannot show the indeterminate state, so they become checked instead.
      if (state == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) state = BST_CHECKED;
      w->check = std::clamp(state, 0, 2);
      return 0;
    }
    case BM_GETSTATE:
      // The check state occupies the low two bits and is combined with flags: a checked, pushed
      // and focused button gives 1 + 4 + 8 = 13.
      return w->check | (w->pushed ? BST_PUSHED : 0) | (FocusedWindow() == w ? BST_FOCUS : 0);
    case BM_SETSTATE:
      w->pushed = wParam != 0;
      return 0;
    case BM_SETSTYLE:
      // Only the low word holds button styles; the window styles above it, such as WS_GROUP, must
      // survive.
      w->style = (w->style & 0xFFFF0000u) | LOWORD(wParam);
      return 0;
    case BM_CLICK:
      ClickButtonImpl(w);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) ClickButtonImpl(w);
      return 0;
    default:
      return 0;
  }
}

// Serves combo and list boxes through the same item helpers. The index usually arrives in wParam
// and the text in lParam, but LB_SETSEL carries its index in lParam and LB_GETSELITEMS its
// capacity in wParam. Failures are reported as -1, the value of both CB_ERR and LB_ERR.
LRESULT ListProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  bool combo = w->kind == Kind::ComboBox;
  int n = static_cast<int>(w->items.size());
  int index = static_cast<int>(wParam);
  const char* text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : nullptr;
  auto valid = [&](int i) { return i >= 0 && i < n; };
  if (combo) {
    switch (message) {
      case CB_ADDSTRING:
        // Without CBS_SORT, -1 makes InsertItemAt append.
        return InsertItemAt(w, (w->style & CBS_SORT) ? SortedPosition(w->items, text ? text : "") : -1, text);
      case CB_INSERTSTRING:
        // An explicit index is honoured even in a sorted combo box, so mixing this with
        // CB_ADDSTRING can leave the items out of order.
        return InsertItemAt(w, index, text);
      case CB_DELETESTRING:
        return DeleteItemAt(w, index);
      case CB_RESETCONTENT:
        ResetItems(w);
        return CB_OKAY;
      case CB_GETCOUNT:
        return n;
      case CB_GETCURSEL:
        return w->curSel;
      case CB_SETCURSEL:
        return SetCurSel(w, index);
      case CB_GETLBTEXT:
        if (!valid(index) || lParam == 0) return CB_ERR;
        // No buffer size is passed, so the caller must provide room for the length from
        // CB_GETLBTEXTLEN plus a terminator.
        strcpy(reinterpret_cast<char*>(lParam), w->items[static_cast<size_t>(index)].c_str());
        return static_cast<LRESULT>(w->items[static_cast<size_t>(index)].size());
      case CB_GETLBTEXTLEN:
        return valid(index) ? static_cast<LRESULT>(w->items[static_cast<size_t>(index)].size()) : CB_ERR;
      case CB_FINDSTRING:
        return FindItem(w->items, index, text, false);
      case CB_FINDSTRINGEXACT:
        return FindItem(w->items, index, text, true);
      case CB_SELECTSTRING: {
        // Matches by prefix, ignoring case; when nothing matches, the current selection is left
        // alone.
        int found = FindItem(w->items, index, text, false);
        if (found < 0) return CB_ERR;
        return SetCurSel(w, found);
      }
      case CB_GETITEMDATA:
        return valid(index) ? static_cast<LRESULT>(w->itemData[static_cast<size_t>(index)]) : CB_ERR;
      case CB_SETITEMDATA:
        if (!valid(index)) return CB_ERR;
        w->itemData[static_cast<size_t>(index)] = static_cast<DWORD_PTR>(lParam);
        return CB_OKAY;
      case CB_LIMITTEXT:
        w->limit = wParam == 0 ? 0x7FFFFFFEu : static_cast<UINT>(wParam);
        return TRUE;
      case CB_SHOWDROPDOWN:
        return TRUE;
      // The drop-down part is never modelled as open, so CB_SHOWDROPDOWN changes nothing that this
      // could report.
      case CB_GETDROPPEDSTATE:
        return FALSE;
      default:
        return 0;
    }
  }
  bool multi = (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  switch (message) {
    case LB_ADDSTRING:
      return InsertItemAt(w, (w->style & LBS_SORT) ? SortedPosition(w->items, text ? text : "") : -1, text);
    case LB_INSERTSTRING:
      return InsertItemAt(w, index, text);
    case LB_DELETESTRING:
      return DeleteItemAt(w, index);
    case LB_RESETCONTENT:
      ResetItems(w);
      return 0;
    case LB_GETCOUNT:
      return n;
    case LB_GETCURSEL:
      if (multi) return w->curSel;
      return w->curSel;
    case LB_SETCURSEL:
      if (multi) return LB_ERR;
      return SetCurSel(w, index);
    case LB_GETSEL:
      if (!valid(static_cast<int>(wParam))) return LB_ERR;
      // A multiple-selection list keeps a flag per item, while a single-selection list has just
      // curSel.
      return multi ? (w->itemSelected[wParam] ? 1 : 0) : (w->curSel == index ? 1 : 0);
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      int which = static_cast<int>(lParam);
      // Index -1 sets or clears all items and leaves curSel where it was.
      if (which == -1) {
        for (size_t k = 0; k < w->itemSelected.size(); ++k) w->itemSelected[k] = wParam != 0;
        return 0;
      }
      if (!valid(which)) return LB_ERR;
      w->itemSelected[static_cast<size_t>(which)] = wParam != 0;
      // In a multiple-selection list curSel is the item last addressed here, whether it was
      // selected or deselected.
      w->curSel = which;
      return 0;
    }
    case LB_GETSELCOUNT:
      if (!multi) return LB_ERR;
      return static_cast<LRESULT>(std::count(w->itemSelected.begin(), w->itemSelected.end(), true));
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      int count = 0;
      // Here index is the capacity of the caller's array, so with room for two and items 1, 4 and
      // 6 selected, 1 and 4 are returned.
      for (int k = 0; k < n && count < index; ++k) {
        if (w->itemSelected[static_cast<size_t>(k)]) out[count++] = k;
      }
      return count;
    }
    case LB_GETTEXT:
      if (!valid(index) || lParam == 0) return LB_ERR;
      strcpy(reinterpret_cast<char*>(lParam), w->items[static_cast<size_t>(index)].c_str());
      return static_cast<LRESULT>(w->items[static_cast<size_t>(index)].size());
    case LB_GETTEXTLEN:
      return valid(index) ? static_cast<LRESULT>(w->items[static_cast<size_t>(index)].size()) : LB_ERR;
    case LB_FINDSTRING:
      return FindItem(w->items, index, text, false);
    case LB_FINDSTRINGEXACT:
      return FindItem(w->items, index, text, true);
    case LB_SELECTSTRING: {
      int found = FindItem(w->items, index, text, false);
      if (found < 0) return LB_ERR;
      if (multi) return found;
      return SetCurSel(w, found);
    }
    case LB_GETITEMDATA:
      return valid(index) ? static_cast<LRESULT>(w->itemData[static_cast<size_t>(index)]) : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(index)) return LB_ERR;
      w->itemData[static_cast<size_t>(index)] = static_cast<DWORD_PTR>(lParam);
      return 0;
    case LB_GETTOPINDEX:
      return w->topIndex;
    case LB_SETTOPINDEX:
      if (!valid(index)) return LB_ERR;
      w->topIndex = index;
      return 0;
    default:
      return 0;
  }
}

// The highest position at which a full page still fits: a range of 0 to 99 with a page of 10 gives
// 99 - 9 = 90. Without a page it is the upper limit, and it never drops below the lower one, as
// std::clamp needs ordered bounds.
int ScrollMaxPos(const Window* w) {
  int top = w->upper - (w->page > 0 ? static_cast<int>(w->page) - 1 : 0);
  return std::max(top, w->lower);
}

LRESULT ScrollProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case SBM_SETPOS: {
      int old = w->pos;
      w->pos = std::clamp(static_cast<int>(wParam), w->lower, ScrollMaxPos(w));
      return old;
    }
    case SBM_GETPOS:
      return w->pos;
    case SBM_SETRANGE: {
      int old = w->pos;
      w->lower = static_cast<int>(wParam);
      w->upper = static_cast<int>(lParam);
      // Reversed limits are swapped because the clamping below relies on lower not exceeding
      // upper.
      if (w->upper < w->lower) std::swap(w->lower, w->upper);
      w->pos = std::clamp(w->pos, w->lower, ScrollMaxPos(w));
      return old;
    }
    case SBM_GETRANGE:
      if (wParam != 0) *reinterpret_cast<int*>(wParam) = w->lower;
      if (lParam != 0) *reinterpret_cast<int*>(lParam) = w->upper;
      return 0;
    // The order matters: the page is capped by the new range, and the position is clamped by both.
    // For 0 to 99 a page of 200 becomes 100, which leaves 0 as the sole position.
    case SBM_SETSCROLLINFO: {
      const SCROLLINFO* info = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (info == nullptr) return w->pos;
      if (info->fMask & SIF_RANGE) {
        w->lower = info->nMin;
        w->upper = std::max(info->nMax, info->nMin);
      }
      if (info->fMask & SIF_PAGE) {
        w->page = std::min<UINT>(info->nPage, static_cast<UINT>(w->upper - w->lower + 1));
      }
      if (info->fMask & SIF_POS) w->pos = info->nPos;
      // Runs even without SIF_POS, since a smaller range or larger page may have put the old
      // position out of bounds.
      w->pos = std::clamp(w->pos, w->lower, ScrollMaxPos(w));
      return w->pos;
    }
    case SBM_GETSCROLLINFO: {
      SCROLLINFO* info = reinterpret_cast<SCROLLINFO*>(lParam);
      if (info == nullptr) return FALSE;
      if (info->fMask & SIF_RANGE) {
        info->nMin = w->lower;
        info->nMax = w->upper;
      }
      if (info->fMask & SIF_PAGE) info->nPage = w->page;
      if (info->fMask & SIF_POS) info->nPos = w->pos;
      // Dragging is not modelled, so the tracking position equals the current one.
      if (info->fMask & SIF_TRACKPOS) info->nTrackPos = w->pos;
      return TRUE;
    }
    default:
      return 0;
  }
}

}  // namespace

void ClickButton(Window* w) { ClickButtonImpl(w); }

LRESULT DefaultProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window whose handle no longer resolves gets no default handling.
  if (w == nullptr || FromHwnd(ToHwnd(w)) == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT: {
      const char* text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
      if (w->kind == Kind::Edit) {
        // Goes through EditSetText for the caret reset and change notifications; the other kinds
        // get their text set silently.
        EditSetText(w, text);
      } else if (w->kind == Kind::ComboBox && !IsEditableCombo(w)) {
        // A drop-down list can show only its own items, so the text must equal one of them,
        // ignoring case, and the item's spelling is used. Otherwise nothing changes and CB_ERR is
        // returned.
        int found = FindItem(w->items, -1, text, true);
        if (found < 0) return CB_ERR;
        SetCurSel(w, found);
      } else {
        w->text = text;
        if (w->kind == Kind::ComboBox) w->selStart = w->selEnd = 0;
      }
      return TRUE;
    }
    case WM_GETTEXT:
      return CopyText(w->text, reinterpret_cast<char*>(lParam), static_cast<size_t>(wParam));
    case WM_GETTEXTLENGTH:
      return TextLength(w);
    case WM_SETREDRAW:
    case WM_SETFONT:
    case WM_PAINT:
      return 0;
    case WM_SETFOCUS:
      if (w->kind == Kind::Edit) NotifyParent(w, EN_SETFOCUS);
      if (w->kind == Kind::ComboBox) NotifyParent(w, CBN_SETFOCUS);
      if (w->kind == Kind::ListBox) NotifyParent(w, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (w->kind == Kind::Edit) NotifyParent(w, EN_KILLFOCUS);
      if (w->kind == Kind::ComboBox) NotifyParent(w, CBN_KILLFOCUS);
      if (w->kind == Kind::ListBox) NotifyParent(w, LBN_KILLFOCUS);
      return 0;
    case WM_CLOSE:
      // Closing a dialog is turned into its Cancel command, so one handler covers both ways out.
      if (w->kind == Kind::Dialog) return Send(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    default:
      break;
  }
  switch (w->kind) {
    case Kind::Edit:
      return EditProc(w, message, wParam, lParam);
    case Kind::Button:
      return ButtonProc(w, message, wParam, lParam);
    case Kind::ComboBox:
      if (IsEditableCombo(w) && (message == WM_CHAR || message == WM_PASTE)) {
        // Typing into the edit part of a combo box.
        if (message == WM_CHAR && IsPrintable(static_cast<unsigned char>(wParam))) {
          EditReplaceSelection(w, std::string(1, static_cast<char>(wParam)), true);
        }
        return 0;
      }
      return ListProc(w, message, wParam, lParam);
    case Kind::ListBox:
      return ListProc(w, message, wParam, lParam);
    case Kind::ScrollBar:
      return ScrollProc(w, message, wParam, lParam);
    case Kind::UpDown:
    case Kind::Progress:
      return CommonControlProc(w, message, wParam, lParam);
    default:
      return 0;
  }
}
// Replaces the selection with the text, or inserts at a bare caret, then puts the caret after it,
// sets the modified flag and notifies the parent. With byUser set, the control's input rules apply
// first and may refuse or shorten the text.
void EditReplaceSelection(Window* w, const std::string& text, bool byUser) {
  std::string insert = text;
  int len = TextLength(w);
  // The stored selection may lie beyond text that has since been shortened, so it is clamped
  // before being used as offsets.
  int s = std::clamp(std::min(w->selStart, w->selEnd), 0, len);
  int e = std::clamp(std::max(w->selStart, w->selEnd), 0, len);
  if (byUser) {
    if (w->style & ES_READONLY) {
      MessageBeep(0);
      return;
    }
    // One non-digit refuses the whole insertion, so pasting 12a adds nothing. The kind check
    // matters because the same bit on a combo box is CBS_UPPERCASE.
    if (w->kind == Kind::Edit && (w->style & ES_NUMBER) != 0) {
      for (char c : insert) {
        if (c < '0' || c > '9') {
          MessageBeep(0);
          return;
        }
      }
    }
    if (w->style & ES_UPPERCASE) {
      for (char& c : insert) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    } else if (w->style & ES_LOWERCASE) {
      for (char& c : insert) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    // The replaced selection frees its own space: with limit 10, length 8 and 3 characters
    // selected, room is 10 - (8 - 3) = 5. Room is negative if the program has set a longer text,
    // and is then treated as 0.
    long room = static_cast<long>(w->limit) - (len - (e - s));
    if (room < static_cast<long>(insert.size())) {
      insert.resize(static_cast<size_t>(std::max(room, 0L)));
      // The parent is told that input was cut, and the part that fits is still inserted unless the
      // handler destroyed the control.
      if (w->kind == Kind::Edit) NotifyParent(w, EN_MAXTEXT);
      if (FromHwnd(ToHwnd(w)) == nullptr) return;
    }
  }
  // With nothing to remove or insert, the modified flag stays as it is and the parent hears
  // nothing.
  if (insert.empty() && s == e) return;
  w->text = w->text.substr(0, static_cast<size_t>(s)) + insert + w->text.substr(static_cast<size_t>(e));
  w->selStart = w->selEnd = s + static_cast<int>(insert.size());
  w->modified = true;
  NotifyTextChange(w);
}

// Replaces the whole text by program: no read-only, digit or limit check applies. The modified
// flag is cleared before the notifications, so a handler that reads it sees an unmodified edit.
void EditSetText(Window* w, const std::string& text) {
  w->text = text;
  w->selStart = w->selEnd = 0;
  w->modified = false;
  NotifyTextChange(w);
}

}  // namespace winmfc

using namespace winmfc;

// ---------------------------------------------------------------------------
// Standard controls

HICON CStatic::SetIcon(HICON hIcon) {
  // The previous icon is returned without being destroyed, so it remains the caller's concern.
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return nullptr;
  HICON old = w->icon;
  w->icon = hIcon;
  return old;
}

HICON CStatic::GetIcon() const {
  Window* w = FromHwnd(m_hWnd);
  return w != nullptr ? w->icon : nullptr;
}

int CButton::GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
UINT CButton::GetState() const { return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
// The low word of the window style holds the button type and its BS_ options.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
  SendMessage(BM_SETSTYLE, nStyle, static_cast<LPARAM>(bRedraw));
}

void CEdit::LimitText(int nChars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
void CEdit::SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(const_cast<CEdit*>(this)->SendMessage(EM_GETLIMITTEXT)); }
DWORD CEdit::GetSel() const { return static_cast<DWORD>(const_cast<CEdit*>(this)->SendMessage(EM_GETSEL)); }
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  DWORD s = 0;
  DWORD e = 0;
  const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  nStartChar = static_cast<int>(s);
  nEndChar = static_cast<int>(e);
}
// Both halves are sign-extended so that 0xFFFF becomes -1, keeping its special meaning: in the low
// word it removes the selection, in the high word it selects to the end.
void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
  SetSel(static_cast<int>(static_cast<SHORT>(LOWORD(dwSelection))), static_cast<int>(static_cast<SHORT>(HIWORD(dwSelection))),
         bNoScroll);
}
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), static_cast<LPARAM>(nEndChar));
}
// The undo choice is sent along but has no effect, as no undo history is kept.
void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
  SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}
void CEdit::Clear() { SendMessage(WM_CLEAR); }
void CEdit::Copy() { SendMessage(WM_COPY); }
void CEdit::Cut() { SendMessage(WM_CUT); }
void CEdit::Paste() { SendMessage(WM_PASTE); }
BOOL CEdit::Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
BOOL CEdit::CanUndo() const { return static_cast<BOOL>(const_cast<CEdit*>(this)->SendMessage(EM_CANUNDO)); }
void CEdit::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly))); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(const_cast<CEdit*>(this)->SendMessage(EM_GETMODIFY)); }
void CEdit::SetModify(BOOL bModified) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified)); }
int CEdit::GetLineCount() const { return static_cast<int>(const_cast<CEdit*>(this)->SendMessage(EM_GETLINECOUNT)); }

// SendMessage is not const, so read-only getters cast that away. The result is narrowed to int,
// which suits counts and indices but not pointer-sized values.
#define SEND_CONST(cls, msg, w, l) static_cast<int>(const_cast<cls*>(this)->SendMessage(msg, w, l))

int CComboBox::GetCount() const { return SEND_CONST(CComboBox, CB_GETCOUNT, 0, 0); }
int CComboBox::GetCurSel() const { return SEND_CONST(CComboBox, CB_GETCURSEL, 0, 0); }
int CComboBox::SetCurSel(int nSelect) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
int CComboBox::AddString(LPCTSTR s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
int CComboBox::InsertString(int nIndex, LPCTSTR s) {
  return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(s)));
}
int CComboBox::DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const {
  return SEND_CONST(CComboBox, CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText));
}
// Asks for the length first, so the buffer has room for the terminator that the copy writes; that
// extra byte is then trimmed. A bad index empties the string.
void CComboBox::GetLBText(int nIndex, CString& rString) const {
  int n = GetLBTextLen(nIndex);
  if (n < 0) {
    rString.Empty();
    return;
  }
  std::string buffer(static_cast<size_t>(n) + 1, '\0');
  GetLBText(nIndex, buffer.data());
  buffer.resize(static_cast<size_t>(n));
  rString = CString(buffer);
}
int CComboBox::GetLBTextLen(int nIndex) const { return SEND_CONST(CComboBox, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex), 0); }
int CComboBox::FindString(int nStartAfter, LPCTSTR s) const {
  return SEND_CONST(CComboBox, CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(s));
}
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR s) const {
  return SEND_CONST(CComboBox, CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(s));
}
int CComboBox::SelectString(int nStartAfter, LPCTSTR s) {
  return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(s)));
}
// Avoids SEND_CONST because item data can hold a pointer, which int would cut short in a 64-bit
// build. A bad index returns CB_ERR widened to all ones, the same as stored data of -1.
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
  return static_cast<DWORD_PTR>(const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR d) {
  return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(d)));
}
BOOL CComboBox::LimitText(int nMaxChars) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars))); }
void CComboBox::ShowDropDown(BOOL bShowIt) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt)); }
BOOL CComboBox::GetDroppedState() const { return SEND_CONST(CComboBox, CB_GETDROPPEDSTATE, 0, 0); }

int CListBox::GetCount() const { return SEND_CONST(CListBox, LB_GETCOUNT, 0, 0); }
int CListBox::GetCurSel() const { return SEND_CONST(CListBox, LB_GETCURSEL, 0, 0); }
int CListBox::SetCurSel(int nSelect) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
int CListBox::GetSel(int nIndex) const { return SEND_CONST(CListBox, LB_GETSEL, static_cast<WPARAM>(nIndex), 0); }
int CListBox::SetSel(int nIndex, BOOL bSelect) {
  // The arguments swap places on purpose: LB_SETSEL expects the flag in wParam and the index in
  // lParam.
  return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(bSelect), static_cast<LPARAM>(nIndex)));
}
int CListBox::GetSelCount() const { return SEND_CONST(CListBox, LB_GETSELCOUNT, 0, 0); }
// The array must have room for nMaxItems entries; the return value tells how many were filled in,
// in ascending order.
int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const {
  return SEND_CONST(CListBox, LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), reinterpret_cast<LPARAM>(rgIndex));
}
int CListBox::AddString(LPCTSTR s) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
int CListBox::InsertString(int nIndex, LPCTSTR s) {
  return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(s)));
}
int CListBox::DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const {
  return SEND_CONST(CListBox, LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer));
}
// As with the combo box, the length is fetched first and the terminator's byte removed after the
// copy.
void CListBox::GetText(int nIndex, CString& rString) const {
  int n = GetTextLen(nIndex);
  if (n < 0) {
    rString.Empty();
    return;
  }
  std::string buffer(static_cast<size_t>(n) + 1, '\0');
  GetText(nIndex, buffer.data());
  buffer.resize(static_cast<size_t>(n));
  rString = CString(buffer);
}
int CListBox::GetTextLen(int nIndex) const { return SEND_CONST(CListBox, LB_GETTEXTLEN, static_cast<WPARAM>(nIndex), 0); }
int CListBox::FindString(int nStartAfter, LPCTSTR s) const {
  return SEND_CONST(CListBox, LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(s));
}
int CListBox::FindStringExact(int nIndexStart, LPCTSTR s) const {
  return SEND_CONST(CListBox, LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(s));
}
int CListBox::SelectString(int nStartAfter, LPCTSTR s) {
  return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(s)));
}
// Keeps the full pointer width, unlike the getters built on SEND_CONST.
DWORD_PTR CListBox::GetItemData(int nIndex) const {
  return static_cast<DWORD_PTR>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR d) {
  return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(d)));
}
int CListBox::GetTopIndex() const { return SEND_CONST(CListBox, LB_GETTOPINDEX, 0, 0); }
int CListBox::SetTopIndex(int nIndex) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex))); }

int CScrollBar::GetScrollPos() const { return SEND_CONST(CScrollBar, SBM_GETPOS, 0, 0); }
int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) {
  return static_cast<int>(SendMessage(SBM_SETPOS, static_cast<WPARAM>(nPos), static_cast<LPARAM>(bRedraw)));
}
void CScrollBar::GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const {
  const_cast<CScrollBar*>(this)->SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos),
                                             reinterpret_cast<LPARAM>(lpMaxPos));
}
void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL) {
  SendMessage(SBM_SETRANGE, static_cast<WPARAM>(nMinPos), static_cast<LPARAM>(nMaxPos));
}
// Reports TRUE whatever position results; a caller that needs the clamped position must read it
// back.
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
  SendMessage(SBM_SETSCROLLINFO, static_cast<WPARAM>(bRedraw), reinterpret_cast<LPARAM>(lpScrollInfo));
  return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) {
  if (lpScrollInfo == nullptr) return FALSE;
  // The caller's mask is overwritten by nMask, and fields whose bit is missing keep their previous
  // contents.
  lpScrollInfo->fMask = nMask;
  return static_cast<BOOL>(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpScrollInfo)));
}
// Reads the window directly and takes the page into account, so the limit can be lower than the
// upper end of the range.
int CScrollBar::GetScrollLimit() {
  Window* w = FromHwnd(m_hWnd);
  return w != nullptr ? ScrollMaxPos(w) : 0;
}
void CScrollBar::ShowScrollBar(BOOL bShow) { ShowWindow(bShow ? SW_SHOW : SW_HIDE); }
BOOL CScrollBar::EnableScrollBar(UINT nArrowFlags) {
  // The value 3 is ESB_DISABLE_BOTH and disables the whole control; arrows are not tracked one by
  // one.
  EnableWindow(nArrowFlags != 3);
  return TRUE;
}
