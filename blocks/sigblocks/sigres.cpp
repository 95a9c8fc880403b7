// The package's resources: the string table and the six dialog templates
// (texts in Windows-1252).
#include <winplat/dialogproc.h>

using namespace afxdlg;

namespace {

// One style for all six templates. It has no sizing border, so a dialog keeps the size its fixed
// control positions are laid out for.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The ids repeat the enum in sigframe.h, and the texts double as formats: ShowStringMessage runs
// its text string through wvsprintfA, so the number and order of the %s must match the arguments,
// and a literal percent sign must be doubled. It loads the format into 256 bytes, which limits the
// length. A hex escape swallows every hex digit after it, which is why the literals break between
// \xfc and a following b. The type names go in pairs: i = 3 has its long name at 2006 and its
// short one at 2007.
AfxStringRegistrar strings{
    {350, "Messung stoppen\nStop"},
    {1001, "Fehler"},
    {1004, "Diese DLL ben\xf6tigt eine neuere Vorlan-Version"},
    {1008, "Fehler"},
    {1009, "Speicher\xfc" "berlauf : Datenblock ist zu lang."},
    {1010, "Steuerdatei : Syntax-Fehler <%s>"},
    {1011, "%s"},
    {1012, "Der Spektrumblock \xe4ndert die Datenblockl\xe4nge in eine 2er-Potenz !"},
    {1013, "Mittenfrequenz :"},
    {1014, "Grenzfrequenz  :"},
    {1015, "Digitales Filter: Die Frequenz %s Hz liegt nicht \xfc" "ber 0 und unter der halben Abtastrate %s Hz. "
           "Die Werte gehen ungefiltert weiter."},
    {1016, "Digitales Filter: Die Frequenz %s Hz ist f\xfc" "r die Abtastrate %s Hz zu klein. "
           "Die Werte gehen ungefiltert weiter."},
    {1171, "Max/Min/Mittel/StdAbw/Eff"},
    {1172, "Mittelwert"},
    {1173, "Varianz"},
    {1174, "Standard-Abweichung"},
    {1175, "Y-Maximum"},
    {1176, "X-Wert am Y-Maximum"},
    {1177, "Y-Minimum"},
    {1178, "X-Wert am Y-Minimum"},
    {1179, "X-Maximum"},
    {1180, "Y-Wert am X-Maximum"},
    {1181, "X-Minimum"},
    {1182, "Y-Wert am X-Minimum"},
    {1183, "Mittelwert-Rechner"},
    {1184, "Histogramm"},
    {1185, "Gesamtsumme"},
    // The block types' long and short names (GetInfo items 2 and 3).
    {2000, "Arithmetik"}, {2001, "Arith"},
    {2002, "Mathematik"}, {2003, "Math"},
    {2004, "Fensterfunktion"}, {2005, "Fenster"},
    {2006, "Spektralanalyse"}, {2007, "Spektrum"},
    {2008, "Digitales Filter"}, {2009, "Filter"},
    {2010, "Statistik"}, {2011, "Stat"},
    {2012, "NOT"}, {2013, "NOT"},
    {2014, "AND"}, {2015, "AND"},
    {2016, "NAND"}, {2017, "NAND"},
    {2018, "OR"}, {2019, "OR"},
};

// OK, Cancel and Help beside a dialog of the given width.
std::vector<AfxDialogItem> Buttons(int x, bool help) {
  // Callers pass the dialog width less 56, which leaves 6 units to the right of the 50 wide
  // buttons: 150 gives 94. The rows are 18 apart, so the lowest button ends at 40, or at 58 with
  // help, and a dialog with help must be higher than that.
  std::vector<AfxDialogItem> items{DefPushButton("OK", IDOK, x, 8, 50, 14),
                                   PushButton("Abbrechen", IDCANCEL, x, 26, 50, 14)};
  if (help) items.push_back(PushButton("&Hilfe", 321, x, 44, 50, 14));
  return items;
}

// The template comes by value, so the items are added to a copy. They go to the end because the
// item order is the tab order: the buttons follow the dialog's own controls.
AfxDialogTemplate With(AfxDialogTemplate t, const std::vector<AfxDialogItem>& more) {
  t.items.insert(t.items.end(), more.begin(), more.end());
  return t;
}

// WS_GROUP on the first radio button alone makes 290 to 294 one group for the arrow keys. Control
// ids need to be unique only within a dialog: the filter dialog uses 290 and 291 again for its +
// and - buttons.
AfxNamedDialogRegistrar arith("ARITHMETIK",
                              With({" Arithmetik ", kDialogStyle, 0, 0, 150, 96,
                                    {GroupBox(" Funktionsauswahl ", -1, 6, 4, 80, 86),
                                     RadioButton("E1 + E2", 290, 14, 18, 60, 10, WS_GROUP | WS_TABSTOP),
                                     RadioButton("E1 - E2", 291, 14, 32, 60, 10),
                                     RadioButton("E1 * E2", 292, 14, 46, 60, 10),
                                     RadioButton("E1 / E2", 293, 14, 60, 60, 10),
                                     RadioButton("E1 Exp E2", 294, 14, 74, 60, 10)}},
                                   Buttons(94, true)));

// The twelve functions stand in two columns of six, yet form one group, as only 300 starts one.
// The row follows from the id: 308 is the third of the second column, at 18 + 2 * 14 = 46.
AfxNamedDialogRegistrar math("MATHEMATIK",
                             With({"Mathematik", kDialogStyle, 0, 0, 190, 110,
                                   {GroupBox(" Funktionsauswahl ", -1, 6, 4, 120, 100),
                                    RadioButton("Betrag", 300, 14, 18, 50, 10, WS_GROUP | WS_TABSTOP),
                                    RadioButton("Quadrat", 301, 14, 32, 50, 10),
                                    RadioButton("Wurzel", 302, 14, 46, 50, 10),
                                    RadioButton("Signum", 303, 14, 60, 50, 10),
                                    RadioButton("Exp", 304, 14, 74, 50, 10),
                                    RadioButton("Sin", 305, 14, 88, 50, 10),
                                    RadioButton("Cos", 306, 70, 18, 50, 10),
                                    RadioButton("Tan", 307, 70, 32, 50, 10),
                                    RadioButton("Log", 308, 70, 46, 50, 10),
                                    RadioButton("Ln", 309, 70, 60, 50, 10),
                                    RadioButton("Integr.", 310, 70, 74, 50, 10),
                                    RadioButton("Diff.", 311, 70, 88, 50, 10)}},
                                  Buttons(134, true)));

// WindowDialogProc handles 252 to 257 as one range, so the ids must stay consecutive and keep
// these bounds. This is the one dialog without the help button.
AfxNamedDialogRegistrar window("FENSTER",
                               With({"Fenster", kDialogStyle, 0, 0, 150, 110,
                                     {GroupBox(" Fensterfunktion ", -1, 6, 4, 80, 100),
                                      RadioButton("&Rechteck", 252, 14, 18, 60, 10, WS_GROUP | WS_TABSTOP),
                                      RadioButton("&Dreieck", 253, 14, 32, 60, 10),
                                      RadioButton("Ha&mming", 254, 14, 46, 60, 10),
                                      RadioButton("Ha&nning", 255, 14, 60, 60, 10),
                                      RadioButton("&Blackman", 256, 14, 74, 60, 10),
                                      RadioButton("&Anwender", 257, 14, 88, 60, 10)}},
                                    Buttons(94, false)));

// The ids 270 to 273 are themselves the function codes: SpectrumDialogProc puts the id of the
// chosen button into nFunction, which goes into the stored record, so renumbering them would
// change what saved blocks mean. WS_GROUP on the check box ends the radio group. Label 276 stands
// directly before field 275 because its access key moves the focus to the next control that can
// take it.
AfxNamedDialogRegistrar spectrum(
    "SPEKTRUM", With({"Spektralanalyse", kDialogStyle, 0, 0, 240, 130,
                      {GroupBox(" Auswahl ", -1, 6, 4, 170, 66),
                       RadioButton("&Log-Powerspektrum (dB)", 270, 14, 16, 150, 10, WS_GROUP | WS_TABSTOP),
                       RadioButton("&Powerspektrum", 271, 14, 29, 150, 10),
                       RadioButton("&Autokorrelation", 272, 14, 42, 150, 10),
                       RadioButton("&Cepstrum", 273, 14, 55, 150, 10),
                       GroupBox(" Skalierung ", -1, 6, 74, 170, 50),
                       AutoCheckBox("&Skalieren auf Maximum, sonst:", 274, 14, 86, 150, 10, WS_GROUP),
                       LText("Skalierungs&wert:", 276, 14, 104, 60, 8),
                       EditText(275, 80, 102, 60, 12, ES_AUTOHSCROLL)}},
                     Buttons(184, true)));

// The second WS_GROUP, at 284, parts the response (280 to 283) from the characteristic (284 to
// 286), so that the arrow keys stay within either set. The label 287 has an id of its own, unlike
// the captions with -1, so code can address it. The order is static text and cannot be typed into.
AfxNamedDialogRegistrar filter(
    "FILTER", With({"Digitales Filter", kDialogStyle, 0, 0, 260, 150,
                    {GroupBox(" Frequenzgang ", -1, 6, 4, 90, 66),
                     RadioButton("&Tiefpa\xdf", 280, 14, 16, 70, 10, WS_GROUP | WS_TABSTOP),
                     RadioButton("&Hochpa\xdf", 281, 14, 29, 70, 10),
                     RadioButton("&Bandpa\xdf", 282, 14, 42, 70, 10),
                     RadioButton("Band&sperre", 283, 14, 55, 70, 10),
                     GroupBox(" Charakteristik ", -1, 104, 4, 90, 52),
                     RadioButton("B&utterworth", 284, 112, 16, 70, 10, WS_GROUP | WS_TABSTOP),
                     RadioButton("B&essel", 285, 112, 29, 70, 10),
                     RadioButton("T&schebyscheff", 286, 112, 42, 70, 10),
                     LText("&Grenzfrequenz (Hz):", 287, 6, 80, 80, 8),
                     EditText(245, 90, 78, 60, 12, ES_AUTOHSCROLL),
                     LText("G\xfcte&" "faktor:", -1, 6, 98, 80, 8),
                     EditText(288, 90, 96, 60, 12, ES_AUTOHSCROLL),
                     LText("Filter&ordnung:", -1, 6, 116, 80, 8),
                     RText("2", 289, 90, 116, 20, 8),
                     PushButton("+", 290, 116, 113, 14, 14),
                     PushButton("-", 291, 132, 113, 14, 14)}},
                   Buttons(204, true)));

// The combo box height of 120 covers the dropped list too, so it may exceed the dialog's 60;
// closed, the box takes one line.
AfxNamedDialogRegistrar statistics("STATISTIK",
                                   With({"Statistik", kDialogStyle, 0, 0, 200, 60,
                                         {GroupBox(" Funktion ", -1, 6, 4, 130, 40),
                                          ComboBox(323, 14, 18, 114, 120, CBS_DROPDOWNLIST | WS_VSCROLL)}},
                                        Buttons(144, true)));

}  // namespace
