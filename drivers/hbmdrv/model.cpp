// The device model: lookups, the block registry, the merge that lets every
// block know every device, the used-channel bookkeeping, device removal and
// the configuration transfer to the devices.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "hbmdrv.h"

namespace hbm {

// ---------------------------------------------------------------------------
// Lookups

namespace {
// Returns the first match as a pointer into the list, or null. Inserting or erasing devices can
// leave that pointer dangling, so callers look the device up again after such a change.
template <class Pred>
HBMDevice* FindDevice(DeviceList& list, Pred pred) {
  auto it = std::find_if(list.begin(), list.end(), pred);
  return it == list.end() ? nullptr : &*it;
}
}  // namespace

// Upper and lower case do not matter here: "QuantumX" and "quantumx" are the same family.
bool IsQuantumX(const std::string& family) { return _stricmp(family.c_str(), "quantumx") == 0; }

HBMDevice* DeviceByName(DeviceList& list, const std::string& name) {
  return FindDevice(list, [&](const HBMDevice& d) { return d.Name == name; });
}
HBMDevice* DeviceByIndex(DeviceList& list, LONG index) {
  return FindDevice(list, [&](const HBMDevice& d) { return d.DeviceIndex == index; });
}
HBMDevice* DeviceBySerial(DeviceList& list, const std::string& serial) {
  return FindDevice(list, [&](const HBMDevice& d) { return d.SerialNumber == serial; });
}
// Port 0 stands for any port, in which case the address alone decides and the first device at that
// address is returned.
HBMDevice* DeviceByAddress(DeviceList& list, const std::string& address, LONG port) {
  return FindDevice(list, [&](const HBMDevice& d) { return d.IPAddress == address && (port == 0 || d.Port == port); });
}
HBMDevice* DeviceByAddressAndSerial(DeviceList& list, const std::string& address, const std::string& serial) {
  return FindDevice(list, [&](const HBMDevice& d) { return d.IPAddress == address && d.SerialNumber == serial; });
}
// Decides whether a block already has a global device. For "quantumx" the serial number is
// compared instead of the port, because connecting can change the stored port of such a device.
HBMDevice* DeviceByProperties(DeviceList& list, const HBMDevice& like) {
  bool quantum = like.Family == "quantumx";
  return FindDevice(list, [&](const HBMDevice& d) {
    return d.Family == like.Family && d.IPAddress == like.IPAddress && d.Name == like.Name &&
           (quantum ? d.SerialNumber == like.SerialNumber : d.Port == like.Port);
  });
}
Connector* ChannelByName(std::vector<Connector>& list, const std::string& name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Connector& c) { return c.Channelname == name; });
  return it == list.end() ? nullptr : &*it;
}
// Returns the first channel with this terminal, or null. The pointer is good until the vector
// changes.
Connector* ChannelByTerminal(std::vector<Connector>& list, LONG terminal) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Connector& c) { return c.Terminal == terminal; });
  return it == list.end() ? nullptr : &*it;
}

// ---------------------------------------------------------------------------
// Block registry

DictionaryAcqBlock::Entry* DictionaryAcqBlock::Find(const std::string& key) {
  for (Entry& e : entries_) {
    if (e.key == key) return &e;
  }
  return nullptr;
}
// The cast is harmless because the other overload only reads the entries.
const DictionaryAcqBlock::Entry* DictionaryAcqBlock::Find(const std::string& key) const {
  return const_cast<DictionaryAcqBlock*>(this)->Find(key);
}
// An existing key keeps its data; the new data is dropped without notice. New blocks go to the
// front of both lists, which keeps entries_ and keys_ in the same order. The display name stays
// empty until SetAcqName is called.
void DictionaryAcqBlock::Add(const std::string& key, const TDeviceData& data) {
  if (Exists(key)) return;
  entries_.insert(entries_.begin(), Entry{"", key, data});
  keys_.insert(keys_.begin(), key);
}
// Both lists must lose the key together, otherwise a walk over the keys would reach a removed
// block and Item would create it anew.
void DictionaryAcqBlock::Remove(const std::string& key) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; }),
                 entries_.end());
  keys_.erase(std::remove(keys_.begin(), keys_.end(), key), keys_.end());
}
bool DictionaryAcqBlock::Exists(const std::string& key) const { return Find(key) != nullptr; }
TDeviceData& DictionaryAcqBlock::Item(const std::string& key) {
  Entry* e = Find(key);
  if (e == nullptr) {  // callers ask for existing keys only; an unknown key gets a new, empty entry
    Add(key, TDeviceData{});
    e = Find(key);
  }
  return e->data;
}
// An unknown key and a block that has not been named yet both give an empty text.
std::string DictionaryAcqBlock::GetAcqName(const std::string& key) const {
  const Entry* e = Find(key);
  return e ? e->name : std::string();
}
void DictionaryAcqBlock::SetAcqName(const std::string& key, const std::string& name) {
  if (Entry* e = Find(key)) e->name = name;
}
void DictionaryAcqBlock::Clear() {
  entries_.clear();
  keys_.clear();
}

