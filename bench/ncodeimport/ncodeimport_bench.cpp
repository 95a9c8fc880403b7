// nCode import speed: a series of 10,000,000 float32 values, generated at
// start in a temporary folder, imported through the plug-in into the
// stand-in host (X channel computed, Y channel from the file), and the same
// file decoded in process into a vector of doubles.
#include <benchutil.h>

#include <host/hostdata.h>
#include <hostsim/host.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ncodeformat.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kValues = 10'000'000;
std::string g_file;
std::unique_ptr<hostsim::Plugin> g_plugin;

void WriteSeries(const std::string& path) {
  std::vector<uint8_t> header(kNcodeHeaderSize, 0);
  const float rate = 1000.0f, start = 0.0f, increment = 0.001f;
  const int16_t version = 2;
  std::memcpy(&header[4], &rate, 4);
  std::memcpy(&header[8], &start, 4);
  std::memcpy(&header[12], &increment, 4);
  std::memcpy(&header[124], &kValues, 4);
  std::memcpy(&header[190], &version, 2);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  std::fwrite(header.data(), 1, header.size(), f);
  std::vector<float> block(1 << 16);
  for (int32_t done = 0; done < kValues;) {
    int32_t n = std::min<int32_t>(static_cast<int32_t>(block.size()), kValues - done);
    for (int32_t i = 0; i < n; ++i) block[static_cast<size_t>(i)] = static_cast<float>((done + i) % 4096) * 0.25f - 512.0f;
    std::fwrite(block.data(), sizeof(float), static_cast<size_t>(n), f);
    done += n;
  }
  std::fclose(f);
}

void BM_PluginImport(benchmark::State& state) {
  benchutil::TimeImport(state, g_plugin.get(), g_file, [] { return hostsim::ChannelCount() == 2; });
  state.SetItemsProcessed(state.iterations() * kValues);
  state.SetBytesProcessed(state.iterations() * (kNcodeHeaderSize + int64_t{kValues} * 4));
}

// The same file read in 512-byte-block multiples and decoded into columns
// of doubles set aside untouched, as the store's X and Y channels are; with
// calls: each value also passed to two empty functions of another library,
// the least the host's per-value interface allows.
template <bool kCalls>
void BM_PlainDecode(benchmark::State& state) {
  std::vector<BYTE> buffer(32 * kNcodeBlockSize);
  TStatistics statistics{};
  for (auto _ : state) {
    FILE* f = std::fopen(g_file.c_str(), "rb");
    BYTE raw[kNcodeHeaderSize];
    if (f == nullptr || std::fread(raw, 1, sizeof raw, f) != sizeof raw) {
      state.SkipWithError("cannot read the file");
      if (f != nullptr) std::fclose(f);
      break;
    }
    TNcodeHeader header;
    DecodeNcodeHeader(raw, &header);
    TNcodeShape shape;
    NcodeShapeGet(header, eNcodeSERIES, &shape);
    const size_t rows = static_cast<size_t>(shape.lRows);
    auto columns = std::make_unique<benchutil::Columns>(2, rows);
    double* values = (*columns)[1];
    size_t done = 0;
    while (done < rows) {
      size_t want = std::min(buffer.size() / 4, rows - done);
      size_t got = std::fread(buffer.data(), 4, want, f);
      if (got == 0) break;
      DecodeNcodeValues(buffer.data(), got, values + done);
      if constexpr (kCalls) {
        for (size_t k = 0; k < got; ++k) {
          EmptyValueSet(2, static_cast<LONG>(done + k + 1), values[done + k]);
          EmptyStatisticsAdd(values[done + k], &statistics);
        }
      }
      done += got;
    }
    double* x = (*columns)[0];
    for (size_t r = 0; r < done; ++r) {
      x[r] = static_cast<double>(r) * 0.001;
      if constexpr (kCalls) EmptyValueSet(1, static_cast<LONG>(r + 1), x[r]);
    }
    std::fclose(f);
    benchmark::DoNotOptimize(columns.get());
    benchmark::ClobberMemory();
    state.PauseTiming();
    columns.reset();  // the store's memory, too, is given back outside the timing
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  state.SetBytesProcessed(state.iterations() * (kNcodeHeaderSize + int64_t{kValues} * 4));
}

// What the stand-in host alone costs for the channels the import makes: two
// channels of 10,000,000 rows filled value by value, no file read. The
// import cannot be faster than this plus the decode.
void BM_HostStoreFloor(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    state.ResumeTiming();
    LONG x = lChnCreate("time", kValues, 1, 1);
    LONG y = lChnCreate("ncode_data", kValues, 1, 1);
    double t = 0.0;
    for (LONG row = 1; row <= kValues; ++row) {
      ChnValueSet(x, row, t);
      t += 0.001;
    }
    for (LONG row = 1; row <= kValues; ++row) ChnValueSet(y, row, static_cast<double>(row % 4096));
    TChnInfoBlock info{};
    ChnPropertyAccess(x, eChnPropInfoCompute, sizeof info, &info);
    ChnPropertyAccess(y, eChnPropInfoCompute, sizeof info, &info);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

BENCHMARK(BM_PluginImport)->Unit(benchmark::kMillisecond)->Iterations(5)->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainDecode<false>)
    ->Name("BM_PlainDecode")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainDecode<true>)
    ->Name("BM_PlainDecodeWithCalls")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Apply(benchutil::Repeated);
BENCHMARK(BM_HostStoreFloor)->Unit(benchmark::kMillisecond)->Iterations(5)->Apply(benchutil::Repeated);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(
      argc, argv,
      [](const fs::path& dir) {
        g_file = (dir / "series.DAC").string();
        WriteSeries(g_file);
        g_plugin = benchutil::LoadPlugin("ncodeimport.so");
        return g_plugin != nullptr;
      },
      [] { g_plugin.reset(); });
}
