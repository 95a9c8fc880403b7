// The verb "info" of libraries without an information callback, and the
// block types of those with one: what the library offers through its own
// exports. A block package shows each block type (GetInfo) with its ports
// and named parameters (lRemoteControl on a block made for the purpose),
// a single-entry driver its entry, version and function codes.
#include "cli.h"

#include <hostsim/diagram.h>
#include <hostsim/paramvalues.h>

#include <winplat/hooks.h>

#include <iostream>
#include <map>

namespace cli {

namespace {

// "E1,E2,;A," -> "inputs E1, E2; outputs A".
std::string PortsText(const std::string& ports) {
  // Joins the non-empty names with ", ". For "E1,E2," the commas at 2 and 5 yield E1 and E2, then
  // start is 6, the length, and the loop ends; the trailing comma adds no empty name.
  auto list = [](const std::string& part) {
    std::string out;
    size_t start = 0;
    while (start < part.size()) {
      size_t comma = part.find(',', start);
      if (comma == std::string::npos) comma = part.size();
      if (comma > start) out += (out.empty() ? "" : ", ") + part.substr(start, comma - start);
      start = comma + 1;
    }
    return out.empty() ? std::string("none") : out;
  };
  // In "E1,E2,;A," the semicolon is at 6, which gives "E1,E2," and "A,". Without a semicolon the
  // whole text counts as inputs and the outputs read "none".
  const size_t semicolon = ports.find(';');
  const std::string in = semicolon == std::string::npos ? ports : ports.substr(0, semicolon);
  const std::string out = semicolon == std::string::npos ? "" : ports.substr(semicolon + 1);
  return "inputs " + list(in) + "; outputs " + list(out);
}

// The value shown as the default is the block's current one, which holds because the caller has
// just created the block and set nothing on it.
void PrintParameters(hostsim::Diagram& d, int node, bool remote) {
  if (!remote) {
    std::cout << "    no named parameters: the plug-in has no lRemoteControl\n";
    return;
  }
  const std::vector<TAcqParamDesc> descs = d.DescribeParameters(node);
  if (descs.empty()) std::cout << "    no named parameters\n";
  for (const TAcqParamDesc& desc : descs) {
    const hostsim::ParamValues p = hostsim::DescribeParamValues(d, node, desc);
    std::string value = p.current;
    if (p.type == eACQTYPETEXT) value = "\"" + value + "\"";
    // Parsed in the C numeric locale, so a decimal point is understood whatever locale the process
    // runs in, then reformatted by Number like the other figures of the report.
    if (p.type == eACQTYPEDOUBLE) value = Number(_strtod_l(value.c_str(), nullptr, _get_c_numeric_locale()));
    std::cout << "    " << p.name << ": " << p.typeName << ", default " << value << ", takes " << p.accepted << "\n";
  }
}

// The function codes of the single-entry driver interface.
const char* const kDriverCodes[] = {
    "0 open",        "1 hardware",  "2 input set-up", "3 output set-up", "4 (none)",
    "5 channel query", "6 start",   "7 input step",   "8 output step",   "9 stop",
    "10 (none)",     "11 (none)",   "12 channel properties", "13 release", "14 close"};

// The entries of the single-entry drivers the host knows, and what else
// such a driver may export.
const char* const kDriverEntries[] = {"Treiber014", "Treiber005"};
const struct {
  const char* name;
  const char* what;
} kDriverExtras[] = {{"IntZyklusHolen005", "the input cycle of a single-value group, called at interrupt time"}};

void PrintVersionBlock(const std::string& path) {
  std::map<std::string, std::string> entries;
  std::string error;
  if (!hostsim::ReadVersionBlock(path, &entries, &error)) {
    std::cout << "version      none (" << error << ")\n";
    return;
  }
  // The fixed key list sets the print order; a key the version block lacks is skipped silently.
  for (const char* key : {"FileVersion", "ProductVersion", "FileDescription"}) {
    auto e = entries.find(key);
    if (e != entries.end()) std::cout << "  " << key << ": " << e->second << "\n";
  }
}

// False when the library has none of the entries.
bool PrintSingleEntryDriver(const std::string& path, HMODULE m) {
  const char* entry = nullptr;
  for (const char* name : kDriverEntries) {
    // The loop does not stop at a match, so a library exporting both names is reported under the
    // later one, Treiber005.
    if (GetProcAddress(m, name) != nullptr) entry = name;
  }
  if (entry == nullptr) return false;
  std::cout << "driver       " << path << "\n"
            << "interface    single-entry driver: " << entry << "(function code, record), codes 0 to 14\n"
            << "version block\n";
  PrintVersionBlock(path);
  std::cout << "codes       ";
  // The last entry is recognised by its pointer, so the index 14 must move along when the table
  // grows or shrinks.
  for (const char* c : kDriverCodes) std::cout << " " << c << (c == kDriverCodes[14] ? "\n" : ",");
  for (const auto& extra : kDriverExtras) {
    if (GetProcAddress(m, extra.name) != nullptr) std::cout << "also         " << extra.name << ": " << extra.what << "\n";
  }
  return true;
}

}  // namespace

// Returns false only when the library does not load as a block plug-in, and then leaves typeFound
// untouched. A package that lacks onlyType still returns true, with typeFound false.
bool PrintBlockTypes(const std::string& path, long onlyType, bool* typeFound) {
  std::string error;
  std::unique_ptr<hostsim::BlockPlugin> plugin = hostsim::BlockPlugin::Load(path, &error);
  if (!plugin) return false;
  // Declared after plugin, so the diagram and its blocks are destroyed before the plug-in they
  // refer to.
  hostsim::Diagram d(*plugin);
  std::cout << "block types  " << d.Types().size() << "\n";
  *typeFound = onlyType == 0;
  for (const hostsim::BlockTypeInfo& t : d.Types()) {
    if (onlyType != 0 && t.type != onlyType) continue;
    *typeFound = true;
    // Ports and parameters are asked of a live block, so one is made per type shown, named for
    // instance "info3" for type 3. A negative node means none was made; the type still counts as
    // found.
    const int node = d.AddBlock(t.type, "info" + std::to_string(t.type));
    std::cout << "  " << t.type << " \"" << t.longName << "\" (" << t.shortName << ")";
    if (node < 0) {
      std::cout << ": the plug-in made no block of this type\n";
      continue;
    }
    std::cout << ": " << PortsText(d.PortText(node)) << "\n";
    PrintParameters(d, node, plugin->RemoteControl != nullptr);
  }
  return true;
}

// Tries the information callback first, then the library's own exports, and fails for an unknown
// library only after both came up empty.
int RunInfoAny(const Options& o) {
  const std::string& path = o.positional[1];
  std::string error;
  // A failed load is not final here; its error text is kept for the messages below.
  std::unique_ptr<hostsim::Plugin> plugin = hostsim::Plugin::Load(path, &error);
  if (plugin) {
    const int code = Guarded(o, [&] {
      Run run{o, *plugin, {}};
      PrintInfo(run);
      return kDone;
    });
    if (code != kDone) return code;
  }
  // What the library exports beyond the information callback.
  HMODULE m = LoadLibraryW(winplat::Utf8ToUtf16(path).c_str());
  if (m == nullptr) {
    std::cerr << "hostsim: " << error << "\n";
    return kHostError;
  }
  // Starts as true because PrintBlockTypes may not run at all; the check of --type therefore tests
  // blocks as well.
  bool typeFound = true;
  const bool blocks = GetProcAddress(m, "SetInit") != nullptr && PrintBlockTypes(path, o.blockType, &typeFound);
  // The first probe that succeeds ends the chain, so a block package is not examined as a driver
  // or as runtime services.
  const bool other = blocks || PrintSingleEntryDriver(path, m) || PrintRuntimeServices(path);
  // Released after the probes, because PrintSingleEntryDriver looks up entries through m.
  FreeLibrary(m);
  if (!plugin && !other) {
    std::cerr << "hostsim: " << error << "\n";
    return kHostError;
  }
  if (o.blockType != 0 && (!blocks || !typeFound)) {
    std::cerr << "hostsim: --type " << o.blockType << ": " << path << " has no block type " << o.blockType << "\n";
    return kUsage;
  }
  return Summary(o);
}

}  // namespace cli
