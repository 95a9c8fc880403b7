#include <benchutil.h>

#include <hostsim/host.h>
#include <hostsim/testdirs.h>

#include <cstdio>
#include <system_error>

namespace benchutil {

std::unique_ptr<hostsim::Plugin> LoadPlugin(const std::string& file) {
  std::string error;
  auto plugin = hostsim::Plugin::Load(hostsim::testdirs::ProgramDir() + "/" + file, &error);
  if (plugin == nullptr) std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), error.c_str());
  return plugin;
}

Columns::Columns(size_t columns, size_t rows) {
  columns_.reserve(columns);
  for (size_t c = 0; c < columns; ++c) columns_.emplace_back(new double[rows]);
}

int Main(int argc, char** argv, const std::function<bool(const std::filesystem::path& dir)>& setUp,
         const std::function<void()>& tearDown) {
  benchmark::Initialize(&argc, argv);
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
