// Per-module state: application objects, resource handles, dialog templates
// and string resources, keyed by the module's instance handle; help calls;
// the headless screen and keyboard.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include <map>
#include <mutex>
#include <set>

#include <winplat/dialogproc.h>

#include "wndmodel.h"

namespace winmfc {
namespace {

// Deep copy of one registered template. The `className`, `text` and `caption` pointers in `view`
// point into the strings held beside it, so those strings must not change, grow or move once
// `view` is filled. Keeping the struct behind a unique_ptr holds its address fixed while the map
// around it changes.
struct StoredTemplate {
  std::string caption;
  std::vector<std::string> classNames;
  std::vector<std::string> texts;
  AfxDialogTemplate view;
};

// What is known of one module. `app` is not owned: the CWinApp constructor sets it and the
// destructor clears it. A null `resource` means that the module serves as its own resource handle.
// `path` and `baseName` are filled on demand by StateOf.
struct ModuleState {
  CWinApp* app = nullptr;
  HINSTANCE resource = nullptr;
  std::map<UINT, std::unique_ptr<StoredTemplate>> templates;
  std::map<UINT, std::string> strings;
  std::string baseName;  // the module's file name without folder and extension
  std::string path;
};

// All shared state of this code, guarded by the single `lock`; hold it for every access to the
// other fields.
struct Registry {
  std::recursive_mutex lock;
  std::map<HINSTANCE, ModuleState> modules;
  std::vector<winplat::HelpRequest> help;
  winplat::HelpHandler helpHandler;
  std::set<UINT> keysDown;
};

// Created on first use and never deleted, so it can be used by static CWinApp objects that are
// constructed before, or destroyed after, other statics.
Registry& Reg() {
  static auto* registry = new Registry();
  return *registry;
}

// Finds or creates the module's entry. It takes no lock itself, so the caller must hold it. The
// reference stays good while other modules are added, because std::map does not move its elements.
// As long as the path is empty, each call for a non-null module tries again to find it.
ModuleState& StateOf(HINSTANCE module) {
  ModuleState& state = Reg().modules[module];
  if (state.path.empty() && module != nullptr) {
    char path[MAX_PATH * 4] = {0};
    Dl_info info;
    // AfxModuleInstance uses the load address as the handle, so dladdr can map a handle straight
    // back to its file.
    if (dladdr(module, &info) != 0 && info.dli_fname != nullptr) {
      state.path = info.dli_fname;
    }
    if (state.path.empty()) {
      // Second attempt, for a handle dladdr cannot name. A length equal to the buffer size would
      // mean a cut path, so it is not accepted.
      DWORD n = GetModuleFileNameA(module, path, sizeof path);
      if (n > 0 && n < sizeof path) state.path = path;
    }
    std::string base = state.path;
    // For "/opt/app/tool.v2.so" the folder goes first, leaving "tool.v2.so", then the last
    // extension, leaving "tool.v2". A name whose only dot comes first, such as ".tool", is kept
    // whole.
    size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    state.baseName = base;
  }
  return state;
}

}  // namespace

// Looks up with `find` instead of StateOf, so asking about an unknown module adds no entry. The
// pointer outlives the lock, but registering the same id for this module again destroys the
// template it points to.
const AfxDialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id) {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  auto m = Reg().modules.find(module);
  if (m == Reg().modules.end()) return nullptr;
  auto t = m->second.templates.find(id);
  return t == m->second.templates.end() ? nullptr : &t->second->view;
}

// Null means not registered; a registered empty text gives a pointer to an empty string. The
// pointer leads into the registry, so registering the id again changes the text seen through it.
const std::string* FindStringResource(HINSTANCE module, UINT id) {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  auto m = Reg().modules.find(module);
  if (m == Reg().modules.end()) return nullptr;
  auto s = m->second.strings.find(id);
  return s == m->second.strings.end() ? nullptr : &s->second;
}

// The keys form a set, not a count: pressing twice and releasing once leaves the key up.
void SetKeyDown(UINT vk, bool down) {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  if (down) {
    Reg().keysDown.insert(vk);
  } else {
    Reg().keysDown.erase(vk);
  }
}

