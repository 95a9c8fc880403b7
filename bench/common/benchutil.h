// The pieces every benchmark shares.
#pragma once

#include <host/hostdata.h>
#include <hostsim/loader.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
// Empty, in a library of their own: the least one value costs through the
// host's per-value interface (see emptycalls.cpp).
void WINAPI EmptyValueSet(LONG channel, LONG row, double value);
void WINAPI EmptyStatisticsAdd(double value, TStatistics* statistics);
}

namespace benchutil {

// A plug-in of the benchmark's own build folder; nullptr after a message on
// the error output.
std::unique_ptr<hostsim::Plugin> LoadPlugin(const std::string& file);

// Columns of doubles set aside but not touched, as the store sets aside a
// channel: a floor that decodes into them pays the same first-touch page
// faults as an import into the store.
class Columns {
 public:
  Columns(size_t columns, size_t rows);
  double* operator[](size_t column) { return columns_[column].get(); }

 private:
  std::vector<std::unique_ptr<double[]>> columns_;
};

// The common main: sets up (a false answer ends the run with exit code 1)
// with a new temporary folder, runs the benchmarks given on the command
// line, tears down, empties the store and removes the folder.
int Main(int argc, char** argv, const std::function<bool(const std::filesystem::path& dir)>& setUp,
         const std::function<void()>& tearDown = {});

}  // namespace benchutil
