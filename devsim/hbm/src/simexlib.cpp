// The simulated device API and configuration dialog over a SimDeviceSet.
#include <hbmapi/exlib.h>
#include <hbmsim/devices.h>
#include <winplat/hooks.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>

namespace hbmsim {

namespace {

std::string Text(BSTR s) {
  return s == nullptr ? std::string() : winplat::Utf16ToUtf8(std::u16string(s, SysStringLen(s)));
}

std::string Num(double v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

BSTR Bstr(const std::string& utf8) {
  std::u16string w = winplat::Utf8ToUtf16(utf8);
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

uint64_t NowMs() { return GetTickCount(); }

template <class I>
class ComObject : public I {
 public:
  HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == Iid()) {
      AddRef();
      *ppv = static_cast<I*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  virtual ~ComObject() = default;

 protected:
  virtual const IID& Iid() const = 0;

 private:
  std::atomic<ULONG> refs_{1};
};

class SimExlib final : public ComObject<IExlib> {
 public:
  explicit SimExlib(SimDeviceSet* set) : set_(set) {}
  const IID& Iid() const override { return IID_IExlib; }

  HRESULT WINAPI Init(double noValue, LONG* result) override {
    Out(result, 0);
    set_->Log("Init(" + Num(noValue) + ")");
    return S_OK;
  }
  HRESULT WINAPI Reset(LONG* result) override {
    Out(result, 0);
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("Reset()");
    set_->measurements.clear();
    set_->outputs.clear();
    return S_OK;
  }
  HRESULT WINAPI Terminate(LONG* result) override {
    Out(result, 0);
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("Terminate()");
    set_->connected.clear();
    set_->measurements.clear();
    return S_OK;
  }
  HRESULT WINAPI SetChannel(BSTR json, LONG device, LONG connector, LONG signal, LONG* result) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("SetChannel(" + std::to_string(device) + "," + std::to_string(connector) + "," +
                          std::to_string(signal) + ")");
    bool ok = set_->connected.count(device) != 0;
    if (ok) set_->channelSettings[{device, connector, signal}] = Text(json);
    Out(result, ok ? 0 : -1);
    return S_OK;
  }
  HRESULT WINAPI SetConnector(BSTR json, LONG device, LONG connector, LONG* result) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("SetConnector(" + std::to_string(device) + "," + std::to_string(connector) + ")");
    bool ok = set_->connected.count(device) != 0;
    if (ok) set_->connectorSettings[{device, connector}] = Text(json);
    Out(result, ok ? 0 : -1);
    return S_OK;
  }
  HRESULT WINAPI Scan(BSTR family, SAFEARRAY** devices, LONG* count, LONG* result) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("Scan(" + Text(family) + ")");
    int attempt = set_->scans++;
    std::vector<const SimDevice*> found;
    if (set_->scanMisses >= 0 && attempt >= set_->scanMisses) {
      for (const SimDevice& d : set_->devices) {
        if (d.onNetwork) found.push_back(&d);
      }
    }
    Out(count, static_cast<LONG>(found.size()));
    Out(result, 0);
    if (devices != nullptr) {
      SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(found.size()), 0}, {4, 0}};
      *devices = SafeArrayCreate(VT_BSTR, 2, bounds);
      for (LONG i = 0; *devices != nullptr && i < static_cast<LONG>(found.size()); ++i) {
        const std::string* texts[4] = {&found[i]->name, &found[i]->serialNumber, &found[i]->address,
                                       &found[i]->family};
        for (LONG k = 0; k < 4; ++k) {
          LONG idx[2] = {i, k};
          BSTR t = Bstr(*texts[k]);
          SafeArrayPutElement(*devices, idx, t);
          SysFreeString(t);
        }
      }
    }
    return S_OK;
  }
  HRESULT WINAPI ConnectDevice(BSTR address, BSTR family, LONG device, LONG port, LONG* result) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("ConnectDevice(" + Text(address) + "," + Text(family) + "," + std::to_string(device) +
                          "," + std::to_string(port) + ")");
    const SimDevice* d = Find(Text(address), "");
    if (d != nullptr) set_->connected[device] = d;
    Out(result, d != nullptr ? 0 : -1);
    return S_OK;
  }
  HRESULT WINAPI ConnectDeviceCpp(BSTR address, BSTR family, LONG device, BSTR serialNumber, LONG* port,
                                  LONG* result) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("ConnectDeviceCpp(" + Text(address) + "," + Text(family) + "," + std::to_string(device) +
                          "," + Text(serialNumber) + "," + (port ? std::to_string(*port) : "-") + ")");
    const SimDevice* d = Find(Text(address), Text(serialNumber));
    if (d == nullptr) {
      Out(result, -1);
      return S_OK;
    }
    set_->connected[device] = d;
    Out(port, d->port);
    Out(result, 0);
    return S_OK;
  }
  HRESULT WINAPI DisConnectDevice(LONG device) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("DisConnectDevice(" + std::to_string(device) + ")");
    set_->connected.erase(device);
    return S_OK;
  }
  HRESULT WINAPI GetFilter(LONG device, LONG connector, SAFEARRAY** typeName, LONG* length, double* frequency,
                           double* sampleRate) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("GetFilter(" + std::to_string(device) + "," + std::to_string(connector) + ")");
    const SimSignal* s = set_->SignalOf(device, connector, -1);
    std::string type = s ? s->filterType : std::string();
    Out(frequency, s ? s->filterFrequency : -1.0);
    Out(sampleRate, s ? s->filterSampleRate : 0.0);
    Out(length, static_cast<LONG>(type.size()));
    if (typeName != nullptr) {
      *typeName = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(type.size()));
      for (LONG i = 0; *typeName != nullptr && i < static_cast<LONG>(type.size()); ++i) {
        BYTE b = static_cast<BYTE>(type[i]);
        SafeArrayPutElement(*typeName, &i, &b);
      }
    }
    return S_OK;
  }
  HRESULT WINAPI SetFilter(LONG device, LONG connector, BSTR type, double frequency, double sampleRate) override {
    set_->Log("SetFilter(" + std::to_string(device) + "," + std::to_string(connector) + "," + Text(type) + "," +
              Num(frequency) + "," + Num(sampleRate) + ")");
    return S_OK;
  }
  HRESULT WINAPI SetAutoFilter(LONG device, LONG connector, VARIANT_BOOL on) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("SetAutoFilter(" + std::to_string(device) + "," + std::to_string(connector) + "," +
                          (on ? "1" : "0") + ")");
    set_->autoFilters[{device, connector}] = on != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT WINAPI PrepareMeasurement(LONG mode, LONG bufferSeconds) override {
    set_->Log("PrepareMeasurement(" + std::to_string(mode) + "," + std::to_string(bufferSeconds) + ")");
    return S_OK;
  }
  HRESULT WINAPI AddToMeasurement(LONG device, LONG measurement, SAFEARRAY* signalNumbers,
                                  SAFEARRAY* canSignalNumbers, LONG count, double rate, double* rateSet,
                                  LONG* result) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("AddToMeasurement(" + std::to_string(device) + "," + std::to_string(measurement) + "," +
                          std::to_string(count) + "," + Num(rate) + ")");
    const SimDevice* d = set_->DeviceOf(device);
    Out(rateSet, 0.0);
    if (d == nullptr || count < 0 || signalNumbers == nullptr || canSignalNumbers == nullptr) {
      Out(result, -1);
      return S_OK;
    }
    SimDeviceSet::Measurement& m = set_->measurements[measurement];
    for (LONG k = 0; k < count; ++k) {
      LONG c = 0, s = 0;
      if (FAILED(SafeArrayGetElement(signalNumbers, &k, &c)) || FAILED(SafeArrayGetElement(canSignalNumbers, &k, &s))) {
        Out(result, -2);
        return S_OK;
      }
      m.signals.push_back({device, c, s});
    }
    m.rate = std::min(rate, d->maxRate);
    Out(rateSet, m.rate);
    Out(result, 0);
    return S_OK;
  }
  HRESULT WINAPI StartMeasurement(LONG mode, LONG* result) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("StartMeasurement(" + std::to_string(mode) + ")");
    if (set_->failStart) {
      Out(result, -1);
      return S_OK;
    }
    for (auto& [n, m] : set_->measurements) {
      m.running = true;
      m.startMs = NowMs();
      m.delivered = 0;
    }
    Out(result, 0);
    return S_OK;
  }
  HRESULT WINAPI GetSingleMeasurementValue(LONG device, LONG connector, LONG signal, double* value,
                                           LONG* status) override {
    std::lock_guard<std::mutex> g(set_->lock);
    if (device == set_->singleFailDevice || set_->DeviceOf(device) == nullptr) {
      Out(status, 1);
      Out(value, 0.0);
      return S_OK;
    }
    auto out = set_->outputs.find({device, connector, signal});
    Out(value, out != set_->outputs.end() ? out->second
                                          : SimDeviceSet::SignalValue(device, connector, signal, NowMs() / 10));
    Out(status, 0);
    return S_OK;
  }
  HRESULT WINAPI SetSingleMeasurementValue(LONG device, LONG connector, LONG signal, double value,
                                           LONG* result) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("SetSingleMeasurementValue(" + std::to_string(device) + "," + std::to_string(connector) +
                          "," + std::to_string(signal) + "," + Num(value) + ")");
    set_->outputs[{device, connector, signal}] = value;
    Out(result, 0);
    return S_OK;
  }
  HRESULT WINAPI GetMeasurementValues(LONG measurement, SAFEARRAY** values, LONG* signals, LONG* newSamples,
                                      LONG* status) override {
    std::lock_guard<std::mutex> g(set_->lock);
    Out(newSamples, 0);
    if (values != nullptr) *values = nullptr;
    auto it = set_->measurements.find(measurement);
    if (it == set_->measurements.end()) {
      Out(status, 0);
      return S_OK;
    }
    SimDeviceSet::Measurement& m = it->second;
    ++m.fetches;
    if (set_->lostAfterFetches > 0 && m.fetches >= set_->lostAfterFetches) {
      Out(status, 1);
      return S_OK;
    }
    Out(status, 0);
    LONG width = static_cast<LONG>(m.signals.size());
    Out(signals, width);
    if (!m.running || width == 0) return S_OK;
    uint64_t due = static_cast<uint64_t>(std::floor(static_cast<double>(NowMs() - m.startMs) * m.rate / 1000.0));
    uint64_t n = due > m.delivered ? due - m.delivered : 0;
    n = std::min<uint64_t>(n, static_cast<uint64_t>(std::max<LONG>(set_->maxSamplesPerFetch, 0)));
    if (n == 0 || values == nullptr) return S_OK;
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(width), 0}, {static_cast<ULONG>(n), 0}};
    *values = SafeArrayCreate(VT_R8, 2, bounds);
    if (*values == nullptr) return E_OUTOFMEMORY;
    double* data = static_cast<double*>((*values)->pvData);
    for (uint64_t s = 0; s < n; ++s) {
      for (LONG k = 0; k < width; ++k) {
        const auto& r = m.signals[k];
        data[s * width + k] = SimDeviceSet::SignalValue(r.device, r.connector, r.signal, m.delivered + s);
      }
    }
    m.delivered += n;
    Out(newSamples, static_cast<LONG>(n));
    return S_OK;
  }
  HRESULT WINAPI StopMeasurement(LONG measurement) override {
    std::lock_guard<std::mutex> g(set_->lock);
    set_->calls.push_back("StopMeasurement(" + std::to_string(measurement) + ")");
    auto it = set_->measurements.find(measurement);
    if (it != set_->measurements.end()) {
      it->second.running = false;
      it->second.stopped = true;
    }
    return S_OK;
  }
  HRESULT WINAPI ProducerConsumerQueue() override {
    set_->Log("ProducerConsumerQueue()");
    return S_OK;
  }
  HRESULT WINAPI ThreadStackSizeSet(LONG size, LONG* result) override {
    set_->Log("ThreadStackSizeSet(" + std::to_string(size) + ")");
    Out(result, size < 0 ? -1 : 0);
    return S_OK;
  }
  HRESULT WINAPI SetDebugLevel(LONG) override { return S_OK; }

 private:
  template <class T, class V>
  static void Out(T* p, V v) {
    if (p != nullptr) *p = static_cast<T>(v);
  }
  // The connectable device at the address (with the serial number when one
  // is given). Called with the set's lock held.
  const SimDevice* Find(const std::string& address, const std::string& serial) const {
    for (const SimDevice& d : set_->devices) {
      if (d.address == address && (serial.empty() || d.serialNumber == serial)) {
        return d.connectable ? &d : nullptr;
      }
    }
    return nullptr;
  }
  SimDeviceSet* set_;
};

