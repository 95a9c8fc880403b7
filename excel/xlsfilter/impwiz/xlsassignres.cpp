// The import wizard's assignment side as a resource script would hold it:
// the second page (dialog 105), the "Gehe zu" dialog (135) and the
// context menus of the assignment grid (137 columns, 138 rows).
#include "xlsassignres.h"

#include <afxcmn.h>
#include <afxmenu.h>

namespace xls {

namespace {
// A button text of several lines (the class library's value).
#ifndef BS_MULTILINE
#define BS_MULTILINE 0x00002000L
#endif
// Builds the dialog templates and context menus of the assignment side in code and hands them to
// registrar objects under their resource numbers. The registrars are function-local statics: the
// first call of AssignResourcesRegister constructs them and later calls do nothing, so that call
// has to come before a dialog or menu is looked up by number. The menu entries for roles and
// formats carry the ids of the page's radio buttons, so one number stands for the same choice in
// both places. Both menus end in the popup that GoToPopup builds.
constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;

// "Gehe zu", the last popup of both context menus.
AfxMenuItem GoToPopup() {
  // Returned by value, so each menu holds its own copy. The captions repeat those of the row menu
  // but the ids differ: "Name" there sends kIdcRoleName (1002), here kIdmGoToName (40007). Since
  // both menus share these four ids, a handler cannot tell from the command alone which menu it
  // came from.
  return afxmenu::Popup("Gehe zu", {afxmenu::Item("Name", kIdmGoToName), afxmenu::Item("Kommentar", kIdmGoToComment),
                                    afxmenu::Item("Einheit", kIdmGoToUnit),
                                    afxmenu::Item("Header-Kommentar", kIdmGoToHeader)});
}
}  // namespace

// Registered on first use: the objects that use them call this first, so
// that a static link keeps them.
void AssignResourcesRegister() {
  using namespace afxdlg;
  // The order of the controls matters. A radio group runs from one WS_GROUP to the next, so a new
  // format button has to stand before kIdcSeparatorPoint, or choosing it would clear the separator
  // instead of the other formats. UDS_AUTOBUDDY ties a spin to the control created just before it,
  // so each spin directly follows its edit. The escape \xe4 ends at the "l" after it; a following
  // letter from a to f would be read as part of the number. The window class GXWND must be
  // registered before the page is created.
  [[maybe_unused]] static AfxDialogRegistrar dlg105(kIddAssignPage, AfxDialogTemplate{
      "Excel-Import-Assistent - Schritt 2 von 2", WS_CHILD | WS_DISABLED | WS_CAPTION, 0, 0, 439, 289,
      {AutoRadioButton("N&ame", kIdcRoleName, 10, 16, 58, 8, WS_GROUP | WS_TABSTOP),
       AutoRadioButton("&Kommentar", kIdcRoleComment, 10, 33, 60, 8),
       AutoRadioButton("&Einheit", kIdcRoleUnit, 10, 51, 59, 8),
       AutoRadioButton("&Daten", kIdcRoleData, 10, 69, 59, 8),
       AutoRadioButton("&Ignorieren", kIdcRoleIgnore, 10, 87, 61, 8),
       AutoRadioButton("&Bezeichnung", kIdcRoleTitle, 10, 105, 139, 10),
       AutoRadioButton("RegisterTe&xt", kIdcRoleRegText, 78, 51, 71, 10),
       AutoRadioButton("Register &Val", kIdcRoleRegReal, 78, 69, 72, 10),
       AutoRadioButton("Register I&nt", kIdcRoleRegInt, 78, 87, 72, 10),
       AutoRadioButton("Header- Ko&mmentar", kIdcRoleHeader, 78, 31, 72, 18, BS_MULTILINE),
       AutoRadioButton("Bea&rbeiter", kIdcRoleAuthor, 78, 16, 69, 10),
       EditText(kIdcRegTextNumber, 156, 50, 34, 13, ES_AUTOHSCROLL),
       Control("", kIdcRegTextSpin, UPDOWN_CLASSA, kSpinStyle, 181, 48, 11, 14),
       EditText(kIdcRegRealNumber, 156, 68, 34, 13, ES_AUTOHSCROLL),
       Control("", kIdcRegRealSpin, UPDOWN_CLASSA, kSpinStyle, 181, 67, 11, 14),
       EditText(kIdcRegIntNumber, 156, 86, 34, 13, ES_AUTOHSCROLL),
       Control("", kIdcRegIntSpin, UPDOWN_CLASSA, kSpinStyle, 181, 85, 11, 14),
       EditText(kIdcHeaderNumber, 156, 31, 34, 13, ES_AUTOHSCROLL),
       Control("", kIdcHeaderSpin, UPDOWN_CLASSA, kSpinStyle, 181, 31, 11, 12),
       AutoRadioButton("N&umerisch", kIdcFormatNumeric, 224, 16, 59, 10, WS_GROUP | WS_TABSTOP),
       AutoRadioButton("&Datum/Zeit", kIdcFormatDate, 224, 47, 64, 10),
       AutoRadioButton("&Text", kIdcFormatText, 224, 66, 54, 10),
       AutoRadioButton("&Ignorieren", kIdcFormatIgnore, 224, 131, 58, 10),
       AutoRadioButton("&Punkt", kIdcSeparatorPoint, 293, 16, 40, 10, WS_GROUP | WS_TABSTOP),
       AutoRadioButton("&Komma", kIdcSeparatorComma, 293, 28, 44, 10),
       LText("Exponent:", kIdcExponentLabel, 339, 17, 33, 8),
       ComboBox(kIdcExponent, 374, 16, 35, 50, CBS_DROPDOWNLIST | WS_VSCROLL),
       AutoCheckBox("Datums-/Zeitkan\xe4le ko&mbinieren", kIdcCombine, 293, 47, 115, 10),
       AutoRadioButton("K&anal", kIdcTargetChannel, 282, 66, 70, 10, WS_GROUP | WS_TABSTOP),
       AutoRadioButton("Dyn. Kel-&Variable", kIdcTargetVariable, 282, 80, 70, 10),
       AutoRadioButton("Dat&ei", kIdcTargetFile, 282, 95, 59, 10),
       EditText(kIdcVariableName, 360, 79, 60, 12, ES_AUTOHSCROLL),
       AutoCheckBox("Datei kom&primieren", kIdcCompress, 355, 95, 74, 10),
       LText("Dateiname", kIdcFileNameLabel, 256, 111, 46, 8),
       EditText(kIdcFileName, 308, 109, 87, 13, ES_AUTOHSCROLL),
       PushButton("...", kIdcBrowse, 396, 109, 13, 12),
       PushButton("&Reset", kIdcReset, 10, 128, 69, 15),
       GroupBox("Vorschau", -1, 4, 148, 435, 140),
       GroupBox("Zielort", kIdcRoleGroup, 4, 4, 200, 116),
       GroupBox("Kanal-Datenformat", kIdcFormatGroup, 217, 6, 214, 141),
       Control("Custom1", kIdcAssignGrid, "GXWND", WS_BORDER | WS_TABSTOP, 9, 163, 422, 118)}});

  // The spin reuses kIdcHeaderSpin from the page, which works because control ids need to be
  // unique only within one dialog. It has to stay directly behind kIdcGoToNumber, which
  // UDS_AUTOBUDDY then picks as its buddy. The edit ends at 80 + 45 = 125, where the spin starts,
  // and the spin ends at 136, just inside the width of 137.
  [[maybe_unused]] static AfxDialogRegistrar dlg135(kIddHeaderGoTo, AfxDialogTemplate{
      "Gehe zu", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 137, 61,
      {DefPushButton("Ok", IDOK, 15, 35, 50, 14),
       PushButton("Abbrechen", IDCANCEL, 75, 35, 50, 14),
       LText("Header-Kommentar:", -1, 10, 10, 64, 8),
       EditText(kIdcGoToNumber, 80, 10, 45, 14, ES_NUMBER),
       Control("Spin4", kIdcHeaderSpin, UPDOWN_CLASSA, kSpinStyle, 125, 10, 11, 14)}});

  // The column menu: formats of the selected channels.
  [[maybe_unused]] static AfxMenuRegistrar menu137(kIdmColumnMenu, AfxMenuTemplate{
      afxmenu::Popup("Kanal", {afxmenu::Item("Numerisch", kIdcFormatNumeric),
                               afxmenu::Item("Text", kIdcFormatText),
                               afxmenu::Item("Datum/Zeit", kIdcFormatDate),
                               afxmenu::Item("Ignorieren", kIdcFormatIgnore),
                               afxmenu::Separator(),
                               GoToPopup()})});

  // The row menu: roles of the selected rows.
  [[maybe_unused]] static AfxMenuRegistrar menu138(kIdmRowMenu, AfxMenuTemplate{
      afxmenu::Popup("Ziel", {afxmenu::Item("Name", kIdcRoleName),
                              afxmenu::Item("Kommentar", kIdcRoleComment),
                              afxmenu::Item("Einheit", kIdcRoleUnit),
                              afxmenu::Item("Daten", kIdcRoleData),
                              afxmenu::Item("Header-Kommentar", kIdcRoleHeader),
                              afxmenu::Item("Ignorieren", kIdcRoleIgnore),
                              afxmenu::Separator(),
                              GoToPopup()})});

}

}  // namespace xls