// ---------------------------------------------------------------------------
// Value queue

bool ValueQueue::push(double v) {
  if (count_ == buf_.size()) {
    // Also reached on the first push, when count and size are both 0. The buffer then gets 1024
    // places, later 2048, 4096 and so on up to kMaxValues, so the modulo below never divides by
    // zero.
    if (count_ >= kMaxValues) return false;
    size_t grown = std::min(kMaxValues, std::max<size_t>(1024, buf_.size() * 2));
    std::vector<double> next(grown);
    // Copies in reading order, which is why head_ can restart at 0. For a full buffer of 1024 with
    // head_ 300, places 300 to 1023 become 0 to 723, and the old place 0 becomes 724.
    for (size_t i = 0; i < count_; ++i) next[i] = buf_[(head_ + i) % buf_.size()];
    buf_.swap(next);
    head_ = 0;
  }
  buf_[(head_ + count_) % buf_.size()] = v;
  ++count_;
  return true;
}

// The queue must hold at least one value; the caller has to make sure of that, as neither the
// place nor the count is tested here.
double ValueQueue::pop() {
  double v = buf_[head_];
  head_ = (head_ + 1) % buf_.size();
  --count_;
  return v;
}

// ---------------------------------------------------------------------------
// Merge

namespace {

// The global list takes every device of the block it lacks (by name),
// without channels: the merge gives it its channels again.
void TransferLocalDevicesToGlobal(const std::string& blockId) {
  State& s = S();
  std::unordered_set<std::string> names;
  for (const HBMDevice& g : s.InDevices) names.insert(g.Name);
  for (const HBMDevice& d : s.AcqBlocks.Item(blockId).InDevices) {
    // The insert fails for a name already in the global list and for one met twice in this block,
    // so the first device with a name supplies the data.
    if (!names.insert(d.Name).second) continue;
    HBMDevice& g = s.InDevices.emplace_back();
    g.Name = d.Name;
    g.SerialNumber = d.SerialNumber;
    g.IPAddress = d.IPAddress;
    g.Family = d.Family;
    g.FirmwareVersion = d.FirmwareVersion;
    g.HardwareVersion = d.HardwareVersion;
    g.Model = d.Model;
    g.Port = d.Port;
    g.DeviceIndex = d.DeviceIndex;
    g.used = d.used;
  }
  for (HBMDevice& g : s.InDevices) {
    g.measurement.clear();
    g.available.clear();
  }
}

// Brings a block and the global list together, matching devices by index. Name, serial number,
// versions and model flow from the global device to the block; channels flow the other way.
void TransferParameters(const std::string& blockId, TUserIChannelItemLst*) {
  State& s = S();
  for (HBMDevice& d : s.AcqBlocks.Item(blockId).InDevices) {
    HBMDevice* g = DeviceByIndex(s.InDevices, d.DeviceIndex);
    if (g == nullptr) {
      // The global list lacks this index, so the device is copied whole, channels included. Later
      // blocks with the same index then find it and add what it lacks.
      s.InDevices.insert(s.InDevices.begin(), d);
      continue;
    }
    d.Name = g->Name;
    d.DeviceIndex = g->DeviceIndex;
    d.SerialNumber = g->SerialNumber;
    d.FirmwareVersion = g->FirmwareVersion;
    d.HardwareVersion = g->HardwareVersion;
    d.Model = g->Model;
    // The block's channels the global device lacks go in front of its
    // own, the last one first, each name once: one pass with a set of the
    // names already there.
    std::unordered_set<std::string> names;
    for (const Connector& c : g->available) names.insert(c.Channelname);
    std::vector<Connector> added;
    for (const Connector& c : d.available) {
      if (!names.insert(c.Channelname).second) continue;
      Connector& copy = added.emplace_back(c);
      copy.Devicename = g->Name;
      if (IsQuantumX(g->Family)) copy.DevicePort = g->Port;
    }
    if (added.empty()) continue;
    // Reversing gives the order described above: global channels [A] and block channels [B, A, C]
    // give added = [B, C], turned to [C, B], and the result is [C, B, A].
    std::reverse(added.begin(), added.end());
    g->available.insert(g->available.begin(), std::make_move_iterator(added.begin()),
                        std::make_move_iterator(added.end()));
  }
}

// Rebuilds the global list from nothing. The devices of localBlocks go in first, so their data
// wins where blocks differ. Then all blocks exchange parameters and channels, the used marks are
// settled, and last each block receives the devices it lacks. That step comes after TransferUsed
// so that the copies already carry the settled marks.
void MergeSteps(const std::vector<std::string>& localBlocks) {
  State& s = S();
  s.InDevices.clear();
  for (const std::string& key : localBlocks) TransferLocalDevicesToGlobal(key);
  std::vector<std::string> keys = s.AcqBlocks.Keys();
  for (const std::string& key : keys) TransferParameters(key, nullptr);
  TransferUsed();
  for (const std::string& key : keys) {
    DeviceList& devices = s.AcqBlocks.Item(key).InDevices;
    for (const HBMDevice& g : s.InDevices) {
      if (DeviceByProperties(devices, g) == nullptr) devices.push_back(g);
    }
  }
}

}  // namespace

