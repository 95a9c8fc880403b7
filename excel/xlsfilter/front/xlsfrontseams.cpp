/*
 * Routes the launchers' calls to the other parts through one replaceable object. FrontSeams
 * returns the object last given to FrontSeamsSet, or g_defaults while that is null, and the
 * default methods forward to the real parts. Both file dialogs share ConfigFileDialogShow, whose
 * first argument is true for opening and false for saving.
 */
#include "xlsfrontseams.h"

#include "xlsimplauncher.h"
#include "xlsimport.h"
#include "xlsreaderseams.h"
#include "xlsstatus.h"

#include <expwizard.h>
#include <xlsexporter.h>

namespace xls {

namespace {
ToFrontSeams g_defaults;
ToFrontSeams* g_seams = nullptr;
}  // namespace

std::unique_ptr<ToWorkbookInfo> ToFrontSeams::WorkbookReader() { return WorkbookReaderCreate(); }
int32_t ToFrontSeams::ImportRun(const ToKelVarShell& access, const ToImportSource& source) {
  return ImportEngineRun(access, source);
}
bool ToFrontSeams::ImportWizard(HWND parent, bool configReplaced, int32_t* saveConfig) {
  return ImportWizardShow(parent, configReplaced, saveConfig);
}
bool ToFrontSeams::ExportWizard(bool* saveOption, bool* changed, bool* configOnly) {
  return ExportWizardShow(saveOption, changed, configOnly);
}
int32_t ToFrontSeams::Export(std::string* reason) { return ToExcelExporter().Export(reason); }
bool ToFrontSeams::FileOpenDialog(const std::string& proposed, std::string* chosen) {
  return ConfigFileDialogShow(true, proposed, chosen);
}
bool ToFrontSeams::FileSaveDialog(const std::string& proposed, std::string* chosen) {
  return ConfigFileDialogShow(false, proposed, chosen);
}

void ToFrontSeams::WorkbookCacheReInit() { WorkbookCacheRenew(); }

ToFrontSeams& FrontSeams() { return g_seams != nullptr ? *g_seams : g_defaults; }
// Keeps the bare pointer without owning it, so the object must stay alive until another one or
// null is set.
void FrontSeamsSet(ToFrontSeams* seams) { g_seams = seams; }

}  // namespace xls
