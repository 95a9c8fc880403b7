// The MEC1000 recording path (interrupt handler, ring buffers, raw file)
// at 200 KB/s on a real-time board, beside dd writing the same bytes; and
// the DT282x interrupt-time input cycle for 16 entries.
//
// MEC_BENCH_SECONDS sets the recording length (default 60).
#include <benchmark/benchmark.h>
#include <devsim/dt282x.h>
#include <devsim/mec1000.h>
#include <hostsim/drvhost.h>
#include <hostsim/host.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <unistd.h>

namespace {

// Two of the benchmarks load a driver into a simulated host and run it against a simulated board
// on an ISA bus: open, hardware, input setup, the measured work, then release and close. The
// recording runs on a real clock and is judged by the file it leaves, with dd as its floor; the
// input cycle runs on a manual clock and is called directly. The replaced operator new at the end
// of the file feeds this counter, which the input cycle reads before and after its loop.
std::atomic<uint64_t> g_allocations{0};

double Seconds() {
  const char* s = std::getenv("MEC_BENCH_SECONDS");
  double v = s != nullptr ? std::atof(s) : 60.0;
  // Text that atof reads as 0, and zero or negative lengths, fall back to 60 s.
  return v > 0 ? v : 60.0;
}

std::string TempDir() {
  // The process id keeps parallel runs apart. Each caller removes the whole directory when it
  // ends, so the next call creates it again.
  auto d = std::filesystem::temp_directory_path() / ("isabench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d.string();
}

constexpr double kWordsPerSecond = 100000;  // 200 KB/s

void BM_MecRecording200KBs(benchmark::State& state) {
  double seconds = Seconds();
  std::string dir = TempDir();
  for (auto _ : state) {
    hostsim::Reset();
    devsim::RealClock clock(1.0);
    devsim::IsaBus bus(&clock);
    bus.Install();
    auto board = std::make_unique<devsim::Mec1000Board>(&bus, 0, devsim::RampSignal());
    hostsim::DriverHost host(&bus, "mec1000drv.DLL", "Treiber014", 1);
    host.Board(1)[6] = 0;
    // The name decides the file whose size is read after the recording, BENCH.I16.
    drv::PutShort(host.Board(1), 24, "BENCH");
    host.dataDirectory = dir + "/";
    // Two entries share the word rate: 2 / 100000 gives 20 us between samples of one entry.
    host.sampleInterval = 2 / kWordsPerSecond;
    auto& g = host.AddGroup(1, 1, 3, 2);
    for (int j = 1; j <= 2; ++j) {
      g.Entry(j)[0] = 1;
      // Entries are numbered from 1, the value stored here from 0.
      drv::Put<LONG>(g.Entry(j), 1, j - 1);
      g.Entry(j)[5] = 1;
    }
    host.Call(drv::eDrvOpen, host.CallRecord());
    host.Call(drv::eDrvHardware, host.BoardList());
    host.CallGroup(drv::eDrvInputSetup, g);
    host.Call(drv::eDrvChannelQuery, host.BoardList());
    drv::PutPtr(host.Run().data(), 0, g.Record());
    // The count is per entry: 60 s * 100000 / 2 = 3,000,000, which makes 6,000,000 words or
    // 12,000,000 bytes for both.
    drv::Put<LONG>(host.Run().data(), 21, static_cast<LONG>(seconds * kWordsPerSecond / 2));
    auto start = std::chrono::steady_clock::now();
    host.Call(drv::eDrvStart, host.Run().data());
    // bytes_per_s rests on the start call alone, while the benchmark's own time also covers
    // loading, set-up and closing.
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host.CallGroup(drv::eDrvChannelProps, g);
    int overflowMessages = 0;
    for (const auto& m : hostsim::Messages()) overflowMessages += m.number == 10;
    auto bytes = std::filesystem::file_size(dir + "/BENCH.I16");
    state.counters["overflows"] = overflowMessages;
    state.counters["board_lost_words"] = static_cast<double>(board->Overruns());
    state.counters["bytes_per_s"] = static_cast<double>(bytes) / elapsed;
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["max_drain_poll_gap_us"] = host.maxStopPollGap * 1e6;
    host.Call(drv::eDrvRelease, host.BoardList());
    host.Call(drv::eDrvClose, host.CallRecord());
    // The board goes only after the driver has closed and its overruns have been read, and before
    // the bus it was built on is uninstalled.
    board.reset();
    bus.Uninstall();
  }
  std::filesystem::remove_all(dir);
}
// One iteration is a whole recording, so the count is fixed at 1 to keep the library from
// repeating it.
BENCHMARK(BM_MecRecording200KBs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The floor: dd writing the bytes of the same recording in 32 KB blocks.
void BM_DdSameBytes(benchmark::State& state) {
  double seconds = Seconds();
  std::string dir = TempDir();
  // Rounded down, plus one: 60 s give 12,000,000 / 32768 = 366 blocks, so 367 are written. Even a
  // very short recording leaves dd one block, and the rate below uses the bytes dd wrote.
  auto blocks = static_cast<long>(seconds * kWordsPerSecond * 2 / 32768) + 1;
  std::string command = "dd if=/dev/zero of=" + dir + "/dd.bin bs=32768 count=" + std::to_string(blocks) +
                        " status=none";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("dd failed");
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["bytes_per_s"] = static_cast<double>(blocks) * 32768 / elapsed;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DdSameBytes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One interrupt-time input cycle of a 16-entry single-value group.
void BM_DtInputCycle16(benchmark::State& state) {
  hostsim::Reset();
  devsim::ManualClock clock;
  devsim::IsaBus bus(&clock);
  bus.Install();
  devsim::Dt282xBoard board(&bus, 0x200, 12, 5, 6, 3, devsim::RampSignal());
  hostsim::DriverHost host(&bus, "dt282xdrv.DLL", "Treiber005", 1);
  host.Board(1)[60] = 6;
  host.Board(1)[96] = 5;
  host.Board(1)[114] = 2;
  host.logCycleValues = false;
  host.Call(drv::eDrvOpen, host.CallRecord());
  host.Call(drv::eDrvHardware, host.BoardList());
  auto& g = host.AddGroup(1, 1, 0, 16);
  for (int j = 1; j <= 16; ++j) {
    g.Entry(j)[0] = 1;
    drv::Put<LONG>(g.Entry(j), 1, j - 1);
    g.Entry(j)[5] = 1;
  }
  host.CallGroup(drv::eDrvInputSetup, g);
  // Read only after the input setup, from the group's record; a null pointer there means no cycle
  // routine to measure.
  auto cycle = reinterpret_cast<drv::CycleRoutine>(drv::Ptr<void>(g.Record(), drv::kGroupCycle));
  if (cycle == nullptr) {
    state.SkipWithError("the group did not become a single-value group");
    return;
  }
  // Taken after the set-up, so that its allocations stay out of the average per call.
  uint64_t before = g_allocations.load();
  for (auto _ : state) cycle(g.Record());
  state.counters["allocations_per_call"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
  state.counters["values"] = static_cast<double>(host.cycleValueCalls);
  host.Call(drv::eDrvRelease, host.BoardList());
  host.Call(drv::eDrvClose, host.CallRecord());
  bus.Uninstall();
}
BENCHMARK(BM_DtInputCycle16)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every allocation of the process is counted (the driver's included).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  // Relaxed order is enough, as only the total matters and no other data is published through the
  // counter.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, so an empty request takes one
  // byte.
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n != 0 ? n : 1);
}
// Memory from the operators above comes from malloc, so every replaced delete must hand it to
// free.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

BENCHMARK_MAIN();
