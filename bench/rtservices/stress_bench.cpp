// Start, stop and free of every timer type, 10,000 times each, for the
// ThreadSanitizer preset (x64-tsan): a run passes when the sanitizer
// reports nothing (its exit code is then 0). Beside each timer type, the
// floor: a plain thread started and joined per cycle, the one thing each
// start of a timer costs at least (the thread timer's own thread, the
// multimedia timer's thread).
//
//   cmake --preset x64-tsan && cmake --build --preset x64-tsan --target rtservices rtservices_stress_bench
//   build/x64-tsan/bin/rtservices_stress_bench
#include <benchmark/benchmark.h>
#include <windows.h>
#include <winplat/kernelhooks.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/rtlib.h"

namespace {

constexpr int kCycles = 10000;

std::atomic<long> gTicks{0};
int32_t CountTick(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  gTicks.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

struct Layer {
  rtlib::Lib l;
  std::string dir;
  bool up = false;
  Layer() {
    char d[] = "/tmp/rtservices-stress-XXXXXX";
    dir = mkdtemp(d);
    winplat::SetRegistryFile(dir + "/registry");
    up = l.Load() && l.Up();
  }
  ~Layer() {
    if (up) l.DeInit();
    l.Unload();
    winplat::SetRegistryFile("");
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
};

// Each cycle lets the timer run a little longer than the one before (up to
// 1.5 ms), so that stops fall before, on and after due ticks.
void TimerCycles(benchmark::State& state) {
  const auto type = static_cast<uint32_t>(state.range(0));
  Layer layer;
  if (!layer.up) {
    state.SkipWithError("rtservices did not initialise");
    return;
  }
  long failed = 0;
  int i = 0;
  for (auto _ : state) {
    unsigned us = 100 + static_cast<unsigned>(i++ * 37) % 1400;
    if (!rtlib::TimerCycle(layer.l, type, type == 3 ? 1000 : 20000, CountTick, us)) ++failed;
  }
  state.counters["failed"] = static_cast<double>(failed);
  if (failed != 0) state.SkipWithError("a start, stop or free failed");
}
BENCHMARK(TimerCycles)->Arg(3)->Arg(4)->Iterations(kCycles)->Unit(benchmark::kMicrosecond);

// The floor: a thread started, run for the same time and joined.
void ThreadCycles(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    unsigned us = 100 + static_cast<unsigned>(i++ * 37) % 1400;
    std::thread t([us] {
      auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
      while (std::chrono::steady_clock::now() < until) {
      }
    });
    t.join();
  }
}
BENCHMARK(ThreadCycles)->Iterations(kCycles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
