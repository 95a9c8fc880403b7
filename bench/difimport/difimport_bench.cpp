// Imports a generated DIF table of 100,000 rows by 10 numeric columns
// through the plug-in, and parses the same lines in process (whole lines
// split at their line ends, numbers converted with std::from_chars), in the
// same run.
//
//   cmake --preset x86-bench && cmake --build --preset x86-bench &&
//   build/x86-bench/bin/difimport_bench
#include <benchutil.h>
#include <winplat/decimal.h>

#include <hostsim/host.h>
#include <hostsim/loader.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;

struct Table {
  fs::path dir;
  std::string path;

  Table() {
    dir = fs::temp_directory_path() / ("difimport_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    path = (dir / "bench.dif").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fprintf(f, "TABLE\r\n0,1\r\n\"bench\"\r\nVECTORS\r\n0,%d\r\n\"\"\r\nTUPLES\r\n0,%d\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n",
                 kColumns, kRows);
    for (int r = 0; r < kRows; ++r) {
      std::fputs("-1,0\r\nBOT\r\n", f);
      for (int c = 0; c < kColumns; ++c) std::fprintf(f, "0,%.10g\r\nV\r\n", 100.0 * std::sin(r * 0.001 * (c + 1)));
    }
    std::fputs("-1,0\r\nEOD\r\n", f);
    std::fclose(f);
  }
  ~Table() { fs::remove_all(dir); }
};

Table& Data() {
  static Table table;
  return table;
}

void BM_PluginImport(benchmark::State& state) {
  auto plugin = benchutil::LoadPlugin("difimport.so");
  benchutil::TimeImport(state, plugin.get(), Data().path, [] {
    return hostsim::ChannelCount() == kColumns && hostsim::GetChannel(kColumns).count == kRows;
  });
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kRows) * kColumns);
}

// The lines of the same file read whole and split at their line ends; every
// number of a type line "0,<number>" converted with the filters' own decimal
// reader (the floor) or with std::from_chars, into columns of doubles set
// aside untouched, as the store's channels are, so that the floor pays the
// same first-touch page faults; with calls: each value also passed to two
// empty functions of another library, the least the host's per-value
// interface allows.
template <bool kOwnReader, bool kCalls = false>
void BM_PlainParse(benchmark::State& state) {
  Table& table = Data();
  std::vector<char> buf;
  TStatistics statistics{};
  for (auto _ : state) {
    auto columns = std::make_unique<benchutil::Columns>(kColumns, kRows);
    std::FILE* f = std::fopen(table.path.c_str(), "rb");
    buf.resize(static_cast<size_t>(fs::file_size(table.path)));
    const size_t n = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    size_t values = 0;
    const char* p = buf.data();
    const char* end = p + n;
    while (p < end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* lineEnd = lf != nullptr ? lf : end;
      const char* e = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
      if (e - p > 2 && p[0] == '0' && p[1] == ',' && values < static_cast<size_t>(kRows) * kColumns) {
        double v = 0;
        const auto r = kOwnReader ? winplat::ParseDecimal(p + 2, e, v) : std::from_chars(p + 2, e, v);
        if (r.ec == std::errc()) {
          const size_t column = values % kColumns, row = values / kColumns;
          (*columns)[column][row] = v;
          if constexpr (kCalls) {
            EmptyValueSet(static_cast<LONG>(column + 1), static_cast<LONG>(row + 1), v);
            EmptyStatisticsAdd(v, &statistics);
          }
          ++values;
        }
      }
      p = lineEnd + 1;
    }
    benchmark::DoNotOptimize(columns.get());
    benchmark::ClobberMemory();
    state.PauseTiming();
    columns.reset();  // the store's memory, too, is given back outside the timing
    state.ResumeTiming();
    if (values < static_cast<size_t>(kRows) * kColumns) {
      state.SkipWithError("the parse missed values");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kRows) * kColumns);
}

BENCHMARK(BM_PluginImport)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainParse<true>)->Name("BM_PlainParse")->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainParse<true, true>)
    ->Name("BM_PlainParseWithCalls")
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainParse<false>)
    ->Name("BM_PlainParseFromChars")
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchutil::Repeated);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const fs::path&) { return !Data().path.empty(); });
}
