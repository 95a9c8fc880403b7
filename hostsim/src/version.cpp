// hostplug KelVersionInfoGet: the version block of a plug-in file, read from
// the ".winver" section of the ELF library (KEY NUL VALUE NUL pairs ended by
// an empty key), as a Windows host reads a library's VERSIONINFO resource.
#include "internal.h"

#include <host/hostplug.h>
#include <winplat/hooks.h>
#include <winplat/kernelhooks.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hostsim {

namespace {

// stat follows symbolic links, so a link to a regular file counts, while a folder does not.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool ReadVersionBlock(const std::string& file, std::map<std::string, std::string>* entries, std::string* error) {
  return winplat::ReadVersionBlock(file, entries, error);
}

void AddPluginDirectory(const std::string& directory) {
  auto& dirs = S().pluginDirectories;
  std::string d = WithSlash(directory);
  // The form with the slash is compared, and a folder already listed keeps its place. The order of
  // adding is the order of the search.
  if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
}

std::string FindPluginFile(const std::string& name) {
  if (name.empty()) return {};
  // A path that leads to no file is not the end: the search goes on below, finally with its base
  // name alone.
  if (name.find_first_of("/\\") != std::string::npos) {
    std::string resolved = winplat::ResolvePath(name.c_str());
    if (IsFile(resolved)) return resolved;
  }
  // A library that is already loaded wins over files in the search folders.
  if (HMODULE module = GetModuleHandleA(name.c_str())) {
    char path[4096];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    // A result equal to the buffer size means the path was cut, so it is not used.
    if (n > 0 && n < sizeof path) return std::string(path, n);
  }
  // The colon covers a drive without a slash: "C:mod.dll" gives "mod.dll".
  size_t slash = name.find_last_of("/\\:");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::vector<std::string> candidates{base};
  if (base.size() > 4 && EqualNoCase(base.substr(base.size() - 4), ".DLL")) {
    // "FOO.DLL" is looked for as "FOO.so" first, then under its own name.
    candidates.insert(candidates.begin(), base.substr(0, base.size() - 4) + ".so");
  }
  // This is a copy, so the folders added here do not enter the shared list. Plug-in folders come
  // first, then the program's folder, then the text folders.
  std::vector<std::string> dirs = S().pluginDirectories;
  dirs.push_back(ProgramDirectory());
  for (const auto& d : S().textDirectories) dirs.push_back(d);
  // The folder outranks the spelling: both candidates are tried in one folder before the next
  // folder is looked at.
  for (const auto& dir : dirs) {
    for (const auto& candidate : candidates) {
      std::string path = FindInDirectory(dir, candidate);
      if (!path.empty()) return path;
    }
  }
  return {};
}

namespace impl {

// The buffers, the keys and kKelVersionBufferSizes share one index, so a change of order in one
// has to be made in all three.
void VersionInfoGet(const char* file, char* const buffers[12]) {
  static const char* const keys[12] = {"CompanyName",     "Comments",       "FileVersion",  "InternalName",
                                       "LegalCopyright",  "LegalTrademarks", "ProductVersion", "OriginalFilename",
                                       "ProductName",     "FileDescription", "PrivateBuild", "SpecialBuild"};
  if (file == nullptr) return;
  std::string path = FindPluginFile(AnsiToUtf8(file));
  if (path.empty()) {
    // The function returns nothing, so a failure shows only in the debug list and the caller's
    // buffers stay as they were.
    S().debug.push_back(std::string("hostplug: no file for version block of ") + file);
    return;
  }
  std::map<std::string, std::string> entries;
  std::string error;
  if (!ReadVersionBlock(path, &entries, &error)) {
    S().debug.push_back("hostplug: " + path + ": " + error);
    return;
  }
  for (int i = 0; i < 12; ++i) {
    auto it = entries.find(keys[i]);
    // A null buffer is passed over, and a buffer whose key the file lacks keeps its content; it is
    // not emptied.
    if (buffers[i] == nullptr || it == entries.end()) continue;
    CopyBounded(Utf8ToAnsi(it->second), buffers[i], kKelVersionBufferSizes[i]);
  }
}

}  // namespace impl
}  // namespace hostsim
