// The common controls: list view, up-down, progress bar, image list.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wndmodel.h"

namespace winmfc {
namespace {

// Models the list view, up-down control, progress bar and image list as plain state on a Window,
// without drawing. Spin and progress wrappers go through SendMessage, whose messages are answered
// by CommonControlProc; the list wrappers look the Window up from m_hWnd and edit its rows and
// columns directly. List state changes pass through ChangeItemState, which asks the parent before
// and tells it after. Up-down steps go through SpinBy, which may read its number from the buddy's
// text and write it back there. Parent handlers run in the middle of these operations, so row
// pointers and window liveness are looked up again afterwards.
int Clamp(int v, int a, int b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }

// The position shown by the buddy: decimal with thousands separators unless
// UDS_NOTHOUSANDS, or hexadecimal in base 16.
std::string FormatPosition(const Window* ud) {
  char text[32];
  // Hexadecimal text has at least four digits, so 255 becomes 0x00FF; ReadBuddy parses that back
  // because strtoll accepts the 0x prefix in base 16.
  if (ud->base == 16) {
    snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(ud->pos));
    return text;
  }
  snprintf(text, sizeof text, "%d", ud->pos);
  std::string digits = text;
  if (ud->style & UDS_NOTHOUSANDS) return digits;
  // The sign is set aside so that grouping counts digits alone; otherwise -123 would gain a comma
  // right after the minus.
  bool negative = !digits.empty() && digits[0] == '-';
  std::string body = negative ? digits.substr(1) : digits;
  std::string out;
  int count = 0;
  // Walks the digits from the right and puts a comma before the fourth, seventh and so on: 1234567
  // becomes 1,234,567, while 123 stays as it is.
  for (auto it = body.rbegin(); it != body.rend(); ++it) {
    if (count > 0 && count % 3 == 0) out.insert(out.begin(), ',');
    out.insert(out.begin(), *it);
    ++count;
  }
  return negative ? "-" + out : out;
}

// The buddy's number, if it holds one within the range.
bool ReadBuddy(const Window* ud, int* value) {
  if (ud->buddy == nullptr || FromHwnd(ToHwnd(ud->buddy)) == nullptr) return false;
  std::string text;
  // Drops the separators that FormatPosition adds, so 1,234 reads back as 1234.
  for (char c : ud->buddy->text) {
    if (c != ',' && c != ' ') text += c;
  }
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, ud->base == 16 ? 16 : 10);
  // The whole text must be a number: 12a stops at the a and is refused. On failure *value is left
  // alone, so callers keep their previous position.
  if (end == text.c_str() || *end != '\0') return false;
  // The ends are ordered first because an up-down range may run backwards, with upper below lower.
  if (v < std::min(ud->lower, ud->upper) || v > std::max(ud->lower, ud->upper)) return false;
  *value = static_cast<int>(v);
  return true;
}

