// What the front end's launchers call of the workbook reader and cache,
// the import engine, the import and export wizards, the exporter and the
// file dialogs. Those parts are built on their own and linked in below the
// front end; the defaults (xlsfrontseams.cpp) call them. Tests put stand-ins
// in their place.
#pragma once

#include "xlsseams.h"
#include "xlsvarshell.h"

#include <memory>
#include <string>

namespace xls {

class ToFrontSeams {
 public:
  virtual ~ToFrontSeams() = default;
  virtual std::unique_ptr<ToWorkbookInfo> WorkbookReader();
  // Configures and runs the import engine on the source's workbook: 0 or a
  // status; may throw a text (const char*), a ToImportException* or a code.
  virtual int32_t ImportRun(const ToKelVarShell& access, const ToImportSource& source);
  // Drops the workbook cache and marks it for reloading.
  virtual void WorkbookCacheReInit();
  // The import wizard over the variables: true when the user finished;
  // *saveConfig the wizard's request to save the configuration.
  // configReplaced: the configuration was replaced by the default.
  virtual bool ImportWizard(HWND parent, bool configReplaced, int32_t* saveConfig);
  // The export wizard: false when cancelled; otherwise *saveOption,
  // *changed and *configOnly as its first page and sheet leave them.
  virtual bool ExportWizard(bool* saveOption, bool* changed, bool* configOnly);
  // The batch exporter: 0, or 100 on any failure with its reason in words
  // where the exporter knows it.
  virtual int32_t Export(std::string* reason);
  // File dialogs: the chosen path, false when cancelled.
  virtual bool FileOpenDialog(const std::string& proposed, std::string* chosen);
  virtual bool FileSaveDialog(const std::string& proposed, std::string* chosen);
};

ToFrontSeams& FrontSeams();
// Puts stand-ins in place of the parts (null restores the parts).
void FrontSeamsSet(ToFrontSeams* seams);

}  // namespace xls
