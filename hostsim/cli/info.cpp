// The verb "info": what the plug-in says of itself and each item it offers.
#include "cli.h"

#include <winplat/hooks.h>

#include <cstring>
#include <iostream>

namespace cli {

namespace {

// The three exact kinds are matched first. Any other kind from eKelSVDRIVER upward counts as an
// acquisition driver, and a value below that falls back to the plain word "item".
const char* KindName(SHORT kind) {
  switch (kind) {
    case eKelVARIABLE: return "variable";
    case eKelCOMMAND: return "command";
    case eKelFILEDRIVER: return "file driver";
    default: return kind >= eKelSVDRIVER ? "acquisition driver" : "item";
  }
}

// The first element's value as the plug-in holds it now, and the range
// its accessor gives.
void PrintVariableValues(const hostsim::Plugin& plugin, const hostsim::PluginItem& item) {
  const TVarDescr& v = item.var;
  // Elements count from 1. A variable without rows is read at 0,0, one with rows but no columns at
  // 1,0, and a table at 1,1, which prints as "[1,1] ".
  const LONG row = v.lRows > 0 ? 1 : 0;
  const LONG column = v.lRows > 0 && v.lColumns > 0 ? 1 : 0;
  try {
    std::cout << ", default " << (row > 0 ? "[" + std::to_string(row) + "," + std::to_string(column) + "] " : "")
              << plugin.VariableGet(item.name, row, column);
  } catch (const hostsim::HostError& e) {
    // An accessor that fails costs only this variable its value. The error ends here, so the
    // listing goes on with the next item.
    std::cout << ", no value (" << e.what() << ")";
  }
  const VariableRange range = RangeOf(plugin, item);
  if (range.Given()) std::cout << ", range " << range.Text();
}

void PrintItem(const hostsim::Plugin& plugin, const hostsim::PluginItem& item) {
  if (item.kind == eKelVARIABLE) {
    const TVarDescr& v = item.var;
    std::cout << ": " << TypeName(v.nType) << ", " << ShapeText(v.lRows, v.lColumns) << ", library \""
              << Field(v.szDllName, sizeof v.szDllName) << "\", accessor " << Field(v.szFunction, sizeof v.szFunction);
    PrintVariableValues(plugin, item);
  } else if (item.kind == eKelCOMMAND) {
    const TCmdDescr& c = item.cmd;
    std::cout << ": function " << Field(c.szFunction, sizeof c.szFunction) << ", flags " << c.nFlags << ", parameters";
    // The count comes from the plug-in's own description, so it is also held below
    // kKelMaxCmdParams to keep the index inside aParam.
    for (int p = 0; p < c.nNumOfParams && p < kKelMaxCmdParams; ++p) {
      std::cout << (p ? ", " : " ") << Field(c.aParam[p].szName, sizeof c.aParam[p].szName) << " ("
                << TypeName(c.aParam[p].nType) << ")";
    }
    if (c.nNumOfParams == 0) std::cout << " none";
  } else if (item.kind == eKelFILEDRIVER) {
    const TFileDriverDescr& f = item.file;
    std::cout << ": function " << Field(f.szFunction, sizeof f.szFunction) << ", codes " << f.lFlags << " ("
              << DriverCodes(f.lFlags) << "), filter \"" << Field(f.szFilter, sizeof f.szFilter) << "\", extension "
              << Field(f.szExtension, sizeof f.szExtension);
  }
}

}  // namespace

// The --set-var settings are applied before anything is printed, so the values listed as defaults
// are those the plug-in holds after them.
void PrintInfo(Run& r) {
  ApplyVarSettings(r);
  const hostsim::Plugin& plugin = r.plugin;
  const TDLLInfo& i = plugin.Info();
  std::cout << "plug-in      " << plugin.Path() << "\n"
            << "name         " << Field(i.szName, sizeof i.szName) << "\n"
            << "description  " << Field(i.szDescription, sizeof i.szDescription) << "\n"
            << "copyright    " << Field(i.szCopyright, sizeof i.szCopyright) << "\n"
            << "company      " << Field(i.szCompany, sizeof i.szCompany) << "\n"
            << "address      " << Field(i.szAddress, sizeof i.szAddress) << "\n"
            << "phone        " << Field(i.szPhone, sizeof i.szPhone) << "\n"
            << "version      " << Field(i.szVersion, sizeof i.szVersion) << "\n"
            << "interface    " << i.lInterfaceVersion << "\n"
            << "items        " << i.lNumOfItems << "\n";
  int n = 0;
  for (const auto& item : plugin.Items()) {
    // The hex format stays set on the stream, so std::dec must follow the id. Without it the
    // numbers printed after it, such as the next item's position, would come out in hex.
    std::cout << "  " << ++n << ". " << KindName(item.kind) << " \"" << winplat::AnsiToUtf8(item.name) << "\" id 0x"
              << std::hex << static_cast<long long>(item.id) << std::dec;
    // PrintItem reads the var, cmd or file record of the item, so it is called only for an item
    // marked as described.
    if (item.described) {
      PrintItem(plugin, item);
    } else {
      std::cout << " (no description)";
    }
    std::cout << "\n";
  }
}

// The listing itself does not decide the exit code. Summary gives it from the options once
// everything is printed.
int RunInfo(Run& r) {
  PrintInfo(r);
  return Summary(r.options);
}

}  // namespace cli
