// The verbs "get" and "set", and the --set-var settings every verb applies
// before it works.
#include "cli.h"

#include <strings.h>

#include <cstring>
#include <iostream>

namespace cli {

namespace {

std::string Element(const std::string& name, LONG row, LONG column, bool indexed) {
  if (!indexed) return name;
  return name + "[" + std::to_string(row) + "," + std::to_string(column) + "]";
}

// Row and column from the two arguments after the name, when indexed.
int Address(const Run& r, bool indexed, LONG* row, LONG* column) {
  if (!indexed) return kDone;
  long rv = 0, cv = 0;
  if (!ParseLong(r.args[1], &rv) || !ParseLong(r.args[2], &cv)) {
    std::cerr << "hostsim: row and column are numbers\n" << UsageText();
    return kUsage;
  }
  *row = static_cast<LONG>(rv);
  *column = static_cast<LONG>(cv);
  return kDone;
}

// The host variables the host itself keeps and plug-ins read.
const char* const kHostVariables[] = {"KelFileDriver", "DataDrvUser", "HideRegisterProp"};

bool KnownHostVariable(const std::string& name) {
  for (const char* known : kHostVariables) {
    if (strcasecmp(known, name.c_str()) == 0) return true;
  }
  // "CN(n)", a channel's name, and any variable already set.
  return strncasecmp(name.c_str(), "CN(", 3) == 0 || hostsim::HostVariable(name).has_value();
}

// A limit the accessor gives (eKelVARGETMIN, eKelVARGETMAX); none when it
// gives none. An accessor may answer the action without writing a value:
// the buffer is asked twice, filled differently, and only a value written
// both times counts.
std::optional<double> Limit(const hostsim::Plugin& plugin, const hostsim::PluginItem& item, UINT action) {
  const std::string function = Field(item.var.szFunction, sizeof item.var.szFunction);
  unsigned char first[8], second[8];
  std::memset(first, 0xAA, sizeof first);
  std::memset(second, 0x55, sizeof second);
  try {
    if (plugin.CallExport(function, plugin.Instance(), item.id, action, 0, 0, first) != 1) return std::nullopt;
    if (plugin.CallExport(function, plugin.Instance(), item.id, action, 0, 0, second) != 1) return std::nullopt;
  } catch (const hostsim::HostError&) {
    return std::nullopt;
  }
  const size_t size = item.var.nType == eKelVARTYPEDOUBLE ? sizeof(double) : sizeof(LONG);
  if (std::memcmp(first, second, size) != 0) return std::nullopt;
  if (size == sizeof(double)) {
    double v;
    std::memcpy(&v, first, sizeof v);
    return v;
  }
  LONG v;
  std::memcpy(&v, first, sizeof v);
  return static_cast<double>(v);
}

bool Numeric(const hostsim::PluginItem& item) {
  return item.var.nType == eKelVARTYPEDOUBLE || item.var.nType == eKelVARTYPELONG;
}

// A value the accessor's range does not hold is refused before the
// accessor sees it, as the host's variable editor refuses it: a usage
// mistake naming the range. A value that is not a number is the
// accessor's to refuse.
void CheckRange(const hostsim::Plugin& plugin, const hostsim::PluginItem& item, const std::string& value,
                const std::string& given) {
  if (!Numeric(item)) return;
  char* end = nullptr;
  const double v = _strtod_l(value.c_str(), &end, _get_c_numeric_locale());
  if (value.empty() || *end != '\0') return;
  const VariableRange range = RangeOf(plugin, item);
  if ((range.low && v < *range.low) || (range.high && v > *range.high)) {
    throw UsageError(given + ": " + item.name + " takes " + range.Text());
  }
}

// Writes one element after the range check; a value the accessor refuses
// is a usage mistake too.
void SetChecked(const hostsim::Plugin& plugin, const hostsim::PluginItem& item, LONG row, LONG column,
                const std::string& value, const std::string& given) {
  CheckRange(plugin, item, value, given);
  try {
    plugin.VariableSet(item.name, row, column, value);
  } catch (const hostsim::HostError& e) {
    throw UsageError(given + ": the plug-in refused the value (" + e.what() + ")");
  }
}

}  // namespace

std::string VariableRange::Text() const {
  return (low ? Number(*low) : "...") + " to " + (high ? Number(*high) : "...");
}

VariableRange RangeOf(const hostsim::Plugin& plugin, const hostsim::PluginItem& item) {
  if (!Numeric(item)) return {};
  return {Limit(plugin, item, eKelVARGETMIN), Limit(plugin, item, eKelVARGETMAX)};
}

std::vector<std::pair<std::string, std::string>> VariableValues(const hostsim::Plugin& plugin) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const hostsim::PluginItem& item : plugin.Items()) {
    if (item.kind != eKelVARIABLE || !item.described) continue;
    const LONG row = item.var.lRows > 0 ? 1 : 0;
    const LONG column = item.var.lRows > 0 && item.var.lColumns > 0 ? 1 : 0;
    try {
      values.emplace_back(Element(item.name, row, column, row > 0), plugin.VariableGet(item.name, row, column));
    } catch (const hostsim::HostError&) {
    }
  }
  return values;
}

