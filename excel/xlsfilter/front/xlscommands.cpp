// The commands and their launchers.
#include "xlscommands.h"

#include "xlsconfig.h"
#include "xlsdynvars.h"
#include "xlsfrontseams.h"
#include "xlsstatus.h"
#include "xlsstrings.h"
#include "xlstext.h"
#include "xlsvars.h"
#include "xlsvarshell.h"

#include <afxwin.h>
#include <host/hostmsg.h>
#include <host/hostplug.h>
#include <kelframe/helpers.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace xls {

// Both wizards clear this before they start, so a cancelled one leaves no save request behind.
// Because it is a global, a request made by a dialog-only call (flag 2) lasts until a later batch
// call.
int32_t gSaveConfigAfterRun = 0;

namespace {

std::string Text(const char* s) { return s != nullptr ? std::string(s, strnlen(s, 1024)) : std::string(); }

std::string VarText(const char* name) {
  char buf[512] = {};
  VariableGet(name, buf);
  return buf;
}

LONG VarLong(const char* name) {
  LONG v = 0;
  VariableGet(name, &v);
  return v;
}

void SetText(const char* name, const std::string& value) { VariableSet(name, value.c_str()); }
void SetLong(const char* name, LONG value) { VariableSet(name, &value); }

// The file checks of a load: 101 without a name or when it cannot be
// opened, 106 for an empty file; 0 when it can be read.
LONG FileCheck(const std::string& file) {
  if (file.empty()) return eStatFileUnusable;
  // FILE_SHARE_READ lets in other readers but no writer, so a file that another program has open
  // for writing counts as unusable.
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return eStatFileUnusable;
  char buf[100];
  DWORD got = 0;
  const BOOL ok = ReadFile(h, buf, sizeof buf, &got, nullptr);
  CloseHandle(h);
  if (!ok) return eStatFileUnusable;
  return got == 0 ? eStatFileEmpty : eStatOK;
}

std::string BaseName(const std::string& path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The text of the id serves as the printf format, so it must hold no placeholder other than a
// single %s. A result longer than 599 characters is cut, and an id missing from the string table
// gives an empty text.
std::string Format(UINT id, const std::string& arg) {
  char buf[600];
  std::snprintf(buf, sizeof buf, ResourceString(id), arg.c_str());
  return buf;
}

// The save dialog with the questions for a write-protected or existing
// file; a refusal shows the dialog again. False when cancelled.
bool ChooseSaveFile(const std::string& proposed, const char* caption, std::string* chosen) {
  for (;;) {
    if (!FrontSeams().FileSaveDialog(proposed, chosen)) return false;
    const DWORD a = GetFileAttributesA(chosen->c_str());
    // A path without readable attributes is taken as a new file and needs no question. This test
    // has to come before the read-only one: INVALID_FILE_ATTRIBUTES has all bits set and would
    // otherwise look write-protected.
    if (a == INVALID_FILE_ATTRIBUTES) return true;
    if ((a & FILE_ATTRIBUTE_READONLY) != 0) {
      MessageBoxA(nullptr, Format(kIdsWriteProtected, BaseName(*chosen)).c_str(), caption, MB_ICONEXCLAMATION);
      continue;
    }
    if (MessageBoxA(nullptr, Format(kIdsOverwrite, BaseName(*chosen)).c_str(), caption, MB_YESNO | MB_ICONQUESTION) ==
        IDYES) {
      return true;
    }
  }
}

// Loads the given configuration for a wizard: on failure status 102 and
// its message, then the default configuration. True when the default
// replaced the given file.
bool WizardConfiguration(ToImportError& status, const char* configFile, bool configGiven) {
  if (!configGiven) return false;
  if (ConfigurationLoad(WideFromAnsi(Text(configFile)).c_str()) != 0) return false;
  // The message box reads the text of this status back from EXCELStatText. The status then returns
  // to OK, so that the failed load is not taken for the outcome of the wizard.
  status.StatusSet(eStatConfigMissing);
  AfxMessageBox(VarText("EXCELStatText").c_str(), MB_OK);
  status.StatusSet(eStatOK);
  ConfigurationLoad(nullptr);
  return true;
}

// Silent counterpart of WizardConfiguration for batch runs: a file that fails to load is replaced
// by the default configuration without a status or message. Without a given file nothing is
// loaded, and the run uses the variables as they stand.
void ConfigurationOrDefault(const char* configFile, bool configGiven) {
  if (configGiven && ConfigurationLoad(WideFromAnsi(Text(configFile)).c_str()) == 0) ConfigurationLoad(nullptr);
}

// The command's workbook and sheet in the variables the host and the
// wizard show (a sheet only when one is named).
void ImportFileSet(const std::string& file, const std::string& sheet) {
  SetText("EXCELFile", file);
  if (!sheet.empty()) SetText("EXCELSheet", sheet);
}

LONG SaveFailureStatus(int32_t writeReached) {
  return writeReached == 1 ? eStatConfigWriteProtected : eStatConfigNotSaved;
}

// Returns 1 when the import and, if one was requested, the saving of the configuration succeeded.
// The file check comes first, so an unusable file changes neither the configuration nor EXCELFile.
int32_t BatchLoad(const std::string& file, const std::string& sheet, const char* configFile, bool configGiven) {
  ToImportError status;
  status.StatusReset();
  if (LONG r = FileCheck(file); r != eStatOK) {
    status.StatusSet(r);
    return 0;
  }
  ConfigurationOrDefault(configFile, configGiven);
  ImportFileSet(file, sheet);
  KelProgressStart();
  KelProgressSet(0);
  LONG r = eStatGlobal;
  std::string reason;
  try {
    const ToKelVarShell access;
    r = FrontSeams().ImportRun(access, ToImportSource{WideFromAnsi(file), WideFromAnsi(sheet)});
  } catch (const ToImportFailure& failure) {
    r = failure.status;
    reason = failure.reason;
  } catch (ToImportException* e) {
    // The engine throws this exception by pointer, so it is deleted here once its code is read.
    // Code 0 becomes eStatStaticChannels and 1 eStatNoContent; any other code or a null pointer
    // becomes eStatGlobal.
    r = e == nullptr ? eStatGlobal : e->code == 0 ? eStatStaticChannels : e->code == 1 ? eStatNoContent : eStatGlobal;
    delete e;
  } catch (...) {
    // Texts, codes, a parser failure of the cache, memory: a global failure.
    r = eStatGlobal;
  }
  // Reached after a failure as well as after success, since the handlers above end every exception
  // of the engine. The cache is renewed and the progress display closed in both cases.
  FrontSeams().WorkbookCacheReInit();
  status.StatusSet(r, reason);
  KelProgressEnd();
  if (gSaveConfigAfterRun != 0) {
    int32_t writeReached = 0;
    // The save does not depend on the result of the import. If it fails, its status replaces the
    // one set above, and the run returns 0 even after a successful import.
    if (ConfigurationSave(WideFromAnsi(VarText("EXCELConfigFile")).c_str(), &writeReached) == 0) {
      status.StatusSet(SaveFailureStatus(writeReached));
      return 0;
    }
  }
  return r == eStatOK ? 1 : 0;
}

int32_t ImportWizardRun(const std::string& file, const std::string& sheet, const char* configFile, bool configGiven) {
  gSaveConfigAfterRun = 0;
  ToImportError status;
  status.StatusReset();
  const bool replaced = WizardConfiguration(status, configFile, configGiven);
  ImportFileSet(file, sheet);
  if (replaced) SetText("EXCELConfigFile", "");
  int32_t save = 0;
  // The wizard is owned by the host's main window; without a window system
  // there is nothing to redraw afterwards.
  if (!FrontSeams().ImportWizard(hMsgrMainWindowGet(), replaced, &save)) {
    status.StatusSet(eStatCancelled);
    return 0;
  }
  gSaveConfigAfterRun = save;
  return 1;
}

// Flag 0 runs the batch import, 1 the wizard and then the batch import, 2 the wizard alone. Any
// other flag returns 0 and sets no status.
int32_t ImportDispatch(const std::string& file, const std::string& sheet, LONG flag, const char* configFile,
                       bool configGiven) {
  switch (flag) {
    case 0: return BatchLoad(file, sheet, configFile, configGiven);
    case 1:
      if (ImportWizardRun(file, sheet, configFile, configGiven) == 0) return 0;
      // configGiven is false here because loading the file again would overwrite what the user has
      // just set in the wizard.
      return BatchLoad(file, sheet, configFile, false);
    case 2: return ImportWizardRun(file, sheet, configFile, configGiven);
    default: return 0;
  }
}

int32_t BatchExport(const std::string& file, const char* configFile, bool configGiven) {
  ToExportError status;
  status.StatusReset();
  ConfigurationOrDefault(configFile, configGiven);
  SetText("EXCELFile", file);
  std::string reason;
  if (int32_t r = FrontSeams().Export(&reason); r != 0) {
    status.StatusSet(r, reason);
    return 0;
  }
  if (gSaveConfigAfterRun != 0) {
    gSaveConfigAfterRun = 0;
    const std::string f = VarText("EXCELFile");
    const size_t at = f.find_last_of('\\');
    // Proposes the folder of the exported file: C:\Data\A.XLS gives C:\Data\*.STP.
    const std::string proposed = (at == std::string::npos ? f : f.substr(0, at + 1)) + "*.STP";
    std::string chosen;
    // Cancelling this dialog still returns 1, since the export itself has already succeeded.
    if (!ChooseSaveFile(proposed, ResourceString(kIdsExportCaption), &chosen)) return 1;
    int32_t writeReached = 0;
    if (ConfigurationSave(WideFromAnsi(chosen).c_str(), &writeReached) == 0) {
      status.StatusSet(SaveFailureStatus(writeReached));
      return 0;
    }
  }
  return 1;
}

int32_t ExportWizardRun(const std::string& file, const char* configFile, bool configGiven) {
  gSaveConfigAfterRun = 0;
  ToExportError status;
  status.StatusReset();
  const bool replaced = WizardConfiguration(status, configFile, configGiven);
  SetText("EXCELFile", file);
  if (replaced) SetText("EXCELConfigFile", "");
  bool saveOption = false, changed = false, configOnly = false;
  if (!FrontSeams().ExportWizard(&saveOption, &changed, &configOnly)) {
    status.StatusSet(eStatCancelled);
    return 0;
  }
  // A save is requested when the option is set and something changed, or when configOnly is set
  // without the option. With saveOption true and changed false the result is 0; with configOnly
  // true and saveOption false it is 1 even if nothing changed.
  gSaveConfigAfterRun = saveOption && changed ? 1 : 0;
  if (configOnly && !saveOption) gSaveConfigAfterRun = 1;
  return 1;
}

// The path comes from EXCELFile and not from an argument, so callers have to set that variable
// first, and a name placed there by the wizard takes effect.
int32_t ExportBatchPart(const char* configFile, bool configGiven) {
  std::string path = VarText("EXCELFile");
  if (path.find_first_of("\\/") == std::string::npos) {
    char dir[256] = "DataDrvUser";
    nKelVarValueGet(dir, sizeof dir);
    dir[sizeof dir - 1] = '\0';
    path = dir + path;
  }
  return BatchExport(path, configFile, configGiven);
}

int32_t ExportDispatch(const std::string& file, LONG flag, const char* configFile, bool configGiven) {
  switch (flag) {
    case 0: return ExportBatchPart(configFile, configGiven);
    case 1:
      if (ExportWizardRun(file, configFile, configGiven) == 0) return 0;
      return ExportBatchPart(configFile, false);
    case 2: return ExportWizardRun(file, configFile, configGiven);
    default: return 0;
  }
}

bool ConfigGiven(const char* configFile) { return configFile != nullptr && configFile[0] != '\0'; }

// Opens and reads the workbook for the sheet commands; 0 and the reader,
// or the status.
LONG WorkbookOpen(const std::string& file, std::unique_ptr<ToWorkbookInfo>* reader) {
  *reader = FrontSeams().WorkbookReader();
  if (*reader == nullptr) return eStatGlobal;
  const int32_t r = (*reader)->Initialize(WideFromAnsi(file));
  // An empty workbook stream keeps a status of its own. A version other than BIFF8 (-2),
  // protection (-3) and other failures (0) all become the global status, and Load runs only after
  // a result of 1.
  if (r == -1) return eStatFileEmpty;
  if (r != 1) return eStatGlobal;
  (*reader)->Load();
  return eStatOK;
}

}  // namespace

// Runs the body of a command so that no C++ exception reaches the host. The inner try is needed
// because setting the global status may itself throw; that second exception is dropped. The bodies
// return nothing, so the outcome shows in the status variables.
template <class F>
void CommandGuard(F body) {
  try {
    body();
  } catch (...) {
    try {
      ToImportError().StatusSet(eStatGlobal);
    } catch (...) {
    }
  }
}

void ExcelImportImpl(const char* file, const char* sheet, LONG flag, const char* configFile) {
  CommandGuard([&] { ImportDispatch(Text(file), Text(sheet), flag, configFile, ConfigGiven(configFile)); });
}

void ExcelLoadImpl(const char* file, const char* sheet, LONG flag) {
  CommandGuard([&] { ImportDispatch(Text(file), Text(sheet), flag, nullptr, false); });
}

void ExcelExportImpl(const char* file, const char* sheet, LONG flag, const char* configFile) {
  (void)sheet;  // passed on by the host, not used by the export
  CommandGuard([&] {
    // ExportBatchPart takes the path from this variable, and with flag 0 no wizard run has set it
    // before.
    SetText("EXCELFile", Text(file));
    ExportDispatch(Text(file), flag, configFile, ConfigGiven(configFile));
  });
}

void ExcelReadConfigImpl(const char* configFile, LONG flag) {
  CommandGuard([&] {
    ToImportError status;
    status.StatusReset();
    std::string path = Text(configFile);
    if (flag != 0) {
      std::string chosen;
      if (!FrontSeams().FileOpenDialog(path, &chosen)) {
        status.StatusSet(eStatCancelled);
        return;
      }
      path = chosen;
    }
    if (ConfigurationLoad(WideFromAnsi(path).c_str()) == 0) status.StatusSet(eStatConfigMissing);
  });
}

void ExcelSaveConfigImpl(const char* configFile, LONG flag) {
  CommandGuard([&] {
    ToImportError status;
    status.StatusReset();
    std::string path = Text(configFile);
    // With flag 0 the given path is written directly; the questions about an existing or
    // write-protected file belong to the dialog branch.
    if (flag != 0) {
      std::string chosen;
      if (!ChooseSaveFile(path, ResourceString(kIdsImportCaption), &chosen)) {
        status.StatusSet(eStatCancelled);
        return;
      }
      path = chosen;
    }
    int32_t writeReached = 0;
    if (ConfigurationSave(WideFromAnsi(path).c_str(), &writeReached) == 0) {
      status.StatusSet(SaveFailureStatus(writeReached));
    }
  });
}

void ExcelResetImpl() {
  CommandGuard([] {
    KelVariablesExit();
    DynVariablesExit();
    KelVariablesInit();
    DynVariablesReset();
  });
}

void ExcelCountSheetsImpl(const char* file) {
  CommandGuard([&] {
    ToImportError status;
    status.StatusReset();
    const std::string f = Text(file);
    if (LONG r = FileCheck(f); r != eStatOK) return status.StatusSet(r);
    SetText("EXCELFile", f);
    std::unique_ptr<ToWorkbookInfo> reader;
    if (LONG r = WorkbookOpen(f, &reader); r != eStatOK) return status.StatusSet(r);
    const int32_t n = reader->SheetCountGet();
    SetLong("EXCELSheetCount", n);
    const LONG dims[2] = {n, 0};
    if (DynVariableCreate("EXCELSheets", eKelVARTYPESTRING, dims) != 0) return status.StatusSet(eStatGlobal);
    for (int32_t i = 0; i < n; ++i) {
      DynVariableIndexSet("EXCELSheets", i, AnsiFromWide(reader->SheetNameGet(i)).c_str());
    }
    status.StatusSet(eStatOK);
  });
}

void ExcelGaugeSheetImpl(const char* file, const char* sheet, LONG channelOrder) {
  CommandGuard([&] {
    ToImportError status;
    status.StatusReset();
    const std::string f = Text(file);
    if (LONG r = FileCheck(f); r != eStatOK) return status.StatusSet(r);
    SetText("EXCELFile", f);
    SetText("EXCELSheet", Text(sheet));
    std::unique_ptr<ToWorkbookInfo> reader;
    if (LONG r = WorkbookOpen(f, &reader); r != eStatOK) return status.StatusSet(r);
    int32_t found = -1;
    for (int32_t i = 0; i < reader->SheetCountGet() && found < 0; ++i) {
      // Names are compared without regard to case, and the loop ends at the first match. If found
      // stays -1, the command stops with the global status before any channel variable is written.
      if (_stricmp(AnsiFromWide(reader->SheetNameGet(i)).c_str(), Text(sheet).c_str()) == 0) found = i;
    }
    if (found < 0) return status.StatusSet(eStatGlobal);
    const LONG rows = reader->SheetRowCountGet(found);
    const LONG columns = reader->SheetColumnCountGet(found);
    SetLong("EXCELDataCount", 1);
    LONG one = 1;
    VariableIndexSet("EXCELDataBegin", 0, &one);
    SetLong("EXCELChnOrder", channelOrder);
    // Order 0 makes each column a channel with the rows as its values; any other order swaps the
    // two. A sheet of 500 rows and 3 columns gives 3 channels with data from 1 to 500 for order 0,
    // and otherwise 500 channels with data from 1 to 3.
    const LONG count = channelOrder == 0 ? columns : rows;
    const LONG end = channelOrder == 0 ? rows : columns;
    SetLong("EXCELChnCount", count);
    VariableIndexSet("EXCELDataEnd", 0, &end);
    for (LONG i = 0; i < count; ++i) VariableIndexSet("EXCELChnType", i, "Numeric");
    status.StatusSet(eStatOK);
  });
}

LONG ExcelFctImpl(UINT code, TFileFctParams* params) {
  LONG result = 1;
  CommandGuard([&] {
    if (params == nullptr) return;
    const UINT c = static_cast<WORD>(code);
    if (c != eKelFILELOAD && c != eKelFILESAVE && c != eKelFILELOADDLG && c != eKelFILESAVEDLG) {
      result = 0;
      return;
    }
    // The file must be an .XLS file: the extension field and the end of the
    // full name are made "XLS"; a name without extension gets ".XLS".
    const size_t oldLength = strnlen(params->szExtension, sizeof params->szExtension);
    const std::string oldExtension(params->szExtension, oldLength);
    if (_stricmp(oldExtension.c_str(), "XLS") != 0) {
      std::string full(params->szFullName, strnlen(params->szFullName, sizeof params->szFullName));
      if (oldLength == 0) {
        full += ".XLS";
      } else if (oldLength <= full.size()) {
        // The last oldLength characters give way to XLS. With the extension DAT, C:\A.DAT loses
        // three characters, keeps its dot and becomes C:\A.XLS.
        full = full.substr(0, full.size() - oldLength) + "XLS";
      }
      // A name that fills the whole field would leave no room for the terminating zero. The check
      // precedes both copies, so a refused name leaves params unchanged.
      if (full.size() >= sizeof params->szFullName) {
        ToImportError().StatusSet(eStatFileUnusable);
        return;
      }
      KelStrCopy(params->szFullName, full.c_str());
      KelStrCopy(params->szExtension, "XLS");
    }
    const std::string full(params->szFullName, strnlen(params->szFullName, sizeof params->szFullName));
    if (c == eKelFILELOAD || c == eKelFILELOADDLG) {
      // The plain codes run the batch part (flag 0), the dialog codes the wizard alone (flag 2).
      // The empty sheet name leaves EXCELSheet as it is.
      ImportDispatch(full, "", c == eKelFILELOAD ? 0 : 2, nullptr, false);
      const LONG stat = VarLong("EXCELStat");
      if (stat != eStatOK && stat != eStatCancelled) AfxMessageBox(VarText("EXCELStatText").c_str(), MB_OK);
    } else {
      // The export writes the file the host named.
      SetText("EXCELFile", full);
      ExportDispatch(full, c == eKelFILESAVE ? 0 : 2, nullptr, false);
      const LONG stat = VarLong("EXCELStat");
      if (stat != eStatOK && stat != eStatCancelled) {
        MessageBoxA(nullptr, VarText("EXCELStatText").c_str(), ResourceString(kIdsExportCaption), MB_ICONEXCLAMATION);
      }
    }
  });
  if (result == 0) return 0;
  // The launchers report through EXCELStat, which is read after the guard so that a failure caught
  // there counts too. The host gets 0 for success, 9999 for a cancelled dialog and 1 for any other
  // status; a code not handled here has already returned 0.
  const LONG stat = VarLong("EXCELStat");
  return stat == eStatOK ? 0 : stat == eStatCancelled ? 9999 : 1;
}

}  // namespace xls
