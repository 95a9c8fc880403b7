// hostsim: the command-line host. Loads one plug-in and shows what it offers,
// imports or exports a file through its file driver, or reads and writes one
// of its variables; prints the data store, the messages and the message
// boxes in a readable form, and says in its exit code whether it worked.
#include "cli.h"

#include "diagram.h"
#include "driver_verbs.h"

#include <winplat/dialogscript.h>
#include <winplat/gridcommands.h>
#include <winplat/hooks.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace cli {

const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"info", {0}, "", RunInfo},
      {"import", {1}, "<file> [--driver NAME] [--csv out.csv] [--json out.json] [--rows N]", RunImport},
      {"export", {1}, "<file> [--driver NAME] [--from-csv in.csv]", RunExport},
      {"get", {1, 3}, "<variable> [row column]", RunGet},
      {"set", {2, 4}, "<variable> [row column] <value>", RunSet},
      {"diagram", {1}, "<file.diagram> [--csv out.csv] [--json out.json] [--from-csv in.csv] [--store-csv out.csv] [--save-layout FILE] [--load-layout FILE] [--until-packets N] [--time-limit S] [--socket-wait MS] "
       "[--sound-devices N] [--sound-in in.wav|sine:HZ[:AMPLITUDE]] [--sound-out out.wav]",
       nullptr, RunDiagram},
      {"timer", {0}, "[--type 3|4] [--rate HZ] [--seconds S]", nullptr, RunTimer},
  };
  return verbs;
}

const Verb* FindVerb(const std::string& name) {
  for (const Verb& v : Verbs()) {
    if (name == v.name) return &v;
  }
  return nullptr;
}

// A block package has no information callback: the diagram verb loads it
// as the block-diagram host does.
int RunDiagram(const Options& o) { return RunDiagramVerb(o); }

namespace {

int Usage(const std::string& why) {
  if (!why.empty()) std::cerr << "hostsim: " << why << "\n";
  std::cerr << UsageText();
  return kUsage;
}

// The host's settings from the options, before the plug-in loads.
void ApplyHostSettings(const Options& o) {
  hostsim::SetSilentMode(o.silent);
  for (int answer : o.answers) hostsim::PushMessageBoxAnswer(answer);
  if (o.breakAfter > 0) hostsim::SetBreakAfter(o.breakAfter);
  if (o.clock) {
    SYSTEMTIME st = *o.clock;
    winplat::SetLocalTimeSource([st] { return st; });
  }
  // Without a script a dialog is confirmed, as a user pressing Enter would.
  winplat::SetUnscriptedDialogScript([](winplat::DialogSession& s) { s.ok(); });
}

bool QueueDialogScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "hostsim: cannot read " << path << "\n";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  winplat::RegisterGridScriptCommands();
  if (!winplat::ParseDialogScript(text.str(), &error)) {
    std::cerr << "hostsim: " << path << ": " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace

}  // namespace cli

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "isa") { int RunIsaVerb(int, char**); return RunIsaVerb(argc, argv); }
  if (int rc = RunDriverVerb(argc, argv); rc >= 0) return rc;
  using namespace cli;
  Options o;
  std::string why;
  switch (ParseOptions(argc, argv, &o, &why)) {
    case Parsed::Help:
      std::cout << UsageText();
      return kDone;
    case Parsed::Usage:
      return Usage(why);
    case Parsed::Run:
      break;
  }
  if (!o.dialogScript.empty() && !QueueDialogScript(o.dialogScript)) return kHostError;
  ApplyHostSettings(o);
  InstallEcho();
  const Verb& verb = *FindVerb(o.positional[0]);
  if (verb.runOwn) return verb.runOwn(o);
  std::string error;
  std::unique_ptr<hostsim::Plugin> plugin = hostsim::Plugin::Load(o.positional[1], &error);
  if (!plugin) {
    std::cerr << "hostsim: " << error << "\n";
    if (o.verbose) PrintDebugOutput();
    return kHostError;
  }
  try {
    Run run{o, *plugin, std::vector<std::string>(o.positional.begin() + 2, o.positional.end())};
    return verb.run(run);
  } catch (const hostsim::HostError& e) {
    std::cout.flush();
    std::cerr << "hostsim: " << e.what() << "\n";
    if (o.verbose) PrintDebugOutput();
    return kHostError;
  }
}
