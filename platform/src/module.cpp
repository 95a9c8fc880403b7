// Modules: a module handle is the address at which the library is loaded.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "internal.h"
#include "winplat/exports.h"
#include "winplat/hooks.h"

using winplat::detail::DirectoryOf;

namespace {

struct ModuleInfo {
  uintptr_t base = 0;
  std::string path;  // "" for the program
  bool program = false;
};

struct PhdrSearch {
  std::vector<ModuleInfo> modules;
};

int CollectModule(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<PhdrSearch*>(data);
  uintptr_t lowest = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest) lowest = info->dlpi_phdr[i].p_vaddr;
  }
  if (lowest == UINTPTR_MAX) return 0;
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  ModuleInfo m;
  m.base = info->dlpi_addr + (lowest & ~(page - 1));
  m.program = search->modules.empty();  // the program comes first
  m.path = info->dlpi_name ? info->dlpi_name : "";
  search->modules.push_back(m);
  return 0;
}

// Every loaded object, the program first.
std::vector<ModuleInfo> LoadedModules() {
  PhdrSearch search;
  dl_iterate_phdr(CollectModule, &search);
  return search.modules;
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) == nullptr) return path;
  return buf;
}

bool FindModule(HMODULE h, ModuleInfo& out) {
  uintptr_t base = reinterpret_cast<uintptr_t>(h);
  for (const ModuleInfo& m : LoadedModules()) {
    if (m.base == base) {
      out = m;
      return true;
    }
  }
  return false;
}

uintptr_t ProgramBase() {
  std::vector<ModuleInfo> all = LoadedModules();
  return all.empty() ? 0 : all.front().base;
}

