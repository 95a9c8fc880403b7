// The string table.
#include "xlsstrings.h"

namespace xls {

namespace {

// One numbered text of the table. Both members are plain constants, so nothing has to be
// constructed or freed.
struct Entry {
  // The number callers pass to ResourceString. It has to stay unique, because the search stops at
  // the first match and a second entry with the same number would never be returned.
  UINT id;
  // Windows-1252, not UTF-8: a umlaut is a single byte such as \xfc.
  const char* text;
};

// The order of the entries is free, but the inside of some texts is fixed. Strings 1 and 11 are
// comma lists whose positions serve as channel type codes, so Date/Time must stay at 3. Texts with
// %d or %s are format strings: 63526 takes the configured sheet first and the current one second,
// and a changed placeholder would no longer fit its arguments. File filters pair a label with a
// pattern, separated by | and closed by ||. A literal is split after a hex escape when the next
// letter is a hex digit, as in "\xdc" "berschreiben".
const Entry kStrings[] = {
    {1, "Numerisch,Textkanal,Text,Datum/Zeit,ignorieren"},
    {11, "Numeric,Textchannel,Text,Date/Time,Ignore"},
    {4, "Das Format des Konfigurationsfiles ist nicht kompatibel mit dem Excel-Dateifilter."},
    {5, "Konnte Konfigurations-File nicht speichern."},
    {61484, "STP"},
    {61485, "Konfigurationsdateien (*.STP)|*.STP|Alle Dateien (*.*)|*.*||"},
    {61523, "Excel-Import"},
    {63524, "Excel-Export"},
    {63531, "Die Konfigurationsdatei '%s' ist schreibgesch\xfctzt."},
    {63532, "Die Konfigurationsdatei '%s' existiert bereits. \xdc" "berschreiben?"},
    // The export's labels.
    {61524, "Kanal %d"},
    {61604, "Name"},
    {61605, "Kommentar"},
    {61606, "Einheit"},
    {61607, "L\xe4nge"},
    {61608, "Kanalart"},
    {61609, "Format"},
    {61610, "Register Text"},
    {61611, "Register Val"},
    {61612, "Register Integer"},
    {61613, "NoValues"},
    {61614, "Monotonie"},
    {61615, "Minimum"},
    {61616, "Maximum"},
    {61620, "Bezeichnung"},
    {61621, "Bearbeiter"},
    {61622, "Speicherdatum"},
    {61623, "Speicherzeit"},
    {61627, "Numeric"},
    {61628, "Time"},
    {61629, "Not calculated"},
    {61630, "No"},
    {61631, "Yes"},
    {61632, "Not calculated"},
    {61633, "No monotony"},
    {61634, "Decreasing"},
    {61635, "Increasing"},
    {61640, "Text"},
    // The export wizard's grid headers.
    {61598, "Export"},
    {61599, "Kanalname"},
    {61600, "L\xe4nge"},
    {61601, "Einheit"},
    {61602, "Kommentar"},
    {61603, "Eigenschaft"},
    {61617, "Wert"},
    {61618, "Name"},
    {61619, "Kommentar"},
    // The export wizard.
    {103, "Excel-Filter"},
    {61454, "Warnung"},
    {61486, "XLS"},
    {61487, "Excel-Dateien (*.XLS)|*.XLS|Alle Dateien (*.*)|*.*||"},
    {61625, "Die Konfigurationsdatei konnte nicht geladen werden oder \n ihr Format ist nicht kompatibel mit dem Excel-Filter!"},
    {61639, "Soll die vorhandene Excel-Datei \xfc" "berschrieben werden?"},
    // The import wizard's format checks and generated names.
    {61498, "Kanal %d hat ein ung\xfcltiges Format:\nDatenformat nicht angegeben."},
    {61501, "Kanal %d hat ein ung\xfcltiges Format:\nSpeichertyp f\xfcr Textvariablen nicht angegeben."},
    {61502, "Kanal %d hat ein ung\xfcltiges Format:\nName der dyn. Kel-Variable f\xfcr Textdaten nicht angegeben."},
    {61503, "Kanal %d has invalid format:\ndyn. Kel-Variable f\xfcr Textdaten wird von einem anderen Kanal benutzt."},
    {61504, "Kanal %d hat ein ung\xfcltiges Format:\nDateiname f\xfcr Textdaten nicht angegeben."},
    {61505, "Kanal %d hat ein ung\xfcltiges Format:\ndyn. Kel-Variable wird von einem anderen Kanal benutzt."},
    {63522, "ASC"},
    // The import wizard's assignment page, its grid and dialogs.
    {1446, "M\xf6" "chten Sie wirklich alle Einstellungen auf Standardwerte zur\xfc" "cksetzen?"},
    {61461, "Name"},
    {61462, "Kommentar"},
    {61463, "Einheit"},
    {61464, "Daten"},
    {61465, "H"},
    {61466, "Numerisch"},
    {61467, "Text"},
    {61468, "Datum/Zeit"},
    {61469, "X"},
    {61471, "Kanaltyp"},
    {61472, "Ignoriert"},
    {61494, "Dyn. Kel-Variable/Datei '%s' wird bereits von einem anderen Kanal benutzt."},
    {61527, "Der Name der dyn. Kel-Variablen oder Datei \"%s\" is ung\xfcltig."},
    {63516, "RegText"},
    {63517, "RegVal"},
    {63518, "RegInt"},
    {63519, "Bearbeiter"},
    {63520, "Bezeichnung"},
    {63523, "ASCII-Dateien (*.ASC)|*.ASC|Alle Dateien (*.*)|*.*||"},
    // The import wizard's sheet and first page.
    {2, "Kann die Excel-Datei nicht \xf6" "ffnen."},
    {6, "Die zu lesende Datei ist leer!"},
    {7, "Diese Datei wurde von einer Excel-Version fr\xfc" "her als Excel-97 geschrieben\nund kann deshalb nicht gelesen werden."},
    {9, "Diese Datei ist ganz oder teilweise gesch\xfctzt."},
    {109, "Fehler"},
    {61528, "Die Zelle \"%s\" ist au\xdf" "erhalb des Bereiches oder ung\xfcltig."},
    {61624, "Zuwenig Speicherplatz zum Laden der Datei."},
    {63511, "&Abbrechen"},
    {63512, "< &Zur\xfc" "ck"},
    {63513, "&Weiter >"},
    {63514, "&Fertigstellen"},
    {63515, "&Hilfe"},
    {63525,
     "Der genannte File kann nicht \xfc" "berschrieben werden.\nEr wird wahrscheinlich von einem anderen Programm "
     "benutzt.\nBitte geben Sie den File frei und versuchen es erneut."},
    {63526, "Die konfigurierte Tabelle '%s' existiert nicht in der Excel-Datei,\ndie Konfiguration wird auf die aktuelle "
            "Tabelle '%s' angewendet.\nFalls gew\xfcnscht k\xf6nnen in Schritt 2 die Standardwerte wiederhergestellt werden."},
    {63527, "M\xf6" "chten Sie die geladene Konfiguration auf die Tabelle '%s' anwenden?"},
};

}  // namespace

// Searches the table from the top, which needs no sorting of the numbers. The pointer returned
// refers to a constant of the program: it stays valid throughout, and the caller must neither free
// nor change it. Placeholders are returned as they stand, and filling them in is left to the
// caller, as ToAskDlg::OnInitDialog does with snprintf.
const char* ResourceString(UINT id) {
  for (const Entry& e : kStrings) {
    if (e.id == id) return e.text;
  }
  // An unknown number gives an empty text and not null, so that callers can hand the result
  // straight to a window or to snprintf without a check.
  return "";
}

}  // namespace xls
