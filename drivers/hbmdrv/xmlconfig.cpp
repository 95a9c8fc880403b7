// The XML configuration of a block's devices and channels, and the JSON
// channel settings written as host channel properties.
#include <windows.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlwriter.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "hbmdrv.h"

namespace hbm {

namespace {

// Texts of the configuration are Windows-1252 in the driver and UTF-8 in
// the document; ASCII, the usual case, is both.
bool Ascii(const std::string& text) {
  // char may be signed: without the cast, a byte such as 0xE4 would be negative and pass as ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Goes through UTF-16, asking for the length before each fill. Lengths are explicit, so no
// terminator is counted. An empty text or a failed conversion gives an empty string. From
// Windows-1252 to UTF-8, the single byte 0xE4 becomes one UTF-16 unit and then the two bytes C3
// A4.
std::string Convert(const std::string& text, UINT from, UINT to) {
  int wide = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide <= 0) return std::string();
  std::u16string w(static_cast<size_t>(wide), u'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
  int n = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(to, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
  return out;
}

// The target is the system's ANSI code page, and a character it lacks is replaced by a substitute.
std::string ToAnsi(const std::string& utf8) { return Ascii(utf8) ? utf8 : Convert(utf8, CP_UTF8, CP_ACP); }

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const char* C(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// The configuration document, written element by element with the XML
// library's own writer straight into one text: the declaration, then the
// root and every element on a line of its own.
class XmlWriter {
 public:
  // The library's output goes through Append into text_, whose address it keeps. If a step fails,
  // ok_ stays false, the later calls do nothing and Finish reports the failure, so callers need no
  // checks in between.
  XmlWriter() {
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(&Append, nullptr, &text_, nullptr);
    if (out != nullptr) writer_ = xmlNewTextWriter(out);
    if (writer_ == nullptr) return;
    xmlTextWriterSetIndent(writer_, 1);
    // An empty indent string keeps the line breaks of indented output but puts no blanks before
    // the elements.
    xmlTextWriterSetIndentString(writer_, X(""));
    ok_ = xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", nullptr) >= 0;
  }
  // Freeing the writer also closes its output buffer, which may still pass bytes to Append. This
  // runs before the members are destroyed, so text_ still exists.
  ~XmlWriter() {
    if (writer_ != nullptr) xmlFreeTextWriter(writer_);
  }
  // A copy would share the writer, free it a second time and leave the output going to the first
  // object's text_.
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

  // Failures stick: once ok_ is false, the short circuit keeps the library from being called
  // again. The same holds for End and Attribute.
  void Start(const char* element) { ok_ = ok_ && xmlTextWriterStartElement(writer_, X(element)) >= 0; }
  void End() { ok_ = ok_ && xmlTextWriterEndElement(writer_) >= 0; }
  void Attribute(const char* name, const std::string& value) {
    const bool ascii = Ascii(value);
    const std::string converted = ascii ? std::string() : Convert(value, CP_ACP, CP_UTF8);
    // Both operands are const strings, so the choice makes no copy and the pointer stays valid for
    // the call. ASCII values skip the conversion altogether.
    ok_ = ok_ && xmlTextWriterWriteAttribute(writer_, X(name), X((ascii ? value : converted).c_str())) >= 0;
  }
  void Attribute(const char* name, LONG value) {
    // The longest value, -2147483648, takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%i", static_cast<int>(value));
    ok_ = ok_ && xmlTextWriterWriteAttribute(writer_, X(name), X(text)) >= 0;
  }
  // The whole text; false when the library failed on the way.
  bool Finish(std::string* text) {
    // Ending the document closes elements still open, and the flush delivers what the library has
    // buffered. Both must come before text_ is moved out, or the end of the text would be missing.
    ok_ = ok_ && xmlTextWriterEndDocument(writer_) >= 0 && xmlTextWriterFlush(writer_) >= 0;
    if (!ok_) return false;
    *text = std::move(text_);
    return true;
  }

 private:
  static int Append(void* context, const char* bytes, int length) {
    static_cast<std::string*>(context)->append(bytes, static_cast<size_t>(length));
    // Returning the full length tells the library that all bytes were taken; a negative value
    // would count as a write error.
    return length;
  }
  std::string text_;
  xmlTextWriterPtr writer_ = nullptr;
  bool ok_ = false;
};

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Adds attributes to the element the caller has just started, so it must run before End. Active is
// not among them: WriteMeasured writes it itself, for measured channels.
void WriteChannel(XmlWriter& xml, const Connector& c) {
  xml.Attribute("Type", c.Type);
  xml.Attribute("Connectorindex", c.Connectorindex);
  xml.Attribute("Signalindex", c.Signalindex);
  xml.Attribute("Channelname", c.Channelname);
  xml.Attribute("Signalname", c.Signalname);
  xml.Attribute("Deviceindex", c.Deviceindex);
  xml.Attribute("Devicename", c.Devicename);
  // Written as an unsigned number: a terminal of -1 appears as 4294967295.
  xml.Attribute("Terminal", Format("%lu", static_cast<unsigned long>(static_cast<ULONG>(c.Terminal))));
  xml.Attribute("blnUsed", TrueFalse(c.blnUsed));
  xml.Attribute("UsedBy", c.UsedBy);
  xml.Attribute("JSONStringConnector", c.JSONStringConnector);
  xml.Attribute("JSONStringChannel", c.JSONStringChannel);
  xml.Attribute("FilterType", c.sensor.FilterType);
  xml.Attribute("FilterFrequency", c.sensor.FilterFrequency);
  xml.Attribute("EngineeringUnit", c.EngineeringUnit);
}

// The copy a missing channel gets: the identifying fields only.
Connector Stub(const Connector& c) {
  // Fields not copied below keep the defaults of a new Connector.
  Connector copy;
  copy.Active = c.Active;
  copy.Channelname = c.Channelname;
  copy.Signalname = c.Signalname;
  copy.Devicename = c.Devicename;
  copy.Terminal = c.Terminal;
  return copy;
}

// Reads with the C locale, whatever the process has set. Reading stops at the first character that
// is no digit: "12a" gives 12 and an empty text 0. Values out of range are clamped to the limits
// of LONG.
LONG Decimal(const std::string& text) {
  return static_cast<LONG>(_strtol_l(text.c_str(), nullptr, 10, _get_c_numeric_locale()));
}

// Attribute names are matched exactly and unknown ones change nothing. For the two flags any text
// but "True" counts as false.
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
    // Autofilter is not an attribute of its own in the document; it is derived from the filter
    // type here.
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

// Run on both channel objects before each element is read. The empty Devicename is what later
// tells ReadXMLText that the element described no such channel.
void ResetChannel(Connector& c) {
  c.Channelname.clear();
  c.Signalname.clear();
  c.Devicename.clear();
  c.Active = false;
  c.Terminal = 0;
  c.blnUsed = false;
}

// A directory of that name counts as existing too.
bool FileExists(const std::string& file) { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

namespace {

// The channels of one device as the writer finds them by terminal: a
// channel that another device's available channel names but this device
// lacks gets a stub, which then stands before the device's own channels
// (the last one first) and is written with them when the device comes.
class WrittenChannels {
 public:
  // Keeps a reference, so the device must outlive this object and its available list must not
  // change: the index holds pointers into it.
  explicit WrittenChannels(const HBMDevice& d) : device_(d) {}
  // The first channel of the terminal, stubs before the device's own.
  const Connector* Find(LONG terminal) {
    if (!indexed_) {
      // The index is built on the first search. try_emplace keeps the entry already there, so of
      // two channels with the same terminal the earlier one is found.
      for (const Connector& c : device_.available) first_.try_emplace(c.Terminal, &c);
      indexed_ = true;
    }
    auto at = first_.find(terminal);
    return at == first_.end() ? nullptr : at->second;
  }
  // Called only for a terminal Find does not know.
  const Connector* AddStub(const Connector& c) {
    // Adding at the front of a deque leaves references to its other elements valid, so the
    // pointers in first_ and in earlier snapshots still hold.
    const Connector& stub = stubs_.emplace_front(Stub(c));
    first_.emplace(stub.Terminal, &stub);
    return &stub;
  }
  // The channels as they stand now: the stubs, then the device's own.
  std::vector<const Connector*> Snapshot() const {
    std::vector<const Connector*> all;
    all.reserve(stubs_.size() + device_.available.size());
    for (const Connector& c : stubs_) all.push_back(&c);
    for (const Connector& c : device_.available) all.push_back(&c);
    return all;
  }

 private:
  const HBMDevice& device_;
  std::deque<Connector> stubs_;
  std::unordered_map<LONG, const Connector*> first_;
  bool indexed_ = false;
};

// The first device of an address (and serial number), as the lookups of
// hbmdrv.h find it, from one index of the list.
class DevicesByAddress {
 public:
  explicit DevicesByAddress(const DeviceList& devices) {
    for (size_t i = 0; i < devices.size(); ++i) {
      // try_emplace leaves an existing entry alone, so with equal keys the device with the lowest
      // index wins.
      byAddress_.try_emplace(devices[i].IPAddress, i);
      byAddressAndSerial_.try_emplace(Key(devices[i].IPAddress, devices[i].SerialNumber), i);
    }
  }
  // The index, or -1.
  long Of(const std::string& address) const { return At(byAddress_, address); }
  long Of(const std::string& address, const std::string& serial) const {
    return At(byAddressAndSerial_, Key(address, serial));
  }

 private:
  static std::string Key(const std::string& address, const std::string& serial) {
    // The null character keeps the parts apart: without it, "A1" with "2" and "A" with "12" would
    // give the same key.
    return address + '\0' + serial;
  }
  static long At(const std::unordered_map<std::string, size_t>& map, const std::string& key) {
    auto at = map.find(key);
    return at == map.end() ? -1 : static_cast<long>(at->second);
  }
  std::unordered_map<std::string, size_t> byAddress_, byAddressAndSerial_;
};

// Writes an element without children. Channels are not nested in it but follow as elements of
// their own and refer to the device by its index.
void WriteDevice(XmlWriter& xml, const HBMDevice& d) {
  xml.Start("Device");
  xml.Attribute("Name", d.Name);
  xml.Attribute("SerialNumber", d.SerialNumber);
  xml.Attribute("IPAddress", d.IPAddress);
  xml.Attribute("Port", d.Port);
  xml.Attribute("Family", d.Family);
  xml.Attribute("FirmwareVersion", d.FirmwareVersion);
  xml.Attribute("HardwareVersion", d.HardwareVersion);
  xml.Attribute("Model", d.Model);
  xml.Attribute("DeviceIndex", d.DeviceIndex);
  xml.End();
}

// A device's measured channels, each as the first of its terminal.
void WriteMeasured(XmlWriter& xml, const HBMDevice& d) {
  std::unordered_map<LONG, const Connector*> first;
  for (const Connector& c : d.measurement) first.try_emplace(c.Terminal, &c);
  for (const Connector& c : d.measurement) {
    // at cannot throw here, as the loop above has entered each terminal.
    const Connector& ch = *first.at(c.Terminal);
    xml.Start("MeasurementChannel");
    xml.Attribute("Active", TrueFalse(ch.Active));
    WriteChannel(xml, ch);
    xml.End();
  }
}

}  // namespace

// Puts all devices first, then the settings, then for each device its available and its measured
// channels. The order matters: ReadXMLText attaches a channel to a device it has already read, so
// a channel placed before its device would be lost.
bool XmlText(const DeviceList& devices, std::string* text) {
  XmlWriter xml;
  xml.Start("Measurement");
  for (const HBMDevice& d : devices) WriteDevice(xml, d);
  xml.Start("Settings");
  xml.Attribute("Synchron", "False");
  xml.Attribute("SaveFilter", TrueFalse(S().blnSaveFilter));
  xml.End();
  const DevicesByAddress owners(devices);
  std::vector<WrittenChannels> channels;
  // Room for every entry is reserved up front, so the vector does not reallocate while it is
  // filled and the entries stay in place.
  channels.reserve(devices.size());
  for (const HBMDevice& d : devices) channels.emplace_back(d);
  for (size_t di = 0; di < devices.size(); ++di) {
    const HBMDevice& D = devices[di];
    const bool quantum = IsQuantumX(D.Family);
    // The snapshot is taken when the device's turn comes, so it holds the stubs added so far but
    // none that this loop adds.
    for (const Connector* c : channels[di].Snapshot()) {
      // For a QuantumX family the owner must have the channel's address and also the serial number
      // of the device being written. This separates devices that share an address. For other
      // families the first device with the address is taken.
      const long owner = quantum ? owners.Of(c->DeviceIPAddress, D.SerialNumber) : owners.Of(c->DeviceIPAddress);
      if (owner < 0) {
        // A channel whose device is not in the list: left out, the rest is kept.
        LogLine(Format("HBM: channel %s without its device left out of the configuration", c->Channelname.c_str()));
        continue;
      }
      WrittenChannels& of = channels[static_cast<size_t>(owner)];
      // What is written is the owner's channel of this terminal, which need not be the channel
      // being visited. If the owner lacks the terminal, a stub made from the visited channel takes
      // its place.
      const Connector* ch = of.Find(c->Terminal);
      if (ch == nullptr) ch = of.AddStub(*c);
      xml.Start("AvailableChannel");
      WriteChannel(xml, *ch);
      xml.End();
    }
    WriteMeasured(xml, D);
  }
  xml.End();
  // The caller's text is assigned on success alone; after a failure it still holds what it held
  // before.
  if (!xml.Finish(text)) {
    LogLine("HBM: the XML document cannot be written");
    return false;
  }
  return true;
}

// The document is completed in memory before the file is touched, so a failure to build it leaves
// an existing file unchanged.
bool WriteXML(const std::string& fileName, const DeviceList& devices) {
  std::string text;
  if (!XmlText(devices, &text)) return false;
  if (!WriteWholeFile(fileName, text)) {
    LogLine("HBM: the configuration file " + fileName + " cannot be written");
    return false;
  }
  return true;
}

namespace {

// libxml2 reports problems through callbacks: the first error of a parse
// names its cause, the later ones its consequences.
void Quiet(void*, const char*, ...) {}
void KeepFirstError(void* first, xmlErrorPtr error) {
  auto* kept = static_cast<xmlError*>(first);
  // The error belongs to the parser and may change after the callback, so it is copied together
  // with its strings. A code of 0 means that nothing has been kept yet.
  if (kept->code == 0 && error != nullptr && error->code != 0) xmlCopyError(error, kept);
}

// The document of the text; null with the parser's reason.
xmlDocPtr Parse(const std::string& text, std::string* reason) {
  // The library takes the length as an int; a longer text would be passed with a wrong length.
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    *reason = "the configuration is too long";
    return nullptr;
  }
  xmlSetGenericErrorFunc(nullptr, Quiet);
  // Zeroed so that KeepFirstError sees code 0 and stores the first error.
  xmlError first{};
  xmlSetStructuredErrorFunc(&first, KeepFirstError);
  // External entities and network access stay off.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  // The handler holds the address of a local variable, so it must be removed before this function
  // returns.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc == nullptr) {
    *reason = first.message != nullptr ? first.message : "";
    while (!reason->empty() && (reason->back() == '\n' || reason->back() == ' ')) reason->pop_back();
    if (reason->empty()) *reason = text.empty() ? "Document is empty" : "the file cannot be read";
  }
  // Releases the strings that xmlCopyError allocated, after the message has been copied into the
  // reason.
  xmlResetError(&first);
  return doc;
}

// An attribute's value as the driver keeps texts.
std::string Value(const xmlDoc* doc, const xmlAttr* a) {
  const xmlNode* t = a->children;
  if (t != nullptr && t->next == nullptr && t->type == XML_TEXT_NODE) return ToAnsi(C(t->content));
  xmlChar* joined = xmlNodeListGetString(const_cast<xmlDoc*>(doc), a->children, 1);
  std::string value = joined != nullptr ? ToAnsi(C(joined)) : std::string();
  xmlFree(joined);
  return value;
}

}  // namespace

// Adds to the list without clearing it and returns the number of measured channels attached to a
// device. Zero can mean a failure or a document without such channels; the reason is filled for a
// failure and empty otherwise.
LONG ReadXMLText(const std::string& text, DeviceList& devices, std::string* reason) {
  State& s = S();
  // Set before parsing, so saving the filter is the default even after a failed read, and just an
  // explicit "False" in the Settings element turns it off.
  s.blnSaveFilter = true;
  std::string ignored;
  // Lets the code below write a reason without testing for null.
  if (reason == nullptr) reason = &ignored;
  reason->clear();
  xmlDocPtr doc = Parse(text, reason);
  if (doc == nullptr) return 0;
  const xmlNode* root = xmlDocGetRootElement(doc);
  // The root must carry the exact name and no namespace.
  if (root == nullptr || root->ns != nullptr || std::strcmp(C(root->name), "Measurement") != 0) {
    xmlFreeDoc(doc);
    *reason = "no Measurement element";
    return 0;
  }
  LONG count = 0;
  // These objects are reused for each element. After the resets, an empty serial number or
  // Devicename means that the element did not describe that kind of object, which the three tests
  // after the attribute loop rely on.
  HBMDevice dev;
  Connector mc, ac;
  for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const std::string element = C(child->name);
    dev.Name.clear();
    dev.SerialNumber.clear();
    dev.IPAddress.clear();
    dev.Family.clear();
    dev.FirmwareVersion.clear();
    dev.HardwareVersion.clear();
    dev.Model.clear();
    // The port of a Device element that names none.
    dev.Port = 5001;
    dev.used = false;
    ResetChannel(mc);
    ResetChannel(ac);
    for (const xmlAttr* a = child->properties; a != nullptr; a = a->next) {
      const std::string name = C(a->name), value = Value(doc, a);
      if (element == "Device") SetDeviceField(dev, name, value);
      else if (element == "MeasurementChannel") SetChannelField(mc, name, value);
      else if (element == "AvailableChannel") SetChannelField(ac, name, value);
      else if (element == "Settings" && name == "SaveFilter" && value == "False") s.blnSaveFilter = false;
      else if (element == "DeleteDevice") s.DelDevices.push_back(value);
    }
    // A device without a serial number is passed over, and so is one whose serial number the list
    // already has: the first entry stays.
    if (!dev.SerialNumber.empty() && DeviceBySerial(devices, dev.SerialNumber) == nullptr) devices.push_back(dev);
    if (!mc.Devicename.empty()) {
      // A channel whose index matches no device read so far is dropped and not counted.
      if (HBMDevice* d = DeviceByIndex(devices, mc.Deviceindex)) {
        // Address and port are not stored with a channel in the document. They come from its
        // device and must be set before the channel is copied into the list.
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
        // Available channels do not count: a document holding no others returns 0.
        d->available.push_back(ac);
      }
    }
  }
  xmlFreeDoc(doc);
  return count;
}

// A missing file gives -1 with an empty reason, which InitDevices takes as having no configuration
// yet, not as a parse failure. The filter setting then gets the same default as in ReadXMLText.
LONG ReadXML(const std::string& fileName, DeviceList& devices, std::string* reason) {
  if (reason != nullptr) reason->clear();
  if (!FileExists(fileName)) {
    S().blnSaveFilter = true;
    return -1;
  }
  return ReadXMLText(ReadWholeFile(fileName), devices, reason);
}

namespace {

// The devices of a configuration read (n as ReadXML counts, with its
// reason) into the host's channel list.
bool InitDevices(LONG n, const std::string& reason, TUserIChannelItemLst* list, DeviceList& devices,
                 const std::string& shownName) {
  // Three outcomes meet here. A count above 0 is a success. A count of 0 or -1 with an empty
  // reason is an empty document or a missing file and also passes. With a reason given, the device
  // list is cleared, the user is warned and the result is false.
  bool parsed = n > 0 || reason.empty();
  if (!parsed) {
    devices.clear();
    WarningMessage(Format("HBM: the configuration %s does not parse: %s", shownName.c_str(), reason.c_str()));
  }
  // Without measured channels the host's list still gets one element, an inactive one, instead of
  // none.
  bool placeholder = n <= 0;
  if (list != nullptr) {
    // Set before the item array is tested, so the count reaches the host even when there is no
    // array to fill.
    list->nActListElements = placeholder ? 1 : n;
    if (list->nActListElements > 0) list->lHasElements = 1;
  }
  if (list == nullptr || list->pItems == nullptr) return parsed;
  auto fill = [](TUserIChannelItem& item, LONG active, LONG number, const std::string& name) {
    item.lActive = active;
    item.lNumber = number;
    // A capacity of 0 must stop here: one less, computed in size_t below, would wrap to a huge
    // number.
    if (item.pszName == nullptr || item.lNameCapacity <= 0) return;
    std::u16string w = Wide(name);
    // With a capacity of 20, a name of 30 characters is cut to 19. The loop then fills the rest of
    // the buffer with zeros, so nothing of a longer old name remains.
    size_t keep = std::min(w.size(), static_cast<size_t>(item.lNameCapacity) - 1);  // keeps the terminator
    for (LONG i = 0; i < item.lNameCapacity; ++i) item.pszName[i] = static_cast<size_t>(i) < keep ? w[i] : u'\0';
  };
  if (placeholder) {
    fill(list->pItems[0], 0, 0, "DLL_1_1");
    return parsed;
  }
  for (const HBMDevice& d : devices) {
    for (const Connector& c : d.measurement) {
      // Terminal doubles as the index into the host's items. With 3 channels counted, terminals 0
      // to 2 are filled and a terminal of 3 is skipped.
      if (c.Terminal < 0 || c.Terminal >= list->nActListElements) {
        Debug(4, "HBM: terminal %i outside the channel list", static_cast<int>(c.Terminal));
        continue;
      }
      fill(list->pItems[c.Terminal], c.Active ? 1 : 0, c.Terminal, c.Signalname);
    }
  }
  return parsed;
}

}  // namespace

bool ReadAndInitDevices(const std::string& fileName, TUserIChannelItemLst* list, DeviceList& devices,
                        const std::string& shownName) {
  // ReadXMLText appends and passes over known serial numbers, so old entries would hide the new
  // data of the same devices. A missing file also leaves the list empty this way.
  devices.clear();
  std::string reason;
  LONG n = ReadXML(fileName, devices, &reason);
  return InitDevices(n, reason, list, devices, shownName);
}

// The counterpart of ReadAndInitDevices for a text in memory. It has no case for a missing file,
// and an empty text counts as a parse failure.
bool InitDevicesFromText(const std::string& text, TUserIChannelItemLst* list, DeviceList& devices,
                         const std::string& shownName) {
  devices.clear();
  std::string reason;
  LONG n = ReadXMLText(text, devices, &reason);
  return InitDevices(n, reason, list, devices, shownName);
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
  // Plain values cost no level, objects and arrays cost one each. With levels at 1, {"a":1}
  // passes, while {"a":{"b":1}} fails when the inner object is reached with 0 left.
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

// Declared ahead because WriteObject and WriteValue call each other.
void WriteValue(const JsonValue& v, const std::string& name, TInputLst* list, TChannelAccess* access,
                bool inArrayElement);

// Builds property names from the path of member names joined with "~": with prefix "S",
// {"a":{"b":1}} becomes S~a~b. Without a prefix the name starts with the member itself. A "$type"
// member is left out with everything under it.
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
  // The temporary wide strings live until the call returns, so their pointers hold for its
  // duration.
  WriteChannelPropertyString(list->pServices, access, Wide(name).c_str(), Wide(value).c_str());
}

// Writes one property for a plain value and descends into objects and arrays. Null becomes an
// empty text and booleans become words. Numbers go out as double, so whole numbers beyond 2 to the
// power 53 may lose digits.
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
    // The index follows the name directly: "ch" with [{"x":1},{"x":2}] gives ch0~x and ch1~x.
    // Elements that are not objects are skipped but still counted, so [5,{"x":2}] gives just
    // ch1~x.
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
      const JsonValue& element = v[i];
      if (!element.IsObject()) continue;
      for (auto m = element.MemberBegin(); m != element.MemberEnd(); ++m) {
        std::string n(m->name.GetString(), m->name.GetStringLength());
        if (n == "$type") continue;
        // The true flag is handed down through nested objects, so an array anywhere inside an
        // array element is left out.
        WriteValue(m->value, name + std::to_string(i) + "~" + n, list, access, true);
      }
    }
  }
}

}  // namespace

