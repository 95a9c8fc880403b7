// The HBM driver's shared state and the helpers its parts call: the device
// model, the block registry, the device-API object, messages and debug
// output.
#pragma once

#include <windows.h>
#include <hbmapi/exlib.h>
#include <host/acqdriver.h>
#include <host/hostmeas.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace hbm {

// ---------------------------------------------------------------------------
// Device model

struct Sensor {
  std::string FilterType;
  std::string FilterFrequency;
  double SampleRate = 0;
  bool Autofilter = false;
};

struct Connector {
  LONG Type = 0;
  std::string Channelname;
  std::string Signalname;
  std::string Devicename;
  std::string DeviceIPAddress;
  LONG DevicePort = 0;
  LONG Connectorindex = 0;
  LONG Signalindex = 0;
  LONG Deviceindex = 0;
  LONG Terminal = 0;
  Sensor sensor;
  std::string EngineeringUnit;
  std::string JSONStringConnector;
  std::string JSONStringChannel;
  bool Active = false;
  bool blnUsed = false;
  std::string UsedBy;
};

struct HBMDevice {
  std::string Name;
  std::string SerialNumber;
  std::string IPAddress;
  std::string Family;
  std::string FirmwareVersion;
  std::string HardwareVersion;
  std::string Model;
  LONG Port = 5001;
  std::vector<Connector> measurement;  // the channels the owning block measures
  std::vector<Connector> available;    // all channels the device offers
  LONG DeviceIndex = 0;
  bool used = false;
};

using DeviceList = std::vector<HBMDevice>;

// Lookups: exact comparisons, the first match wins; null when none.
HBMDevice* DeviceByName(DeviceList& list, const std::string& name);
HBMDevice* DeviceByIndex(DeviceList& list, LONG index);
HBMDevice* DeviceBySerial(DeviceList& list, const std::string& serial);
HBMDevice* DeviceByAddress(DeviceList& list, const std::string& address, LONG port);
HBMDevice* DeviceByAddressAndSerial(DeviceList& list, const std::string& address, const std::string& serial);
HBMDevice* DeviceByProperties(DeviceList& list, const HBMDevice& like);
Connector* ChannelByName(std::vector<Connector>& list, const std::string& name);
Connector* ChannelByTerminal(std::vector<Connector>& list, LONG terminal);
bool IsQuantumX(const std::string& family);  // without regard to case

struct TDeviceData {
  DeviceList InDevices;
  // The block's configuration did not parse: it measures nothing until a
  // configuration that parses replaces it.
  bool blnConfigUnread = false;
};

// The blocks of the host's diagrams, newest first.
class DictionaryAcqBlock {
 public:
  void Add(const std::string& key, const TDeviceData& data);  // ignored when the key exists
  void Remove(const std::string& key);
  bool Exists(const std::string& key) const;
  TDeviceData& Item(const std::string& key);  // only for keys that exist
  std::string GetAcqName(const std::string& key) const;
  void SetAcqName(const std::string& key, const std::string& name);
  std::vector<std::string> Keys() const { return keys_; }
  void Clear();

 private:
  struct Entry {
    std::string name;
    std::string key;
    TDeviceData data;
  };
  Entry* Find(const std::string& key);
  const Entry* Find(const std::string& key) const;
  std::vector<Entry> entries_;
  std::vector<std::string> keys_;
};

// ---------------------------------------------------------------------------
// Measurement state

constexpr int kMeasurements = 3;

// A ring of queued values: grows while below its bound, never allocates in
// steady state.
class ValueQueue {
 public:
  static constexpr size_t kMaxValues = size_t{1} << 22;  // 32 MiB of doubles per measurement
  size_t size() const { return count_; }
  void clear() { head_ = count_ = 0; }
  // False when the bound is reached (the value is dropped).
  bool push(double v);
  double pop();
  size_t capacity() const { return buf_.size(); }

 private:
  std::vector<double> buf_;
  size_t head_ = 0;
  size_t count_ = 0;
};

struct MeasurementSlot {
  bool inUse = false;
  LONG rate = 0;        // integer part of 1 / interval
  LONG task = 0;
  std::string blockId;  // of the list's first channel
  ValueQueue values;
  bool IsFirstSample = true;
  std::vector<LONG> signalCorrespondence;
  std::vector<LONG> connectorCorrespondence;
  LONG registeredSignals = 0;  // signals added to the device measurement
  bool blnGroupPropertiesWritten = false;
  SAFEARRAY* pLMeasurementValues = nullptr;
  std::vector<double> scanBuffer;  // reused per call
  bool overflowReported = false;
};

// ---------------------------------------------------------------------------
// Process state

struct State {
  CComPtr<IExlib> spInterface;
  bool blnHBMInitialized = false;
  SHORT wDebugLevel = 0;
  SHORT wAPIDebugLevel = 0;
  bool blnDoConfig = true;
  bool blnDisconnect = false;
  LONG iLanguageKey = 1;
  LONG hMsgrHandle = 0;
  std::array<LONG, 10> ahMessage{};
  std::string sSystemTempDir;
  DeviceList HBMDeviceList;
  bool bHasExecKelExit = false;

