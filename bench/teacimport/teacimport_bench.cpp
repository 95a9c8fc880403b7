// TEAC import speed: an interleaved recording of 16 series by 10,000,000
// 16-bit samples, generated at start in a temporary folder, imported
// through the plug-in into the stand-in host in full and reduced (types 0,
// 1 and 4, blocks of 1000 samples), and the same bytes decoded in process
// into one vector of doubles per series; and the host's per-value calls
// alone, as this import and RPC III's make them.
#include <benchutil.h>

#include <host/hostdata.h>
#include <hostsim/host.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSeries = 16;
constexpr int32_t kSamples = 10'000'000;
constexpr int64_t kBytes = int64_t{kSeries} * kSamples * 2;
std::string g_data;
std::unique_ptr<hostsim::Plugin> g_plugin;

void WriteRecording(const fs::path& dir) {
  const fs::path header = dir / "bench.hdr";
  FILE* h = std::fopen(header.c_str(), "wb");
  if (h == nullptr) throw std::runtime_error("cannot write " + header.string());
  std::fprintf(h, "DATASET bench\nNUM_SERIES %d\nFILE_TYPE INTEGER\nNUM_SAMPS %d\nRATE 100000\nSLOPE 0.001\n"
               "STORAGE_MODE INTERLACED\nDATA\n", kSeries, static_cast<int>(kSamples));
  std::fclose(h);
  g_data = (dir / "bench.DAT").string();
  FILE* f = std::fopen(g_data.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + g_data);
  std::vector<int16_t> frames(size_t{kSeries} * 65536);
  for (int32_t done = 0; done < kSamples;) {
    const int32_t n = std::min<int32_t>(65536, kSamples - done);
    for (int32_t i = 0; i < n; ++i)
      for (int s = 0; s < kSeries; ++s)
        frames[static_cast<size_t>(i) * kSeries + static_cast<size_t>(s)] =
            static_cast<int16_t>(((done + i) * (s + 3)) % 20011 - 10005);
    std::fwrite(frames.data(), sizeof(int16_t), static_cast<size_t>(n) * kSeries, f);
    done += n;
  }
  std::fclose(f);
}

void SetVariables(LONG reduce, LONG type) {
  g_plugin->VariableSet("TEACReduceFlag", std::to_string(reduce));
  g_plugin->VariableSet("TEACReduceType", std::to_string(type));
  g_plugin->VariableSet("TEACRedStart", "0");
  g_plugin->VariableSet("TEACRedEnd", std::to_string(kSamples - 1));
  g_plugin->VariableSet("TEACRedLength", "1000");
  g_plugin->VariableSet("TEACRedNumber", std::to_string(kSamples / 1000));
  // Types 4 and 5 follow one series.
  for (int s = 1; s <= kSeries; ++s) g_plugin->VariableSet("TEACChannels", s, 0, type >= 4 && s > 1 ? "0" : "1");
}

