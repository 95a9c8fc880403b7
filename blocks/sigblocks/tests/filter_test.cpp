// The filter block's designs against scipy.signal's responses (values in
// reference/reference_values.h), its states across packets and its
// redesign when the time step changes.
#include <complex>

#include "reference/reference_values.h"
#include "sigfixture.h"

namespace {

constexpr double kStep = 1.0 / reference::kRate;

// |H| at f from an impulse response taken at the reference rate.
double Magnitude(const std::vector<float>& h, double f) {
  std::complex<double> sum = 0;
  for (size_t k = 0; k < h.size(); ++k) sum += static_cast<double>(h[k]) * std::polar(1.0, -2 * M_PI * f * k / reference::kRate);
  return std::abs(sum);
}

class Filter : public SigBlocks {
 protected:
  void SetUp() override {
    SigBlocks::SetUp();
    block_ = Add(5004);
  }
  std::vector<float> Run(const std::vector<float>& values, double dt = kStep) { return Out(block_, {Packet(values, dt)}).values; }
  int block_ = -1;
};

std::vector<float> Impulse(size_t n) {
  std::vector<float> v(n, 0.0f);
  v[0] = 1.0f;
  return v;
}

TEST_F(Filter, ButterworthDesignsMatchScipy) {
  for (const reference::FilterResponse& r : reference::kFilters) {
    std::string what = "response " + std::to_string(r.response) + " order " + std::to_string(r.order);
    Set(block_, "PkFltrType", std::to_string(r.response - 279));
    Set(block_, "PkFltrFunction", "1");
    Set(block_, "PkFltrOrder", std::to_string(r.order));
    Set(block_, "PkFltrFrequency", std::to_string(static_cast<int>(r.frequency)));  // whole numbers, no locale
    Set(block_, "PkFltrQFactor", std::to_string(static_cast<int>(r.q)));
    plugin_->InitSim(diagram_->HostBlockId(block_), 5004, Handle(block_), 0, 0);  // a new design
    std::vector<float> h = Run(Impulse(4096));
    for (int i = 0; i < r.points; ++i) {
      // The prototype table has four digits: within 2e-3 of the exact design.
      EXPECT_NEAR(Magnitude(h, r.at[i]), r.magnitude[i], 2e-3) << what << " at " << r.at[i] << " Hz";
    }
  }
}

TEST_F(Filter, BesselAndChebyshevKeepThePrototypeDenominator) {
  // Low-pass at 0 Hz passes 1 for every characteristic; the Chebyshev
  // prototype of order 2 has b = 1.5515, so at the cut-off |H| = 1 / |1 - 1.5515 + 1.3022 j|.
  Set(block_, "PkFltrFunction", "3");
  Set(block_, "PkFltrFrequency", "50");
  std::vector<float> h = Run(Impulse(4096));
  EXPECT_NEAR(Magnitude(h, 0), 1.0, 1e-5);
  EXPECT_NEAR(Magnitude(h, 50), 1.0 / std::abs(std::complex<double>(1 - 1.5515, 1.3022)), 1e-4);
  // High-pass Bessel: numerator P^2 over 1 + 1.3617 P + 0.618 P^2; at the
  // frequency P = j: |-1| / |1 - 0.618 + 1.3617 j|.
  Set(block_, "PkFltrType", "2");
  Set(block_, "PkFltrFunction", "2");
  plugin_->InitSim(diagram_->HostBlockId(block_), 5004, Handle(block_), 0, 0);
  h = Run(Impulse(4096));
  EXPECT_NEAR(Magnitude(h, 50), 1.0 / std::abs(std::complex<double>(1 - 0.618, 1.3617)), 1e-4);
  EXPECT_NEAR(Magnitude(h, 0), 0.0, 1e-5);
}

TEST_F(Filter, ConsecutivePacketsAreFilteredAsOneSignal) {
  Set(block_, "PkFltrOrder", "4");
  Set(block_, "PkFltrFrequency", "30");
  std::vector<float> x(400);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.05 * i) + 0.3 * std::cos(0.9 * i) - 0.2);
  std::vector<float> whole = Run(x);
  plugin_->InitSim(diagram_->HostBlockId(block_), 5004, Handle(block_), 0, 0);
  std::vector<float> joined = Run(std::vector<float>(x.begin(), x.begin() + 150));
  std::vector<float> second = Run(std::vector<float>(x.begin() + 150, x.end()));
  joined.insert(joined.end(), second.begin(), second.end());
  ASSERT_EQ(joined.size(), whole.size());
  // Apart from the states kept in float32 precision between the packets.
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(joined[i], whole[i], 1e-5) << i;
  // Another time step: a new design from zero states, as a fresh block gives.
  std::vector<float> other = Run(std::vector<float>(x.begin(), x.begin() + 100), 0.002);
  int fresh = Add(5004);
  Set(fresh, "PkFltrOrder", "4");
  Set(fresh, "PkFltrFrequency", "30");
  EXPECT_EQ(Out(fresh, {Packet(std::vector<float>(x.begin(), x.begin() + 100), 0.002)}).values, other);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