// An unknown module, or one without a resource handle of its own, is returned unchanged.
HINSTANCE ResourceOf(HINSTANCE module) {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  auto m = Reg().modules.find(module);
  if (m != Reg().modules.end() && m->second.resource != nullptr) return m->second.resource;
  return module;
}

CWinApp* AppOfModule(HINSTANCE module) {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  auto m = Reg().modules.find(module);
  return m == Reg().modules.end() ? nullptr : m->second.app;
}

namespace {

// Records the help call and hands it to the handler; false (after the
// class library's notice) when help did not start.
bool RunHelp(HINSTANCE module, const std::string& helpFile, DWORD_PTR data, UINT command) {
  winplat::HelpRequest request;
  request.helpFile = helpFile;
  request.data = data;
  request.command = command;
  // The handler is copied under the lock and called after it is released, so a slow handler, or
  // one on another thread's path, does not block the registry.
  winplat::HelpHandler handler;
  {
    std::lock_guard<std::recursive_mutex> guard(Reg().lock);
    // Recorded before the handler runs, so a request whose launch fails is still listed by
    // HelpRequests.
    Reg().help.push_back(request);
    handler = Reg().helpHandler;
  }
  // Without a handler, help counts as started and no notice appears.
  bool started = handler ? handler(request) : true;
  if (!started) ModuleMessageBox(module, nullptr, "Failed to launch help.", MB_OK | MB_ICONEXCLAMATION);
  return started;
}

}  // namespace

// Builds the help file name from the module's own path: "/opt/app/tool.so" gives
// "/opt/app/tool.HLP". A module with no known path passes an empty name.
void RecordHelp(HINSTANCE module, DWORD_PTR data, UINT command) {
  std::string path;
  {
    std::lock_guard<std::recursive_mutex> guard(Reg().lock);
    path = StateOf(module).path;
  }
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  // The dot must follow the last slash; otherwise "/opt/v1.2/tool" would be cut inside the folder
  // name, to "/opt/v1".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  RunHelp(module, path.empty() ? std::string() : path + ".HLP", data, command);
}

// Shows the box under the module's name and logs it with the answer. The caption is copied so that
// the lock can be released before MessageBoxA runs.
int ModuleMessageBox(HINSTANCE module, Window* owner, const char* text, UINT type) {
  std::string caption;
  {
    std::lock_guard<std::recursive_mutex> guard(Reg().lock);
    ModuleState& state = StateOf(module);
    // The application's name comes first; the module's base name stands in when there is no
    // application or its name is null.
    caption = state.app != nullptr && state.app->m_pszAppName != nullptr ? state.app->m_pszAppName : state.baseName;
  }
  const char* body = text != nullptr ? text : "";
  int answer = MessageBoxA(owner != nullptr ? ToHwnd(owner) : nullptr, body, caption.c_str(), type);
  RecordNotice(owner, body, caption, type, answer);
  return answer;
}

}  // namespace winmfc

using namespace winmfc;

