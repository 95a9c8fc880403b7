// Child windows made by code, and the commands other libraries add to the
// text form of dialog scripts.

#include <map>
#include <mutex>

#include "wndmodel.h"

using namespace winmfc;

namespace {

// The lock guards the map, and both lookup and registration take it.
struct Commands {
  std::mutex lock;
  std::map<std::string, winplat::DialogScriptCommand> parsers;
};

// Created on first use, so a library may register its commands from a static initializer.
Commands& ScriptCommands() {
  static auto* commands = new Commands();
  return *commands;
}

}  // namespace

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext*) {
  if (m_hWnd != nullptr || pParentWnd == nullptr) return FALSE;
  Window* parent = FromHwnd(pParentWnd->m_hWnd);
  if (parent == nullptr) return FALSE;
  // The parent's list owns the new record, so it must be stored before its handle is used.
  parent->children.push_back(CreateWindowRecord(lpszClassName != nullptr ? lpszClassName : "", static_cast<int>(nID),
                                                lpszWindowName != nullptr ? lpszWindowName : "", dwStyle, rect,
                                                parent));
  Window* w = parent->children.back().get();
  if (!Attach(ToHwnd(w))) return FALSE;
  if (m_hModuleOwner == nullptr) m_hModuleOwner = pParentWnd->m_hModuleOwner;
  // The object is attached before WM_CREATE goes out, so its own handler can receive the message.
  Send(w, WM_CREATE, 0, 0);
  return TRUE;
}

namespace winmfc {

bool FindDialogScriptCommand(const std::string& name, winplat::DialogScriptCommand* parser) {
  // The parser is copied out under the lock, so the caller can run it after the lock is released.
  std::lock_guard<std::mutex> guard(ScriptCommands().lock);
  auto it = ScriptCommands().parsers.find(name);
  if (it == ScriptCommands().parsers.end()) return false;
  *parser = it->second;
  return true;
}

}  // namespace winmfc

namespace winplat {

void RegisterDialogScriptCommand(const std::string& name, DialogScriptCommand parser) {
  std::lock_guard<std::mutex> guard(ScriptCommands().lock);
  // A second registration under the same name replaces the first.
  ScriptCommands().parsers[name] = std::move(parser);
}

}  // namespace winplat
