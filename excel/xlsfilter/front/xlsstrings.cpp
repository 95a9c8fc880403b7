// The string table.
#include "xlsstrings.h"

namespace xls {

namespace {

// The text points to a string literal, which lives as long as the program. Texts with %s or %d are
// printf formats, so a change to their placeholders must match the arguments passed where they are
// used.
struct Entry {
  UINT id;
  const char* text;
};

// The entries are grouped by use and not sorted by id, and an id may appear only once because a
// second entry would never be found. Letters outside ASCII are written as hex escapes. Where the
// next letter is itself a hex digit, the literal is split: without the gap after \xdc, the b of
// "berschreiben" would be read as part of the escape. Before the t in "\xfctzt" no split is
// needed.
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
    {61454, "Warnung"},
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
};

}  // namespace

// Searches the table from the front and returns the stored pointer, which the caller must not
// free. An unknown id gives an empty string instead of null, so the result can go straight into
// snprintf or a message box.
const char* ResourceString(UINT id) {
  for (const Entry& e : kStrings) {
    if (e.id == id) return e.text;
  }
  return "";
}

}  // namespace xls
