// The measurement function: dispatch and the set-up messages (devices,
// input and output lists, the start of the block measurement).
#include <windows.h>
#include <host/hostmeas.h>

#include <algorithm>
#include <unordered_set>

#include "hbmdrv.h"

namespace hbm {

namespace {

// WriteFilterProperties cuts this text out of the type name it reads, so
// "Hbm.Api.Common.Entities.Filters.BesselFilter" is written to the host as "BesselFilter".
constexpr const char* kFilterPrefix = "Hbm.Api.Common.Entities.Filters.";

// A list is tied to its block through the block id of its first channel; the ids of later channels
// are not looked at. A null or empty channel array gives an empty id, which InputInit refuses.
std::string BlockIdOf(const TInputLst* list) {
  if (list->pChannels == nullptr || list->uChannelLstLength == 0) return std::string();
  return FixedText(list->pChannels[0].szBlockId, sizeof list->pChannels[0].szBlockId);
}

// The device index is part of the property name, so several devices can write into the same task
// without replacing one another: the device with index 2 gives "Device_2_Name", "Device_2_Family"
// and so on.
void WriteGroupProperties(TInputLst* list, const HBMDevice& d) {
  auto put = [&](const char* what, const std::string& value) {
    std::string name = Format("Device_%i_%s", static_cast<int>(d.DeviceIndex), what);
    WriteGroupPropertyString(list->pServices, list->lTask, Wide(name).c_str(), Wide(value).c_str());
  };
  put("Name", d.Name);
  put("Family", d.Family);
  put("IPAddress", d.IPAddress);
  put("SerialNumber", d.SerialNumber);
  put("FirmwareVersion", d.FirmwareVersion);
  put("HardwareVersion", d.HardwareVersion);
  put("Model", d.Model);
}

// ConnectDeviceCpp with the device's texts; a QuantumX device takes the
// port it answers on.
LONG Connect(HBMDevice& d) {
  State& s = S();
  // The port goes in as the configured one and may come back changed. The result starts at -1, so
  // a call that leaves it untouched counts as a failed connection.
  LONG port = d.Port, result = -1;
  Bstr address(d.IPAddress), family(d.Family), serial(d.SerialNumber);
  s.spInterface->ConnectDeviceCpp(address, family, d.DeviceIndex, serial, &port, &result);
  if (IsQuantumX(d.Family)) d.Port = port;
  return result;
}

// Unit and JSON settings of one host channel.
void WriteUnitAndJson(TInputLst* list, LONG channel, const Connector& c, TChannelAccess* access) {
  // This call fills access, which then identifies the channel in the property calls that follow.
  // BlockSetUp passes the same access on to WriteFilterProperties, so this function has to run
  // first. The host counts channels from 1.
  nChannelAccessGet(list->pServices, list->lTask, channel, access);
  ChannelUnitSet(list->pServices, access, c.EngineeringUnit.c_str());
  // Type 3 carries its settings per channel; the other types carry them per connector.
  // ConfigureDevice makes the same split when it chooses between SetChannel and SetConnector.
  const std::string& json = c.Type == 3 ? c.JSONStringChannel : c.JSONStringConnector;
  WriteJSONText(json, list, access, "Connector");
}

void WriteFilterProperties(TInputLst* list, Connector& c, TChannelAccess* access) {
  State& s = S();
  // For these types the interface is not asked for a filter; the host gets "--" in both properties
  // and the stored filter frequency stays as it was.
  if (c.Type == 2 || c.Type == 3 || c.Type == 4 || c.Type == 101 || c.Type == 102) {
    WriteChannelPropertyString(list->pServices, access, u"Filterfrequency_Hz", u"--");
    WriteChannelPropertyString(list->pServices, access, u"Filtertype", u"--");
    return;
  }
  ApiDebugLevel();
  SAFEARRAY* typeBytes = nullptr;
  LONG length = 0;
  double frequency = 0, rate = 0;
  // The interface hands over a byte array that belongs to this function from here on. Its text is
  // copied into typeName before the array is destroyed.
  s.spInterface->GetFilter(c.Deviceindex, c.Connectorindex, &typeBytes, &length, &frequency, &rate);
  std::string typeName = FilterTypeName(typeBytes, length);
  SafeArrayDestroy(typeBytes);
  WriteChannelPropertyDouble(list->pServices, access, u"Filterfrequency_Hz", frequency);
  // The connector is changed in place, so the block's model keeps the frequency the device
  // reported. The field is text: 100 becomes "100.000000".
  c.sensor.FilterFrequency = Format("%f", frequency);
  for (size_t at; (at = typeName.find(kFilterPrefix)) != std::string::npos;) typeName.erase(at, strlen(kFilterPrefix));
  WriteChannelPropertyString(list->pServices, access, u"Filtertype", Wide(typeName).c_str());
}

void DriverInit() { EnsureApi(); }

// Clears what an earlier set-up left behind. The input lists that follow may set
// blnHasBlockMeasurement again, and FinalInit reads it. Without clearing the channel names, a
// second start would report its own channels as assigned twice.
void DeviceInit(TDeviceLst* list) {
  State& s = S();
  if (!s.blnHBMInitialized) {
    EnsureApi();
    s.blnHBMInitialized = true;
  }
  s.blnHasBlockMeasurement = false;
  ApiDebugLevel();
  nDriverFeatureSupportSet(list->pServices, list, 1);
  s.dictChannelNames.clear();
}

// Registers the block's channels with their devices under measurement number m, then describes the
// host's channels. The first pass walks the model (devices and their channels), the second walks
// the host's list. Errors that break the device loop are kept in error and reported after the
// arrays are released.
bool BlockSetUp(TInputLst* list, int m, const std::string& blockId, const std::string& blockName, double interval) {
  State& s = S();
  MeasurementSlot& slot = s.slots[m];
  const size_t n = list->uChannelLstLength;
  s.blnHasBlockMeasurement = true;
  slot.signalCorrespondence.assign(n, 0);
  slot.connectorCorrespondence.assign(n, 0);
  // The two arrays are filled in parallel and reused for each device. Entries from an earlier
  // device may remain beyond k, so AddToMeasurement gets k as the valid count. n elements are
  // enough, because k never exceeds j and j stops at n.
  SAFEARRAY* signalNumbers = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(n));
  SAFEARRAY* canNumbers = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(n));
  if (signalNumbers == nullptr || canNumbers == nullptr) {
    SafeArrayDestroy(signalNumbers);
    SafeArrayDestroy(canNumbers);
    ErrorMessage2("Nicht genug Speicher. Messung wird beendet.", "Out of memory. Measurement stopped.");
    return false;
  }
  // The flag stays false during the device loop, so each device that contributes a channel gets
  // its own property set. It is raised once the loop is over.
  slot.blnGroupPropertiesWritten = false;
  const double sampleRate = 1.0 / interval;
  // j counts accepted channels over all devices of the block, k those of the current device, and
  // skipped the channels left out so far.
  size_t j = 0;
  LONG skipped = 0;
  bool failed = false;
  std::string failedDevice;
  std::string error;
  DeviceList& devices = s.AcqBlocks.Item(blockId).InDevices;
  // Once per set-up: the block's channels by terminal, and the names of
  // the channels the host lists.
  const TerminalIndex byTerminal(devices);
  std::unordered_set<std::string> listedNames;
  for (size_t i = 0; i < n; ++i) {
    if (const Connector* l = byTerminal.Find(list->pChannels[i].lChannelNumber)) listedNames.insert(l->Channelname);
  }
  for (HBMDevice& d : devices) {
    if (!EnsureApi()) {
      error = "HbmAPIDll.dll ist nicht auffindbar!";
      break;
    }
    ApiDebugLevel();
    // A device without measurement channels is not even connected; being in the block's list is
    // not enough, since the merge puts devices of other blocks there too.
    if (d.measurement.empty()) continue;
    if (Connect(d) != 0) {
      error = Format("Fehler beim Verbinden des Ger\xE4tes '%s'. Messung wird beendet.", d.Name.c_str());
      break;
    }
    s.intHighestUsedDevice = std::max(s.intHighestUsedDevice, d.DeviceIndex);
    LONG k = 0;
    for (Connector& c : d.measurement) {
      std::string key = d.Name + " / " + c.Channelname;
      auto held = s.dictChannelNames.find(key);
      if (held != s.dictChannelNames.end()) {
        ErrorMessage2(Format("Der Kanal '%s' ist sowohl in Block '%s' als auch in Block '%s' enthalten.\n"
                             "Messung angehalten.",
                             key.c_str(), held->second.c_str(), blockName.c_str()),
                      Format("Channel '%s' is assigned both in Block '%s' and in Block '%s'.\nMeasurement stopped.",
                             key.c_str(), held->second.c_str(), blockName.c_str()));
        SafeArrayDestroy(signalNumbers);
        SafeArrayDestroy(canNumbers);
        return false;
      }
      // The name is claimed before the checks below, so a channel counts as assigned to this block
      // even when it is inactive or not listed. The device name is part of the key because channel
      // names repeat from device to device.
      s.dictChannelNames.emplace(key, blockName);
      bool listed = listedNames.count(c.Channelname) != 0;
      // The test on j keeps the writes to the correspondence vectors and the two arrays within
      // their n elements.
      if (!c.Active || !listed || j >= n) {
        ++skipped;
        continue;
      }
      if (!slot.blnGroupPropertiesWritten) WriteGroupProperties(list, d);
      if (c.Type == 1) {
        ApiDebugLevel();
        s.spInterface->SetAutoFilter(d.DeviceIndex, c.Connectorindex, c.sensor.Autofilter ? VARIANT_TRUE : VARIANT_FALSE);
      }
      // A type 3 connector can hold several signals, so its signal index goes along; other types
      // pass 0.
      LONG connector = c.Connectorindex, can = c.Type == 3 ? c.Signalindex : 0;
      SafeArrayPutElement(signalNumbers, &k, &connector);
      SafeArrayPutElement(canNumbers, &k, &can);
      // signalCorrespondence closes the gaps left by skipped channels, connectorCorrespondence
      // keeps the terminal itself. With terminals 0, 1 and 2 and terminal 1 inactive, the accepted
      // channels get signals 0 and 1 (2 - 1) and connectors 0 and 2.
      slot.signalCorrespondence[j] = c.Terminal - skipped;
      slot.connectorCorrespondence[j] = c.Terminal;
      ++j;
      ++k;
    }
    if (k > 0) {
      ApiDebugLevel();
      double rateSet = 0;
      LONG result = 0;
      // The device reports the rate it has set. A negative result or a rate other than the
      // requested one counts as a refusal; the loop goes on, but the message names the first
      // refusing device.
      s.spInterface->AddToMeasurement(d.DeviceIndex, m, signalNumbers, canNumbers, k, sampleRate, &rateSet, &result);
      if ((result < 0 || rateSet != sampleRate) && !failed) {
        failed = true;
        failedDevice = d.Name;
      }
    }
  }
  slot.registeredSignals = static_cast<LONG>(j);
  slot.blnGroupPropertiesWritten = true;
  SafeArrayDestroy(signalNumbers);
  SafeArrayDestroy(canNumbers);
  if (!error.empty()) {
    ErrorMessage2(error, error);
    return false;
  }
  if (failed) {
    ErrorMessage2(Format("Die Kombination aus Filter und Messrate wird nicht unterst\xFCtzt im Eingangsblock %s.\n"
                         "Ger\xE4t: %s",
                         blockName.c_str(), failedDevice.c_str()),
                  Format("Die Kombination aus Filter und Messrate wird nicht unterst\xFCtzt im Eingangsblock %s.\n"
                         "Ger\xE4t: %s",
                         blockName.c_str(), failedDevice.c_str()));
    return false;
  }
  ApiDebugLevel();
  nInputTypeSupportSet(list->pServices, list->lTask, 8);
  for (size_t i = 0; i < n; ++i) {
    // The index holds pointers into the block's measurement vectors, so those must not grow or
    // shrink between building it and this loop. Changing a connector's fields through the pointer
    // is fine.
    Connector* c = byTerminal.Find(list->pChannels[i].lChannelNumber);
    if (c == nullptr) {
      Debug(4, "HBM: no channel with terminal %i", static_cast<int>(list->pChannels[i].lChannelNumber));
      continue;
    }
    TChannelAccess access{};
    LONG channel = static_cast<LONG>(i + 1);
    WriteUnitAndJson(list, channel, *c, &access);
    WriteFilterProperties(list, *c, &access);
    WriteChannelPropertyDouble(list->pServices, &access, u"Samplerate_Hz", sampleRate);
    nInputNormScaleSet(list->pServices, list->lTask, channel, 1.0, 0.0, 7);
  }
  return true;
}