// Tells the parent about a position the way a scroll bar would. The message has just 16 bits for
// the position, so 70000 arrives as 4464; a handler that needs larger values must ask the control
// with UDM_GETPOS32.
void SendScroll(Window* ud, UINT code) {
  if (ud->parent == nullptr) return;
  UINT message = (ud->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  Send(ud->parent, message, MAKEWPARAM(code, static_cast<WORD>(ud->pos)), reinterpret_cast<LPARAM>(ToHwnd(ud)));
}

// Bounds-checked access to a row, null for a missing window or index. The pointer goes into the
// rows vector, so it must be fetched again after anything that can insert or delete rows,
// including a notification to the parent.
ListRow* RowAt(Window* w, int item) {
  if (w == nullptr || item < 0 || item >= static_cast<int>(w->rows.size())) return nullptr;
  return &w->rows[static_cast<size_t>(item)];
}

// Rows hold at least one text even in a view without columns, because the item text lives in
// texts[0] and the sorted insert reads it unconditionally.
size_t TextSlots(const Window* w) { return std::max<size_t>(1, w->columns.size()); }

// Changes an item's state with the notifications the Windows control sends;
// a single-selection view gives up the other selection first, and only one
// item holds the focus.
bool ChangeItemState(Window* w, int item, UINT state, UINT mask) {
  ListRow* row = RowAt(w, item);
  if (row == nullptr) return false;
  UINT old = row->state;
  // Bits outside the mask survive: with selected and focused both set, state 0 under mask
  // LVIS_SELECTED leaves the focus bit alone.
  UINT next = (old & ~mask) | (state & mask);
  // Asking for the state the item already has counts as success and sends no notification.
  if (next == old) return true;
  NMLISTVIEW nm{};
  nm.hdr.code = LVN_ITEMCHANGING;
  nm.iItem = item;
  nm.uNewState = next;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = row->data;
  // A nonzero answer to LVN_ITEMCHANGING vetoes the change before anything has been modified.
  if (NotifyParentNM(w, &nm.hdr) != 0) return false;
  // The handler may have destroyed the list, so its handle is resolved again before the rows are
  // touched.
  if (FromHwnd(ToHwnd(w)) == nullptr) return false;
  if ((next & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (w->style & LVS_SINGLESEL)) {
    for (int k = 0; k < static_cast<int>(w->rows.size()); ++k) {
      // The nested call clears a bit rather than setting one, so it cannot enter these loops again
      // and the recursion stops at one level.
      if (k != item && (w->rows[static_cast<size_t>(k)].state & LVIS_SELECTED)) ChangeItemState(w, k, 0, LVIS_SELECTED);
    }
  }
  if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    for (int k = 0; k < static_cast<int>(w->rows.size()); ++k) {
      if (k != item && (w->rows[static_cast<size_t>(k)].state & LVIS_FOCUSED)) ChangeItemState(w, k, 0, LVIS_FOCUSED);
    }
  }
  // Handlers run by the notifications above may have deleted rows or changed this item. The row is
  // therefore fetched again and old and next are recomputed, so that LVN_ITEMCHANGED reports the
  // transition that really takes place.
  row = RowAt(w, item);
  if (row == nullptr) return false;
  old = row->state;
  next = (old & ~mask) | (state & mask);
  row->state = next;
  nm.hdr.code = LVN_ITEMCHANGED;
  nm.uNewState = next;
  nm.uOldState = old;
  nm.lParam = row->data;
  NotifyParentNM(w, &nm.hdr);
  return true;
}

// Estimates six pixels per byte of text instead of measuring a font.
int TextWidth(const std::string& text) { return static_cast<int>(text.size()) * 6; }

}  // namespace

