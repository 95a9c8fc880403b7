// Dialog template 104.
#include "xlsimpwizres.h"

#include "xlspage1.h"

#include <afxwin.h>

namespace xls {

// Builds the first wizard page's dialog template in code and registers it under kIddImportPage1,
// so that the page can be created by id without a compiled resource.
void ImportPage1ResourcesRegister() {
  using namespace afxdlg;
  // The user cannot type into either path field; ES_AUTOHSCROLL still lets a path longer than the
  // field be scrolled.
  constexpr DWORD kReadOnlyEdit = ES_READONLY | ES_AUTOHSCROLL;
  // The static local registers during the first call only; later calls do nothing. The preview
  // uses window class "GXWND", which has to be registered before a dialog is created from this
  // template.
  static AfxDialogRegistrar dlg104(kIddImportPage1, AfxDialogTemplate{
    "Excel-Import-Assistent - Schritt 1 von 2", WS_CHILD | WS_DISABLED | WS_CAPTION, 0, 0, 400, 298,
    {EditText(kIdcWorkbookPath, 13, 17, 237, 12, kReadOnlyEdit),
     PushButton(".&..", kIdcWorkbookBrowse, 256, 18, 13, 11),
     EditText(kIdcConfigPath, 13, 50, 237, 12, kReadOnlyEdit),
     PushButton(".&..", kIdcConfigBrowse, 256, 50, 13, 11),
     AutoCheckBox("&Speichern", kIdcConfigSave, 325, 52, 60, 8),
     EditText(kIdcBeginCell, 71, 86, 29, 12, ES_RIGHT | ES_AUTOHSCROLL),
     ComboBox(kIdcSheetChoice, 173, 86, 84, 80, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL),
     AutoCheckBox("&Transponieren", kIdcTranspose, 275, 88, 88, 10),
     Control("TabGrid", kIdcTabGrid, "GXWND", WS_DISABLED, 12, 123, 373, 164),
     GroupBox("Vorschau", -1, 9, 111, 381, 177),
     GroupBox("Excel-Datei", -1, 9, 8, 382, 25),
     LText("Durchsuchen", -1, 275, 21, 56, 10),
     LText("Durchsuchen", -1, 275, 52, 45, 8),
     GroupBox("Konfigurationsdatei", -1, 9, 40, 382, 25),
     GroupBox("Import-Informationen", -1, 9, 75, 381, 28),
     LText("Import-Beginn", -1, 15, 88, 44, 8),
     LText("Tabelle:", -1, 117, 88, 50, 9),
     LText("", 1035, 42, 68, 123, 8),
     LText("", 1034, 277, 68, 51, 8)}});
}

}  // namespace xls
