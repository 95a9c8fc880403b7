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
#include <winplat/safewrite.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace cli {

// The one table of verbs: the parser, the help texts and main all read it. A row gives the name,
// the argument counts allowed after the plug-in, whether more may follow, the usage, the verb's
// own options, the help, and the function to run. A function in the last place gets only the
// options; the one before it gets a loaded plug-in. Each option named here needs an entry in
// OptionSpecs.
const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"info", {0}, false, "[--type N]", {"--set-var", "--type"},
       "Shows what the plug-in says of itself and each item it offers; of a block package each block type\n"
       "with its ports and named parameters (--type N: that type only), of a single-entry driver its entry\n"
       "and function codes, of the runtime services their exports and versions.",
       RunInfo, RunInfoAny},
      {"import", {1}, false, "<file> [--driver NAME] [--csv out.csv] [--json out.json] [--rows N]",
       {"--driver", "--csv", "--json", "--rows", "--set-var", "--no-options"},
       "Loads the file through the plug-in's file driver (its load options first) and prints the data store.",
       RunImport},
      {"export", {1}, false, "<file> [--driver NAME] [--from-csv in.csv]",
       {"--driver", "--from-csv", "--set-var", "--no-options"},
       "Saves the data store (filled from --from-csv) into the file through the plug-in's file driver.", RunExport},
      {"get", {1, 3}, false, "<variable> [row column]", {"--set-var"}, "Reads one element of a plug-in variable.",
       RunGet},
      {"set", {2, 4}, false, "<variable> [row column] <value>", {"--set-var"},
       "Writes one element of a plug-in variable and reads it back: a value outside the range the accessor\n"
       "gives is refused. The value lives for this run only: the plug-in is unloaded after it.",
       RunSet},
      {"diagram", {1}, false,
       "<file.diagram> [--csv out.csv] [--json out.json] [--from-csv in.csv] [--store-csv out.csv] "
       "[--save-layout FILE] [--load-layout FILE] [--until-packets N] "
       "[--time-limit S] [--socket-wait MS] [--sound-devices N] [--sound-in in.wav|sine:HZ[:AMPLITUDE]] "
       "[--sound-out out.wav]",
       {"--csv", "--json", "--from-csv", "--store-csv", "--save-layout", "--load-layout", "--rows", "--until-packets",
        "--time-limit", "--socket-wait", "--sound-devices", "--sound-in", "--sound-out"},
       "Runs a block diagram with the blocks of a block plug-in and prints what reached each sink.", nullptr,
       RunDiagram},
      {"command", {1}, true, "<command> [arguments...]", {"--set-var"},
       "Runs a command the plug-in offers: numbers for its long and double parameters, texts for its string\n"
       "parameters; prints what it returned and each variable it changed.",
       nullptr, RunCommand},
      {"acquire", {0}, false, "[--config file] [--mode block|single] [--rate HZ] [--cycles N]",
       {"--config", "--mode", "--rate", "--cycles"},
       "Runs an acquisition driver on the simulated HBM device set: one input block, its configuration, the\n"
       "set-up, N cycles on a simulated clock and the tear-down; prints the values the host received.",
       nullptr, RunAcquire},
      {"isa", {0}, false, "[--seconds S] [--out DIR]", {"--seconds", "--out"},
       "Runs an ISA board driver (mec1000drv.so, dt282xdrv.so; 32-bit) on a simulated board: set-up, five\n"
       "single-value cycles and a recording of S seconds of board time, compared with the words the board made.",
       nullptr, RunIsa},
      {"timer", {0}, false, "[--type 3|4] [--rate HZ] [--seconds S]", {"--type", "--rate", "--seconds"},
       "Brings the runtime-services layer up without its kernel driver, runs a timer of the type (the thread\n"
       "timer unless --type 3 asks for the debug timer) and counts the ticks.",
       nullptr, RunTimer},
  };
  return verbs;
}

// Names must match exactly, and null means no such verb. The table is static and does not change,
// so the pointer stays valid for the whole run.
const Verb* FindVerb(const std::string& name) {
  for (const Verb& v : Verbs()) {
    if (name == v.name) return &v;
  }
  return nullptr;
}

// A block package has no information callback: the diagram verb loads it
// as the block-diagram host does.
int RunDiagram(const Options& o) { return RunDiagramVerb(o); }
// These forwarders give the global functions of driver_verbs.h a name inside cli, under which the
// verb table refers to them.
int RunCommand(const Options& o) { return RunCommandVerb(o); }
int RunAcquire(const Options& o) { return RunAcquireVerb(o); }
int RunIsa(const Options& o) { return RunIsaVerb(o); }

