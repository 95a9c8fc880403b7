// Property sheets and pages: the sheet is a dialog window with its buttons
// as children; each page is a child dialog made from its template the first
// time it becomes active. The sheet talks to its pages through the
// notifications of the Windows property sheet (PSN_*), so a page's
// WindowProc sees them all.
#include <algorithm>

#include "wndmodel.h"

using namespace winmfc;

namespace {

// Dialog units of the sheet's frame around the pages and of its buttons.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

Window* SheetWindow(const CPropertySheet* sheet) { return FromHwnd(sheet->m_hWnd); }

// False from the moment EndDialog marks the sheet, although its window lives until DoModal tears
// it down. Code below asks again after each notification, because a page's handler may end the
// sheet.
bool Open(Window* w) { return w != nullptr && w->dialog && !w->dialog->ended; }

Window* Button(Window* sheet, int id) { return sheet != nullptr ? FindChild(sheet, id) : nullptr; }

// Keeps the `visible` flag and the WS_VISIBLE style bit in step, so both ways of asking give the
// same answer. No message is sent here; ActivatePage sends WM_SHOWWINDOW itself.
void Show(Window* w, bool show) {
  if (w == nullptr) return;
  w->visible = show;
  if (show) {
    w->style |= WS_VISIBLE;
  } else {
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  }
}

void Enable(Window* w, bool enable) {
  if (w == nullptr) return;
  w->enabled = enable;
  if (enable) {
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  } else {
    w->style |= WS_DISABLED;
  }
}

// A notification of the sheet to a page; the page's answer.
LRESULT NotifyPage(Window* sheet, Window* page, UINT code) {
  if (page == nullptr || FromHwnd(ToHwnd(page)) == nullptr) return 0;
  NMHDR header{};
  header.hwndFrom = ToHwnd(sheet);
  header.idFrom = 0;
  header.code = code;
  return Send(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

// Searches the module named by ResourceOf first, then the page's own module if that is a different
// one. Null means that neither has the template.
const AfxDialogTemplate* PageTemplate(const CPropertyPage* page) {
  HINSTANCE resource = ResourceOf(page->m_hModuleOwner);
  const AfxDialogTemplate* t = FindDialogTemplate(resource, page->m_nIDTemplate);
  if (t == nullptr && resource != page->m_hModuleOwner) t = FindDialogTemplate(page->m_hModuleOwner, page->m_nIDTemplate);
  return t;
}

// WM_CREATE to a new window; its answer (-1 refuses the window).
LRESULT SendCreate(Window* w, Window* parent) {
  CREATESTRUCT cs{};
  cs.hwndParent = ToHwnd(parent);
  cs.cx = w->rect.right - w->rect.left;
  cs.cy = w->rect.bottom - w->rect.top;
  cs.x = w->rect.left;
  cs.y = w->rect.top;
  cs.style = static_cast<LONG>(w->style);
  cs.lpszName = w->text.c_str();
  cs.lpszClass = w->className.c_str();
  return Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
}

// The description of one sheet button before its window exists. DoModal turns the three flags into
// style bits.
struct ButtonSpec {
  int id;
  const char* text;
  bool visible;
  bool enabled;
  bool isDefault;
};

}  // namespace

// The sheet's page handling, with access to its members.
struct AfxSheetAccess {
  // Null means that the page has no usable window: no sheet, no template, a refused WM_CREATE, or
  // a window destroyed during OnInitDialog.
  static Window* CreatePageWindow(CPropertySheet* self, CPropertyPage* page);
  // With killOld the page being left may refuse through PSN_KILLACTIVE. False means that the
  // switch did not take place.
  static bool ActivatePage(CPropertySheet* self, int index, bool killOld);
};

// ---------------------------------------------------------------------------
// CPropertyPage

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage() : CPropertyPage(0, 0, sizeof(PROPSHEETPAGE), nullptr) {}

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption, DWORD dwSize, const void* moduleAddress)
    : CDialog(nIDTemplate, nullptr, moduleAddress), m_psp{} {
  m_psp.dwSize = dwSize;
  m_psp.dwFlags = PSP_DEFAULT;
  m_psp.hInstance = m_hModuleOwner;
  m_psp.pszTemplate = nIDTemplate;
  // A caption id of 0 leaves PSP_USETITLE unset. So does an id found in neither module, so a
  // missing string is not an error.
  if (nIDCaption != 0) {
    const std::string* title = FindStringResource(ResourceOf(m_hModuleOwner), nIDCaption);
    if (title == nullptr) title = FindStringResource(m_hModuleOwner, nIDCaption);
    if (title != nullptr) {
      m_title = *title;
      m_psp.dwFlags |= PSP_USETITLE;
      // Points into m_title, so the title has to be stored first, and any later change to it must
      // refresh this pointer.
      m_psp.pszTitle = m_title.c_str();
    }
  }
}

// Takes the page out of its sheet's list, which would otherwise hold a dangling pointer. The
// sheet's destructor clears m_pSheet in turn, so page and sheet can be destroyed in either order.
CPropertyPage::~CPropertyPage() {
  if (m_pSheet != nullptr) {
    auto& pages = m_pSheet->m_pages;
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
  }
}

// A page cannot run on its own; it needs a sheet around it.
INT_PTR CPropertyPage::DoModal() { return -1; }

// Skips the first activation because CreatePageWindow has just run OnInitDialog, which fills the
// fields. On later visits the members are copied to the controls again, to show what other pages
// changed meanwhile.
BOOL CPropertyPage::OnSetActive() {
  if (m_bFirstSetActive) {
    m_bFirstSetActive = FALSE;
    return TRUE;
  }
  UpdateData(FALSE);
  return TRUE;
}

// When the data exchange fails, for instance on an invalid entry, UpdateData returns FALSE and the
// user stays on the page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
// An override steers the wizard by its result: 0 goes to the neighbouring page, -1 stays, and
// another value is the template id of the page to go to. OnWizardBack works the same way.
LRESULT CPropertyPage::OnWizardNext() { return 0; }
// The last page's fields are taken into the members as when leaving a page.
BOOL CPropertyPage::OnWizardFinish() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
void CPropertyPage::SetModified(BOOL bChanged) { m_bModified = bChanged; }
// The page consumes no key itself. Keys typed in a page are handled by the sheet's
// PreTranslateMessage, which accepts targets whose root dialog is the sheet.
BOOL CPropertyPage::PreTranslateMessage(MSG*) { return FALSE; }

// Translates the sheet's notifications into the page's virtual functions. If CDialog::OnNotify
// handles the message first, these functions are not called.
BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (CDialog::OnNotify(wParam, lParam, pResult)) return TRUE;
  NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
  Window* self = FromHwnd(m_hWnd);
  // Notification codes are meaningful per sender, so PSN_* codes are accepted from the parent
  // sheet alone and not from a control on the page.
  if (self == nullptr || header->hwndFrom != ToHwnd(self->parent)) return FALSE;
  LRESULT result = 0;
  // The virtuals return TRUE for consent, while the sheet reads 0 as consent, hence the reversed
  // values. OnSetActive returning FALSE becomes -1, OnKillActive returning FALSE becomes TRUE, and
  // both stop the page change. The two wizard results pass through unchanged because they carry a
  // target page.
  switch (header->code) {
    case PSN_SETACTIVE:
      result = OnSetActive() ? 0 : -1;
      break;
    case PSN_KILLACTIVE:
      result = OnKillActive() ? FALSE : TRUE;
      break;
    case PSN_APPLY:
      result = OnApply() ? 0 : 2;  // PSNRET_NOERROR, PSNRET_INVALID_NOCHANGEPAGE
      break;
    case PSN_RESET:
      OnReset();
      break;
    case PSN_QUERYCANCEL:
      result = OnQueryCancel() ? FALSE : TRUE;
      break;
    case PSN_WIZBACK:
      result = OnWizardBack();
      break;
    case PSN_WIZNEXT:
      result = OnWizardNext();
      break;
    case PSN_WIZFINISH:
      result = OnWizardFinish() ? FALSE : TRUE;
      break;
    case PSN_HELP:
      break;
    default:
      return FALSE;
  }
  if (pResult != nullptr) *pResult = result;
  return TRUE;
}

