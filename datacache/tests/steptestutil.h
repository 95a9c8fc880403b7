// Helpers of the file tests: a scratch folder per test, file contents, and
// the shared test data beside the repository.
#pragma once

#include <gtest/gtest.h>
#include <kel_shared_data.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "datacache/dctext.h"

namespace steptest {

inline std::filesystem::path StepDataDir() {
  const char* source = std::getenv("KEL_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : "..") / ".." / "shared" / "testdata" / "step";
}

// Files that showed faults of the reader, beside the repository.
inline std::filesystem::path ReproDir() {
  const char* source = std::getenv("KEL_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : "..") / ".." / "shared" / "repro" / "datacache";
}

// A new empty folder, removed when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("dcstep_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

inline DcText Wide(const std::filesystem::path& p) { return DcWiden(p.string()); }

}  // namespace steptest
