#include "rpc3host.h"

#include <host/hostmsg.h>

#include <vector>

namespace rpc3filter {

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

MessageModule::MessageModule() : m_language(hMsgrGet()) {
  m_open = nMsgrNewMsgFileInit(m_language, kModuleName, &m_handle) == 0 && m_handle != 0;
}

MessageModule::~MessageModule() {
  if (m_handle != 0) nMsgrMsgFileDeInit(m_language, &m_handle);
}

void MessageModule::Error(WORD number, const char* text) const {
  if (!m_open) return;
  if (text == nullptr) {
    nMsgrErrorExtW(m_language, m_handle + kMessageGroup, number, nullptr, 0);
    return;
  }
  std::u16string wide = Wide(text);
  nMsgrErrorExtW(m_language, m_handle + kMessageGroup, number, wide.c_str(), 1);
}

std::string MessageModule::Text(LONG number) const {
  if (!m_open) return std::string();
  char buffer[1024] = {};
  nMsgrTextGet(m_language, m_handle + kTextGroup, number, -1, buffer, 1023);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

void ShowInitError() {
  MessageBoxA(hMsgrMainWindowGet(), StringText(IDS_INIT_ERROR).c_str(), StringText(IDS_ERROR_TITLE).c_str(),
              MB_OK | MB_ICONERROR);
}

std::u16string Wide(const char* text) {
  if (text == nullptr || text[0] == '\0') return std::u16string();
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::u16string();
  std::vector<WCHAR> buffer(n);
  MultiByteToWideChar(CP_ACP, 0, text, -1, buffer.data(), n);
  return std::u16string(buffer.data());
}

}  // namespace rpc3filter