class SimDialog final : public ComObject<IHbmConfigDialog> {
 public:
  explicit SimDialog(SimDeviceSet* set) : set_(set) {}
  const IID& Iid() const override { return IID_IHbmConfigDialog; }
  HRESULT WINAPI ShowConfigDialog(LONG, BSTR configFile, BSTR, LONG* result, LONG, LONG) override {
    DialogStep step;
    {
      std::lock_guard<std::mutex> g(set_->lock);
      set_->dialogFiles.push_back(Text(configFile));
      set_->calls.push_back("ShowConfigDialog()");
      if (!set_->dialogScript.empty()) {
        step = set_->dialogScript.front();
        set_->dialogScript.pop_front();
      } else {
        step.result = 2;  // an unscripted dialog is cancelled
      }
    }
    if (step.edit) step.edit(winplat::ResolvePath(winplat::Utf8ToAnsi(Text(configFile)).c_str()));
    if (result != nullptr) *result = step.result;
    return S_OK;
  }

 private:
  SimDeviceSet* set_;
};

template <class Object>
class Factory final : public IClassFactory {
 public:
  explicit Factory(SimDeviceSet* set) : set_(set) {}
  HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      AddRef();
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* object = new (std::nothrow) Object(set_);
    if (object == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT WINAPI LockServer(BOOL) override { return S_OK; }

 private:
  ~Factory() = default;
  std::atomic<ULONG> refs_{1};
  SimDeviceSet* set_;
};

}  // namespace

