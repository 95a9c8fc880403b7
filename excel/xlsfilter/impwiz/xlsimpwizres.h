// The import wizard's sheet and first page as a resource script would hold
// them: string ids and dialog template 104.
#pragma once

#include <windows.h>

namespace xls {

constexpr UINT kIdsOpenFailed = 2;
constexpr UINT kIdsFileEmpty = 6;
constexpr UINT kIdsNotBiff8 = 7;
constexpr UINT kIdsProtected = 9;
constexpr UINT kIdsSheetCaption = 103;
constexpr UINT kIdsError = 109;
constexpr UINT kIdsWorkbookExtension = 61486;
constexpr UINT kIdsWorkbookFilter = 61487;
constexpr UINT kIdsCellInvalid = 61528;
constexpr UINT kIdsNoMemory = 61624;
constexpr UINT kIdsButtonCancel = 63511;
constexpr UINT kIdsButtonBack = 63512;
constexpr UINT kIdsButtonNext = 63513;
constexpr UINT kIdsButtonFinish = 63514;
constexpr UINT kIdsButtonHelp = 63515;
constexpr UINT kIdsSheetMissing = 63526;
constexpr UINT kIdsApplyQuestion = 63527;

// Registers template 104 on first use (the page calls it, so that a
// static link keeps it).
void ImportPage1ResourcesRegister();

}  // namespace xls
