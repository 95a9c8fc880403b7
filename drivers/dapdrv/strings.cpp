// The driver's string table (the texts of its message boxes, menus and
// lists, Windows-1252).
#include <cstring>

#include "dap.h"

namespace dap {

namespace {

struct StringEntry {
  UINT id;
  const char* text;
};

const StringEntry kStrings[] = {
    {1000, "DAP"},
    {1003, "DAP-Fehlermeldung"},
    {1004, "DAP-Karte meldet Fehlernummer %d"},
    {1005, "DAP-Karte meldet OVERFLOW bei Sample %ld"},
    {1006, "DAP-Karte meldet UNDERFLOW bei Sample %ld"},
    {1007, "D&ap"},
    {1008, "&Konfiguration ..."},
    {1020, "0 bis 5 Volt"},
    {1021, "0 bis 10 Volt"},
    {1022, "-2.5 bis +2.5 Volt"},
    {1023, "-5 bis 5 Volt"},
    {1024, "-10 bis +10 Volt"},
    {1025, "%s"},
    {1026, "Diese DLL ben\xf6tigt eine neuere Vorlan-Version"},
    {1028, "Version %d.%02d"},
    {1029, "16-Bit Int"},
    {1030, "32-Bit Int"},
    {1031, "Volt"},
    {1032, "Volt (D/A)"},
    {1033, "Hertz"},
    {1034, "Periode/ms"},
    {1035, "Samples"},
    {1037, "Parameter werden erst nach neuem Start ge\xe4ndert"},
    {1038, "Fehlende Verbindungsleitung an '%s' von DAP-Block '%s'!"},
    {1039, "Eine Triggerverbindung vom DAP-Block '%s' zu einem Basis-Block ist nicht erlaubt !"},
    {1040, "Falsche Triggerleitung an dem DAP-Block '%s' !"},
    {1045, "E"},
    {1046, "J"},
    {1047, "K"},
    {1048, "R"},
    {1049, "S"},
    {1050, "T (IEC)"},
    {1051, "DAP-Karte oder Treiber fehlt oder antwortet nicht."},
    {1054, "Eine Triggerverbindung von einem Basis-Block zu dem DAP-Block '%s' ist nicht erlaubt !"},
    {1055, "Die Abtastfrequenz mu\xdf mindestens auf \n%s Hz eingestellt sein !"},
    {1056, "Die Abtastfrequenz darf h\xf6" "chstens auf \n%s Hz eingestellt sein !"},
    {1057, "Skalierungsfaktor :"},
    {1058, "Null-Begrenzung :"},
    {1059, "Fehler bei der Speicher-Allokierung !"},
    {1060, "Die X-Werte m\xfcssen ansteigend sortiert sein !"},
    {1061, "Fehler beim analysieren der angegebenen Kanalliste !"},
    {1062, "Datei %s kann nicht ge\xf6" "ffnet werden !"},
    {1063, "Die Ausgabefrequenz mu\xdf mindestens auf \n%s Hz eingestellt sein !"},
    {1064, "Die Ausgabefrequenz darf h\xf6" "chstens auf \n%s Hz eingestellt sein !"},
    {1065, "Die Abtastfrequenz \n%s Hz kann nicht exakt eingestellt werden !"},
    {1066, "Die Daten\xfc" "bertragung zur DAP-Karte ist blockiert."},
    {1067, "N (IEC)"},
    {1068, "U (DIN)"},
    {1069, "L (DIN)"},
    {1070, "B (IEC)"},
    {1079, "Reset nach Wertezahl :"},
    {1084, "DAP-Meldung"},
    {1085, "Achtung: Auf der Karte l\xe4uft eine Messung"},
    {1086, "Der Parameter '%s' (%ld) des DAP-Blocks '%s' liegt au\xdf" "erhalb seines Bereichs !"},
    {1087, "%ld Messwerte auf %d Eingangskan\xe4le sind mehr, als die DAP-Karte z\xe4hlen kann !"},
    {1088, "Der Berechnungsterm '%s' des DAP-Blocks '%s' %s !"},
};

}  // namespace

int DapLoadString(UINT id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  for (const auto& e : kStrings) {
    if (e.id != id) continue;
    size_t n = std::strlen(e.text);
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    std::memcpy(buffer, e.text, n);
    buffer[n] = 0;
    return static_cast<int>(n);
  }
  return 0;
}

std::string DapString(UINT id) {
  char buffer[256];
  DapLoadString(id, buffer, sizeof buffer);
  return buffer;
}

}  // namespace dap
