// The sound blocks as fast as the simulated device goes, beside their floor
// in the same run:
// - SoundThrough: 60 s of 2-channel 16-bit 44.1 kHz sound (from a WAV file
//   the run writes first) captured by the input block in packets of 1024
//   frames and played by the output block, as one diagram run of the
//   stand-in host (InitSim to Stoppen, the host's packets included); the
//   device keeps what is played;
// - Int16ToFloat: the same samples converted to float32 by the input
//   block's formula in a plain loop.
#include <devsim/sound.h>
#include <hostsim/diagram.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr long kRate = 44100;
constexpr long kChannels = 2;
constexpr long kSeconds = 60;
constexpr long kPacket = 1024;
constexpr long kFrames = kRate * kSeconds;
constexpr long kCycles = (kFrames + kPacket - 1) / kPacket;

std::vector<uint8_t> Samples() {
  std::vector<uint8_t> bytes(static_cast<size_t>(kFrames * kChannels * 2));
  for (long k = 0; k < kFrames; ++k) {
    for (long c = 0; c < kChannels; ++c) {
      auto s = static_cast<int16_t>(std::lround(20000.0 * std::sin(2.0 * M_PI * (440.0 + 560.0 * c) * k / kRate)));
      bytes[static_cast<size_t>((k * kChannels + c) * 2)] = static_cast<uint8_t>(s & 0xff);
      bytes[static_cast<size_t>((k * kChannels + c) * 2 + 1)] = static_cast<uint8_t>((s >> 8) & 0xff);
    }
  }
  return bytes;
}

// The samples as a WAV file, removed when the run ends.
struct TempWav {
  std::string path;
  TempWav() {
    path = "/tmp/sounddrv_bench_" + std::to_string(::getpid()) + ".wav";
    WAVEFORMATEX f{WAVE_FORMAT_PCM, kChannels, kRate, kRate * kChannels * 2, kChannels * 2, 16, 0};
    devsim::WriteWav(path, f, Samples(), nullptr);
  }
  ~TempWav() { std::remove(path.c_str()); }
};

const std::string& WavFile() {
  static const TempWav file;
  return file.path;
}

void BM_SoundThrough(benchmark::State& state) {
  devsim::SoundCard card(1);
  std::string error;
  auto plugin = hostsim::BlockPlugin::Load("sounddrv.so", &error);
  if (!plugin) {
    state.SkipWithError(error.c_str());
    return;
  }
  hostsim::HostSettings settings;
  settings.checkLocks = false;
  auto diagram = std::make_unique<hostsim::Diagram>(*plugin, settings);
  int in = diagram->AddBlock(5000, "in");
  int out = diagram->AddBlock(5001, "out");
  diagram->Connect(in, 0, out, 0, &error);
  for (int node : {in, out}) {
    diagram->SetParameter(node, "PKFREQUENCE", std::to_string(kRate), &error);
    diagram->SetParameter(node, "PKNROFCHANNELS", std::to_string(kChannels), &error);
  }
  diagram->SetParameter(in, "PKPACKETSIZE", std::to_string(kPacket), &error);
  devsim::CaptureSource source;
  source.kind = devsim::CaptureSource::Kind::File;
  source.path = WavFile();
  size_t played = 0;
  for (auto _ : state) {
    state.PauseTiming();
    card.Device(0).SetCapture(source, &error);  // from the start of the file
    state.ResumeTiming();
    hostsim::RunResult r = diagram->Run(kCycles);
    played = card.Device(0).Played().size();
    benchmark::DoNotOptimize(r.cycles);
  }
  if (played != static_cast<size_t>(kFrames / kPacket * kPacket * kChannels * 2)) {
    state.SkipWithError("not every packet was played");
  }
  state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations() * kSeconds),
                                                    benchmark::Counter::kIsRate);
}

void BM_Int16ToFloat(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Samples();
  const auto* raw = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t n = bytes.size() / 2;
  std::vector<float> out(n);
  const float offset = 0.0f;               // raw low - minimum / factor for -5..5
  const float factor = 10.0f / 65536.0f;  // range / 2^16
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) out[i] = (static_cast<float>(raw[i]) - offset) * factor;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations() * kSeconds),
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SoundThrough)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Int16ToFloat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