// Set-up for lists read value by value: the devices are connected and described, but nothing is
// added to a measurement and blnHasBlockMeasurement is left alone, so such a list alone does not
// make FinalInit start one.
bool SingleSetUp(TInputLst* list, int m, const std::string& blockId, double interval) {
  State& s = S();
  MeasurementSlot& slot = s.slots[m];
  const size_t n = list->uChannelLstLength;
  slot.signalCorrespondence.assign(n, 0);
  slot.connectorCorrespondence.assign(n, 0);
  slot.blnGroupPropertiesWritten = false;
  // The interval is in seconds: 0.01 (100 values per second) is refused, 0.02 and longer pass.
  if (interval < 0.02) {
    ErrorMessage2("Bitte den Einzelwert-Takt (Softwaretakt) auf < 50 Hz reduzieren.\n Messung angehalten.",
                  "Please Reduce Single Value Sampling Rate to < 50 Hz.\n Measurement stopped.");
    return false;
  }
  for (HBMDevice& d : s.AcqBlocks.Item(blockId).InDevices) {
    if (!EnsureApi()) {
      ErrorMessage2("HbmAPIDll.dll ist nicht auffindbar!", "HbmAPIDll.dll ist nicht auffindbar!");
      return false;
    }
    ApiDebugLevel();
    Connect(d);
    if (d.Family == "quantumx") {
      LONG result = 0;
      Bstr address(d.IPAddress), family(d.Family);
      // The device is released and connected again under the same index. d.Port already holds the
      // port that Connect got back, so Connect has to come first.
      s.spInterface->DisConnectDevice(d.DeviceIndex);
      s.spInterface->ConnectDevice(address, family, d.DeviceIndex, d.Port, &result);
    }
    s.intHighestUsedDevice = std::max(s.intHighestUsedDevice, d.DeviceIndex);
    for (const Connector& c : d.measurement) {
      if (c.Active && !slot.blnGroupPropertiesWritten) WriteGroupProperties(list, d);
    }
  }
  slot.blnGroupPropertiesWritten = true;
  for (size_t i = 0; i < n; ++i) {
    Connector* c = ConnectorOf(blockId, static_cast<LONG>(i));
    LONG channel = static_cast<LONG>(i + 1);
    if (c == nullptr) {
      Debug(4, "HBM: no channel at position %i", static_cast<int>(i));
    } else {
      TChannelAccess access{};
      WriteUnitAndJson(list, channel, *c, &access);
    }
    nInputNormScaleSet(list->pServices, list->lTask, channel, 1.0, 0.0, 7);
  }
  return true;
}