// Writes the position into the buddy when UDS_SETBUDDYINT asks for it. The text goes through
// WM_SETTEXT, so an edit with default handling raises its EN_UPDATE and EN_CHANGE notifications as
// a side effect.
void UpdateBuddy(Window* ud) {
  if (ud->buddy == nullptr || (ud->style & UDS_SETBUDDYINT) == 0) return;
  if (FromHwnd(ToHwnd(ud->buddy)) == nullptr) return;
  std::string text = FormatPosition(ud);
  Send(ud->buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Moves the position one unit at a time, so a delta of 3 gives the parent three separate
// UDN_DELTAPOS notifications, each of which can be refused or altered on its own.
void SpinBy(Window* ud, int delta) {
  int steps = delta < 0 ? -delta : delta;
  int direction = delta < 0 ? -1 : 1;
  for (int k = 0; k < steps; ++k) {
    // Checked on each round because a handler called in the previous one may have destroyed or
    // disabled the control.
    if (FromHwnd(ToHwnd(ud)) == nullptr || !ud->enabled) return;
    int fromBuddy = 0;
    // A number typed into the buddy replaces the stored position first, so stepping continues from
    // what the user sees. Unreadable or out-of-range text is ignored and the old position is used.
    if ((ud->style & UDS_SETBUDDYINT) && ReadBuddy(ud, &fromBuddy)) ud->pos = fromBuddy;
    // "Up" moves towards the upper end of the range, whichever way it runs.
    int step = (ud->upper >= ud->lower ? 1 : -1) * direction;
    NMUPDOWN nm{};
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = ud->pos;
    nm.iDelta = step;
    // A veto skips this one step; the remaining steps are still offered to the parent.
    if (NotifyParentNM(ud, &nm.hdr) != 0) continue;
    if (FromHwnd(ToHwnd(ud)) == nullptr) return;
    int lo = std::min(ud->lower, ud->upper);
    int hi = std::max(ud->lower, ud->upper);
    // Uses nm.iDelta rather than step because the handler may have changed it, and adds in 64 bits
    // so that a large delta cannot overflow before the range check.
    long long next = static_cast<long long>(ud->pos) + nm.iDelta;
    // Past the end, the position stops there or, with UDS_WRAP, jumps to the opposite end without
    // carrying the excess. In a range of 0 to 10, a step from 10 to 11 gives 10 without wrapping
    // and 0 with it.
    if (next < lo || next > hi) {
      if (!(ud->style & UDS_WRAP)) next = std::clamp<long long>(next, lo, hi);
      else next = next < lo ? hi : lo;
    }
    // At the end of the range nothing moves, so neither the buddy nor the parent hears of it.
    if (next == ud->pos) continue;
    ud->pos = static_cast<int>(next);
    // The buddy is updated before the scroll messages, so a parent that reads its text in
    // WM_VSCROLL or WM_HSCROLL finds the new number.
    UpdateBuddy(ud);
    SendScroll(ud, SB_THUMBPOSITION);
    SendScroll(ud, SB_ENDSCROLL);
  }
}

// Answers up-down messages first and treats a window of another kind as a progress bar, so callers
// must pass just these two kinds. Both keep their range and position in lower, upper and pos, but
// pack 16-bit ranges in opposite orders.
LRESULT CommonControlProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (w->kind == Kind::UpDown) {
    switch (message) {
      case UDM_SETRANGE:
        // The low word is the upper limit and the high word the lower one, both signed. The
        // position is not clamped here; that waits for the next UDM_SETPOS or step.
        w->upper = static_cast<SHORT>(LOWORD(lParam));
        w->lower = static_cast<SHORT>(HIWORD(lParam));
        return 0;
      case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(w->upper), static_cast<WORD>(w->lower));
      case UDM_SETRANGE32:
        w->lower = static_cast<int>(wParam);
        w->upper = static_cast<int>(lParam);
        return 0;
      case UDM_GETRANGE32:
        if (wParam != 0) *reinterpret_cast<int*>(wParam) = w->lower;
        if (lParam != 0) *reinterpret_cast<int*>(lParam) = w->upper;
        return 0;
      case UDM_SETPOS:
      case UDM_SETPOS32: {
        int old = w->pos;
        // UDM_SETPOS carries a signed 16-bit value in the low word, whereas UDM_SETPOS32 uses the
        // whole parameter.
        int requested = message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam);
        // The request is clamped, the buddy rewritten and the previous position returned; the
        // parent gets no UDN_DELTAPOS or scroll message from this path.
        w->pos = Clamp(requested, w->lower, w->upper);
        UpdateBuddy(w);
        return old;
      }
      case UDM_GETPOS: {
        int value = 0;
        bool error = false;
        if (w->buddy != nullptr && (w->style & UDS_SETBUDDYINT)) {
          if (ReadBuddy(w, &value)) {
            w->pos = value;
          } else {
            error = true;
          }
        }
        // The high word flags an unreadable buddy while the low word still carries the last good
        // position: position 5 with bad text returns 65541. Without UDS_SETBUDDYINT the buddy is
        // not consulted and no error is reported.
        return MAKELONG(static_cast<WORD>(w->pos), error ? 1 : 0);
      }
      case UDM_GETPOS32: {
        int value = 0;
        bool error = false;
        if (w->buddy != nullptr && (w->style & UDS_SETBUDDYINT)) {
          if (ReadBuddy(w, &value)) {
            w->pos = value;
          } else {
            error = true;
          }
        }
        if (lParam != 0) *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
        return w->pos;
      }
      case UDM_SETBUDDY: {
        Window* old = w->buddy;
        // Only the link changes; the new buddy's text is not written until the position is next
        // set or stepped.
        w->buddy = FromHwnd(reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(old != nullptr ? ToHwnd(old) : nullptr);
      }
      case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(w->buddy != nullptr ? ToHwnd(w->buddy) : nullptr);
      case UDM_SETBASE: {
        // Bases other than 10 and 16 are refused with 0, which cannot be mistaken for a previous
        // base on success. The buddy keeps its present text until the next update.
        if (wParam != 10 && wParam != 16) return 0;
        int old = w->base;
        w->base = static_cast<int>(wParam);
        return old;
      }
      case UDM_GETBASE:
        return w->base;
      default:
        return 0;
    }
  }
  // Progress bars
  switch (message) {
    case PBM_SETRANGE: {
      LRESULT old = MAKELONG(static_cast<WORD>(w->lower), static_cast<WORD>(w->upper));
      // Unlike the up-down message, the low word is the lower limit here, and both words are taken
      // as unsigned.
      w->lower = LOWORD(lParam);
      w->upper = HIWORD(lParam);
      // The position is pulled into the new range at once, so narrowing 0 to 100 down to 0 to 50
      // moves a position of 80 to 50.
      w->pos = Clamp(w->pos, w->lower, w->upper);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(static_cast<WORD>(w->lower), static_cast<WORD>(w->upper));
      w->lower = static_cast<int>(wParam);
      w->upper = static_cast<int>(lParam);
      w->pos = Clamp(w->pos, w->lower, w->upper);
      return old;
    }
    case PBM_GETRANGE:
      return wParam ? w->lower : w->upper;
    case PBM_SETPOS: {
      int old = w->pos;
      w->pos = Clamp(static_cast<int>(wParam), w->lower, w->upper);
      return old;
    }
    case PBM_DELTAPOS: {
      int old = w->pos;
      w->pos = Clamp(w->pos + static_cast<int>(wParam), w->lower, w->upper);
      return old;
    }
    case PBM_SETSTEP: {
      int old = w->step;
      w->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      int old = w->pos;
      int next = w->pos + w->step;
      // Overshoot is carried round to the start: with a range of 0 to 100, position 95 and step
      // 10, next is 105 and becomes 5. Landing exactly on 100 stays there. The clamp afterwards
      // catches negative steps and steps longer than the range.
      if (next > w->upper) next = w->lower + (next - w->upper);
      w->pos = Clamp(next, w->lower, w->upper);
      return old;
    }
    case PBM_GETPOS:
      return w->pos;
    default:
      return 0;
  }
}

}  // namespace winmfc