// ---------------------------------------------------------------------------
// CPropertySheet

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() : m_psh{}, m_pParentWnd(nullptr) {
  m_psh.dwSize = sizeof m_psh;
  m_psh.dwFlags = PSH_PROPSHEETPAGE;
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage, const void* moduleAddress)
    : CPropertySheet() {
  m_pParentWnd = pParentWnd;
  m_psh.nStartPage = iSelectPage;
  m_hModuleOwner = AfxModuleInstance(moduleAddress);
  const std::string* caption = FindStringResource(ResourceOf(m_hModuleOwner), nIDCaption);
  if (caption == nullptr) caption = FindStringResource(m_hModuleOwner, nIDCaption);
  if (caption != nullptr) m_caption = *caption;
  m_psh.pszCaption = m_caption.c_str();
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage, const void* moduleAddress)
    : CPropertySheet() {
  m_pParentWnd = pParentWnd;
  m_psh.nStartPage = iSelectPage;
  m_hModuleOwner = AfxModuleInstance(moduleAddress);
  m_caption = pszCaption != nullptr ? pszCaption : "";
  // Refers to the buffer of m_caption, which is why SetTitle sets this pointer again after each
  // change.
  m_psh.pszCaption = m_caption.c_str();
}

CPropertySheet::~CPropertySheet() {
  for (CPropertyPage* page : m_pages) page->m_pSheet = nullptr;
}

