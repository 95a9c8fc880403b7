// hostmsg: message modules opened from text files, the message log, text
// reads.
#include "internal.h"

#include <winplat/hooks.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace hostsim {

// Opens message modules from text files, shows and logs messages and reads single texts, all on
// the shared State. A module is opened by name: announced files are tried first, then the default
// file name, and the loaded texts are stored under a new handle. Callers add a group number to
// that handle, and SplitHandle takes the two apart again for showing and reading. Closing a module
// drops its texts but keeps its name for later messages. A reset clears messages, modules and
// announcements and restarts the handles, while the listener and the added text directories stay.
void ResetMessages() {
  State& s = S();
  s.messages.clear();
  s.language = 1;
  s.announced.clear();
  s.modules.clear();
  s.closedModules.clear();
  s.nextHandle = kMsgrHandleStep;
  s.textProblems.clear();
}

const std::vector<Message>& Messages() { return S().messages; }
void ClearMessages() { S().messages.clear(); }
void SetMessageListener(std::function<void(const Message&)> listener) { S().messageListener = std::move(listener); }
void SetLanguage(WORD language) { S().language = language; }

void AddTextDirectory(const std::string& directory) {
  auto& dirs = S().textDirectories;
  std::string d = WithSlash(directory);
  if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
}

// The order is the search order: program folder, plug-in folders, then added text folders. Of
// equal entries the first keeps its place.
std::vector<std::string> TextDirectories() {
  std::vector<std::string> dirs{ProgramDirectory()};
  for (const auto& d : S().pluginDirectories) dirs.push_back(d);
  for (const auto& d : S().textDirectories) dirs.push_back(d);
  std::vector<std::string> unique;
  for (const auto& d : dirs) {
    if (std::find(unique.begin(), unique.end(), d) == unique.end()) unique.push_back(d);
  }
  return unique;
}

std::vector<std::string> OpenMessageModules() {
  std::vector<std::string> names;
  for (const auto& [handle, module] : S().modules) names.push_back(module.name);
  return names;
}

const std::vector<std::string>& TextFileProblems() { return S().textProblems; }