using namespace winmfc;

// ---------------------------------------------------------------------------

CImageList::CImageList() : m_hImageList(nullptr) {}
CImageList::~CImageList() = default;

// The handle is this object's own address and serves as the mark that the list exists; no system
// image list is made. Creating again starts the count from zero, and the flags, initial size and
// growth arguments are ignored.
BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
  m_cx = cx;
  m_cy = cy;
  m_count = 0;
  m_hImageList = reinterpret_cast<HIMAGELIST>(this);
  return TRUE;
}

// Succeeds once per Create; a second call finds a null handle and returns FALSE.
BOOL CImageList::DeleteImageList() {
  if (m_hImageList == nullptr) return FALSE;
  m_hImageList = nullptr;
  m_count = 0;
  return TRUE;
}

// Hands out consecutive indices from 0 and counts the icon without storing its handle. An
// uncreated list or a null icon gives -1.
int CImageList::Add(HICON hIcon) {
  if (m_hImageList == nullptr || hIcon == nullptr) return -1;
  return m_count++;
}

int CImageList::GetImageCount() const { return m_count; }
HIMAGELIST CImageList::GetSafeHandle() const { return m_hImageList; }

// ---------------------------------------------------------------------------

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr || nCol < 0) return -1;
  size_t before = w->columns.size();
  // An index beyond the end appends, so the returned column number can be smaller than the one
  // asked for.
  nCol = std::min(nCol, static_cast<int>(before));
  ListColumn column;
  column.heading = lpszColumnHeading != nullptr ? lpszColumnHeading : "";
  column.format = nFormat;
  column.width = nWidth < 0 ? 0 : nWidth;
  w->columns.insert(w->columns.begin() + nCol, column);
  // The item text stays with the first column; later columns' texts move.
  if (before > 0) {
    for (ListRow& row : w->rows) {
      // Short rows are padded to the old column count first, so that the insert position below
      // lies within the vector.
      if (row.texts.size() < before) row.texts.resize(before);
      if (nCol > 0) row.texts.insert(row.texts.begin() + nCol, std::string());
      else row.texts.insert(row.texts.begin() + 1, std::string());
    }
  }
  return nCol;
}

