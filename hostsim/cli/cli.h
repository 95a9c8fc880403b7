// The command-line host's pieces: the options, the table of verbs and the
// report they print. Each verb is one function over a loaded plug-in.
#pragma once

#include <hostsim/loader.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace cli {

// Exit codes: what a script reads to know whether a run worked.
enum ExitCode {
  kDone = 0,          // done: channels stored (import), file written (export), no error reported
  kUsage = 1,         // the command line is wrong
  kNotDone = 2,       // the plug-in reported an error, the load was interrupted or cancelled, nothing came out
  kHostError = 3,     // the plug-in did not load, or the host refused a request
};

// One --set-var: NAME=VALUE or NAME[row,column]=VALUE.
struct VarSetting {
  std::string name;
  bool indexed = false;
  LONG row = 0;
  LONG column = 0;
  std::string value;
};

// A mistake in what the user asked for that shows only once the plug-in is
// loaded (a --set-var value its accessor refuses): exit code kUsage.
struct UsageError : hostsim::HostError {
  using hostsim::HostError::HostError;
};

struct Options {
  std::vector<std::string> positional;  // verb, plug-in, the verb's arguments
  std::vector<std::string> given;       // the options on the command line, by name
  std::string driver;
  std::string csv;
  std::string json;
  std::string fromCsv;
  std::string storeCsv;  // diagram: the store after the run
  std::string saveLayout;  // diagram: the blocks' records written to this layout file before the run
  std::string loadLayout;  // diagram: the blocks restored from this layout file
  int soundDevices = -1;  // diagram: simulated sound devices (-1: none unless --sound-in/--sound-out)
  std::string soundIn;    // diagram: capture of device 0: a WAV file or sine:HZ[:AMPLITUDE]
  std::string soundOut;   // diagram: playback of device 0 into this WAV file
  std::string dialogScript;
  bool dialogLog = false;
  bool verbose = false;
  bool noOptions = false;
  bool silent = false;
  long rows = 5;
  int breakAfter = 0;
  std::vector<int> answers;
  std::optional<SYSTEMTIME> clock;
  std::vector<VarSetting> vars;
  double rate = 100;    // timer: ticks per second asked for (acquire: samples per second)
  bool rateGiven = false;
  double seconds = 1;   // timer: how long the timer runs (isa: board time recorded)
  long timerType = 4;   // timer: 3 the debug timer, 4 the thread timer
  long blockType = 0;   // info: the one block type to show (0: every type)
  bool secondsGiven = false;
  std::string config;         // acquire: the driver's configuration file
  std::string mode = "block";  // acquire: block or single
  long cycles = 5;            // acquire: measurement cycles
  std::string out = ".";      // isa: the folder of the recording
  long untilPackets = 0;  // diagram: stop once every sink holds this many packets (0: the file's cycles)
  double timeLimit = 0;   // diagram: stop after this many seconds (0: none)
  long socketWait = 0;    // diagram: ms to wait for socket notifications before each cycle
};

// What a verb works on: the options, the loaded plug-in and the verb's own
// arguments (after the verb and the plug-in).
struct Run {
  const Options& options;
  hostsim::Plugin& plugin;
  std::vector<std::string> args;
};

// A verb: its name, the numbers of arguments it takes after the plug-in
// (with moreArguments: the last number or more), their usage text, the
// options of its own (besides those every verb takes), what it does, and
// its function, which returns the exit code. A new verb is one entry in
// Verbs() plus its function. A verb whose plug-in is not a filter (a block
// package, a driver) has runOwn instead: it loads the plug-in itself.
struct Verb {
  const char* name;
  std::vector<size_t> argumentCounts;
  bool moreArguments;
  const char* usage;
  std::vector<std::string> options;
  const char* what;
  int (*run)(Run&);
  int (*runOwn)(const Options&) = nullptr;
};
const std::vector<Verb>& Verbs();
const Verb* FindVerb(const std::string& name);

// options.cpp
enum class Parsed { Run, Help, Usage };
// Reads the command line into *o; on Usage, *why says what is wrong. Options
// stand before or after the verb; on Help, o->positional holds the verb the
// help is asked for, when one was named.
Parsed ParseOptions(int argc, char** argv, Options* o, std::string* why);
// Every verb with its arguments, and the options.
std::string UsageText();
// One verb: its arguments, what it does and each of its options.
std::string VerbHelp(const Verb& verb);
bool ParseLong(const std::string& text, long* value);
// "NAME=VALUE" or "NAME[row,column]=VALUE"; false when malformed.
bool ParseVarSetting(const std::string& text, VarSetting* setting);