void MergeBlocks(TUserIChannelItemLst*, const std::string&) { MergeSteps(S().AcqBlocks.Keys()); }

// The unnamed int serves to pick this overload. Here one block's devices are entered first and
// take precedence; the other blocks still take part in the exchange that follows.
void MergeBlocks(TUserIChannelItemLst*, const std::string& blockId, int) { MergeSteps({blockId}); }

namespace {

// The global list's available channels by device and terminal: a block's
// channel is the global channel of the same device and terminal (every
// device has channels of the same names).
class GlobalChannels {
 public:
  // The first channel wins when device index and terminal repeat. The index keeps pointers, so no
  // global device or available channel may be added or removed while it is in use.
  explicit GlobalChannels(DeviceList& global) {
    for (HBMDevice& g : global) {
      for (Connector& f : g.available) index_.try_emplace({g.DeviceIndex, f.Terminal}, &f);
    }
  }
  Connector* Of(const HBMDevice& d, const Connector& c) const {
    auto at = index_.find({d.DeviceIndex, c.Terminal});
    return at == index_.end() ? nullptr : at->second;
  }

 private:
  std::map<std::pair<LONG, LONG>, Connector*> index_;
};

}  // namespace

// Settles which block uses which channel, in passes that depend on their order: clear the global
// marks, collect the claims of the blocks, then copy the result back to each block. Block channels
// without a global counterpart keep their marks.
void TransferUsed() {
  State& s = S();
  for (HBMDevice& g : s.InDevices) {
    for (Connector& f : g.available) {
      f.blnUsed = false;
      f.UsedBy.clear();
    }
  }
  const GlobalChannels global(s.InDevices);
  std::vector<std::string> keys = s.AcqBlocks.Keys();
  for (const std::string& b : keys) {
    for (HBMDevice& d : s.AcqBlocks.Item(b).InDevices) {
      for (Connector& c : d.available) {
        Connector* f = global.Of(d, c);
        if (f == nullptr) continue;
        // A block claims a channel if its mark names the block itself or nobody. A mark naming
        // another block is just a copy and claims nothing. If block 1 gives up a channel that
        // block 2 still shows as used by 1, nobody claims it and the copy in block 2 is cleared by
        // the last pass.
        if (c.blnUsed && (c.UsedBy == b || c.UsedBy.empty())) {
          f->blnUsed = true;
          f->UsedBy = b;
          c.UsedBy = b;
        } else if (!c.blnUsed && f->UsedBy == b) {
          f->blnUsed = false;
          c.UsedBy.clear();
        }
      }
    }
  }
  for (HBMDevice& g : s.InDevices) {
    for (Connector& f : g.available) {
      if (!f.blnUsed) f.UsedBy.clear();
    }
  }
  for (const std::string& b : keys) {
    for (HBMDevice& d : s.AcqBlocks.Item(b).InDevices) {
      for (Connector& c : d.available) {
        if (const Connector* f = global.Of(d, c)) {
          c.blnUsed = f->blnUsed;
          c.UsedBy = f->UsedBy;
        }
      }
    }
  }
}

