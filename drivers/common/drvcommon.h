// What the single-entry drivers share: the message module with its error
// variable, the service table of a call, and text conversion.
#pragma once

#include <host/drvrecords.h>

#include <atomic>
#include <string>

namespace drv {

// The services and the cookie reached from a TDrvCall.
inline const void* Services(const void* call) { return Ptr<void>(call, kCallServices); }
inline BYTE* HostInfo(const void* call) { return Ptr<BYTE>(call, kCallHostInfo); }
inline DWORD Cookie(const void* call) { return Get<WORD>(call, kCallCookie); }
inline WORD Language(const void* call) { return static_cast<WORD>(Get<LONG>(call, kCallLanguage)); }

// A cookie-first service of the call's table.
template <class R, class... A>
inline R Svc(const void* call, size_t slot, A... args) {
  return CallService<R, DWORD, A...>(Services(call), slot, Cookie(call), args...);
}
// A service that takes no cookie.
template <class R, class... A>
inline R SvcNoCookie(const void* call, size_t slot, A... args) {
  return CallService<R, A...>(Services(call), slot, args...);
}
// A function pointer of the information record (the record comes first).
template <class R, class... A>
inline R HostFn(const void* call, size_t field, A... args) {
  using F = R(WINAPI*)(void*, A...);
  F f = reinterpret_cast<F>(Get<DWORD>(HostInfo(call), field));
  return f(HostInfo(call), args...);
}

// The message module of a driver: the error variable and, right behind
// it, one module handle per language index (from 1). An index outside the
// array has no module: nothing is opened and nothing is shown.
class MessageModule {
 public:
  static constexpr int kLanguages = 16;
  explicit MessageModule(const char* name) : name_(name) {}

  // Code 0: the error variable becomes 0, the module of the call's
  // language is opened (its result ignored).
  void Open(const void* call);
  // Code 14.
  void Close(const void* call);
  LONG* Slot(WORD language);
  LONG Handle(WORD language);

  // Error message `number` with text in place of its parameter (cut to 255
  // characters; an empty text is none), shown also when the module did
  // not open; false when the language has no place in the table.
  bool Error(const void* call, WORD number, const std::string& text);
  bool Info(const void* call, WORD number, const std::string& text);

  LONG error = 0;

 private:
  const char* name_;
  LONG handles_[kLanguages] = {};
};

// Wide host texts to 8-bit (the host's code page) and back.
std::string Narrow(const WCHAR* text);
// The name of group's unit, as the host's service gives it (at most 255 characters).
std::string UnitName(const void* call, int group);
std::u16string Widen(const std::string& text);

// Reads an int16 / uint16 / byte field as an atomic shared with
// interrupt-time code.
template <class T>
inline std::atomic_ref<T> Shared(void* base, size_t offset) {
  return std::atomic_ref<T>(*reinterpret_cast<T*>(At(base, offset)));
}

}  // namespace drv
