// The message module of one load, export or dialog.
#include <kelframe/msgsession.h>

#include <host/hostmsg.h>

namespace kelframe {

bool MessageModuleOpen(WORD language, const char* module, LONG* handle) {
  *handle = 0;
  if (nMsgrNewMsgFileInit(language, module, handle) != 0) *handle = 0;
  return *handle != 0;
}

void MessageModuleClose(WORD language, LONG* handle) {
  if (*handle != 0) nMsgrMsgFileDeInit(language, handle);
  *handle = 0;
}

void MessageModuleError(WORD language, LONG moduleGroup, WORD number, const char* text, MessageText form) {
  if (form == MessageText::Narrow) {
    // The block of texts: the one text ended by a zero byte, and a zero
    // byte behind it.
    std::string block = text != nullptr ? std::string(text).substr(0, 255) : std::string();
    const LONG count = block.empty() ? 0 : 1;
    block.push_back('\0');
    block.push_back('\0');
    nMsgrErrorExt(language, moduleGroup, number, block.c_str(), count);
    return;
  }
  if (text == nullptr) {
    nMsgrErrorExtW(language, moduleGroup, number, nullptr, 0);
    return;
  }
  std::u16string wide;
  const int n = text[0] == '\0' ? 0 : MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n > 1) {
    wide.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
  }
  nMsgrErrorExtW(language, moduleGroup, number, wide.c_str(), 1);
}

MessageSession::MessageSession(const char* module, LONG errorGroup) : m_language(hMsgrGet()), m_errorGroup(errorGroup) {
  MessageModuleOpen(m_language, module, &m_handle);
}

void MessageSession::Error(WORD number, const char* text) const {
  if (IsOpen()) MessageModuleError(m_language, m_handle + m_errorGroup, number, text);
}

std::string MessageSession::Text(LONG group, LONG number, LONG field) const {
  if (!IsOpen()) return std::string();
  char buffer[1024] = {};
  nMsgrTextGet(m_language, m_handle + group, number, field, buffer, 1023);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

}  // namespace kelframe
