// The dialog templates of the processing blocks and the pipe information
// (texts in Windows-1252).
#include "dialogs.h"

using namespace afxdlg;

namespace {

// Builds the dialog templates in code and registers each under a name while the module's static
// objects are constructed. Small helpers return lists of controls, Join strings the lists
// together, and Dialog adds the frame and the common buttons. The control ids are the only link to
// the dialog procedures, so an id changed here must change there as well. The order of the items
// is also the tab order. Larger dialogs have a function of their own, short ones are composed
// right at their registration.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Every dialog is 290 units wide with its three buttons from x 230 on, so the other controls have
// to stay left of that. The buttons are appended last and come last in the tab order.
AfxDialogTemplate Dialog(const char* caption, int height, std::vector<AfxDialogItem> items) {
  for (const AfxDialogItem& b : {DefPushButton("OK", IDOK, 230, 8, 50, 14), PushButton("Abbrechen", IDCANCEL, 230, 26, 50, 14),
                                 PushButton("Hilfe", dap::kIdHelp, 230, 44, 50, 14)})
    items.push_back(b);
  return {caption, kDialogStyle, 0, 0, 290, height, std::move(items)};
}

// A column of radio buttons, the first starting its group.
void Radios(std::vector<AfxDialogItem>& items, std::initializer_list<const char*> texts, int firstId, int x, int y) {
  int id = firstId;
  for (const char* t : texts) {
    // WS_GROUP on the first button alone makes the arrow keys move within the column. Ids count up
    // with the texts, so the order of the texts decides which value the record gets.
    items.push_back(RadioButton(t, id, x, y, 150, 10, id == firstId ? WS_GROUP | WS_TABSTOP : 0));
    ++id;
    y += 11;
  }
}

// Buttons 190 and 191 are fixed, so a dialog can hold only one stepper. The "0" is replaced as
// soon as the dialog's Init shows the count.
std::vector<AfxDialogItem> Stepper(const char* label, int shown, int y) {
  return {LText(label, -1, 6, y + 2, 90, 8), LText("0", shown, 100, y + 2, 16, 8), PushButton("+", 190, 118, y, 12, 12),
          PushButton("-", 191, 132, y, 12, 12)};
}

// The label has id -1 because no code addresses it. ES_AUTOHSCROLL accepts text longer than the
// box is wide.
std::vector<AfxDialogItem> Edit(const char* label, int id, int y) {
  return {LText(label, -1, 6, y + 2, 110, 8), EditText(id, 120, y, 60, 12, ES_AUTOHSCROLL)};
}

// The fold over the comma operator appends the parts from left to right, so the order of the
// arguments becomes the order of the controls.
template <class... Parts>
std::vector<AfxDialogItem> Join(Parts... parts) {
  std::vector<AfxDialogItem> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

AfxDialogTemplate Fft() {
  std::vector<AfxDialogItem> items{GroupBox(" Modus ", -1, 4, 2, 150, 130), GroupBox(" Fensterfunktion ", -1, 158, 60, 70, 64),
                                   GroupBox(" DAP-Option ", -1, 4, 134, 150, 24),
                                   AutoCheckBox("FFT32 (32-Bit-Berechnung, empfohlen)", 179, 8, 144, 140, 10)};
  // The position in this list is the mode number kept in the record. Eleven rows of 11 units from
  // y 12 end at 132, just where the group box ends.
  Radios(items, {"0 : FFT real", "1 : FFT complex", "2 : inv. FFT real", "3 : inv. FFT complex", "4 : Powerspektrum",
                 "5 : Amplitude", "6 : Amplitude + Phase", "7 : Autospektrum", "-  : Kreuzspektrum",
                 "-  : Kreuz-/Powerspektrum", " - : Korrelation"},
         230, 8, 12);
  Radios(items, {"Rechteck", "Hanning", "Hamming", "Bartlett", "Blackman"}, 170, 162, 70);
  // Radios makes each button 150 wide. Cut to 60, the window buttons end at x 222, inside their
  // group box and clear of the buttons at 230.
  for (auto& i : items)
    if (i.id >= 170 && i.id <= 174) i.cx = 60;
  return Dialog("DAP : FFT-Funktion", 164, items);
}

AfxDialogTemplate Average() {
  // The literal is split after \xfc because a hex escape takes all hex digits that follow, and the
  // b and e of the next letters would be read as part of it.
  std::vector<AfxDialogItem> items{GroupBox(" Mitteln \xfc" "ber ", -1, 4, 2, 150, 46),
                                   AutoCheckBox("Phasenkorrektur", 201, 8, 52, 100, 10)};
  Radios(items, {"Datenwerte", "Datenpakete", "Datenwerte (gleitend)"}, 180, 8, 12);
  return Dialog("DAP : Mittelung", 90, Join(items, Edit("Anzahl :", 216, 66)));
}

// The gain edit is joined in front of the items built first, so it leads the tab order as it leads
// the layout.
AfxDialogTemplate Thermo() {
  std::vector<AfxDialogItem> items{LText("Element-Typ", -1, 6, 22, 60, 8), ComboBox(325, 120, 20, 60, 100),
                                   GroupBox(" Kaltstellentemperatur ", -1, 4, 36, 220, 40),
                                   EditText(323, 120, 58, 40, 12, ES_AUTOHSCROLL), LText("Grad", -1, 164, 60, 20, 8),
                                   AutoCheckBox("mit Offset-Eingang", 324, 6, 80, 100, 10)};
  // The second button lands at y 57, level with the edit for the fixed temperature at y 58.
  Radios(items, {"messen \xfc" "ber Anschlu\xdf" "terminal", "konstante Temperatur :"}, 321, 8, 46);
  return Dialog("DAP : Thermoelement-Linearisierung", 100, Join(Edit("A/D-Verst\xe4rkung", 320, 4), items));
}

AfxDialogTemplate Math() {
  // Box 367 has no text here, because its label depends on the function and is set by the dialog's
  // Enable.
  std::vector<AfxDialogItem> items{GroupBox(" Funktion ", -1, 4, 2, 150, 72), AutoCheckBox("mit Reseteingang", 200, 8, 78, 100, 10),
                                   AutoCheckBox("", 367, 8, 92, 100, 10), EditText(366, 120, 90, 60, 12, ES_AUTOHSCROLL)};
  Radios(items, {"Betrag", "C-Betrag", "Wurzel", "Polarkoordinaten", "Integration", "Differentiation"}, 360, 8, 12);
  return Dialog("DAP : Mathematik", 110, items);
}

AfxDialogTemplate Pid() {
  std::vector<AfxDialogItem> items{GroupBox(" Sollwertvorgabe ", -1, 4, 2, 220, 40), EditText(242, 120, 24, 50, 12, ES_AUTOHSCROLL),
                                   ComboBox(202, 174, 24, 50, 60)};
  // The second button stands at y 23, beside the edit and unit list that its choice enables.
  Radios(items, {"variabel \xfc" "ber Eingangsverbindung", "konstanter Wert :"}, 246, 8, 12);
  return Dialog("DAP : PID-Regler", 100,
                Join(items, Edit("P-Anteil : (in 1/1000)", 243, 48), Edit("I-Anteil  : (in 1/1000)", 244, 64),
                     Edit("D-Anteil : (in 1/1000)", 245, 80)));
}

AfxDialogTemplate Stat() {
  std::vector<AfxDialogItem> items{GroupBox(" Funktion ", -1, 4, 2, 150, 52), AutoCheckBox("Sample-Nummer als Ausgang", 375, 8, 58, 120, 10)};
  // Ids 370 to 373 follow this order, so the maximum is 372 and the minimum 373, the two functions
  // for which the dialog enables box 375.
  Radios(items, {"Varianz", "RMS-Wert", "Maximum", "Minimum"}, 370, 8, 12);
  return Dialog("DAP : Statistik", 76, items);
}

AfxDialogTemplate Copy() {
  std::vector<AfxDialogItem> items{GroupBox(" Kopieren von ", -1, 4, 2, 150, 32)};
  Radios(items, {"Datenleitungen", "Triggersignalen"}, 336, 8, 12);
  return Dialog("Kopieren", 70, Join(items, Stepper(" Kopieren auf            Ausg\xe4nge", 335, 40)));
}

AfxDialogTemplate Transfer() {
  std::vector<AfxDialogItem> items{GroupBox(" Berechnet aus ", -1, 4, 2, 150, 32), GroupBox(" Parameter ", -1, 4, 36, 220, 56)};
  Radios(items, {"FFT-Ergebnissen", "Kreuz-/Powerspektrum"}, 435, 8, 12);
  return Dialog("DAP : Transfer-Funktion", 100,
                Join(items, Edit("Skalierwert:", 404, 46), Edit("Limit 1 (E) :", 440, 60), Edit("Limit 2 (A) :", 441, 74)));
}

AfxDialogTemplate Free() {
  // ES_WANTRETURN lets Enter start a new line in the text; without it the key would press the
  // default button OK. The line breaks arrive as the "\r\n" pairs that FreeDlg counts.
  std::vector<AfxDialogItem> items{EditText(205, 6, 90, 216, 60, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL),
                                   LText("Funktion :", -1, 6, 80, 60, 8)};
  Radios(items, {"System-Section", "Task-Section"}, 230, 160, 10);
  // At 64 units the two buttons end at x 224, before the common buttons begin.
  for (auto& i : items)
    if (i.id == 230 || i.id == 231) i.cx = 64;
  return Dialog("Freier Block", 160,
                Join(items, Edit("Anzahl Eing\xe4nge: (E1 ... E8)", 150, 4), Edit("Anzahl Ausg\xe4nge: (A1 ... A8)", 151, 20),
                     Edit("davon Trigger: ", 152, 36), Edit("davon Trigger: ", 153, 52)));
}

AfxDialogTemplate Pipe() {
  // Three boxes share the caption "automatisch" and differ only in id and place: 479 stands above
  // the counts, 480 beside the X unit and 481 beside the Y unit.
  std::vector<AfxDialogItem> items{
      AutoCheckBox("32-Bit-Pipe", 482, 6, 18, 60, 10), AutoCheckBox("NOWAIT-Option", 483, 70, 18, 70, 10),
      AutoCheckBox("automatisch", 479, 6, 34, 60, 10), AutoCheckBox("automatisch", 480, 6, 80, 60, 10),
      LText("X-Einheit:", -1, 70, 82, 40, 8), ComboBox(471, 120, 80, 60, 100),
      AutoCheckBox("automatisch", 481, 6, 128, 60, 10), LText("Y-Einheit:", -1, 70, 130, 40, 8),
      ComboBox(472, 120, 128, 60, 100), PushButton("Def. Skalierung", 200, 6, 210, 70, 14)};
  return Dialog("DAP : Pipeinfo", 230,
                Join(items, Edit("Gr\xf6\xdf" "e der Pipe:", 484, 4), Edit("Werte pro Kanal:", 335, 46),
                     Edit("Anzahl der Kan\xe4le:", 470, 60), Edit("X-Offset:", 473, 96), Edit("X-Delta:", 474, 110),
                     Edit("Y-Offset: (Anzeige)", 475, 144), Edit("Y-Bereich: (Anzeige)", 476, 158),
                     Edit("Y-Offset: (Rohdaten)", 477, 174), Edit("Y-Bereich: (Rohdaten)", 478, 188)));
}

// These objects exist for what their constructors do: each registers a finished template under its
// string. The variable names play no part in finding a dialog.
AfxNamedDialogRegistrar fft("fft", Fft());
AfxNamedDialogRegistrar average("average", Average());
// The list 202 is empty in the template; the dialog's Init fills it with the units.
AfxNamedDialogRegistrar decibel("decibel", Dialog("DAP : Dezibel-Skalierung", 60,
                                                   Join(Edit("0 dB entsprechen :", 203, 8),
                                                        std::vector<AfxDialogItem>{ComboBox(202, 120, 24, 60, 60)})));
AfxNamedDialogRegistrar skip("skip", Dialog("DAP : Werte \xfc" "berspringen", 70,
                                             Join(Edit("Einmal am Anfang \xfc" "berspringen:", 150, 6),
                                                  Edit("Anzahl Werte weiterleiten:", 151, 26),
                                                  Edit("Anzahl Werte \xfc" "berspringen:", 152, 42))));
AfxNamedDialogRegistrar extract("extract", Dialog("DAP : Bit ausw\xe4hlen", 60, Stepper("Ausgew\xe4hlt wird Bit :", 120, 8)));
AfxNamedDialogRegistrar copy("copy", Copy());
AfxNamedDialogRegistrar pid("pid", Pid());
AfxNamedDialogRegistrar pulsecount("pulsecount",
                                   Dialog("DAP : Pulsz\xe4hler", 70,
                                          Join(Stepper("Gez\xe4hlt werden positive Flanken von Bit :", 120, 6),
                                               std::vector<AfxDialogItem>{
                                                   AutoCheckBox("Mit Eingang f\xfcr Z\xe4hler-Reset", 200, 6, 26, 140, 10),
                                                   AutoCheckBox("16-Bit-INT-Ausgang (statt LONG)", 420, 6, 40, 140, 10)})));
// The label ends in "E" so that the stepped number completes it: with 4 inputs it reads "E 1 ... E
// 4".
AfxNamedDialogRegistrar expression("expression",
                                   Dialog("DAP : Berechnungs-Term", 60,
                                          Join(Stepper("Eing\xe4nge E 1 ... E", 216, 6), Edit("Ausgangsfunktion :", 205, 26))));
AfxNamedDialogRegistrar thermo("thermo", Thermo());
AfxNamedDialogRegistrar math("math", Math());
AfxNamedDialogRegistrar stat("stat", Stat());
// Merge and separate both show their count in 335, because the same functions serve the two
// dialogs.
AfxNamedDialogRegistrar merge("merge", Dialog("DAP : Sammeln", 60, Stepper("Kan\xe4le werden zusammengef\xfchrt", 335, 8)));
AfxNamedDialogRegistrar separate("separate", Dialog("DAP : Verteilen", 60, Stepper("Kan\xe4le werden aufgeteilt", 335, 8)));
AfxNamedDialogRegistrar transfer("transfer", Transfer());
// The underscore keeps the variable apart from the C library's free; the registered name has none.
AfxNamedDialogRegistrar free_("free", Free());
// Id 205 is the interval here, though other dialogs use the same number for a text. Ids need to be
// unique only within one dialog.
AfxNamedDialogRegistrar status("status", Dialog("DAP : Status", 60,
                                                 Join(Edit("Abfragetakt [msec]:", 205, 8),
                                                      std::vector<AfxDialogItem>{
                                                          AutoCheckBox("Overflow/Underflow - Status", 231, 6, 26, 140, 10)})));
AfxNamedDialogRegistrar pipe("pipe", Pipe());

}  // namespace