// The module containing an address, as its base.
uintptr_t BaseOf(const void* address) {
  Dl_info info;
  if (address == nullptr || dladdr(address, &info) == 0) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// "xyz.DLL" (any case) names "xyz.so"; a name without extension gets ".so",
// as Windows appends ".DLL".
std::string LibraryFileName(const std::string& name) {
  size_t sep = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  if (!hasExtension) return name + ".so";
  if (strcasecmp(name.c_str() + dot, ".dll") == 0) return name.substr(0, dot) + ".so";
  return name;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct LoadedLibrary {
  std::vector<void*> handles;  // one dlopen handle per LoadLibrary call
};

struct ModuleState {
  std::mutex lock;
  std::vector<std::string> extraDirectories;
  std::map<uintptr_t, LoadedLibrary> loaded;
  std::set<uintptr_t> failedAttach;
};

ModuleState& State() {
  static auto* state = new ModuleState();
  return *state;
}

// Why the last LoadLibrary of this thread failed, in the system loader's
// words; the caller decides whether anyone sees it.
std::string& LastLoadError() {
  thread_local std::string text;
  return text;
}

HMODULE LoadResolved(const std::string& windowsName, const void* caller) {
  if (windowsName.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string given = windowsName;
  for (char& c : given) {
    if (c == '\\') c = '/';
  }
  bool hasPath = given.find('/') != std::string::npos || (given.size() >= 2 && given[1] == ':');
  std::string file = LibraryFileName(given);

  std::vector<std::string> candidates;
  if (hasPath) {
    // A name with a path is looked for there only.
    candidates.push_back(winplat::detail::ResolveUtf8(file));
  } else {
    std::vector<std::string> folders;
    folders.push_back("");  // the name as given: the current folder
    folders.push_back(DirectoryOf(winplat::detail::ProgramPath()));
    {
      winplat::detail::RegionLock<std::mutex> guard(State().lock);
      for (const std::string& d : State().extraDirectories) folders.push_back(d);
    }
    Dl_info info;
    if (caller && dladdr(caller, &info) != 0 && info.dli_fname && info.dli_fname[0]) {
      folders.push_back(DirectoryOf(RealPath(info.dli_fname)));
    }
    for (const std::string& folder : folders) {
      candidates.push_back(winplat::detail::ResolveUtf8(folder.empty() ? file : folder + "/" + file));
    }
  }

  void* handle = nullptr;
  std::string error;
  bool foundFile = false;
  for (const std::string& c : candidates) {
    if (!IsFile(c)) continue;
    foundFile = true;
    // Absolute, so that the module's file name stays right when the
    // current folder changes.
    std::string path = RealPath(c);
    if (path.find('/') == std::string::npos) path = "./" + path;
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) break;
    const char* e = dlerror();
    error = e ? e : "";
  }
  if (handle == nullptr && !hasPath) {
    // Last, the system's own library search.
    handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && !foundFile) {
      const char* e = dlerror();
      error = e ? e : "";
    }
  }
  if (handle == nullptr) {
    LastLoadError() = foundFile ? error : std::string();
    SetLastError(foundFile && error.find("ELF") != std::string::npos ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  link_map* map = nullptr;
  uintptr_t base = 0;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) base = BaseOf(map->l_ld);
  if (base == 0) {
    dlclose(handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ModuleState& s = State();
  bool refused;
  {
    winplat::detail::RegionLock<std::mutex> guard(s.lock);
    refused = s.failedAttach.erase(base) > 0;
    if (!refused) s.loaded[base].handles.push_back(handle);
  }
  if (refused) {
    // Its DllMain refused the attach: unload it again, as Windows does.
    dlclose(handle);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  LastLoadError().clear();
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HMODULE>(base);
}

// Looks up a symbol that the module itself defines (not one of the
// libraries it uses).
void* OwnSymbol(const ModuleInfo& m, const char* name) {
  void* handle = m.program ? dlopen(nullptr, RTLD_LAZY) : dlopen(m.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  dlerror();
  void* sym = dlsym(handle, name);
  dlclose(handle);
  if (sym == nullptr || BaseOf(sym) != m.base) return nullptr;
  return sym;
}

// "_Name@8" -> "Name": the names a module-definition file gives the
// stdcall exports of a 32-bit library. "" when the name carries no size.
std::string Undecorated(const char* name) {
  std::string s = name;
  size_t at = s.rfind('@');
  if (at == std::string::npos || at + 1 == s.size() || at == 0) return {};
  for (size_t i = at + 1; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return {};
  }
  s.resize(at);
  if (s.size() > 1 && s[0] == '_') s.erase(0, 1);
  return s;
}

}  // namespace

extern "C" void WinplatDllAttachResult(HINSTANCE module, BOOL result) {
  if (result) return;
  ModuleState& s = State();
  winplat::detail::RegionLock<std::mutex> guard(s.lock);
  s.failedAttach.insert(reinterpret_cast<uintptr_t>(module));
}

extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadResolved(winplat::AnsiToUtf8(lpLibFileName), __builtin_return_address(0));
}

extern "C" HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
  if (lpLibFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadResolved(winplat::Utf16ToUtf8(lpLibFileName), __builtin_return_address(0));
}

extern "C" BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  ModuleState& s = State();
  void* handle = nullptr;
  {
    winplat::detail::RegionLock<std::mutex> guard(s.lock);
    auto it = s.loaded.find(reinterpret_cast<uintptr_t>(hLibModule));
    if (it == s.loaded.end() || it->second.handles.empty()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    handle = it->second.handles.back();
    it->second.handles.pop_back();
    if (it->second.handles.empty()) s.loaded.erase(it);
  }
  dlclose(handle);  // the module's DllMain sees the detach when the last reference goes
  return TRUE;
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  ModuleInfo m;
  if (hModule == nullptr) hModule = reinterpret_cast<HMODULE>(ProgramBase());
  if (!FindModule(hModule, m)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (lpProcName == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  std::string name;
  if (IS_INTRESOURCE(lpProcName)) {
    WORD ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpProcName));
    using TOrdinals = const WinExportOrdinal* (*)(void);
    auto ordinals = reinterpret_cast<TOrdinals>(OwnSymbol(m, "WinExportOrdinals"));
    const WinExportOrdinal* table = ordinals != nullptr ? ordinals() : nullptr;
    for (; table && ordinal != 0 && table->szName; ++table) {
      if (table->wOrdinal == ordinal) {
        name = table->szName;
        break;
      }
    }
    if (name.empty()) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
  } else {
    name = lpProcName;
  }
  void* sym = OwnSymbol(m, name.c_str());
  if (sym == nullptr) {
    std::string plain = Undecorated(name.c_str());
    if (!plain.empty()) sym = OwnSymbol(m, plain.c_str());
  }
  if (sym == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  ModuleInfo m;
  if (hModule == nullptr) hModule = reinterpret_cast<HMODULE>(ProgramBase());
  if (!FindModule(hModule, m)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string path = m.program ? winplat::detail::ProgramPath() : RealPath(m.path);
  std::string text = winplat::Utf8ToAnsi(path);
  if (lpFilename == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text.size() >= nSize) {
    // Cut to the buffer, terminated, as Windows does.
    memcpy(lpFilename, text.data(), nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  memcpy(lpFilename, text.c_str(), text.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(text.size());
}

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (lpModuleName == nullptr) return reinterpret_cast<HMODULE>(ProgramBase());
  std::string want = winplat::AnsiToUtf8(lpModuleName);
  for (char& c : want) {
    if (c == '\\') c = '/';
  }
  bool withPath = want.find('/') != std::string::npos;
  want = LibraryFileName(want);
  std::string wantResolved = withPath ? RealPath(winplat::detail::ResolveUtf8(want)) : std::string();
  for (const ModuleInfo& m : LoadedModules()) {
    if (m.program || m.path.empty()) continue;
    bool same = withPath ? strcasecmp(RealPath(m.path).c_str(), wantResolved.c_str()) == 0
                         : strcasecmp(BaseName(m.path).c_str(), want.c_str()) == 0;
    if (same) return reinterpret_cast<HMODULE>(m.base);
  }
  // The program by its own file name.
  std::string program = winplat::detail::ProgramPath();
  if (!withPath && (strcasecmp(BaseName(program).c_str(), want.c_str()) == 0 ||
                    strcasecmp((BaseName(program) + ".so").c_str(), want.c_str()) == 0)) {
    return reinterpret_cast<HMODULE>(ProgramBase());
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

namespace winplat {

std::string LastLoadLibraryError() { return LastLoadError(); }

void AddLibraryDirectory(const std::string& directory) {
  winplat::detail::RegionLock<std::mutex> guard(State().lock);
  State().extraDirectories.push_back(directory);
}

}  // namespace winplat