// Checks the list first and takes a measurement slot last, so a list refused by one of these
// checks uses up no slot and leaves the task tables unchanged.
void InputInit(TInputLst* list) {
  State& s = S();
  std::string blockId = BlockIdOf(list);
  // Exists has to be asked before Item, because Item would create an empty block for an unknown id
  // instead of failing.
  if (blockId.empty() || !s.AcqBlocks.Exists(blockId)) {
    ErrorNumberSet(list->pServices, -1);
    ErrorMessage2(Format("Unbekannter HBM-Block '%s'. Messung angehalten.", blockId.c_str()),
                  Format("Unknown HBM block '%s'. Measurement stopped.", blockId.c_str()));
    return;
  }
  if (s.AcqBlocks.Item(blockId).blnConfigUnread) {
    // The warning named the file and the reason when it was read.
    ErrorNumberSet(list->pServices, -1);
    std::string name = s.AcqBlocks.GetAcqName(blockId);
    ErrorMessage2(Format("Die Konfiguration des HBM-Blocks '%s' ist nicht lesbar. Messung angehalten.", name.c_str()),
                  Format("The configuration of HBM block '%s' cannot be read. Measurement stopped.", name.c_str()));
    return;
  }
  double interval = 0;
  lpdTaskRateGet(list->pServices, list->lTask, &interval);
  // Written as a negated comparison so that NaN is refused together with zero and negative values;
  // the divisions by interval further on rely on it.
  if (!(interval > 0)) {
    ErrorNumberSet(list->pServices, -1);
    return;
  }
  if (s.intNextFreeMeasurement >= kMeasurements) {
    ErrorNumberSet(list->pServices, -1);
    ErrorMessage2("Mehr als drei HBM-Eingangslisten werden nicht unterst\xFCtzt. Messung angehalten.",
                  "More than three HBM input lists are not supported. Measurement stopped.");
    return;
  }
  // The fraction is cut off: an interval of 0.001 gives 1000, one of 0.4 gives 2. Slots with the
  // same whole rate share one entry in Tasks.
  LONG rate = static_cast<LONG>(1.0 / interval);
  int m = s.intNextFreeMeasurement;
  MeasurementSlot& slot = s.slots[m];
  slot.inUse = true;
  slot.rate = rate;
  slot.task = list->lTask;
  slot.blockId = blockId;
  slot.registeredSignals = 0;
  slot.overflowReported = false;
  s.Tasks[rate].insert(m);
  s.DeletedTasks[rate] = 0;
  slot.IsFirstSample = true;
  s.intNextFreeMeasurement += 1;
  slot.values.clear();
  std::string blockName = s.AcqBlocks.GetAcqName(blockId);
  if (list->lMode == eInputBlock) {
    BlockSetUp(list, m, blockId, blockName, interval);
  } else if (list->lMode == eInputSingle || list->lMode == eInputInterrupt) {
    SingleSetUp(list, m, blockId, interval);
  } else {
    ErrorNumberSet(list->pServices, -1);
  }
}

