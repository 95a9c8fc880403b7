// The RPC III import and export through the loaded plug-in, beside a plain
// in-process decode (and encode) of the same bytes, in one run.
//
// Input: a generated file of 64 channels x 1,048,576 values (SHORT_INTEGER,
// 128 MiB), 1024 values per frame, 2048 per group, written to a temporary
// folder at start. Counters: the peak resident memory of the import above
// what the process held before it, next to the size of the store's values.
#include <benchutil.h>

#include <hostsim/host.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 64;
constexpr int kFrame = 1024;
constexpr int kGroup = 2048;
constexpr int kFrames = 1024;
constexpr int64_t kValues = static_cast<int64_t>(kFrame) * kFrames;  // 1,048,576 per channel
constexpr int kHeaderBlocks = 4;

std::filesystem::path g_dir;
std::string g_file;
std::unique_ptr<hostsim::Plugin> g_plugin;

void Record(std::vector<char>& header, int index, const std::string& keyword, const std::string& value) {
  std::memcpy(&header[index * 128], keyword.data(), keyword.size());
  std::memcpy(&header[index * 128 + 32], value.data(), value.size());
}

// The input file: channel c holds a saw tooth of its own period.
void MakeInput(const std::filesystem::path& dir) {
  g_dir = dir;
  g_file = (g_dir / "input.rsp").string();
  std::vector<char> header(kHeaderBlocks * 512, 0);
  int i = 0;
  Record(header, i++, "FORMAT", "BINARY");
  Record(header, i++, "NUM_HEADER_BLOCKS", std::to_string(kHeaderBlocks));
  Record(header, i++, "CHANNELS", std::to_string(kChannels));
  Record(header, i++, "FRAMES", std::to_string(kFrames));
  Record(header, i++, "PTS_PER_FRAME", std::to_string(kFrame));
  Record(header, i++, "PTS_PER_GROUP", std::to_string(kGroup));
  Record(header, i++, "DELTA_T", "1.0E-03");
  std::ofstream out(g_file, std::ios::binary);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::vector<int16_t> block(kGroup);
  for (int64_t o = 0; o < kValues; o += kGroup) {
    for (int c = 0; c < kChannels; ++c) {
      for (int k = 0; k < kGroup; ++k) block[k] = static_cast<int16_t>(((o + k) * (c + 1)) % 65536 - 32768);
      out.write(reinterpret_cast<const char*>(block.data()), kGroup * 2);
    }
  }
}

void BM_PluginImport(benchmark::State& state) {
  double peakMiB = 0, baseMiB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    const long base = benchutil::StatusKiB("VmRSS:");
    benchutil::ResetPeak();
    state.ResumeTiming();
    g_plugin->FileFct(1, g_file);
    state.PauseTiming();
    peakMiB = (benchutil::StatusKiB("VmHWM:") - base) / 1024.0;
    baseMiB = base / 1024.0;
    if (hostsim::ChannelCount() != kChannels + 1 || hostsim::GetChannel(kChannels + 1).count != kValues)
      state.SkipWithError("import incomplete");
    state.ResumeTiming();
  }
  // The store's values: the time channel and every data channel as doubles.
  state.counters["store_MiB"] = (kChannels + 1) * kValues * 8 / 1048576.0;
  state.counters["peak_above_start_MiB"] = peakMiB;
  state.counters["rss_at_start_MiB"] = baseMiB;
  state.SetBytesProcessed(state.iterations() * kChannels * kValues * 2);
}

// The same bytes read a round of groups at a time and decoded into columns
// of doubles that, like the store's channels, are set aside untouched; with
// calls: each value also passed to two empty functions of another library,
// the least the host's per-value interface allows.
template <bool kCalls>
void BM_PlainDecode(benchmark::State& state) {
  std::vector<double> scale(kChannels, 1.0);
  std::vector<int16_t> round(static_cast<size_t>(kGroup) * kChannels);
  TStatistics statistics{};
  for (auto _ : state) {
    auto values = std::make_unique<benchutil::Columns>(kChannels + 1, kValues);
    FILE* f = std::fopen(g_file.c_str(), "rb");
    std::fseek(f, kHeaderBlocks * 512, SEEK_SET);
    for (int64_t o = 0; o < kValues; o += kGroup) {
      if (std::fread(round.data(), 2, round.size(), f) != round.size()) state.SkipWithError("short read");
      for (int c = 0; c < kChannels; ++c) {
        const int16_t* block = round.data() + static_cast<size_t>(c) * kGroup;
        double* dst = (*values)[static_cast<size_t>(c) + 1] + o;
        for (int k = 0; k < kGroup; ++k) {
          dst[k] = block[k] * scale[c];
          if constexpr (kCalls) {
            EmptyValueSet(c + 2, static_cast<LONG>(o + k + 1), dst[k]);
            EmptyStatisticsAdd(dst[k], &statistics);
          }
        }
      }
    }
    double* time = (*values)[0];
    for (int64_t r = 0; r < kValues; ++r) time[r] = static_cast<double>(r) * 1.0e-3;
    std::fclose(f);
    benchmark::DoNotOptimize(values.get());
    state.PauseTiming();
    values.reset();  // the store's memory, too, is given back outside the timing
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kChannels * kValues * 2);
}

void BM_PluginExport(benchmark::State& state) {
  hostsim::Reset();
  g_plugin->FileFct(1, g_file);
  g_plugin->VariableSet("RPC3TimeType", "1");
  g_plugin->VariableSet("RPC3ChannelNo", "1");
  hostsim::SetSilentMode(true);
  const std::string out = (g_dir / "export.rsp").string();
  for (auto _ : state) {
    g_plugin->FileFct(2, out);
  }
  if (std::filesystem::file_size(out) < static_cast<uintmax_t>(kChannels * kValues * 2))
    state.SkipWithError("export incomplete");
  hostsim::SetSilentMode(false);
  state.SetBytesProcessed(state.iterations() * kChannels * kValues * 2);
}

// The same channels as doubles in memory, encoded into 16-bit blocks of 256
// and written.
void BM_PlainEncode(benchmark::State& state) {
  std::vector<std::vector<double>> values(kChannels, std::vector<double>(kValues));
  for (int c = 0; c < kChannels; ++c)
    for (int64_t r = 0; r < kValues; ++r) values[c][r] = static_cast<double>(((r * (c + 1)) % 65536) - 32768);
  const std::string out = (g_dir / "plain.rsp").string();
  for (auto _ : state) {
    FILE* f = std::fopen(out.c_str(), "wb");
    int16_t block[256];
    for (int64_t o = 0; o < kValues; o += 256) {
      for (int c = 0; c < kChannels; ++c) {
        const double factor = 32767.0 / 32768.0;
        for (int k = 0; k < 256; ++k) block[k] = static_cast<int16_t>(std::trunc(values[c][o + k] * factor));
        std::fwrite(block, 2, 256, f);
      }
    }
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * kChannels * kValues * 2);
}

BENCHMARK(BM_PluginImport)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainDecode<false>)
    ->Name("BM_PlainDecode")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainDecode<true>)
    ->Name("BM_PlainDecodeWithCalls")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchutil::Repeated);
BENCHMARK(BM_PluginExport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainEncode)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(
      argc, argv,
      [](const std::filesystem::path& dir) {
        g_plugin = benchutil::LoadPlugin("rpc3filter.so");
        if (g_plugin == nullptr) return false;
        MakeInput(dir);
        return true;
      },
      [] { g_plugin.reset(); });
}
