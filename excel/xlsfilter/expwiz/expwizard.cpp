// The export launcher's part of the wizard run.
#include "expwizard.h"

#include "expsheet.h"

namespace xls {

bool ExportWizardShow(bool* saveOption, bool* changed, bool* configOnly) {
  ToKelVarShell access;
  ToExpDialogData data;
  data.VariablesRead(access);
  ToExpPropertySheet sheet(nullptr);
  sheet.DialogDataSet(data);
  if (sheet.DoModal() == IDCANCEL) return false;
  data = *sheet.DialogDataGet();
  data.VariablesWrite(access);
  *saveOption = ToExpStep1Description::SaveConfiguration != 0;
  *changed = sheet.EndFieldGet() != 0;
  *configOnly = ToExpStep1Description::ExportData == 0;
  // Set back only after *configOnly has been read from it: the choice is static, and a
  // configuration-only run would otherwise carry over into the next wizard. A cancelled run
  // returns before this.
  ToExpStep1Description::ExportData = 1;
  return true;
}

}  // namespace xls
