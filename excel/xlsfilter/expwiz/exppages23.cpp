// Export wizard pages 2 (channel properties) and 3 (data-set sheet and
// data-set properties), and what the pages share: the sheet-name keys and
// the help request.
#include "expsheet.h"
#include "expwizids.h"
#include "xlshelp.h"
#include "xlstext.h"

namespace xls {

namespace {

// Runs wizard pages 2 and 3 and supplies the key and help handling that page 1 uses too. Each page
// works on its own copy of its step: activation copies it from the sheet's dialog data into the
// grids, the selection buttons change the copy and redraw a grid, and leaving by Back, Next or
// Finish writes it back if something was modified. Finish additionally lets the sheet settle its
// names, which must come after the write.
constexpr const char* kHelpModule = "XLSFILTER";

}  // namespace

// Saves the text for a later Escape and sets m_armed to 0, the state in which Translate rewrites
// the next Enter or Escape. With 1 the keys pass through unchanged.
void ToSheetNameKeys::Focus(CWnd& page) {
  page.GetDlgItemText(m_editId, m_textOnFocus);
  m_armed = 0;
}

// Changes the message in place, so the base handling that the page calls next sees the new key.
// After Focus, a first Enter becomes Tab and sets m_armed to 1; a second Enter without a new focus
// stays Enter and reaches the wizard.
void ToSheetNameKeys::Translate(CWnd& page, MSG* msg) {
  if (msg->message == WM_INITDIALOG) {
    m_armed = 1;
  } else if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      // Tab already leaves the field, so it needs no rewriting and merely ends the special
      // handling.
      case VK_TAB: m_armed = 1; break;
      case VK_RETURN:
        if (m_armed == 0) {
          msg->wParam = VK_TAB;
          m_armed = 1;
        }
        break;
      case VK_ESCAPE:
        if (m_armed == 0) {
          // The old text is put back before the key becomes Tab, so the field is left with its
          // original content.
          page.SetDlgItemText(m_editId, m_textOnFocus);
          msg->wParam = VK_TAB;
          m_armed = 1;
        }
        break;
      default: break;
    }
  }
}

bool PageHelpRequest(CWnd& page, UINT message, LPARAM lParam, LONG context) {
  // Only WM_NOTIFY carries an NMHDR in lParam; both tests must come before the cast below is read
  // through.
  if (message != WM_NOTIFY || lParam == 0) return false;
  if (reinterpret_cast<const NMHDR*>(lParam)->code != static_cast<UINT>(PSN_HELP)) return false;
  HelpShow(page.m_hWnd, 0, context, kHelpModule, 0);
  return true;
}

// --- page 2 ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(ToExpPropertyPage2, CPropertyPage)

BEGIN_MESSAGE_MAP(ToExpPropertyPage2, CPropertyPage)
  ON_BN_CLICKED(kIdcSelectImportant, SelectImportantClicked)
  ON_BN_CLICKED(kIdcSelectAll, SelectAllClicked)
  ON_BN_CLICKED(kIdcSelectNone, SelectNoneClicked)
END_MESSAGE_MAP()

ToExpPropertyPage2::ToExpPropertyPage2() : CPropertyPage(kIddExpPage2) { m_psp.dwFlags |= PSP_HASHELP; }
ToExpPropertyPage2::~ToExpPropertyPage2() = default;

ToExpPropertySheet* ToExpPropertyPage2::Sheet() const { return static_cast<ToExpPropertySheet*>(GetParent()); }

// No control is bound here: the page's choices travel through the grid's FlagsFill and FlagsRead.
void ToExpPropertyPage2::DoDataExchange(CDataExchange* pDX) { CPropertyPage::DoDataExchange(pDX); }

int32_t ToExpPropertyPage2::DataTransfer(int32_t toControls) {
  ToExpPropertySheet* sheet = Sheet();
  if (toControls != 0) {
    sheet->DialogDataGet()->Step2Copy(m_step2);
    m_grid.FlagsFill(m_step2.Flags);
    // Reset after the fill, so that only later changes cause a store.
    m_grid.m_bModified = 0;
    return 1;
  }
  UpdateData(TRUE);
  // The grid holds all of this page's choices, so its flag alone decides. An untouched page
  // neither writes its step nor marks the sheet modified.
  if (m_grid.m_bModified != 0) {
    m_grid.FlagsRead(m_step2.Flags);
    sheet->DialogDataGet()->Step2Set(m_step2);
    sheet->EndFieldSet(1);
  }
  return 1;
}

