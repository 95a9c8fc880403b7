// The plug-in loader: start-up sequence, file functions, variables,
// commands. Every record handed to a plug-in is allocated on its own with
// exactly its size, so that a plug-in writing past a record shows under the
// address sanitizer.
#include <hostsim/loader.h>

#include "internal.h"

#include <winplat/hooks.h>

#include <cstring>
#include <utility>

namespace hostsim {

namespace {

// Loads a plug-in library, runs its start-up dialogue and keeps what it announces as a list of
// items, through which files, variables and commands are later reached. Plugin::Load must come
// first: it fetches the callback, sends eKelSTARTUP, then asks for the library record and for each
// item. The other methods look an item up by name, find its export in the same module and call it
// with a typed pointer from ProcAs. The destructor sends eKelEXIT before it frees the library.
// Failed loads return null with a text, while later refusals throw HostError.
template <class Fn>
Fn ProcAs(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

// A record field filled to its last byte has no terminating zero, so the search for one stops at
// N.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Builds a function type with one LONG_PTR parameter for each index and passes a[0], a[1] and so
// on. Nothing checks the vector here: the caller must pick a count equal to a.size(), as
// CallExportArgs does.
template <size_t... I>
LONG CallWith(FARPROC proc, const std::vector<LONG_PTR>& a, std::index_sequence<I...>) {
  using Fn = LONG(WINAPI*)(decltype((void)I, LONG_PTR())...);
  return ProcAs<Fn>(proc)(a[I]...);
}

template <size_t N>
LONG CallN(FARPROC proc, const std::vector<LONG_PTR>& a) {
  return CallWith(proc, a, std::make_index_sequence<N>());
}

// Cuts folder and last extension so that library names compare across systems: "C:\plug\abc.dll"
// and "/plug/abc.so" both give "abc". Only the last dot counts, so "a.b.dll" gives "a.b".
std::string BaseNameNoExt(const std::string& path) {
  size_t slash = path.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Why a library did not load, in words, with the Windows error number.
std::string LoadFailure(const std::string& path, DWORD code, const std::string& reason) {
  std::string text = "cannot load " + path + ": ";
  // The architecture is tested first, so this code decides whatever the reason says. After that,
  // an empty reason is what separates a missing file from a missing dependency.
  if (code == ERROR_BAD_EXE_FORMAT) {
    text += "it is built for another architecture than this " + std::to_string(8 * sizeof(void*)) + "-bit host";
  } else if (reason.empty()) {
    text += "no such file";
  } else {
    text += "a library it needs is missing or incomplete";
  }
  text += " (error " + std::to_string(code) + ")";
  if (!reason.empty()) text += "\n  " + reason;
  return text;
}

// Where (row, column) leaves the shape a variable declared (rows and columns
// count from 1; a single value has neither); empty when it lies inside.
std::string ShapeProblem(const TVarDescr& d, LONG row, LONG column) {
  if (d.lRows <= 0) {
    return row != 0 || column != 0 ? "a single value has no rows or columns, use row 0 and column 0" : "";
  }
  // The row is tested before the column, so only the first problem is told: in a variable of 3
  // rows and 2 columns, element (4,9) gives "row 4 outside 1..3".
  if (row < 1 || row > d.lRows) return "row " + std::to_string(row) + " outside 1.." + std::to_string(d.lRows);
  if (d.lColumns <= 0) {
    return column != 0 ? "column " + std::to_string(column) + ": a vector has no columns, use column 0" : "";
  }
  if (column < 1 || column > d.lColumns) {
    return "column " + std::to_string(column) + " outside 1.." + std::to_string(d.lColumns);
  }
  return "";
}

// A refused access in words: the element, what went wrong and, when the
// element lies outside the variable, where.
std::string VariableRefusal(const PluginItem& item, LONG row, LONG column, const std::string& what) {
  std::string text = "variable " + item.name;
  // Row 0 and column 0 stand for the variable as a whole, so the name then goes without brackets.
  if (row != 0 || column != 0) text += "[" + std::to_string(row) + "," + std::to_string(column) + "]";
  text += ": " + what;
  std::string problem = ShapeProblem(item.var, row, column);
  if (!problem.empty()) text += " (" + problem + ")";
  return text;
}

// Plug-ins announce at most this many items; more is taken as a broken count.
constexpr LONG kMaxItems = 4096;

}  // namespace

// Returns null and fills the error text when the library does not load or lacks the callback. A
// start-up result that signals failure does not stop the load; it is kept in startupResult_ for
// the caller to judge.
std::unique_ptr<Plugin> Plugin::Load(const std::string& path, std::string* error) {
  std::string dummy;
  if (error == nullptr) error = &dummy;
  // The path is UTF-8: the wide call takes every character of it.
  HMODULE module = LoadLibraryW(winplat::Utf8ToUtf16(path).c_str());
  if (module == nullptr) {
    *error = LoadFailure(path, GetLastError(), winplat::LastLoadLibraryError());
    return nullptr;
  }
  FARPROC proc = GetProcAddress(module, "_KelCallBack@16");
  if (proc == nullptr) {
    *error = path + " is not a plug-in of this host: it exports no KelCallBack";
    FreeLibrary(module);
    return nullptr;
  }
  // From here the Plugin owns the module: if a later step throws, its destructor sends eKelEXIT
  // and frees the library.
  std::unique_ptr<Plugin> plugin(new Plugin());
  plugin->path_ = path;
  plugin->module_ = module;
  plugin->callback_ = ProcAs<TKelCallBack>(proc);
  char file[4096];
  // A result equal to the buffer size means the name was cut, so the path given by the caller is
  // used instead.
  DWORD n = GetModuleFileNameA(module, file, sizeof file);
  AddPluginDirectory(DirectoryOf(n > 0 && n < sizeof file ? std::string(file, n) : path));

  // Start-up: the slot starts with the host's handle of the module; an
  // instance-based plug-in overwrites it with its instance record.
  ForgetInstanceHandle(module);
  // The slot gets its own allocation because the plug-in writes through its address.
  auto slot = std::make_unique<void*>(InstanceHandle(module));
  // The first argument is the slot's value before the call; the fourth is where the plug-in may
  // put its own record.
  plugin->startupResult_ = plugin->callback_(*slot, eKelSTARTUP, 0, slot.get());
  plugin->instance_ = *slot;
  // Recorded before any further callback, so that a lookup of the module's handle from inside the
  // plug-in finds the instance it chose.
  SetInstanceHandle(module, plugin->instance_);

  auto info = std::make_unique<TDLLInfo>();
  // Zeroing first means that fields the plug-in leaves alone read as 0 or as empty text.
  std::memset(info.get(), 0, sizeof(TDLLInfo));
  plugin->dllInfoResult_ = plugin->CallBack(eKelGETDLLINFO, 0, info.get());
  plugin->info_ = *info;

  LONG items = plugin->info_.lNumOfItems;
  // A count out of range leaves a loaded plug-in without items rather than refusing it.
  if (items < 0 || items > kMaxItems) items = 0;
  // Items are asked for by position, counted from 1. The details below are asked for by the id the
  // plug-in gave in its answer, which need not equal the position.
  for (LONG i = 1; i <= items; ++i) {
    auto item = std::make_unique<TItemInfo>();
    std::memset(item.get(), 0, sizeof(TItemInfo));
    plugin->CallBack(eKelGETITEM, i, item.get());
    PluginItem p;
    p.info = *item;
    p.name = Field(p.info.szName);
    p.kind = p.info.nKind;
    p.id = p.info.lId;
    switch (p.kind) {
      case eKelVARIABLE: {
        auto d = std::make_unique<TVarDescr>();
        std::memset(d.get(), 0, sizeof(TVarDescr));
        // The kind decides which record type the plug-in fills, so the allocation must match it. A
        // zero answer keeps the item in the list but marks it as not described.
        p.described = plugin->CallBack(eKelGETITEMINFO, p.id, d.get()) != 0;
        p.var = *d;
        break;
      }
      case eKelCOMMAND: {
        auto d = std::make_unique<TCmdDescr>();
        std::memset(d.get(), 0, sizeof(TCmdDescr));
        p.described = plugin->CallBack(eKelGETITEMINFO, p.id, d.get()) != 0;
        p.cmd = *d;
        break;
      }
      case eKelFILEDRIVER: {
        auto d = std::make_unique<TFileDriverDescr>();
        std::memset(d.get(), 0, sizeof(TFileDriverDescr));
        p.described = plugin->CallBack(eKelGETITEMINFO, p.id, d.get()) != 0;
        p.file = *d;
        break;
      }
      default: {
        // The record type of other kinds is not known here, so the plug-in gets 1024 zeroed bytes
        // and the raw answer is kept.
        p.raw.assign(1024, 0);
        p.described = plugin->CallBack(eKelGETITEMINFO, p.id, p.raw.data()) != 0;
        break;
      }
    }
    plugin->items_.push_back(std::move(p));
  }
  return plugin;
}

Plugin::~Plugin() {
  // The exit call needs the library still mapped and comes before the clean-up, so a plug-in can
  // unregister its dynamic variables itself; only those it leaves behind are dropped below.
  if (callback_ != nullptr) callback_(instance_, eKelEXIT, 0, nullptr);
  // Dynamic variables the plug-in left registered would name an accessor in
  // a library that is gone.
  auto& dynamic = S().dynamicVariables;
  for (auto it = dynamic.begin(); it != dynamic.end();) {
    if (it->module == module_) {
      S().debug.push_back("hostsim: dynamic variable " + it->name + " dropped with its unloaded plug-in");
      // Erasing makes the iterator invalid, so the loop goes on from the one that erase returns.
      it = dynamic.erase(it);
    } else {
      ++it;
    }
  }
  // A library loaded later may get the same module value, so the old instance must not stay
  // recorded under it.
  ForgetInstanceHandle(module_);
  FreeLibrary(module_);
}

LONG Plugin::CallBack(UINT code, LPARAM in, LPVOID out) const { return callback_(instance_, code, in, out); }

const PluginItem* Plugin::FindItem(SHORT kind, const std::string& name) const {
  for (const auto& item : items_) {
    if (item.kind == kind && EqualNoCase(item.name, name)) return &item;
  }
  return nullptr;
}

// An empty name picks the first file driver in announcement order. The pointer refers into items_.
const PluginItem* Plugin::FileDriver(const std::string& name) const {
  for (const auto& item : items_) {
    if (item.kind == eKelFILEDRIVER && (name.empty() || EqualNoCase(item.name, name))) return &item;
  }
  return nullptr;
}

// Converts to the ANSI code page and back: a character the code page lacks does not return
// unchanged, so the texts differ.
bool FitsCodePage(const std::string& utf8) { return AnsiToUtf8(Utf8ToAnsi(utf8)) == utf8; }

// Calls the driver's export with the name in one piece and split into parts. The checks come
// before the call, so a refused name never reaches the plug-in.
LONG Plugin::FileFct(UINT code, const std::string& fullName, const std::string& driverName) {
  const PluginItem* driver = FileDriver(driverName);
  if (driver == nullptr) {
    throw HostError(driverName.empty() ? path_ + " offers no file driver" : "no file driver " + driverName);
  }
  std::string dll = Field(driver->file.szDllName);
  // An empty library name means the plug-in itself. Otherwise folder, extension and case are
  // ignored, as the path of the loaded file may differ from the name in the record.
  if (!dll.empty() && !EqualNoCase(BaseNameNoExt(dll), BaseNameNoExt(path_))) {
    throw HostError("file driver " + driver->name + " lives in another library: " + dll);
  }
  std::string function = Field(driver->file.szFunction);
  FARPROC proc = GetProcAddress(module_, function.c_str());
  if (proc == nullptr) throw HostError("file driver " + driver->name + ": no export " + function);

  if (!FitsCodePage(fullName)) throw HostError(fullName + ": " + kNameOutsideCodePage);
  std::string full = Utf8ToAnsi(fullName);
  auto params = std::make_unique<TFileFctParams>();
  std::memset(params.get(), 0, sizeof(TFileFctParams));
  // Measured after the conversion, in bytes, and with >= because the terminating zero needs one
  // place.
  if (full.size() >= sizeof params->szFullName) {
    throw HostError("file name longer than " + std::to_string(sizeof params->szFullName - 1) + " characters");
  }
  size_t slash = full.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  std::string ext;
  size_t dot = name.rfind('.');
  // The folder is cut off first, so a dot in a folder name does not count. "C:\data\run.1.dat"
  // gives the path "C:\data\", the name "run.1" and the extension "dat". The extension is cut to
  // fit its field.
  if (dot != std::string::npos) {
    ext = name.substr(dot + 1, sizeof params->szExtension - 1);
    name = name.substr(0, dot);
  }
  CopyBounded(full, params->szFullName, sizeof params->szFullName);
  CopyBounded(dir, params->szPath, sizeof params->szPath);
  CopyBounded(name, params->szName, sizeof params->szName);
  CopyBounded(ext, params->szExtension, sizeof params->szExtension);
  // The options belong to the Plugin, so what the driver stores there is still present at the next
  // call; the parameter record itself is freed after this one.
  params->pOptions = &options_;
  SetHostVariableDefault("KelFileDriver", driver->name);
  return ProcAs<TKelFileFct>(proc)(code, params.get());
}

const PluginItem& Plugin::VariableItem(const std::string& name) const {
  const PluginItem* item = FindItem(eKelVARIABLE, name);
  if (item == nullptr) throw HostError("no variable " + name);
  return *item;
}

// Finds the function that reads and writes the variable. Its failures are thrown outside the try
// blocks of VariableGet and VariableSet and so carry no element position.
TKelVarFct Plugin::VariableAccessor(const PluginItem& item) const {
  std::string dll = Field(item.var.szDllName);
  if (!dll.empty() && !EqualNoCase(BaseNameNoExt(dll), BaseNameNoExt(path_))) {
    throw HostError("variable " + item.name + " is served by another library: " + dll);
  }
  std::string function = Field(item.var.szFunction);
  FARPROC proc = GetProcAddress(module_, function.c_str());
  if (proc == nullptr) throw HostError("variable " + item.name + ": no export " + function);
  return ProcAs<TKelVarFct>(proc);
}

std::string Plugin::VariableGet(const std::string& name, LONG row, LONG column) const {
  const PluginItem& item = VariableItem(name);
  TKelVarFct accessor = VariableAccessor(item);
  try {
    return AccessorGet(accessor, instance_, item.id, item.var.nType, row, column);
  } catch (const HostError& e) {
    // The accessor's refusal says only what went wrong; rethrowing adds the variable, the element
    // and, if the shape was left, where.
    throw HostError(VariableRefusal(item, row, column, e.what()));
  }
}

void Plugin::VariableSet(const std::string& name, LONG row, LONG column, const std::string& value) const {
  const PluginItem& item = VariableItem(name);
  TKelVarFct accessor = VariableAccessor(item);
  try {
    AccessorSet(accessor, instance_, item.id, item.var.nType, row, column, value);
  } catch (const HostError& e) {
    throw HostError(VariableRefusal(item, row, column, e.what()));
  }
}

LONG Plugin::CommandArgs(const std::string& name, const std::vector<LONG_PTR>& args) const {
  const PluginItem* item = FindItem(eKelCOMMAND, name);
  if (item == nullptr) throw HostError("no command " + name);
  // The count must match before the call, since the function is called through a type built from
  // the number of arguments given.
  if (static_cast<size_t>(item->cmd.nNumOfParams) != args.size()) {
    throw HostError("command " + name + " takes " + std::to_string(item->cmd.nNumOfParams) + " arguments, given " +
                    std::to_string(args.size()));
  }
  std::string dll = Field(item->cmd.szDllName);
  if (!dll.empty() && !EqualNoCase(BaseNameNoExt(dll), BaseNameNoExt(path_))) {
    throw HostError("command " + name + " lives in another library: " + dll);
  }
  return CallExportArgs(Field(item->cmd.szFunction), args);
}

// The argument count must be known at compile time to form the function type, hence one case for
// each size from 0 to 10. The export's real signature is not checked: every argument goes as a
// LONG_PTR and the result is read as a LONG.
LONG Plugin::CallExportArgs(const std::string& exportName, const std::vector<LONG_PTR>& a) const {
  FARPROC proc = GetProcAddress(module_, exportName.c_str());
  if (proc == nullptr) throw HostError("no export " + exportName);
  switch (a.size()) {
    case 0: return CallN<0>(proc, a);
    case 1: return CallN<1>(proc, a);
    case 2: return CallN<2>(proc, a);
    case 3: return CallN<3>(proc, a);
    case 4: return CallN<4>(proc, a);
    case 5: return CallN<5>(proc, a);
    case 6: return CallN<6>(proc, a);
    case 7: return CallN<7>(proc, a);
    case 8: return CallN<8>(proc, a);
    case 9: return CallN<9>(proc, a);
    case 10: return CallN<10>(proc, a);
    default: throw HostError("more than ten arguments for " + exportName);
  }
}

}  // namespace hostsim