// Fields whose mask bit is missing get defaults: an empty heading, left alignment, and a width of
// -1 that the other overload turns into 0.
int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn) {
  if (pColumn == nullptr) return -1;
  return InsertColumn(nCol, (pColumn->mask & LVCF_TEXT) ? pColumn->pszText : "",
                      (pColumn->mask & LVCF_FMT) ? pColumn->fmt : LVCFMT_LEFT,
                      (pColumn->mask & LVCF_WIDTH) ? pColumn->cx : -1, -1);
}

BOOL CListCtrl::DeleteColumn(int nCol) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr || nCol < 0 || nCol >= static_cast<int>(w->columns.size())) return FALSE;
  w->columns.erase(w->columns.begin() + nCol);
  for (ListRow& row : w->rows) {
    // The last remaining text is kept when column 0 goes, because each row must still have an item
    // text. With two texts a, b, deleting column 0 leaves b as the item text.
    if (nCol < static_cast<int>(row.texts.size()) && !(nCol == 0 && row.texts.size() == 1))
      row.texts.erase(row.texts.begin() + nCol);
  }
  return TRUE;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr || nCol < 0 || nCol >= static_cast<int>(w->columns.size())) return FALSE;
  // Both automatic widths take the longest cell in the column, and LVSCW_AUTOSIZE_USEHEADER also
  // considers the heading. A longest text of four characters gives 4 * 6 + 12 = 36. Other negative
  // widths end up as 0.
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
    int widest = cx == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(w->columns[static_cast<size_t>(nCol)].heading) : 0;
    for (const ListRow& row : w->rows) {
      if (nCol < static_cast<int>(row.texts.size()))
        widest = std::max(widest, TextWidth(row.texts[static_cast<size_t>(nCol)]));
    }
    cx = widest + 12;
  }
  w->columns[static_cast<size_t>(nCol)].width = std::max(cx, 0);
  return TRUE;
}

int CListCtrl::GetColumnWidth(int nCol) const {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr || nCol < 0 || nCol >= static_cast<int>(w->columns.size())) return 0;
  return w->columns[static_cast<size_t>(nCol)].width;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

int CListCtrl::InsertItem(const LVITEM* pItem) {
  if (pItem == nullptr || pItem->iSubItem != 0) return -1;
  return InsertItem(pItem->mask, pItem->iItem, pItem->pszText, pItem->state, pItem->stateMask, pItem->iImage,
                    pItem->lParam);
}

// The other InsertItem overloads end here. Callers must use the returned index, since it can
// differ from nItem: large indices append, and a view with LVS_SORTASCENDING picks the place
// itself.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr || nItem < 0) return -1;
  ListRow row;
  row.texts.assign(TextSlots(w), std::string());
  if ((nMask & LVIF_TEXT) && lpszItem != nullptr) row.texts[0] = lpszItem;
  if (nMask & LVIF_IMAGE) row.image = nImage;
  if (nMask & LVIF_PARAM) row.data = lParam;
  int at = std::min(nItem, static_cast<int>(w->rows.size()));
  if (w->style & LVS_SORTASCENDING) {
    at = 0;
    // Passing over equal texts puts a new item after existing ones with the same text, ignoring
    // case, so duplicates keep their order of insertion.
    while (at < static_cast<int>(w->rows.size()) &&
           _stricmp(w->rows[static_cast<size_t>(at)].texts[0].c_str(), row.texts[0].c_str()) <= 0)
      ++at;
  }
  w->rows.insert(w->rows.begin() + at, row);
  // Keeps the selection mark on the same row when the new one lands at or before it; a mark of -1
  // is unaffected.
  if (w->selectionMark >= at) ++w->selectionMark;
  // State is applied after the row is in place, so the parent's notifications carry a valid index
  // and single-selection rules apply.
  if ((nMask & LVIF_STATE) && (nState & nStateMask) != 0) ChangeItemState(w, at, nState, nStateMask);
  return at;
}