BOOL ToExpPropertyPage2::OnInitDialog() {
  const BOOL result = CPropertyPage::OnInitDialog();
  m_grid.SubclassDlgItem(kIdcChnPropGrid, this);
  // Only prepares the grid; its check boxes are filled by OnSetActive, which also runs on later
  // visits.
  m_grid.Initialize();
  return result;
}

BOOL ToExpPropertyPage2::OnSetActive() {
  const BOOL result = CPropertyPage::OnSetActive();
  Sheet()->BackEnable(true);
  Sheet()->NextEnable(true);
  DataTransfer(1);
  return result;
}

LRESULT ToExpPropertyPage2::OnWizardBack() {
  // Going back stores as well, because the next activation reloads from the sheet and would
  // otherwise discard the edits.
  DataTransfer(0);
  return CPropertyPage::OnWizardBack();
}

LRESULT ToExpPropertyPage2::OnWizardNext() {
  DataTransfer(0);
  return CPropertyPage::OnWizardNext();
}

BOOL ToExpPropertyPage2::OnWizardFinish() {
  DataTransfer(0);
  // Comes after the transfer so that the sheet checks its data with this page's choices included.
  Sheet()->FinishCheck();
  return CPropertyPage::OnWizardFinish();
}

void ToExpPropertyPage2::SelectImportantClicked() {
  // Changes the page's copy and redraws the grid from it; the sheet's data stays as it is until
  // DataTransfer(0).
  m_step2.Flags.SelectImportant();
  m_grid.FlagsFill(m_step2.Flags);
}

void ToExpPropertyPage2::SelectAllClicked() {
  m_step2.Flags.SetAll(true);
  m_grid.FlagsFill(m_step2.Flags);
}

void ToExpPropertyPage2::SelectNoneClicked() {
  m_step2.Flags.SetAll(false);
  m_grid.FlagsFill(m_step2.Flags);
}

LRESULT ToExpPropertyPage2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  PageHelpRequest(*this, message, lParam, kHelpPage2);
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

// --- page 3 ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(ToExpPropertyPage3, CPropertyPage)

BEGIN_MESSAGE_MAP(ToExpPropertyPage3, CPropertyPage)
  ON_BN_CLICKED(kIdcGeneralAll, GeneralAllClicked)
  ON_BN_CLICKED(kIdcGeneralNone, GeneralNoneClicked)
  ON_BN_CLICKED(kIdcCommentsAll, CommentsAllClicked)
  ON_BN_CLICKED(kIdcCommentsExisting, CommentsExistingClicked)
  ON_BN_CLICKED(kIdcCommentsNone, CommentsNoneClicked)
  ON_EN_SETFOCUS(kIdcDspSheet, SheetEditFocus)
END_MESSAGE_MAP()

ToExpPropertyPage3::ToExpPropertyPage3() : CPropertyPage(kIddExpPage3), m_keys(kIdcDspSheet) {
  m_psp.dwFlags |= PSP_HASHELP;
}
ToExpPropertyPage3::~ToExpPropertyPage3() = default;

ToExpPropertySheet* ToExpPropertyPage3::Sheet() const { return static_cast<ToExpPropertySheet*>(GetParent()); }

void ToExpPropertyPage3::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Text(pDX, kIdcDspSheet, m_dspSheet);
}

int32_t ToExpPropertyPage3::DataTransfer(int32_t toControls) {
  ToExpPropertySheet* sheet = Sheet();
  if (toControls != 0) {
    sheet->DialogDataGet()->Step3Copy(m_step3);
    m_commonGrid.FlagsFill(m_step3.Flags);
    m_commentsGrid.FlagsFill(m_step3.Flags);
    m_commonGrid.m_bModified = 0;
    m_commentsGrid.m_bModified = 0;
    m_dspSheet = CString(AnsiFromWide(m_step3.strSheetDsp).c_str());
    UpdateData(FALSE);
    return 1;
  }
  UpdateData(TRUE);
  const std::u16string name = WideFromAnsi(std::string(static_cast<LPCSTR>(m_dspSheet)));
  // Any of three sources can trigger the store: either grid's flag or a sheet name that differs
  // from the one last filled in.
  if (m_commonGrid.m_bModified == 0 && m_commentsGrid.m_bModified == 0 && name == m_step3.strSheetDsp) return 1;
  m_step3.strSheetDsp = name;
  // Both grids deliver into the same Flags object, so both are read even if only one, or only the
  // name, has changed.
  m_commonGrid.FlagsRead(m_step3.Flags);
  m_commentsGrid.FlagsRead(m_step3.Flags);
  sheet->DialogDataGet()->Step3Set(m_step3);
  sheet->EndFieldSet(1);
  return 1;
}

