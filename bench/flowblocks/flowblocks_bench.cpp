// 8 channels of 1,000,000 values from the data store through the channel
// reader (packets of 4096 values per channel), the trigger (endless after
// the first rise) and the channel writer (one run of new channels) back
// into the store (its output open, so it gives each packet back), beside
// two floors: a plain loop that converts the same arrays to float32 and
// interleaves them, and the host's calls of the three blocks with no block
// work (the packets they ask for and give back, every value read from and
// written to the store, the channel properties they read and set), so that
// the ratio to it is the blocks' own cost. Five runs of each, interleaved
// at random; the fastest (`_min`) compares.
#include <benchutil.h>

#include <host/hostdata.h>
#include <hostsim/diagram.h>
#include <hostsim/host.h>
#include <winplat/dialogscript.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr LONG kChannels = 8;
constexpr LONG kRows = 1000000;
constexpr LONG kPacket = 4096;

std::vector<std::vector<double>> Arrays() {
  std::vector<std::vector<double>> a(kChannels, std::vector<double>(kRows));
  for (LONG c = 0; c < kChannels; ++c) {
    for (LONG i = 0; i < kRows; ++i) a[c][i] = std::sin(0.001 * i + c) * (c + 1);
  }
  return a;
}

void BM_PlainConvertInterleave(benchmark::State& state) {
  const auto a = Arrays();
  std::vector<float> out(static_cast<size_t>(kChannels) * kRows);
  for (auto _ : state) {
    float* o = out.data();
    for (LONG i = 0; i < kRows; ++i) {
      for (LONG c = 0; c < kChannels; ++c) *o++ = static_cast<float>(a[c][i]);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChannels * kRows);
}

void BM_ReaderTriggerWriter(benchmark::State& state) {
  hostsim::Reset();
  const auto a = Arrays();
  for (LONG c = 0; c < kChannels; ++c) hostsim::AddChannel("k" + std::to_string(c), "", a[c]);
  std::string error;
  auto plugin = hostsim::BlockPlugin::Load("flowblocks.DLL", &error);
  if (!plugin) {
    state.SkipWithError(error.c_str());
    return;
  }
  hostsim::HostSettings settings;
  settings.checkLocks = false;
  auto d = std::make_unique<hostsim::Diagram>(*plugin, settings);
  int rd = d->AddBlock(5001, "rd");
  int tr = d->AddBlock(5002, "tr");
  int wr = d->AddBlock(5000, "wr");
  d->Connect(rd, 0, tr, 0, &error);
  d->Connect(tr, 0, wr, 0, &error);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    for (int i = 0; i < kChannels; ++i) {
      s.selectListBox(1026, i);
      s.click(1027);
    }
    s.ok();
  });
  d->EditBlock(rd);
  for (auto [node, name, value] : {std::tuple{rd, "PkPckSz", "4096"}, {rd, "PkRepeatM", "3"},
                                   {tr, "PkThreshold", "0.5"}, {tr, "PkDuration", "0"},
                                   {wr, "PkRepeatM", "3"}, {wr, "PkNVal", "1000000"}, {wr, "PkChS", "1"}}) {
    d->SetParameter(node, name, value, &error);
  }
  const long cycles = kRows / kPacket + 2;
  LONG written = 0;
  for (auto _ : state) {
    hostsim::RunResult r = d->Run(cycles);
    state.PauseTiming();
    if (!r.violations.empty()) state.SkipWithError(r.violations.front().c_str());
    written = hostsim::GetChannel(kChannels + 2).count;
    for (LONG c = hostsim::ChannelCount(); c > kChannels; --c) ChnDelete(c);
    state.ResumeTiming();
  }
  // The trigger passes everything from the first rise through 0.5 on.
  if (written < kRows - 2 * kPacket) state.SkipWithError("the writer stored too little");
  state.SetItemsProcessed(state.iterations() * kChannels * kRows);
  state.counters["stored_rows"] = written;
  d.reset();
  hostsim::Reset();
}

// A host packet of `values` floats, asked for and locked as a block asks
// for one.
TAcqPacket* NewPacket(LONG values, HGLOBAL* handle) {
  *handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, AcqPacketBytes(static_cast<SIZE_T>(values)));
  return *handle != nullptr ? static_cast<TAcqPacket*>(GlobalLock(*handle)) : nullptr;
}

void GiveBack(HGLOBAL handle) {
  GlobalUnlock(handle);
  GlobalFree(handle);
}

