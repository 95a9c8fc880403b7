// The export wizard's templates, controls and texts.
#pragma once

#include <windows.h>

namespace xls {

// Page templates.
constexpr UINT kIddExpPage2 = 106;
constexpr UINT kIddExpPage1 = 107;
constexpr UINT kIddExpPage3 = 108;

// Page 1.
constexpr int kIdcExcelFile = 1006;
constexpr int kIdcExcelBrowse = 1007;
constexpr int kIdcConfigFile = 1008;
constexpr int kIdcConfigBrowse = 1409;
constexpr int kIdcConfigSave = 1410;
constexpr int kIdcOnlyConfig = 1029;
constexpr int kIdcExportData = 1028;
constexpr int kIdcChannelSheet = 1042;
constexpr int kIdcChannelGrid = 1015;
// Pages 1 and 2.
constexpr int kIdcSelectAll = 1416;
constexpr int kIdcSelectNone = 1417;
// Page 2.
constexpr int kIdcChnPropGrid = 1418;
constexpr int kIdcSelectImportant = 1419;
// Page 3.
constexpr int kIdcDspSheet = 1030;
constexpr int kIdcDspCommonGrid = 1031;
constexpr int kIdcDspCommentsGrid = 1032;
constexpr int kIdcCommentsExisting = 1033;
constexpr int kIdcGeneralAll = 1036;
constexpr int kIdcGeneralNone = 1037;
constexpr int kIdcCommentsAll = 1434;
constexpr int kIdcCommentsNone = 1435;

// The sheet's buttons.
constexpr int kIdWizBack = 0x3023;
constexpr int kIdWizNext = 0x3024;
constexpr int kIdWizFinish = 0x3025;
constexpr int kIdHelpButton = 9;

// Strings of the plug-in's table.
constexpr UINT kIdsWizardCaption = 103;
constexpr UINT kIdsWarning = 61454;
constexpr UINT kIdsXlsExtension = 61486;
constexpr UINT kIdsXlsFilter = 61487;
constexpr UINT kIdsConfigLoadFailed = 61625;
constexpr UINT kIdsOverwriteExisting = 61639;
constexpr UINT kIdsButtonCancel = 63511;
constexpr UINT kIdsButtonBack = 63512;
constexpr UINT kIdsButtonNext = 63513;
constexpr UINT kIdsButtonFinish = 63514;
constexpr UINT kIdsButtonHelp = 63515;
constexpr UINT kIdsFileNotWritable = 63525;

// Referenced by the sheet so that the templates' object is always linked.
void ExpWizardTemplatesLink();

// Help contexts of the pages.
constexpr LONG kHelpPage1 = 3;
constexpr LONG kHelpPage2 = 4;
constexpr LONG kHelpPage3 = 5;

}  // namespace xls
