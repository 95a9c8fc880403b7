// Where a test of a plug-in finds its files: the plug-ins of its build, the
// repository, and the test data written by other programs that lies beside
// the repository (a user's clone has none: tests skip then).
#pragma once

#include <hostsim/host.h>

#include <cstdlib>
#include <string>

namespace hostsim::testdirs {

inline std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : fallback;
}

// The tests run in the build's bin folder, next to the plug-ins.
inline std::string BinDir() { return EnvOr("KEL_BIN_DIR", "."); }
inline std::string SourceDir() { return EnvOr("KEL_SOURCE_DIR", ".."); }
inline std::string SharedTestData(const std::string& format) {
  return SourceDir() + "/../shared/testdata/" + format;
}

// The folder of the running program (a benchmark finds the plug-ins there).
HOSTSIM_API std::string ProgramDir();
// Makes a new empty folder in the temp folder, named from the prefix and
// unique across processes and calls; the caller removes it.
HOSTSIM_API std::string UniqueTempDir(const std::string& prefix);

}  // namespace hostsim::testdirs