// A 5 Hz sine and cosine of amplitude 2, interleaved in one packet, through
// the 4th-order Butterworth low-pass at 50 Hz (1 kHz): each channel passes
// the filter on its own. The values are scipy.signal.sosfilt of each
// channel alone, section by section with the block's coefficients and the
// values in float32 between the sections; the first channel alone in a
// packet of one channel gives the same.
TEST_F(Filter, EachInterleavedChannelRunsThroughItsOwnStates) {
  Set(block_, "PkFltrOrder", "4");
  Set(block_, "PkFltrFrequency", "50");
  constexpr size_t kRows = 2048;
  std::vector<float> both(2 * kRows), first(kRows);
  for (size_t i = 0; i < kRows; ++i) {
    const double t = static_cast<double>(i) * 0.001;
    both[2 * i] = first[i] = static_cast<float>(2 * std::sin(2 * M_PI * 5 * t));
    both[2 * i + 1] = static_cast<float>(2 * std::cos(2 * M_PI * 5 * t));
  }
  const size_t rows[4] = {1, 100, 1000, 2047};
  const float sine[4] = {2.6171147e-05f, 0.5132751f, -0.5132764f, 1.8761307f};
  const float cosine[4] = {0.006815607f, -1.9330101f, 1.9330131f, 0.6929111f};
  std::vector<float> out = Out(block_, {Packet(both, 0.001, 2)}).values;
  ASSERT_EQ(out.size(), both.size());
  float largest = 0;
  for (size_t i = 1000; i < kRows; ++i) largest = std::max(largest, std::fabs(out[2 * i + 1]));
  EXPECT_NEAR(largest, 1.9999305f, 1e-5);  // the cosine keeps its amplitude
  plugin_->InitSim(diagram_->HostBlockId(block_), 5004, Handle(block_), 0, 0);
  std::vector<float> alone = Out(block_, {Packet(first, 0.001, 1)}).values;
  ASSERT_EQ(alone.size(), kRows);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(out[2 * rows[k]], sine[k], 1e-6) << rows[k];
    EXPECT_NEAR(out[2 * rows[k] + 1], cosine[k], 1e-6) << rows[k];
    EXPECT_NEAR(alone[rows[k]], sine[k], 1e-6) << rows[k];
  }
  for (size_t i = 0; i < kRows; ++i) ASSERT_EQ(alone[i], out[2 * i]) << i;
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

TEST_F(Filter, DesignsWithoutATableRowPassTheValuesUnchanged) {
  // Records from elsewhere: order 3 (no row), a band-pass with Q 0, a
  // characteristic code without a table.
  auto record = [](SHORT response, SHORT characteristic, SHORT order, double q) {
    std::vector<unsigned char> b(390, 0);
    DWORD head[2] = {384, 401};
    std::memcpy(b.data(), head, 8);
    std::memcpy(b.data() + 8, &response, 2);
    std::memcpy(b.data() + 10, &characteristic, 2);
    std::memcpy(b.data() + 12, &order, 2);
    double f = 10.0;
    std::memcpy(b.data() + 14, &f, 8);
    std::memcpy(b.data() + 22, &q, 8);
    return b;
  };
  const std::vector<float> x = {1, -2, 3.5f, 0, -1};
  for (const auto& bytes : {record(280, 284, 3, 10), record(282, 284, 2, 0), record(280, 290, 2, 10)}) {
    ACQBLOCK b = Restore(5004, bytes);
    ASSERT_NE(b, 0);
    EXPECT_EQ(Out(block_, {Packet(x)}, b).values, x);
    plugin_->DestroyBlock(nullptr, 5004, b);
  }
  // The stand-in for comparison: a designed filter changes them.
  EXPECT_NE(Run(x), x);
}

// A filter record of the response and frequency (Butterworth, order 2, Q 10).
std::vector<unsigned char> FilterRecord(SHORT response, double frequency) {
  std::vector<unsigned char> b(390, 0);
  const DWORD head[2] = {384, 401};
  const SHORT fields[3] = {response, 284, 2};
  const double q = 10.0;
  std::memcpy(b.data(), head, 8);
  std::memcpy(b.data() + 8, fields, 6);
  std::memcpy(b.data() + 14, &frequency, 8);
  std::memcpy(b.data() + 22, &q, 8);
  return b;
}