// Removes the device from the global list and from the blocks; left in a block, it would return
// with the next merge. The loop takes out every global device of that name.
void Delete_Device(const std::string& name) {
  State& s = S();
  while (HBMDevice* d = DeviceByName(s.InDevices, name)) {
    // Disconnecting needs the device index, so it comes before the erase, after which d must not
    // be used. The next round searches again.
    if (s.spInterface) s.spInterface->DisConnectDevice(d->DeviceIndex);
    s.InDevices.erase(s.InDevices.begin() + (d - s.InDevices.data()));
  }
  for (const std::string& key : s.AcqBlocks.Keys()) {
    DeviceList& list = s.AcqBlocks.Item(key).InDevices;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const HBMDevice& d) { return d.Name == name; }),
               list.end());
  }
}

// ---------------------------------------------------------------------------
// Configuration transfer

namespace {

// Turns the interface's type name into the short name that SetFilter is given, for example a name
// containing "BesselFilter" into "Bessel". An empty or unknown name means no filter.
std::string FilterKind(const std::string& typeName) {
  if (typeName.find("NoFilter") != std::string::npos) return "NoFilter";
  if (typeName.find("BesselFilter") != std::string::npos) return "Bessel";
  if (typeName.find("ButterworthFilter") != std::string::npos) return "Butterworth";
  if (typeName.find("ButterworthFirFilter") != std::string::npos) return "ButterworthFirFilter";
  return "NoFilter";
}

// Connects one used device and writes its connector, channel and filter
// settings. False when it cannot be connected.
bool ConfigureDevice(HBMDevice& d) {
  State& s = S();
  IExlib* api = s.spInterface.get();
  LONG port = d.Port, result = 0;
  Bstr address(d.IPAddress), family(d.Family), serial(d.SerialNumber);
  api->ConnectDeviceCpp(address, family, d.DeviceIndex, serial, &port, &result);
  if (result != 0) return false;
  bool quantum = IsQuantumX(d.Family);
  if (quantum) d.Port = port;
  for (Connector& c : d.available) {
    if (quantum) c.DevicePort = port;
    if (!c.JSONStringConnector.empty() && c.Type != 3) {
      SAFEARRAY* typeBytes = nullptr;
      LONG length = 0;
      // The frequency starts at -1 as a mark for "no filter read". If it is still negative after
      // GetFilter, the model keeps its filter and SetFilter is not called either.
      double frequency = -1, rate = 0;
      api->GetFilter(d.DeviceIndex, c.Connectorindex, &typeBytes, &length, &frequency, &rate);
      std::string typeName = FilterTypeName(typeBytes, length);
      SafeArrayDestroy(typeBytes);
      // Without blnSaveFilter the device's present filter is taken into the model and written back
      // after SetConnector. With it, the stored filter is left alone and is what the device
      // receives.
      if (frequency >= 0 && !s.blnSaveFilter) {
        c.sensor.FilterType = FilterKind(typeName);
        c.sensor.FilterFrequency = Format("%f", frequency);
        c.sensor.SampleRate = rate;
        // The measurement list holds its own copies of the channels, so the values are carried
        // over by channel name to keep both copies the same.
        if (Connector* m = ChannelByName(d.measurement, c.Channelname)) {
          m->sensor.FilterType = c.sensor.FilterType;
          m->sensor.FilterFrequency = c.sensor.FilterFrequency;
          m->sensor.SampleRate = c.sensor.SampleRate;
        }
      }
      Bstr json(c.JSONStringConnector);
      api->SetConnector(json, d.DeviceIndex, c.Connectorindex, &result);
      if (frequency >= 0) {
        double sampleRate = c.sensor.SampleRate;
        // A stored rate of 0 or above 1000000 is replaced by 100 for this call; the model keeps
        // its value. A rate of 2400 passes unchanged.
        if (sampleRate == 0 || sampleRate > 1000000) sampleRate = 100.0;
        Bstr type(c.sensor.FilterType);
        // The frequency text has a decimal point, so it is read with the C number format; a locale
        // with a decimal comma would stop at the point.
        api->SetFilter(d.DeviceIndex, c.Connectorindex, type,
                       _strtod_l(c.sensor.FilterFrequency.c_str(), nullptr, _get_c_numeric_locale()), sampleRate);
      }
    }
    if (!c.JSONStringChannel.empty() && c.Type == 3) {
      Bstr json(c.JSONStringChannel);
      api->SetChannel(json, d.DeviceIndex, c.Connectorindex, c.Signalindex, &result);
    }
  }
  if (s.blnDisconnect) api->DisConnectDevice(d.DeviceIndex);
  return true;
}

}  // namespace

