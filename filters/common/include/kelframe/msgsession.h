// The message module of one load, export or dialog of a filter: opened in
// the host's current language, its error messages shown with a text (as a
// rule the file's name) in place of the parameter, closed when the session
// ends.
#pragma once

#include <windows.h>

#include <string>

namespace kelframe {

// Opens the module into *handle; true when it is open (the host answered 0
// and gave a handle). A module not opened leaves *handle 0.
bool MessageModuleOpen(WORD language, const char* module, LONG* handle);
// Closes the module of *handle when one is open; *handle becomes 0.
void MessageModuleClose(WORD language, LONG* handle);

// How an error message's text reaches the host: as UTF-16 (the filters'
// interface), or in 8 bits, cut to 255 characters (the single-entry
// drivers' interface), where an empty text counts as none.
enum class MessageText { Wide, Narrow };
// Error message `number` of moduleGroup (a module handle plus a group) with
// text (8-bit, the host's code page) in place of its parameter; nullptr
// shows the message without one.
void MessageModuleError(WORD language, LONG moduleGroup, WORD number, const char* text,
                        MessageText form = MessageText::Wide);

class MessageSession {
 public:
  // module: the module's name; errorGroup: the group of its error messages.
  MessageSession(const char* module, LONG errorGroup);
  ~MessageSession() { Close(); }
  MessageSession(const MessageSession&) = delete;
  MessageSession& operator=(const MessageSession&) = delete;

  bool IsOpen() const { return m_handle != 0; }
  WORD Language() const { return m_language; }
  // The module handle (0 when not open); handle + group selects a group.
  LONG Handle() const { return m_handle; }

  // Error message `number` with text (8-bit, the host's code page) in place
  // of its parameter; nullptr shows the message without one. Nothing is
  // shown when the module is not open.
  void Error(WORD number, const char* text) const;
  void Error(WORD number, const std::string& text) const { Error(number, text.c_str()); }
  // Field `field` (-1: the whole entry) of entry `number` of group, at most
  // 1023 characters; empty when the module has none.
  std::string Text(LONG group, LONG number, LONG field = -1) const;

  void Close() { MessageModuleClose(m_language, &m_handle); }

 private:
  WORD m_language;
  LONG m_errorGroup;
  LONG m_handle = 0;
};

}  // namespace kelframe
