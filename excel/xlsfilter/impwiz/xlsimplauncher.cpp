// The import wizard and the configuration file dialogs for the launchers.
#include "xlsimplauncher.h"

#include "xlsdialogdata.h"
#include "xlsstrings.h"
#include "xlsvars.h"
#include "xlswizsheet.h"

#include <afxdlgs.h>

namespace xls {

// Runs the wizard and the configuration file dialogs modally and hands back results only on
// confirmation. The wizard loads the shared model from the variables, lets the sheet work on it,
// and writes it back after Finish.
bool ImportWizardShow(HWND parent, bool configReplaced, int32_t* saveConfig) {
  const ToKelVarShell access;
  ToDialogData& model = ImportDialogData();
  ToPropertySheet sheet(parent != nullptr ? CWnd::FromHandle(parent) : nullptr);
  model.VariablesRead(access);
  // This must follow VariablesRead, which would otherwise bring the old path back. The variable is
  // cleared at once, so it stays empty even if the user cancels.
  if (configReplaced) {
    model.ConfigFileSet("");
    VariableSet("EXCELConfigFile", "");
  }
  sheet.DialogDataSet(model, access);
  if (sheet.DoModal() != ID_WIZFINISH) return false;
  sheet.DialogDataGet(model);
  model.VariablesWrite(access);
  if (saveConfig != nullptr) *saveConfig = sheet.ConfigSaveRequestedGet();
  return true;
}

bool ConfigFileDialogShow(bool open, const std::string& proposed, std::string* chosen) {
  const CString pattern = CString("*.") + ResourceString(kIdsConfigExtension);
  const DWORD flags = open ? OFN_FILEMUSTEXIST | OFN_HIDEREADONLY : 0;
  CFileDialog dialog(open ? TRUE : FALSE, pattern, proposed.c_str(), flags, ResourceString(kIdsConfigFilter), nullptr);
  // On cancel *chosen is left untouched.
  if (dialog.DoModal() != IDOK) return false;
  *chosen = dialog.GetPathName().str();
  return true;
}

}  // namespace xls
