// One cycle of a diagram: a source packet of 8 channels by 4096 values
// through N pass-through blocks into a sink. N = 0 is the host's own share
// (making, filling and reading the packet); the difference to N = 4,
// divided by 4, is what one Simulation call costs. The plain copy of the
// packet's bytes is the floor.
#include <hostsim/diagram.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr LONG kChannels = 8;
constexpr LONG kValues = 4096;

void BM_PlainCopy(benchmark::State& state) {
  const size_t bytes = AcqPacketBytes(kChannels * kValues);
  std::vector<char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Chain(benchmark::State& state) {
  std::string error;
  auto plugin = hostsim::BlockPlugin::Load("passblocks.DLL", &error);
  if (!plugin) {
    state.SkipWithError(error.c_str());
    return;
  }
  hostsim::HostSettings settings;
  settings.checkLocks = false;
  auto diagram = std::make_unique<hostsim::Diagram>(*plugin, settings);
  hostsim::SourceSpec spec;
  spec.channels = kChannels;
  spec.values = kValues;
  int prev = diagram->AddSource("gen", spec);
  for (int i = 0; i < state.range(0); ++i) {
    int b = diagram->AddBlock(5000, "p" + std::to_string(i));
    diagram->Connect(prev, 0, b, 0, &error);
    prev = b;
  }
  diagram->Connect(prev, 0, diagram->AddSink("out"), 0, &error);
  hostsim::RunResult r = diagram->Begin();
  for (auto _ : state) diagram->Cycle(r);
  diagram->End(r);
  if (!r.violations.empty()) state.SkipWithError(r.violations.front().c_str());
  state.SetItemsProcessed(state.iterations());  // packets through the chain
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * AcqPacketBytes(kChannels * kValues)));
  diagram.reset();
}

BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_Chain)->Arg(0)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