void ApplyVarSettings(Run& r) {
  for (const VarSetting& s : r.options.vars) {
    FlushMessages();
    std::string element = Element(s.name, s.row, s.column, s.indexed);
    const std::string given = "--set-var " + element + "=" + s.value;
    if (const hostsim::PluginItem* item = r.plugin.FindItem(eKelVARIABLE, s.name)) {
      SetChecked(r.plugin, *item, s.row, s.column, s.value, given);
      std::cout << "variable " << element << " = " << r.plugin.VariableGet(s.name, s.row, s.column) << "\n";
    } else if (s.indexed) {
      throw UsageError(given + ": the plug-in has no variable " + s.name +
                       ", and a host variable has no rows or columns");
    } else {
      if (!KnownHostVariable(s.name)) {
        std::cout << "warning: the plug-in has no variable " << s.name
                  << " and the host knows none of that name: it became a host variable\n";
      }
      hostsim::SetHostVariable(s.name, s.value);
      std::cout << "host variable " << s.name << " = " << s.value << "\n";
    }
  }
  FlushMessages();
}

namespace {

// Reads (and first writes, with a value) one element and prints it. The
// arguments: the name, then row and column when indexed, then the value.
int AccessVariable(Run& r, bool indexed, const std::string* value) {
  ApplyVarSettings(r);
  LONG row = 0, column = 0;
  if (int code = Address(r, indexed, &row, &column); code != kDone) return code;
  const std::string& name = r.args[0];
  const hostsim::PluginItem* item = r.plugin.FindItem(eKelVARIABLE, name);
  if (indexed && item != nullptr && item->var.lRows <= 0) {
    std::cerr << "hostsim: " << name << " is a single value: it has no rows or columns (hostsim "
              << (value != nullptr ? "set" : "get") << " <plugin.so> " << name << (value != nullptr ? " <value>" : "")
              << ")\n";
    return kUsage;
  }
  if (value != nullptr && item != nullptr) {
    SetChecked(r.plugin, *item, row, column, *value, "set " + Element(name, row, column, indexed) + " " + *value);
  } else if (value != nullptr) {
    r.plugin.VariableSet(name, row, column, *value);
  }
  std::string now = r.plugin.VariableGet(name, row, column);
  FlushMessages();
  std::cout << Element(name, row, column, indexed) << " = " << now << "\n";
  return Summary(r.options);
}

}  // namespace

// get <variable> [row column]
int RunGet(Run& r) { return AccessVariable(r, r.args.size() == 3, nullptr); }

// set <variable> [row column] <value>
int RunSet(Run& r) { return AccessVariable(r, r.args.size() == 4, &r.args.back()); }

}  // namespace cli
