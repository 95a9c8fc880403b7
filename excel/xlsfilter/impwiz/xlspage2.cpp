// The second page of the import wizard: construction, data exchange, the
// page's lifecycle in the sheet, navigation, keys, help and Finish.
#include "xlspage2.h"

#include <host/hostmsg.h>
#include <host/hostplug.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "xlsassignres.h"
#include "xlscache.h"
#include "xlsdlgfunc.h"
#include "xlshelp.h"
#include "xlsmodelaccess.h"
#include "xlsstrings.h"
#include "xlsvars.h"

namespace xls {

namespace {

// The six edits whose texts are kept when one of them gets the focus.
constexpr int kTrackedEdits[6] = {kIdcVariableName,  kIdcFileName,      kIdcHeaderNumber,
                                  kIdcRegTextNumber, kIdcRegRealNumber, kIdcRegIntNumber};

// Controls of the register roles, hidden when the host asks for it.
constexpr int kRegisterControls[] = {kIdcRoleRegText,   kIdcRoleRegReal,   kIdcRoleRegInt,
                                     kIdcRegTextNumber, kIdcRegRealNumber, kIdcRegIntNumber,
                                     kIdcRegTextSpin,   kIdcRegRealSpin,   kIdcRegIntSpin};

constexpr int kPsnHelp = -205;
// Passed by WindowProc to HelpShow as the topic of this page when the sheet's Help button is
// pressed.
constexpr UINT kHelpContextPage2 = 2;

}  // namespace

// The host variable "HideRegisterProp" starts with the character 1.
bool RegisterPropertiesHidden() {
  // The buffer carries the variable's name into the call and its value out of it. The name has 16
  // characters, so 17 bytes hold it with its closing zero. A buffer left as it was starts with H
  // and counts as not hidden.
  char buffer[17] = "HideRegisterProp";
  nKelVarValueGet(buffer, 16);
  return buffer[0] == '1';
}

ToPropertyPage2::ToPropertyPage2() : CPropertyPage(kIddAssignPage) {
  AssignResourcesRegister();
  m_psp.dwFlags |= PSP_HASHELP;
}

ToPropertyPage2::~ToPropertyPage2() = default;

// The format radios have handlers of their own that detect a change of type, while their detail
// controls go straight to NumericApply or TextApply. The name edits apply on losing the focus, so
// moving the focus away is what stores a typed name.
BEGIN_MESSAGE_MAP(ToPropertyPage2, CPropertyPage)
  ON_BN_CLICKED(kIdcRoleName, OnRoleName)
  ON_BN_CLICKED(kIdcRoleComment, OnRoleComment)
  ON_BN_CLICKED(kIdcRoleUnit, OnRoleUnit)
  ON_BN_CLICKED(kIdcRoleData, OnRoleData)
  ON_BN_CLICKED(kIdcRoleIgnore, OnRoleIgnore)
  ON_BN_CLICKED(kIdcRoleHeader, OnRoleHeader)
  ON_BN_CLICKED(kIdcRoleRegText, OnRoleRegText)
  ON_BN_CLICKED(kIdcRoleRegReal, OnRoleRegReal)
  ON_BN_CLICKED(kIdcRoleRegInt, OnRoleRegInt)
  ON_BN_CLICKED(kIdcRoleAuthor, OnRoleAuthor)
  ON_BN_CLICKED(kIdcRoleTitle, OnRoleTitle)
  ON_COMMAND(kIdmGoToName, OnGoToName)
  ON_COMMAND(kIdmGoToComment, OnGoToComment)
  ON_COMMAND(kIdmGoToUnit, OnGoToUnit)
  ON_COMMAND(kIdmGoToHeader, OnGoToHeader)
  ON_NOTIFY(UDN_DELTAPOS, kIdcHeaderSpin, OnHeaderSpin)
  ON_NOTIFY(UDN_DELTAPOS, kIdcRegTextSpin, OnRegTextSpin)
  ON_NOTIFY(UDN_DELTAPOS, kIdcRegRealSpin, OnRegRealSpin)
  ON_NOTIFY(UDN_DELTAPOS, kIdcRegIntSpin, OnRegIntSpin)
  ON_EN_KILLFOCUS(kIdcHeaderNumber, OnHeaderNumberLeft)
  ON_EN_KILLFOCUS(kIdcRegTextNumber, OnRegTextNumberLeft)
  ON_EN_KILLFOCUS(kIdcRegRealNumber, OnRegRealNumberLeft)
  ON_EN_KILLFOCUS(kIdcRegIntNumber, OnRegIntNumberLeft)
  ON_BN_CLICKED(kIdcFormatNumeric, OnFormatNumeric)
  ON_BN_CLICKED(kIdcFormatDate, OnFormatDate)
  ON_BN_CLICKED(kIdcFormatText, OnFormatText)
  ON_BN_CLICKED(kIdcFormatIgnore, OnFormatIgnore)
  ON_BN_CLICKED(kIdcSeparatorPoint, NumericApply)
  ON_BN_CLICKED(kIdcSeparatorComma, NumericApply)
  ON_CBN_SELCHANGE(kIdcExponent, NumericApply)
  ON_BN_CLICKED(kIdcTargetChannel, TextApply)
  ON_BN_CLICKED(kIdcTargetVariable, TextApply)
  ON_BN_CLICKED(kIdcTargetFile, TextApply)
  ON_EN_KILLFOCUS(kIdcVariableName, TextApply)
  ON_EN_KILLFOCUS(kIdcFileName, TextApply)
  ON_BN_CLICKED(kIdcCompress, OnCompress)
  ON_BN_CLICKED(kIdcBrowse, OnBrowse)
  ON_BN_CLICKED(kIdcCombine, OnCombine)
  ON_BN_CLICKED(kIdcReset, OnResetClicked)
  ON_EN_SETFOCUS(kIdcRegTextNumber, EditFocusGained)
  ON_EN_SETFOCUS(kIdcRegRealNumber, EditFocusGained)
  ON_EN_SETFOCUS(kIdcRegIntNumber, EditFocusGained)
  ON_EN_SETFOCUS(kIdcHeaderNumber, EditFocusGained)
  ON_EN_SETFOCUS(kIdcVariableName, EditFocusGained)
  ON_EN_SETFOCUS(kIdcFileName, EditFocusGained)
  ON_NOTIFY(GN_SELCHANGED, kIdcAssignGrid, OnGridSelChanged)
  ON_NOTIFY(GN_RCLICK, kIdcAssignGrid, OnGridRClick)
END_MESSAGE_MAP()

void ToPropertyPage2::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  // The controls are attached before the values are exchanged, because the exponent code below
  // calls exponentCombo_ directly.
  DDX_Control(pDX, kIdcHeaderSpin, headerSpin_);
  DDX_Control(pDX, kIdcRegTextSpin, regTextSpin_);
  DDX_Control(pDX, kIdcRegRealSpin, regRealSpin_);
  DDX_Control(pDX, kIdcRegIntSpin, regIntSpin_);
  DDX_Control(pDX, kIdcExponent, exponentCombo_);
  // A radio value is the zero-based position in the group that starts at the given id, and -1
  // means that no button is checked. The page uses -1 for a selection with mixed values.
  DDX_Radio(pDX, kIdcRoleName, roleChoice_);
  DDX_Radio(pDX, kIdcFormatNumeric, formatChoice_);
  DDX_IntLenient(pDX, this, kIdcHeaderNumber, headerNumber_);
  DDX_Radio(pDX, kIdcSeparatorPoint, separatorChoice_);
  // The exponent letters: an empty value shows no item selected.
  if (pDX->m_bSaveAndValidate) {
    // GetCurSel gives -1 without a selection. The text then stays empty, which NumericApply reads
    // for several channels as "keep each channel's own exponent".
    const int sel = exponentCombo_.GetCurSel();
    exponentText_.Empty();
    if (sel >= 0) exponentCombo_.GetLBText(sel, exponentText_);
  } else if (exponentText_.IsEmpty()) {
    exponentCombo_.SetCurSel(-1);
  } else {
    exponentCombo_.SetCurSel(exponentCombo_.FindStringExact(-1, exponentText_));
  }
  DDX_Radio(pDX, kIdcTargetChannel, targetChoice_);
  DDX_Text(pDX, kIdcVariableName, varNameText_);
  DDX_Text(pDX, kIdcFileName, fileNameText_);
  DDX_Check(pDX, kIdcCompress, compressCheck_);
  DDX_Check(pDX, kIdcCombine, combineCheck_);
}

