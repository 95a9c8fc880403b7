/*
 * Supplies the filter's built-in German texts, the message box for a failed start and the
 * conversion of narrow text to UTF-16. ShowInitError draws on StringText, so it works without the
 * message module.
 */
#include "rpc3host.h"

#include <host/hostmsg.h>

#include <vector>

namespace rpc3filter {

// The literals are split after each hex escape because a following b, e or f would be read as
// further hex digits. An unknown id yields an empty string.
std::string StringText(UINT id) {
  switch (id) {
    case IDS_ERROR_TITLE:
      return "Fehler";
    case IDS_INIT_ERROR:
      return "Initialisierungsfehler in rpc3filter.DLL.\n"
             "\xDC" "berpr\xFC" "fen Sie, ob die Datei rpc3filter.ATD sich im Vorlan-Verzeichnis befindet.";
    case IDS_OVERWRITE:
      return "Der Datensatz existiert schon. \xDC" "berschreiben?";
    case IDS_TIME_CHANNEL:
      return "Zeitkanal";
    case IDS_TIME_CHANNEL_COMMENT:
      return "Generierter Zeitkanal";
    default:
      return std::string();
  }
}

void ShowInitError() {
  MessageBoxA(hMsgrMainWindowGet(), StringText(IDS_INIT_ERROR).c_str(), StringText(IDS_ERROR_TITLE).c_str(),
              MB_OK | MB_ICONERROR);
}

std::u16string Wide(const char* text) {
  if (text == nullptr || text[0] == '\0') return std::u16string();
  // With length -1 the count includes the terminator, which ends the copy into the result below.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::u16string();
  std::vector<WCHAR> buffer(n);
  MultiByteToWideChar(CP_ACP, 0, text, -1, buffer.data(), n);
  return std::u16string(buffer.data());
}

}  // namespace rpc3filter