// Turns a JSON object into channel properties. Parsing and the depth test both come before the
// first write, so settings that are refused leave no properties half written.
void WriteJSONText(const std::string& json, TInputLst* list, TChannelAccess* access, const std::string& prefix) {
  if (json.empty() || list == nullptr) return;
  rapidjson::Document doc;
  // Parsing in place overwrites its buffer and leaves the document's strings pointing into it.
  // Hence the copy, which must stay alive and unchanged until WriteObject is done.
  std::string text = json;
  // The iterative parser keeps its nesting on the heap: a deep text from a
  // damaged layout cannot exhaust the stack.
  doc.ParseInsitu<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag>(text.data());
  // The top level must be an object, since its member names start the property names; a bare array
  // or value is passed over.
  if (doc.HasParseError() || !doc.IsObject()) {
    Debug(4, "HBM: channel settings that do not parse are passed over");
    return;
  }
  // WriteValue recurses once per level, so this bounds its use of the stack. The outer object
  // counts as the first of the 64 levels.
  if (!DepthWithin(doc, kMaxJsonDepth)) {
    LogLine(Format("HBM: channel settings nested deeper than %i levels are refused", kMaxJsonDepth));
    return;
  }
  WriteObject(doc, prefix, list, access, false);
}

}  // namespace hbm