SimDeviceSet::SimDeviceSet() = default;
SimDeviceSet::~SimDeviceSet() { Uninstall(); }

void SimDeviceSet::Install() {
  Uninstall();
  auto* api = new Factory<SimExlib>(this);
  auto* dialog = new Factory<SimDialog>(this);
  CoRegisterClassObject(CLSID_Exlib, api, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &apiCookie_);
  CoRegisterClassObject(CLSID_HbmConfigDialog, dialog, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &dialogCookie_);
  api->Release();
  dialog->Release();
}

void SimDeviceSet::Uninstall() {
  if (apiCookie_ != 0) CoRevokeClassObject(apiCookie_);
  if (dialogCookie_ != 0) CoRevokeClassObject(dialogCookie_);
  apiCookie_ = dialogCookie_ = 0;
}

std::vector<std::string> SimDeviceSet::Calls() const {
  std::lock_guard<std::mutex> g(const_cast<std::mutex&>(lock));
  return calls;
}
void SimDeviceSet::ClearCalls() {
  std::lock_guard<std::mutex> g(lock);
  calls.clear();
}
int SimDeviceSet::CountCalls(const std::string& prefix) const {
  int n = 0;
  for (const std::string& c : Calls()) n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return n;
}
std::vector<std::string> SimDeviceSet::DialogFiles() const {
  std::lock_guard<std::mutex> g(const_cast<std::mutex&>(lock));
  return dialogFiles;
}

