// The HBM driver through the stand-in host on the simulated device set.
//
// ValueTransfer: one block of 32 signals at 20 kHz in block mode; each
// simulated millisecond the devices gather 20 samples and the host calls
// the input function 20 times (one scan per call), for 60 s of simulated
// time (1,200,000 calls). Counters: calls per second, the largest and the
// last backlog of scans (gathered by the devices, not yet handed to the
// host) and the C++ allocations per call in the steady state.
// DequeBaseline: the same 1,200,000 scans of 32 values pushed to and
// popped from a std::deque<double>.
// SetUp / SetUpFloor: see below.
// XmlRoundTrip/N: the block record text of N devices x 200 channels
// written (WriteXML) and read back (ReadXML with the merge); XmlLint/N:
// xmllint --noout on the same text, the process's start included.
// OneDeviceSet/N: the parameters of a block of one device with N channels
// read and merged; OneDeviceLint/N: xmllint --noout on that text.
#include <benchmark/benchmark.h>
#include <benchutil.h>

#include <hbmsim/devices.h>
#include <host/acqdriver.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>
#include <hostsim/meas.h>
#include <hostsim/testdirs.h>
#include <winplat/clock.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<uint64_t> g_news{0};
}

// Counted where the sanitizers do not own the allocator (the bench preset).
#if !defined(__SANITIZE_ADDRESS__)
void* operator new(size_t n) {
  ++g_news;
  if (void* p = malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
#define KEL_COUNTS_ALLOCATIONS 1
#endif

namespace {

constexpr int kSignals = 32;
constexpr int kRate = 20000;
constexpr int kSeconds = 60;
constexpr int kPerMs = kRate / 1000;

struct Rig {
  winplat::ManualTickClock clock{1000000};
  hbmsim::SimDeviceSet sim;
  std::unique_ptr<hostsim::Plugin> plugin;
  std::string temp;
  Rig(int devices, int channelsPerDevice) {
    temp = hostsim::testdirs::UniqueTempDir("hbmbench");
    setenv("TEMP", temp.c_str(), 1);
    winplat::SetTickClock(&clock);
    for (int d = 0; d < devices; ++d) {
      hbmsim::SimDevice dev;
      dev.name = "DEV_" + std::to_string(d + 1);
      dev.serialNumber = "SN-" + std::to_string(d + 1);
      dev.address = "10.0.1." + std::to_string(d + 1);
      for (int c = 0; c < channelsPerDevice; ++c) dev.signals.push_back({c, 0});
      sim.devices.push_back(dev);
    }
    sim.Install();
    std::string error;
    plugin = hostsim::Plugin::Load(hostsim::testdirs::ProgramDir() + "/hbmdrv.so", &error);
    if (!plugin) fprintf(stderr, "%s\n", error.c_str());
  }
  ~Rig() {
    plugin.reset();
    sim.Uninstall();
    winplat::SetTickClock(nullptr);
    unsetenv("TEMP");
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
  }
  std::string Text(int devices, int channels, const std::string& id) const {
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Measurement>\n";
    for (int d = 1; d <= devices; ++d) {
      t += "<Device Name=\"DEV_" + std::to_string(d) + "\" SerialNumber=\"SN-" + std::to_string(d) +
           "\" IPAddress=\"10.0.1." + std::to_string(d) + "\" Port=\"5001\" Family=\"quantumx\" DeviceIndex=\"" +
           std::to_string(d) + "\"/>\n";
    }
    t += "<Settings Synchron=\"False\" SaveFilter=\"False\"/>\n";
    int terminal = 0;
    for (int d = 1; d <= devices; ++d) {
      for (const char* element : {"AvailableChannel", "MeasurementChannel"}) {
        for (int c = 0; c < channels; ++c) {
          t += std::string("<") + element + " Active=\"True\" Type=\"1\" Connectorindex=\"" + std::to_string(c) +
               "\" Channelname=\"CH" + std::to_string(c) + "\" Signalname=\"S" + std::to_string(d) + "_" +
               std::to_string(c) + "\" Deviceindex=\"" + std::to_string(d) + "\" Devicename=\"DEV_" + std::to_string(d) +
               "\" Terminal=\"" + std::to_string(terminal + c) + "\" blnUsed=\"True\" UsedBy=\"" + id +
               "\" JSONStringConnector=\"{&quot;Range&quot;:10}\" FilterType=\"Bessel\" FilterFrequency=\"100.0\" "
               "EngineeringUnit=\"V\"/>\n";
        }
      }
      terminal += channels;
    }
    return t + "</Measurement>\n";
  }
  std::string Create(const std::string& text) {
    TUserICreateData create{};
    plugin->CallExport("HBMVorlanUserIFct", static_cast<LONG>(eUserICreate), &create);
    std::string id = create.szBlockId;
    Set(id, text.empty() ? std::string() : text);
    return id;
  }
  void Set(const std::string& id, const std::string& text) {
    static char name[] = "Bench";
    TUserIGetSetData data{};
    data.lObjectKind = 1;
    data.pszBlockName = name;
    snprintf(data.szChannelString, sizeof data.szChannelString, "%s", id.c_str());
    data.hParams = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    memcpy(GlobalLock(data.hParams), text.c_str(), text.size() + 1);
    GlobalUnlock(data.hParams);
    plugin->CallExport("HBMVorlanUserIFct", static_cast<LONG>(eUserISetParams), &data);
  }
  std::string Get(const std::string& id) {
    TUserIGetSetData data{};
    data.lObjectKind = 1;
    snprintf(data.szChannelString, sizeof data.szChannelString, "%s", id.c_str());
    plugin->CallExport("HBMVorlanUserIFct", static_cast<LONG>(eUserIGetParams), &data);
    if (data.hParams == nullptr) return std::string();
    std::string text(static_cast<const char*>(GlobalLock(data.hParams)));
    GlobalUnlock(data.hParams);
    GlobalFree(data.hParams);
    return text;
  }
};

void ValueTransfer(benchmark::State& state) {
  Rig rig(1, kSignals);
  std::string text = rig.Text(1, kSignals, "HBMVorlan_0");
  // The id is known before the create: the first block of a run.
  std::string id = rig.Create("");
  rig.Set(id, text);
  hostsim::Acquisition acq;
  acq.SetTaskInterval(1, 1.0 / kRate);
  TDeviceLst devices{};
  devices.pServices = acq.Services();
  std::vector<TInputChannel> channels(kSignals);
  TInputLst list{};
  list.lTask = 1;
  list.lMode = eInputBlock;
  list.uChannelLstLength = kSignals;
  list.pChannels = channels.data();
  list.pServices = acq.Services();
  for (int i = 0; i < kSignals; ++i) {
    channels[i].lChannelNumber = i;
    snprintf(channels[i].szBlockId, sizeof channels[i].szBlockId, "%s", id.c_str());
  }
  // The host calls the measurement function directly, as the real host does.
  using MeasFn = void(WINAPI*)(LONG, void*);
  auto measFn = reinterpret_cast<MeasFn>(reinterpret_cast<void (*)()>(GetProcAddress(rig.plugin->Module(), "HBMVorlanMeasFct")));
  if (measFn == nullptr) {
    state.SkipWithError("no HBMVorlanMeasFct");
    return;
  }
  auto meas = [&](LONG code, void* data) { measFn(code, data); };
  meas(eDeviceInit, &devices);
  meas(eInputInit, &list);
  meas(eFinalInit, &devices);
  hostsim::MeasTask& task = acq.Task(1);
  for (int c = 1; c <= kSignals; ++c) task.inputs[c].values.reserve(kRate);
  task.scanCalls.reserve(kRate);
  uint64_t calls = 0, handed = 0, maxBacklog = 0, backlog = 0, newsSteady = 0, callsSteady = 0;
  for (auto _ : state) {
    for (int ms = 0; ms < kSeconds * 1000; ++ms) {
      rig.clock.Advance(1);
      uint64_t before = g_news.load();
      for (int k = 0; k < kPerMs; ++k) meas(eInputValueGet, &list);
      if (ms >= 1000) {
        newsSteady += g_news.load() - before;
        callsSteady += kPerMs;
      }
      calls += kPerMs;
      handed += task.scanCalls.size();
      uint64_t gathered = static_cast<uint64_t>(ms + 1) * kPerMs;
      backlog = gathered > handed ? gathered - handed : 0;
      if (backlog > maxBacklog) maxBacklog = backlog;
      task.scanCalls.clear();
      if ((ms + 1) % 1000 == 0) {
        for (int c = 1; c <= kSignals; ++c) task.inputs[c].values.clear();
      }
    }
  }
  state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
  state.counters["backlog_max_scans"] = static_cast<double>(maxBacklog);
  state.counters["backlog_end_scans"] = static_cast<double>(backlog);
#if defined(KEL_COUNTS_ALLOCATIONS)
  state.counters["allocs_per_call"] = callsSteady ? static_cast<double>(newsSteady) / callsSteady : 0;
#else
  (void)newsSteady;
#endif
  meas(eDeviceDeInit, &devices);
}
BENCHMARK(ValueTransfer)->Unit(benchmark::kMillisecond)->Iterations(1);

void DequeBaseline(benchmark::State& state) {
  std::deque<double> q;
  double sink = 0;
  uint64_t calls = 0;
  for (auto _ : state) {
    for (int s = 0; s < kSeconds * kRate; ++s) {
      for (int k = 0; k < kSignals; ++k) q.push_back(100.0 + k + s * 0.001);
      for (int k = 0; k < kSignals; ++k) {
        sink += q.front();
        q.pop_front();
      }
      ++calls;
    }
  }
  benchmark::DoNotOptimize(sink);
  state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(DequeBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);

// SetUp: the block-mode set-up (device init, input init, de-init) of a
// block of N channels on N / 200 devices; SetUpFloor: the same host
// properties (unit, JSON setting, filter frequency and type, sample rate)
// written straight into the stand-in host for N channels.
void SetUp(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int deviceCount = n / 200;
  Rig rig(deviceCount, 200);
  std::string id = rig.Create("");
  rig.Set(id, rig.Text(deviceCount, 200, id));
  using MeasFn = void(WINAPI*)(LONG, void*);
  auto meas = reinterpret_cast<MeasFn>(reinterpret_cast<void (*)()>(GetProcAddress(rig.plugin->Module(), "HBMVorlanMeasFct")));
  if (meas == nullptr) {
    state.SkipWithError("no HBMVorlanMeasFct");
    return;
  }
  std::vector<TInputChannel> channels(n);
  for (int i = 0; i < n; ++i) {
    channels[i].lChannelNumber = i;
    snprintf(channels[i].szBlockId, sizeof channels[i].szBlockId, "%s", id.c_str());
  }
  size_t properties = 0;
  for (auto _ : state) {
    hostsim::Acquisition acq;
    acq.SetTaskInterval(1, 0.001);
    TDeviceLst devices{};
    devices.pServices = acq.Services();
    TInputLst list{};
    list.lTask = 1;
    list.lMode = eInputBlock;
    list.uChannelLstLength = static_cast<WORD>(n);
    list.pChannels = channels.data();
    list.pServices = acq.Services();
    meas(eDeviceInit, &devices);
    meas(eInputInit, &list);
    meas(eInputDeInit, &list);
    meas(eDeviceDeInit, &devices);
    properties = acq.Task(1).inputs[n].properties.size();
  }
  state.counters["channels"] = n;
  state.counters["properties_per_channel"] = static_cast<double>(properties);
}
BENCHMARK(SetUp)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void SetUpFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const char* names[] = {"Connector~Range", "Filterfrequency_Hz", "Filtertype", "Samplerate_Hz"};
  for (auto _ : state) {
    hostsim::Acquisition acq;
    for (int c = 1; c <= n; ++c) {
      TChannelAccess access{};
      acq.ChannelAccess(1, c, &access);
      for (const char* name : names) acq.ChannelPropertySet(&access, {name, false, "", 10.0});
    }
    benchmark::DoNotOptimize(acq.Task(1).inputs.size());
  }
  state.counters["channels"] = n;
}
BENCHMARK(SetUpFloor)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The block record text of N devices x 200 channels.
void XmlRoundTrip(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  Rig rig(devices, 200);
  std::string id = rig.Create("");
  std::string text = rig.Text(devices, 200, id);
  rig.Set(id, text);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = rig.Get(id);  // WriteXML and the text handed to the host
    rig.Set(id, out);               // ReadXML and the merge
    bytes = out.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// xmllint --noout (a process of its own) on the text the round trip gives.
void XmlLintOf(benchmark::State& state, int devices, int channels) {
  Rig rig(devices, channels);
  std::string id = rig.Create("");
  rig.Set(id, rig.Text(devices, channels, id));
  std::string file = rig.temp + "/config.xml";
  std::ofstream(file, std::ios::binary) << rig.Get(id);
  std::string command = "xmllint --noout " + file;
  for (auto _ : state) {
    if (system(command.c_str()) != 0) state.SkipWithError("xmllint failed");
  }
}
void XmlLint(benchmark::State& state) { XmlLintOf(state, static_cast<int>(state.range(0)), 200); }

// Fresh parameters of one block whose one device has N channels (ReadXML
// and the merge), whose time grows with N as the merge does; beside
// xmllint on the same text (OneDeviceLint).
void OneDeviceSet(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Rig rig(1, channels);
  std::string id = rig.Create("");
  const std::string text = rig.Text(1, channels, id);
  for (auto _ : state) rig.Set(id, text);
  state.counters["channels"] = channels;
}
void OneDeviceLint(benchmark::State& state) { XmlLintOf(state, 1, static_cast<int>(state.range(0))); }

// Five runs of each, interleaved at random with the others (benchutil::Main).
void XmlSizes(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
}
void ChannelCounts(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
}
BENCHMARK(XmlRoundTrip)->Apply(XmlSizes);
BENCHMARK(XmlLint)->Apply(XmlSizes);
BENCHMARK(OneDeviceSet)->Apply(ChannelCounts);
BENCHMARK(OneDeviceLint)->Apply(ChannelCounts);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const std::filesystem::path&) { return true; });
}
