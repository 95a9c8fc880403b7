// The sound output block: the played bytes against a computation of their
// own, the two playback buffers, a changing packet length, a failed write,
// records and named parameters.
#include "soundfixture.h"

#include <cmath>

namespace {

// The sample a value plays as: (v - minimum) x (2^bits - 1) / range + raw
// low, cut to its integer part and held within the sample range; 8-bit
// samples are unsigned (offset by 128).
std::vector<uint8_t> Expected(const std::vector<float>& values, int bits, double minimum, double maximum) {
  std::vector<uint8_t> out;
  // With -5 to 5 the factor is 65535 / 10 = 6553.5 for 16 bits and 255 / 10 = 25.5 for 8 bits.
  const double factor = (std::ldexp(1.0, bits) - 1.0) / (maximum - minimum);
  const double low = -std::ldexp(1.0, bits - 1), high = std::ldexp(1.0, bits - 1) - 1.0;
  for (float v : values) {
    // The cut goes toward zero and is not a floor: 0.0 in 16 bits gives 5 x 6553.5 - 32768 = -0.5
    // and plays as 0, where a floor would give -1.
    double s = std::trunc((v - minimum) * factor + low);
    // Has to come before the casts below, since casting a double outside the target type's range
    // is undefined. A value of 100 would be far beyond 16 bits.
    s = std::fmin(std::fmax(s, low), high);
    if (bits == 8) {
      out.push_back(static_cast<uint8_t>(s + 128));
    } else {
      auto w = static_cast<int16_t>(s);
      // Low byte first, the order of samples in a PCM stream.
      out.push_back(static_cast<uint8_t>(w & 0xff));
      out.push_back(static_cast<uint8_t>((w >> 8) & 0xff));
    }
  }
  return out;
}

class Played : public SoundDrv, public ::testing::WithParamInterface<int> {};

TEST_P(Played, BytesMatchAnIndependentComputation) {
  const int bits = GetParam();
  int out = Add(5001, "out");
  int src = diagram_->AddSource("src", hostsim::SourceSpec{});
  std::string error;
  ASSERT_TRUE(diagram_->Connect(src, 0, out, 0, &error));
  Set(out, "PKRESOLUTION", std::to_string(bits));
  ASSERT_EQ(InitSim(out, 5001), 1);
  ASSERT_EQ(Starten(out, 5001), 1);
  // Covers both limits, the middle, values close to a rounding edge and values outside the range,
  // which have to be held at the limits.
  const std::vector<float> values{-5.0f, 5.0f, 0.0f, 2.5f, -1.25f, 4.99f, 6.0f, -7.5f, 100.0f, -0.01f, 0.01f};
  Cell c = Cycle(out, 5001, Packet(values));
  // ACQR_NODATA is the normal answer here, as the output block delivers no packet of its own. That
  // the input was consumed shows in the null handle.
  EXPECT_EQ(c.result, ACQR_NODATA);
  EXPECT_EQ(c.input, nullptr) << "the packet was taken";
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
  EXPECT_EQ(Device().Played(), Expected(values, bits, -5.0, 5.0));
  EXPECT_EQ(Stoppen(out, 5001), 1);
  EXPECT_EQ(Device().PlayedFormat().wBitsPerSample, bits);
}

INSTANTIATE_TEST_SUITE_P(Bits, Played, ::testing::Values(8, 16));

TEST_F(SoundDrv, ExtremesPlayAsTheLowestAndHighestSample) {
  int out = Add(5001, "out");
  int src = diagram_->AddSource("src", hostsim::SourceSpec{});
  std::string error;
  ASSERT_TRUE(diagram_->Connect(src, 0, out, 0, &error));
  struct Case {
    int bits;
    std::vector<float> values;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {16, {-5.0f, 5.0f, 0.0f, 5.5f, -6.0f}, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80}},
      {8, {-5.0f, 5.0f, 0.0f, 5.5f, -6.0f}, {0, 255, 128, 255, 0}},
  };
  for (const Case& k : cases) {
    // The block is stopped at this point, and the next InitSim opens the device with the new
    // resolution.
    Set(out, "PKRESOLUTION", std::to_string(k.bits));
    ASSERT_EQ(InitSim(out, 5001), 1);
    Cycle(out, 5001, Packet(k.values));
    EXPECT_EQ(Device().Played(), k.bytes) << k.bits;
    Stoppen(out, 5001);
  }
}

