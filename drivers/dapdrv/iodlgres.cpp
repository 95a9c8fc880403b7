// The dialog templates of the input and output blocks (texts in
// Windows-1252).
#include "dialogs.h"

using namespace afxdlg;

namespace {

constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The template is taken by value and returned, so calls can be nested. Items are appended, and as
// their order is also the tab order, the outermost addition is reached last.
AfxDialogTemplate With(AfxDialogTemplate t, const std::vector<AfxDialogItem>& more) {
  t.items.insert(t.items.end(), more.begin(), more.end());
  return t;
}

// x is the left edge of the column. The callers pass the dialog width less 60, which leaves a
// margin of 10 beside the 50 wide buttons: 290 goes with 230, 250 with 190.
std::vector<AfxDialogItem> Buttons(int x) {
  return {DefPushButton("OK", IDOK, x, 8, 50, 14), PushButton("Abbrechen", IDCANCEL, x, 26, 50, 14),
          PushButton("Hilfe", dap::kIdHelp, x, 44, 50, 14)};
}

// The rate, the packet size and the global input parameters, below y.
std::vector<AfxDialogItem> InputShared(int y) {
  // The ids 342, 216 and 134 are the ones the shared input routines of the dialogs use. The block
  // takes 48 units from y. Some strings are split after an escape because a following letter such
  // as c or e would be read as another hex digit.
  return {LText("Abtastrate [Hz] :", -1, 6, y + 2, 70, 8), EditText(342, 80, y, 60, 12, ES_AUTOHSCROLL),
          LText("(gilt f\xfcr alle Eingangsbl\xf6" "cke)", -1, 146, y + 2, 100, 8),
          LText("Paketgr\xf6\xdf" "e", -1, 6, y + 18, 70, 8), EditText(216, 80, y + 16, 60, 12, ES_AUTOHSCROLL),
          PushButton("Input-Parameter", 134, 6, y + 34, 80, 14)};
}

// A number in a static control with "+" and "-".
std::vector<AfxDialogItem> Stepper(const char* label, int x, int y) {
  // The "0" is replaced as soon as the dialog shows its value in control 120. Buttons 190 and 191
  // step it up and down, and the row is 128 units wide.
  return {LText(label, -1, x, y + 2, 80, 8), LText("0", 120, x + 84, y + 2, 16, 8), PushButton("+", 190, x + 102, y, 12, 12),
          PushButton("-", 191, x + 116, y, 12, 12)};
}

// The gain ids 130 to 133 and the type ids 123 to 125 must stay consecutive, since the dialog
// checks them as ranges. WS_GROUP on the first button of each keeps the two choices independent.
// The text "500" is changed at run time on boards with a gain of 1000.
AfxDialogTemplate ADChannel() {
  return With(With({" DAP : A/D-Kan\xe4le", kDialogStyle, 0, 0, 290, 170,
                    {GroupBox(" Verst\xe4rkung ", -1, 6, 4, 60, 62),
                     RadioButton("1", 130, 12, 16, 40, 10, WS_GROUP | WS_TABSTOP), RadioButton("10", 131, 12, 28, 40, 10),
                     RadioButton("100", 132, 12, 40, 40, 10), RadioButton("500", 133, 12, 52, 40, 10),
                     GroupBox(" Typ ", -1, 72, 4, 90, 50),
                     RadioButton("single-ended", 123, 78, 16, 70, 10, WS_GROUP | WS_TABSTOP),
                     RadioButton("differential", 124, 78, 28, 70, 10), RadioButton("ground", 125, 78, 40, 70, 10),
                     LText("Liste der Me\xdf" "kan\xe4le :", -1, 6, 74, 80, 8), EditText(205, 90, 72, 130, 12, ES_AUTOHSCROLL)}},
                   InputShared(94)),
              Buttons(230));
}

// The stepper sits at 8 and the shared fields start at 34, so they end at 82 within the height of
// 110.
AfxDialogTemplate DigIn() {
  return With(With({"DAP: Digitale Eingabe", kDialogStyle, 0, 0, 290, 110, Stepper("Eingelesen wird Port :", 6, 8)},
                   InputShared(34)),
              Buttons(230));
}

// Buttons 430 and 431 form one choice, while the check boxes 213 and 420 are separate flags. The
// stepper is added after them and so follows them in the tab order although it stands above.
AfxDialogTemplate Counter() {
  return With(With(With({"DAP : Counter/Timer-Karte", kDialogStyle, 0, 0, 290, 150,
                         {RadioButton("Z\xe4hler", 430, 6, 26, 60, 10, WS_GROUP | WS_TABSTOP),
                          RadioButton("Frequenz / Rate", 431, 70, 26, 80, 10),
                          AutoCheckBox("interner 5 MHz-Takt", 213, 6, 40, 100, 10),
                          AutoCheckBox("16-Bit-INT-Ausgabe", 420, 6, 52, 100, 10)}},
                        Stepper("Z\xe4hler-Nr. ", 6, 8)),
                   InputShared(70)),
              Buttons(230));
}

// The id 463 is left out on purpose of the port range, as the dialog's checks expect. Port 4
// carries no WS_GROUP of its own, because ports 460 to 466 are one choice spread over two boxes.
// The next groups begin at 150 for the channels and 430 for the function.
AfxDialogTemplate Quad() {
  return With(With({"DAP : Quadraturdecoder", kDialogStyle, 0, 0, 290, 170,
                    {GroupBox(" Control-Port 3 ", -1, 6, 4, 60, 50),
                     RadioButton("Port 0", 460, 12, 16, 40, 10, WS_GROUP | WS_TABSTOP), RadioButton("Port 1", 461, 12, 28, 40, 10),
                     RadioButton("Port 2", 462, 12, 40, 40, 10), GroupBox(" Control-Port 7 ", -1, 70, 4, 60, 50),
                     RadioButton("Port 4", 464, 76, 16, 40, 10), RadioButton("Port 5", 465, 76, 28, 40, 10),
                     RadioButton("Port 6", 466, 76, 40, 40, 10),
                     RadioButton("Kanal 1", 150, 136, 8, 80, 10, WS_GROUP | WS_TABSTOP),
                     RadioButton("Kan\xe4le 1,2", 151, 136, 20, 80, 10), RadioButton("Kan\xe4le 1,2,3", 152, 136, 32, 80, 10),
                     RadioButton("Kan\xe4le 1,2,3,4", 153, 136, 44, 80, 10),
                     RadioButton("Z\xe4hler", 430, 6, 60, 60, 10, WS_GROUP | WS_TABSTOP),
                     RadioButton("Frequenz / Rate", 431, 70, 60, 80, 10), AutoCheckBox("16-Bit-Ausgabe", 420, 6, 74, 100, 10)}},
                   InputShared(90)),
              Buttons(230));
}

// An output block has no sampling rate or packet size, so the shared input fields are missing and
// the dialog is smaller. Button 103 opens the global output parameters instead.
AfxDialogTemplate DigOut() {
  return With(With({"Digitale Ausgabe", kDialogStyle, 0, 0, 250, 90,
                    {RadioButton("getaktet (synchron)", 222, 6, 26, 90, 10, WS_GROUP | WS_TABSTOP),
                     RadioButton("direkt (asynchron)", 223, 6, 38, 90, 10), PushButton("DAP-Parameter", 103, 6, 56, 70, 14)}},
                   Stepper("Ausgabe an Port :", 6, 8)),
              Buttons(190));
}

// These objects are built during static initialisation, so the templates are registered under
// their names before the program opens a dialog. A name must match the one used for opening, or
// its template isn't found.
AfxNamedDialogRegistrar adchannel("adchannel", ADChannel());
AfxNamedDialogRegistrar digin("digin", DigIn());
AfxNamedDialogRegistrar counter("counter", Counter());
AfxNamedDialogRegistrar quad("quad", Quad());
AfxNamedDialogRegistrar digout("digout", DigOut());

}  // namespace