void SimDeviceSet::Log(const std::string& call) {
  std::lock_guard<std::mutex> g(lock);
  calls.push_back(call);
}

const SimDevice* SimDeviceSet::DeviceOf(LONG number) const {
  auto it = connected.find(number);
  return it == connected.end() ? nullptr : it->second;
}

const SimSignal* SimDeviceSet::SignalOf(LONG number, LONG connector, LONG signal) const {
  const SimDevice* d = DeviceOf(number);
  if (d == nullptr) return nullptr;
  for (const SimSignal& s : d->signals) {
    if (s.connector == connector && (signal < 0 || s.signal == signal)) return &s;
  }
  return nullptr;
}

double SimDeviceSet::SignalValue(LONG device, LONG connector, LONG signal, uint64_t sample) {
  return device * 100.0 + connector + signal / 10.0 + static_cast<double>(sample % 1000) / 1000.0;
}

void AddDefaultDevices(SimDeviceSet& set) {
  auto quantum = [](const std::string& name, const std::string& serial, const std::string& address, LONG port) {
    SimDevice d;
    d.name = name;
    d.serialNumber = serial;
    d.address = address;
    d.family = "QuantumX";
    d.port = port;
    for (LONG c = 0; c < 4; ++c) d.signals.push_back({c, 0});
    return d;
  };
  set.devices.push_back(quantum("MX840B_1", "SN-0001", "10.0.0.11", 7001));
  set.devices.push_back(quantum("MX440B_2", "SN-0002", "10.0.0.12", 7002));
  SimDevice other;
  other.name = "CX23_3";
  other.serialNumber = "SN-0003";
  other.address = "10.0.0.13";
  other.family = "Somat";
  other.signals = {{0, 0}, {0, 1}, {0, 2}};
  set.devices.push_back(other);
}

}  // namespace hbmsim
