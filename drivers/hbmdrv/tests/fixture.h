// The HBM driver loaded into the stand-in host with a simulated device set
// on a manual tick clock, and the host records a test builds around it.
#pragma once

#include <gtest/gtest.h>
#include <host/acqdriver.h>
#include <hbmsim/devices.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>
#include <hostsim/meas.h>
#include <winplat/clock.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace hbmtest {

// A file that cannot be opened yields an empty string, the same result as an empty file, so a
// caller that must tell them apart has to check first. Binary mode keeps line endings as they are
// on disk.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// With KEL_SOURCE_DIR unset the result is "../drivers/hbmdrv/tests", which resolves against the
// working directory of the test run.
inline std::string SourceDir() {
  const char* dir = getenv("KEL_SOURCE_DIR");
  return std::string(dir != nullptr ? dir : "..") + "/drivers/hbmdrv/tests";
}

// One channel of a block configuration as the layout stores it.
struct Chan {
  // The tests fill Chan by position, as in {1, 2, 0, "CH2", "Speed", 1, true, "", "m/s"}, so a new
  // field belongs at the end and the order of the existing ones must stay.
  int type = 1;
  int connector = 0;
  int signal = 0;
  std::string name;
  std::string signalName;
  int terminal = 0;
  bool active = true;
  std::string json;  // connector JSON, XML-escaped
  std::string unit = "N";
  bool measured = true;  // false: an available channel only, not used
};

struct Dev {
  std::string name = "MX840B_1";
  std::string serial = "SN-0001";
  std::string address = "10.0.0.11";
  std::string family = "quantumx";
  // Ties channels to their device: BlockText writes it on the Device element and again on each
  // channel of that device.
  int index = 1;
  std::vector<Chan> channels;
};

// The block record text of devices whose channels are all measured.
inline std::string BlockText(const std::vector<Dev>& devices, const std::string& blockId) {
  std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Measurement>\n";
  for (const Dev& d : devices) {
    // Values go into the attributes unescaped, so a name with a quote or an ampersand must arrive
    // already escaped. The model is the first six characters of the name: "MX840B_1" gives
    // "MX840B".
    t += "<Device Name=\"" + d.name + "\" SerialNumber=\"" + d.serial + "\" IPAddress=\"" + d.address +
         "\" Port=\"5001\" Family=\"" + d.family + "\" FirmwareVersion=\"4.2\" HardwareVersion=\"1.0\" Model=\"" +
         d.name.substr(0, 6) + "\" DeviceIndex=\"" + std::to_string(d.index) + "\"/>\n";
  }
  t += "<Settings Synchron=\"False\" SaveFilter=\"False\"/>\n";
  for (const Dev& d : devices) {
    // Two passes per device put its available channels ahead of its measured ones.
    for (const char* element : {"AvailableChannel", "MeasurementChannel"}) {
      for (const Chan& c : d.channels) {
        bool measurement = std::string(element) == "MeasurementChannel";
        // A channel with measured false keeps its AvailableChannel element, with blnUsed "False"
        // and an empty UsedBy, and gets no MeasurementChannel element.
        if (measurement && !c.measured) continue;
        t += std::string("<") + element + (std::string(element) == "MeasurementChannel"
                                               ? std::string(" Active=\"") + (c.active ? "True" : "False") + "\""
                                               : std::string());
        t += " Type=\"" + std::to_string(c.type) + "\" Connectorindex=\"" + std::to_string(c.connector) +
             "\" Signalindex=\"" + std::to_string(c.signal) + "\" Channelname=\"" + c.name + "\" Signalname=\"" +
             c.signalName + "\" Deviceindex=\"" + std::to_string(d.index) + "\" Devicename=\"" + d.name +
             "\" Terminal=\"" + std::to_string(c.terminal) + "\" blnUsed=\"" + (c.measured ? "True" : "False") +
             "\" UsedBy=\"" + (c.measured ? blockId : std::string()) +
             "\" JSONStringConnector=\"" + c.json + "\" JSONStringChannel=\"\" FilterType=\"Bessel\"" +
             " FilterFrequency=\"100.000000\" EngineeringUnit=\"" + c.unit + "\"/>\n";
      }
    }
  }
  return t + "</Measurement>\n";
}

class HbmDriverTest : public ::testing::Test {
 protected:
  // The order matters. Loading the driver starts the device API and waits on the tick clock, so
  // the clock and the simulated devices must be in place before Load().
  void SetUp() override {
    char pattern[] = "/tmp/hbmdrv-test-XXXXXX";
    // mkdtemp replaces the X characters in place and returns the same buffer, which is why the
    // pattern is a writable array and not a literal.
    char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    temp_ = made;
    setenv("TEMP", temp_.c_str(), 1);
    hostsim::Reset();
    winplat::SetTickClock(&clock);
    hbmsim::AddDefaultDevices(sim);
    sim.Install();
    Load();
  }
  // The plugin goes first, while the simulated devices and the clock it was started with are still
  // installed.
  void TearDown() override {
    plugin.reset();
    sim.Uninstall();
    winplat::SetTickClock(nullptr);
    // The error_code overload keeps remove_all from throwing, so a leftover directory cannot fail
    // the test.
    std::error_code ignored;
    std::filesystem::remove_all(temp_, ignored);
    unsetenv("TEMP");
    hostsim::Reset();
  }
  // The path is relative, so the test must run in the directory that holds the library. A failed
  // assertion returns from Load() alone, and the caller goes on unless it checks; inside SetUp the
  // framework then skips the test body.
  void Load() {
    std::string error;
    plugin = hostsim::Plugin::Load("./hbmdrv.so", &error);
    ASSERT_NE(plugin, nullptr) << error;
  }
  LONG Call(const char* name) const { return plugin->CallExport(name); }
  template <class... A>
  LONG Call(const char* name, A... args) const {
    return plugin->CallExport(name, args...);
  }
  void UserIFct(LONG code, void* data) const { plugin->CallExport("HBMVorlanUserIFct", code, data); }
  void MeasFct(LONG code, void* data) const { plugin->CallExport("HBMVorlanMeasFct", code, data); }

