// The verb "info": what the plug-in says of itself and each item it offers.
#include "cli.h"

#include <winplat/hooks.h>

#include <iostream>

namespace cli {

namespace {

const char* KindName(SHORT kind) {
  switch (kind) {
    case eKelVARIABLE: return "variable";
    case eKelCOMMAND: return "command";
    case eKelFILEDRIVER: return "file driver";
    default: return kind >= eKelSVDRIVER ? "acquisition driver" : "item";
  }
}

void PrintItem(const hostsim::PluginItem& item) {
  if (item.kind == eKelVARIABLE) {
    const TVarDescr& v = item.var;
    std::cout << ": " << TypeName(v.nType) << ", " << ShapeText(v.lRows, v.lColumns) << ", library \""
              << Field(v.szDllName, sizeof v.szDllName) << "\", accessor " << Field(v.szFunction, sizeof v.szFunction);
  } else if (item.kind == eKelCOMMAND) {
    const TCmdDescr& c = item.cmd;
    std::cout << ": function " << Field(c.szFunction, sizeof c.szFunction) << ", flags " << c.nFlags << ", parameters";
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

int RunInfo(Run& r) {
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
    std::cout << "  " << ++n << ". " << KindName(item.kind) << " \"" << winplat::AnsiToUtf8(item.name) << "\" id 0x"
              << std::hex << static_cast<long long>(item.id) << std::dec;
    if (item.described) {
      PrintItem(item);
    } else {
      std::cout << " (no description)";
    }
    std::cout << "\n";
  }
  return Summary(r.options);
}

}  // namespace cli
