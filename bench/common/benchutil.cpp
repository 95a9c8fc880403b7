#include <benchutil.h>

#include <hostsim/host.h>
#include <hostsim/testdirs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace benchutil {

std::unique_ptr<hostsim::Plugin> LoadPlugin(const std::string& file) {
  std::string error;
  auto plugin = hostsim::Plugin::Load(hostsim::testdirs::ProgramDir() + "/" + file, &error);
  if (plugin == nullptr) std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), error.c_str());
  return plugin;
}

void TimeImport(benchmark::State& state, hostsim::Plugin* plugin, const std::string& file,
                const std::function<bool()>& check) {
  if (plugin == nullptr) {
    state.SkipWithError("the plug-in does not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    state.ResumeTiming();
    plugin->FileFct(eKelFILELOAD, file);
    state.PauseTiming();
    const bool ok = check();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the import did not load what it should");
      break;
    }
  }
  hostsim::Reset();
}

Columns::Columns(size_t columns, size_t rows) {
  columns_.reserve(columns);
  for (size_t c = 0; c < columns; ++c) columns_.emplace_back(new double[rows]);
}

long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Repeated(benchmark::internal::Benchmark* b) {
  b->Repetitions(5)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->DisplayAggregatesOnly(true);
}

int Main(int argc, char** argv, const std::function<bool(const std::filesystem::path& dir)>& setUp,
         const std::function<void()>& tearDown) {
  // The repetitions of an import and of its floors run interleaved in a
  // random order, so that a change in the machine's load falls on both
  // alike (the command line may say otherwise).
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  const std::filesystem::path dir = hostsim::testdirs::UniqueTempDir("kelbench");
  const bool ready = setUp(dir);
  if (ready) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (tearDown) tearDown();
  hostsim::Reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return ready ? 0 : 1;
}

}  // namespace benchutil