BOOL ToPropertyPage2::OnInitDialog() {
  // The exponent list of the template.
  CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kIdcExponent));
  // Filled before the base class runs, since its OnInitDialog calls UpdateData(FALSE) and
  // DoDataExchange then searches this list. The count check keeps entries that are already there
  // from being doubled.
  if (combo != nullptr && combo->GetCount() == 0) {
    combo->AddString("e,E");
    combo->AddString("d,D");
  }
  CPropertyPage::OnInitDialog();
  // The grid is not part of DoDataExchange, so it is attached by hand here, before OnSetActive
  // gives it data.
  grid_.SubclassDlgItem(kIdcAssignGrid, this);
  grid_.GridInitialize();
  m_psp.dwFlags |= PSP_HASHELP;
  if (RegisterPropertiesHidden()) {
    for (int id : kRegisterControls) Show(id, false);
  }
  return TRUE;
}

BOOL ToPropertyPage2::OnSetActive() {
  // Must come first: the sheet hands in the assignment for this activation, and the code below
  // reads step2, area_, transposed_ and cashDB_.
  if (sheet_ != nullptr) sheet_->PageTransfer(2);
  CWnd* sheetWnd = GetParent();
  if (sheetWnd != nullptr) {
    if (CWnd* next = sheetWnd->GetDlgItem(ID_WIZNEXT)) next->EnableWindow(FALSE);
    if (CWnd* back = sheetWnd->GetDlgItem(ID_WIZBACK)) back->EnableWindow(TRUE);
  }
  headerNumber_ = 1;
  headerSpin_.SetRange(1, 100);
  headerSpin_.SetPos(1);
  regTextNumber_ = 1;
  regTextSpin_.SetRange(1, 2);
  regRealNumber_ = 1;
  regRealSpin_.SetRange(1, 6);
  regIntNumber_ = 1;
  regIntSpin_.SetRange(1, 5);
  // Nothing is selected in the grid yet, so every group starts without a checked button.
  // ControlsUpdate below sets the state that fits the grid's selection.
  roleChoice_ = formatChoice_ = targetChoice_ = separatorChoice_ = -1;
  varNameText_.Empty();
  fileNameText_.Empty();
  exponentText_.Empty();
  compressCheck_ = combineCheck_ = 0;
  UpdateData(FALSE);
  grid_.DataSourceSet(cashDB_, &step2, area_, transposed_ != 0 ? 1 : 0, step2.columnWidths);
  grid_.Redraw();
  // 1 means that no tracked edit waits for Enter or Escape. EditFocusGained sets it to 0.
  keyHandled_ = 1;
  ControlsUpdate();
  // Set after the grid is filled, from the flag that OnWizardBack keeps in step2, so changes from
  // an earlier visit still count as changes in OnWizardFinish.
  grid_.SetModifiedFlag(step2.gridModified);
  return TRUE;
}