// Output needs no measurement slot. An unknown block id is not reported here; the devices are
// skipped and the channels still get their scaling.
void OutputInit(TOutputLst* list) {
  State& s = S();
  list->lMode = 0;
  std::string blockId = list->pChannels != nullptr && list->uChannelLstLength > 0
                            ? FixedText(list->pChannels[0].szBlockId, sizeof list->pChannels[0].szBlockId)
                            : std::string();
  if (s.AcqBlocks.Exists(blockId)) {
    for (HBMDevice& d : s.AcqBlocks.Item(blockId).InDevices) {
      if (!EnsureApi()) break;
      ApiDebugLevel();
      Connect(d);
      s.intHighestUsedDevice = std::max(s.intHighestUsedDevice, d.DeviceIndex);
    }
  }
  for (LONG i = 0; i < list->uChannelLstLength; ++i) nOutputNormScaleSet(list->pServices, list->lTask, i + 1, 1.0, 0.0, 7);
}

// Runs after the input lists are set up, since BlockSetUp registers the channels that are started
// here. Without a block list or an interface there is nothing to start. The queue is set going
// only when the start succeeded.
void FinalInit() {
  State& s = S();
  if (!s.blnHasBlockMeasurement || !s.spInterface) return;
  s.spInterface->PrepareMeasurement(0, 100);
  ApiDebugLevel();
  LONG result = 0;
  s.spInterface->StartMeasurement(0, &result);
  if (result < 0) {
    ErrorMessage2("Fehler beim Starten der Messung'. Messung wird beendet.",
                  "Fehler beim Starten der Messung'. Messung wird beendet.");
  } else {
    s.spInterface->ProducerConsumerQueue();
  }
}

}  // namespace

