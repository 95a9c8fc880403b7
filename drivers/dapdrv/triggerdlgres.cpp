// The dialog templates of the trigger and range blocks (texts in
// Windows-1252).
#include "dialogs.h"

using namespace afxdlg;

namespace {

// WS_SYSMENU adds the close box, which Windows reports to a dialog as IDCANCEL, so it takes the
// same path as the cancel button.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Takes the template by value and appends to that copy. Item order is also the tab order, so
// whatever is added here comes after the items already present.
AfxDialogTemplate With(AfxDialogTemplate t, const std::vector<AfxDialogItem>& more) {
  t.items.insert(t.items.end(), more.begin(), more.end());
  return t;
}

// Lets two groups of controls go into a single With call, in the order given.
std::vector<AfxDialogItem> Join(std::vector<AfxDialogItem> a, const std::vector<AfxDialogItem>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Common frame of the dialogs. The three buttons occupy the strip from x 230 down to y 58, so
// content beside them has to end by x 230, and the height must leave room for them. They follow
// the given items in tab order, while controls added later by With come after them.
AfxDialogTemplate Dialog(const char* caption, int height, std::vector<AfxDialogItem> items,
                         const char* cancel = "Abbrechen") {
  return With({caption, kDialogStyle, 0, 0, 290, height, std::move(items)},
              {DefPushButton("OK", IDOK, 230, 8, 50, 14), PushButton(cancel, IDCANCEL, 230, 26, 50, 14),
               PushButton("Hilfe", dap::kIdHelp, 230, 44, 50, 14)});
}

// "von:" and "bis:" with their unit, below y.
std::vector<AfxDialogItem> Bounds(int y) {
  // The ids are fixed because the handlers address 160, 161 and 202 directly, so a dialog can hold
  // this row only once. Labels sit 2 units lower than the fields to line up with the text in them.
  // The combo box height of 60 includes its opened list.
  return {LText("von:", -1, 6, y + 2, 20, 8), EditText(160, 28, y, 50, 12, ES_AUTOHSCROLL),
          LText("bis:", -1, 84, y + 2, 20, 8), EditText(161, 106, y, 50, 12, ES_AUTOHSCROLL),
          ComboBox(202, 162, y, 60, 60)};
}

// The two ids must be neighbours, since CheckRadioButton clears a whole id range. WS_GROUP on the
// first button starts a new group, so these do not switch off radio buttons placed before them,
// such as 350 and 351 in the limit dialog.
std::vector<AfxDialogItem> InsideOutside(int y, int id = 140) {
  return {RadioButton("innerhalb", id, 6, y, 60, 10, WS_GROUP | WS_TABSTOP),
          RadioButton("au\xdf" "erhalb", id + 1, 70, y, 60, 10)};
}

// The buttons have the fixed ids 190 for plus and 191 for minus, which tlogic::Command tests. Only
// the id of the number differs between dialogs. The "0" is a placeholder that Init replaces
// through ShowNumber.
std::vector<AfxDialogItem> Stepper(const char* label, int shown, int y) {
  return {LText(label, -1, 6, y + 2, 80, 8), LText("0", shown, 90, y + 2, 16, 8), PushButton("+", 190, 108, y, 12, 12),
          PushButton("-", 191, 122, y, 12, 12)};
}

AfxDialogTemplate Limit() {
  // Button 442 opens the "limit2" dialog on the same record. The added rows lie at y 30 and 46,
  // between the radio buttons at 16 and this button at 76.
  return With(Dialog("DAP : Grenzwert", 100,
                     {LText("Triggersignal wird ausgel\xf6st, falls", -1, 6, 4, 150, 8),
                      RadioButton("Datenwerte", 350, 6, 16, 60, 10, WS_GROUP | WS_TABSTOP),
                      RadioButton("Differenzwerte (Steigungen)", 351, 70, 16, 120, 10),
                      PushButton("Hysterese", 442, 6, 76, 60, 14)}),
              Join(InsideOutside(30), Bounds(46)));
}

AfxDialogTemplate Limit2() {
  // The four buttons 138 to 141 form one group, so InsideOutside with its own group start cannot
  // be used for the last two. The bounds row at y 34 lies inside the frame and is greyed out for
  // 138 and 139.
  return With(Dialog("DAP : Triggerhysterese", 90,
                     {GroupBox(" Hysteresebereich ", -1, 4, 2, 220, 70),
                      RadioButton("ohne", 138, 6, 14, 40, 10, WS_GROUP | WS_TABSTOP),
                      RadioButton("automatisch", 139, 50, 14, 60, 10), RadioButton("innerhalb", 140, 114, 14, 50, 10),
                      RadioButton("au\xdf" "erhalb", 141, 168, 14, 50, 10)}),
              Bounds(34));
}

// The registered name is the link to the handlers: DapDialog is called with such a name, as
// limit::Command does with "limit2". The objects register during static initialisation, before any
// dialog is opened.
AfxNamedDialogRegistrar limit("limit", Limit());
AfxNamedDialogRegistrar limit2("limit2", Limit2());
// Fields 150 and 151 are the counts before and after the trigger that wait::Init fills and
// wait::Ok reads.
AfxNamedDialogRegistrar wait("wait", Dialog("DAP : Trigger-Ausschnitt", 70,
                                             {LText("\xdc" "bertragen werden :", -1, 6, 4, 80, 8),
                                              EditText(150, 6, 16, 60, 12, ES_AUTOHSCROLL),
                                              LText("Werte vor Trigger", -1, 70, 18, 80, 8),
                                              EditText(151, 6, 32, 60, 12, ES_AUTOHSCROLL),
                                              LText("Werte nach Trigger", -1, 70, 34, 80, 8)}));
// Place on screen comes from the coordinates, not from the nesting: the stepper is at y 4, the
// text at 22, the radio buttons at 34, the bounds at 50 and the reset time at 70. The nesting only
// sets the tab order.
AfxNamedDialogRegistrar alarm("alarm", With(With(Dialog("DAP : Alarm-Bit", 100,
                                                        {LText("ausl\xf6sen, sobald", -1, 6, 22, 80, 8),
                                                         AutoCheckBox("Resetzeit :", 200, 6, 70, 60, 10),
                                                         EditText(204, 70, 68, 40, 12, ES_AUTOHSCROLL),
                                                         LText("msec", -1, 114, 70, 30, 8)}),
                                                 Stepper("Ausgangsbit", 120, 4)),
                                            Join(InsideOutside(34), Bounds(50))));

AfxDialogTemplate Logic() {
  AfxDialogTemplate t = Dialog("DAP : Digitaltrigger", 90,
                               {LText("Triggerbedingung der digitalen Eing\xe4nge", -1, 6, 4, 160, 8),
                                LText("Trigger bei positiver Flanke", -1, 6, 40, 110, 8),
                                LText("Trigger bei negativer Flanke", -1, 6, 60, 110, 8)});
  // One column per bit, 13 units apart. The last starts at 6 + 13 * 15 = 201 and its label ends at
  // 213, clear of the buttons at 230. The id bases 300, 260 and 280 must match the loops in
  // logic::Init and logic::Ok.
  for (int i = 0; i < 16; ++i) {
    // The label stays empty here because logic::Init writes the bit number into it.
    t.items.push_back(LText("", 300 + i, 6 + 13 * i, 18, 12, 8));
    t.items.push_back(AutoCheckBox("", 260 + i, 6 + 13 * i, 28, 10, 10));
    t.items.push_back(AutoCheckBox("", 280 + i, 6 + 13 * i, 50, 10, 10));
  }
  t.cx = 290;
  return t;
}

AfxNamedDialogRegistrar logic("logic", Logic());
// Field 205 and combo box 202 belong to the first button only, and timing::Enable greys them out
// for 426. The combo box is empty here; timing::Init adds its two units.
AfxNamedDialogRegistrar timing("timing", Dialog("DAP : Trigger-Timing", 70,
                                                 {GroupBox(" Ausgabe der ", -1, 4, 2, 220, 50),
                                                  RadioButton("Zahl der Triggerereignisse innerhalb von", 425, 8, 14, 150, 10,
                                                              WS_GROUP | WS_TABSTOP),
                                                  EditText(205, 160, 12, 30, 12, ES_AUTOHSCROLL), ComboBox(202, 160, 26, 60, 60),
                                                  RadioButton("Sample-Nummer des Triggers", 426, 8, 38, 150, 10)}));
// The unit is a fixed text instead of a combo box, matching the 0 that tgen passes as combo id.
AfxNamedDialogRegistrar tgen("tgen", Dialog("DAP : Triggergenerator", 70,
                                             {GroupBox(" Triggersignal ", -1, 4, 2, 220, 50),
                                              RadioButton("periodisch", 490, 8, 14, 60, 10, WS_GROUP | WS_TABSTOP),
                                              RadioButton("PC-getriggert", 491, 80, 14, 70, 10),
                                              LText("Teiler :", -1, 8, 32, 30, 8), EditText(205, 40, 30, 50, 12, ES_AUTOHSCROLL),
                                              LText("Samples", -1, 94, 32, 40, 8)}));
// One field serves all three functions as n. The ids 390 to 392 have to stay consecutive, because
// tcontrol clamps the stored id to that range and saves it unchanged.
AfxNamedDialogRegistrar tcontrol("tcontrol", Dialog("DAP : Trigger-Steuerung", 80,
                                                     {GroupBox(" Funktion ", -1, 4, 2, 220, 50),
                                                      RadioButton("nur jeden n-ten Trigger weiterleiten", 390, 8, 12, 200, 10,
                                                                  WS_GROUP | WS_TABSTOP),
                                                      RadioButton("Mehrfachtrigger in n-Samples verwerfen", 391, 8, 24, 200, 10),
                                                      RadioButton("Mehrfachtrigger in n-Samples verz\xf6gern", 392, 8, 36, 200, 10),
                                                      LText("n :", -1, 8, 60, 20, 8), EditText(205, 30, 58, 50, 12, ES_AUTOHSCROLL)}));
// The window field applies to the AND button 396 only and is greyed out for 395.
AfxNamedDialogRegistrar tlogic("tlogic", With(Dialog("DAP : Trigger-Logik", 70,
                                                     {RadioButton("ODER-Verkn\xfcpfung", 395, 6, 22, 80, 10, WS_GROUP | WS_TABSTOP),
                                                      RadioButton("UND-Verkn\xfcpfung", 396, 90, 22, 80, 10),
                                                      LText("innerhalb", -1, 6, 40, 40, 8),
                                                      EditText(205, 50, 38, 40, 12, ES_AUTOHSCROLL),
                                                      LText("Samples", -1, 94, 40, 40, 8)}),
                                              Stepper("Anzahl Eing\xe4nge :", 335, 4)));
// Check box 413 lies just outside the radio range 410 to 412, so selecting one of those leaves it
// alone. It switches the range controls below it on and off.
AfxNamedDialogRegistrar peak("peak", With(Dialog("DAP : Spitzenwerte", 100,
                                                 {GroupBox(" Triggersignal wird ausgel\xf6st bei ", -1, 4, 2, 220, 30),
                                                  RadioButton("Minimum", 410, 8, 14, 50, 10, WS_GROUP | WS_TABSTOP),
                                                  RadioButton("Maximum", 411, 60, 14, 50, 10),
                                                  RadioButton("Minimum oder Maximum", 412, 112, 14, 100, 10),
                                                  AutoCheckBox("nur Minima oder Maxima", 413, 6, 38, 120, 10)}),
                                          Join(InsideOutside(52), Bounds(66))));
AfxNamedDialogRegistrar range("Range", With(Dialog("DAP : Bereichsgrenzen", 70,
                                                   {LText("Werte werden weitergeleitet im Bereich", -1, 6, 4, 160, 8)}),
                                            Join(InsideOutside(16), Bounds(32))));
// Builds its own rows instead of using the helpers: there is a third radio button 142, and the
// region limits are plain numbers without a unit box. The last argument replaces the default text
// of the cancel button.
AfxNamedDialogRegistrar findmax("findmax", Dialog("DAP : Maximalwert", 100,
                                                   {GroupBox(" Maxiamlwertsuche ", -1, 4, 2, 220, 40),
                                                    RadioButton("innerhalb Region", 140, 8, 14, 70, 10, WS_GROUP | WS_TABSTOP),
                                                    RadioButton("au\xdf" "erhalb Region", 141, 80, 14, 70, 10),
                                                    RadioButton("im ganzen Paket", 142, 152, 14, 70, 10),
                                                    AutoCheckBox("2. Ausgang mit Samplenummer", 375, 6, 46, 140, 10),
                                                    GroupBox(" Region ", -1, 4, 60, 220, 30), LText("von:", -1, 8, 74, 20, 8),
                                                    EditText(160, 30, 72, 50, 12, ES_AUTOHSCROLL), LText("bis:", -1, 86, 74, 20, 8),
                                                    EditText(161, 108, 72, 50, 12, ES_AUTOHSCROLL)},
                                                   "Abbruch"));
// Ids count only within their own dialog: 200 and 204 are the extra input and the pulse length
// here, but the reset box and its time in the alarm dialog.
AfxNamedDialogRegistrar pwm("pwm", With(With(Dialog("DAP : Pulsweitenmodulation", 100,
                                                    {GroupBox(" Eingangsbereich ", -1, 4, 2, 226, 30),
                                                     LText("Pulsl\xe4nge:", -1, 6, 40, 40, 8),
                                                     EditText(204, 50, 38, 50, 12, ES_AUTOHSCROLL),
                                                     AutoCheckBox("Mit zus\xe4tzlichem Source-Eingang", 200, 6, 72, 150, 10)}),
                                             Bounds(14)),
                                        Stepper("Ausgabe in Bit:", 120, 54)));

}  // namespace