// Selection kind 1 means rows and kind 2 means channels; a row has a role and a channel has a
// format, so one group is shown and the other disabled. Any other kind disables both.
void ToPropertyPage2::ControlsUpdate() {
  int kind = 0;
  RowList list;
  grid_.SelectionGet(kind, list);
  if (kind == 1) {
    RoleControlsShow(list);
    FormatControlsDisable(1);
  } else if (kind == 2) {
    FormatControlsShow(list);
    RoleControlsDisable();
  } else {
    AllControlsDisable();
  }
}

void ToPropertyPage2::GridRightClick() {
  // The controls are brought up to date before the menu opens, because ColumnMenuShow derives its
  // items from the enabled and checked state of the format radios.
  ControlsUpdate();
  int kind = 0;
  RowList list;
  grid_.SelectionGet(kind, list);
  if (kind == 1) {
    RowMenuShow(list);
  } else if (kind == 2) {
    ColumnMenuShow(list);
  }
}

void ToPropertyPage2::OnGridSelChanged(NMHDR*, LRESULT* pResult) {
  ControlsUpdate();
  *pResult = 0;
}

void ToPropertyPage2::OnGridRClick(NMHDR*, LRESULT* pResult) {
  GridRightClick();
  *pResult = 0;
}

// Returns 1 when the formats may leave the page. Otherwise it selects the offending channel, so
// that its controls are on show for correction, and returns 0, which Back, Next and Finish turn
// into staying on the page.
int ToPropertyPage2::FormatsValidate() {
  int32_t channel = 0;
  UINT messageId = 0;
  if (step2.ChannelFormatsCheck(channel, messageId)) return 1;
  char text[512];
  // Channels count from 0 inside and from 1 for the user: channel 0 is reported as 1. The resource
  // string serves as the format and must take one int.
  std::snprintf(text, sizeof text, ResourceString(messageId), static_cast<int>(channel + 1));
  MessageFromResource(text, kIdsImportCaption, MB_ICONINFORMATION, this);
  grid_.SelectionSet(2, RowList{channel});
  ControlsUpdate();
  return 0;
}

