// Export wizard page 1: the Excel file, the configuration file, the
// channel sheet and the channels.
#include "expsheet.h"
#include "expwizids.h"
#include "xlsconfig.h"
#include "xlshelp.h"
#include "xlsstrings.h"
#include "xlstext.h"
#include "xlsvars.h"

#include <host/hostplug.h>
#include <winplat/safewrite.h>

namespace xls {

namespace {

// Runs the wizard's first page, which shows the step 1 choices and hands them back to the sheet.
// DataTransfer is the path in both directions: activating the page fills m_step1, the grid and the
// fields from the sheet's dialog data, and Next or Finish stores them again if something differs.
// The save and export choices do not live in m_step1 but in static members of
// ToExpStep1Description, so every holder of a step 1 description shares them. Loading a
// configuration replaces the sheet's whole dialog data and then refills this page.
CString Narrow(const std::u16string& text) { return CString(AnsiFromWide(text).c_str()); }
std::u16string Wide(const CString& text) { return WideFromAnsi(std::string(static_cast<LPCSTR>(text))); }

// The folder part of a path, up to and including its last separator; -1
// when it has none. The platform takes the slash as a separator as well.
int LastSeparator(const CString& path) {
  const std::string p(static_cast<LPCSTR>(path));
  // Whichever separator comes last wins: "C:\data/run.xls" gives 7, and a caller taking Left(7 +
  // 1) keeps "C:\data/".
  const size_t at = p.find_last_of("\\/");
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

}  // namespace

IMPLEMENT_DYNCREATE(ToExpPropertyPage1, CPropertyPage)

BEGIN_MESSAGE_MAP(ToExpPropertyPage1, CPropertyPage)
  ON_BN_CLICKED(kIdcExcelBrowse, ExcelFileBrowse)
  ON_BN_CLICKED(kIdcConfigBrowse, ConfigFileBrowse)
  ON_BN_CLICKED(kIdcSelectAll, SelectAllClicked)
  ON_BN_CLICKED(kIdcSelectNone, SelectNoneClicked)
  ON_BN_CLICKED(kIdcOnlyConfig, OnlyConfigurationClicked)
  ON_EN_SETFOCUS(kIdcChannelSheet, SheetEditFocus)
END_MESSAGE_MAP()

ToExpPropertyPage1::ToExpPropertyPage1() : CPropertyPage(kIddExpPage1), m_keys(kIdcChannelSheet) {
  // Gives the page a working Help button; its PSN_HELP notification arrives in WindowProc. The
  // flag has to be set before the sheet creates the page.
  m_psp.dwFlags |= PSP_HASHELP;
}

ToExpPropertyPage1::~ToExpPropertyPage1() = default;

// The cast is unchecked, so the page may only be used inside a ToExpPropertySheet, and only while
// its window exists.
ToExpPropertySheet* ToExpPropertyPage1::Sheet() const { return static_cast<ToExpPropertySheet*>(GetParent()); }

void ToExpPropertyPage1::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Text(pDX, kIdcExcelFile, m_excelFile);
  DDX_Text(pDX, kIdcConfigFile, m_configFile);
  DDX_Text(pDX, kIdcChannelSheet, m_channelSheet);
  DDX_Check(pDX, kIdcConfigSave, m_save);
  // The value is the position in the radio group that starts at kIdcOnlyConfig: 0 is that button,
  // 1 the next one.
  DDX_Radio(pDX, kIdcOnlyConfig, m_exportChoice);
}

int32_t ToExpPropertyPage1::DataTransfer(int32_t toControls) {
  ToExpPropertySheet* sheet = Sheet();
  if (toControls != 0) {
    sheet->DialogDataGet()->Step1Copy(m_step1);
    m_grid.ChannelsFill(sheet->ChannelList(), m_step1.aChannels);
    // Cleared after the fill, so that a later store reacts only to what happened since.
    m_grid.m_bModified = 0;
    // One of the two actions is always chosen.
    if (ToExpStep1Description::SaveConfiguration == 0 && ToExpStep1Description::ExportData == 0) {
      ToExpStep1Description::SaveConfiguration = 1;
    }
    m_excelFile = Narrow(m_step1.strExcelFile);
    m_configFile = Narrow(m_step1.strConfigFile);
    m_channelSheet = Narrow(m_step1.strSheetChn);
    m_save = ToExpStep1Description::SaveConfiguration;
    m_exportChoice = ToExpStep1Description::ExportData;
    UpdateData(FALSE);
    return 1;
  }
  UpdateData(TRUE);
  // The fields are compared with the copy taken at the last fill, so a name changed and then typed
  // back counts as unchanged. The grid has no such comparison and relies on its modified flag.
  // Returning here leaves the sheet's modified state as it was.
  if (m_grid.m_bModified == 0 && Wide(m_excelFile) == m_step1.strExcelFile &&
      Wide(m_configFile) == m_step1.strConfigFile && Wide(m_channelSheet) == m_step1.strSheetChn &&
      m_save == ToExpStep1Description::SaveConfiguration && m_exportChoice == ToExpStep1Description::ExportData) {
    return 1;
  }
  sheet->EndFieldSet(1);
  m_grid.SelectionRead(m_step1.aChannels);
  m_step1.strExcelFile = Wide(m_excelFile);
  m_step1.strConfigFile = Wide(m_configFile);
  m_step1.strSheetChn = Wide(m_channelSheet);
  ToExpStep1Description::SaveConfiguration = m_save;
  ToExpStep1Description::ExportData = m_exportChoice;
  sheet->DialogDataGet()->Step1Set(m_step1);
  return 1;
}

BOOL ToExpPropertyPage1::OnInitDialog() {
  const BOOL result = CPropertyPage::OnInitDialog();
  // The grid control exists only after the base call, and it must be attached and initialized
  // before DataTransfer fills it.
  m_grid.SubclassDlgItem(kIdcChannelGrid, this);
  m_grid.Initialize();
  DataTransfer(1);
  // An Excel file that exists already: overwrite it, or choose another.
  HANDLE probe = CreateFileA(m_excelFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // OPEN_EXISTING creates nothing, so a missing file gives INVALID_HANDLE_VALUE and no question is
  // asked.
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    if (MessageBox(ResourceString(kIdsOverwriteExisting), ResourceString(kIdsWarning), MB_YESNO) != IDYES) {
      m_overwriteDeclined = 1;
      CWnd* browse = GetDlgItem(kIdcExcelBrowse);
      // Posted rather than called, so the file dialog opens only after this initialization has
      // returned. The message imitates a click and reaches ExcelFileBrowse through the message
      // map.
      PostMessage(WM_COMMAND, MAKEWPARAM(kIdcExcelBrowse, BN_CLICKED),
                  reinterpret_cast<LPARAM>(browse != nullptr ? browse->m_hWnd : nullptr));
    }
  }
  return result;
}

BOOL ToExpPropertyPage1::OnSetActive() {
  const BOOL result = CPropertyPage::OnSetActive();
  Sheet()->BackEnable(false);
  Sheet()->NextEnable(true);
  // Refilled on each activation, because the sheet's data may have been replaced or settled since
  // the page was last filled.
  DataTransfer(1);
  return result;
}

LRESULT ToExpPropertyPage1::OnWizardNext() {
  DataTransfer(0);
  return CPropertyPage::OnWizardNext();
}

BOOL ToExpPropertyPage1::OnWizardFinish() {
  DataTransfer(0);
  // Must follow the transfer: the check works on the sheet's dialog data and would otherwise miss
  // a sheet name just typed here.
  Sheet()->FinishCheck();
  return CPropertyPage::OnWizardFinish();
}

void ToExpPropertyPage1::ExcelFileBrowse() {
  // Fetches all fields, not just the path. Without this, the UpdateData(FALSE) below would
  // overwrite unsaved typing with old member values.
  UpdateData(TRUE);
  const CString filter = ResourceString(kIdsXlsFilter);
  const CString defExt = CString("*.") + ResourceString(kIdsXlsExtension);
  CString folder;
  const int at = LastSeparator(m_excelFile);
  if (!m_excelFile.IsEmpty() && at >= 0) {
    folder = m_excelFile.Left(at + 1);
  } else {
    char dir[260] = {};
    KelDirectoryGet(dir, sizeof dir, 7);
    dir[sizeof dir - 1] = '\0';
    folder = dir;
  }
  const CString initial = folder + defExt;
  // Repeats until a writable file is chosen or the dialog is cancelled; an unwritable choice has
  // already been reported by FileWritableCheck.
  for (;;) {
    CFileDialog dialog(FALSE, defExt, initial, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, nullptr);
    if (dialog.DoModal() != IDOK) {
      // Declining to overwrite and then choosing no other file ends the
      // wizard: nothing is written.
      if (m_overwriteDeclined != 0) Sheet()->EndDialog(IDCANCEL);
      return;
    }
    const CString path = dialog.GetPathName();
    if (!FileWritableCheck(path)) continue;
    m_excelFile = path;
    m_overwriteDeclined = 0;
    // Set at once, not only when the page is left, because ConfigFileBrowse takes its starting
    // folder from this variable.
    VariableSet("EXCELFile", static_cast<LPCSTR>(m_excelFile));
    UpdateData(FALSE);
    return;
  }
}

// A target the export's safe write can replace; nothing of it is touched.
bool ToExpPropertyPage1::FileWritableCheck(const CString& path) {
  HANDLE file = SafeWriteBegin(path);
  if (file == INVALID_HANDLE_VALUE) {
    MessageBox(ResourceString(kIdsFileNotWritable), ResourceString(kIdsWarning), MB_ICONEXCLAMATION);
    return false;
  }
  SafeWriteAbandon(file);
  return true;
}

void ToExpPropertyPage1::ConfigFileBrowse() {
  // ConfigurationApply keeps the Excel file found in m_excelFile, so the member must hold what the
  // user typed last.
  UpdateData(TRUE);
  const CString filter = ResourceString(kIdsConfigFilter);
  const CString defExt = CString("*.") + ResourceString(kIdsConfigExtension);
  char excelFile[512] = {};
  VariableGet("EXCELFile", excelFile);
  excelFile[sizeof excelFile - 1] = '\0';
  const CString file(excelFile);
  const int at = LastSeparator(file);
  // With "C:\out\a.xls" in the variable, the dialog starts at "C:\out\*.STP".
  const CString initial = (at >= 0 ? file.Left(at + 1) : file) + CString("*.STP");
  CFileDialog dialog(TRUE, defExt, initial, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, nullptr);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  if (ConfigurationApply(path) != 0) {
    // Set only after the load, since ConfigurationApply refills m_configFile from the loaded data.
    m_configFile = path;
    UpdateData(FALSE);
  } else {
    MessageBox(ResourceString(kIdsConfigLoadFailed), ResourceString(kIdsExportCaption), MB_ICONEXCLAMATION);
  }
}

int32_t ToExpPropertyPage1::ConfigurationApply(const CString& path) {
  // A failed load returns before the sheet's dialog data or the controls are changed.
  if (ConfigurationLoad(Wide(path).c_str()) == 0) return 0;
  ToExpDialogData loaded;
  ToKelVarShell access;
  loaded.VariablesRead(access);
  // A configuration never changes the file the export writes.
  ToExpStep1Description step1;
  loaded.Step1Copy(step1);
  step1.strExcelFile = Wide(m_excelFile);
  loaded.Step1Set(step1);
  ToExpPropertySheet* sheet = Sheet();
  // Replaces the choices of all three steps; pages 2 and 3 pick up theirs when they are next
  // activated.
  sheet->DialogDataSet(loaded);
  DataTransfer(1);
  // The loaded state is the new starting point, so edits made before the load no longer count as
  // changes.
  sheet->EndFieldSet(0);
  return 1;
}

void ToExpPropertyPage1::SelectAllClicked() { m_grid.SelectAll(TRUE); }
void ToExpPropertyPage1::SelectNoneClicked() { m_grid.SelectAll(FALSE); }

void ToExpPropertyPage1::OnlyConfigurationClicked() {
  // Without an export, saving is the only action left, so it is switched on. The check box is set
  // directly because UpdateData(FALSE) would also rewrite the text fields from members that may be
  // out of date.
  m_save = 1;
  CheckDlgButton(kIdcConfigSave, BST_CHECKED);
}

void ToExpPropertyPage1::SheetEditFocus() { m_keys.Focus(*this); }

BOOL ToExpPropertyPage1::PreTranslateMessage(MSG* msg) {
  // Has to run before the base handling, which turns Enter and Escape into dialog commands.
  m_keys.Translate(*this, msg);
  return CPropertyPage::PreTranslateMessage(msg);
}

LRESULT ToExpPropertyPage1::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The result is not needed: the message goes on to the base class either way.
  PageHelpRequest(*this, message, lParam, kHelpPage1);
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

}  // namespace xls
