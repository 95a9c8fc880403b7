// Formatting 10^6 doubles with a number layout format code beside
// std::to_chars of the same doubles, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>

#include "datacache/formatcode.h"

namespace {

constexpr int kValues = 1000000;

// The exponent's sign is a sign code ("s": always shown), as a number
// layout has it; a format that is no layout would time the overflow
// marker instead.
void BM_FormatValueLayout(benchmark::State& state) {
  const DcText format = u"md.ddddddesdd";
  DcText out;
  for (auto _ : state) {
    size_t total = 0;
    int32_t worst = 0;
    for (int i = 0; i < kValues; ++i) {
      int32_t status = 0;
      FormatValue(out, 1.0 + i * 0.001, format, &status);
      worst = std::min(worst, status);
      total += out.size();
    }
    benchmark::DoNotOptimize(total);
    if (worst < 0) state.SkipWithError("the format is no number layout");
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

// The floor: the shortest decimal text of each double.
void BM_ToChars(benchmark::State& state) {
  char buffer[64];
  for (auto _ : state) {
    size_t total = 0;
    for (int i = 0; i < kValues; ++i) {
      auto r = std::to_chars(buffer, buffer + sizeof buffer, 1.0 + i * 0.001, std::chars_format::scientific, 6);
      total += static_cast<size_t>(r.ptr - buffer);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

BENCHMARK(BM_FormatValueLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