// The sheet keeps a plain pointer and does not delete the page, so the page must outlive its use
// here.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (pPage == nullptr) return;
  m_pages.push_back(pPage);
  pPage->m_pSheet = this;
  m_psh.nPages = static_cast<UINT>(m_pages.size());
  // Added to an open sheet: the page window is made when it is activated.
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) {
  auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  if (it != m_pages.end()) RemovePage(static_cast<int>(it - m_pages.begin()));
}

// Steps in order: activate a neighbour if the active page goes, destroy the page's window, unlink
// the page, then correct the active index. An index out of range is ignored.
void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
  Window* sheet = SheetWindow(this);
  if (Open(sheet) && nPage == m_active) {
    // The active page goes: its neighbour takes its place first.
    int next = nPage + 1 < GetPageCount() ? nPage + 1 : nPage - 1;
    // The departing page is not asked with PSN_KILLACTIVE, so it cannot veto its own removal.
    if (next >= 0) AfxSheetAccess::ActivatePage(this, next, false);
  }
  if (Window* w = FromHwnd(page->m_hWnd)) {
    Send(w, WM_DESTROY, 0, 0);
    // Cleared before the record goes, so that the sheet's state does not point at a destroyed
    // window.
    if (sheet != nullptr && sheet->dialog && sheet->dialog->activePage == w) sheet->dialog->activePage = nullptr;
    DestroyWindowRecord(w);
    if (sheet != nullptr) {
      auto& c = sheet->children;
      // Dropping the unique_ptr frees the window, so `w` must not be used after this.
      c.erase(std::remove_if(c.begin(), c.end(), [w](const std::unique_ptr<Window>& x) { return x.get() == w; }),
              c.end());
    }
  }
  page->m_pSheet = nullptr;
  m_pages.erase(m_pages.begin() + nPage);
  // Pages after the removed one move down by one. With pages A, B, C and B active, removing B
  // first activates C at index 2; the decrement makes that 1, C's new place.
  if (m_active > nPage) --m_active;
  if (m_active == nPage) m_active = std::min(nPage, GetPageCount() - 1);
  m_psh.nPages = static_cast<UINT>(m_pages.size());
}