BOOL ToExpPropertyPage3::OnInitDialog() {
  const BOOL result = CPropertyPage::OnInitDialog();
  // Each grid must be attached to its control before it is initialized, and both must be ready
  // before ValuesFill below.
  m_commonGrid.SubclassDlgItem(kIdcDspCommonGrid, this);
  m_commonGrid.Initialize();
  m_commentsGrid.SubclassDlgItem(kIdcDspCommentsGrid, this);
  m_commentsGrid.Initialize();
  // The values are shown once; the check boxes follow the sheet's choices
  // each time the page is shown.
  ToExpPropertySheet* sheet = Sheet();
  // The page has not been activated yet, so m_step3 must be loaded here before ValuesFill can use
  // its flags.
  sheet->DialogDataGet()->Step3Copy(m_step3);
  m_commonGrid.ValuesFill(sheet->DSProps(), m_step3.Flags);
  m_commentsGrid.ValuesFill(sheet->DSProps(), m_step3.Flags);
  return result;
}

BOOL ToExpPropertyPage3::OnSetActive() {
  const BOOL result = CPropertyPage::OnSetActive();
  Sheet()->BackEnable(true);
  // This is the last page, so there is nothing for Next to lead to; page 2 enables the button
  // again when it is activated.
  Sheet()->NextEnable(false);
  DataTransfer(1);
  return result;
}

LRESULT ToExpPropertyPage3::OnWizardBack() {
  DataTransfer(0);
  return CPropertyPage::OnWizardBack();
}

BOOL ToExpPropertyPage3::OnWizardFinish() {
  DataTransfer(0);
  // The data-set sheet name typed here must already be in the dialog data, since the check may
  // replace an empty or duplicate name.
  Sheet()->FinishCheck();
  return CPropertyPage::OnWizardFinish();
}

void ToExpPropertyPage3::GeneralAllClicked() {
  m_step3.Flags.GeneralSet(true);
  // Only this grid is redrawn. Ticks in the comments grid may not have been read into m_step3 yet,
  // and refilling that grid would lose them.
  m_commonGrid.FlagsFill(m_step3.Flags);
}

void ToExpPropertyPage3::GeneralNoneClicked() {
  m_step3.Flags.GeneralSet(false);
  m_commonGrid.FlagsFill(m_step3.Flags);
}

void ToExpPropertyPage3::CommentsAllClicked() {
  m_step3.Flags.CommentsSet(true);
  m_commentsGrid.FlagsFill(m_step3.Flags);
}

void ToExpPropertyPage3::CommentsExistingClicked() {
  // The selection depends on the data-set properties held by the sheet, not on what is ticked at
  // the moment.
  m_step3.Flags.CommentsExistingSelect(Sheet()->DSProps());
  m_commentsGrid.FlagsFill(m_step3.Flags);
}

void ToExpPropertyPage3::CommentsNoneClicked() {
  m_step3.Flags.CommentsSet(false);
  m_commentsGrid.FlagsFill(m_step3.Flags);
}

void ToExpPropertyPage3::SheetEditFocus() { m_keys.Focus(*this); }

BOOL ToExpPropertyPage3::PreTranslateMessage(MSG* msg) {
  // Runs ahead of the base class, so that Enter or Escape in the sheet-name field is already Tab
  // when the dialog keys are evaluated.
  m_keys.Translate(*this, msg);
  return CPropertyPage::PreTranslateMessage(msg);
}

LRESULT ToExpPropertyPage3::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  PageHelpRequest(*this, message, lParam, kHelpPage3);
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

}  // namespace xls
