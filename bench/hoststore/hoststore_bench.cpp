// Writes channels through the host library's exported functions, as a filter
// does, beside a plain fill of a vector with the same values.
#include <host/hostdata.h>
#include <hostsim/host.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Both benchmarks produce the same 8 x 1,048,576 values in row order, so their items per second
// compare directly. One appends them to reserved vectors; the other creates channels in the host
// library, sets each value by channel number and row, and hands over the statistics last.
constexpr LONG kChannels = 8;
constexpr LONG kRows = 1 << 20;

double ValueAt(LONG row, LONG channel) { return 0.001 * row + channel; }

void BM_PlainFill(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::vector<double>> channels(kChannels);
    for (auto& c : channels) c.reserve(kRows);
    for (LONG row = 1; row <= kRows; ++row) {
      for (LONG c = 0; c < kChannels; ++c) channels[c].push_back(ValueAt(row, c));
    }
    benchmark::DoNotOptimize(channels.data());
  }
  state.SetItemsProcessed(state.iterations() * kChannels * kRows);
}

void BM_StoreFill(benchmark::State& state) {
  const bool withStatistics = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The host is emptied outside the timed span, so each iteration creates its channels afresh.
    hostsim::Reset();
    state.ResumeTiming();
    const LONG first = lChnCreate("bench", kRows, kChannels, 0);
    std::vector<TStatistics> statistics(kChannels);
    for (auto& s : statistics) {
      s.lSize = kStatisticsSize;
      StatisticsInit(&s);
    }
    for (LONG row = 1; row <= kRows; ++row) {
      for (LONG c = 0; c < kChannels; ++c) {
        const double v = ValueAt(row, c);
        ChnValueSet(first + c, row, v);
        if (withStatistics) StatisticsAdd(v, &statistics[c]);
      }
    }
    // Runs for both arguments: with statistics = 0 each record goes over as StatisticsInit left
    // it, so the two runs differ only in the StatisticsAdd calls.
    for (LONG c = 0; c < kChannels; ++c) ChnStatisticsSet(first + c, &statistics[c]);
  }
  state.SetItemsProcessed(state.iterations() * kChannels * kRows);
}

BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreFill)->Arg(0)->Arg(1)->ArgName("statistics")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
