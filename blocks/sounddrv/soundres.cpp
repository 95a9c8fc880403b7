// The package's resources: the string table and the three dialog
// templates (texts in Windows-1252).
#include <afxwin.h>

using namespace afxdlg;

namespace {

// Holds the package's texts and its three dialogs as C++ data in namespace-scope objects. Code
// reaches them by number alone: strings by the IDS_ values, dialogs by 101, 102 and 103, controls
// by their ids. A number changed here therefore has to change in the code that uses it as well,
// and the compiler will not point out a mismatch. Positions and sizes are dialog units, which
// scale with the dialog font, not pixels.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// An item the script shows NOT WS_VISIBLE.
AfxDialogItem Hidden(AfxDialogItem item) {
  // The item is a copy, so the call can wrap an entry in the middle of a template's list.
  item.notStyle = WS_VISIBLE;
  return item;
}

// The numbers have to match the IDS_ constants: 2 is "Analog Ein" and IDS_ANALOG_IN. Umlauts are
// written as hex escapes, and such an escape swallows every hex digit after it. It ends properly
// in "Ger\xe4t" because t is not one; before a letter from a to f or a digit, the literal would
// have to be split. LoadText passes on at most 255 characters of a text.
AfxStringRegistrar strings{
    {1, "Analog Aus"},
    {2, "Analog Ein"},
    {3, "Block :"},
    {4, "Ger\xe4t :"},
    {5, "Falsche Bereich! "},
    {6, "Der maximale Wert darf nicht kleiner als der minimale Wert sein."},
    {7, "Analog Eingang Fehler!"},
    {8, "Analog Ausgang Fehler!"},
    {9, "Die Bereich muss gr\xf6sser als Null sein."},
    {10, "Virtual Board"},
};

// The order of the items is the tab order, and a label's & key moves the focus to the control that
// follows it, so each label has to stay directly before its field. An arrow bar touches its field:
// the field starts at 90 and is 60 wide, so the bar sits at 150. Nothing here links the two; the
// dialog code pairs them by id. WS_GROUP on 1001 opens the group that 1002 belongs to. Button 1023
// starts both hidden and disabled, so it takes code to show it and to enable it.
AfxDialogRegistrar analogOut(
    101, AfxDialogTemplate{"Analog Ausgang", kDialogStyle, 0, 0, 230, 170,
                           {DefPushButton("OK", IDOK, 172, 8, 50, 14),
                            PushButton("Abbrechen", IDCANCEL, 172, 26, 50, 14),
                            PushButton("Hilfe", 1187, 172, 44, 50, 14),
                            LText("&Ger\xe4t:", 1000, 8, 10, 40, 8),
                            ComboBox(1005, 50, 8, 112, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
                            LText("&Abtastrate (Hz):", 1185, 8, 30, 70, 8),
                            EditText(1182, 90, 28, 60, 12, ES_AUTOHSCROLL),
                            ScrollBar(1195, 150, 28, 10, 12, SBS_VERT),
                            LText("A&nzahl der Kan\xe4le:", 1055, 8, 48, 70, 8),
                            EditText(1019, 90, 46, 60, 12, ES_AUTOHSCROLL),
                            ScrollBar(1196, 150, 46, 10, 12, SBS_VERT),
                            GroupBox(" Skalierung der Werte ", -1, 4, 64, 160, 50),
                            LText("Ma&ximaler Wert:", 1050, 10, 78, 70, 8),
                            EditText(1043, 90, 76, 60, 12, ES_AUTOHSCROLL),
                            ScrollBar(1199, 150, 76, 10, 12, SBS_VERT),
                            LText("M&inimaler Wert:", 1016, 10, 96, 70, 8),
                            EditText(1010, 90, 94, 60, 12, ES_AUTOHSCROLL),
                            ScrollBar(1198, 150, 94, 10, 12, SBS_VERT),
                            GroupBox(" Aufl\xf6sung ", -1, 4, 118, 160, 30),
                            RadioButton("&8 Bit", 1001, 10, 130, 50, 10, WS_GROUP | WS_TABSTOP),
                            RadioButton("&16 Bit", 1002, 70, 130, 50, 10),
                            Hidden(PushButton("&Erweiteter Puffer", 1023, 172, 70, 50, 14, WS_DISABLED)),
                            Control("", 1024, "Static", SS_ICON, 180, 130, 20, 20)}});

// Ids count only within their own dialog and mean different things across them: 1005 is the rate
// field here but the device list in 101, and 1019 is the minimum here but the channel count there.
// Code written for one dialog therefore cannot take over the other's numbers. The extra row for
// 1061 moves the scaling group down by 18 units, from 64 to 82. Unlike its counterpart in 101, the
// extended-buffer button 1172 is visible and enabled from the start.
AfxDialogRegistrar analogIn(
    102, AfxDialogTemplate{"Analog Eingang", kDialogStyle, 0, 0, 230, 210,
                           {DefPushButton("OK", IDOK, 172, 8, 50, 14),
                            PushButton("Abbrechen", IDCANCEL, 172, 26, 50, 14),
                            PushButton("Hilfe", 1014, 172, 44, 50, 14),
                            LText("&Ger\xe4t:", 1003, 8, 10, 40, 8),
                            ComboBox(1004, 50, 8, 112, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
                            LText("&Abtastrate (Hz):", 1006, 8, 30, 70, 8),
                            EditText(1005, 90, 28, 60, 12, ES_AUTOHSCROLL),
                            ScrollBar(1007, 150, 28, 10, 12, SBS_VERT),
                            LText("A&nzahl der Kan\xe4le:", 1009, 8, 48, 70, 8),
                            EditText(1008, 90, 46, 60, 12, ES_AUTOHSCROLL),
                            ScrollBar(1011, 150, 46, 10, 12, SBS_VERT),
                            LText("&Paketgr\xf6sse:", 1060, 8, 66, 70, 8),
                            EditText(1061, 90, 64, 60, 12, ES_AUTOHSCROLL),
                            ScrollBar(1195, 150, 64, 10, 12, SBS_VERT),
                            GroupBox(" Skalierung der Werte ", -1, 4, 82, 160, 50),
                            LText("M&aximaler Wert:", 1013, 10, 96, 70, 8),
                            EditText(1012, 90, 94, 60, 12, ES_AUTOHSCROLL),
                            ScrollBar(1022, 150, 94, 10, 12, SBS_VERT),
                            LText("M&inimaler Wert:", 1020, 10, 114, 70, 8),
                            EditText(1019, 90, 112, 60, 12, ES_AUTOHSCROLL),
                            ScrollBar(1021, 150, 112, 10, 12, SBS_VERT),
                            GroupBox(" Aufl\xf6sung ", 1018, 4, 136, 160, 30),
                            RadioButton(" &8 Bit", 1015, 10, 148, 50, 10, WS_GROUP | WS_TABSTOP),
                            RadioButton("&16 Bit", 1017, 70, 148, 50, 10),
                            PushButton("&Erweiteter Buffer", 1172, 172, 70, 50, 14),
                            AutoCheckBox("&Umrechnen nach Flie\xdfkomma", 1026, 8, 176, 150, 10, WS_TABSTOP),
                            Control("", 1025, "Static", SS_ICON, 180, 176, 20, 20)}});

// TOExtendedBufferDlg asks for this template by the number 103. The check box toggles itself when
// clicked, so code only has to read its state. By its label, field 1176 takes a count of values,
// not bytes. Its arrow bar 1195 touches it at 108, which is 8 plus the width of 100; the same id
// belongs to other fields' bars in 101 and 102.
AfxDialogRegistrar extendedBuffer(
    103, AfxDialogTemplate{"Erweiteter Buffer", kDialogStyle, 0, 0, 200, 70,
                           {DefPushButton("OK", IDOK, 142, 8, 50, 14),
                            PushButton("Abbrechen", IDCANCEL, 142, 26, 50, 14),
                            AutoCheckBox("&Einstellung aktiv/deaktiv", 1177, 8, 8, 120, 10, WS_TABSTOP),
                            LText("&Gr\xf6sse des Buffers (Werteanzahl):", 1175, 8, 26, 130, 8),
                            EditText(1176, 8, 38, 100, 12, ES_AUTOHSCROLL),
                            ScrollBar(1195, 108, 38, 10, 12, SBS_VERT)}});

}  // namespace
