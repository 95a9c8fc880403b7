// Resource numbers of the import wizard's assignment side: the second page
// (dialog 105), the "Gehe zu" dialog (135), the context menus of the
// assignment grid (137, 138) and their control and command ids.
#pragma once

#include <windows.h>

namespace xls {

// Registers the dialog templates 105 and 135 and the menus 137 and 138 of
// the module (once).
void AssignResourcesRegister();

constexpr UINT kIddAssignPage = 105;
constexpr UINT kIddHeaderGoTo = 135;
constexpr UINT kIdmColumnMenu = 137;
constexpr UINT kIdmRowMenu = 138;

// Row roles ("Zielort")
constexpr int kIdcRoleGroup = 1039;
constexpr int kIdcRoleName = 1002;
constexpr int kIdcRoleComment = 1004;
constexpr int kIdcRoleUnit = 1016;
constexpr int kIdcRoleData = 1017;
constexpr int kIdcRoleIgnore = 1018;
constexpr int kIdcRoleHeader = 1020;
constexpr int kIdcHeaderNumber = 1041;
constexpr int kIdcHeaderSpin = 1043;
constexpr int kIdcRoleRegText = 1042;
constexpr int kIdcRegTextNumber = 1057;
constexpr int kIdcRegTextSpin = 1005;
constexpr int kIdcRoleRegReal = 1044;
constexpr int kIdcRegRealNumber = 1058;
constexpr int kIdcRegRealSpin = 1059;
constexpr int kIdcRoleRegInt = 1046;
constexpr int kIdcRegIntNumber = 1060;
constexpr int kIdcRegIntSpin = 1061;
constexpr int kIdcRoleAuthor = 1049;
constexpr int kIdcRoleTitle = 1047;

// Channel formats ("Kanal-Datenformat")
constexpr int kIdcFormatGroup = 1040;
constexpr int kIdcFileNameLabel = 1045;
constexpr int kIdcFormatNumeric = 1021;
constexpr int kIdcFormatText = 1022;
constexpr int kIdcFormatIgnore = 1023;
constexpr int kIdcFormatDate = 1024;
constexpr int kIdcSeparatorPoint = 1802;
constexpr int kIdcSeparatorComma = 1803;
constexpr int kIdcExponentLabel = 1804;
constexpr int kIdcExponent = 1805;
constexpr int kIdcTargetChannel = 1806;
constexpr int kIdcTargetVariable = 1025;
constexpr int kIdcTargetFile = 1026;
constexpr int kIdcVariableName = 1000;
constexpr int kIdcCompress = 1027;
constexpr int kIdcFileName = 1003;
constexpr int kIdcBrowse = 1401;
constexpr int kIdcCombine = 1048;
constexpr int kIdcReset = 1445;
constexpr int kIdcAssignGrid = 1304;

// The "Gehe zu" dialog's number field (its spin is kIdcHeaderSpin).
constexpr int kIdcGoToNumber = 1067;

// Go-to commands of both context menus.
constexpr UINT kIdmGoToName = 40007;
constexpr UINT kIdmGoToComment = 40003;
constexpr UINT kIdmGoToUnit = 40004;
constexpr UINT kIdmGoToHeader = 40005;

// Notifications of the assignment grid to its parent (WM_NOTIFY codes).
constexpr UINT GN_SELCHANGED = 40001;
constexpr UINT GN_RCLICK = 40002;

// String resources of the assignment side.
constexpr UINT kIdsResetQuestion = 1446;
constexpr UINT kIdsWarning = 61454;
constexpr UINT kIdsRoleName = 61461;
constexpr UINT kIdsRoleComment = 61462;
constexpr UINT kIdsRoleUnit = 61463;
constexpr UINT kIdsRoleData = 61464;
constexpr UINT kIdsRoleHeader = 61465;
constexpr UINT kIdsFormatNumeric = 61466;
constexpr UINT kIdsFormatText = 61467;
constexpr UINT kIdsFormatDate = 61468;
constexpr UINT kIdsFormatIgnored = 61469;
constexpr UINT kIdsCorner = 61471;
constexpr UINT kIdsRoleIgnored = 61472;
constexpr UINT kIdsNameUsed = 61494;
constexpr UINT kIdsNameInvalid = 61527;
constexpr UINT kIdsRoleRegText = 63516;
constexpr UINT kIdsRoleRegReal = 63517;
constexpr UINT kIdsRoleRegInt = 63518;
constexpr UINT kIdsRoleAuthor = 63519;
constexpr UINT kIdsRoleTitle = 63520;
constexpr UINT kIdsTextFilter = 63523;

}  // namespace xls
