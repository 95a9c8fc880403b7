// The verbs "import" and "export": the host's sequence around a file
// driver. Before a load (save) the host runs the driver's load (save)
// options code when the driver offers it, and goes on only when the user
// did not cancel.
#include "cli.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace cli {

namespace {

const hostsim::PluginItem& Driver(const Run& r, LONG code, const char* what) {
  const hostsim::PluginItem* driver = r.plugin.FileDriver(r.options.driver);
  if (driver == nullptr) {
    throw hostsim::HostError(r.options.driver.empty() ? r.plugin.Path() + " offers no file driver"
                                                      : "no file driver " + r.options.driver);
  }
  if ((driver->file.lFlags & code) == 0) {
    throw hostsim::HostError("file driver " + driver->name + " does not " + what + " files (it offers " +
                             DriverCodes(driver->file.lFlags) + ")");
  }
  return *driver;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PrintHeader(const Run& r, const hostsim::PluginItem& driver) {
  std::cout << "file     " << r.args[0] << "\n"
            << "plug-in  " << r.plugin.Path() << "\n"
            << "driver   " << driver.name << " (" << DriverCodes(driver.file.lFlags) << ")\n";
}

// What an options code answered besides 0 (go on): 1 is the family's
// "cancelled"; a plug-in with answers of its own names them here.
const struct {
  const char* plugin;
  LONG result;
  const char* words;
} kOptionsAnswers[] = {{"xlsfilter", 9999, "cancelled"}, {"xlsfilter", 1, "failed"}};

std::string OptionsAnswer(const std::string& pluginPath, LONG result) {
  std::string name = BaseName(pluginPath);
  name = name.substr(0, name.rfind('.'));
  for (const auto& a : kOptionsAnswers) {
    if (name == a.plugin && result == a.result) return std::string(a.words) + " (" + std::to_string(result) + ")";
  }
  if (result == 1) return "cancelled";
  return "failed with the answer " + std::to_string(result) + ", which the family does not name";
}

// Runs the options code when the driver offers it and the user did not ask
// to skip it; false when the dialog was cancelled or failed.
bool OptionsStep(Run& r, const hostsim::PluginItem& driver, LONG code, const char* what) {
  if (r.options.noOptions || (driver.file.lFlags & code) == 0) return true;
  LONG result = r.plugin.FileFct(static_cast<UINT>(code), r.args[0], driver.name);
  FlushMessages();
  if (result == 0) return true;
  std::cout << what << " " << OptionsAnswer(r.plugin.Path(), result) << "\n";
  return false;
}

std::string Reason() { return std::strerror(errno); }

LONG LongestChannel() {
  LONG rows = 0;
  for (LONG n = 1; n <= hostsim::ChannelCount(); ++n) rows = std::max(rows, hostsim::ReadChannel(n).channel->count);
  return rows;
}

// A file's size and time, to tell whether a save wrote it.
struct FileStamp {
  bool exists = false;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
  std::error_code e;
  FileStamp s;
  s.exists = std::filesystem::is_regular_file(path, e);
  if (!s.exists) return s;
  s.size = std::filesystem::file_size(path, e);
  s.time = std::filesystem::last_write_time(path, e);
  return s;
}

// The closing lines of an import that stored nothing: the outputs stay as
// they were.
void NothingStored(const Options& o) {
  for (const std::string* output : {&o.csv, &o.json}) {
    if (!output->empty()) std::cout << *output << " not written\n";
  }
  std::cout << "not done: nothing stored\n";
}

}  // namespace

// import <file>
int RunImport(Run& r) {
  const Options& o = r.options;
  const hostsim::PluginItem& driver = Driver(r, eKelFILELOAD, "load");
  PrintHeader(r, driver);
  ApplyVarSettings(r);
  if (!OptionsStep(r, driver, eKelFILELOADDLG, "load options")) {
    Summary(o);
    NothingStored(o);
    return kNotDone;
  }
  SetProgressLabel(BaseName(r.args[0]));
  r.plugin.FileFct(eKelFILELOAD, r.args[0], driver.name);
  FlushMessages();
  const LONG channels = hostsim::ChannelCount();
  if (channels > 0) PrintStore(o.rows);
  const bool interrupted = hostsim::BreakAnswered();
  const bool aborted = hostsim::DataLoadAborts() > 0;
  if (interrupted) std::cout << "not done: interrupted after " << LongestChannel() << " rows\n";
  if (aborted) std::cout << "not done: load aborted by the plug-in\n";
  const bool stored = LongestChannel() > 0;
  // Only what was stored goes out: a failed load leaves the user's files.
  if (stored) {
    if (!o.csv.empty()) WriteOutput(o.csv, [](std::ostream& out) { hostsim::WriteCsv(out); });
    if (!o.json.empty()) WriteOutput(o.json, [](std::ostream& out) { hostsim::WriteJson(out); });
  }
  int code = Summary(o);
  if (!stored) {
    NothingStored(o);
    // Some plug-ins give their reasons in their debug output only.
    if (!o.verbose) PrintDebugOutput();
    return kNotDone;
  }
  return interrupted || aborted ? kNotDone : code;
}

// export <file>
int RunExport(Run& r) {
  const Options& o = r.options;
  const hostsim::PluginItem& driver = Driver(r, eKelFILESAVE, "save");
  PrintHeader(r, driver);
  if (!o.fromCsv.empty()) {
    std::ifstream in(o.fromCsv, std::ios::binary);
    if (!in) throw hostsim::HostError("cannot read " + o.fromCsv + ": " + Reason());
    std::string why;
    if (!hostsim::ReadCsv(in, &why)) throw hostsim::HostError(o.fromCsv + ": " + why);
    std::cout << "channels " << hostsim::ChannelCount() << " from " << o.fromCsv << "\n";
  }
  ApplyVarSettings(r);
  if (!OptionsStep(r, driver, eKelFILESAVEDLG, "save options")) {
    Summary(o);
    std::cout << "not done: nothing written\n";
    return kNotDone;
  }
  const FileStamp before = StampOf(r.args[0]);
  r.plugin.FileFct(eKelFILESAVE, r.args[0], driver.name);
  FlushMessages();
  const FileStamp after = StampOf(r.args[0]);
  int code = Summary(o);
  if (!after.exists || after == before) {
    std::cout << "not done: nothing written to " << r.args[0] << "\n";
    return kNotDone;
  }
  std::cout << "wrote " << r.args[0] << " (" << after.size << " bytes)\n";
  return code;
}

}  // namespace cli