// Zero bytes are dropped, which turns two-byte characters into plain text: 42 00 65 00 gives "Be".
// A null array gives an empty text. The array still belongs to the caller, who destroys it.
std::string FilterTypeName(SAFEARRAY* bytes, LONG length) {
  std::string out;
  if (bytes == nullptr) return out;
  LONG upper = -1;
  SafeArrayGetUBound(bytes, 1, &upper);
  for (LONG i = 0; i <= upper && i < length; ++i) {
    BYTE b = 0;
    if (SUCCEEDED(SafeArrayGetElement(bytes, &i, &b)) && b != 0) out.push_back(static_cast<char>(b));
  }
  return out;
}

void WriteConfig() {
  State& s = S();
  s.iLanguageKey = 2;
  InfoMessage("Angeschlossene Ger\xE4te werden konfiguriert...");
  std::string errors;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (EnsureApi()) {
    ApiDebugLevel();
    std::set<std::pair<std::string, std::string>> tried;
    // A merge rebuilds the block lists: walk a copy of the keys and look
    // each device up again by position after every merge.
    for (const std::string& key : s.AcqBlocks.Keys()) {
      // The size is read again in each round, so devices that a merge appends to this block are
      // visited too.
      for (size_t i = 0;; ++i) {
        if (!s.AcqBlocks.Exists(key)) break;
        DeviceList& devices = s.AcqBlocks.Item(key).InDevices;
        if (i >= devices.size()) break;
        HBMDevice& d = devices[i];
        // After a merge the same device stands in several blocks; address and port make sure it is
        // configured once. The pair is built before ConfigureDevice can change the port, so copies
        // that still hold the old port are recognised. A failed attempt is remembered as well and
        // gives one error line.
        std::pair<std::string, std::string> at{d.IPAddress, Format("%i", static_cast<int>(d.Port))};
        if (tried.count(at) == 0 && d.used) {
          if (!ConfigureDevice(d)) {
            if (!errors.empty()) errors += "\n";
            errors += Format("Ger\xE4t %s an %s kann nicht verbunden werden.", d.Name.c_str(), d.IPAddress.c_str());
          }
          tried.insert(at);
        }
        // The merge may move the devices in memory, so d and devices must not be used after this
        // call.
        if (!s.blnSaveFilter) MergeBlocks(nullptr, key);
      }
    }
  } else {
    errors = "HbmAPIDll.dll ist nicht auffindbar!";
  }
  if (!errors.empty()) {
    // The literal is split because a hex escape takes in all hex digits that follow; the "b" of
    // the next word would otherwise become part of the character code.
    errors += "\n(Konfiguration nicht \xFC" "bertragen.)";
    WarningMessage(errors);
    LogLine(errors);
  }
  if (s.spInterface) {
    LONG result = 0;
    s.spInterface->Reset(&result);
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  InfoMessage(".");
}

}  // namespace hbm