int CPropertySheet::GetPageCount() const { return static_cast<int>(m_pages.size()); }

// Throws a heap-allocated exception by pointer, the MFC way, so a handler has to catch
// CInvalidArgException* and not a reference.
CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  if (nPage < 0 || nPage >= GetPageCount()) throw new CInvalidArgException();
  return m_pages[static_cast<size_t>(nPage)];
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) {
  auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  int index = GetActiveIndex();
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

// Before the window exists the answer is the planned start page, which may lie outside the list;
// GetActivePage checks the range for that reason.
int CPropertySheet::GetActiveIndex() const {
  if (SheetWindow(this) == nullptr) return static_cast<int>(m_psh.nStartPage);
  return m_active;
}

// Without a window this just records the start page for DoModal. In an open sheet it runs the full
// switch, which the old or the new page can refuse, giving FALSE.
BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  Window* sheet = SheetWindow(this);
  if (sheet == nullptr) {
    m_psh.nStartPage = static_cast<UINT>(nPage);
    return TRUE;
  }
  if (!Open(sheet)) return FALSE;
  return AfxSheetAccess::ActivatePage(this, nPage, true) ? TRUE : FALSE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT) {
  m_caption = lpszText != nullptr ? lpszText : "";
  m_psh.pszCaption = m_caption.c_str();
  if (Window* sheet = SheetWindow(this)) sheet->text = m_caption;
}

// Call this before DoModal, which chooses the set of buttons by this flag when it builds the
// sheet.
void CPropertySheet::SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
BOOL CPropertySheet::IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }

void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
  Window* sheet = SheetWindow(this);
  if (sheet == nullptr) return;
  Enable(Button(sheet, ID_WIZBACK), (dwFlags & PSWIZB_BACK) != 0);
  Window* next = Button(sheet, ID_WIZNEXT);
  Window* finish = Button(sheet, ID_WIZFINISH);
  // Next and Finish occupy the same place, so one is shown and the other hidden. PSWIZB_BACK |
  // PSWIZB_FINISH enables Back and Finish and hides Next; PSWIZB_DISABLEDFINISH alone shows a
  // greyed Finish.
  if (dwFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) {
    Show(finish, true);
    Enable(finish, (dwFlags & PSWIZB_FINISH) != 0);
    Show(next, false);
  } else {
    Show(next, true);
    Enable(next, (dwFlags & PSWIZB_NEXT) != 0);
    Show(finish, false);
  }
}

void CPropertySheet::SetFinishText(LPCTSTR lpszText) {
  Window* sheet = SheetWindow(this);
  Window* finish = Button(sheet, ID_WIZFINISH);
  if (finish == nullptr) return;
  finish->text = lpszText != nullptr ? lpszText : "";
  Show(finish, true);
  Enable(finish, true);
  Show(Button(sheet, ID_WIZNEXT), false);
}

BOOL CPropertySheet::PressButton(int nButton) {
  // Indexed by the PSBTN_* values, so the order of the entries must match those constants.
  static const int kIds[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
  if (nButton < 0 || nButton > PSBTN_HELP) return FALSE;
  Window* sheet = SheetWindow(this);
  if (!Open(sheet)) return FALSE;
  // Posted, as the Windows sheet does: the button acts after the handler
  // that pressed it has returned.
  Window* button = Button(sheet, kIds[nButton]);
  return PostMessage(WM_COMMAND, MAKEWPARAM(kIds[nButton], BN_CLICKED),
                     reinterpret_cast<LPARAM>(button != nullptr ? ToHwnd(button) : nullptr));
}

void CPropertySheet::CancelToClose() {
  Window* sheet = SheetWindow(this);
  if (Window* cancel = Button(sheet, IDCANCEL)) cancel->text = "Close";
  if (!IsWizard()) Enable(Button(sheet, ID_APPLY_NOW), false);
}

// Marks the sheet as finished and stores the result without destroying anything. The window stays
// until DoModal has taken its snapshot.
void CPropertySheet::EndDialog(int nEndID) {
  Window* sheet = SheetWindow(this);
  if (sheet == nullptr || !sheet->dialog) return;
  sheet->dialog->ended = true;
  sheet->dialog->result = nEndID;
}

// Converts left, top, width and height rather than four edges, as DialogUnitsToPixels expects.
void CPropertySheet::MapDialogRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  *lpRect = DialogUnitsToPixels(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top);
}

