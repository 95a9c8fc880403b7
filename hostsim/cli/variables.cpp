// The verbs "get" and "set", and the --set-var settings every verb applies
// before it works.
#include "cli.h"

#include <strings.h>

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

}  // namespace

void ApplyVarSettings(Run& r) {
  for (const VarSetting& s : r.options.vars) {
    std::string element = Element(s.name, s.row, s.column, s.indexed);
    const std::string given = "--set-var " + element + "=" + s.value;
    if (r.plugin.FindItem(eKelVARIABLE, s.name) != nullptr) {
      try {
        r.plugin.VariableSet(s.name, s.row, s.column, s.value);
      } catch (const hostsim::HostError& e) {
        throw UsageError(given + ": the plug-in refused the value (" + e.what() + ")");
      }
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
  if (value != nullptr) r.plugin.VariableSet(name, row, column, *value);
  std::string now = r.plugin.VariableGet(name, row, column);
  std::cout << Element(name, row, column, indexed) << " = " << now << "\n";
  return Summary(r.options);
}

}  // namespace

// get <variable> [row column]
int RunGet(Run& r) { return AccessVariable(r, r.args.size() == 3, nullptr); }

// set <variable> [row column] <value>
int RunSet(Run& r) { return AccessVariable(r, r.args.size() == 4, &r.args.back()); }

}  // namespace cli
