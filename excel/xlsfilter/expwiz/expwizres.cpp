// The export wizard's page templates, in place of the resource script.
#include "expwizids.h"

#include <afxwin.h>

namespace xls {

namespace {

// Shared by the three pages. WS_CHILD makes each a child window inside the property sheet instead
// of a dialog of its own; DS_SETFONT says that the template names a font.
constexpr DWORD kPageStyle = DS_SETFONT | WS_CHILD | WS_DISABLED | WS_CAPTION;
constexpr DWORD kGridStyle = WS_TABSTOP | WS_BORDER;

// Works on its own copy of the item: WS_VISIBLE joins the styles the item turns off. The control
// is still created under its id, so page code can reach it; only its display is suppressed. Page 1
// uses this for a group box and the two action radio buttons, 1029 and 1028.
AfxDialogItem Hidden(AfxDialogItem item) {
  item.notStyle |= WS_VISIBLE;
  return item;
}

// Puts a grid into a template as a custom control. The window class is named only by the string
// GXWND, so it has to be registered before a page with a grid is created, and the compiler cannot
// notice a wrong name. Position and size are in dialog units, as for the other items.
AfxDialogItem Grid(const char* text, int id, int x, int y, int cx, int cy) {
  return afxdlg::Control(text, id, "GXWND", kGridStyle, x, y, cx, cy);
}

// Page 1: the files, the channel sheet and the channels.
AfxDialogRegistrar g_page1(
    kIddExpPage1,
    AfxDialogTemplate{
        "Excel-Export-Assistent - Schritt 1 von 3 - Einstellungen und Kanalauswahl", kPageStyle, 0, 0, 373, 298,
        {afxdlg::GroupBox("Excel-Datei", -1, 7, 7, 359, 33),
         afxdlg::EditText(kIdcExcelFile, 13, 17, 198, 14, ES_READONLY | ES_AUTOHSCROLL),
         afxdlg::PushButton("&Durchsuchen", kIdcExcelBrowse, 218, 17, 60, 14),
         afxdlg::GroupBox("Konfigurationsdatei", -1, 7, 53, 359, 32),
         afxdlg::EditText(kIdcConfigFile, 13, 64, 198, 14, ES_READONLY | ES_AUTOHSCROLL),
         afxdlg::PushButton("D&urchsuchen", kIdcConfigBrowse, 218, 64, 60, 14),
         afxdlg::AutoCheckBox("&Speichern", kIdcConfigSave, 286, 66, 73, 10),
         Hidden(afxdlg::GroupBox("", -1, 7, 66, 188, 33)),
         Hidden(afxdlg::AutoRadioButton("Nur K&onfigurationsdatei erzeugen", kIdcOnlyConfig, 66, 166, 121, 10,
                                        WS_GROUP | WS_TABSTOP)),
         Hidden(afxdlg::AutoRadioButton("Daten e&xportieren", kIdcExportData, 93, 164, 72, 10)),
         afxdlg::LText("Excel-Tabelle f\xfcr Kanaldaten und Kanal-Eigenschaften:", -1, 14, 111, 182, 8),
         afxdlg::EditText(kIdcChannelSheet, 199, 109, 136, 13, ES_AUTOHSCROLL | ES_WANTRETURN),
         afxdlg::GroupBox("Kanalauswahl", -1, 7, 131, 359, 160),
         Grid("Custom1", kIdcChannelGrid, 13, 146, 345, 120),
         afxdlg::PushButton("A&lle ausw\xe4hlen", kIdcSelectAll, 183, 270, 85, 14),
         afxdlg::PushButton("&Keine ausw\xe4hlen", kIdcSelectNone, 273, 270, 85, 14)}});

// Page 2: the channel properties.
AfxDialogRegistrar g_page2(
    kIddExpPage2,
    AfxDialogTemplate{"Excel-Export-Assistent - Schritt 2 von 3 - Kanal-Eigenschaften", kPageStyle, 0, 0, 373, 298,
                      {afxdlg::GroupBox("Auswahl", -1, 7, 7, 359, 284),
                       Grid("Custom2", kIdcChnPropGrid, 13, 17, 346, 247),
                       afxdlg::PushButton("W&ichtige ausw\xe4hlen", kIdcSelectImportant, 94, 270, 85, 14),
                       afxdlg::PushButton("A&lle ausw\xe4hlen", kIdcSelectAll, 184, 270, 85, 14),
                       afxdlg::PushButton("&Keine ausw\xe4hlen", kIdcSelectNone, 274, 270, 85, 14)}});

// Page 3: the data-set properties.
AfxDialogRegistrar g_page3(
    kIddExpPage3,
    AfxDialogTemplate{
        "Excel-Export-Assistent - Schritt 3 von 3 - Datensatz-Eigenschaften", kPageStyle, 0, 0, 373, 298,
        {afxdlg::LText("Excel-Tabelle f\xfcr Datensatz-Eigenschaften:", -1, 7, 10, 143, 8),
         afxdlg::EditText(kIdcDspSheet, 191, 7, 175, 12, ES_AUTOHSCROLL | ES_WANTRETURN),
         afxdlg::GroupBox("Allgemein", -1, 7, 23, 359, 90),
         Grid("Custom3", kIdcDspCommonGrid, 13, 33, 346, 52),
         afxdlg::PushButton("All&e ausw\xe4hlen", kIdcGeneralAll, 185, 92, 84, 14),
         afxdlg::PushButton("Ke&ine ausw\xe4hlen", kIdcGeneralNone, 275, 92, 84, 14),
         afxdlg::GroupBox("Kommentare", -1, 7, 116, 359, 175),
         Grid("Custom4", kIdcDspCommentsGrid, 13, 127, 346, 139),
         afxdlg::PushButton("&Vorhandene ausw\xe4hlen", kIdcCommentsExisting, 93, 270, 85, 14),
         afxdlg::PushButton("A&lle ausw\xe4hlen", kIdcCommentsAll, 183, 270, 85, 14),
         afxdlg::PushButton("&Keine ausw\xe4hlen", kIdcCommentsNone, 273, 270, 85, 14)}});

}  // namespace

// The body is empty because the reference alone matters. The templates register themselves through
// the constructors of the global registrars above, which have no external name. From a static
// library the linker takes an object file only when it needs one of its symbols, so without a
// reference to this function templates 106 to 108 could be absent at run time.
void ExpWizardTemplatesLink() {}

}  // namespace xls