BOOL CListCtrl::SetItem(const LVITEM* pItem) {
  if (pItem == nullptr) return FALSE;
  return SetItem(pItem->iItem, pItem->iSubItem, pItem->mask, pItem->pszText, pItem->iImage, pItem->state,
                 pItem->stateMask, pItem->lParam);
}

// Text can be set in any existing column, while image, data and state belong to the whole item;
// for another subitem those are skipped and the call still succeeds.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  Window* w = FromHwnd(m_hWnd);
  ListRow* row = RowAt(w, nItem);
  if (row == nullptr || nSubItem < 0 || nSubItem >= static_cast<int>(TextSlots(w))) return FALSE;
  if (nMask & LVIF_TEXT) {
    if (row->texts.size() <= static_cast<size_t>(nSubItem)) row->texts.resize(static_cast<size_t>(nSubItem) + 1);
    row->texts[static_cast<size_t>(nSubItem)] = lpszItem != nullptr ? lpszItem : "";
  }
  if ((nMask & LVIF_IMAGE) && nSubItem == 0) row->image = nImage;
  if ((nMask & LVIF_PARAM) && nSubItem == 0) row->data = lParam;
  // Done last because the notifications may run code that changes the rows, after which the row
  // pointer can no longer be used.
  if ((nMask & LVIF_STATE) && nSubItem == 0) ChangeItemState(w, nItem, nState, nStateMask);
  return TRUE;
}

BOOL CListCtrl::GetItem(LVITEM* pItem) const {
  Window* w = FromHwnd(m_hWnd);
  if (pItem == nullptr) return FALSE;
  ListRow* row = RowAt(w, pItem->iItem);
  if (row == nullptr || pItem->iSubItem < 0) return FALSE;
  if ((pItem->mask & LVIF_TEXT) && pItem->pszText != nullptr && pItem->cchTextMax > 0) {
    std::string text = static_cast<size_t>(pItem->iSubItem) < row->texts.size()
                           ? row->texts[static_cast<size_t>(pItem->iSubItem)]
                           : std::string();
    // Copies as much as fits, with the terminator counted in cchTextMax; a subitem without stored
    // text yields an empty string.
    strncpy_s(pItem->pszText, static_cast<size_t>(pItem->cchTextMax), text.c_str(), _TRUNCATE);
  }
  if (pItem->mask & LVIF_IMAGE) pItem->iImage = row->image;
  if (pItem->mask & LVIF_PARAM) pItem->lParam = row->data;
  if (pItem->mask & LVIF_STATE) pItem->state = row->state & pItem->stateMask;
  return TRUE;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  return SetItem(nItem, nSubItem, LVIF_TEXT, lpszText, 0, 0, 0, 0);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  ListRow* row = RowAt(FromHwnd(m_hWnd), nItem);
  if (row == nullptr || nSubItem < 0 || static_cast<size_t>(nSubItem) >= row->texts.size()) return CString();
  return CString(row->texts[static_cast<size_t>(nSubItem)]);
}

// Returns the number of characters actually copied, after truncation. A missing item gives an
// empty buffer and 0, the same as an empty text.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
  if (lpszText == nullptr || nLen <= 0) return 0;
  CString text = GetItemText(nItem, nSubItem);
  strncpy_s(lpszText, static_cast<size_t>(nLen), text, _TRUNCATE);
  return static_cast<int>(strlen(lpszText));
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return FALSE;
  // Index -1 means all items, and TRUE comes back even if the parent vetoed some. The row count is
  // read on each pass because handlers can delete rows.
  if (nItem == -1) {
    for (int k = 0; k < static_cast<int>(w->rows.size()); ++k) ChangeItemState(w, k, nState, nMask);
    return TRUE;
  }
  return ChangeItemState(w, nItem, nState, nMask) ? TRUE : FALSE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
  ListRow* row = RowAt(FromHwnd(m_hWnd), nItem);
  return row != nullptr ? (row->state & nMask) : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  ListRow* row = RowAt(FromHwnd(m_hWnd), nItem);
  if (row == nullptr) return FALSE;
  row->data = static_cast<LPARAM>(dwData);
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  ListRow* row = RowAt(FromHwnd(m_hWnd), nItem);
  return row != nullptr ? static_cast<DWORD_PTR>(row->data) : 0;
}

