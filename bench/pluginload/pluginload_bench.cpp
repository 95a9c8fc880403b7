// A plug-in load through the stand-in host beside a plain dlopen of the
// same library. The library is the largest plug-in of the build: the Excel
// filter in the 32-bit build, the HBM driver in the 64-bit one.
#include <benchutil.h>

#include <hostsim/loader.h>
#include <hostsim/testdirs.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace {

std::string LibraryPath() {
  for (const char* name : {"xlsfilter.so", "hbmdrv.so"}) {
    const std::string path = hostsim::testdirs::ProgramDir() + "/" + name;
    if (std::filesystem::exists(path)) return path;
  }
  return std::string();
}

void BM_PluginLoad(benchmark::State& state) {
  const std::string path = LibraryPath();
  for (auto _ : state) {
    std::string error;
    auto plugin = hostsim::Plugin::Load(path, &error);
    if (plugin == nullptr) {
      state.SkipWithError(("the plug-in does not load: " + error).c_str());
      break;
    }
    benchmark::DoNotOptimize(plugin.get());
  }
}
BENCHMARK(BM_PluginLoad)->Apply(benchutil::Repeated)->Unit(benchmark::kMillisecond);

void BM_PlainDlopen(benchmark::State& state) {
  const std::string path = LibraryPath();
  for (auto _ : state) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      state.SkipWithError("dlopen failed");
      break;
    }
    benchmark::DoNotOptimize(handle);
    dlclose(handle);
  }
}
BENCHMARK(BM_PlainDlopen)->Apply(benchutil::Repeated)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const std::filesystem::path&) { return !LibraryPath().empty(); });
}
