// The signal package's two heavy blocks, each beside its floor in the same
// run:
// - the spectrum block (power spectrum) on a packet of 8 channels by 4096
//   values, which it transforms as one sequence of 32768 values, beside
//   FFTW's single-precision complex transform of the same size with the
//   same power computation, the same again paying the host's packets as
//   the block does, and beside 8 FFTW transforms of 4096 values;
// - the filter block (Butterworth low-pass of order 2: one second-order
//   section) on 10,000,000 values in packets of 8 x 4096, beside a plain
//   biquad loop over the same values.
// Each block runs through Simulation on the stand-in host; the time
// includes the host's packets (allocation, header copy, release) and, for
// the spectrum, refilling the input it transforms in place, as the FFTW
// floor refills its buffer.
#include <hostsim/diagram.h>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr LONG kChannels = 8;
constexpr LONG kPerChannel = 4096;
constexpr LONG kPacket = kChannels * kPerChannel;
constexpr long kFilterValues = 10000000;

std::vector<float> Signal(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(std::sin(0.01 * i) + 0.25 * std::cos(0.37 * i));
  return v;
}

// One block of the package on the stand-in host, driven cycle by cycle.
class Cell {
 public:
  Cell(LONG type, benchmark::State& state) : type_(type) {
    std::string error;
    plugin_ = hostsim::BlockPlugin::Load("sigblocks.so", &error);
    if (!plugin_) {
      state.SkipWithError(error.c_str());
      return;
    }
    hostsim::HostSettings settings;
    settings.checkLocks = false;
    diagram_ = std::make_unique<hostsim::Diagram>(*plugin_, settings);
    node_ = diagram_->AddBlock(type, "b");
    frame_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqSimFrame));
    auto* f = static_cast<TAcqSimFrame*>(GlobalLock(frame_));
    for (int i = 0; i < kAcqMaxPins; ++i) {
      f->anInputState[i] = -1;
      f->anOutputState[i] = -1;
    }
    f->anInputState[0] = 1;
    f->anOutputState[0] = 2;
    GlobalUnlock(frame_);
  }
  ~Cell() {
    if (frame_ != nullptr) GlobalFree(frame_);
    diagram_.reset();
  }
  bool Ok() const { return diagram_ != nullptr && node_ >= 0; }
  hostsim::Diagram& Host() { return *diagram_; }
  void Set(const std::string& name, const std::string& value) {
    std::string error;
    diagram_->SetParameter(node_, name, value, &error);
  }
  // One cycle on a packet of the values; the output is handed to `read`
  // and given back.
  template <class Read>
  bool Run(const float* values, LONG n, Read read) {
    auto h = reinterpret_cast<HGLOBAL>(diagram_->Answer(ACQM_PACKETALLOC, 0, n));
    auto* p = static_cast<TAcqPacket*>(GlobalLock(h));
    p->header.nValues = n;
    p->header.nChannels = kChannels;
    p->header.nXUnit = 1;
    p->header.dXDelta = 0.001;
    std::memcpy(p->afValues, values, static_cast<size_t>(n) * sizeof(float));
    GlobalUnlock(h);
    auto* f = static_cast<TAcqSimFrame*>(GlobalLock(frame_));
    f->ahInput[0] = h;
    GlobalUnlock(frame_);
    plugin_->Simulation(diagram_->HostBlockId(node_), type_, diagram_->Handle(node_), frame_, 0);
    f = static_cast<TAcqSimFrame*>(GlobalLock(frame_));
    HGLOBAL out = std::exchange(f->ahOutput[0], nullptr);
    HGLOBAL left = std::exchange(f->ahInput[0], nullptr);
    GlobalUnlock(frame_);
    if (out != nullptr) {
      read(static_cast<const TAcqPacket*>(GlobalLock(out)));
      GlobalUnlock(out);
      diagram_->Answer(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(out), 0);
    }
    if (left != nullptr) diagram_->Answer(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(left), 0);
    return out != nullptr;
  }

 private:
  LONG type_;
  std::unique_ptr<hostsim::BlockPlugin> plugin_;
  std::unique_ptr<hostsim::Diagram> diagram_;
  int node_ = -1;
  HGLOBAL frame_ = nullptr;
};

void BM_SpectrumBlock(benchmark::State& state) {
  Cell cell(5003, state);
  if (!cell.Ok()) return;
  cell.Set("PkFFTFunction", "2");  // power spectrum
  const std::vector<float> input = Signal(kPacket);
  float peak = 0;
  for (auto _ : state) {
    bool ok = cell.Run(input.data(), kPacket, [&](const TAcqPacket* q) { peak = q->afValues[1]; });
    if (!ok) {
      state.SkipWithError("no spectrum");
      return;
    }
    benchmark::DoNotOptimize(peak);
  }
  state.SetItemsProcessed(state.iterations() * kPacket);
}