// A start page out of range falls back to the first page. No page is active yet, so none is asked
// to give way.
BOOL CPropertySheet::OnInitDialog() {
  int start = static_cast<int>(m_psh.nStartPage);
  if (start < 0 || start >= GetPageCount()) start = 0;
  if (GetPageCount() > 0) AfxSheetAccess::ActivatePage(this, start, false);
  return TRUE;
}

Window* AfxSheetAccess::CreatePageWindow(CPropertySheet* self, CPropertyPage* page) {
  Window* sheet = SheetWindow(self);
  const AfxDialogTemplate* t = PageTemplate(page);
  if (sheet == nullptr || t == nullptr) return nullptr;
  // The template's frame styles are removed, because the page sits inside the sheet as a child.
  // WS_VISIBLE goes too: ActivatePage shows the page once it has accepted PSN_SETACTIVE.
  DWORD style = (t->style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE)) | WS_CHILD;
  RECT r = DialogUnitsToPixels(kMargin, kMargin, t->cx, t->cy);
  sheet->children.push_back(
      CreateWindowRecord("#32770", 0, t->caption != nullptr ? t->caption : "", style, r, sheet));
  Window* w = sheet->children.back().get();
  w->dialog = std::make_unique<DialogState>();
  w->dialog->templateId = page->m_nIDTemplate;
  w->dialog->object = page;
  page->SetDefID(CreateDialogControls(w, *t));
  // The page object is attached before WM_CREATE is sent, so that its own handlers receive that
  // message.
  page->Attach(ToHwnd(w));
  if (SendCreate(w, sheet) == -1) return nullptr;
  page->m_pParentWnd = self;
  page->m_pSheet = self;
  // Set for each new window, so that the next OnSetActive skips the data exchange OnInitDialog is
  // about to do.
  page->m_bFirstSetActive = TRUE;
  page->OnInitDialog();
  return FromHwnd(ToHwnd(w)) != nullptr ? w : nullptr;
}

bool AfxSheetAccess::ActivatePage(CPropertySheet* self, int index, bool killOld) {
  Window* sheet = SheetWindow(self);
  if (sheet == nullptr || !sheet->dialog || index < 0 || index >= self->GetPageCount()) return false;
  Window* old = sheet->dialog->activePage;
  if (old != nullptr && FromHwnd(ToHwnd(old)) == nullptr) old = nullptr;
  // The old page is asked before the new one is even created, so a refusal leaves the sheet as it
  // was.
  if (killOld && old != nullptr && NotifyPage(sheet, old, PSN_KILLACTIVE) != 0) return false;
  CPropertyPage* page = self->m_pages[static_cast<size_t>(index)];
  Window* w = FromHwnd(page->m_hWnd);
  if (w == nullptr) w = CreatePageWindow(self, page);
  // Creating the page runs its OnInitDialog, which may have ended the sheet.
  if (w == nullptr || !Open(sheet)) return false;
  // While the page is asked, it is the active one (GetActivePage answers it).
  int previous = self->m_active;
  self->m_active = index;
  // A refusal restores the previous index. The old page has not been hidden yet, so it simply
  // stays on screen.
  if (NotifyPage(sheet, w, PSN_SETACTIVE) != 0 || !Open(sheet)) {
    self->m_active = previous;
    return false;
  }
  if (old != nullptr && old != w) {
    Show(old, false);
    Send(old, WM_SHOWWINDOW, FALSE, 0);
  }
  sheet->dialog->activePage = w;
  sheet->dialog->templateId = page->m_nIDTemplate;
  // One entry for each successful activation, so going forward and back lists the same page again.
  sheet->dialog->pagesVisited.push_back(page->m_nIDTemplate);
  Enable(Button(sheet, IDHELP), (page->m_psp.dwFlags & PSP_HASHELP) != 0);
  if (!w->visible) {
    Show(w, true);
    Send(w, WM_SHOWWINDOW, TRUE, 0);
  }
  if (FromHwnd(ToHwnd(w)) != nullptr) FocusControl(SheetTabStop(sheet, nullptr, false));
  return true;
}

