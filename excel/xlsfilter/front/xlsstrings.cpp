// The string table.
#include "xlsstrings.h"

namespace xls {

namespace {

struct Entry {
  UINT id;
  const char* text;
};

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
    {63511, "&Abbrechen"},
    {63512, "< &Zur\xfc" "ck"},
    {63513, "&Weiter >"},
    {63514, "&Fertigstellen"},
    {63515, "&Hilfe"},
    {63525,
     "Der genannte File kann nicht \xfc" "berschrieben werden.\nEr wird wahrscheinlich von einem anderen Programm "
     "benutzt.\nBitte geben Sie den File frei und versuchen es erneut."},
};

}  // namespace

const char* ResourceString(UINT id) {
  for (const Entry& e : kStrings) {
    if (e.id == id) return e.text;
  }
  return "";
}

}  // namespace xls
