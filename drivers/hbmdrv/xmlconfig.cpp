// The XML configuration of a block's devices and channels, and the JSON
// channel settings written as host channel properties.
#include <windows.h>
#include <winplat/xmldom.h>

#include <rapidjson/document.h>

#include <cstdlib>

#include "hbmdrv.h"

namespace hbm {

namespace {

// The platform's XML DOM document with the few operations the
// configuration needs.
class XMLStorage {
 public:
  XMLStorage() {
    CoInitialize(nullptr);
    doc_.CoCreateInstance(CLSID_DOMDocument, IID_IXMLDOMDocument);
  }
  ~XMLStorage() {
    last_.Release();
    root_.Release();
    doc_.Release();
    CoUninitialize();
  }
  bool ok() const { return static_cast<bool>(doc_); }
  void createDocumentHeader() {
    CComPtr<IXMLDOMNode> pi;
    Bstr target("xml"), data("version=\"1.0\" encoding=\"UTF-8\"");
    if (SUCCEEDED(doc_->createProcessingInstruction(target, data, &pi)) && pi) doc_->appendChild(pi.get(), nullptr);
  }
  void createRoot(const char* name) {
    Bstr n(name);
    if (SUCCEEDED(doc_->createElement(n, &root_)) && root_) doc_->appendChild(root_.get(), nullptr);
  }
  IXMLDOMElement* createFirstLevelChild(const char* name) {
    Bstr n(name);
    if (!root_ || FAILED(doc_->createElement(n, &last_)) || !last_) return nullptr;
    root_->appendChild(last_.get(), nullptr);
    return last_.get();
  }
  static void setChildAttribute(IXMLDOMElement* element, const char* name, const std::string& value) {
    Bstr n(name), v(value);
    element->setAttribute(n, v);
  }
  CComPtr<IXMLDOMNode> getNode(const char* path) {
    CComPtr<IXMLDOMNode> node;
    Bstr p(path);
    doc_->selectSingleNode(p, &node);
    return node;
  }
  HRESULT saveDocument(const std::string& file) {
    Bstr f(file);
    status_ = doc_->save(f);
    return status_;
  }
  // False when the file does not parse; `reason` then holds the parser's
  // message.
  bool loadDocument(const std::string& file, std::string* reason) {
    Bstr f(file);
    VARIANT_BOOL ok = VARIANT_FALSE;
    status_ = doc_->load(f, &ok);
    if (ok == VARIANT_TRUE) return true;
    CComPtr<IXMLDOMParseError> error;
    BSTR text = nullptr;
    if (SUCCEEDED(doc_->get_parseError(&error)) && error && SUCCEEDED(error->get_reason(&text))) {
      *reason = FromBstr(text);
      SysFreeString(text);
    }
    if (reason->empty()) *reason = "the file cannot be read";
    return false;
  }

