// The dialog session at a property sheet: the wizard buttons, help, the
// active page; focus moves and Tab for any dialog.
#include "wndmodel.h"

using namespace winmfc;
using winplat::DialogScriptError;

namespace {

// A dialog pointer is used only after it is found among the live records, so a pointer to a
// destroyed dialog gives null instead of being read.
Window* Live(void* dialog) { return FromHwnd(ToHwnd(static_cast<Window*>(dialog))); }

// Guards the button clicks below. The record it returns is live, has not ended and has a sheet
// object; anything else throws an error that starts with the action's name.
Window* OpenSheet(void* dialog, const char* action) {
  Window* d = Live(dialog);
  if (d == nullptr || !d->dialog || d->dialog->ended) throw DialogScriptError(std::string(action) + ": the dialog is closed");
  if (d->dialog->sheet == nullptr) throw DialogScriptError(std::string(action) + ": not a property sheet");
  return d;
}

// A click on one of the sheet's own buttons, as a user can make it.
void ClickSheetButton(void* dialog, int id, const char* action) {
  Window* d = OpenSheet(dialog, action);
  // FindChild looks at direct children only, so the button must belong to the sheet itself and not
  // sit inside a page.
  Window* b = FindChild(d, id);
  if (b == nullptr) throw DialogScriptError(std::string(action) + ": the sheet has no such button");
  if (!b->visible) throw DialogScriptError(std::string(action) + ": the button is hidden");
  if (!b->enabled) throw DialogScriptError(std::string(action) + ": the button is disabled");
  ClickButton(b);
  // Handlers run by the click can destroy the sheet, so d is stale here. The session's pointer is
  // looked up again, and posted messages run only when the sheet survived.
  if (Window* live = Live(dialog)) PumpPosted(live);
}

}  // namespace

namespace winplat {

bool DialogSession::isSheet() const {
  Window* d = Live(m_dialog);
  return d != nullptr && d->dialog && d->dialog->sheet != nullptr;
}

void DialogSession::wizardBack() { ClickSheetButton(m_dialog, ID_WIZBACK, "back"); }
void DialogSession::wizardNext() { ClickSheetButton(m_dialog, ID_WIZNEXT, "next"); }
void DialogSession::wizardFinish() { ClickSheetButton(m_dialog, ID_WIZFINISH, "finish"); }
void DialogSession::help() { ClickSheetButton(m_dialog, IDHELP, "help"); }

UINT DialogSession::activePageTemplate() const {
  Window* d = Live(m_dialog);
  if (d == nullptr || !d->dialog || d->dialog->sheet == nullptr) return 0;
  Window* page = d->dialog->activePage;
  // The stored page pointer is checked against the live records before its fields are read. Zero
  // stands for a closed dialog, a plain dialog or no live page.
  return page != nullptr && FromHwnd(ToHwnd(page)) != nullptr && page->dialog ? page->dialog->templateId : 0;
}

int DialogSession::activePageIndex() const {
  Window* d = Live(m_dialog);
  // Unlike the template query, the failure value is -1, because 0 is a valid page index.
  if (d == nullptr || !d->dialog || d->dialog->sheet == nullptr) return -1;
  return d->dialog->sheet->GetActiveIndex();
}

void DialogSession::focus(int id) {
  if (!isOpen()) throw DialogScriptError("focus: the dialog is closed");
  if (!hasControl(id)) throw DialogScriptError("control " + std::to_string(id) + " does not exist");
  if (!isVisible(id)) throw DialogScriptError("focus " + std::to_string(id) + ": the control is hidden");
  if (!isEnabled(id)) throw DialogScriptError("focus " + std::to_string(id) + ": the control is disabled");
  Window* d = Live(m_dialog);
  Window* page = d->dialog->activePage;
  // The active page is searched before the dialog, so when both have a control with this id, the
  // page's control gets the focus.
  Window* c = page != nullptr ? FindChild(page, id) : nullptr;
  if (c == nullptr) c = FindChild(d, id);
  SetFocusTo(c);
  // Focus handlers can close the dialog, hence the fresh lookup before pumping.
  if (Window* live = Live(m_dialog)) PumpPosted(live);
}

void DialogSession::tab(bool backwards) {
  if (!isOpen()) throw DialogScriptError("tab: the dialog is closed");
  int id = focusId();
  if (id == 0) throw DialogScriptError("tab: no control has the focus");
  // Shift is written in both directions: a forward Tab also releases a Shift that was still held.
  SetKeyDown(VK_SHIFT, backwards);
  try {
    keyPress(id, VK_TAB, false);
  } catch (...) {
    // A handler may throw out of keyPress. Without this release, Shift would stay down for later
    // scripted keys.
    SetKeyDown(VK_SHIFT, false);
    throw;
  }
  SetKeyDown(VK_SHIFT, false);
}

}  // namespace winplat

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  Window* self = FromHwnd(m_hWnd);
  if (self == nullptr) return nullptr;
  Window* from = pWndCtl != nullptr ? FromHwnd(pWndCtl->m_hWnd) : nullptr;
  Window* root = RootDialog(self);
  Window* next = nullptr;
  // Inside a sheet the search starts at the outermost dialog, so the tab order covers the active
  // page's controls and the sheet's buttons. Elsewhere it stays within the nearest dialog.
  if (root != nullptr && root->dialog && root->dialog->sheet != nullptr) {
    next = SheetTabStop(root, from, bPrevious != FALSE);
  } else {
    Window* d = DialogOf(self);
    if (d != nullptr) next = NextTabStop(d, from, bPrevious != FALSE);
  }
  return next != nullptr ? FromHandle(ToHwnd(next)) : nullptr;
}