TEST_F(SoundDrv, AThirdPacketWaitsUntilABufferIsPlayed) {
  int out = Add(5001, "out");
  int src = diagram_->AddSource("src", hostsim::SourceSpec{});
  std::string error;
  ASSERT_TRUE(diagram_->Connect(src, 0, out, 0, &error));
  // Buffers stay queued until PlaybackSteps plays them, so the test decides when one becomes free.
  Device().SetManual(true);
  ASSERT_EQ(InitSim(out, 5001), 1);
  EXPECT_EQ(Cycle(out, 5001, Packet({1, 1})).input, nullptr);
  EXPECT_EQ(Cycle(out, 5001, Packet({2, 2})).input, nullptr);
  EXPECT_EQ(Device().QueuedBuffers(), 2u);
  // The handle is kept because the block leaves this packet with the caller, and the same packet
  // is offered again once a buffer is free.
  HGLOBAL third = Packet({3, 3});
  Cell c = Cycle(out, 5001, third);
  EXPECT_EQ(c.result, ACQR_NODATA);
  EXPECT_EQ(c.input, third) << "both buffers still play";
  EXPECT_EQ(Device().PlaybackSteps(1), 1u);
  c = Cycle(out, 5001, third);
  EXPECT_EQ(c.input, nullptr);
  // Five steps are allowed but only two buffers are waiting, those of the second and third packet.
  // The call returns how many were really played.
  EXPECT_EQ(Device().PlaybackSteps(5), 2u);
  // A packet of a new length takes a buffer of its own length.
  c = Cycle(out, 5001, Packet({4, 4, 4, 4}));
  EXPECT_EQ(c.input, nullptr);
  EXPECT_EQ(Device().PlaybackSteps(5), 1u);
  std::vector<uint8_t> expected;
  for (float v : {1.f, 1.f, 2.f, 2.f, 3.f, 3.f, 4.f, 4.f, 4.f, 4.f}) {
    std::vector<uint8_t> b = Expected({v}, 16, -5.0, 5.0);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  // Comparing the whole stream shows that the packet that waited was played once and in its place.
  EXPECT_EQ(Device().Played(), expected);
  EXPECT_EQ(Stoppen(out, 5001), 1);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

TEST_F(SoundDrv, AfterAFailedWritePacketsAreTakenButNotPlayed) {
  int out = Add(5001, "out");
  int src = diagram_->AddSource("src", hostsim::SourceSpec{});
  std::string error;
  ASSERT_TRUE(diagram_->Connect(src, 0, out, 0, &error));
  ASSERT_EQ(InitSim(out, 5001), 1);
  // False selects the playback side. Only the next write fails, so the silence that follows comes
  // from the error the block remembers and not from the device.
  Device().FailNextQueue(false, MMSYSERR_NOMEM);
  Cell c = Cycle(out, 5001, Packet({1, 2}));
  EXPECT_EQ(c.result, ACQR_ERROR);
  EXPECT_EQ(c.input, nullptr);
  for (int k = 0; k < 3; ++k) {
    c = Cycle(out, 5001, Packet({1, 2}));
    EXPECT_EQ(c.result, ACQR_NODATA);
    EXPECT_EQ(c.input, nullptr) << "taken, so that the diagram does not stall";
  }
  EXPECT_TRUE(Device().Played().empty());
  // The stored error also holds for Starten and lasts until the next InitSim.
  EXPECT_EQ(Starten(out, 5001), ACQR_ERROR);
  EXPECT_EQ(Stoppen(out, 5001), 1);
  // The next run plays again.
  ASSERT_EQ(InitSim(out, 5001), 1);
  Cycle(out, 5001, Packet({1, 2}));
  // Two values of 16 bits are four bytes.
  EXPECT_EQ(Device().Played().size(), 4u);
  Stoppen(out, 5001);
}

TEST_F(SoundDrv, OutputRecordAndParameters) {
  int out = Add(5001, "out");
  Set(out, "PKNROFCHANNELS", "2");
  Set(out, "PKMINVALUE", "6");
  EXPECT_EQ(Get(out, "PKMINVALUE"), "-5") << "above the maximum: refused";
  // The maximum is raised first, and then a minimum of 0 fits below it. The range stays at 10
  // although both limits moved.
  Set(out, "PKMAXVALUE", "10");
  Set(out, "PKMINVALUE", "0");
  std::vector<unsigned char> rec = SaveRecord(out, 5001);
  // Twelve bytes shorter than the record of the input block, which goes on at offset 52 with
  // packet size, extended buffer and integer mode.
  ASSERT_EQ(rec.size(), 52u);
  EXPECT_EQ(At<DWORD>(rec, 0), 46u);
  EXPECT_EQ(At<DWORD>(rec, 4), 102u);
  EXPECT_EQ(At<SHORT>(rec, 10), 16);
  EXPECT_EQ(At<LONG>(rec, 12), 11025);
  EXPECT_EQ(At<LONG>(rec, 16), 2);
  // 16 bits on two channels: 2 x 2 = 4 bytes per frame.
  EXPECT_EQ(At<LONG>(rec, 20), 4);
  EXPECT_EQ(At<LONG>(rec, 24), 2);
  EXPECT_EQ(At<double>(rec, 28), 0.0);
  EXPECT_EQ(At<double>(rec, 36), 10.0);
  EXPECT_EQ(At<double>(rec, 44), 10.0);
  // Restoring the record and saving it again has to give identical bytes, so no field is lost or
  // changed on the way. The file is closed before it is read back.
  ACQBLOCK b = Restore(5001, rec);
  testutil::TempDir dir;
  HFILE f = _lcreat((dir.path() + "/again.bin").c_str(), 0);
  plugin_->SaveParameters(nullptr, 5001, b, f);
  _lclose(f);
  EXPECT_EQ(FileBytes(dir.path() + "/again.bin"), std::vector<uint8_t>(rec.begin(), rec.end()));
  plugin_->DestroyBlock(nullptr, 5001, b);
  EXPECT_EQ(diagram_->DescribeParameters(out).size(), 8u);
}

}  // namespace
