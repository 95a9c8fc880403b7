// Imports a generated DIF table of 100,000 rows by 10 numeric columns
// through the plug-in, and parses the same lines in process (whole lines
// split at their line ends, numbers converted with std::from_chars), in the
// same run.
//
//   cmake --preset x86-bench && cmake --build --preset x86-bench &&
//   build/x86-bench/bin/difimport_bench
#include <benchutil.h>
#include <kelframe/decimal.h>

#include <hostsim/host.h>
#include <hostsim/loader.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
  Table& table = Data();
  auto plugin = benchutil::LoadPlugin("difimport.so");
  if (!plugin) {
    state.SkipWithError("the plug-in does not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    state.ResumeTiming();
    plugin->FileFct(eKelFILELOAD, table.path);
    state.PauseTiming();
    const bool ok = hostsim::ChannelCount() == kColumns && hostsim::GetChannel(kColumns).count == kRows;
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the import did not fill every channel");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kRows) * kColumns);
  hostsim::Reset();
}

// The lines of the same file read whole and split at their line ends; every
// number of a type line "0,<number>" converted with std::from_chars.
// The numbers read with std::from_chars or with the filters' own decimal
// reader.
template <bool kOwnReader>
void BM_PlainParse(benchmark::State& state) {
  Table& table = Data();
  std::vector<char> buf;
  for (auto _ : state) {
    std::FILE* f = std::fopen(table.path.c_str(), "rb");
    buf.resize(static_cast<size_t>(fs::file_size(table.path)));
    const size_t n = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    double sum = 0;
    size_t values = 0;
    const char* p = buf.data();
    const char* end = p + n;
    while (p < end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* lineEnd = lf != nullptr ? lf : end;
      const char* e = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
      if (e - p > 2 && p[0] == '0' && p[1] == ',') {
        double v = 0;
        const auto r = kOwnReader ? kelframe::ParseDecimal(p + 2, e, v) : std::from_chars(p + 2, e, v);
        if (r.ec == std::errc()) {
          sum += v;
          ++values;
        }
      }
      p = lineEnd + 1;
    }
    benchmark::DoNotOptimize(sum);
    if (values < static_cast<size_t>(kRows) * kColumns) {
      state.SkipWithError("the parse missed values");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kRows) * kColumns);
}

BENCHMARK(BM_PluginImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainParse<true>)->Name("BM_PlainParse")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainParse<false>)->Name("BM_PlainParseFromChars")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const fs::path&) { return !Data().path.empty(); });
}