TEST_F(Filter, CutOffsAtOrAboveNyquistOrNotAboveZeroAreRefusedWhereSet) {
  // At the host's 2 kHz, before any packet: the host's rate is the limit.
  diagram_->Settings().rate.dRate = 2000.0;
  // So far below it that the design's K² overflows (NaN sections), or the
  // ratio to the rate does (a design for a quarter of the rate): refused
  // as well.
  const std::pair<const char*, const char*> sets[] = {
      {"1500", "1"}, {"1000", "1"}, {"-5", "1"}, {"0", "1"}, {"999", "999"}, {"1e-160", "999"},
      {"1e-307", "999"}, {"1e-150", "1e-150"}, {"20", "20"}};
  for (const auto& [set, kept] : sets) {
    Set(block_, "PkFltrFrequency", set);
    EXPECT_EQ(Get(block_, "PkFltrFrequency"), kept) << set;
  }
  // Once packets came, their step is the limit: 4 ms is 125 Hz.
  Run({1, 2, 3}, 0.004);
  Set(block_, "PkFltrFrequency", "125");
  EXPECT_EQ(Get(block_, "PkFltrFrequency"), "20");
  Set(block_, "PkFltrFrequency", "124");
  EXPECT_EQ(Get(block_, "PkFltrFrequency"), "124");
  EXPECT_TRUE(hostsim::MessageBoxes().empty());
}

TEST_F(Filter, ARecordOrAChangedStepWithoutRoomForTheCutOffPassesTheInputAndWarnsOnce) {
  const std::vector<float> x = {1, -2, 3.5f, 0, -1, 4, 2, -3};
  const double step = 0.0005;  // 2 kHz
  const std::pair<std::vector<unsigned char>, const char*> records[] = {
      {FilterRecord(280, 1500.0), "1500"}, {FilterRecord(280, -20.0), "-20"}, {FilterRecord(282, 1000.0), "1000"}};
  for (const auto& [bytes, shown] : records) {
    hostsim::Reset();
    ACQBLOCK b = Restore(5004, bytes);
    ASSERT_NE(b, 0);
    for (int packet = 0; packet < 3; ++packet) EXPECT_EQ(Out(block_, {Packet(x, step)}, b).values, x);
    ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
    EXPECT_EQ(hostsim::MessageBoxes()[0].caption, "Fehler");
    EXPECT_EQ(hostsim::MessageBoxes()[0].text, std::string("Digitales Filter: Die Frequenz ") + shown +
                                                   " Hz liegt nicht \xc3\xbc" "ber 0 und unter der halben Abtastrate 1000 Hz. "
                                                   "Die Werte gehen ungefiltert weiter.");
    EXPECT_EQ(hostsim::MessageBoxes()[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
    plugin_->DestroyBlock(nullptr, 5004, b);
  }
  // 400 Hz filters at 2 kHz; packets of 4 ms (125 Hz) pass as they are,
  // with one warning; back at 2 kHz it filters again.
  hostsim::Reset();
  Set(block_, "PkFltrFrequency", "400");
  EXPECT_NE(Run(x, step), x);
  EXPECT_EQ(Run(x, 0.004), x);
  EXPECT_EQ(Run(x, 0.004), x);
  EXPECT_EQ(hostsim::MessageBoxes().size(), 1u);
  std::vector<float> again = Run(x, step);
  EXPECT_NE(again, x);
  for (float v : again) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

TEST_F(Filter, ARecordWithACutOffTooSmallForTheDesignPassesTheInputAndSaysSo) {
  const std::vector<float> x = {1, -2, 3.5f, 0};
  for (double f : {1e-160, 1e-300, 1e-307}) {
    hostsim::Reset();
    ACQBLOCK b = Restore(5004, FilterRecord(280, f));
    ASSERT_NE(b, 0);
    EXPECT_EQ(Out(block_, {Packet(x, 0.0005)}, b).values, x) << f;
    ASSERT_EQ(hostsim::MessageBoxes().size(), 1u) << f;
    EXPECT_NE(hostsim::MessageBoxes()[0].text.find(" Hz ist f\xc3\xbcr die Abtastrate 2000 Hz zu klein."), std::string::npos)
        << hostsim::MessageBoxes()[0].text;
    plugin_->DestroyBlock(nullptr, 5004, b);
  }
}

TEST_F(Filter, AResultWithoutAPacketLeavesTheInputWaiting) {
  HGLOBAL in = Packet({1, 2, 3});
  diagram_->Settings().failAllocationAt = diagram_->PacketsAllocated();
  CellResult r = Cycle(block_, {in});
  EXPECT_EQ(r.result, ACQR_OK);
  EXPECT_EQ(r.inputs[0], in);
  EXPECT_EQ(r.outputs[0], nullptr);
  diagram_->Settings().failAllocationAt = -1;
  Release(r);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

}  // namespace