// Rows after the deleted one move up, and the selection mark follows: deleting row 2 moves a mark
// at 5 to 4. The parent is not notified.
BOOL CListCtrl::DeleteItem(int nItem) {
  Window* w = FromHwnd(m_hWnd);
  if (RowAt(w, nItem) == nullptr) return FALSE;
  w->rows.erase(w->rows.begin() + nItem);
  if (w->selectionMark == nItem) w->selectionMark = -1;
  else if (w->selectionMark > nItem) --w->selectionMark;
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return FALSE;
  w->rows.clear();
  w->selectionMark = -1;
  return TRUE;
}

int CListCtrl::GetItemCount() const {
  Window* w = FromHwnd(m_hWnd);
  return w != nullptr ? static_cast<int>(w->rows.size()) : 0;
}

// Searches after nItem, so -1 starts at the first row. When both flags are given a row must
// satisfy both; with neither, the next row matches whatever its state.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return -1;
  UINT want = 0;
  if (nFlags & LVNI_SELECTED) want |= LVIS_SELECTED;
  if (nFlags & LVNI_FOCUSED) want |= LVIS_FOCUSED;
  for (int k = std::max(nItem + 1, 0); k < static_cast<int>(w->rows.size()); ++k) {
    if ((w->rows[static_cast<size_t>(k)].state & want) == want) return k;
  }
  return -1;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  int first = GetNextItem(-1, LVNI_SELECTED);
  // A POSITION stores the index plus one, so that row 0 becomes 1 and stays distinct from the null
  // that ends the iteration.
  return first < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<UINT_PTR>(first) + 1);
}

// Returns the row held in pos and looks up the following one right away, so the caller may
// deselect the returned row. Deleting it shifts later rows while pos still holds the old index.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int item = static_cast<int>(reinterpret_cast<UINT_PTR>(pos)) - 1;
  int next = GetNextItem(item, LVNI_SELECTED);
  pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<UINT_PTR>(next) + 1);
  return item;
}

UINT CListCtrl::GetSelectedCount() const {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return 0;
  return static_cast<UINT>(std::count_if(w->rows.begin(), w->rows.end(),
                                         [](const ListRow& r) { return (r.state & LVIS_SELECTED) != 0; }));
}

int CListCtrl::GetSelectionMark() const {
  Window* w = FromHwnd(m_hWnd);
  return w != nullptr ? w->selectionMark : -1;
}

int CListCtrl::SetSelectionMark(int iIndex) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return -1;
  int old = w->selectionMark;
  w->selectionMark = iIndex;
  return old;
}

// Nothing scrolls in this model, so the result just tells whether the item exists, which agrees
// with the constant top index of 0 below.
BOOL CListCtrl::EnsureVisible(int nItem, BOOL) { return RowAt(FromHwnd(m_hWnd), nItem) != nullptr; }
int CListCtrl::GetTopIndex() const { return 0; }

// Counts whole rows below the header: a client height of 200 gives (200 - 24) / 17 = 10. A view
// shorter than its header gives 0.
int CListCtrl::GetCountPerPage() const {
  RECT r;
  GetClientRect(&r);
  // A header of 24 pixels, rows of 17.
  return std::max(0, static_cast<int>(r.bottom - r.top - 24) / 17);
}

// Stores the pointer without taking ownership, so the image list must outlive its use here; the
// previous pointer is returned, not deleted.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr || nImageListType < 0 || nImageListType > 2) return nullptr;
  CImageList* old = w->imageLists[nImageListType];
  w->imageLists[nImageListType] = pImageList;
  return old;
}

CImageList* CListCtrl::GetImageList(int nImageListType) const {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr || nImageListType < 0 || nImageListType > 2) return nullptr;
  return w->imageLists[nImageListType];
}

