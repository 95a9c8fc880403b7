// 10,000,000 values in packets of 4096 by 8 channels through each scaling
// block's Simulation export (the packet goes round from the output back to
// the input), beside two floors of the same arithmetic: a bare loop over a
// plain array, and the host's calls the block makes per packet (the frame
// and the packet locked and unlocked, the packet's size asked, the packet
// passed on) around the bare loop over the same packet, so that the ratio
// to it is the block's own cost. Straight-line and two-point scaling stand
// beside a multiply-add; multi-point scaling with 2, 16 and 1000 points
// beside std::upper_bound over the same points. The factors are hidden
// from the compiler, as the block's parameters are: a floor folded to
// float negation would measure less work than the block does. Five runs
// of each, interleaved at random; the fastest (`_min`) compares.
#include <benchutil.h>

#include <hostsim/diagram.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr LONG kValues = 4096 * 8;
constexpr long kPackets = 10000000 / kValues + 1;  // 10,027,008 values

// Values in [-1, 1]; every block maps v to -v, so they stay there.
void Fill(float* v, LONG n) {
  for (LONG i = 0; i < n; ++i) v[i] = static_cast<float>((i % 2001) - 1000) / 1000.0f;
}

// The floors' work over one packet's values, as the blocks compute it.
struct MultiplyAdd {
  double a = -1.0, b = 0.0;
  MultiplyAdd() {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
  void operator()(float* v, LONG n) const {
    for (LONG i = 0; i < n; ++i) v[i] = static_cast<float>(v[i] * a + b);
  }
};

std::vector<double> Points(long n) {
  std::vector<double> x(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) x[static_cast<size_t>(i)] = -1.0 + 2.0 * i / (n - 1);
  return x;
}

struct UpperBound {
  std::vector<double> x, y;
  explicit UpperBound(long n) : x(Points(n)), y(x.size()) {
    for (size_t i = 0; i < x.size(); ++i) y[i] = -x[i];
  }
  void operator()(float* v, LONG count) const {
    const size_t n = x.size();
    for (LONG i = 0; i < count; ++i) {
      const double d = v[i];
      size_t k = static_cast<size_t>(std::upper_bound(x.begin(), x.end(), d) - x.begin());
      k = std::clamp<size_t>(k, 1, n - 1) - 1;
      v[i] = static_cast<float>((y[k + 1] - y[k]) / (x[k + 1] - x[k]) * (d - x[k]) + y[k]);
    }
  }
};

// The work over a plain array, no host in between.
template <class W>
void Bare(benchmark::State& state, const W& work) {
  std::vector<float> v(kValues);
  Fill(v.data(), kValues);
  for (auto _ : state) {
    for (long p = 0; p < kPackets; ++p) {
      work(v.data(), kValues);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kPackets * kValues);
}

// A diagram of one block of the type with its parameters, the frame the
// host hands to Simulation and a packet of kValues values at its input.
struct Bench {
  std::unique_ptr<hostsim::BlockPlugin> plugin;
  std::unique_ptr<hostsim::Diagram> diagram;
  LONG type = 0;
  HWND id = nullptr;
  ACQBLOCK handle = 0;
  HGLOBAL frame = nullptr, packet = nullptr, points = nullptr;

  Bench(benchmark::State& state, LONG blockType, const std::vector<std::pair<const char*, const char*>>& params)
      : type(blockType) {
    std::string error;
    plugin = hostsim::BlockPlugin::Load("flowblocks.DLL", &error);
    if (!plugin) {
      state.SkipWithError(error.c_str());
      return;
    }
    hostsim::HostSettings settings;
    settings.checkLocks = false;
    diagram = std::make_unique<hostsim::Diagram>(*plugin, settings);
    int b = diagram->AddBlock(type, "b");
    for (auto [name, value] : params) diagram->SetParameter(b, name, value, &error);
    id = diagram->HostBlockId(b);
    handle = diagram->Handle(b);
    frame = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqSimFrame));
    packet = NewPacket(kValues, 8);
    Fill(Values(packet), kValues);
  }
  ~Bench() {
    if (!plugin) return;
    if (points != nullptr) diagram->Answer(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(points), 0);
    diagram->Answer(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(packet), 0);
    GlobalFree(frame);
  }
  HGLOBAL NewPacket(LONG values, LONG channels) {
    auto h = reinterpret_cast<HGLOBAL>(diagram->Answer(ACQM_PACKETALLOC, 0, values));
    auto* p = static_cast<TAcqPacket*>(GlobalLock(h));
    p->header.nValues = values;
    p->header.nChannels = channels;
    GlobalUnlock(h);
    return h;
  }
  // The values of a packet no one else has locked.
  static float* Values(HGLOBAL h) {
    float* v = static_cast<TAcqPacket*>(GlobalLock(h))->afValues;
    GlobalUnlock(h);
    return v;
  }
  // The calibration points at input 1: measured and scaled values.
  void Calibration(long n) {
    points = NewPacket(static_cast<LONG>(2 * n), 2);
    float* v = Values(points);
    const std::vector<double> x = Points(n);
    for (long i = 0; i < n; ++i) {
      v[2 * i] = static_cast<float>(x[static_cast<size_t>(i)]);
      v[2 * i + 1] = static_cast<float>(-x[static_cast<size_t>(i)]);
    }
    auto* f = static_cast<TAcqSimFrame*>(GlobalLock(frame));
    f->ahInput[1] = points;
    GlobalUnlock(frame);
  }

