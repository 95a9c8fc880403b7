// The verbs "get" and "set", and the --set-var settings every verb applies
// before it works.
#include "cli.h"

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

}  // namespace

void ApplyVarSettings(Run& r) {
  for (const VarSetting& s : r.options.vars) {
    std::string element = Element(s.name, s.row, s.column, s.indexed);
    if (r.plugin.FindItem(eKelVARIABLE, s.name) != nullptr) {
      r.plugin.VariableSet(s.name, s.row, s.column, s.value);
      std::cout << "variable " << element << " = " << r.plugin.VariableGet(s.name, s.row, s.column) << "\n";
    } else if (s.indexed) {
      throw hostsim::HostError("the plug-in has no variable " + s.name + ", and a host variable has no rows or columns");
    } else {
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