// The host's calls of the run of BM_ReaderTriggerWriter, in its order:
// the reader's look at each channel when it starts, the writer's run of an
// x channel and 8 value channels with their headers, then per packet the
// reader's packet and its reads, the trigger's packet for the input it
// gives back, and the writer's count, writes and length per channel.
void BM_HostCallsFloor(benchmark::State& state) {
  hostsim::Reset();
  const auto a = Arrays();
  for (LONG c = 0; c < kChannels; ++c) hostsim::AddChannel("k" + std::to_string(c), "", a[c]);
  TValueCount count{};
  TChnInfoBlock work{};
  TRangePair range{};
  TChnHeader header{};
  TStatistics statistics{};
  TChnDescriptor descriptor{};
  TChnDataType dataType{};
  dataType.lSize = sizeof dataType;
  statistics.lSize = kStatisticsSize;
  LONG written = 0;
  for (auto _ : state) {
    double noValue = 0;
    for (LONG k = 1; k <= kChannels; ++k) {
      NoValueGet(&noValue);
      ChnPropertyAccess(k, eChnPropValueCountGet, sizeof count, &count);
      ChnPropertyAccess(k, eChnPropRangeGet, sizeof range, &range);
      if (range.dMin == noValue && range.dMax == noValue) {
        ChnPropertyAccess(k, eChnPropInfoCompute, sizeof work, &work);
        ChnPropertyAccess(k, eChnPropRangeGet, sizeof range, &range);
      }
      LONG flags = 0;
      ChnPropertyAccess(k, eChnPropFlagWord, sizeof flags, &flags);
    }
    const LONG runs = kChannels + 1;
    const LONG base = lChnCreate("", kRows, runs, 0);
    ChnPropertyAccess(base, eChnPropDataTypeGet, sizeof dataType, &dataType);
    ChnPropertyAccess(base, eChnPropDescriptorGet, sizeof descriptor, &descriptor);
    for (LONG i = 0; i < runs; ++i) {
      header.lSize = kChnHeaderSize;
      ChnHeaderGet(base + i, &header);
      StatisticsInit(&statistics);
      ChnHeaderSet(base + i, &header);
    }
    for (LONG row = 1; row <= kRows; row += kPacket) {
      const LONG n = std::min(kPacket, kRows - row + 1);
      HGLOBAL read = nullptr, passed = nullptr;
      TAcqPacket* p = NewPacket(n * kChannels, &read);
      for (LONG c = 1; c <= kChannels; ++c) {
        for (LONG j = 0; j < n; ++j) {
          double v = 0;
          ChnValueGet(c, row + j, &v);
          p->afValues[static_cast<size_t>(j) * kChannels + static_cast<size_t>(c - 1)] = static_cast<float>(v);
        }
      }
      GlobalUnlock(read);
      p = NewPacket(n * kChannels, &passed);
      GlobalFree(read);
      for (LONG i = 0; i < runs; ++i) {
        ChnPropertyAccess(base + i, eChnPropValueCountGet, sizeof count, &count);
        for (LONG j = 0; j < n; ++j) ChnValueSet(base + i, row + j, p->afValues[static_cast<size_t>(j) * kChannels]);
        count.lCount = row - 1 + n;
        ChnPropertyAccess(base + i, eChnPropValueCountSet, sizeof count, &count);
        ChnPropertyAccess(base + i, eChnPropDataTypeSet, sizeof dataType, &dataType);
        ChnPropertyAccess(base + i, eChnPropDescriptorSet, sizeof descriptor, &descriptor);
      }
      GiveBack(passed);
    }
    state.PauseTiming();
    written = hostsim::GetChannel(kChannels + 2).count;
    for (LONG c = hostsim::ChannelCount(); c > kChannels; --c) ChnDelete(c);
    state.ResumeTiming();
  }
  if (written != kRows) state.SkipWithError("the floor stored too little");
  state.SetItemsProcessed(state.iterations() * kChannels * kRows);
  hostsim::Reset();
}

BENCHMARK(BM_PlainConvertInterleave)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_HostCallsFloor)->Unit(benchmark::kMillisecond)->Iterations(5)->Apply(benchutil::Repeated);
BENCHMARK(BM_ReaderTriggerWriter)->Unit(benchmark::kMillisecond)->Iterations(5)->Apply(benchutil::Repeated);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const std::filesystem::path&) { return true; });
}
