// The host's plug-in loader: loads a plug-in library through the platform
// layer, runs the host's start-up sequence on its information callback and
// calls what the plug-in offers (file drivers, variables, commands).
#pragma once

#include <hostsim/host.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace hostsim {

// Whether a UTF-8 text can be handed to a plug-in in the Windows-1252 code
// page without a character turning into "?". A file name that cannot is
// refused before a plug-in sees it: "?" would name another file.
HOSTSIM_API bool FitsCodePage(const std::string& utf8);
inline constexpr const char kNameOutsideCodePage[] = "the file name has characters a Windows plug-in cannot receive";

// One item the plug-in answered to eKelGETITEM, with the description it
// gave to eKelGETITEMINFO (the record of its kind; the others stay zero).
struct PluginItem {
  TItemInfo info{};
  std::string name;
  SHORT kind = 0;
  LONG_PTR id = 0;
  bool described = false;  // eKelGETITEMINFO answered nonzero
  TVarDescr var{};
  TCmdDescr cmd{};
  TFileDriverDescr file{};
  std::vector<BYTE> raw;  // the description record of other kinds (acquisition drivers)
};

class HOSTSIM_API Plugin {
 public:
  // Loads the library (LoadLibraryA), finds "_KelCallBack@16" and runs
  // eKelSTARTUP (OutParaV: a pointer-sized slot preset with the host's
  // opaque handle of the module; what the slot holds afterwards is the
  // plug-in's instance handle), eKelGETDLLINFO, eKelGETITEM for items 1 to
  // lNumOfItems and eKelGETITEMINFO for each item by kind. The folder of
  // the library becomes a text and plug-in directory. Null with a reason
  // when the library does not load or has no callback.
  static std::unique_ptr<Plugin> Load(const std::string& path, std::string* error);

  // Runs eKelEXIT, drops the dynamic variables the plug-in left registered,
  // forgets the instance handle and frees the library.
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const TDLLInfo& Info() const { return info_; }
  LONG StartupResult() const { return startupResult_; }
  LONG DllInfoResult() const { return dllInfoResult_; }
  const std::vector<PluginItem>& Items() const { return items_; }
  // The item of that kind and name (without regard to case); null if none.
  const PluginItem* FindItem(SHORT kind, const std::string& name) const;
  HMODULE Module() const { return module_; }
  HANDLE Instance() const { return instance_; }
  const std::string& Path() const { return path_; }

  // The file driver of that name (without regard to case), the first one
  // when the name is empty; null if none.
  const PluginItem* FileDriver(const std::string& name = "") const;

  // Raw information callback with the plug-in's instance handle.
  LONG CallBack(UINT code, LPARAM in, LPVOID out) const;

  // The load options handed to file functions (NoValue, name and comment
  // overwrite 1, no channel limit by default).
  TFileLoadOptions& Options() { return options_; }

  // Calls the file function of the file driver (the first one when the name
  // is empty) with the code and a record for fullName: the full name as
  // given, its folder with the trailing separator, its name without
  // extension and the extension without the dot (at most three characters).
  // Sets the host variable "KelFileDriver" to the driver's name unless a
  // test set it. Throws HostError when there is no such driver or export,
  // or the name does not fit the record.
  LONG FileFct(UINT code, const std::string& fullName, const std::string& driverName = "");

  // Reads and writes a static variable through its descriptor (szDllName
  // empty or naming this plug-in; its szFunction), converting by type:
  // double, long, string, enum item text, bool 0/1. Throws HostError.
  std::string VariableGet(const std::string& name, LONG row = 0, LONG column = 0) const;
  void VariableSet(const std::string& name, LONG row, LONG column, const std::string& value) const;
  void VariableSet(const std::string& name, const std::string& value) const { VariableSet(name, 0, 0, value); }

  // Calls the export of a command item (its descriptor's szFunction) with
  // the arguments, each passed as one pointer-sized value. The argument
  // count must match nNumOfParams. Throws HostError.
  template <class... A>
  LONG Command(const std::string& name, A... args) const {
    return CommandArgs(name, {ToArg(args)...});
  }
  LONG CommandArgs(const std::string& name, const std::vector<LONG_PTR>& args) const;

  // Calls any export by name (decorated or not) with pointer-sized
  // arguments, in the standard calling convention. Throws HostError when
  // the export is missing or there are more than ten arguments.
  template <class... A>
  LONG CallExport(const std::string& exportName, A... args) const {
    return CallExportArgs(exportName, {ToArg(args)...});
  }
  LONG CallExportArgs(const std::string& exportName, const std::vector<LONG_PTR>& args) const;

 private:
  Plugin() = default;
  template <class T>
  static LONG_PTR ToArg(T value) {
    if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<LONG_PTR>(value);
    } else {
      return static_cast<LONG_PTR>(value);
    }
  }
  const PluginItem& VariableItem(const std::string& name) const;
  TKelVarFct VariableAccessor(const PluginItem& item) const;

  std::string path_;
  HMODULE module_ = nullptr;
  TKelCallBack callback_ = nullptr;
  HANDLE instance_ = nullptr;
  LONG startupResult_ = 0;
  LONG dllInfoResult_ = 0;
  TDLLInfo info_{};
  std::vector<PluginItem> items_;
  TFileLoadOptions options_{kNoValue, 1, 1, 0};
};

}  // namespace hostsim
