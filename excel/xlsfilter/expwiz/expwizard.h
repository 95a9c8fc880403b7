// The export launcher's wizard: the export choices read from the EXCEL*
// variables, edited in the three-page wizard and written back.
#pragma once

namespace xls {

// Runs the wizard modally. False when it was cancelled (the variables then
// keep what page 1 stored at once: a chosen Excel file, a loaded
// configuration). Otherwise the choices are written back and *saveOption,
// *changed and *configOnly tell whether the configuration is to be saved,
// whether the user changed a choice, and whether only the configuration is
// to be written.
bool ExportWizardShow(bool* saveOption, bool* changed, bool* configOnly);

}  // namespace xls
