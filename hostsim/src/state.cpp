// The host's state object, Reset, the platform handlers (message boxes,
// debug output), progress, break and silent mode, directories, instance
// handles, help, and small text helpers shared by the other parts.
#include "internal.h"

#include <winplat/hooks.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

namespace hostsim {

// Null until CreateState has run. The initialisation is constant, so the pointer can be used while
// other static objects are still being constructed.
std::atomic<State*> g_state{nullptr};

// The function-local static gives one object even if several threads arrive together. The release
// store makes the pointer visible only after the object behind it is complete.
State* CreateState() {
  static State* state = new State();  // never destroyed: plug-ins may call in during unload
  g_state.store(state, std::memory_order_release);
  return state;
}

// ---------------------------------------------------------------------------
// Text helpers

std::string AnsiToUtf8(const std::string& text) { return winplat::AnsiToUtf8(text); }
std::string Utf8ToAnsi(const std::string& text) { return winplat::Utf8ToAnsi(text); }

// Null gives an empty text; otherwise the text is read up to its terminating zero.
std::string WideToUtf8(const WCHAR* text) {
  if (text == nullptr) return {};
  return winplat::Utf16ToUtf8(std::u16string(text));
}

std::string WideToAnsi(const WCHAR* text) { return Utf8ToAnsi(WideToUtf8(text)); }

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which bytes above 127 are where char is signed.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// The shortest text that reads back as the same double, without regard to the locale: 0.1 stays
// 0.1. 64 bytes hold the longest such text, so the result code needs no check.
std::string FormatNumber(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string ProgramDirectory() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the text is built from the length it returns. On
  // failure the working directory takes the program's place.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return WorkingDirectory();
  return DirectoryOf(std::string(buffer, static_cast<size_t>(n)));
}

std::string WorkingDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return WithSlash(buffer);
}

// Either kind of slash at the end is accepted as it is. An empty name becomes "/", the root.
std::string WithSlash(std::string directory) {
  if (directory.empty() || (directory.back() != '/' && directory.back() != '\\')) directory += '/';
  return directory;
}

// The slash stays on the result, as with WithSlash: "/a/b.txt" gives "/a/". A bare file name lies
// in the working directory.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return WorkingDirectory();
  return path.substr(0, slash + 1);
}

// ---------------------------------------------------------------------------
// Reset and the platform handlers

namespace {

// The answer of a box for which no answer was queued. The mask strips icon and other flags from
// the type: MB_YESNO with MB_DEFBUTTON2 gives IDNO, without it IDYES.
int DefaultButton(UINT type) {
  bool second = (type & MB_DEFBUTTON2) != 0;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    case MB_ABORTRETRYIGNORE: return second ? IDRETRY : IDABORT;
    case MB_YESNOCANCEL: return second ? IDNO : IDYES;
    case MB_YESNO: return second ? IDNO : IDYES;
    case MB_RETRYCANCEL: return second ? IDCANCEL : IDRETRY;
    default: return IDOK;
  }
}

}  // namespace

void InstallPlatformHandlers() {
  winplat::SetMessageBoxHandler([](const winplat::MessageBoxRequest& request) {
    State& s = S();
    MessageBoxRecord record;
    record.text = request.text;
    record.caption = request.caption;
    record.type = request.type;
    record.silent = s.silent;
    // Queued answers are used up in the order they were pushed, one per box, and are not checked
    // against the buttons the box has. Silent mode is recorded but does not change the answer.
    if (!s.answers.empty()) {
      record.answer = s.answers.front();
      s.answers.pop_front();
    } else {
      record.answer = DefaultButton(request.type);
    }
    // Logged before the listener runs, so the listener finds this box in MessageBoxes(). It gets
    // the local record, which stays valid even if it clears the log.
    s.boxes.push_back(record);
    if (s.boxListener) s.boxListener(record);
    return record.answer;
  });
  winplat::SetDebugOutputHandler([](const std::string& text) { S().debug.push_back(text); });
}

// Listeners and instance handles are left as they are; logs, queued answers, settings and the
// store go back to the start state.
void Reset() {
  State& s = S();
  ResetMessages();
  s.boxes.clear();
  s.answers.clear();
  s.debug.clear();
  s.progress = ProgressState{};
  s.breakFlag = false;
  s.breakAfter = 0;
  s.breakPolls = 0;
  s.silent = false;
  s.hostVariables.clear();
  s.pinnedVariables.clear();
  // Written to the map directly and not through SetHostVariable, which would pin them:
  // SetHostVariableDefault can still replace these two.
  s.hostVariables["KELFILEDRIVER"] = "";
  s.hostVariables["DATADRVUSER"] = WorkingDirectory();
  s.directories.clear();
  s.dynamicVariables.clear();
  s.help.clear();
  s.helpAnswer = 1;
  ResetStore();
  InstallPlatformHandlers();
}

namespace {
// The start state, with the handlers installed, as soon as the library is
// loaded: a plug-in's boxes reach the log even before the first Reset().
struct Startup {
  Startup() { Reset(); }
} startup;
}  // namespace

const std::vector<MessageBoxRecord>& MessageBoxes() { return S().boxes; }
void PushMessageBoxAnswer(int answer) { S().answers.push_back(answer); }
void SetMessageBoxListener(std::function<void(const MessageBoxRecord&)> listener) {
  S().boxListener = std::move(listener);
}
const std::vector<std::string>& DebugOutput() { return S().debug; }