  // The host's side of each cycle: the packet into the frame's input,
  // simulate(frame), the packet taken from the output.
  template <class S>
  void GoRound(benchmark::State& state, S simulate) {
    for (auto _ : state) {
      for (long n = 0; n < kPackets; ++n) {
        auto* f = static_cast<TAcqSimFrame*>(GlobalLock(frame));
        f->ahInput[0] = packet;
        GlobalUnlock(frame);
        simulate(frame);
        f = static_cast<TAcqSimFrame*>(GlobalLock(frame));
        if (f->ahOutput[0] != packet) state.SkipWithError("the block kept the packet");
        f->ahOutput[0] = nullptr;
        GlobalUnlock(frame);
      }
    }
    state.SetItemsProcessed(state.iterations() * kPackets * kValues);
  }
};

// One block of the type, its packet going round.
void Through(benchmark::State& state, LONG type, const std::vector<std::pair<const char*, const char*>>& params,
             long points) {
  Bench b(state, type, params);
  if (!b.plugin) return;
  if (points > 0) b.Calibration(points);
  b.plugin->InitSim(b.id, type, b.handle, 0, 0);
  b.plugin->Starten(b.id, type, b.handle, 0, 0);
  b.GoRound(state, [&b](HGLOBAL frame) { b.plugin->Simulation(b.id, b.type, b.handle, frame, 0); });
  b.plugin->Stoppen(b.id, type, b.handle, 0, 0);
}

// The host's calls a scaling block makes per packet around the work, and
// no block: the frame and the packet locked, the packet's size against its
// value count, the work, both unlocked, the packet at the output.
// The diagram's block is only there for the host that hands out the packet.
template <class W>
void HostCalls(benchmark::State& state, const W& work) {
  Bench b(state, 5012, {});
  if (!b.plugin) return;
  b.GoRound(state, [&work](HGLOBAL frame) {
    auto* f = static_cast<TAcqSimFrame*>(GlobalLock(frame));
    HGLOBAL h = f->ahInput[0];
    auto* p = static_cast<TAcqPacket*>(GlobalLock(h));
    if (AcqPacketBytes(static_cast<SIZE_T>(p->header.nValues)) <= GlobalSize(h)) work(p->afValues, p->header.nValues);
    GlobalUnlock(h);
    f->ahOutput[0] = h;
    f->ahInput[0] = nullptr;
    GlobalUnlock(frame);
  });
}

void BM_BareMultiplyAdd(benchmark::State& state) { Bare(state, MultiplyAdd()); }
void BM_HostCallsMultiplyAdd(benchmark::State& state) { HostCalls(state, MultiplyAdd()); }
void BM_StraightLine(benchmark::State& state) {
  Through(state, 5012, {{"PkScale1FactorV", "-1"}, {"PkScale1OffsV", "0"}}, 0);
}
void BM_TwoPoint(benchmark::State& state) {
  Through(state, 5013, {{"PkScale2Phys2V", "1"}, {"PkScale2Inp2V", "-1"}}, 0);
}
void BM_UpperBound(benchmark::State& state) { Bare(state, UpperBound(state.range(0))); }
void BM_HostCallsUpperBound(benchmark::State& state) { HostCalls(state, UpperBound(state.range(0))); }
void BM_MultiPoint(benchmark::State& state) { Through(state, 5014, {}, state.range(0)); }

BENCHMARK(BM_BareMultiplyAdd)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_HostCallsMultiplyAdd)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_StraightLine)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_TwoPoint)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_UpperBound)->Arg(2)->Arg(16)->Arg(1000)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_HostCallsUpperBound)->Arg(2)->Arg(16)->Arg(1000)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_MultiPoint)->Arg(2)->Arg(16)->Arg(1000)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const std::filesystem::path&) { return true; });
}
