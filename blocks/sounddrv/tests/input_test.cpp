// The sound input block: WAV fixtures through the simulated device into
// packets value by value, integer mode, the buffer ring, records, named
// parameters and run cycles that leave nothing behind.
#include "soundfixture.h"

#include <cmath>

namespace {

// The numbers describe the file. The test sets the block to them and also uses them to find each
// sample in the file's bytes, so they have to agree with the file.
struct FixtureCase {
  const char* file;
  int bits, channels, rate;
};

class Fixtures : public SoundDrv, public ::testing::WithParamInterface<FixtureCase> {};

// Every value against minimum + (raw - raw low) x range / 2^bits, computed
// here in double from the file's own bytes; raw low is -32768 for 16 bit
// and 0 for unsigned 8-bit samples.
TEST_P(Fixtures, CaptureTheFileValueByValue) {
  const FixtureCase& c = GetParam();
  CaptureFile(SoundFixture(c.file));
  int in = Add(5000, "in");
  int sink = diagram_->AddSink("sink");
  std::string error;
  ASSERT_TRUE(diagram_->Connect(in, 0, sink, 0, &error));
  Set(in, "PKRESOLUTION", std::to_string(c.bits));
  Set(in, "PKNROFCHANNELS", std::to_string(c.channels));
  Set(in, "PKFREQUENCE", std::to_string(c.rate));
  // Packets of 64 split the 256 frames into four, so the start times and the seams between packets
  // are tested along with the values.
  Set(in, "PKPACKETSIZE", "64");
  Set(in, "PKMAXVALUE", "6");
  Set(in, "PKMINVALUE", "-2");
  hostsim::RunResult r = diagram_->Run(6);
  EXPECT_TRUE(r.violations.empty());
  ASSERT_EQ(r.blocks[0].initSim, 0);
  // Four of the six cycles deliver a packet. The last two find the recording used up, which counts
  // as no data and not as an error.
  EXPECT_EQ(r.blocks[0].simulation, (std::map<LONG_PTR, long>{{0, 4}, {ACQR_NODATA, 2}}));
  const hostsim::SinkResult& s = diagram_->Sinks()[0];
  ASSERT_EQ(s.packets, 4);
  ASSERT_EQ(s.channels, c.channels);
  ASSERT_EQ(s.valuesPerChannel, 256);
  EXPECT_DOUBLE_EQ(s.xDelta, 1.0 / c.rate);
  EXPECT_EQ(s.xUnit, 1);
  EXPECT_EQ(s.yUnit, 0);
  EXPECT_DOUBLE_EQ(s.yOffset, -2.0);
  EXPECT_DOUBLE_EQ(s.yRange, 8.0);
  // Time runs on across packets: at 11025 Hz packet 2 starts at 128 / 11025, about 0.0116 s.
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(s.xStarts[k], k * 64.0 / c.rate, 1e-12) << k;

  std::vector<uint8_t> raw = FileBytes(SoundFixture(c.file));
  const size_t bytesPerSample = c.bits / 8;
  const double rawLow = c.bits == 16 ? -32768.0 : 0.0;
  for (size_t frame = 0; frame < 256; ++frame) {
    for (int ch = 0; ch < c.channels; ++ch) {
      // A plain PCM WAV file has 44 bytes of header before the samples. The channels alternate
      // within a frame: in 16-bit stereo, channel 1 of frame 3 lies at 44 + (3 x 2 + 1) x 2 = 58.
      const uint8_t* p = raw.data() + 44 + (frame * c.channels + ch) * bytesPerSample;
      // The low byte comes first, and the cast to int16_t restores the sign: the bytes 0x00 0x80
      // become -32768. 8-bit samples are taken as they are, from 0 to 255.
      double sample = c.bits == 16 ? static_cast<int16_t>(p[0] | p[1] << 8) : p[0];
      // The middle of both formats lands on the same value: for a 16-bit 0, -2 + 32768 x 8 / 65536
      // = 2, and for an 8-bit 128, -2 + 128 x 8 / 256 = 2.
      double expected = -2.0 + (sample - rawLow) * 8.0 / std::ldexp(1.0, c.bits);
      ASSERT_NEAR(s.values[ch][frame], expected, 1e-6) << c.file << " frame " << frame << " channel " << ch;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Wav, Fixtures,
                         ::testing::Values(FixtureCase{"mono16.wav", 16, 1, 11025},
                                           FixtureCase{"stereo16.wav", 16, 2, 22050},
                                           FixtureCase{"mono8.wav", 8, 1, 11025},
                                           FixtureCase{"stereo8.wav", 8, 2, 8000}));

// Defaults: 16 bit, one channel, 11025 Hz, packets of 128, -5 to 5.
TEST_F(SoundDrv, DefaultScalingOfTheExtremeSamples) {
  testutil::TempDir dir;
  // 256 bytes are 128 samples of 16 bits, exactly one default packet. A shorter file would not
  // fill the packet.
  std::vector<uint8_t> bytes(256, 0);
  const uint8_t extremes[] = {0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F};  // -32768, 0, 32767
  std::memcpy(bytes.data(), extremes, sizeof extremes);
  // The derived fields have to fit the others: one channel of 16 bits gives 2 bytes per frame, and
  // 11025 x 2 gives 22050 bytes per second.
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
  ASSERT_TRUE(devsim::WriteWav(dir.path() + "/extremes.wav", f, bytes, nullptr));
  CaptureFile(dir.path() + "/extremes.wav");
  int in = Add(5000, "in");
  int sink = diagram_->AddSink("sink");
  std::string error;
  ASSERT_TRUE(diagram_->Connect(in, 0, sink, 0, &error));
  diagram_->Run(2);
  const hostsim::SinkResult& s = diagram_->Sinks()[0];
  ASSERT_EQ(s.packets, 1);
  ASSERT_EQ(s.valuesPerChannel, 128);
  EXPECT_EQ(s.values[0][0], -5.0f);
  EXPECT_EQ(s.values[0][1], 0.0f);
  // The highest sample stays one step below the maximum because the divisor is 2^16: -5 + 65535 x
  // 10 / 65536 = 4.99984741, which as a float is 4.9998474.
  EXPECT_EQ(s.values[0][2], 4.9998474f);
  EXPECT_DOUBLE_EQ(s.xDelta, 1.0 / 11025);
}

TEST_F(SoundDrv, IntegerModeHandsOnTheRawSamplesWithTheirScaling) {
  CaptureFile(SoundFixture("mono16.wav"));
  int in = Add(5000, "in");
  int sink = diagram_->AddSink("sink");
  std::string error;
  ASSERT_TRUE(diagram_->Connect(in, 0, sink, 0, &error));
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setChecked(1026, false);
    s.ok();
  });
  ASSERT_TRUE(diagram_->EditBlock(in));
  // The run is driven by hand because the packet itself has to be looked at, its header as well as
  // its raw samples.
  ASSERT_EQ(InitSim(in, 5000), 0);
  ASSERT_EQ(Starten(in, 5000), 0);
  Cell c = Cycle(in, 5000);
  ASSERT_EQ(c.result, 0);
  ASSERT_NE(c.output, nullptr);
  auto* p = static_cast<const TAcqPacket*>(GlobalLock(c.output));
  EXPECT_EQ(p->header.nValues, 128);
  EXPECT_EQ(p->header.nValueKind, 1);
  // In this mode the header describes raw units: 65536 steps starting at -32768. dRawFactor
  // carries the step size for turning them into real values, 10 / 65536 for the range of -5 to 5.
  EXPECT_EQ(p->header.dYRange, 65536.0);
  EXPECT_EQ(p->header.dYOffset, -32768.0);
  EXPECT_EQ(p->header.dRawFactor, 10.0 / 65536.0);
  EXPECT_EQ(p->header.nRawOffset, 0);
  std::vector<uint8_t> raw = FileBytes(SoundFixture("mono16.wav"));
  // 128 samples of 2 bytes are the 256 bytes compared, taken from behind the 44-byte header of the
  // file.
  EXPECT_EQ(std::memcmp(p->afValues, raw.data() + 44, 256), 0) << "the samples as they came";
  GlobalUnlock(c.output);
  // In a run driven by hand the output packet belongs to the test, which has to free it after
  // unlocking.
  Free(c.output);
  EXPECT_EQ(Stoppen(in, 5000), 1);
}

// One buffer holds one packet, so the ring has size / packet size buffers, rounded down and at
// least two: 65536 / 128 = 512, 1000 / 128 = 7, and 100 / 128 = 0 is raised to 2. With the flag at
// 0 the size is ignored and two are used.
TEST_F(SoundDrv, ExtendedBufferSetsTheRingSize) {
  int in = Add(5000, "in");
  int sink = diagram_->AddSink("sink");
  std::string error;
  ASSERT_TRUE(diagram_->Connect(in, 0, sink, 0, &error));
  // In manual mode the device fills nothing by itself, so the queue can be counted without racing
  // against the capture.
  Device().SetManual(true);
  struct Case {
    const char* flag;
    const char* size;
    size_t buffers;
  } cases[] = {{"0", "65536", 2}, {"1", "65536", 512}, {"1", "1000", 7}, {"1", "100", 2}};
  for (const Case& k : cases) {
    Set(in, "PKEXTBUFFER", k.flag);
    Set(in, "PKEXTBUFFERSIZE", k.size);
    ASSERT_EQ(InitSim(in, 5000), 0);
    // Counted before any Starten: InitSim alone already queues the whole ring, and Stoppen has to
    // take it back before the next case.
    EXPECT_EQ(Device().QueuedBuffers(), k.buffers) << k.flag << " " << k.size;
    EXPECT_EQ(Stoppen(in, 5000), 1);
    EXPECT_EQ(Device().QueuedBuffers(), 0u);
  }
}

TEST_F(SoundDrv, PollsOnlyFullBuffersAndReQueuesThem) {
  int in = Add(5000, "in");
  int sink = diagram_->AddSink("sink");
  std::string error;
  ASSERT_TRUE(diagram_->Connect(in, 0, sink, 0, &error));
  Device().SetManual(true);
  ASSERT_EQ(InitSim(in, 5000), 0);
  ASSERT_EQ(Starten(in, 5000), 0);
  EXPECT_EQ(Cycle(in, 5000).result, ACQR_NODATA) << "nothing captured yet";
  // Fills exactly one of the two queued buffers, so the next cycle has one packet to fetch and the
  // one after it none.
  EXPECT_EQ(Device().CaptureSteps(1), 1u);
  Cell c = Cycle(in, 5000);
  EXPECT_EQ(c.result, 0);
  Free(c.output);
  EXPECT_EQ(Device().QueuedBuffers(), 2u) << "the buffer went back into the ring";
  EXPECT_EQ(Cycle(in, 5000).result, ACQR_NODATA);
  EXPECT_EQ(Stoppen(in, 5000), 1);
}

class NoPackets : public SoundDrv {
 protected:
  // Makes the host's packet allocation fail, so that a full buffer finds no packet to go into.
  hostsim::HostSettings Settings() override {
    hostsim::HostSettings s;
    s.failAllocationAt = 0;
    return s;
  }
};

TEST_F(NoPackets, AFullBufferWaitsWhenTheHostHasNoPacket) {
  int in = Add(5000, "in");
  int sink = diagram_->AddSink("sink");
  std::string error;
  ASSERT_TRUE(diagram_->Connect(in, 0, sink, 0, &error));
  hostsim::RunResult r = diagram_->Run(3);
  // A missing packet counts as no data and not as an error, so the diagram keeps running.
  EXPECT_EQ(r.blocks[0].simulation, (std::map<LONG_PTR, long>{{ACQR_NODATA, 3}}));
  EXPECT_TRUE(r.violations.empty());
}

TEST_F(SoundDrv, StartStopRestartLeavesNoBufferBehind) {
  devsim::CaptureSource sine;
  // A sine does not run out as a file does, so every one of the three runs can deliver five full
  // packets.
  sine.kind = devsim::CaptureSource::Kind::Sine;
  ASSERT_TRUE(Device().SetCapture(sine, nullptr));
  int in = Add(5000, "in");
  int out = Add(5001, "out");
  std::string error;
  ASSERT_TRUE(diagram_->Connect(in, 0, out, 0, &error));
  Set(in, "PKEXTBUFFER", "1");
  // 1024 / 128 gives a ring of eight buffers, so each run has more to give back than the usual
  // two.
  Set(in, "PKEXTBUFFERSIZE", "1024");
  for (int run = 0; run < 3; ++run) {
    hostsim::RunResult r = diagram_->Run(5);
    EXPECT_EQ(r.blocks[0].initSim, 0);
    EXPECT_EQ(r.blocks[1].initSim, 1);
    EXPECT_TRUE(r.violations.empty());
    EXPECT_EQ(winplat::OpenWaveHandles(), 0u) << run;
    EXPECT_EQ(Device().QueuedBuffers(), 0u) << run;
    // Five packets of 128 samples at 2 bytes each. The figure is the same after each run, so the
    // played bytes start afresh with every run and do not add up.
    EXPECT_EQ(Device().Played().size(), 5u * 128 * 2) << run;
  }
  // A run the host never stops: destroying the blocks gives everything back.
  ASSERT_EQ(InitSim(in, 5000), 0);
  ASSERT_EQ(InitSim(out, 5001), 1);
  ASSERT_EQ(Starten(in, 5000), 0);
  // Destroys the blocks while their run is still open and buffers are queued, so the blocks
  // themselves must close their wave handles.
  diagram_.reset();
  EXPECT_EQ(winplat::OpenWaveHandles(), 0u);
}

TEST_F(SoundDrv, RecordOfVersion102AndOlderRecords) {
  int in = Add(5000, "in");
  Set(in, "PKRESOLUTION", "8");
  Set(in, "PKNROFCHANNELS", "2");
  Set(in, "PKFREQUENCE", "22050");
  Set(in, "PKPACKETSIZE", "256");
  Set(in, "PKEXTBUFFER", "1");
  Set(in, "PKEXTBUFFERSIZE", "4096");
  Set(in, "PKDEVICE", "0");
  std::vector<unsigned char> rec = SaveRecord(in, 5000);
  // The record is checked byte by byte because diagrams saved earlier depend on this layout. A
  // field that moves or changes its size makes them unreadable.
  ASSERT_EQ(rec.size(), 64u);
  EXPECT_EQ(At<DWORD>(rec, 0), 58u);
  EXPECT_EQ(At<DWORD>(rec, 4), 102u);
  EXPECT_EQ(At<WORD>(rec, 8), 0);
  EXPECT_EQ(At<SHORT>(rec, 10), 8);
  EXPECT_EQ(At<LONG>(rec, 12), 22050);
  EXPECT_EQ(At<LONG>(rec, 16), 2);
  // 8 bits on two channels are 1 x 2 = 2 bytes. The value was never set directly, so it must have
  // been worked out again after the two sets.
  EXPECT_EQ(At<LONG>(rec, 20), 2) << "bytes per frame follow resolution and channels";
  EXPECT_EQ(At<LONG>(rec, 24), 1);
  EXPECT_EQ(At<double>(rec, 28), -5.0);
  EXPECT_EQ(At<double>(rec, 36), 5.0);
  EXPECT_EQ(At<double>(rec, 44), 10.0);
  EXPECT_EQ(At<LONG>(rec, 52), 256);
  EXPECT_EQ(At<SHORT>(rec, 56), 1);
  EXPECT_EQ(At<LONG>(rec, 58), 4096);
  EXPECT_EQ(At<SHORT>(rec, 62), 0);

  std::vector<unsigned char> integer = rec;
  // Offset 62 is the integer mode flag, the last field of the record. Patching it in a saved
  // record gives a block in integer mode without the dialog.
  integer[62] = 1;
  ACQBLOCK b = Restore(5000, integer);
  ASSERT_NE(b, 0);
  EXPECT_EQ(plugin_->GetInfo(nullptr, 5000, 11, b, 0, 0), 1);
  // A restored block is not part of the diagram, so the test has to destroy it.
  plugin_->DestroyBlock(nullptr, 5000, b);
  // Version 101 has no integer mode: whatever follows is not read.
  std::vector<unsigned char> old = integer;
  // Changes the low byte of the version at offset 4 from 102 to 101. The flag at offset 62 is
  // still 1, so the 0 below proves that the version decides whether it is read.
  old[4] = 101;
  b = Restore(5000, old);
  EXPECT_EQ(plugin_->GetInfo(nullptr, 5000, 11, b, 0, 0), 0);
  plugin_->DestroyBlock(nullptr, 5000, b);
}

TEST_F(SoundDrv, NamedParametersAndTheirChecks) {
  int in = Add(5000, "in");
  std::vector<TAcqParamDesc> d = diagram_->DescribeParameters(in);
  std::vector<std::pair<std::string, WORD>> got;
  for (const auto& p : d) got.emplace_back(p.szName, WORD{p.nType});
  // Names, types and order are all pinned. Code 16 marks the two range limits, which are doubles,
  // and 32 the whole-number parameters.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, WORD>>{{"PKFREQUENCE", 32},
                                                            {"PKRESOLUTION", 32},
                                                            {"PKDEVICE", 32},
                                                            {"PKNROFCHANNELS", 32},
                                                            {"PKMINVALUE", 16},
                                                            {"PKMAXVALUE", 16},
                                                            {"PKEXTBUFFER", 32},
                                                            {"PKEXTBUFFERSIZE", 32},
                                                            {"PKPACKETSIZE", 32}}));
  // Each limit is checked against the other one as it stands at that moment: 6 lies above the
  // maximum of 5, and a maximum of -5 would equal the minimum. Moving both limits therefore has to
  // go through a valid range at each step.
  Set(in, "PKMINVALUE", "6");
  EXPECT_EQ(Get(in, "PKMINVALUE"), "-5") << "above the maximum: refused";
  Set(in, "PKMAXVALUE", "-5");
  EXPECT_EQ(Get(in, "PKMAXVALUE"), "5") << "no range left: refused";
  Set(in, "PKPACKETSIZE", "0");
  EXPECT_EQ(Get(in, "PKPACKETSIZE"), "128");
  Set(in, "PKMINVALUE", "1");
  // 5 - 1 = 4: an accepted set also renews the range stored in the record.
  EXPECT_EQ(At<double>(SaveRecord(in, 5000), 44), 4.0) << "the range follows";
  // Names are compared exactly: a get in lower case leaves the value alone.
  double seen = 77.0;
  // The request is built by hand to send a name in the wrong case. The value record carries the
  // name and the address the answer is written to.
  HGLOBAL getRequest = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqRemoteRequest));
  HGLOBAL valueRecord = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqParamValue));
  auto* v = static_cast<TAcqParamValue*>(GlobalLock(valueRecord));
  std::strcpy(v->szName, "pkminvalue");
  v->pValue = &seen;
  GlobalUnlock(valueRecord);
  plugin_->RemoteControl(Host(in), Handle(in), valueRecord, eACQPARAMGET, getRequest);
  // 77 was put there beforehand and is no value of the block, so finding it again shows that
  // nothing was written.
  EXPECT_EQ(seen, 77.0);
  v = static_cast<TAcqParamValue*>(GlobalLock(valueRecord));
  std::strcpy(v->szName, "PKMINVALUE");
  GlobalUnlock(valueRecord);
  plugin_->RemoteControl(Host(in), Handle(in), valueRecord, eACQPARAMGET, getRequest);
  // The same request with the exact name delivers the minimum of 1 set above, which shows that
  // only the spelling stood in the way.
  EXPECT_EQ(seen, 1.0);
  GlobalFree(valueRecord);
  GlobalFree(getRequest);

  // Codes 20 and 40: one command with its three parameters.
  HGLOBAL request = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqRemoteRequest));
  HGLOBAL desc = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 200);
  auto* r = static_cast<TAcqRemoteRequest*>(GlobalLock(request));
  // The caller provides the memory for the description, zeroed and larger than needed; the block
  // fills it in and reports the number of commands in the request.
  r->hCommandDescs = desc;
  GlobalUnlock(request);
  plugin_->RemoteControl(Host(in), Handle(in), nullptr, eACQPARAMCLEAR, request);
  plugin_->RemoteControl(Host(in), Handle(in), nullptr, eACQCMDDESCRIBE, request);
  r = static_cast<TAcqRemoteRequest*>(GlobalLock(request));
  EXPECT_EQ(r->nCommands, 1u);
  GlobalUnlock(request);
  auto* b = static_cast<const unsigned char*>(GlobalLock(desc));
  // Copied out, so that the checks can run after the memory is unlocked.
  std::vector<unsigned char> bytes(b, b + 200);
  GlobalUnlock(desc);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[0]), "PKDUMMYCMD");
  // The parameter count at 33 is followed by entries of 19 bytes from offset 35: 17 for the name
  // and 2 for the type. They start at 35, 54 and 73, and the last ends at 92.
  EXPECT_EQ(At<WORD>(bytes, 33), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[35]), "FileName");
  EXPECT_EQ(At<WORD>(bytes, 35 + 17), 48);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[54]), "Double");
  EXPECT_EQ(At<WORD>(bytes, 54 + 17), 16);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[73]), "Long");
  EXPECT_EQ(At<WORD>(bytes, 73 + 17), 32);
  GlobalFree(desc);
  GlobalFree(request);
}

}  // namespace