// Turns any address inside a loaded module, such as that of a function or static object, into the
// module's load address, the key used throughout the registry. Null or an address outside every
// module gives null.
HINSTANCE AfxModuleInstance(const void* moduleAddress) {
  Dl_info info;
  if (moduleAddress == nullptr || dladdr(moduleAddress, &info) == 0) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

HINSTANCE AfxModuleResourceHandle(const void* moduleAddress) {
  HINSTANCE module = AfxModuleInstance(moduleAddress);
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  auto m = Reg().modules.find(module);
  if (m != Reg().modules.end() && m->second.resource != nullptr) return m->second.resource;
  return module;
}

// Passing a null resource handle brings back the default, where the module itself is the resource
// handle.
void AfxModuleSetResourceHandle(const void* moduleAddress, HINSTANCE hInstResource) {
  HINSTANCE module = AfxModuleInstance(moduleAddress);
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  StateOf(module).resource = hInstResource;
}

CWinApp* AfxModuleApp(const void* moduleAddress) {
  HINSTANCE module = AfxModuleInstance(moduleAddress);
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  auto m = Reg().modules.find(module);
  return m == Reg().modules.end() ? nullptr : m->second.app;
}

// The result is not a copy. It points either to the application's name, and so depends on that
// object, or to the base name kept in the registry.
LPCTSTR AfxModuleAppName(const void* moduleAddress) {
  HINSTANCE module = AfxModuleInstance(moduleAddress);
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  ModuleState& state = StateOf(module);
  if (state.app != nullptr && state.app->m_pszAppName != nullptr) return state.app->m_pszAppName;
  return state.baseName.c_str();
}

int AfxModuleMessageBox(const void* moduleAddress, LPCTSTR lpszText, UINT nType, UINT) {
  return ModuleMessageBox(AfxModuleInstance(moduleAddress), nullptr, lpszText, nType);
}

// The lock covers only the lookup, so InitInstance and ExitInstance run without it. A module with
// no application reports success; on attach the result of InitInstance is passed on, while on
// detach that of ExitInstance is dropped.
BOOL AfxModuleEntry(HINSTANCE hInstance, DWORD dwReason) {
  CWinApp* app = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(Reg().lock);
    auto m = Reg().modules.find(hInstance);
    if (m != Reg().modules.end()) app = m->second.app;
  }
  if (app == nullptr) return TRUE;
  if (dwReason == DLL_PROCESS_ATTACH) return app->InitInstance();
  if (dwReason == DLL_PROCESS_DETACH) app->ExitInstance();
  return TRUE;
}

void AfxRegisterDialogTemplate(HINSTANCE hInstance, UINT nIDTemplate, const AfxDialogTemplate& dialogTemplate) {
  auto stored = std::make_unique<StoredTemplate>();
  stored->caption = dialogTemplate.caption != nullptr ? dialogTemplate.caption : "";
  stored->classNames.reserve(dialogTemplate.items.size());
  stored->texts.reserve(dialogTemplate.items.size());
  for (const AfxDialogItem& item : dialogTemplate.items) {
    stored->classNames.emplace_back(item.className != nullptr ? item.className : "");
    stored->texts.emplace_back(item.text != nullptr ? item.text : "");
  }
  // This copies the numbers but also the caller's string pointers, so each pointer is redirected
  // to the owned strings below. That happens only after both vectors are complete, since growing
  // them could move the strings.
  stored->view = dialogTemplate;
  stored->view.caption = stored->caption.c_str();
  for (size_t i = 0; i < stored->view.items.size(); ++i) {
    stored->view.items[i].className = stored->classNames[i].c_str();
    stored->view.items[i].text = stored->texts[i].c_str();
  }
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  // Moving the unique_ptr leaves the template itself in place, so the pointers inside `view` stay
  // valid. An earlier template with this id is destroyed.
  StateOf(hInstance).templates[nIDTemplate] = std::move(stored);
}

void AfxRegisterStringResource(HINSTANCE hInstance, UINT nID, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  StateOf(hInstance).strings[nID] = text != nullptr ? text : "";
}

// On failure the string keeps its former text.
BOOL CString::LoadString(HINSTANCE instance, UINT id) {
  const std::string* text = FindStringResource(instance, id);
  if (text == nullptr) return FALSE;
  m_text = *text;
  return TRUE;
}

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  // This also keeps `cchBufferMax - 1` below from going negative and turning into a huge size_t.
  if (lpBuffer == nullptr || cchBufferMax <= 0) return 0;
  const std::string* text = FindStringResource(hInstance, uID);
  if (text == nullptr) {
    lpBuffer[0] = '\0';
    return 0;
  }
  // One place is kept for the terminator: "Hello" with a buffer of 4 copies "Hel", ends it at
  // index 3 and returns 3.
  size_t n = std::min(text->size(), static_cast<size_t>(cchBufferMax - 1));
  memcpy(lpBuffer, text->data(), n);
  lpBuffer[n] = '\0';
  return static_cast<int>(n);
}

// Fixed measures of a screen that does not exist; an index not listed gives 0.
extern "C" int WINAPI GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN:
      return 1280;
    case SM_CYSCREEN:
      return 1024;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 23;
    default:
      return 0;
  }
}