// ---------------------------------------------------------------------------
// Progress, break, silent

const ProgressState& Progress() { return S().progress; }
void SetProgressListener(std::function<void(ProgressEvent, LONG)> listener) {
  S().progressListener = std::move(listener);
}
void SetBreak(bool on) { S().breakFlag = on; }
// 0 or less turns the counted break off. Polls made so far are forgotten, so after
// SetBreakAfter(3) the next two polls go on and the third is told to break.
void SetBreakAfter(int polls) {
  S().breakAfter = polls < 0 ? 0 : polls;
  S().breakPolls = 0;
}
int BreakPolls() { return S().breakPolls; }
// Follows the conditions of BreakGet without counting a poll. A set flag is not enough by itself:
// a plug-in must have polled at least once.
bool BreakAnswered() {
  const State& s = S();
  return (s.breakFlag && s.breakPolls > 0) || (s.breakAfter > 0 && s.breakPolls >= s.breakAfter);
}
void SetSilentMode(bool on) { S().silent = on; }
bool SilentMode() { return S().silent; }

// ---------------------------------------------------------------------------
// Host variables, directories

void SetHostVariable(const std::string& name, const std::string& value) {
  // Keys are kept in upper case, so names match without regard to case. The pin keeps later
  // defaults from replacing the value until Reset.
  S().hostVariables[Upper(name)] = value;
  S().pinnedVariables.insert(Upper(name));
}

void SetHostVariableDefault(const std::string& name, const std::string& value) {
  if (S().pinnedVariables.count(Upper(name)) == 0) S().hostVariables[Upper(name)] = value;
}

// A variable set to an empty text is different from one not set, which gives nullopt.
std::optional<std::string> HostVariable(const std::string& name) {
  auto it = S().hostVariables.find(Upper(name));
  if (it == S().hostVariables.end()) return std::nullopt;
  return it->second;
}

void SetDirectory(LONG kind, const std::string& directory) { S().directories[kind] = WithSlash(directory); }

// A directory set for this kind wins; without one, kind 0 is the program's directory and other
// kinds are the working directory.
std::string Directory(LONG kind) {
  auto it = S().directories.find(kind);
  if (it != S().directories.end()) return it->second;
  return kind == 0 ? ProgramDirectory() : WorkingDirectory();
}

// ---------------------------------------------------------------------------
// Instance handles

HANDLE InstanceHandle(HMODULE module) {
  // A handle set for the module wins. Otherwise a token is made on first use and kept, so a module
  // gets the same pointer each time; the token lives behind a unique_ptr and does not move when
  // others are added.
  State& s = S();
  auto it = s.instances.find(module);
  if (it != s.instances.end()) return it->second;
  auto& token = s.tokens[module];
  if (!token) token = std::make_unique<HostToken>(HostToken{module});
  return token.get();
}

void SetInstanceHandle(HMODULE module, HANDLE instance) { S().instances[module] = instance; }

// Removes only the handle that was set. The module's token stays, and InstanceHandle answers with
// it again.
void ForgetInstanceHandle(HMODULE module) { S().instances.erase(module); }

const std::vector<HelpRequest>& HelpRequests() { return S().help; }
void SetHelpAnswer(LONG answer) { S().helpAnswer = answer; }

namespace impl {

HANDLE InstanceGet(HINSTANCE module) { return InstanceHandle(module); }

BOOL BreakGet() {
  State& s = S();
  // Counted before the test, so that a break after 1 poll is answered at the first one.
  ++s.breakPolls;
  if (s.breakFlag) return TRUE;
  return s.breakAfter > 0 && s.breakPolls >= s.breakAfter ? TRUE : FALSE;
}

void ProgressStart() {
  State& s = S();
  ++s.progress.starts;
  s.progress.open = true;
  if (s.progressListener) s.progressListener(ProgressEvent::Start, 0);
}

// A value sent while no progress is open is still logged and passed on, and counted besides. The
// state is up to date before the listener is called.
void ProgressSet(LONG percent) {
  State& s = S();
  s.progress.values.push_back(percent);
  if (!s.progress.open) ++s.progress.setsWhileClosed;
  if (s.progressListener) s.progressListener(ProgressEvent::Set, percent);
}

void ProgressEnd() {
  State& s = S();
  ++s.progress.ends;
  s.progress.open = false;
  if (s.progressListener) s.progressListener(ProgressEvent::End, 0);
}

BOOL SilentModeGet() { return S().silent ? TRUE : FALSE; }

// The text goes out in the ANSI code page and is copied with the caller's buffer size as its
// bound.
void DirectoryGet(char* buffer, LONG size, LONG kind) {
  CopyBounded(Utf8ToAnsi(Directory(kind)), buffer, size);
}

LONG HelpShow(const char* library, const char* topic, LONG context) {
  HelpRequest request;
  request.library = library;
  request.topic = topic != nullptr ? AnsiToUtf8(topic) : std::string();
  request.context = context;
  S().help.push_back(request);
  return S().helpAnswer;
}

// The address of a static serves as the handle: not null and the same on each call, but no window
// stands behind it.
HWND MainWindow() {
  static int window;
  return reinterpret_cast<HWND>(&window);
}

}  // namespace impl
}  // namespace hostsim