// Replaces the whole set of extended bits, so a caller adding one style must combine it with
// GetExtendedStyle first.
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
  Window* w = FromHwnd(m_hWnd);
  if (w == nullptr) return 0;
  DWORD old = w->lvExStyle;
  w->lvExStyle = dwNewStyle;
  return old;
}

DWORD CListCtrl::GetExtendedStyle() const {
  Window* w = FromHwnd(m_hWnd);
  return w != nullptr ? w->lvExStyle : 0;
}

// A check mark is a state image index held from bit 12 up: 2 for checked (0x2000) and 1 for
// unchecked (0x1000). Going through SetItemState lets the parent see and veto the change.
BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
  return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int nItem) const {
  return ((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1) > 0 ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------

void CSpinButtonCtrl::SetRange(short nLower, short nUpper) {
  // The upper limit goes into the low word, matching how UDM_SETRANGE is unpacked; swapping the
  // two would reverse the control's direction.
  SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower));
}
void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
  SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
}
DWORD CSpinButtonCtrl::GetRange() const {
  return static_cast<DWORD>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETRANGE));
}
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  DWORD r = GetRange();
  // The casts through SHORT restore the sign, so a limit of -10 does not come back as 65526.
  lower = static_cast<SHORT>(HIWORD(r));
  upper = static_cast<SHORT>(LOWORD(r));
}
void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
  const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                                                  reinterpret_cast<LPARAM>(&upper));
}
// Carries only 16 bits of the position; values outside the short range need SetPos32.
int CSpinButtonCtrl::SetPos(int nPos) {
  return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0)));
}
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETPOS)); }
int CSpinButtonCtrl::SetPos32(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, nPos)); }
int CSpinButtonCtrl::GetPos32(LPBOOL lpbError) const {
  return static_cast<int>(
      const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(lpbError)));
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
  HWND old = reinterpret_cast<HWND>(
      SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy != nullptr ? pWndBuddy->m_hWnd : nullptr)));
  return FromHandle(old);
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  return FromHandle(reinterpret_cast<HWND>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETBUDDY)));
}
int CSpinButtonCtrl::SetBase(int nBase) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(nBase))); }
UINT CSpinButtonCtrl::GetBase() const {
  return static_cast<UINT>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETBASE));
}

// ---------------------------------------------------------------------------

void CProgressCtrl::SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
void CProgressCtrl::SetRange32(int nLower, int nUpper) {
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
}
// PBM_GETRANGE returns one limit per call, the lower for TRUE and the upper for FALSE, so two
// messages are needed.
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
  nLower = static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETRANGE, TRUE));
  nUpper = static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETRANGE, FALSE));
}
int CProgressCtrl::SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
int CProgressCtrl::GetPos() const { return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS)); }
int CProgressCtrl::OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
int CProgressCtrl::SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }

namespace winmfc {

// List-view actions of the dialog session.
void ListClick(Window* w, int row, bool doubleClick) {
  for (int k = 0; k < static_cast<int>(w->rows.size()); ++k) {
    if (k != row && (w->rows[static_cast<size_t>(k)].state & LVIS_SELECTED)) ChangeItemState(w, k, 0, LVIS_SELECTED);
  }
  // Selection and focus change in one call, so the parent sees a single pair of notifications for
  // this row. Clicking row -1, an empty area, just clears the selection above, since this call
  // then finds no row.
  ChangeItemState(w, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The state notifications may have destroyed the view, so it is checked before the mark is set
  // and the click is sent. The click follows the selection change, letting its handler read the
  // new selection.
  if (FromHwnd(ToHwnd(w)) == nullptr) return;
  w->selectionMark = row;
  NMITEMACTIVATE nm{};
  nm.hdr.code = NM_CLICK;
  nm.iItem = row;
  NotifyParentNM(w, &nm.hdr);
  if (doubleClick && FromHwnd(ToHwnd(w)) != nullptr) {
    NMITEMACTIVATE dbl{};
    dbl.hdr.code = NM_DBLCLK;
    dbl.iItem = row;
    NotifyParentNM(w, &dbl.hdr);
  }
}

// Changes the selection bit alone: focus and selection mark stay put, and no click is reported.
void ListSelect(Window* w, int row, bool selected) {
  ChangeItemState(w, row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

}  // namespace winmfc