// The pointer leads into the registry itself, so changes made through it are changes to the block.
// An unknown id gives null and creates no entry.
DeviceList* BlockDevices(const std::string& blockId) {
  State& s = S();
  return s.AcqBlocks.Exists(blockId) ? &s.AcqBlocks.Item(blockId).InDevices : nullptr;
}

// With duplicate terminals the first channel in device order stays in the index, the same one that
// ConnectorOf finds. The pointers are valid as long as the devices and their measurement vectors
// are not rebuilt.
TerminalIndex::TerminalIndex(DeviceList& devices) {
  for (HBMDevice& d : devices) {
    for (Connector& c : d.measurement) index_.try_emplace(c.Terminal, &c);
  }
}

Connector* TerminalIndex::Find(LONG terminal) const {
  auto at = index_.find(terminal);
  return at == index_.end() ? nullptr : at->second;
}

// Searches the devices afresh on each call. For a whole list of channels a TerminalIndex gives the
// same answer without the repeated walk.
Connector* ConnectorOf(const std::string& blockId, LONG terminal) {
  DeviceList* devices = BlockDevices(blockId);
  if (devices == nullptr) return nullptr;
  for (HBMDevice& d : *devices) {
    if (Connector* c = ChannelByTerminal(d.measurement, terminal)) return c;
  }
  return nullptr;
}