// Turns the two kinds of error a verb may throw into a message and an exit code. Standard output
// is flushed first, so that what the verb had already printed comes before the error when both
// streams go to one terminal.
int Guarded(const Options& o, const std::function<int()>& verb) {
  try {
    return verb();
  } catch (const UsageError& e) {
    std::cout.flush();
    std::cerr << "hostsim: " << e.what() << "\n";
    return kUsage;
  } catch (const hostsim::HostError& e) {
    std::cout.flush();
    std::cerr << "hostsim: " << e.what() << "\n";
    if (o.verbose) PrintDebugOutput();
    return kHostError;
  }
}

namespace {

// The mistake, then the usage of the verb when one was named, else of all.
int Usage(const std::string& why, const Options& o) {
  // The reason is empty when the command line holds no verb at all. Then the usage alone is shown.
  if (!why.empty()) std::cerr << "hostsim: " << why << "\n";
  // The first word may not be a verb, in which case FindVerb gives null and the usage of all verbs
  // follows.
  const Verb* verb = o.positional.empty() ? nullptr : FindVerb(o.positional[0]);
  std::cerr << (verb != nullptr ? VerbHelp(*verb) : UsageText());
  return kUsage;
}

// The host's settings from the options, before the plug-in loads.
void ApplyHostSettings(const Options& o) {
  hostsim::SetSilentMode(o.silent);
  // The answers are queued in the order given on the command line, the first for the first message
  // box.
  for (int answer : o.answers) hostsim::PushMessageBoxAnswer(answer);
  // 0 means the option was not given, so no break is set.
  if (o.breakAfter > 0) hostsim::SetBreakAfter(o.breakAfter);
  if (o.clock) {
    // The lambda holds its own copy of the time, so it does not depend on the options. Each query
    // returns the same moment: the clock stands still at the time given.
    SYSTEMTIME st = *o.clock;
    winplat::SetLocalTimeSource([st] { return st; });
  }
  // Without a script a dialog is confirmed, as a user pressing Enter would.
  winplat::SetUnscriptedDialogScript([](winplat::DialogSession& s) { s.ok(); });
}

// Reads and parses the whole script before the plug-in is loaded, so a mistake in it ends the
// program with a message and not in the middle of a dialog.
bool QueueDialogScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "hostsim: cannot read " << path << "\n";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  // The grid commands must be registered before the parser runs, since a script may use them.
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
  using namespace cli;
  // An interrupted run leaves no temporary file of an output behind.
  SafeWriteCleanOnSignals();
  Options o;
  std::string why;
  switch (ParseOptions(argc, argv, &o, &why)) {
    case Parsed::Help:
      std::cout << (o.positional.empty() ? UsageText() : VerbHelp(*FindVerb(o.positional[0])));
      return kDone;
    case Parsed::Usage:
      return Usage(why, o);
    case Parsed::Run:
      break;
  }
  // A script that cannot be used stops the program before a host setting is made or a plug-in
  // loaded.
  if (!o.dialogScript.empty() && !QueueDialogScript(o.dialogScript)) return kHostError;
  ApplyHostSettings(o);
  InstallEcho();
  // ParseOptions returns Run only after it has found the verb, so the pointer cannot be null here.
  const Verb& verb = *FindVerb(o.positional[0]);
  // This function is asked for first. The info verb has both kinds, so RunInfoAny is the one
  // called from here, and no plug-in is loaded before it.
  if (verb.runOwn) return verb.runOwn(o);
  std::string error;
  std::unique_ptr<hostsim::Plugin> plugin = hostsim::Plugin::Load(o.positional[1], &error);
  if (!plugin) {
    std::cerr << "hostsim: " << error << "\n";
    if (o.verbose) PrintDebugOutput();
    return kHostError;
  }
  // The plug-in is owned outside this call, so it is still loaded while Guarded reports an error
  // and prints the debug output.
  return Guarded(o, [&] {
    // The first two words are the verb and the plug-in, so the verb sees only the rest: "get x.so
    // Gain 1 2" passes Gain, 1 and 2.
    Run run{o, *plugin, std::vector<std::string>(o.positional.begin() + 2, o.positional.end())};
    return verb.run(run);
  });
}
