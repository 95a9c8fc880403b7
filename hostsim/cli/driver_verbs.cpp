// hostsim command <plugin> <command> [arguments...]
//   Runs a command the plug-in offers; numbers for its long and double
//   parameters, texts for its string parameters.
// hostsim acquire <plugin> [--config file] [--mode block|single]
//                          [--rate Hz] [--cycles n]
//   Runs an acquisition driver (user-interface and measurement function) on
//   the simulated HBM device set: creates one input block, loads its
//   configuration (the file, else two channels of the first device), runs
//   the set-up, n cycles on a simulated clock and the tear-down, and prints
//   the values the host received. A set-up the driver refused runs no
//   cycle.
//
// Both print the driver's messages; the exit code is 2 when it reported an
// error, 3 when the verb could not run, else 0.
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

int Fail(const std::string& why) {
  std::cerr << "hostsim: " << why << "\n";
  return 3;
}

bool Number(const std::string& text, double* value) {
  char* end = nullptr;
  *value = strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0';
}

int Command(int argc, char** argv) {
  if (argc < 4) return Fail("usage: hostsim command <plugin> <command> [arguments...]");
  // The simulated devices answer on a simulated clock: waits end at once.
  winplat::ManualTickClock clock(1000000);
  winplat::SetTickClock(&clock);
  hbmsim::SimDeviceSet devices;
  hbmsim::AddDefaultDevices(devices);
  devices.Install();
  std::string error;
  auto plugin = hostsim::Plugin::Load(argv[2], &error);
  if (!plugin) return Fail(error);
  const hostsim::PluginItem* item = plugin->FindItem(eKelCOMMAND, argv[3]);
  if (item == nullptr) return Fail(std::string("no command ") + argv[3]);
  int given = argc - 4;
  if (given != item->cmd.nNumOfParams) {
    return Fail(std::string(argv[3]) + " takes " + std::to_string(item->cmd.nNumOfParams) + " arguments");
  }
  std::vector<std::string> texts(static_cast<size_t>(given));
  std::vector<LONG_PTR> args;
  for (int i = 0; i < given; ++i) {
    std::string a = argv[4 + i];
    if (item->cmd.aParam[i].nType == eKelVARTYPESTRING) {
      texts[static_cast<size_t>(i)] = a;
      args.push_back(reinterpret_cast<LONG_PTR>(texts[static_cast<size_t>(i)].data()));
    } else {
      double v;
      if (!Number(a, &v)) return Fail("argument " + std::to_string(i + 1) + " is not a number: " + a);
      args.push_back(static_cast<LONG_PTR>(v));
    }
  }
  try {
    plugin->CommandArgs(argv[3], args);
  } catch (const hostsim::HostError& e) {
    return Fail(e.what());
  }
  std::cout << "command " << argv[3] << " done\n";
  plugin.reset();
  winplat::SetTickClock(nullptr);
  return gError ? 2 : 0;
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

int Acquire(int argc, char** argv) {
  if (argc < 3) return Fail("usage: hostsim acquire <plugin> [--config file] [--mode block|single] [--rate Hz] [--cycles n]");
  std::string configFile, mode = "block";
  double rate = 1000, cycles = 5;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Fail(a + " takes a value");
    std::string v = argv[++i];
    if (a == "--config") configFile = v;
    else if (a == "--mode" && (v == "block" || v == "single")) mode = v;
    else if (a == "--rate" && Number(v, &rate) && rate > 0) continue;
    else if (a == "--cycles" && Number(v, &cycles) && cycles >= 0) continue;
    else return Fail("bad option " + a + " " + v);
  }
  winplat::ManualTickClock clock(1000000);
  winplat::SetTickClock(&clock);
  hbmsim::SimDeviceSet devices;
  hbmsim::AddDefaultDevices(devices);
  devices.Install();
  std::string error;
  auto plugin = hostsim::Plugin::Load(argv[2], &error);
  if (!plugin) return Fail(error);
  const TSVDriverDescr* descr = DriverDescr(*plugin);
  if (descr == nullptr) return Fail(std::string(argv[2]) + " offers no acquisition driver");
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
    if (gError || !acq.Errors().empty()) cycles = 0;  // a refused set-up runs no cycle
    const uint64_t stepMs = static_cast<uint64_t>(interval * 1000.0 + 0.5);
    for (long c = 0; c < static_cast<long>(cycles); ++c) {
      clock.Advance(stepMs > 0 ? stepMs : 1);
      meas(eInputValueGet, &list);
    }
    meas(eMeasureStop, &op);
    meas(eFinalStop, &deviceList);
    meas(eInputDeInit, &list);
    meas(eDeviceDeInit, &deviceList);
    meas(eDriverDeInit, acq.Services());
    for (auto& [number, channel] : acq.Task(1).inputs) {
      std::cout << "channel " << number << " [" << channel.unit << "]:";
      for (double v : channel.values) std::cout << " " << v;
      std::cout << "\n";
    }
  } catch (const hostsim::HostError& e) {
    return Fail(e.what());
  }
  plugin.reset();
  winplat::SetTickClock(nullptr);
  return gError ? 2 : 0;
}

}  // namespace

int RunDriverVerb(int argc, char** argv) {
  if (argc < 2) return -1;
  std::string verb = argv[1];
  if (verb != "command" && verb != "acquire") return -1;
  Echo();
  return verb == "command" ? Command(argc, argv) : Acquire(argc, argv);
}
