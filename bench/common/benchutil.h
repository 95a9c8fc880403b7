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

// Times imports of one file through a plug-in: before each run the store
// is emptied and after it check tells whether it imported what it should
// (both outside the timing); a failed check, or no plug-in, ends the
// benchmark with an error. The store is emptied at the end.
void TimeImport(benchmark::State& state, hostsim::Plugin* plugin, const std::string& file,
                const std::function<bool()>& check);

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

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), -1 when missing.
long StatusKiB(const char* field);
// Starts a new peak-resident-memory measurement (VmHWM from now on).
void ResetPeak();

// Runs a benchmark five times (->Apply(benchutil::Repeated)) and reports the mean, median, spread
// and the fastest run ("_min"): on a shared machine other work only ever
// slows a run down, so the fastest of several is the stable figure to
// compare an import with its floor.
void Repeated(benchmark::internal::Benchmark* b);

// The common main: repetitions interleaved at random; sets up (a false answer ends the run with exit code 1)
// with a new temporary folder, runs the benchmarks given on the command
// line, tears down, empties the store and removes the folder.
int Main(int argc, char** argv, const std::function<bool(const std::filesystem::path& dir)>& setUp,
         const std::function<void()>& tearDown = {});

}  // namespace benchutil