// A file in a folder by name, the exact name first, else the only entry
// whose name matches without regard to case. Empty when there is none.
std::string FindInDirectory(const std::string& directory, const std::string& name) {
  std::string dir = WithSlash(directory);
  struct stat st;
  // stat follows links, so a link to a regular file counts as well, while a folder of that name
  // does not.
  if (stat((dir + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return dir + name;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  int matches = 0;
  while (dirent* e = readdir(d)) {
    if (EqualNoCase(e->d_name, name)) {
      std::string candidate = dir + e->d_name;
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        found = candidate;
        ++matches;
      }
    }
  }
  closedir(d);
  // Two entries that differ only in case, such as "A.TXT" and "a.txt" for the name "A.txt", count
  // as no match, because the order of readdir would otherwise decide.
  return matches == 1 ? found : std::string();
}

namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FindTextFile(const std::string& name) {
  // A name with a folder or drive part is resolved as it stands, and the text directories are not
  // searched for it.
  if (name.find_first_of("/\\:") != std::string::npos) {
    std::string resolved = winplat::ResolvePath(name.c_str());
    struct stat st;
    if (stat(resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return resolved;
    return {};
  }
  for (const auto& dir : TextDirectories()) {
    std::string path = FindInDirectory(dir, name);
    if (!path.empty()) return path;
  }
  return {};
}

std::string ModuleTextFile(const std::string& module) {
  for (const auto& announced : S().announced) {
    // The first announcement whose base name matches and whose file exists wins. One whose file
    // cannot be found is passed over, so a later one or the default name still has a chance.
    if (EqualNoCase(BaseName(announced), module)) {
      std::string path = FindTextFile(announced);
      if (!path.empty()) return path;
    }
  }
  return FindTextFile(module + ".ATD");
}

void SplitHandle(LONG moduleGroup, LONG* handle, LONG* group) {
  // A negative value would leave a negative remainder. It is given handle 0 instead, which no
  // module has, since handles start at one step.
  if (moduleGroup < 0) {
    *handle = 0;
    *group = moduleGroup;
    return;
  }
  *group = moduleGroup % kMsgrHandleStep;
  *handle = moduleGroup - *group;
}

const OpenModule* ModuleOf(LONG handle) {
  auto it = S().modules.find(handle);
  return it == S().modules.end() ? nullptr : &it->second;
}

std::string ModuleName(LONG handle) {
  // Open modules come first, then the names kept at closing; an unknown handle gives an empty
  // name.
  if (const OpenModule* m = ModuleOf(handle)) return m->name;
  auto it = S().closedModules.find(handle);
  return it == S().closedModules.end() ? std::string() : it->second;
}

std::string InsertParameter(const std::string& text, const std::string& parameter, bool hasParameter) {
  // Only the first %s is replaced: "File %s missing" with "a.txt" gives "File a.txt missing". Text
  // without the mark gets the parameter appended, as in "Failed: a.txt".
  size_t at = text.find("%s");
  if (at != std::string::npos) {
    return text.substr(0, at) + (hasParameter ? parameter : std::string()) + text.substr(at + 2);
  }
  if (hasParameter && !parameter.empty()) return text + ": " + parameter;
  return text;
}

}  // namespace

namespace impl {

WORD MsgrGet() { return S().language; }

SHORT MsgrTextFileAnnounce(const char* file) {
  if (file == nullptr || *file == '\0') return 1;
  std::string name = AnsiToUtf8(file);
  // The name is kept even if the file is not found now, as a folder added later may hold it when
  // the module is opened. The result tells only whether it can be found at this moment.
  S().announced.push_back(name);
  return FindTextFile(name).empty() ? 1 : 0;
}

// Returns 0 and a handle on success, 1 for bad arguments, 2 when no text file is found and 3 when
// it cannot be loaded. In the failing cases a given handle is left at 0.
SHORT MsgrNewMsgFileInit(WORD language, const char* module, LONG* handle) {
  if (handle == nullptr) return 1;
  *handle = 0;
  if (language == 0 || module == nullptr || *module == '\0') return 1;
  std::string name = AnsiToUtf8(module);
  std::string path = ModuleTextFile(name);
  if (path.empty()) return 2;
  OpenModule open;
  open.name = name;
  open.file = path;
  std::string error;
  if (!LoadTextFile(path, &open.text, &error)) return 3;
  // Problems inside the file are recorded but do not stop the module from opening.
  for (const auto& problem : open.text.problems) {
    std::string line = path + ": " + problem;
    S().textProblems.push_back(line);
    S().debug.push_back("hostmsg: " + line);
  }
  State& s = S();
  LONG h = s.nextHandle;
  // A whole step is reserved for each module, so that handle plus group stays distinct for groups
  // below the step. Closing does not give a handle back.
  s.nextHandle += kMsgrHandleStep;
  s.modules[h] = std::move(open);
  *handle = h;
  return 0;
}

SHORT MsgrMsgFileDeInit(WORD, LONG* handle) {
  if (handle == nullptr) return 1;
  State& s = S();
  auto it = s.modules.find(*handle);
  if (it == s.modules.end()) return 1;
  // The name must be copied before the erase, which destroys the module that holds it.
  s.closedModules[*handle] = it->second.name;
  s.modules.erase(it);
  *handle = 0;
  return 0;
}

SHORT MsgrShow(MessageKind kind, WORD, LONG moduleGroup, WORD number, const std::string& parameterUtf8,
               bool hasParameter) {
  LONG handle, group;
  SplitHandle(moduleGroup, &handle, &group);
  Message message;
  message.kind = kind;
  message.module = ModuleName(handle);
  message.group = group;
  message.number = number;
  message.parameter = hasParameter ? parameterUtf8 : std::string();
  const OpenModule* module = ModuleOf(handle);
  // A closed module has no texts any more, so its messages take the fallback below, which still
  // shows the module's name and the number.
  const TextEntry* entry = module != nullptr ? module->text.Find(group, number) : nullptr;
  if (entry != nullptr) {
    // The entry is in the ANSI code page and the parameter already in UTF-8, so the entry is
    // converted before the two are joined.
    message.text = InsertParameter(AnsiToUtf8(entry->whole), message.parameter, hasParameter);
  } else {
    std::string unknown = (message.module.empty() ? std::string("module") : message.module) + " message " +
                          std::to_string(number);
    message.text = InsertParameter(unknown, message.parameter, hasParameter);
  }
  State& s = S();
  s.messages.push_back(message);
  // The listener gets the local message, not the stored one, so it may clear or extend the list
  // without losing what it was given.
  if (s.messageListener) s.messageListener(message);
  return 0;
}

void MsgrLog(const std::string& textUtf8) {
  Message message;
  message.kind = MessageKind::Log;
  message.text = textUtf8;
  message.parameter = textUtf8;
  State& s = S();
  s.messages.push_back(message);
  if (s.messageListener) s.messageListener(message);
}

SHORT MsgrTextRead(WORD, LONG moduleGroup, LONG entryNumber, LONG field, char* buffer, LONG size) {
  // Emptied first, so that every failing return below leaves an empty text instead of old content.
  CopyBounded(std::string(), buffer, size);
  LONG handle, group;
  SplitHandle(moduleGroup, &handle, &group);
  const OpenModule* module = ModuleOf(handle);
  if (module == nullptr) return 0;
  const TextEntry* entry = module->text.Find(group, entryNumber);
  if (entry == nullptr) return 0;
  // A negative field asks for the whole entry. Fields count from 0, and one past the last returns
  // 0 with the empty text.
  if (field < 0) {
    CopyBounded(entry->whole, buffer, size);
    return 1;
  }
  if (static_cast<size_t>(field) >= entry->fields.size()) return 0;
  CopyBounded(entry->fields[static_cast<size_t>(field)], buffer, size);
  return 1;
}

}  // namespace impl
}  // namespace hostsim