LRESULT ToPropertyPage2::OnWizardBack() {
  step2.gridModified = grid_.ModifiedGet();
  const int32_t columns = static_cast<int32_t>(grid_.GetColCount());
  ColumnWidthsEnsure(step2, columns);
  // Grid columns count from 1 and the stored widths from 0, so the width of column 3 goes to
  // columnWidths[2]. ColumnWidthsEnsure runs before this so that the list has a place for each
  // column.
  for (int32_t c = 1; c <= columns; ++c) step2.columnWidths[c - 1] = grid_.GetColWidth(static_cast<ROWCOL>(c));
  // -1 keeps the wizard on this page. The selection is cleared only after the check passes, since
  // a failed check has just selected the faulty channel.
  if (!FormatsValidate()) return -1;
  grid_.SelectionSet(0, RowList());
  grid_.ScrollCellInView(1, 1);
  return 0;
}

LRESULT ToPropertyPage2::OnWizardNext() { return FormatsValidate() ? 0 : -1; }

namespace {

// The proposal of the configuration-file dialog: EXCELConfigFile, else the
// workbook's directory with the pattern of the extension.
std::string ConfigProposal(const std::string& pattern) {
  char config[512] = {};
  VariableGet("EXCELConfigFile", config);
  if (config[0] != '\0') return config;
  char workbook[512] = {};
  VariableGet("EXCELFile", workbook);
  std::string dir(workbook);
  const size_t cut = dir.rfind('\\');
  dir = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
  return dir + pattern;
}

// The string behind id must take one %s. A result beyond 1023 characters is cut off.
std::string Formatted(UINT id, const char* argument) {
  char text[1024];
  std::snprintf(text, sizeof text, ResourceString(id), argument);
  return text;
}

}  // namespace

