// A simulated set of HBM devices behind the device API (hbmapi/exlib.h):
// devices on the network with their connectors and signals, signal values
// that follow the tick clock, the settings the API was given, and a
// configuration dialog answered by script. Install() registers the API and
// dialog classes so that CoCreateInstance finds them.
//
// Signal values: sample s (from 0, counted from the start of the block
// measurement, at the measurement's rate) of signal (device number d,
// connector c, signal g) is d * 100 + c + g / 10 + (s % 1000) / 1000; a
// single value read at tick t ms is the same with s = t / 10. A value set
// as output is read back as single value until the next Reset.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace hbmsim {

struct SimSignal {
  LONG connector = 0;
  LONG signal = 0;
  std::string filterType = "Hbm.Api.Common.Entities.Filters.BesselFilter";
  double filterFrequency = 100.0;  // negative: the connector has no filter
  double filterSampleRate = 1200.0;
};

struct SimDevice {
  std::string name;
  std::string serialNumber;
  std::string address;
  std::string family = "QuantumX";
  LONG port = 5001;  // the port the device answers on
  bool onNetwork = true;   // found by a scan
  bool connectable = true;
  double maxRate = 100000.0;  // AddToMeasurement sets at most this rate
  std::vector<SimSignal> signals;
};

// One step of the scripted configuration dialog: edit the file (may be
// empty), then close with the result.
struct DialogStep {
  LONG result = 0;
  std::function<void(const std::string& configFile)> edit;
};

class SimDeviceSet {
 public:
  SimDeviceSet();
  ~SimDeviceSet();
  SimDeviceSet(const SimDeviceSet&) = delete;
  SimDeviceSet& operator=(const SimDeviceSet&) = delete;

  // Registers the API and dialog classes for this set (the latest
  // installed set answers); the destructor revokes them.
  void Install();
  void Uninstall();

  std::vector<SimDevice> devices;
  // Scans that find nothing before the devices appear (-1: never).
  int scanMisses = 0;
  // GetMeasurementValues answers status 1 (connection lost) from this call
  // on (counted from 1; 0: never).
  int lostAfterFetches = 0;
  // GetSingleMeasurementValue answers status 1 for this device number.
  LONG singleFailDevice = 0;
  // StartMeasurement answers -1.
  bool failStart = false;
  // Most samples one GetMeasurementValues call delivers per signal.
  LONG maxSamplesPerFetch = 100000;
  std::deque<DialogStep> dialogScript;

  // What the API was asked, one text per call in order, e.g.
  // "ConnectDeviceCpp(10.0.0.11,quantumx,1,SN-A,5001)", "DisConnectDevice(1)".
  std::vector<std::string> Calls() const;
  void ClearCalls();
  int CountCalls(const std::string& prefix) const;
  // The files the dialog was shown with, in order.
  std::vector<std::string> DialogFiles() const;
  // The settings last written: JSON per (device, connector[, signal]),
  // filters per (device, connector) as "type frequency rate".
  std::map<std::pair<LONG, LONG>, std::string> connectorSettings;
  std::map<std::tuple<LONG, LONG, LONG>, std::string> channelSettings;
  std::map<std::tuple<LONG, LONG, LONG>, double> outputs;
  std::map<std::pair<LONG, LONG>, bool> autoFilters;

  // The value the set gives for a signal at a sample (see the header).
  static double SignalValue(LONG device, LONG connector, LONG signal, uint64_t sample);

  // --- used by the API objects ---
  struct Registered {
    LONG device;
    LONG connector;
    LONG signal;
  };
  struct Measurement {
    std::vector<Registered> signals;
    double rate = 0;
    bool running = false;
    bool stopped = false;
    uint64_t startMs = 0;
    uint64_t delivered = 0;  // samples per signal handed out
    int fetches = 0;
  };
  std::mutex lock;
  std::map<LONG, const SimDevice*> connected;  // device number -> device
  std::map<LONG, Measurement> measurements;
  std::vector<std::string> calls;
  std::vector<std::string> dialogFiles;
  int scans = 0;
  void Log(const std::string& call);
  const SimDevice* DeviceOf(LONG number) const;
  const SimSignal* SignalOf(LONG number, LONG connector, LONG signal) const;

 private:
  DWORD apiCookie_ = 0;
  DWORD dialogCookie_ = 0;
  void* apiFactory_ = nullptr;
  void* dialogFactory_ = nullptr;
};

// Two QuantumX devices with four connectors each and one further device of
// another family, as the command-line host offers them.
void AddDefaultDevices(SimDeviceSet& set);

}  // namespace hbmsim