// The same transform with FFTW: complex, single precision, 32768 values,
// then the power of the first half.
void BM_FftwSameSize(benchmark::State& state) {
  const std::vector<float> input = Signal(kPacket);
  fftwf_complex* data = fftwf_alloc_complex(kPacket);
  std::vector<float> power(kPacket / 2);
  fftwf_plan plan = fftwf_plan_dft_1d(kPacket, data, data, FFTW_FORWARD, FFTW_MEASURE);
  const float norm = static_cast<float>(kPacket) * static_cast<float>(kPacket) / 2.0f;
  for (auto _ : state) {
    for (LONG i = 0; i < kPacket; ++i) {
      data[i][0] = input[static_cast<size_t>(i)];
      data[i][1] = 0.0f;
    }
    fftwf_execute(plan);
    for (LONG l = 0; l < kPacket / 2; ++l) power[static_cast<size_t>(l)] = (data[l][0] * data[l][0] + data[l][1] * data[l][1]) / norm;
    benchmark::DoNotOptimize(power.data());
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(data);
  state.SetItemsProcessed(state.iterations() * kPacket);
}

// The same FFTW transform paying the host's packets as the block does: the
// input packet filled, the result and three scratch packets allocated and
// locked, the header copied, all five given back.
void BM_FftwSameSizeHostPackets(benchmark::State& state) {
  Cell cell(5003, state);
  if (!cell.Ok()) return;
  hostsim::Diagram& host = cell.Host();
  const std::vector<float> input = Signal(kPacket);
  fftwf_complex* data = fftwf_alloc_complex(kPacket);
  fftwf_plan plan = fftwf_plan_dft_1d(kPacket, data, data, FFTW_FORWARD, FFTW_MEASURE);
  const float norm = static_cast<float>(kPacket) * static_cast<float>(kPacket) / 2.0f;
  auto alloc = [&host] { return reinterpret_cast<HGLOBAL>(host.Answer(ACQM_PACKETALLOC, 0, kPacket)); };
  for (auto _ : state) {
    HGLOBAL in = alloc();
    auto* p = static_cast<TAcqPacket*>(GlobalLock(in));
    p->header.nValues = kPacket;
    p->header.nChannels = kChannels;
    p->header.dXDelta = 0.001;
    std::memcpy(p->afValues, input.data(), sizeof(float) * kPacket);
    HGLOBAL packets[4] = {alloc(), alloc(), alloc(), alloc()};
    auto* q = static_cast<TAcqPacket*>(GlobalLock(packets[0]));
    host.Answer(ACQM_HEADERCOPY, reinterpret_cast<WPARAM>(in), reinterpret_cast<LPARAM>(q));
    for (int s = 1; s < 4; ++s) GlobalLock(packets[s]);
    for (LONG i = 0; i < kPacket; ++i) {
      data[i][0] = p->afValues[i];
      data[i][1] = 0.0f;
    }
    fftwf_execute(plan);
    for (LONG l = 0; l < kPacket / 2; ++l) q->afValues[l] = (data[l][0] * data[l][0] + data[l][1] * data[l][1]) / norm;
    benchmark::DoNotOptimize(q->afValues[1]);
    for (HGLOBAL h : packets) GlobalUnlock(h);
    GlobalUnlock(in);
    for (HGLOBAL h : packets) host.Answer(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(h), 0);
    host.Answer(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(in), 0);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(data);
  state.SetItemsProcessed(state.iterations() * kPacket);
}

// 8 channels by 4096 values as 8 separate complex transforms.
void BM_FftwPerChannel(benchmark::State& state) {
  const std::vector<float> input = Signal(kPacket);
  fftwf_complex* data = fftwf_alloc_complex(kPacket);
  std::vector<float> power(kPacket / 2);
  int n = kPerChannel;
  fftwf_plan plan = fftwf_plan_many_dft(1, &n, kChannels, data, nullptr, 1, kPerChannel, data, nullptr, 1, kPerChannel,
                                        FFTW_FORWARD, FFTW_MEASURE);
  const float norm = static_cast<float>(kPerChannel) * static_cast<float>(kPerChannel) / 2.0f;
  for (auto _ : state) {
    for (LONG c = 0; c < kChannels; ++c) {
      for (LONG i = 0; i < kPerChannel; ++i) {
        data[c * kPerChannel + i][0] = input[static_cast<size_t>(i * kChannels + c)];
        data[c * kPerChannel + i][1] = 0.0f;
      }
    }
    fftwf_execute(plan);
    for (LONG c = 0; c < kChannels; ++c) {
      for (LONG l = 0; l < kPerChannel / 2; ++l) {
        const fftwf_complex& x = data[c * kPerChannel + l];
        power[static_cast<size_t>(c * kPerChannel / 2 + l)] = (x[0] * x[0] + x[1] * x[1]) / norm;
      }
    }
    benchmark::DoNotOptimize(power.data());
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(data);
  state.SetItemsProcessed(state.iterations() * kPacket);
}

void BM_FilterBlock(benchmark::State& state) {
  Cell cell(5004, state);
  if (!cell.Ok()) return;
  cell.Set("PkFltrFrequency", "50");
  const std::vector<float> input = Signal(kPacket);
  float last = 0;
  for (auto _ : state) {
    for (long done = 0; done < kFilterValues; done += kPacket) {
      LONG n = static_cast<LONG>(std::min<long>(kPacket, kFilterValues - done));
      cell.Run(input.data(), n, [&](const TAcqPacket* q) { last = q->afValues[n - 1]; });
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * kFilterValues);
}

// The plain loop: one second-order section in double over float values,
// with its state across the same packets.
void BM_PlainBiquad(benchmark::State& state) {
  const std::vector<float> input = Signal(kPacket);
  std::vector<float> out(kPacket);
  const double b0 = 0.02008336556421123, b1 = 0.04016673112842246, b2 = 0.02008336556421123;
  const double a1 = -1.5610180758007182, a2 = 0.6413515380575631;
  for (auto _ : state) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (long done = 0; done < kFilterValues; done += kPacket) {
      long n = std::min<long>(kPacket, kFilterValues - done);
      for (long j = 0; j < n; ++j) {
        double x = input[static_cast<size_t>(j)];
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[static_cast<size_t>(j)] = static_cast<float>(y);
      }
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFilterValues);
}

BENCHMARK(BM_SpectrumBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwSameSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwSameSizeHostPackets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwPerChannel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBiquad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
