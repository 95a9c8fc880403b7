// hostsim command <plugin> <command> [arguments...]
//   Runs a command the plug-in offers; numbers for its long and double
//   parameters, texts for its string parameters. Prints each variable the
//   command changed (a command answers in its variables); a failure the
//   plug-in's status variable reports is no success.
// hostsim acquire <plugin> [--config file] [--mode block|single]
//                          [--rate Hz] [--cycles n]
//   Runs an acquisition driver (user-interface and measurement function) on
//   the simulated HBM device set: creates one input block, loads its
//   configuration (the file, else two channels of the first device), runs
//   the set-up, n cycles on a simulated clock and the tear-down, and prints
//   the values the host received. A set-up the driver refused runs no
//   cycle.
//
// Both print the driver's messages and message boxes; the exit code is 2
// when it reported an error (a message, a message box with the error icon,
// a failure status) or the measurement brought no value, each reason on a
// "not done:" line, 1 for a command line the verb cannot
// take, 3 when the verb could not run, else 0.
#include "driver_verbs.h"

#include <hbmsim/devices.h>
#include <host/acqdriver.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>
#include <hostsim/meas.h>
#include <winplat/clock.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool gError = false;

void Echo() {
  hostsim::SetMessageListener([](const hostsim::Message& m) {
    const char* kind = m.kind == hostsim::MessageKind::Error     ? "error"
                       : m.kind == hostsim::MessageKind::Warning ? "warning"
                       : m.kind == hostsim::MessageKind::Log     ? "log"
                                                                 : "info";
    if (m.kind == hostsim::MessageKind::Error) gError = true;
    std::cout << kind << ": " << (m.parameter.empty() ? m.text : m.parameter) << "\n";
  });
}

int Fail(const std::string& why, int code = cli::kHostError) {
  std::cerr << "hostsim: " << why << "\n";
  return code;
}

// The exit code after the driver ran: kNotDone after an error it reported,
// said on a "not done:" line.
int Outcome() {
  if (cli::ErrorMessageBoxShown()) {
    std::cout << "not done: the driver showed an error message box\n";
    return cli::kNotDone;
  }
  if (gError) std::cout << "not done: the driver reported an error\n";
  return gError ? cli::kNotDone : cli::kDone;
}

// Plug-ins that answer a command in a status variable: the variable, its
// value for success and the variable of its text.
const struct {
  const char* plugin;
  const char* status;
  const char* done;
  const char* text;
} kCommandStatus[] = {{"xlsfilter", "EXCELStat", "0", "EXCELStatText"}};

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.rfind('.'));
}

// What the command set: each variable whose first element changed, and
// the failure its plug-in's status variable reports (empty when none).
std::string PrintWhatChanged(const hostsim::Plugin& plugin,
                             const std::vector<std::pair<std::string, std::string>>& before) {
  std::string failure;
  const auto after = cli::VariableValues(plugin);
  bool changed = false;
  for (const auto& [name, value] : after) {
    bool same = false;
    for (const auto& [oldName, oldValue] : before) same = same || (oldName == name && oldValue == value);
    if (!same) std::cout << "  set " << name << " = " << value << "\n";
    changed = changed || !same;
  }
  if (!changed) std::cout << "  no variable changed\n";
  for (const auto& s : kCommandStatus) {
    if (BaseName(plugin.Path()) != s.plugin) continue;
    std::string status, text;
    for (const auto& [name, value] : after) {
      if (name == s.status) status = value;
      if (name == s.text) text = value;
    }
    if (!status.empty() && status != s.done) failure = std::string(s.status) + " " + status + ": " + text;
  }
  return failure;
}

// The simulated HBM devices on a simulated clock (waits end at once), for
// as long as the verb runs.
struct SimulatedDevices {
  winplat::ManualTickClock clock{1000000};
  hbmsim::SimDeviceSet devices;
  SimulatedDevices() {
    winplat::SetTickClock(&clock);
    hbmsim::AddDefaultDevices(devices);
    devices.Install();
  }
  ~SimulatedDevices() { winplat::SetTickClock(nullptr); }
};

bool Number(const std::string& text, double* value) {
  char* end = nullptr;
  *value = strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0';
}

