// The single-entry drivers' message module and text conversion.
#include "drvcommon.h"

#include <host/hostmsg.h>
#include <kelframe/msgsession.h>

namespace drv {

// Keeps one message module handle per language and converts text between the host's wide strings
// and the 8-bit code page. Open, Close, Error and Info take the language from the call record and
// go through Slot, which gives nullptr outside 1 to kLanguages; that is what makes them do nothing
// for such a language. Language 1 uses the first handle.
LONG* MessageModule::Slot(WORD language) {
  if (language < 1 || language > kLanguages) return nullptr;
  return &handles_[language - 1];
}

LONG MessageModule::Handle(WORD language) {
  LONG* slot = Slot(language);
  return slot != nullptr ? *slot : 0;
}

void MessageModule::Open(const void* call) {
  // The error variable is cleared even when the language has no slot.
  error = 0;
  if (LONG* slot = Slot(Language(call))) kelframe::MessageModuleOpen(Language(call), name_, slot);
}

void MessageModule::Close(const void* call) {
  if (LONG* slot = Slot(Language(call))) kelframe::MessageModuleClose(Language(call), slot);
}

bool MessageModule::Error(const void* call, WORD number, const std::string& text) {
  WORD language = Language(call);
  if (Slot(language) == nullptr) return false;
  kelframe::MessageModuleError(language, Handle(language), number, text.c_str(), kelframe::MessageText::Narrow);
  return true;
}

bool MessageModule::Info(const void* call, WORD number, const std::string& text) {
  WORD language = Language(call);
  if (Slot(language) == nullptr) return false;
  std::string t = text.substr(0, 255);
  // The last argument is 0 for an empty text and 1 otherwise, so an empty text isn't passed as a
  // parameter.
  MsgrInfoExt(language, Handle(language), number, t.c_str(), t.empty() ? 0 : 1);
  return true;
}

std::string Narrow(const WCHAR* text) {
  if (text == nullptr || text[0] == 0) return std::string();
  // The first call measures, the second converts. With length -1 the count includes the
  // terminating zero: "abc" gives 4, cut back to 3 at the end, and 1 or less means there is no
  // text.
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::u16string Widen(const std::string& text) {
  if (text.empty()) return std::u16string();
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 1) return std::u16string();
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::string UnitName(const void* call, int group) {
  char buffer[256] = {};
  char* p = buffer;
  // The service gets the address of a pointer to the buffer and the limit 255, which leaves the
  // last byte for the zero set below.
  Svc<void>(call, sUnitName, static_cast<DWORD>(group), &p, DWORD{255});
  buffer[255] = 0;
  return buffer;
}

}  // namespace drv