// Finds the slot that InputInit filled for this list. Task and block id must both match, since one
// task may read several blocks; -1 means that no slot belongs to the list.
int MeasurementOf(TInputLst* list) {
  State& s = S();
  std::string blockId = BlockIdOf(list);
  for (int m = 0; m < kMeasurements; ++m) {
    if (s.slots[m].inUse && s.slots[m].task == list->lTask && s.slots[m].blockId == blockId) return m;
  }
  return -1;
}

}  // namespace hbm

using namespace hbm;

// The message decides what lpParameterV points to, so each cast must match its message. A null
// pointer ends the call even for messages whose handler takes no parameter. Unknown messages are
// ignored.
extern "C" DLLEXPORT void WINAPI HBMVorlanMeasFct(TcDriverMessage cDriverMessageV, void* lpParameterV) {
  if (lpParameterV == nullptr) return;
  Debug(9, "HBMVorlanMeasFct %i", static_cast<int>(cDriverMessageV));
  switch (cDriverMessageV) {
    case eDriverInit: DriverInit(); break;
    case eDeviceInit: DeviceInit(static_cast<TDeviceLst*>(lpParameterV)); break;
    case eInputInit: InputInit(static_cast<TInputLst*>(lpParameterV)); break;
    case eOutputInit: OutputInit(static_cast<TOutputLst*>(lpParameterV)); break;
    case eFinalInit: FinalInit(); break;
    case eMeasureStart: Debug(0, "%s", VersionText().c_str()); break;
    case eInputValueGet: InputValueGet(static_cast<TInputLst*>(lpParameterV)); break;
    case eOutputValueSet: OutputValueSet(static_cast<TOutputLst*>(lpParameterV), false); break;
    case eMeasureStop: MeasureStop(static_cast<TTaskOperation*>(lpParameterV)); break;
    case eInputDeInit: InputDeInit(static_cast<TInputLst*>(lpParameterV)); break;
    case eDeviceDeInit: DeviceDeInit(static_cast<TDeviceLst*>(lpParameterV)); break;
    default: break;
  }
}
