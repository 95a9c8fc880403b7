// What the front end's launchers call of the workbook reader and cache,
// the import engine, the import and export wizards, the exporter and the
// file dialogs. Those parts are built on their own; until a part is in
// place its default answers as the part does when it cannot work (a
// workbook that cannot be read, a global failure of the engine or the
// exporter, a cancelled wizard or dialog).
#pragma once

#include "xlsvarshell.h"

#include <memory>
#include <string>

namespace xls {

// One workbook opened by the reader.
class ToWorkbookInfo {
 public:
  virtual ~ToWorkbookInfo() = default;
  // 1 opened, -1 empty workbook stream, -2 no BIFF8 version, -3 protected,
  // 0 any other failure.
  virtual int32_t Initialize(const std::u16string& path) = 0;
  virtual void Load() = 0;
  virtual int32_t SheetCountGet() const = 0;
  virtual std::u16string SheetNameGet(int32_t index) const = 0;
  virtual int32_t SheetRowCountGet(int32_t index) const = 0;
  virtual int32_t SheetColumnCountGet(int32_t index) const = 0;
};

// An import engine failure that carries a code (109 for 0, 107 for 1,
// else 100), as the engine throws it.
struct ToImportException {
  int32_t code;
};

class ToFrontSeams {
 public:
  virtual ~ToFrontSeams() = default;
  virtual std::unique_ptr<ToWorkbookInfo> WorkbookReader();
  // Configures and runs the import engine: 0 or a status; may throw a text
  // (const char*), a ToImportException* or a code.
  virtual int32_t ImportRun(const ToKelVarShell& access);
  // Drops the workbook cache and marks it for reloading.
  virtual void WorkbookCacheReInit();
  // The import wizard over the variables: true when the user finished;
  // *saveConfig the wizard's request to save the configuration.
  // configReplaced: the configuration was replaced by the default.
  virtual bool ImportWizard(HWND parent, bool configReplaced, int32_t* saveConfig);
  // The export wizard: false when cancelled; otherwise *saveOption,
  // *changed and *configOnly as its first page and sheet leave them.
  virtual bool ExportWizard(bool* saveOption, bool* changed, bool* configOnly);
  // The batch exporter: 0, or 100 on any failure.
  virtual int32_t Export();
  // File dialogs: the chosen path, false when cancelled.
  virtual bool FileOpenDialog(const std::string& proposed, std::string* chosen);
  virtual bool FileSaveDialog(const std::string& proposed, std::string* chosen);
};

ToFrontSeams& FrontSeams();
// Puts other parts in place (null restores the defaults).
void FrontSeamsSet(ToFrontSeams* seams);

}  // namespace xls