int Command(const cli::Options& o) {
  const std::string& name = o.positional[2];
  const std::vector<std::string> given(o.positional.begin() + 3, o.positional.end());
  SimulatedDevices simulated;
  std::string error;
  auto plugin = hostsim::Plugin::Load(o.positional[1], &error);
  if (!plugin) return Fail(error);
  cli::Run run{o, *plugin, {}};
  cli::ApplyVarSettings(run);
  const hostsim::PluginItem* item = plugin->FindItem(eKelCOMMAND, name);
  if (item == nullptr) return Fail("no command " + name, cli::kUsage);
  if (static_cast<int>(given.size()) != item->cmd.nNumOfParams) {
    return Fail(name + " takes " + std::to_string(item->cmd.nNumOfParams) + " arguments", cli::kUsage);
  }
  std::vector<std::string> texts(given.size());
  std::vector<LONG_PTR> args;
  for (size_t i = 0; i < given.size(); ++i) {
    if (item->cmd.aParam[i].nType == eKelVARTYPESTRING) {
      texts[i] = given[i];
      args.push_back(reinterpret_cast<LONG_PTR>(texts[i].data()));
    } else {
      double v;
      if (!Number(given[i], &v)) {
        return Fail("argument " + std::to_string(i + 1) + " is not a number: " + given[i], cli::kUsage);
      }
      args.push_back(static_cast<LONG_PTR>(v));
    }
  }
  // A command declares no result (the family's are void functions): it
  // answers in the variables it sets, which are its result here.
  const auto before = cli::VariableValues(*plugin);
  try {
    plugin->CommandArgs(name, args);
  } catch (const hostsim::HostError& e) {
    return Fail(e.what());
  }
  std::cout << "command " << name << " ran\n";
  const std::string failure = PrintWhatChanged(*plugin, before);
  plugin.reset();
  const int code = Outcome();
  if (!failure.empty()) {
    std::cout << "not done: the command reported " << failure << "\n";
    return cli::kNotDone;
  }
  return code;
}

// The acquisition-driver item of the plug-in.
const TSVDriverDescr* DriverDescr(const hostsim::Plugin& plugin) {
  for (const hostsim::PluginItem& item : plugin.Items()) {
    if (item.kind > eKelSVDRIVER && item.kind < eKelSVDRIVER + 16 && item.raw.size() >= sizeof(TSVDriverDescr)) {
      return reinterpret_cast<const TSVDriverDescr*>(item.raw.data());
    }
  }
  return nullptr;
}

std::string DefaultConfig(const std::string& id) {
  std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Measurement>\n"
                  "<Device Name=\"MX840B_1\" SerialNumber=\"SN-0001\" IPAddress=\"10.0.0.11\" Port=\"5001\" "
                  "Family=\"quantumx\" FirmwareVersion=\"1.0\" HardwareVersion=\"1.0\" Model=\"MX840B\" DeviceIndex=\"1\"/>\n"
                  "<Settings Synchron=\"False\" SaveFilter=\"False\"/>\n";
  for (const char* element : {"AvailableChannel", "MeasurementChannel"}) {
    for (int c = 0; c < 2; ++c) {
      t += std::string("<") + element + (std::string(element) == "MeasurementChannel" ? " Active=\"True\"" : "") +
           " Type=\"1\" Connectorindex=\"" + std::to_string(c) + "\" Signalindex=\"0\" Channelname=\"CH" +
           std::to_string(c + 1) + "\" Signalname=\"Signal" + std::to_string(c + 1) +
           "\" Deviceindex=\"1\" Devicename=\"MX840B_1\" Terminal=\"" + std::to_string(c) + "\" blnUsed=\"True\" UsedBy=\"" +
           id + "\" JSONStringConnector=\"{&quot;Range&quot;:10}\" EngineeringUnit=\"V\"/>\n";
    }
  }
  return t + "</Measurement>\n";
}