// The buttons of a wizard or of a property sheet, from right to left.
static std::vector<ButtonSpec> SheetButtons(bool wizard, bool help) {
  if (wizard) {
    return {{IDHELP, "&Help", help, true, false},
            {IDCANCEL, "Cancel", true, true, false},
            {ID_WIZNEXT, "&Next >", true, true, true},
            {ID_WIZBACK, "< &Back", true, true, false},
            {ID_WIZFINISH, "Finish", false, true, false}};
  }
  return {{IDHELP, "&Help", help, true, false},
          {ID_APPLY_NOW, "&Apply", true, false, false},
          {IDCANCEL, "Cancel", true, true, false},
          {IDOK, "OK", true, true, true}};
}

INT_PTR CPropertySheet::DoModal() {
  // Prepared in advance so that each early exit can log a reason together with the -1 result.
  winplat::DialogRecord failed;
  failed.sheet = true;
  failed.caption = winplat::AnsiToUtf8(m_caption);
  failed.result = -1;
  if (m_hWnd != nullptr) {
    failed.scriptError = "the sheet is already open";
    AppendLog(failed);
    return -1;
  }
  int width = 0;
  int height = 0;
  // All templates are checked before any window is made, so a missing one fails the sheet at once
  // and not when the user reaches that page. The largest width and height found give every page
  // room.
  for (CPropertyPage* page : m_pages) {
    const AfxDialogTemplate* t = PageTemplate(page);
    if (t == nullptr) {
      failed.templateId = page->m_nIDTemplate;
      failed.scriptError = "no dialog template " + std::to_string(page->m_nIDTemplate) + " in the module";
      AppendLog(failed);
      return -1;
    }
    width = std::max(width, t->cx);
    height = std::max(height, t->cy);
  }
  // A largest page of 300 by 100 units gives a sheet 314 wide, buttons at 7 + 100 + 7 = 114, and a
  // height of 114 + 14 + 7 = 135.
  int cx = width + 2 * kMargin;
  int buttonsTop = kMargin + height + kMargin;
  int cy = buttonsTop + kButtonHeight + kMargin;

  std::unique_ptr<Window> owner =
      CreateWindowRecord("#32770", 0, m_caption, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                         DialogUnitsToPixels(0, 0, cx, cy), nullptr);
  Window* dlg = owner.get();
  dlg->dialog = std::make_unique<DialogState>();
  dlg->dialog->sheet = this;
  dlg->dialog->ownerWnd = m_pParentWnd;
  // Placed from the right edge, then created in their tab order (left to right).
  std::vector<ButtonSpec> buttons = SheetButtons(IsWizard(), (m_psh.dwFlags & PSH_HASHELP) != 0);
  std::vector<int> lefts(buttons.size(), 0);
  int x = cx - kMargin;
  int nextLeft = 0;
  // For a sheet 314 wide, x starts at 307. A wizard gets Help at 257, Cancel at 203, Next at 149,
  // Back at 99 and Finish at 149. A hidden Help button still takes its place.
  for (size_t i = 0; i < buttons.size(); ++i) {
    const ButtonSpec& b = buttons[i];
    if (b.id == ID_WIZFINISH) {
      lefts[i] = nextLeft;  // Finish shares Next's place
      continue;
    }
    lefts[i] = x - kButtonWidth;
    if (b.id == ID_WIZNEXT) nextLeft = lefts[i];
    // Back touches Next; the others stand apart.
    x = lefts[i] - (b.id == ID_WIZNEXT ? 0 : kButtonGap);
  }
  std::vector<size_t> order(buttons.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Next and Finish have equal positions, so the id decides between them; std::sort is not stable
  // and would otherwise leave their order open.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return lefts[a] != lefts[b] ? lefts[a] < lefts[b] : buttons[a].id < buttons[b].id;
  });
  for (size_t i : order) {
    const ButtonSpec& b = buttons[i];
    DWORD style = (b.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | WS_CHILD;
    if (b.visible) style |= WS_VISIBLE;
    if (!b.enabled) style |= WS_DISABLED;
    dlg->children.push_back(CreateWindowRecord(
        WC_BUTTONA, b.id, b.text, style, DialogUnitsToPixels(lefts[i], buttonsTop, kButtonWidth, kButtonHeight), dlg));
  }

  // Read before the sheet takes the focus, so that the teardown knows which window had it.
  Window* previousFocus = FocusedWindow();
  Attach(ToHwnd(dlg));
  ModalStack().push_back(dlg);
  ModalTeardown teardown{dlg, previousFocus};
  m_active = -1;

  if (SendCreate(dlg, nullptr) == -1) {
    teardown.Run();
    failed.scriptError = "the sheet refused its creation (WM_CREATE)";
    AppendLog(failed);
    return -1;
  }
  // Activates the start page. Messages posted meanwhile are handled before the script gets its
  // first look at the sheet.
  OnInitDialog();
  PumpPosted(dlg);
  winplat::DialogRecord record = RunModalScript(dlg);

  Window* active = dlg->dialog->activePage;
  if (active != nullptr && FromHwnd(ToHwnd(active)) == nullptr) active = nullptr;
  // Taken while the windows still exist. The record combines the active page's controls with the
  // sheet's own buttons; the page windows among the sheet's children, of class #32770, are left
  // out.
  winplat::DialogRecord snapshot =
      active != nullptr ? SnapshotDialog(active) : winplat::DialogRecord{};
  for (winplat::DialogControlState& c : SnapshotDialog(dlg).controls) {
    if (c.className != "#32770") snapshot.controls.push_back(std::move(c));
  }
  snapshot.templateId = dlg->dialog->templateId;
  snapshot.caption = winplat::AnsiToUtf8(dlg->text);
  snapshot.sheet = true;
  snapshot.pagesVisited = dlg->dialog->pagesVisited;
  snapshot.activePage = m_active;
  snapshot.scripted = record.scripted;
  snapshot.scriptError = record.scriptError;
  snapshot.result = dlg->dialog->result;
  snapshot.notices = dlg->dialog->notices;
  INT_PTR result = dlg->dialog->result;
  // Pages get WM_DESTROY before the sheet, including hidden ones, since each visited page keeps
  // its window until the end.
  for (auto& c : dlg->children) {
    if (c->kind == Kind::Dialog && FromHwnd(ToHwnd(c.get())) != nullptr) Send(c.get(), WM_DESTROY, 0, 0);
  }
  Send(dlg, WM_DESTROY, 0, 0);
  teardown.Run();
  m_active = -1;
  AppendLog(std::move(snapshot));
  return result;
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  Window* sheet = SheetWindow(this);
  if (!Open(sheet)) return FALSE;
  UINT id = LOWORD(wParam);
  UINT code = HIWORD(wParam);
  // With an lParam the command comes from a control, and just its click counts. Without one it
  // comes from a key or from code, and any notification code is accepted.
  if (code != BN_CLICKED && lParam != 0) return FALSE;
  Window* active = sheet->dialog->activePage;
  switch (id) {
    case ID_WIZBACK:
    case ID_WIZNEXT: {
      if (active == nullptr) return TRUE;
      LRESULT r = NotifyPage(sheet, active, id == ID_WIZNEXT ? PSN_WIZNEXT : PSN_WIZBACK);
      if (r == -1 || !Open(sheet)) return TRUE;
      int target = -1;
      if (r == 0) {
        // On the second of three pages m_active is 1, so Next gives 2 and Back gives 0. Next on
        // the last page gives a target equal to the page count, which the range check below turns
        // into no move.
        target = m_active + (id == ID_WIZNEXT ? 1 : -1);
      } else {
        for (int i = 0; i < GetPageCount(); ++i) {
          if (m_pages[static_cast<size_t>(i)]->m_nIDTemplate == static_cast<UINT>(r)) target = i;
        }
      }
      // The page has agreed to the wizard step, but it is still asked with PSN_KILLACTIVE, which
      // is where its fields are validated.
      if (target >= 0 && target < GetPageCount()) AfxSheetAccess::ActivatePage(this, target, true);
      return TRUE;
    }
    case ID_WIZFINISH:
      if (active != nullptr && NotifyPage(sheet, active, PSN_WIZFINISH) != 0) return TRUE;
      if (Open(sheet)) EndDialog(ID_WIZFINISH);
      return TRUE;
    case IDOK:
    case ID_APPLY_NOW: {
      if (IsWizard()) {
        // Enter in a wizard: the default button, Next, else Finish.
        for (int button : {ID_WIZNEXT, ID_WIZFINISH}) {
          Window* b = Button(sheet, button);
          if (b != nullptr && b->visible && b->enabled) {
            NotifyParent(b, BN_CLICKED);
            return TRUE;
          }
        }
        return TRUE;
      }
      // The active page validates first, then each page with a window applies. Pages not yet
      // visited have no window and are skipped. The first refusal stops the loop, but pages before
      // it have already applied their changes.
      if (active != nullptr && NotifyPage(sheet, active, PSN_KILLACTIVE) != 0) return TRUE;
      for (CPropertyPage* page : m_pages) {
        Window* w = FromHwnd(page->m_hWnd);
        if (w != nullptr && NotifyPage(sheet, w, PSN_APPLY) != 0) return TRUE;
      }
      // Apply runs the same steps as OK and leaves the sheet open.
      if (id == IDOK && Open(sheet)) EndDialog(IDOK);
      return TRUE;
    }
    case IDCANCEL:
      // The active page alone can refuse the cancel. After that every page with a window is told
      // to reset, and their answers are ignored.
      if (active != nullptr && NotifyPage(sheet, active, PSN_QUERYCANCEL) != 0) return TRUE;
      for (CPropertyPage* page : m_pages) {
        if (Window* w = FromHwnd(page->m_hWnd)) NotifyPage(sheet, w, PSN_RESET);
      }
      if (Open(sheet)) EndDialog(IDCANCEL);
      return TRUE;
    case IDHELP:
      if (active != nullptr) NotifyPage(sheet, active, PSN_HELP);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
  Window* sheet = SheetWindow(this);
  // Takes key messages alone, and then just those aimed at this sheet or at something inside it,
  // so keys for other windows pass through untouched.
  if (pMsg == nullptr || !IsKeyMessage(pMsg->message) || sheet == nullptr) return FALSE;
  Window* target = FromHwnd(pMsg->hwnd);
  if (target == nullptr || RootDialog(target) != sheet) return FALSE;
  return DialogKeys(
      sheet, pMsg,
      [sheet] {
        // A wizard has no OK button, so the command goes out with a null lParam; OnCommand then
        // passes it on to Next or Finish.
        Window* ok = Button(sheet, IDOK);
        Send(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok != nullptr ? ToHwnd(ok) : nullptr));
      },
      [sheet](Window* from, bool backwards) { return SheetTabStop(sheet, from, backwards); });
}