// report.cpp
// Prints messages and message boxes as they come, and the progress bar on
// a terminal.
void InstallEcho();
// Prints a message held back to count its repeats; every report calls it
// before its own lines.
void FlushMessages();
// The line of a long-running verb on a terminal: what it does, its
// elapsed and planned time, redrawn in place; nothing when standard error
// is not a terminal. The line ends when the object goes.
class ElapsedLine {
 public:
  ElapsedLine(std::string verb, double plannedSeconds);
  ~ElapsedLine();
  ElapsedLine(const ElapsedLine&) = delete;
  ElapsedLine& operator=(const ElapsedLine&) = delete;
  // Redraws the line with the text ("cycle 3 of 4") and the times.
  void Update(const std::string& text);
  bool OnTerminal() const { return terminal_; }

 private:
  std::string verb_;
  double planned_;
  double start_;
  double last_ = 0;
  bool drawn_ = false;
  bool terminal_;
};
// The elapsed line of a verb whose work runs inside one call of a
// plug-in: a thread redraws it with the text every tenth of a second
// until Stop(), which joins the thread and ends the line. No thread and
// nothing drawn when standard error is not a terminal.
class ElapsedTicker {
 public:
  ElapsedTicker(std::string verb, std::string text, double plannedSeconds);
  ~ElapsedTicker();
  ElapsedTicker(const ElapsedTicker&) = delete;
  ElapsedTicker& operator=(const ElapsedTicker&) = delete;
  void Stop();

 private:
  std::unique_ptr<ElapsedLine> line_;
  std::string text_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};
// What the progress bar names (the file being loaded).
void SetProgressLabel(const std::string& label);
void PrintStore(long rows);
// The closing lines every verb prints (dialog log, how each dialog without
// a script ended, refusals), and the exit code they imply: kNotDone after
// an error message, an error message box or a refused write, each reason
// on a "not done:" line.
int Summary(const Options& o);
// A line for each dialog that opened without a dialog script and how it
// ended ("the wizard "Import" was cancelled: no dialog script").
void ReportUnscriptedDialogs();
// Whether the plug-in showed a message box with the error icon.
bool ErrorMessageBoxShown();
// Writes a file the user named: into a temporary file beside it, renamed
// over it once written whole, so that a failed write leaves what was there.
// Throws HostError with the reason when it cannot.
void WriteOutput(const std::string& path, const std::function<void(std::ostream&)>& write);
// The plug-in's debug output, to standard error.
void PrintDebugOutput();
std::string Number(double value);
// "1 packet", "3 packets".
std::string Count(long n, const char* one, const char* many);
std::string Field(const char* field, size_t size);
const char* TypeName(SHORT type);
// "single value", "vector of 100", "matrix of 500 x 50".
std::string ShapeText(LONG rows, LONG columns);
// "load, save, load options".
std::string DriverCodes(LONG flags);

// variables.cpp
// The range a numeric variable's accessor gives (eKelVARGETMIN and
// eKelVARGETMAX); a limit it does not write stays empty.
struct VariableRange {
  std::optional<double> low, high;
  bool Given() const { return low || high; }
  // "0 to 100", "... to 100".
  std::string Text() const;
};
VariableRange RangeOf(const hostsim::Plugin& plugin, const hostsim::PluginItem& item);
// Every variable's first element as the plug-in holds it now ([1,0] of a
// vector, [1,1] of a matrix), by name; a variable whose accessor refuses
// the read is left out.
std::vector<std::pair<std::string, std::string>> VariableValues(const hostsim::Plugin& plugin);
// Sets each --set-var: through the plug-in's accessor when it has a
// variable of that name, else as a host variable (with a warning when the
// host knows no variable of that name). Prints what it set; a value the
// accessor refuses throws UsageError.
void ApplyVarSettings(Run& r);

// The verbs.
int RunInfo(Run& r);
// What RunInfo prints, without the closing lines.
void PrintInfo(Run& r);
int RunImport(Run& r);
int RunExport(Run& r);
int RunGet(Run& r);
int RunSet(Run& r);
int RunDiagram(const Options& o);
int RunTimer(const Options& o);
int RunCommand(const Options& o);
int RunAcquire(const Options& o);
int RunIsa(const Options& o);
// info of any library: a filter or driver with KelCallBack (RunInfo), a
// block package, a single-entry driver or the runtime services.
int RunInfoAny(const Options& o);

// blockinfo.cpp
// The block types of a block package with their ports and named
// parameters; false when the library has no block interface.
bool PrintBlockTypes(const std::string& path, long onlyType, bool* typeFound);
// rtservices.cpp
// The runtime services' exports and versions; false when the library is
// not the runtime services.
bool PrintRuntimeServices(const std::string& path);
// The exit code of a verb that throws the host's errors: the words on
// standard error.
int Guarded(const Options& o, const std::function<int()>& verb);

}  // namespace cli
