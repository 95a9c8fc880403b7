// Imports a generated ISO-MME data set of 100 channel files of 100,000
// value lines each through the plug-in, and parses the same value lines
// with std::from_chars in process, in the same run.
//
//   cmake --preset x86-bench && cmake --build --preset x86-bench &&
//   build/x86-bench/bin/mmeimport_bench
#include <benchutil.h>
#include <winplat/decimal.h>

#include <host/hostdata.h>
#include <hostsim/testdirs.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 100;
constexpr int kRows = 100000;

std::string Line(const std::string& key, const std::string& value) {
  std::string k = key;
  k.resize(28, ' ');
  return k + ":" + value + "\n";
}

struct DataSet {
  fs::path dir;
  std::string main;
  std::vector<std::string> channelFiles;
  size_t headerLines = 5;

  DataSet() {
    dir = fs::temp_directory_path() / ("mmeimport_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "CHANNEL");
    main = (dir / "bench.mme").string();
    std::FILE* f = std::fopen(main.c_str(), "wb");
    std::fputs((Line("Laboratory name", "Bench") + Line("Title", "Generated")).c_str(), f);
    std::fclose(f);
    f = std::fopen((dir / "CHANNEL" / "bench.CHN").c_str(), "wb");
    std::fputs(Line("Number of channels", std::to_string(kChannels)).c_str(), f);
    std::fclose(f);
    std::vector<char> buf;
    for (int c = 1; c <= kChannels; ++c) {
      char ext[8];
      std::snprintf(ext, sizeof ext, "%03d", c);
      std::string name = (dir / "CHANNEL" / ("bench." + std::string(ext))).string();
      f = std::fopen(name.c_str(), "wb");
      std::string header = Line("Channel code", "BENCH" + std::string(ext)) + Line("Name of the channel", "Sinus") +
                           Line("Unit", "g") + Line("Sampling interval", "0.0001") +
                           Line("Number of samples", std::to_string(kRows));
      std::fputs(header.c_str(), f);
      char line[40];
      for (int r = 0; r < kRows; ++r) {
        int n = std::snprintf(line, sizeof line, "%.6E\n", 100.0 * std::sin(r * 0.001 * c));
        std::fwrite(line, 1, n, f);
      }
      std::fclose(f);
      channelFiles.push_back(name);
    }
  }
  ~DataSet() { fs::remove_all(dir); }
};

DataSet& Data() {
  static DataSet data;
  return data;
}

void BM_PluginImport(benchmark::State& state) {
  auto plugin = benchutil::LoadPlugin("mmeimport.so");
  benchutil::TimeImport(state, plugin.get(), Data().main,
                        [] { return hostsim::ChannelCount() == kChannels && hostsim::Messages().empty(); });
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kChannels) * kRows);
}

// The same lines, each read whole from the file and converted with the
// filters' own decimal reader (the floor that the import is measured
// against) or with std::from_chars, into columns of doubles set aside
// untouched, as the store's channels are, so that the floor pays the same
// first-touch page faults; with calls: each value also passed to two empty
// functions of another library, the least the host's per-value interface
// allows.
template <bool kOwnReader, bool kCalls = false>
void BM_PlainParse(benchmark::State& state) {
  DataSet& data = Data();
  std::vector<char> buf;
  TStatistics statistics{};
  for (auto _ : state) {
    auto columns = std::make_unique<benchutil::Columns>(kChannels, kRows);
    size_t values = 0;
    for (size_t c = 0; c < data.channelFiles.size(); ++c) {
      const std::string& name = data.channelFiles[c];
      double* column = (*columns)[c];
      std::FILE* f = std::fopen(name.c_str(), "rb");
      buf.resize(static_cast<size_t>(fs::file_size(name)));
      size_t n = std::fread(buf.data(), 1, buf.size(), f);
      std::fclose(f);
      const char* p = buf.data();
      const char* end = p + n;
      size_t line = 0, row = 0;
      while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (nl == nullptr) nl = end;
        if (++line > data.headerLines && row < kRows) {
          double v;
          if constexpr (kOwnReader) {
            winplat::ParseDecimal(p, nl, v);
          } else {
            std::from_chars(p, nl, v);
          }
          column[row++] = v;
          if constexpr (kCalls) {
            EmptyValueSet(static_cast<LONG>(c + 1), static_cast<LONG>(row), v);
            EmptyStatisticsAdd(v, &statistics);
          }
        }
        p = nl + 1;
      }
      values += row;
    }
    benchmark::DoNotOptimize(columns.get());
    benchmark::ClobberMemory();
    state.PauseTiming();
    columns.reset();  // the store's memory, too, is given back outside the timing
    state.ResumeTiming();
    if (values != static_cast<size_t>(kChannels) * kRows) {
      state.SkipWithError("wrong number of values");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kChannels) * kRows);
}

// What the host's store costs for the same values on its own: every value
// stored and added to the channel's statistics, as the import does. The
// import should take about the parse plus this.
void BM_HostStoreOnly(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    state.ResumeTiming();
    LONG last = 0;
    for (int c = 1; c <= kChannels; ++c) {
      LONG ch = lChnCreate("BENCH", kRows, 1, last);
      TStatistics stats{};
      stats.lSize = kStatisticsSize;
      StatisticsInit(&stats);
      for (LONG r = 1; r <= kRows; ++r) {
        double v = static_cast<double>(r);
        ChnValueSet(ch, r, v);
        StatisticsAdd(v, &stats);
      }
      ChnStatisticsSet(ch, &stats);
      last = ch;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kChannels) * kRows);
  hostsim::Reset();
}

BENCHMARK(BM_PlainParse<true>)->Name("BM_PlainParse")->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainParse<true, true>)
    ->Name("BM_PlainParseWithCalls")
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainParse<false>)->Name("BM_FromCharsParse")->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_HostStoreOnly)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_PluginImport)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);

}  // namespace

int main(int argc, char** argv) {
  // The input is generated before timing starts.
  return benchutil::Main(argc, argv, [](const fs::path&) { return !Data().main.empty(); });
}
