// The dialog templates of the interpolation and FIR filter blocks (texts in
// Windows-1252).
#include "dialogs.h"

using namespace afxdlg;

namespace {

constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

std::vector<AfxDialogItem> Common(std::vector<AfxDialogItem> items) {
  for (const AfxDialogItem& b :
       {DefPushButton("OK", IDOK, 230, 8, 50, 14), PushButton("Abbrechen", IDCANCEL, 230, 26, 50, 14),
        PushButton("Hilfe", dap::kIdHelp, 230, 44, 50, 14), PushButton("Einf\xfcgen", 380, 160, 100, 50, 14),
        PushButton("Ersetzen", 381, 160, 118, 50, 14), PushButton("L\xf6schen", 382, 160, 136, 50, 14),
        ListBox(385, 6, 40, 140, 120, LBS_NOTIFY | WS_VSCROLL)})
    items.push_back(b);
  return items;
}

AfxNamedDialogRegistrar interpol("interpol",
                                 {"DAP : Interpolation", kDialogStyle, 0, 0, 290, 190,
                                  Common({LText("X-Werte", -1, 6, 4, 60, 8), EditText(383, 6, 16, 60, 12, ES_AUTOHSCROLL),
                                          LText("Y-Werte", -1, 70, 4, 60, 8), EditText(384, 70, 16, 60, 12, ES_AUTOHSCROLL),
                                          LText("Einheit", -1, 140, 4, 60, 8), ComboBox(202, 140, 16, 70, 60),
                                          PushButton("ASCII-Datei", 403, 6, 166, 60, 14),
                                          LText("lesen ab Zeile", -1, 70, 168, 50, 8),
                                          EditText(216, 124, 166, 30, 12, ES_AUTOHSCROLL)})});
AfxNamedDialogRegistrar filter("filter",
                               {"DAP : FIR-Filter", kDialogStyle, 0, 0, 290, 230,
                                Common({GroupBox(" Filter-Typ ", -1, 4, 2, 220, 38),
                                        RadioButton("FIR-Tiefpa\xdf (N=2,5,10)", 400, 8, 12, 100, 10, WS_GROUP | WS_TABSTOP),
                                        RadioButton("FIR-Filter (N=1)", 401, 112, 12, 100, 10),
                                        RadioButton("FIR-Filter (N beliebig)", 402, 8, 24, 100, 10),
                                        LText("Datenreduktion N", -1, 6, 166, 70, 8), EditText(405, 80, 164, 40, 12, ES_AUTOHSCROLL),
                                        LText("Skalierungsfaktor", -1, 6, 182, 70, 8), EditText(404, 80, 180, 40, 12, ES_AUTOHSCROLL),
                                        LText("Koeffizienten", -1, 160, 44, 50, 8), LText("0", 407, 160, 56, 20, 8),
                                        EditText(408, 160, 66, 50, 12, ES_AUTOHSCROLL), LText("0", 406, 126, 182, 20, 8),
                                        LText("Punkte", -1, 150, 182, 30, 8), PushButton("FGEN-Clipboard", 403, 6, 200, 70, 14)})});

}  // namespace
