// The exported commands, the file driver and their launchers. The exports
// themselves (xlsentry.cpp) forward here inside a guard that turns any
// escaping failure into the global status.
#pragma once

// The configuration files, the help and the import's workbook and sheet
// that the launchers use, declared with their parts.
#include "xlsconfig.h"
#include "xlshelp.h"
#include "xlsseams.h"

#include <host/kelplugin.h>

#include <cstdint>
#include <string>

namespace xls {

// Set by a wizard when the configuration is to be saved after the next
// batch run.
extern int32_t gSaveConfigAfterRun;

void ExcelImportImpl(const char* file, const char* sheet, LONG flag, const char* configFile);
void ExcelLoadImpl(const char* file, const char* sheet, LONG flag);
void ExcelExportImpl(const char* file, const char* sheet, LONG flag, const char* configFile);
void ExcelReadConfigImpl(const char* configFile, LONG flag);
void ExcelSaveConfigImpl(const char* configFile, LONG flag);
void ExcelResetImpl();
void ExcelCountSheetsImpl(const char* file);
void ExcelGaugeSheetImpl(const char* file, const char* sheet, LONG channelOrder);
LONG ExcelFctImpl(UINT code, TFileFctParams* params);

}  // namespace xls