  // Creates a block and loads its configuration as a layout load would.
  std::string CreateBlock(const std::vector<Dev>& devices, const std::string& name = "Block A") {
    TUserICreateData create{};
    UserIFct(eUserICreate, &create);
    std::string id = create.szBlockId;
    SetParams(id, BlockText(devices, id), name);
    return id;
  }
  void SetParams(const std::string& id, const std::string& text, const std::string& name) {
    TUserIGetSetData data{};
    data.lObjectKind = 1;
    // Kept in a member because pszBlockName points into it. The pointer stays good after this
    // method returns, until the next SetParams call replaces the name.
    blockName_ = name;
    data.pszBlockName = blockName_.data();
    snprintf(data.szDeviceString, sizeof data.szDeviceString, "HBMVorlan");
    snprintf(data.szChannelString, sizeof data.szChannelString, "%s", id.c_str());
    // One byte more than the text, for the terminator that the memcpy below copies along. A
    // movable block has a handle and no fixed address, hence the lock around the copy.
    data.hParams = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    memcpy(GlobalLock(data.hParams), text.c_str(), text.size() + 1);
    GlobalUnlock(data.hParams);
    UserIFct(eUserISetParams, &data);
  }
  // The block record text the driver hands out, with its stated size.
  std::string GetParams(const std::string& id, LONG* size = nullptr) {
    TUserIGetSetData data{};
    data.lObjectKind = 1;
    snprintf(data.szDeviceString, sizeof data.szDeviceString, "HBMVorlan");
    snprintf(data.szChannelString, sizeof data.szChannelString, "%s", id.c_str());
    UserIFct(eUserIGetParams, &data);
    if (data.hParams == nullptr) return "<none>";
    const char* p = static_cast<const char*>(GlobalLock(data.hParams));
    // The length comes from the stated size and not from a terminator, so a wrong size shows up in
    // the text. Zero or a negative size gives an empty string.
    std::string text(p, data.lParamsSize > 0 ? static_cast<size_t>(data.lParamsSize) : 0);
    GlobalUnlock(data.hParams);
    // The receiver owns the returned handle and frees it once the text is copied out.
    GlobalFree(data.hParams);
    if (size != nullptr) *size = data.lParamsSize;
    return text;
  }

  // Start-up sleeps 5000 ms on this clock, so a test body begins at 105000 ms. The expected single
  // values depend on that.
  winplat::ManualTickClock clock{100000};
  hbmsim::SimDeviceSet sim;
  std::unique_ptr<hostsim::Plugin> plugin;
  std::string temp_;
  std::string blockName_;
};

// An input list of the host around the acquisition's services record.
struct InputList {
  // Host channel i + 1 stands for terminals[i]: with {1, 2}, host channel 1 reads terminal 1.
  InputList(hostsim::Acquisition& acq, LONG task, LONG mode, const std::string& blockId, std::vector<LONG> terminals)
      : channels(terminals.size()) {
    list.lTask = task;
    list.lMode = mode;
    list.uChannelLstLength = static_cast<WORD>(terminals.size());
    // Points into the vector of this object. Resizing channels or copying the record would leave
    // the list pointing at the wrong storage, so tests hold it in place or through a unique_ptr.
    list.pChannels = channels.data();
    list.pServices = acq.Services();
    for (size_t i = 0; i < terminals.size(); ++i) {
      channels[i].lChannelNumber = terminals[i];
      snprintf(channels[i].szBlockId, sizeof channels[i].szBlockId, "%s", blockId.c_str());
    }
  }
  std::vector<TInputChannel> channels;
  TInputLst list{};
};

// Laid out like InputList, with the same rule that channels must not be resized or the record
// copied, because the list points into it.
struct OutputList {
  OutputList(hostsim::Acquisition& acq, LONG task, const std::string& blockId, std::vector<LONG> terminals)
      : channels(terminals.size()) {
    list.lTask = task;
    // A non-zero start value, so that the 0 expected after eOutputInit must have been written by
    // the driver.
    list.lMode = 9;
    list.uChannelLstLength = static_cast<WORD>(terminals.size());
    list.pChannels = channels.data();
    list.pServices = acq.Services();
    for (size_t i = 0; i < terminals.size(); ++i) {
      channels[i].lChannelNumber = terminals[i];
      // Low and high byte differ, 0x34 and 0x12, so an interrupt exchange that swaps the two bytes
      // of the id would be noticed.
      channels[i].lOutputId = 0x1234 + static_cast<LONG>(i);
      channels[i].wOutputId2 = 7;
      snprintf(channels[i].szBlockId, sizeof channels[i].szBlockId, "%s", blockId.c_str());
    }
  }
  std::vector<TOutputChannel> channels;
  TOutputLst list{};
};

// Keeps the order of arrival. Tests compare the whole list, so an additional message of the same
// kind fails them as well.
inline std::vector<std::string> MessageTexts(hostsim::MessageKind kind) {
  std::vector<std::string> out;
  for (const auto& m : hostsim::Messages()) {
    if (m.kind == kind) out.push_back(m.parameter);
  }
  return out;
}

}  // namespace hbmtest
