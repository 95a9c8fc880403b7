// Folders for the tests and benchmarks of the plug-ins.
#include <hostsim/testdirs.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace hostsim::testdirs {

std::string ProgramDir() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

std::string UniqueTempDir(const std::string& prefix) {
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    const std::filesystem::path dir =
        base / (prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    std::error_code ec;
    if (std::filesystem::create_directory(dir, ec)) return dir.string();
    if (ec) return base.string();  // no temp folder to make one in
  }
}

}  // namespace hostsim::testdirs