int Acquire(const cli::Options& o) {
  const std::string& path = o.positional[1];
  const std::string& configFile = o.config;
  const std::string& mode = o.mode;
  const double rate = o.rateGiven ? o.rate : 1000;
  long cycles = o.cycles;
  SimulatedDevices simulated;
  winplat::ManualTickClock& clock = simulated.clock;
  std::string error;
  auto plugin = hostsim::Plugin::Load(path, &error);
  if (!plugin) return Fail(error);
  const TSVDriverDescr* descr = DriverDescr(*plugin);
  if (descr == nullptr) return Fail(path + " offers no acquisition driver");
  std::string userIFct = descr->szUserIFct, measFct = descr->szMeasFct;
  auto ui = [&](LONG code, void* data) { plugin->CallExport(userIFct, code, data); };
  auto meas = [&](LONG code, void* data) { plugin->CallExport(measFct, code, data); };
  try {
    TUserICreateData create{};
    ui(eUserICreate, &create);
    std::string id(create.szBlockId, strnlen(create.szBlockId, sizeof create.szBlockId));
    std::string text = DefaultConfig(id);
    if (!configFile.empty()) {
      std::ifstream in(configFile, std::ios::binary);
      if (!in) return Fail("cannot read " + configFile);
      std::stringstream s;
      s << in.rdbuf();
      text = s.str();
    }
    std::string blockName = "Input";
    TUserIGetSetData params{};
    params.lObjectKind = 1;
    params.pszBlockName = blockName.data();
    snprintf(params.szDeviceString, sizeof params.szDeviceString, "%s", "HBMVorlan");
    snprintf(params.szChannelString, sizeof params.szChannelString, "%s", id.c_str());
    params.hParams = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    if (params.hParams == nullptr) return Fail("out of memory");
    memcpy(GlobalLock(params.hParams), text.c_str(), text.size() + 1);
    GlobalUnlock(params.hParams);
    ui(eUserISetParams, &params);

    // The host's channels: one per measured channel of the configuration.
    size_t channels = 0;
    for (size_t at = 0; (at = text.find("<MeasurementChannel", at)) != std::string::npos; ++at) ++channels;
    if (channels == 0) return Fail("the configuration measures no channel");
    hostsim::Acquisition acq;
    const double interval = 1.0 / rate;
    acq.SetTaskInterval(1, interval);
    TDeviceLst deviceList{};
    deviceList.pServices = acq.Services();
    std::vector<TInputChannel> inputs(channels);
    TInputLst list{};
    list.lTask = 1;
    list.lMode = mode == "block" ? eInputBlock : eInputSingle;
    list.uChannelLstLength = static_cast<WORD>(channels);
    list.pChannels = inputs.data();
    list.pServices = acq.Services();
    for (size_t i = 0; i < channels; ++i) {
      inputs[i].lChannelNumber = static_cast<LONG>(i);
      snprintf(inputs[i].szBlockId, sizeof inputs[i].szBlockId, "%s", id.c_str());
    }
    TTaskOperation op{};
    op.dInterval = interval;
    meas(eDriverInit, acq.Services());
    meas(eDeviceInit, &deviceList);
    meas(eInputInit, &list);
    meas(eFinalInit, &deviceList);
    meas(eMeasureStart, &op);
    const bool refused = gError || !acq.Errors().empty();
    if (refused) cycles = 0;  // a refused set-up runs no cycle
    const uint64_t stepMs = static_cast<uint64_t>(interval * 1000.0 + 0.5);
    for (long c = 0; c < cycles; ++c) {
      clock.Advance(stepMs > 0 ? stepMs : 1);
      meas(eInputValueGet, &list);
    }
    meas(eMeasureStop, &op);
    meas(eFinalStop, &deviceList);
    meas(eInputDeInit, &list);
    meas(eDeviceDeInit, &deviceList);
    meas(eDriverDeInit, acq.Services());
    size_t values = 0;
    for (auto& [number, channel] : acq.Task(1).inputs) {
      std::cout << "channel " << number << " [" << channel.unit << "]:";
      for (double v : channel.values) std::cout << " " << v;
      std::cout << "\n";
      values += channel.values.size();
    }
    for (LONG e : acq.Errors()) std::cout << "error: the driver reported error " << e << " to the host\n";
    if (refused) {
      std::cout << "the driver refused the set-up: no cycle ran\n";
    } else if (cycles == 0) {
      std::cout << "nothing measured: --cycles 0 runs no cycle\n";
    } else if (values == 0) {
      std::cout << "nothing measured: no value reached the host in " << cycles << " cycles\n";
    }
    if (values == 0) gError = true;
  } catch (const hostsim::HostError& e) {
    return Fail(e.what());
  }
  plugin.reset();
  return Outcome();
}

}  // namespace

int RunCommandVerb(const cli::Options& o) {
  Echo();
  return cli::Guarded(o, [&] { return Command(o); });
}

int RunAcquireVerb(const cli::Options& o) {
  Echo();
  return Acquire(o);
}