extern "C" SHORT WINAPI GetKeyState(int nVirtKey) {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  const auto& down = Reg().keysDown;
  bool held = down.count(static_cast<UINT>(nVirtKey)) != 0;
  // The general control key also counts as held when only its left or right form was recorded. The
  // reverse does not hold.
  if (nVirtKey == VK_CONTROL) held = held || down.count(VK_LCONTROL) || down.count(VK_RCONTROL);
  // The top bit makes the SHORT negative, so callers may test either the sign or the 0x8000 bit.
  return held ? static_cast<SHORT>(0x8000) : 0;
}

// ---------------------------------------------------------------------------
// The application object

CWinApp::CWinApp(LPCTSTR lpszAppName, const void* moduleAddress)
    : m_hInstance(AfxModuleInstance(moduleAddress)),
      m_pszAppName(nullptr),
      m_pszHelpFilePath(nullptr),
      m_pszExeName(nullptr),
      m_pMainWnd(nullptr) {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  ModuleState& state = StateOf(m_hInstance);
  // A later application object for the same module takes the place of an earlier one.
  state.app = this;
  m_exeName = state.baseName;
  m_appName = lpszAppName != nullptr ? std::string(lpszAppName) : m_exeName;
  m_helpPath = state.path;
  size_t slash = m_helpPath.find_last_of("/\\");
  size_t dot = m_helpPath.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) m_helpPath.resize(dot);
  m_helpPath += ".HLP";
  // The public pointers are taken last, because cutting or extending the strings above could move
  // their buffers.
  m_pszAppName = m_appName.c_str();
  m_pszExeName = m_exeName.c_str();
  m_pszHelpFilePath = m_helpPath.c_str();
}

CWinApp::~CWinApp() {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  auto m = Reg().modules.find(m_hInstance);
  // Clears the entry only if it still names this object, so a newer application stays registered.
  if (m != Reg().modules.end() && m->second.app == this) m->second.app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

// USER's help call: recorded and handed to the help handler like the class
// library's; FALSE when help did not start.
BOOL WINAPI WinHelpA(HWND, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  return RunHelp(nullptr, lpszHelp != nullptr ? lpszHelp : "", dwData, uCommand) ? TRUE : FALSE;
}

// Reads the public pointer at the time of the call, so a help path set after construction is used.
void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  RunHelp(m_hInstance, m_pszHelpFilePath != nullptr ? m_pszHelpFilePath : "", dwData, nCmd);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  // A distinct non-null handle per icon; nothing is drawn.
  return reinterpret_cast<HICON>(static_cast<UINT_PTR>(0x10000u + (nIDResource & 0xFFFFu)));
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
  if (IS_INTRESOURCE(lpszResourceName)) return LoadIcon(static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszResourceName)));
  // Every named icon shares this handle. Numbered icons end at 0x10000 + 0xFFFF = 0x1FFFF, so it
  // cannot equal one of theirs.
  return reinterpret_cast<HICON>(static_cast<UINT_PTR>(0x20000u));
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const { return LoadCursorA(nullptr, lpszCursorName); }
void CWinApp::BeginWaitCursor() {}
void CWinApp::EndWaitCursor() {}

AFX_MODULE_STATE* AfxGetStaticModuleState() {
  static AFX_MODULE_STATE state;
  return &state;
}
AFX_MODULE_STATE* AfxGetModuleState() { return AfxGetStaticModuleState(); }

CWaitCursor::CWaitCursor() {}
CWaitCursor::~CWaitCursor() {}
void CWaitCursor::Restore() {}

namespace winplat {

std::vector<HelpRequest> HelpRequests() {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  return Reg().help;
}

void ClearHelpRequests() {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  Reg().help.clear();
}

// An empty handler returns RunHelp to treating every request as started. A call already under way
// keeps the handler it copied.
void SetHelpHandler(HelpHandler handler) {
  std::lock_guard<std::recursive_mutex> guard(Reg().lock);
  Reg().helpHandler = std::move(handler);
}

}  // namespace winplat