  // device model
  DeviceList InDevices;  // the global device list
  std::vector<std::string> DelDevices;
  bool blnSaveFilter = true;

  // block registry
  DictionaryAcqBlock AcqBlocks;
  std::string sAcqBlockID;
  LONG iAcqBlockNr = 0;
  bool bCreatingAcqBlock = false;
  bool bVorlanGetsData = false;

  // measurement
  std::array<MeasurementSlot, kMeasurements> slots;
  std::map<LONG, std::set<int>> Tasks;  // rate -> measurement indices
  std::map<LONG, LONG> DeletedTasks;
  LONG intNextFreeMeasurement = 0;
  LONG intHighestUsedDevice = 0;
  bool blnHasBlockMeasurement = false;
  std::unordered_map<std::string, std::string> dictChannelNames;  // "device / channel" -> block name
  int uMaxScanNumber = 1;
};

State& S();

// ---------------------------------------------------------------------------
// Helpers

// Creates the device-API object and calls Init(NoValue) when none exists;
// false when the server is missing.
bool EnsureApi();
// SetDebugLevel(wAPIDebugLevel) on the device API when it exists.
void ApiDebugLevel();
double NoValue();
// "HBMVorlan Version: 1.2.16.0 64bit"
std::string VersionText();

// Messages to the host (hostmsg) and debug output.
void ErrorMessage(const std::string& text);
// The German text when iLanguageKey is 2, else the English one; then
// iLanguageKey = 2.
void ErrorMessage2(const std::string& german, const std::string& english);
void WarningMessage(const std::string& text);
void InfoMessage(const std::string& text);
void LogLine(const std::string& text);
void Debug(int minLevel, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text conversions: ANSI code page <-> wide.
std::u16string Wide(const std::string& ansi);
std::string Narrow(const WCHAR* wide);
// A COM string of an ANSI text, freed with the object.
class Bstr {
 public:
  explicit Bstr(const std::string& ansi);
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return b_; }

 private:
  BSTR b_;
};
std::string FromBstr(BSTR b);  // low byte of each character, zero characters left out

// A fresh, uniquely named file in the temp folder (created empty);
// empty text when none can be made.
std::string UniqueTempFile(const char* prefix);
// A whole file by its Windows path (empty when it cannot be read), and a
// text as a whole file (false when it cannot be written).
std::string ReadWholeFile(const std::string& windowsPath);
bool WriteWholeFile(const std::string& windowsPath, const std::string& text);

// ---------------------------------------------------------------------------
// Parts

// Device model and configuration transfer.
// The filter type name GetFilter returns as bytes (zero bytes left out).
std::string FilterTypeName(SAFEARRAY* bytes, LONG length);
void WriteConfig();
void MergeBlocks(TUserIChannelItemLst* list, const std::string& blockId);
void MergeBlocks(TUserIChannelItemLst* list, const std::string& blockId, int inToOut);
void TransferUsed();
void Delete_Device(const std::string& name);

// XML configuration and JSON properties.
// The configuration of the devices as the text of one XML document (UTF-8,
// the declaration, then every element on a line of its own); false when
// the XML library fails.
bool XmlText(const DeviceList& devices, std::string* text);
// The same text as a file.
bool WriteXML(const std::string& fileName, const DeviceList& devices);
// The number of measurement channels read; -1 without the file, 0 with the
// reason when it does not parse.
LONG ReadXML(const std::string& fileName, DeviceList& devices, std::string* reason = nullptr);
// The same from the text of a configuration.
LONG ReadXMLText(const std::string& text, DeviceList& devices, std::string* reason = nullptr);
// False (after the host's warning naming `shownName` and the reason) when
// the file does not parse; the devices are then empty.
bool ReadAndInitDevices(const std::string& fileName, TUserIChannelItemLst* list, DeviceList& devices,
                        const std::string& shownName);
// The same from the text of a configuration.
bool InitDevicesFromText(const std::string& text, TUserIChannelItemLst* list, DeviceList& devices,
                         const std::string& shownName);
void WriteJSONText(const std::string& json, TInputLst* list, TChannelAccess* access, const std::string& prefix);

// Value transfer (Part of the measurement function).
void InputValueGet(TInputLst* list);
void OutputValueSet(TOutputLst* list, bool interrupt);
void IntrInputValueGet(TInputLst* list);
void MeasureStop(TTaskOperation* op);
void InputDeInit(TInputLst* list);
void DeviceDeInit(TDeviceLst* list);
// The measurement index of an input list (-1: none).
int MeasurementOf(TInputLst* list);
// The measurement channel of the block named by blockId whose terminal is
// the number (devices in list order); null when none.
Connector* ConnectorOf(const std::string& blockId, LONG terminal);
// The measurement channels of a device list by terminal, as ConnectorOf
// finds them (the first of a terminal in list order), built once; valid
// while the lists keep their channels.
class TerminalIndex {
 public:
  explicit TerminalIndex(DeviceList& devices);
  Connector* Find(LONG terminal) const;

 private:
  std::unordered_map<LONG, Connector*> index_;
};
DeviceList* BlockDevices(const std::string& blockId);
std::string FixedText(const char* field, size_t size);

}  // namespace hbm
