// The dialog templates of the driver's resources: the board configuration
// with its input, output and about dialogs, and the dialogs of the
// Generator and D/A-Kanal blocks (texts in Windows-1252).
#include "dialogs.h"

using namespace afxdlg;

namespace {

// The code builds the dialogs' layouts as data and registers each under a name, by which callers
// such as DapDialog("input", ...) ask for it. A template function lists its own controls and
// appends shared groups through With: number steppers and the button column. The control ids are
// the contract with the dialog procedures, which address controls by these numbers, so an id must
// change in both places. Controls that are not addressed carry -1.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// OK, Cancel and Help in a column at x.
std::vector<AfxDialogItem> Buttons(int x, const char* cancel = "Abbrechen") {
  // Enter presses the default button, and Windows reports Escape as IDCANCEL, so both keys work
  // through these standard ids.
  return {DefPushButton("OK", IDOK, x, 8, 50, 14), PushButton(cancel, IDCANCEL, x, 26, 50, 14),
          PushButton("Hilfe", dap::kIdHelp, x, 44, 50, 14)};
}

// Works on its own copy of the template, so the caller must take the result. Added items come
// after the existing ones, which in a Windows dialog also places them later in the tab order.
AfxDialogTemplate With(AfxDialogTemplate t, const std::vector<AfxDialogItem>& more) {
  t.items.insert(t.items.end(), more.begin(), more.end());
  return t;
}

// A number shown in a static control with "+" and "-" beside it.
std::vector<AfxDialogItem> Stepper(int shown, int plus, int minus, int x, int y) {
  // The text is 8 units high and the buttons 12, so y + 2 centres it beside them. The group is 48
  // units wide: text to x + 20, "+" from x + 22 to x + 34, "-" from x + 36 to x + 48.
  return {LText("0", shown, x, y + 2, 20, 8), PushButton("+", plus, x + 22, y, 12, 12),
          PushButton("-", minus, x + 36, y, 12, 12)};
}

// Text bytes outside ASCII are Windows-1252 hex escapes. An escape takes in all hex digits that
// follow, so the literal is split after \xdc; otherwise the "be" behind it would be read as part
// of the number. A doubled ampersand shows as one, while a single one would underline the next
// letter.
AfxDialogTemplate BoardTemplate() {
  AfxDialogTemplate t{"DAP : Konfiguration", kDialogStyle, 0, 0, 300, 200,
                      {LText("Board:", -1, 8, 8, 40, 8), LText("", 218, 50, 8, 120, 8),
                       LText("A/D-Bereich:", -1, 8, 24, 60, 8), ComboBox(217, 80, 22, 100, 60),
                       LText("D/A-Bereich:", -1, 8, 42, 60, 8), ComboBox(220, 80, 40, 100, 60),
                       AutoCheckBox("mit Sample && Hold - Board", 330, 8, 60, 160, 10),
                       AutoCheckBox("mit", 331, 8, 76, 30, 10), LText("D/A-Expansion-Boards", -1, 90, 78, 90, 8),
                       AutoCheckBox("mit", 332, 8, 92, 30, 10), LText("Digital-Expansion-Boards", -1, 90, 94, 90, 8),
                       AutoCheckBox("mit Counter/Timer - Board", 334, 8, 108, 160, 10),
                       LText("Download:", -1, 8, 126, 40, 8), EditText(205, 100, 124, 130, 12, ES_AUTOHSCROLL),
                       AutoCheckBox("DAP->PC \xdc" "bertragung mit FSMERGE", 260, 8, 144, 180, 10),
                       PushButton("Einganbe", 134, 8, 170, 50, 14), PushButton("Ausgabe", 103, 62, 170, 50, 14),
                       PushButton("Info", 135, 116, 170, 50, 14)}};
  // The steppers fill the gaps left in their rows. Here the box ends at 38, the stepper runs from
  // 40 to 88 and the label starts at 90. The id pairs 190/191, 192/193 and 194/195 are the plus
  // and minus buttons KonfigurationDlg tests, plus first.
  t = With(t, Stepper(216, 190, 191, 40, 76));
  t = With(t, Stepper(333, 192, 193, 40, 92));
  t = With(t, Stepper(150, 194, 195, 50, 124));
  return With(t, Buttons(240));
}

// The ids of a radio group must be consecutive, because InputDlg hands CheckRadioButton a first
// and a last id (340 to 341, 214 to 215, 210 to 212) and it clears the others in between. WS_GROUP
// on the first button of a group ends the one before it, which bounds movement by the arrow keys.
AfxDialogTemplate InputTemplate() {
  return With({"DAP : Input-Parameter", kDialogStyle, 0, 0, 280, 190,
               {GroupBox(" Abtastrate ", -1, 6, 4, 200, 52),
                RadioButton("Entspricht globaler Einstellung", 340, 12, 16, 150, 10, WS_GROUP | WS_TABSTOP),
                RadioButton("Betr\xe4gt:", 341, 12, 30, 50, 10), EditText(342, 70, 28, 60, 12, ES_AUTOHSCROLL),
                AutoCheckBox("Abtastrate exakt einhalten", 496, 12, 44, 150, 10),
                GroupBox(" Werte ", -1, 6, 60, 200, 30),
                RadioButton("Unbegrenzt", 214, 12, 72, 60, 10, WS_GROUP | WS_TABSTOP),
                RadioButton("Nur", 215, 80, 72, 30, 10), EditText(216, 114, 70, 60, 12, ES_AUTOHSCROLL),
                GroupBox(" Hardware-Trigger ", -1, 6, 94, 200, 24),
                RadioButton("OFF", 210, 12, 104, 40, 10, WS_GROUP | WS_TABSTOP),
                RadioButton("ONE-SHOT", 211, 60, 104, 50, 10), RadioButton("GATED", 212, 120, 104, 50, 10),
                AutoCheckBox("Externer Takt", 213, 12, 124, 100, 10),
                AutoCheckBox("Schnelle Task-Umschaltung", 221, 12, 136, 120, 10),
                AutoCheckBox("Integer-Pakete", 495, 12, 148, 100, 10),
                AutoCheckBox("Fast Transfer", 493, 12, 160, 100, 10), LText("Transferbuffer:", -1, 12, 174, 60, 8),
                EditText(494, 80, 172, 60, 12, ES_AUTOHSCROLL)}},
              Buttons(220));
}

// Ids need to be unique just within one dialog: 213 and 494 are here the output clock and the
// output wait, in the input dialog the external clock and the transfer buffer. The rate controls
// 340 to 342 match on purpose of use, as RateShow, RateRead and RateCommand serve both dialogs.
AfxDialogTemplate OutputTemplate() {
  return With({"DAP : Output-Parameter", kDialogStyle, 0, 0, 280, 150,
               {GroupBox(" Ausgabe ", -1, 6, 4, 200, 50),
                RadioButton("kontinuierlich", 250, 12, 16, 80, 10, WS_GROUP | WS_TABSTOP),
                RadioButton("Burst-Modus", 251, 12, 28, 80, 10), RadioButton("zyklisch nach", 252, 12, 40, 60, 10),
                EditText(219, 76, 38, 50, 12, ES_AUTOHSCROLL), LText("Werten", -1, 130, 40, 40, 8),
                AutoCheckBox("externe Output-CLOCK", 213, 12, 60, 120, 10),
                LText("OutputWait (default=0) :", -1, 12, 76, 90, 8), EditText(494, 104, 74, 50, 12, ES_AUTOHSCROLL),
                GroupBox(" Ausgabefrequenz ", -1, 6, 92, 200, 40),
                RadioButton("entspricht der A/D-Abtastfrequenz", 340, 12, 104, 150, 10, WS_GROUP | WS_TABSTOP),
                RadioButton("betr\xe4gt :", 341, 12, 118, 50, 10), EditText(342, 70, 116, 60, 12, ES_AUTOHSCROLL)}},
              Buttons(220));
}

// 224 and 393 start empty and are filled by AboutDlg when the dialog opens. It has its own two
// buttons in a row instead of the shared column, so there is no help button; with 40 units free on
// either side they sit centred in the width of 200.
AfxDialogTemplate AboutTemplate() {
  return {"DAPDRV-DLL", kDialogStyle, 0, 0, 200, 90,
          {CText("Vorlan-Pakettreiber", -1, 10, 8, 180, 8),
           CText("Treiber f\xfcr DAP-Karten", -1, 10, 20, 180, 8), CText("", 224, 10, 34, 180, 8),
           CText("", 393, 10, 46, 180, 8), DefPushButton("OK", IDOK, 40, 66, 50, 14),
           PushButton("Abbrechen", IDCANCEL, 110, 66, 50, 14)}};
}

// The six curve choices have the consecutive ids 112 to 117, so they can be handled as one
// first-to-last range. Each unit combo stands beside its number field: 119 belongs to the
// frequency in 110, 118 to the amplitude in 111.
AfxDialogTemplate WaveformTemplate() {
  return With({"DAP : Generator", kDialogStyle, 0, 0, 260, 130,
               {GroupBox(" Kurvenform ", -1, 6, 4, 80, 90),
                RadioButton("Dreieck", 112, 12, 16, 60, 10, WS_GROUP | WS_TABSTOP),
                RadioButton("S\xe4gezahn", 113, 12, 28, 60, 10), RadioButton("Sinus", 114, 12, 40, 60, 10),
                RadioButton("Rechteck", 115, 12, 52, 60, 10), RadioButton("Cosinus", 116, 12, 64, 60, 10),
                RadioButton("Rauschen", 117, 12, 76, 60, 10), LText("Frequenz :", -1, 92, 16, 50, 8),
                EditText(110, 92, 26, 50, 12, ES_AUTOHSCROLL), ComboBox(119, 146, 26, 50, 60),
                LText("Amplitude :", -1, 92, 46, 50, 8), EditText(111, 92, 56, 50, 12, ES_AUTOHSCROLL),
                ComboBox(118, 146, 56, 50, 60)}},
              Buttons(204));
}

// Two separate radio groups: 100 to 102 choose the converter, 222 and 223 the kind of output. The
// WS_GROUP on 222 keeps the second choice independent of the first.
AfxDialogTemplate DAChannelTemplate() {
  AfxDialogTemplate t{"DAP : D/A-Ausgang", kDialogStyle, 0, 0, 260, 140,
                      {GroupBox(" Wandler ", -1, 6, 4, 90, 62),
                       RadioButton("Wandler 0", 100, 12, 16, 60, 10, WS_GROUP | WS_TABSTOP),
                       RadioButton("Wandler 1", 101, 12, 28, 60, 10), RadioButton("Expansion", 102, 12, 40, 60, 10),
                       LText("Ausgabekan\xe4le:", -1, 6, 72, 60, 8), EditText(205, 70, 70, 120, 12, ES_AUTOHSCROLL),
                       RadioButton("getaktet (ODEF / synchron)", 222, 6, 90, 120, 10, WS_GROUP | WS_TABSTOP),
                       RadioButton("direkt (PDEF / asynchron)", 223, 6, 102, 120, 10),
                       PushButton("Output-Parameter", 103, 6, 118, 80, 14)}};
  // Placed inside the converter group box below the Expansion choice: it ends at x 78 and y 64,
  // while the box reaches to 96 and 66.
  t = With(t, Stepper(216, 190, 191, 30, 52));
  return With(t, Buttons(204));
}

// These objects are constructed during static initialisation, when the module loads, and each
// template function runs once at that time. The names must match the strings used to open the
// dialogs, as in KonfigurationDlg; a changed name here needs the same change there.
AfxNamedDialogRegistrar board("board", BoardTemplate());
AfxNamedDialogRegistrar input("input", InputTemplate());
AfxNamedDialogRegistrar output("output", OutputTemplate());
AfxNamedDialogRegistrar about("about", AboutTemplate());
AfxNamedDialogRegistrar waveform("waveform", WaveformTemplate());
AfxNamedDialogRegistrar dachannel("dachannel", DAChannelTemplate());

}  // namespace
