// Thread timer lateness and handle-manager cost.
//
// ThreadTimer/<Hz>: the library's thread timer for 10 s on its timing core;
// every tick records how late its routine ran against the tick's due count
// (p50, p99 and max in microseconds) and the rate reached.
// Handles/*: 65,534 opens, lookups and closes of 80-byte records, beside the
// same lookups as std::vector indexing (the floor); the resident memory
// growth after 10 opens shows that only touched pages are committed.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "osal.h"

namespace {

// Both are shared between the timer's callback and ThreadTimer. The benchmark sizes the vector and
// clears the count before start, and reads them after stop, so the storage does not move while
// ticks arrive.
std::vector<uint32_t> gLate;
std::atomic<size_t> gCount{0};

// The atomic increment gives each tick its own slot. Ticks beyond the end of gLate are still
// counted but not stored, and a lateness too large for 32 bits is stored as 0xFFFFFFFF.
int32_t RecordLateness(uint64_t due, uint64_t, uint64_t, uint64_t, uint32_t) {
  uint64_t now = rts::ReadTsc();
  size_t i = gCount.fetch_add(1, std::memory_order_relaxed);
  if (i < gLate.size()) gLate[i] = static_cast<uint32_t>(std::min<uint64_t>(now - due, 0xFFFFFFFFu));
  return 0;
}

void ThreadTimer(benchmark::State& state) {
  const double hz = static_cast<double>(state.range(0));
  HMODULE lib = LoadLibraryA("rtservices.DLL");
  // Entry points are fetched by ordinal, so each number below must match the function whose
  // declared type is used in the cast; the compiler cannot check that pairing.
  auto get = [&](int ordinal) { return reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal))); };
  auto init = reinterpret_cast<decltype(&fQbxOSALInit)>(get(1));
  auto deinit = reinterpret_cast<decltype(&fQbxOSALDeInit)>(get(2));
  auto allocate = reinterpret_cast<decltype(&hServiTimerAllocate)>(get(40));
  auto timerInit = reinterpret_cast<decltype(&fServiTimerInit)>(get(46));
  auto start = reinterpret_cast<decltype(&fServiTimerStart)>(get(48));
  auto stop = reinterpret_cast<decltype(&fServiTimerStop)>(get(49));
  auto freeTimer = reinterpret_cast<decltype(&fServiTimerFree)>(get(41));
  TOsalInitParams p{};
  p.lInterfaceVersion = 20060928;
  if (lib == nullptr || !init(&p)) {
    state.SkipWithError("rtservices did not initialise");
    return;
  }
  // The clock the library converts with: its Range setting or ~MHz.
  HKEY k = nullptr;
  DWORD mhz = 0, size = 4;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\SYSTEM\\CentralProcessor\\0", 0, KEY_READ, &k);
  RegQueryValueExA(k, "~MHz", nullptr, nullptr, reinterpret_cast<BYTE*>(&mhz), &size);
  RegCloseKey(k);
  // MHz equals counts per microsecond: at 3000 MHz, a lateness of 6000 counts is 2 us.
  const double ticksPerUs = mhz;
  for (auto _ : state) {
    // Room for 12 s of ticks in a 10 s run: at 1000 Hz, 12,000 slots for about 10,000 ticks.
    gLate.assign(static_cast<size_t>(hz * 12), 0);
    gCount = 0;
    uint64_t t = allocate(4, 0, 0, 0);
    timerInit(t, hz, RecordLateness);
    auto t0 = std::chrono::steady_clock::now();
    start(t);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    stop(t);
    // Taken after stop returns, so the reached rate is averaged over the stop call as well as the
    // sleep.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    freeTimer(t);
    // gCount can exceed the number of stored samples, so it is capped before it is used as a
    // length.
    size_t n = std::min(gCount.load(), gLate.size());
    std::vector<uint32_t> late(gLate.begin(), gLate.begin() + static_cast<long>(n));
    std::sort(late.begin(), late.end());
    state.SetIterationTime(seconds);
    // Without ticks there is no percentile to index, and n - 1 would wrap. The iteration time is
    // already set by then, as manual timing needs.
    if (n == 0) continue;
    state.counters["p50_us"] = late[n / 2] / ticksPerUs;
    // With 10,000 sorted samples this reads index 9900; with one sample it reads index 0.
    state.counters["p99_us"] = late[std::min(n - 1, n * 99 / 100)] / ticksPerUs;
    state.counters["max_us"] = late[n - 1] / ticksPerUs;
    state.counters["rate_Hz"] = n / seconds;
  }
  deinit();
}
BENCHMARK(ThreadTimer)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(500000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The second field of statm counts resident pages, and the factor takes a page as 4 KiB: 250 pages
// give 1000 KiB.
long ResidentKiB() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  return resident * 4;
}

struct Record80 {
  char bytes[80];
};

void HandlesOpenLookupClose(benchmark::State& state) {
  std::vector<uint64_t> handles(65534);
  Record80 r{};
  long residentGrowth = 0;
  for (auto _ : state) {
    // The manager is set up and torn down within each timed iteration, so every round starts from
    // a fresh table and its cost is included.
    rts::fSeHandleInit();
    long before = ResidentKiB();
    // The first ten opens are split off so that memory growth can be sampled before the other
    // 65,524 follow.
    for (int i = 0; i < 10; ++i) handles[i] = rts::hOpenHandle(1, 1, &r, sizeof r);
    residentGrowth = ResidentKiB() - before;
    for (int i = 10; i < 65534; ++i) handles[i] = rts::hOpenHandle(1, 1, &r, sizeof r);
    // Summing the returned addresses gives every lookup a used result, so the compiler cannot drop
    // the loop.
    uint64_t sum = 0;
    for (uint64_t h : handles) sum += reinterpret_cast<uintptr_t>(rts::pGetHandleData(1, 1, h));
    benchmark::DoNotOptimize(sum);
    for (uint64_t h : handles) rts::fCloseHandle(h);
    rts::fSeHandleDeInit();
  }
  state.counters["rss_kib_after_10_opens"] = static_cast<double>(residentGrowth);
  // One item is a whole open, lookup and close of a record, not a single call.
  state.SetItemsProcessed(state.iterations() * 65534);
}
BENCHMARK(HandlesOpenLookupClose)->Unit(benchmark::kMillisecond);

void HandlesLookup(benchmark::State& state) {
  std::vector<uint64_t> handles(65534);
  Record80 r{};
  rts::fSeHandleInit();
  // Filled before the timed loop, so the result covers lookups alone.
  for (auto& h : handles) h = rts::hOpenHandle(1, 1, &r, sizeof r);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint64_t h : handles) sum += reinterpret_cast<uintptr_t>(rts::pGetHandleData(1, 1, h));
    benchmark::DoNotOptimize(sum);
  }
  rts::fSeHandleDeInit();
  state.SetItemsProcessed(state.iterations() * 65534);
}
BENCHMARK(HandlesLookup)->Unit(benchmark::kMicrosecond);

// The floor: the same number of lookups as std::vector indexing.
void VectorIndexing(benchmark::State& state) {
  std::vector<Record80> records(65534);
  // Indices are loaded from memory as the handles are, and the loop takes record addresses without
  // reading their bytes.
  std::vector<uint32_t> index(65534);
  for (uint32_t i = 0; i < index.size(); ++i) index[i] = i;
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint32_t i : index) sum += reinterpret_cast<uintptr_t>(&records[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 65534);
}
BENCHMARK(VectorIndexing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