// state.range(0): -1 the full load, else the reduction type.
void BM_PluginImport(benchmark::State& state) {
  const LONG type = static_cast<LONG>(state.range(0));
  SetVariables(type >= 0 ? 1 : 0, std::max<LONG>(0, type));
  const LONG channels = type >= 4 ? 2 : kSeries + 1;
  benchutil::TimeImport(state, g_plugin.get(), g_data, [channels] {
    return hostsim::ChannelCount() == channels && hostsim::Messages().empty();
  });
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// The same bytes read through one buffer and decoded into columns of
// doubles set aside untouched, as the store's channels are; with calls: each
// value also passed to two empty functions of another library, the least
// the host's per-value interface allows.
template <bool kCalls>
void BM_PlainDecode(benchmark::State& state) {
  std::vector<int16_t> buffer(size_t{kSeries} * 65536);
  TStatistics statistics{};
  for (auto _ : state) {
    auto series = std::make_unique<benchutil::Columns>(kSeries + 1, kSamples);
    FILE* f = std::fopen(g_data.c_str(), "rb");
    if (f == nullptr) {
      state.SkipWithError("cannot read the recording");
      break;
    }
    size_t row = 0;
    for (;;) {
      const size_t frames = std::fread(buffer.data(), sizeof(int16_t) * kSeries, 65536, f);
      if (frames == 0) break;
      for (int s = 0; s < kSeries; ++s) {
        double* column = (*series)[static_cast<size_t>(s) + 1] + row;
        for (size_t i = 0; i < frames; ++i) {
          column[i] = buffer[i * kSeries + static_cast<size_t>(s)] * 0.001;
          if constexpr (kCalls) {
            EmptyValueSet(s + 2, static_cast<LONG>(row + i + 1), column[i]);
            EmptyStatisticsAdd(column[i], &statistics);
          }
        }
      }
      row += frames;
    }
    double* time = (*series)[0];
    for (size_t r = 0; r < row; ++r) time[r] = static_cast<double>(r) * 1e-5;
    std::fclose(f);
    benchmark::DoNotOptimize(series.get());
    benchmark::ClobberMemory();
    state.PauseTiming();
    series.reset();  // the store's memory, too, is given back outside the timing
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// What the stand-in host alone costs for the channels of the full load:
// 17 channels of 10,000,000 rows, each value stored and added to the
// channel's statistics, no file read. The full load cannot be faster than
// this plus the decode.
void BM_HostStoreFloor(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    state.ResumeTiming();
    for (int c = 0; c <= kSeries; ++c) {
      const LONG ch = lChnCreate("floor", kSamples, 1, 0);
      TStatistics stats{};
      stats.lSize = kStatisticsSize;
      StatisticsInit(&stats);
      for (LONG row = 1; row <= kSamples; ++row) {
        const double v = static_cast<double>(row % 4096);
        ChnValueSet(ch, row, v);
        StatisticsAdd(v, &stats);
      }
      ChnStatisticsSet(ch, &stats);
    }
  }
  hostsim::Reset();
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// The store's per-value path as the filters use it, alone: channels of
// rows each, filled round by round with a run of rows per channel (the
// full load's 17 channels take runs of 4,096, RPC III's 64 runs of 2,048),
// each value stored and added to its channel's statistics, no file read.
// counted: each channel's value count set to its rows before the writes,
// as RPC III's import does; else the writes raise it, as TEAC's does.
// scaled: each value scaled in a register before the calls, as TEAC's
// import does (a 32-bit caller then stores the argument as one 64-bit
// value); else passed on from a table, as RPC III's does (pushed as two
// 32-bit halves).
// ns_per_value is the figure to compare between the channel counts.
void BM_HostCallsInterleaved(benchmark::State& state) {
  const LONG channels = static_cast<LONG>(state.range(0));
  const LONG rows = static_cast<LONG>(state.range(1));
  const LONG run = static_cast<LONG>(state.range(2));
  const bool counted = state.range(3) != 0;
  const bool scaled = state.range(4) != 0;
  volatile double slopeSource = 1.0;
  const double slope = slopeSource;
  std::vector<double> pattern(4096);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<double>((i * 7) % 4093) * 0.001;
  std::vector<TStatistics> stats(static_cast<size_t>(channels));
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const LONG first = lChnCreate("interleaved", rows, channels, 0);
    for (LONG c = 0; c < channels; ++c) {
      TValueCount count{rows, rows};
      if (counted) ChnPropertyAccess(first + c, eChnPropValueCountSet, sizeof count, &count);
      TStatistics& s = stats[static_cast<size_t>(c)];
      s = TStatistics{};
      s.lSize = kStatisticsSize;
      StatisticsInit(&s);
    }
    for (LONG from = 1; from <= rows; from += run) {
      const LONG to = std::min(rows, from + run - 1);
      for (LONG c = 0; c < channels; ++c) {
        TStatistics* const s = &stats[static_cast<size_t>(c)];
        const LONG ch = first + c;
        const double* const p = pattern.data();
        if (scaled) {
          for (LONG row = from; row <= to; ++row) {
            const double v = p[static_cast<size_t>(row) & 4095] * slope;
            ChnValueSet(ch, row, v);
            StatisticsAdd(v, s);
          }
        } else {
          for (LONG row = from; row <= to; ++row) {
            ChnValueSet(ch, row, p[static_cast<size_t>(row) & 4095]);
            StatisticsAdd(p[static_cast<size_t>(row) & 4095], s);
          }
        }
      }
    }
    for (LONG c = 0; c < channels; ++c) ChnStatisticsSet(first + c, &stats[static_cast<size_t>(c)]);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double last = 0;
    ChnValueGet(first + channels - 1, rows, &last);
    if (last != pattern[static_cast<size_t>(rows) & 4095]) state.SkipWithError("store incomplete");
  }
  hostsim::Reset();
  const double values = static_cast<double>(state.iterations()) * channels * rows;
  state.counters["ns_per_value"] = seconds * 1e9 / values;
  state.SetItemsProcessed(state.iterations() * int64_t{channels} * rows);
}

BENCHMARK(BM_PluginImport)
    ->Arg(-1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainDecode<false>)
    ->Name("BM_PlainDecode")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainDecode<true>)
    ->Name("BM_PlainDecodeWithCalls")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(benchutil::Repeated);
BENCHMARK(BM_HostStoreFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
// The full load's calls (17 channels of 10,000,000 rows, value count
// raised by the writes, values scaled) and RPC III's (64 of 1,048,576,
// value count set first, values passed on), and each with the other's way
// of passing the values and of counting the rows.
BENCHMARK(BM_HostCallsInterleaved)
    ->ArgNames({"channels", "rows", "run", "counted", "scaled"})
    ->Args({kSeries + 1, kSamples, 4096, 0, 1})
    ->Args({kSeries + 1, kSamples, 4096, 0, 0})
    ->Args({kSeries + 1, kSamples, 4096, 1, 1})
    ->Args({64, 1 << 20, 2048, 1, 0})
    ->Args({64, 1 << 20, 2048, 1, 1})
    ->Args({64, 1 << 20, 2048, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(benchutil::Repeated);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(
      argc, argv,
      [](const fs::path& dir) {
        WriteRecording(dir);
        g_plugin = benchutil::LoadPlugin("teacimport.so");
        return g_plugin != nullptr;
      },
      [] { g_plugin.reset(); });
}