// FALSE keeps the wizard open, and that happens only for invalid formats. The assignment goes to
// the sheet before the question about the configuration file, so cancelling that dialog gives up
// the saving of the configuration but not the import settings.
BOOL ToPropertyPage2::OnWizardFinish() {
  if (!FormatsValidate()) return FALSE;
  if (sheet_ == nullptr) return TRUE;
  sheet_->CurrentStepStore(step2);
  ToDialogData data;
  sheet_->DialogDataGet(data);
  ToStep1Description step1;
  data.Step1Get(step1);
  // The dialog appears only if saving was asked for and either the first page's data or the grid
  // has changed.
  if (!step1.saveConfig || (!step1.modified && !grid_.ModifiedGet())) return TRUE;

  const std::string pattern = std::string("*.") + ResourceString(kIdsConfigExtension);
  const std::string proposal = ConfigProposal(pattern);
  std::string chosen;
  for (;;) {
    // Flags of 0 leave out the system's own overwrite prompt, because the loop asks that question
    // itself. A write-protected file or a No leads back to this dialog.
    CFileDialog dialog(FALSE, pattern.c_str(), proposal.c_str(), 0, ResourceString(kIdsConfigFilter), nullptr);
    if (dialog.DoModal() != IDOK) {
      sheet_->ConfigSaveRequestedSet(0);
      return TRUE;
    }
    chosen = static_cast<LPCSTR>(dialog.GetPathName());
    const DWORD attributes = ::GetFileAttributesA(chosen.c_str());
    // No attributes are found for a file that does not exist yet, so its name is taken without a
    // question.
    if (attributes == INVALID_FILE_ATTRIBUTES) break;
    const std::string name = static_cast<LPCSTR>(dialog.GetFileName());
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      ::MessageBoxA(nullptr, Formatted(kIdsWriteProtected, name.c_str()).c_str(), ResourceString(kIdsImportCaption),
                    MB_ICONEXCLAMATION | MB_OK);
      continue;
    }
    if (::MessageBoxA(hMsgrMainWindowGet(), Formatted(kIdsOverwrite, name.c_str()).c_str(),
                      ResourceString(kIdsImportCaption), MB_ICONQUESTION | MB_YESNO) == IDYES) {
      break;
    }
  }
  sheet_->ConfigFileSet(chosen.c_str());
  sheet_->ConfigSaveRequestedSet(1);
  return TRUE;
}

BOOL ToPropertyPage2::PreTranslateMessage(MSG* pMsg) {
  // Character 1 is Ctrl+A. It is passed on to the sheet and not handled further here.
  if (pMsg->message == WM_CHAR && pMsg->wParam == 1) {
    CWnd* sheetWnd = GetParent();
    if (sheetWnd != nullptr) sheetWnd->PostMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
    return TRUE;
  }
  if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR) {
    if (pMsg->wParam == VK_TAB) {
      keyHandled_ = 1;
    } else if (pMsg->wParam == VK_RETURN && keyHandled_ == 0) {
      pMsg->wParam = VK_TAB;
      keyHandled_ = 1;
    } else if (pMsg->wParam == VK_ESCAPE && keyHandled_ == 0) {
      pMsg->wParam = VK_TAB;
      keyHandled_ = 1;
      // The old text is put back before the Tab moves the focus, so the kill-focus handler applies
      // the old value. This covers the first three entries of kTrackedEdits: variable name, file
      // name and header number.
      for (int i = 0; i < 3; ++i) {
        CWnd* edit = GetDlgItem(kTrackedEdits[i]);
        if (edit != nullptr && edit->m_hWnd == pMsg->hwnd) edit->SetWindowText(editTexts_[i]);
      }
    }
  }
  return CPropertyPage::PreTranslateMessage(pMsg);
}

// Arms the Enter and Escape handling of PreTranslateMessage and saves the texts that Escape can
// put back, each at the index its control has in kTrackedEdits.
void ToPropertyPage2::EditFocusGained() {
  keyHandled_ = 0;
  for (int i = 0; i < 6; ++i) {
    editTexts_[i].Empty();
    if (CWnd* edit = GetDlgItem(kTrackedEdits[i])) edit->GetWindowText(editTexts_[i]);
  }
}

LRESULT ToPropertyPage2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // NMHDR::code is unsigned, so -205 is cast for the comparison and becomes 4294967091. The
  // message still goes on to the base class afterwards.
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(kPsnHelp)) {
    HelpShow(m_hWnd, 0, kHelpContextPage2, "XLSFILTER", 0);
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

void ToPropertyPage2::Enable(int id, bool enable) {
  if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable ? TRUE : FALSE);
}

void ToPropertyPage2::Show(int id, bool show) {
  if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool ToPropertyPage2::IsEnabled(int id) const {
  CWnd* w = GetDlgItem(id);
  return w != nullptr && w->IsWindowEnabled();
}

}  // namespace xls