 private:
  CComPtr<IXMLDOMDocument> doc_;
  CComPtr<IXMLDOMElement> root_;
  CComPtr<IXMLDOMElement> last_;
  HRESULT status_ = S_OK;
};

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

void WriteChannel(IXMLDOMElement* e, const Connector& c) {
  auto set = [&](const char* name, const std::string& value) { XMLStorage::setChildAttribute(e, name, value); };
  set("Type", Format("%i", static_cast<int>(c.Type)));
  set("Connectorindex", Format("%i", static_cast<int>(c.Connectorindex)));
  set("Signalindex", Format("%i", static_cast<int>(c.Signalindex)));
  set("Channelname", c.Channelname);
  set("Signalname", c.Signalname);
  set("Deviceindex", Format("%i", static_cast<int>(c.Deviceindex)));
  set("Devicename", c.Devicename);
  set("Terminal", Format("%lu", static_cast<unsigned long>(static_cast<ULONG>(c.Terminal))));
  set("blnUsed", TrueFalse(c.blnUsed));
  set("UsedBy", c.UsedBy);
  set("JSONStringConnector", c.JSONStringConnector);
  set("JSONStringChannel", c.JSONStringChannel);
  set("FilterType", c.sensor.FilterType);
  set("FilterFrequency", c.sensor.FilterFrequency);
  set("EngineeringUnit", c.EngineeringUnit);
}

// The copy a missing channel gets: the identifying fields only.
Connector Stub(const Connector& c) {
  Connector copy;
  copy.Active = c.Active;
  copy.Channelname = c.Channelname;
  copy.Signalname = c.Signalname;
  copy.Devicename = c.Devicename;
  copy.Terminal = c.Terminal;
  return copy;
}

LONG Decimal(const std::string& text) {
  return static_cast<LONG>(_strtol_l(text.c_str(), nullptr, 10, _get_c_numeric_locale()));
}

void SetChannelField(Connector& c, const std::string& name, const std::string& value) {
  if (name == "Type") c.Type = Decimal(value);
  else if (name == "Connectorindex") c.Connectorindex = Decimal(value);
  else if (name == "Signalindex") c.Signalindex = Decimal(value);
  else if (name == "Channelname") c.Channelname = value;
  else if (name == "Signalname") c.Signalname = value;
  else if (name == "Deviceindex") c.Deviceindex = Decimal(value);
  else if (name == "Devicename") c.Devicename = value;
  else if (name == "Terminal") c.Terminal = Decimal(value);
  else if (name == "Active") c.Active = value == "True";
  else if (name == "blnUsed") c.blnUsed = value == "True";
  else if (name == "UsedBy") c.UsedBy = value;
  else if (name == "JSONStringConnector") c.JSONStringConnector = value;
  else if (name == "JSONStringChannel") c.JSONStringChannel = value;
  else if (name == "FilterType") {
    c.sensor.FilterType = value;
    c.sensor.Autofilter = value == "Autofilter";
  } else if (name == "FilterFrequency") c.sensor.FilterFrequency = value;
  else if (name == "EngineeringUnit") c.EngineeringUnit = value;
}

void SetDeviceField(HBMDevice& d, const std::string& name, const std::string& value) {
  if (name == "Name") d.Name = value;
  else if (name == "SerialNumber") d.SerialNumber = value;
  else if (name == "IPAddress") d.IPAddress = value;
  else if (name == "Port") d.Port = Decimal(value);
  else if (name == "Family") d.Family = value;
  else if (name == "FirmwareVersion") d.FirmwareVersion = value;
  else if (name == "HardwareVersion") d.HardwareVersion = value;
  else if (name == "Model") d.Model = value;
  else if (name == "DeviceIndex") d.DeviceIndex = Decimal(value);
}

void ResetChannel(Connector& c) {
  c.Channelname.clear();
  c.Signalname.clear();
  c.Devicename.clear();
  c.Active = false;
  c.Terminal = 0;
  c.blnUsed = false;
}

bool FileExists(const std::string& file) { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool WriteXML(const std::string& fileName, const DeviceList& devicesIn) {
  DeviceList devices = devicesIn;
  XMLStorage xml;
  if (!xml.ok()) {
    LogLine("HBM: the XML document cannot be created");
    return false;
  }
  xml.createDocumentHeader();
  xml.createRoot("Measurement");
  for (const HBMDevice& d : devices) {
    IXMLDOMElement* e = xml.createFirstLevelChild("Device");
    if (e == nullptr) return false;
    auto set = [&](const char* name, const std::string& value) { XMLStorage::setChildAttribute(e, name, value); };
    set("Name", d.Name);
    set("SerialNumber", d.SerialNumber);
    set("IPAddress", d.IPAddress);
    set("Port", Format("%i", static_cast<int>(d.Port)));
    set("Family", d.Family);
    set("FirmwareVersion", d.FirmwareVersion);
    set("HardwareVersion", d.HardwareVersion);
    set("Model", d.Model);
    set("DeviceIndex", Format("%i", static_cast<int>(d.DeviceIndex)));
  }
  IXMLDOMElement* settings = xml.createFirstLevelChild("Settings");
  if (settings == nullptr) return false;
  XMLStorage::setChildAttribute(settings, "Synchron", "False");
  XMLStorage::setChildAttribute(settings, "SaveFilter", TrueFalse(S().blnSaveFilter));
  for (size_t di = 0; di < devices.size(); ++di) {
    std::vector<Connector> available = devices[di].available;  // the owner may be this device
    for (const Connector& c : available) {
      HBMDevice& D = devices[di];
      HBMDevice* owner = IsQuantumX(D.Family) ? DeviceByAddressAndSerial(devices, c.DeviceIPAddress, D.SerialNumber)
                                              : DeviceByAddress(devices, c.DeviceIPAddress, 0);
      if (owner == nullptr) {
        // A channel whose device is not in the list: left out, the rest is kept.
        LogLine(Format("HBM: channel %s without its device left out of the configuration", c.Channelname.c_str()));
        continue;
      }
      Connector* ch = ChannelByTerminal(owner->available, c.Terminal);
      if (ch == nullptr) {
        owner->available.insert(owner->available.begin(), Stub(c));
        ch = &owner->available.front();
      }
      IXMLDOMElement* e = xml.createFirstLevelChild("AvailableChannel");
      if (e == nullptr) return false;
      WriteChannel(e, *ch);
    }
    std::vector<Connector> measured = devices[di].measurement;
    for (const Connector& c : measured) {
      HBMDevice& D = devices[di];
      Connector* ch = ChannelByTerminal(D.measurement, c.Terminal);
      if (ch == nullptr) {
        Connector copy = Stub(c);
        copy.sensor = c.sensor;
        D.measurement.insert(D.measurement.begin(), copy);
        ch = &D.measurement.front();
      }
      IXMLDOMElement* e = xml.createFirstLevelChild("MeasurementChannel");
      if (e == nullptr) return false;
      XMLStorage::setChildAttribute(e, "Active", TrueFalse(ch->Active));
      WriteChannel(e, *ch);
    }
  }
  if (FAILED(xml.saveDocument(fileName))) {
    LogLine("HBM: the configuration file " + fileName + " cannot be written");
    return false;
  }
  return true;
}

LONG ReadXML(const std::string& fileName, DeviceList& devices, std::string* reason) {
  State& s = S();
  s.blnSaveFilter = true;
  std::string ignored;
  if (reason == nullptr) reason = &ignored;
  reason->clear();
  if (!FileExists(fileName)) return -1;
  XMLStorage xml;
  if (!xml.ok()) {
    *reason = "the XML document cannot be created";
    return 0;
  }
  if (!xml.loadDocument(fileName, reason)) return 0;
  CComPtr<IXMLDOMNode> root = xml.getNode("/Measurement");
  if (!root) {
    *reason = "no Measurement element";
    return 0;
  }
  LONG count = 0;
  HBMDevice dev;
  Connector mc, ac;
  CComPtr<IXMLDOMNode> child;
  root->get_firstChild(&child);
  while (child) {
    DOMNodeType type = NODE_INVALID;
    child->get_nodeType(&type);
    if (type == NODE_ELEMENT) {
      BSTR nameB = nullptr;
      child->get_baseName(&nameB);
      std::string element = FromBstr(nameB);
      SysFreeString(nameB);
      dev.Name.clear();
      dev.SerialNumber.clear();
      dev.IPAddress.clear();
      dev.Family.clear();
      dev.FirmwareVersion.clear();
      dev.HardwareVersion.clear();
      dev.Model.clear();
      dev.Port = 5001;
      dev.used = false;
      ResetChannel(mc);
      ResetChannel(ac);
      LONG n = 0;
      child->get_attributeCount(&n);
      for (LONG i = 0; i < n; ++i) {
        BSTR an = nullptr, av = nullptr;
        if (FAILED(child->get_attributeItem(i, &an, &av))) continue;
        std::string name = FromBstr(an), value = FromBstr(av);
        SysFreeString(an);
        SysFreeString(av);
        if (element == "Device") SetDeviceField(dev, name, value);
        else if (element == "MeasurementChannel") SetChannelField(mc, name, value);
        else if (element == "AvailableChannel") SetChannelField(ac, name, value);
        else if (element == "Settings" && name == "SaveFilter" && value == "False") s.blnSaveFilter = false;
        else if (element == "DeleteDevice") s.DelDevices.push_back(value);
      }
      if (!dev.SerialNumber.empty() && DeviceBySerial(devices, dev.SerialNumber) == nullptr) devices.push_back(dev);
      if (!mc.Devicename.empty()) {
        if (HBMDevice* d = DeviceByIndex(devices, mc.Deviceindex)) {
          mc.DeviceIPAddress = d->IPAddress;
          mc.DevicePort = d->Port;
          d->used = true;
          d->measurement.push_back(mc);
          ++count;
        }
      }
      if (!ac.Devicename.empty()) {
        if (HBMDevice* d = DeviceByIndex(devices, ac.Deviceindex)) {
          ac.DeviceIPAddress = d->IPAddress;
          ac.DevicePort = d->Port;
          d->available.push_back(ac);
        }
      }
    }
    CComPtr<IXMLDOMNode> next;
    child->get_nextSibling(&next);
    child = next;
  }
  return count;
}

bool ReadAndInitDevices(const std::string& fileName, TUserIChannelItemLst* list, DeviceList& devices,
                        const std::string& shownName) {
  devices.clear();
  std::string reason;
  LONG n = ReadXML(fileName, devices, &reason);
  bool parsed = n > 0 || reason.empty();
  if (!parsed) {
    devices.clear();
    WarningMessage(Format("HBM: the configuration %s does not parse: %s", shownName.c_str(), reason.c_str()));
  }
  bool placeholder = n <= 0;
  if (list != nullptr) {
    list->nActListElements = placeholder ? 1 : n;
    if (list->nActListElements > 0) list->lHasElements = 1;
  }
  if (list == nullptr || list->pItems == nullptr) return parsed;
  auto fill = [](TUserIChannelItem& item, LONG active, LONG number, const std::string& name) {
    item.lActive = active;
    item.lNumber = number;
    if (item.pszName == nullptr || item.lNameCapacity <= 0) return;
    std::u16string w = Wide(name);
    size_t keep = std::min(w.size(), static_cast<size_t>(item.lNameCapacity) - 1);  // keeps the terminator
    for (LONG i = 0; i < item.lNameCapacity; ++i) item.pszName[i] = static_cast<size_t>(i) < keep ? w[i] : u'\0';
  };
  if (placeholder) {
    fill(list->pItems[0], 0, 0, "DLL_1_1");
    return parsed;
  }
  for (const HBMDevice& d : devices) {
    for (const Connector& c : d.measurement) {
      if (c.Terminal < 0 || c.Terminal >= list->nActListElements) {
        Debug(4, "HBM: terminal %i outside the channel list", static_cast<int>(c.Terminal));
        continue;
      }
      fill(list->pItems[c.Terminal], c.Active ? 1 : 0, c.Terminal, c.Signalname);
    }
  }
  return parsed;
}

// ---------------------------------------------------------------------------
// JSON settings as channel properties

namespace {

using JsonValue = rapidjson::Value;

// Settings nested deeper than this are refused: each level is a call of
// the writer below.
constexpr int kMaxJsonDepth = 64;

// Whether no value lies deeper than `levels` below v; looks no deeper than
// that itself.
bool DepthWithin(const JsonValue& v, int levels) {
  if (!v.IsObject() && !v.IsArray()) return true;
  if (levels == 0) return false;
  if (v.IsObject()) {
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
      if (!DepthWithin(m->value, levels - 1)) return false;
    }
  } else {
    for (const JsonValue& e : v.GetArray()) {
      if (!DepthWithin(e, levels - 1)) return false;
    }
  }
  return true;
}

void WriteValue(const JsonValue& v, const std::string& name, TInputLst* list, TChannelAccess* access,
                bool inArrayElement);

void WriteObject(const JsonValue& object, const std::string& prefix, TInputLst* list, TChannelAccess* access,
                 bool inArrayElement) {
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    std::string n(m->name.GetString(), m->name.GetStringLength());
    if (n == "$type") continue;
    std::string p = prefix.empty() ? n : prefix + "~" + n;
    WriteValue(m->value, p, list, access, inArrayElement);
  }
}

void WriteString(TInputLst* list, TChannelAccess* access, const std::string& name, const std::string& value) {
  WriteChannelPropertyString(list->pServices, access, Wide(name).c_str(), Wide(value).c_str());
}

void WriteValue(const JsonValue& v, const std::string& name, TInputLst* list, TChannelAccess* access,
                bool inArrayElement) {
  if (v.IsNull()) {
    WriteString(list, access, name, "");
  } else if (v.IsFalse()) {
    WriteString(list, access, name, "false");
  } else if (v.IsTrue()) {
    WriteString(list, access, name, "true");
  } else if (v.IsString()) {
    WriteString(list, access, name, std::string(v.GetString(), v.GetStringLength()));
  } else if (v.IsNumber()) {
    WriteChannelPropertyDouble(list->pServices, access, Wide(name).c_str(), v.GetDouble());
  } else if (v.IsObject()) {
    WriteObject(v, name, list, access, inArrayElement);
  } else if (v.IsArray() && !inArrayElement) {
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
      const JsonValue& element = v[i];
      if (!element.IsObject()) continue;
      for (auto m = element.MemberBegin(); m != element.MemberEnd(); ++m) {
        std::string n(m->name.GetString(), m->name.GetStringLength());
        if (n == "$type") continue;
        WriteValue(m->value, name + std::to_string(i) + "~" + n, list, access, true);
      }
    }
  }
}

}  // namespace

void WriteJSONText(const std::string& json, TInputLst* list, TChannelAccess* access, const std::string& prefix) {
  if (json.empty() || list == nullptr) return;
  rapidjson::Document doc;
  std::string text = json;
  // The iterative parser keeps its nesting on the heap: a deep text from a
  // damaged layout cannot exhaust the stack.
  doc.ParseInsitu<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag>(text.data());
  if (doc.HasParseError() || !doc.IsObject()) {
    Debug(4, "HBM: channel settings that do not parse are passed over");
    return;
  }
  if (!DepthWithin(doc, kMaxJsonDepth)) {
    LogLine(Format("HBM: channel settings nested deeper than %i levels are refused", kMaxJsonDepth));
    return;
  }
  WriteObject(doc, prefix, list, access, false);
}

}  // namespace hbm
