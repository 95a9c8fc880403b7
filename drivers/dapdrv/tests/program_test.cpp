// The board program the driver writes for a diagram, byte for byte, and
// the checks that refuse a diagram before anything starts.
#include <functional>

#include "records.h"
#include "runfixture.h"

using namespace daprun;
using namespace dap;

namespace {

// Wraps a plain board number as a parameter value: the unit says 16-bit integer, the
// floating-point field stays 0 and the number goes into the last field. Int(100) therefore appears
// in a program as 100, unscaled. Values in volts or hertz use the middle field instead, as the
// generator entry below does.
TDapValueUnit Int(int32_t v) { return TDapValueUnit{eDapUnitInt16, 0, v}; }

// Text that every full program here begins with. The tests wrap it in std::string before
// appending, because two C strings cannot be joined with +.
const char* const kOptions = kDapOptions;

}  // namespace

TEST_F(DapRun, WorkedExampleProgramByteForByte) {
  hostsim::Diagram& d = Make("", 256);
  // Five host links first, so that the average's output is connection 7.
  for (int i = 0; i < 5; ++i)
    Connect(d.AddSource("s" + std::to_string(i), hostsim::SourceSpec{}), 0, d.AddSink("k" + std::to_string(i)), 0);
  // Connections are numbered from 1 in the order of the Connect calls. The five host links take 1
  // to 5, the link from adc to avg is 6 and the one from avg to out is 7. Only P7 is declared: the
  // average reads the input list as IP(0,1,2,3), so connection 6 needs no pipe. Adding or moving a
  // Connect call changes the expected names.
  int adc = d.AddBlock(5002, "adc");
  int avg = d.AddBlock(5006, "avg");
  int out = d.AddSink("out");
  Connect(adc, 0, avg, 0);
  Connect(avg, 0, out, 0);
  // A list entry holds the channel number above its two low bits. The first entry is 0, for
  // channel 0; the second is (3 << 2) | 3 = 15 and extends the list from there to channel 3. Two
  // entries thus give four channels, S0 to S3, and nChannels has to say 4 as well, since a count
  // that differs from the list is refused.
  Edit<TDapADChannelPars>(adc, [](TDapADChannelPars& a) {
    a.nGainId = 130;
    a.nChannels = 4;
    a.nInputTypeId = 123;
    a.awChanList[0] = 0;
    a.awChanList[1] = (3 << 2) | 3;  // up to channel 3, the last entry
  });
  Edit<TDapAveragePars>(avg, [](TDapAveragePars& a) {
    a.nAverageModeId = 180;
    a.nCount = 8;
  });
  hostsim::RunResult r = d.Begin();
  EXPECT_EQ(r.globalStarten, 1);
  // TIME is the step between two entries of the input list, in microseconds. Each channel is
  // sampled every 1000, so four entries give 1000 / 4 = 250.00.
  EXPECT_EQ(Program(), std::string(kOptions) +
                           "PIPE P7\r\n"
                           "IDEF IN 4\r\n"
                           "  SET IP0 S0 1\r\n"
                           "  SET IP1 S1 1\r\n"
                           "  SET IP2 S2 1\r\n"
                           "  SET IP3 S3 1\r\n"
                           "  TIME 250.00\r\n"
                           "END\r\n"
                           "PDEF PRO\r\n"
                           "  AVERAGE (IP(0,1,2,3), 8, $BINOUT)\r\n"
                           "END\r\n");
  // The comparison above ends with the END of the processing section, so the two commands that
  // follow the program are checked on the raw command list. The size is asserted first because the
  // index size() - 2 would wrap around on a shorter list.
  const std::vector<std::string> all = board_->Commands();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], "OPTION ERRORQ=ON");
  EXPECT_EQ(all.back(), "START");
  // The packet the host gets: 256 values of four channels averaged by 8.
  board_->PushBinOut(std::vector<int16_t>(128, 16384).data(), 256);
  // The pushed block is 128 values of 16 bits, which makes its 256 bytes. The count follows from
  // the averaging: 256 * 4 = 1024 samples divided by 8 leave 128.
  d.Cycle(r);
  d.End(r);
  // Index 5 is the sink "out", because the sinks k0 to k4 were added before it. A raw value of
  // 16384 arrives there as 2.5, which is 16384 / 32768 of a full scale of 5.
  const hostsim::SinkResult& s = d.Sinks()[5];
  EXPECT_EQ(s.packets, 1);
  EXPECT_EQ(s.valuesPerChannel, 128);
  EXPECT_DOUBLE_EQ(s.xDelta, 0.008);  // a sample of each channel every millisecond, averaged by 8
  ASSERT_EQ(s.values.size(), 1u);
  EXPECT_EQ(s.values[0][0], 2.5f);
}

// One block between host sources (connections 1..inputs) and host sinks
// (the connections after them): the program after its options.
struct OneBlock {
  const char* name;
  LONG type;
  int inputs, outputs;
  // Changes the block's parameter record before the start. It is null where the record is to keep
  // its defaults, so the caller must test it first: calling an empty std::function throws.
  std::function<void(void*)> edit;
  // Expected text without the options. Pipe names follow the connection numbers, so with two
  // inputs and one output the inputs are P1 and P2 and the output is P3.
  const char* program;
};

// Turns an editor for one record type into one that takes a void pointer, so that entries for
// different records fit in one table. T must be named at the call, since it cannot be deduced from
// a lambda. It must also be the record that belongs to the entry's block type, because the cast
// checks nothing. The editor is captured by value and so outlives the call.
template <class T>
std::function<void(void*)> With(std::function<void(T&)> f) {
  return [f](void* r) { f(*static_cast<T*>(r)); };
}

// Host data enters through $BININ and leaves through $BINOUT. Some commands write to $BINOUT
// themselves, and their output pipe is still declared; others fill the pipe and a COPY, or a MERGE
// for a LONG pipe, passes it on. Several numbers derive from the packet size of 256: the maximum
// searches 0 to 255, and the spectrum gets 8 because 2^8 = 256. A filter reduction of 4 becomes
// "1,3", one value taken and three skipped. The counter needs two input entries, hence TIME 1000 /
// 2 = 500.00.
const OneBlock kOneBlock[] = {
    {"average of values writes to the host itself", 5006, 1, 1,
     With<TDapAveragePars>([](auto& a) { a.nAverageModeId = 180, a.nCount = 8; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  AVERAGE (P1, 8, $BINOUT)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"},
    {"block average", 5006, 1, 1, With<TDapAveragePars>([](auto& a) { a.nAverageModeId = 181, a.nCount = 8; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  BAVERAGE (P1, 256, 8, P2)\r\n  SEPARATE ($BININ,P1)\r\n  COPY(P2, $BINOUT)\r\nEND\r\n"},
    {"running average with phase correction", 5006, 1, 1,
     With<TDapAveragePars>([](auto& a) { a.nAverageModeId = 182, a.nCount = 4, a.wFlags = 1; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  RAVERAGE (P1, 4, P2, 0)\r\n  SEPARATE ($BININ,P1)\r\n  COPY(P2, $BINOUT)\r\nEND\r\n"},
    {"decibel", 5010, 1, 1,
     With<TDapDecibelPars>([](auto& p) { p.nDecibelFactor = 20, p.vuZeroDb = TDapValueUnit{eDapUnitInt32, 0, 100000}; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  DECIBEL (P1, 100000, 20, P2)\r\n  SEPARATE ($BININ,P1)\r\n  COPY(P2, $BINOUT)\r\nEND\r\n"},
    {"skip", 5011, 1, 1, With<TDapSkipPars>([](auto& p) { p.nBeginSkip = 0, p.nTake = 1, p.nSkip = 3; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  SKIP (P1, 0, 1, 3, P2)\r\n  SEPARATE ($BININ,P1)\r\n  COPY(P2, $BINOUT)\r\nEND\r\n"},
    {"bit extraction", 5012, 1, 1, With<TDapExtractPars>([](auto& p) { p.nBit = 3; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  EXTRACT (P1, 3, $BINOUT)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"},
    {"absolute value", 5020, 1, 1, With<TDapMathPars>([](auto& p) { p.nFunctionId = 360; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  ABS (P1, P2)\r\n  SEPARATE ($BININ,P1)\r\n  COPY(P2, $BINOUT)\r\nEND\r\n"},
    {"variance in 32 bits", 5021, 1, 1, With<TDapStatPars>([](auto& p) { p.nFunctionId = 370; }),
     "PIPE P1\r\nPIPE P2 LONG\r\nPDEF PRO\r\n  VARIANCE (P1, 256, P2)\r\n  SEPARATE ($BININ,P1)\r\n  MERGE(P2, $BINOUT)\r\nEND\r\n"},
    {"highest value", 5021, 1, 1, With<TDapStatPars>([](auto& p) { p.nFunctionId = 372; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  HIGH (P1, 256, $BINOUT)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"},
    {"range", 5029, 1, 1,
     With<TDapRangePars>([](auto& p) { p.nRangeModeId = 141, p.vuLow = Int(100), p.vuHigh = Int(200); }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  RANGE (P1, OUTSIDE, 100, 200, P2)\r\n  SEPARATE ($BININ,P1)\r\n  COPY(P2, $BINOUT)\r\nEND\r\n"},
    {"FIR filter of the default coefficients", 5030, 1, 1, nullptr,
     "PIPE P1\r\nPIPE P2\r\nVECTOR FIR0=(698,0,-8858,16384,-8858,0,698)\r\nPDEF PRO\r\n"
     "  FIRFILTER (P1,FIR0,7,1,0,0,$BINOUT)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"},
    {"FIR low pass", 5030, 1, 1, With<TDapFilterPars>([](auto& p) { p.nFilterTypeId = 400, p.nReduction = 4; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  FIRLOWPASS (P1, 4, $BINOUT)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"},
    {"FIR filter with reduction", 5030, 1, 1, With<TDapFilterPars>([](auto& p) { p.nFilterTypeId = 402, p.nReduction = 4; }),
     "PIPE P1\r\nPIPE P2\r\nVECTOR FIR0=(698,0,-8858,16384,-8858,0,698)\r\nPDEF PRO\r\n"
     "  FIRFILTER (P1,FIR0,7,1,0,0,$BINOUT,1,3)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"},
    {"thermocouple K with a constant cold junction", 5019, 1, 1,
     With<TDapThermoPars>([](auto& p) { p.wFlags = 0, p.nElementIdx = 2, p.nColdTemp = 250, p.nADGain = 1; }),
     "PIPE P1\r\nPIPE P2\r\nVAR V0O\r\nVAR V0C=250\r\nPDEF PRO\r\n  THERMO (P1, 2, 31235, 2047, V0O, P2, V0C)\r\n"
     "  SEPARATE ($BININ,P1)\r\n  COPY(P2, $BINOUT)\r\nEND\r\n"},
    {"pulse width", 5040, 1, 1,
     With<TDapPWMPars>([](auto& p) { p.vuLow = Int(100), p.vuHigh = Int(200), p.nPulseLen = 10, p.nBit = 2, p.wFlags = 0; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  PWM (P1, 100, 200, 10, 0, 2, P2)\r\n  SEPARATE ($BININ,P1)\r\n  COPY(P2, $BINOUT)\r\nEND\r\n"},
    {"controller with a setpoint input", 5014, 2, 1,
     With<TDapPIDPars>([](auto& p) { p.wFlags = 0, p.vuP = Int(5), p.vuI = Int(6), p.vuD = Int(7); }),
     "PIPE P1\r\nPIPE P2\r\nPIPE P3\r\nVAR V0=0\r\nPDEF PRO\r\n PVALUE (P2, V0)\r\n"
     "  PID (P1, V0, 5, 1000, 6, 1000, 7, 1000, P3)\r\n  SEPARATEF ($BININ,P1,P2)\r\n  COPY(P3, $BINOUT)\r\nEND\r\n"},
    {"generator without inputs", 5000, 0, 1,
     With<TDapWaveformPars>([](auto& p) {
       // The amplitude is scaled from volts to board units: 5.0 comes out as 32767, the largest
       // value 16 bits can hold.
       p.nWaveform = 1, p.vuAmplitude = TDapValueUnit{eDapUnitVoltDA, 5.0, 0};
       // The frequency is written as a period in samples: at 1000 samples per second, 100 Hz gives
       // 1000 / 100 = 10.
       p.vuFrequency = TDapValueUnit{eDapUnitHertz, 100.0, 0};
     }),
     "PIPE P1\r\nPDEF PRO\r\n  WAVEFORM (1, 32767, 10, P1)\r\n  COPY(P1, $BINOUT)\r\nEND\r\n"},
    {"noise", 5000, 0, 1, With<TDapWaveformPars>([](auto& p) { p.nWaveform = 5; }),
     "PIPE P1\r\nPDEF PRO\r\n  RANDOM (0, 0, P1)\r\n  COPY(P1, $BINOUT)\r\nEND\r\n"},
    {"transfer function of four inputs", 5031, 4, 2,
     With<TDapTransferPars>([](auto& p) { p.nSourceId = 435, p.nScaling = 1, p.nLimit1 = 10, p.nLimit2 = 20; }),
     "PIPE P1\r\nPIPE P2\r\nPIPE P3\r\nPIPE P4\r\nPIPE P5\r\nPIPE P6\r\nPDEF PRO\r\n"
     "  TFUNCTION1 (P1, P2, P3, P4, 1, P5, P6, 10, 20)\r\n  SEPARATEF ($BININ,P1,P2,P3,P4)\r\n  MERGEF (P5,P6, $BINOUT)\r\nEND\r\n"},
    {"maximum of the whole packet", 5038, 1, 1, With<TDapFindMaxPars>([](auto& p) { p.nRegionModeId = 142; }),
     "PIPE P1\r\nPIPE P2\r\nPDEF PRO\r\n  FINDMAX (P1, 256, INSIDE, 0, 255, $BINOUT)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"},
    {"power spectrum in 32 bits", 5005, 1, 1,
     With<TDapFFTPars>([](auto& p) { p.nFFTMode = 4, p.nWindowId = 171, p.wFlags = 0; }),
     "PIPE P1\r\nPIPE P2 LONG\r\nPDEF PRO\r\n  FFT (4, 8, 1, P1, P2)\r\n  SEPARATE ($BININ,P1)\r\n  MERGE(P2, $BINOUT)\r\nEND\r\n"},
    {"counter reads its own input entry", 5032, 0, 1,
     With<TDapCounterPars>([](auto& p) { p.nFunctionId = 430, p.nCounter = 0, p.wFlags = 0; }),
     "PIPE P1 LONG\r\nIDEF IN 2\r\n  SET IP0 CTL0\r\n  SET IP1 CT0\r\n  TIME 500.00\r\nEND\r\n"
     "PDEF PRO\r\n  CTCOUNT (IP1, P1)\r\n  MERGE(P1, $BINOUT)\r\nEND\r\n"},
    {"digital input", 5009, 0, 1, nullptr,
     "IDEF IN 1\r\n  SET IP0 B0\r\n  TIME 1000.00\r\nEND\r\nPDEF PRO\r\n  COPY(IP0, $BINOUT)\r\nEND\r\n"},
    {"alarm bit", 5007, 1, 0,
     With<TDapAlarmPars>([](auto& p) { p.nAlarmModeId = 140, p.vuLow = Int(100), p.vuHigh = Int(200), p.nBit = 3, p.nResetMs = 50; }),
     "PIPE P1\r\nPDEF PRO\r\n  ALARM (P1, INSIDE, 100, 200, 3, 50)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"},
    {"direct digital output", 5008, 1, 0, With<TDapDigOutPars>([](auto& p) { p.wFlags = 0, p.nPort = 2; }),
     "PIPE P1\r\nPDEF PRO\r\n  DIGITALOUT (P1, 0)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"},
    {"direct D/A output", 5001, 1, 0, With<TDapDAOutPars>([](auto& p) { p.wFlags = 2; }),
     "PIPE P1\r\nPDEF PRO\r\n  DACOUT (P1, 0)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"},
    {"clocked D/A output", 5001, 1, 0, nullptr,
     "PDEF PRO\r\n  SEPARATE ($BININ,OP0)\r\nEND\r\nODEF OUT 1\r\n  SET OP0 A0\r\n  TIME 1000.00\r\n"
     "  UPDATE CONTINUOUS\r\nEND\r\n"},
    {"32-bit pipe information without waiting", 5037, 1, 1,
     With<TDapPipePars>([](auto& p) { p.wFlags = 1 | 4 | 8 | 16, p.nPipeSize = 4000; }),
     "PIPE P1 MAXSIZE=4000 NOWAIT LONG\r\nPDEF PRO\r\n  SEPARATE ($BININ,P1)\r\n  MERGE(P1, $BINOUT)\r\nEND\r\n"},
    {"pipe information sizes the pipe into it", 5037, 1, 1,
     With<TDapPipePars>([](auto& p) { p.wFlags = 2 | 4 | 8, p.nPipeSize = 1000; }),
     "PIPE P1 MAXSIZE=1000\r\nPDEF PRO\r\n  SEPARATE ($BININ,P1)\r\n  COPY(P1, $BINOUT)\r\nEND\r\n"},
};

// Runs each table entry as a diagram of its own. The trace prints the entry's name with a failure,
// and the board is reset per entry because the whole program is compared, not just a part of it.
// An ASSERT failure, as for an unknown block type, ends the test and leaves the remaining entries
// unrun, while a failed EXPECT lets the loop go on.
TEST_F(DapRun, EveryBlockTypeWritesItsCommandGroup) {
  for (const OneBlock& c : kOneBlock) {
    SCOPED_TRACE(c.name);
    board_->Reset();
    hostsim::Diagram& d = Make("", 256);
    int block = d.AddBlock(c.type, "b");
    ASSERT_GE(block, 0);
    // Inputs are linked before outputs so that they get the lower connection numbers the expected
    // texts rely on. The transfer function, for example, reads P1 to P4 and writes P5 and P6.
    for (int i = 0; i < c.inputs; ++i) Connect(d.AddSource("s" + std::to_string(i), hostsim::SourceSpec{}), 0, block, i);
    for (int j = 0; j < c.outputs; ++j) Connect(block, j, d.AddSink("k" + std::to_string(j)), 0);
    // The record is opened as plain bytes because its type is known only to the table entry. The
    // address of the first byte is the address of the record, and the entry's editor casts it
    // back.
    if (c.edit) Edit<char>(block, [&](char& r) { c.edit(&r); });
    hostsim::RunResult r = d.Begin();
    d.End(r);
    EXPECT_EQ(r.globalStarten, 1);
    // The streamed boxes_[0] is evaluated only when the expectation fails, that is when there is
    // at least one box, so the index is valid on an empty list too.
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    EXPECT_EQ(Program(), std::string(kOptions) + c.program);
    boxes_.clear();
  }
}

TEST_F(DapRun, InterpolationVectorsBreakAfterEveryEighthValue) {
  hostsim::Diagram& d = Make("", 256);
  int block = d.AddBlock(5022, "interp");
  Connect(d.AddSource("s", hostsim::SourceSpec{}), 0, block, 0);
  Connect(block, 0, d.AddSink("k"), 0);
  HLOCAL h = reinterpret_cast<HLOCAL>(d.Handle(block));
  // The points lie behind the fixed part of the record, at kTailOffset, so the memory block has to
  // grow to hold ten of them before Edit writes them. The assertion stops the test if it cannot,
  // since the writes below would then run past the end.
  ASSERT_NE(LocalReAlloc(h, kTailOffset + 10 * sizeof(TDapPoint), LMEM_MOVEABLE | LMEM_ZEROINIT), nullptr);
  Edit<char>(block, [](char& r) {
    auto& p = reinterpret_cast<TDapInterpolPars&>(r);
    p.nPoints = 10;
    p.nUnit = 0;
    TDapPoint* points = InterpolPoints(&r);
    // The x values carry a fraction to show that it is cut off and not rounded: 1.75 is written as
    // 1 and 9.75 as 9. Ten points are enough to pass the break after the eighth value and leave
    // two for the second line; the comma stays in front of the break.
    for (int k = 0; k < 10; ++k) points[k] = TDapPoint{static_cast<float>(k) + 0.75f, static_cast<float>(-2 * k)};
  });
  hostsim::RunResult r = d.Begin();
  d.End(r);
  EXPECT_EQ(Program(), std::string(kOptions) +
                           "PIPE P1\r\nPIPE P2\r\n"
                           "VECTOR X0=(0,1,2,3,4,5,6,7,\r\n8,9)\r\n"
                           "VECTOR Y0=(0,-2,-4,-6,-8,-10,-12,-14,\r\n-16,-18)\r\n"
                           "PDEF PRO\r\n  INTERP (P1, X0, Y0, P2)\r\n  SEPARATE ($BININ,P1)\r\n  COPY(P2, $BINOUT)\r\nEND\r\n");
}

// The links are numbered 1 for s1, 2 for s2, 3 for the trigger and 4 for the output. Connection 3
// touches both blocks, so it could be declared for either; it has to appear once, as T3 and not as
// a pipe. The declarations follow the blocks: P1 and T3 for the limit, then P2 and P4 for the
// wait.
TEST_F(DapRun, TriggerBetweenTwoBlocksIsDeclaredOnce) {
  hostsim::Diagram& d = Make("", 256);
  int limit = d.AddBlock(5003, "limit");
  int wait = d.AddBlock(5004, "wait");
  Connect(d.AddSource("s1", hostsim::SourceSpec{}), 0, limit, 0);
  Connect(d.AddSource("s2", hostsim::SourceSpec{}), 0, wait, 0);
  // Input 0 of the wait block takes the data and input 1 the trigger, which is why T3 is the
  // second argument of WAIT.
  Connect(limit, 0, wait, 1);
  Connect(wait, 0, d.AddSink("k"), 0);
  Edit<TDapLimitPars>(limit, [](TDapLimitPars& l) {
    // Clears the whole record first, so that no default of the block can influence the expected
    // LIMIT line.
    l = TDapLimitPars{};
    l.nLimitMode = 140, l.vuLow = Int(100), l.vuHigh = Int(200);
  });
  Edit<TDapWaitPars>(wait, [](TDapWaitPars& w) { w.lPreTrigger = 10, w.lPostTrigger = 20; });
  hostsim::RunResult r = d.Begin();
  d.End(r);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  EXPECT_EQ(Program(), std::string(kOptions) +
                           "PIPE P1\r\nTRIGGER T3 \r\nPIPE P2\r\nPIPE P4\r\nPDEF PRO\r\n"
                           "  LIMIT   (P1, INSIDE, 100, 200, T3)\r\n"
                           "  WAIT (P2, T3, 10, 20, $BINOUT)\r\n"
                           "  SEPARATEF ($BININ,P1,P2)\r\nEND\r\n");
}

// Diagrams the checks refuse: each offending pin or rate has its message,
// and the board is not started.
TEST_F(DapRun, RefusedDiagramsStartNothing) {
  struct Refused {
    const char* name;
    std::function<void(hostsim::Diagram&)> build;
    // All boxes in the order they must appear, since the lists are compared as a whole: for an
    // unconnected block the output 'A' comes before the input 'E'. The texts are UTF-8. A literal
    // is split after an escape when the next letter is a hex digit, as in "\xb6" "chstens";
    // unsplit, the c would be read as part of the escape.
    std::vector<std::string> messages;
  };
  const Refused cases[] = {
      {"open input and output",
       [this](hostsim::Diagram& d) { d.AddBlock(5006, "avg", "Mittel"); },
       {"Fehlende Verbindungsleitung an 'A' von DAP-Block 'Mittel'!",
        "Fehlende Verbindungsleitung an 'E' von DAP-Block 'Mittel'!"}},
      {"trigger to a host block",
       [this](hostsim::Diagram& d) {
         // The output of a limit block is a trigger, not data, so a link that is otherwise
         // complete is refused because it ends in a host sink.
         int limit = d.AddBlock(5003, "limit", "Grenze");
         Connect(d.AddSource("s", hostsim::SourceSpec{}), 0, limit, 0);
         Connect(limit, 0, d.AddSink("k"), 0);
       },
       {"Eine Triggerverbindung vom DAP-Block 'Grenze' zu einem Basis-Block ist nicht erlaubt !"}},
      {"trigger into a data input",
       [this](hostsim::Diagram& d) {
         // Here the trigger stays on the board but ends in the average's data input. The message
         // names the receiving block, not the one that sends the trigger.
         int limit = d.AddBlock(5003, "limit", "Grenze");
         int avg = d.AddBlock(5006, "avg", "Mittel");
         Connect(d.AddSource("s", hostsim::SourceSpec{}), 0, limit, 0);
         Connect(limit, 0, avg, 0);
         Connect(avg, 0, d.AddSink("k"), 0);
       },
       {"Falsche Triggerleitung an dem DAP-Block 'Mittel' !"}},
      {"sampling rate too low",
       [this](hostsim::Diagram& d) {
         int din = d.AddBlock(5009, "din");
         Connect(din, 0, d.AddSink("k"), 0);
         std::string error;
         // An ASSERT inside this lambda returns from the lambda only. If the parameter were
         // rejected, the loop below would still start the diagram and report further failures.
         ASSERT_TRUE(d.SetParameter(din, "DAPClockRate", "0.001", &error)) << error;
       },
       {"Die Abtastfrequenz mu\xc3\x9f mindestens auf \n10 Hz eingestellt sein !"}},
      {"sampling rate too high",
       [this](hostsim::Diagram& d) {
         int din = d.AddBlock(5009, "din");
         Connect(din, 0, d.AddSink("k"), 0);
         std::string error;
         ASSERT_TRUE(d.SetParameter(din, "DAPClockRate", "1e6", &error)) << error;
       },
       {"Die Abtastfrequenz darf h\xc3\xb6" "chstens auf \n769230 Hz eingestellt sein !"}},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    board_->Reset();
    boxes_.clear();
    hostsim::Diagram& d = Make("", 256);
    c.build(d);
    hostsim::RunResult r = d.Begin();
    d.End(r);
    // A refusal shows in three places: the start result is 0, the boxes match exactly, and neither
    // START nor the opening of the processing section was sent. Other commands to the board are
    // not ruled out here.
    EXPECT_EQ(r.globalStarten, 0);
    EXPECT_EQ(boxes_, c.messages);
    const std::vector<std::string> sent = board_->Commands();
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "START"), sent.end());
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "PDEF PRO"), sent.end());
  }
}

// Diagrams of several blocks: routing blocks and their names.
TEST_F(DapRun, RoutingBlocksNameTheirPipes) {
  struct Several {
    const char* name;
    // Extra settings for this case, handed to Make; empty keeps the defaults.
    const char* ini;
    std::function<void(hostsim::Diagram&)> build;
    const char* program;
  };
  // Shortens the cases below. They capture it by reference, which holds because they are called
  // only within this test.
  auto source = [](hostsim::Diagram& d, const char* name) { return d.AddSource(name, hostsim::SourceSpec{}); };
  const Several cases[] = {
      {"copy to two host blocks", "",
       [&](hostsim::Diagram& d) {
         int copy = d.AddBlock(5013, "copy");
         Connect(source(d, "s"), 0, copy, 0);
         Connect(copy, 0, d.AddSink("k1"), 0);
         Connect(copy, 1, d.AddSink("k2"), 0);
       },
       "PIPE P1\r\nPIPE P2\r\nPIPE P3\r\nPDEF PRO\r\n  COPY (P1, P2, P3)\r\n  SEPARATE ($BININ,P1)\r\n"
       "  MERGEF (P2,P3, $BINOUT)\r\nEND\r\n"},
      {"merged in blocks of whole packets", "FSMerge=1\r\n",
       [&](hostsim::Diagram& d) {
         // The same diagram as the case before, so the difference comes from the setting alone:
         // with FSMerge=1 the two pipes are joined by FSMERGE, which names a block size of 256 for
         // each, instead of MERGEF.
         int copy = d.AddBlock(5013, "copy");
         Connect(source(d, "s"), 0, copy, 0);
         Connect(copy, 0, d.AddSink("k1"), 0);
         Connect(copy, 1, d.AddSink("k2"), 0);
       },
       "PIPE P1\r\nPIPE P2\r\nPIPE P3\r\nPDEF PRO\r\n  COPY (P1, P2, P3)\r\n  SEPARATE ($BININ,P1)\r\n"
       "  FSMERGE(\"NO_HEADER\",P2, 256,P3, 256, $BINOUT)\r\nEND\r\n"},
      {"separate behind an A/D channel list", "",
       [&](hostsim::Diagram& d) {
         // Separating an input list needs no command and no pipes, because each channel already
         // has a pipe of its own. The sinks are fed from IP0 and IP1 directly, and connections 1
         // to 3 never appear in the text.
         int adc = d.AddBlock(5002, "adc");
         int sep = d.AddBlock(5024, "sep");
         Connect(adc, 0, sep, 0);
         Connect(sep, 0, d.AddSink("k1"), 0);
         Connect(sep, 1, d.AddSink("k2"), 0);
         Edit<TDapADChannelPars>(adc, [](TDapADChannelPars& a) {
           a.nChannels = 2;
           // Entry 16 is channel 4. The next one, 20 + 1 = 21, is channel 5 with the low bit that
           // ends the list. Two entries give TIME 1000 / 2 = 500.00.
           a.awChanList[0] = 4 << 2;
           a.awChanList[1] = (5 << 2) | 1;
         });
       },
       "IDEF IN 2\r\n  SET IP0 S4 1\r\n  SET IP1 S5 1\r\n  TIME 500.00\r\nEND\r\nPDEF PRO\r\n"
       "  MERGEF (IP0,IP1, $BINOUT)\r\nEND\r\n"},
      {"separate of a declared pipe", "",
       [&](hostsim::Diagram& d) {
         // The counterpart to the case above: values from the host arrive mixed in one declared
         // pipe, so a real SEPARATE command has to split P1 into P2 and P3.
         int sep = d.AddBlock(5024, "sep");
         Connect(source(d, "s"), 0, sep, 0);
         Connect(sep, 0, d.AddSink("k1"), 0);
         Connect(sep, 1, d.AddSink("k2"), 0);
       },
       "PIPE P1\r\nPIPE P2\r\nPIPE P3\r\nPDEF PRO\r\n  SEPARATE (P1,P2,P3)\r\n  SEPARATE ($BININ,P1)\r\n"
       "  MERGEF (P2,P3, $BINOUT)\r\nEND\r\n"},
      {"merge of two one-channel pipes", "",
       [&](hostsim::Diagram& d) {
         int merge = d.AddBlock(5023, "merge");
         Connect(source(d, "s1"), 0, merge, 0);
         Connect(source(d, "s2"), 0, merge, 1);
         Connect(merge, 0, d.AddSink("k"), 0);
       },
       "PIPE P1\r\nPIPE P2\r\nPIPE P3\r\nPDEF PRO\r\n  MERGE (P1,P2, $BINOUT)\r\n  SEPARATEF ($BININ,P1,P2)\r\nEND\r\n"},
      {"expression over its inputs", "",
       [&](hostsim::Diagram& d) {
         int term = d.AddBlock(5018, "term");
         Connect(source(d, "s1"), 0, term, 0);
         Connect(source(d, "s2"), 0, term, 1);
         Connect(term, 0, d.AddSink("k"), 0);
         // Input names in the expression are replaced by pipe names, and both letters are
         // accepted: E1 becomes P1 and I2 becomes P2. The output pipe is put in front as the
         // target, P3.
         Edit<TDapExpressionPars>(term, [](TDapExpressionPars& e) { strcpy(e.szExpression, "E1*2+I2"); });
       },
       "PIPE P1\r\nPIPE P2\r\nPIPE P3\r\nPDEF PRO\r\n  P3=P1*2+P2\r\n  SEPARATEF ($BININ,P1,P2)\r\n"
       "  COPY(P3, $BINOUT)\r\nEND\r\n"},
      {"free text in the task section", "",
       [&](hostsim::Diagram& d) {
         int free = d.AddBlock(5034, "free");
         Connect(source(d, "s1"), 0, free, 0);
         Connect(source(d, "s2"), 0, free, 1);
         Connect(free, 0, d.AddSink("k"), 0);
         Edit<char>(free, [](char& r) {
           auto& f = reinterpret_cast<TDapFreePars&>(r);
           // In this case the text lands inside the processing section, in front of the transfer
           // commands, and without the indentation of generated lines. A1 stands for the first
           // output and becomes P3.
           f.nSection = 1;
           f.nTextLen = 8;
           // The text is stored without a terminating zero, so nTextLen alone says where it ends.
           // It must match the bytes copied, 8 for "A1=E1+E2".
           memcpy(FreeText(&r), "A1=E1+E2", 8);
         });
       },
       "PIPE P1\r\nPIPE P2\r\nPIPE P3\r\nPDEF PRO\r\nP3=P1+P2\r\n  SEPARATEF ($BININ,P1,P2)\r\n"
       "  COPY(P3, $BINOUT)\r\nEND\r\n"},
  };
  for (const Several& c : cases) {
    SCOPED_TRACE(c.name);
    board_->Reset();
    boxes_.clear();
    hostsim::Diagram& d = Make(c.ini, 256);
    c.build(d);
    hostsim::RunResult r = d.Begin();
    d.End(r);
    EXPECT_EQ(r.globalStarten, 1);
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    EXPECT_EQ(Program(), std::string(kOptions) + c.program);
  }
}

// The diagram is valid and would otherwise produce a program, as the digital input entry shows.
// When the board answers 1 to the query whether it is running, the driver sends nothing more of a
// program and no START, yet reports success, so the run joins the measurement already in progress.
TEST_F(DapRun, BoardRunningAMeasurementGetsNoProgram) {
  hostsim::Diagram& d = Make("", 256);
  Connect(d.AddBlock(5009, "din"), 0, d.AddSink("k"), 0);
  board_->SetAnswer("SDISPLAY RUNNING", "1\r\n");
  hostsim::RunResult r = d.Begin();
  d.End(r);
  EXPECT_EQ(r.globalStarten, 1);
  EXPECT_EQ(Program(), "SDISPLAY RUNNING\r\n");
  const std::vector<std::string> sent = board_->Commands();
  EXPECT_EQ(std::find(sent.begin(), sent.end(), "START"), sent.end());
}

// Records changed in memory beyond what their dialogs allow: the block is
// named with the value, and nothing at all reaches the board.
TEST_F(DapRun, RecordsOutsideTheirRangesSendNothing) {
  struct Refused {
    const char* name;
    std::function<void(hostsim::Diagram&)> build;
    // Exactly one box is expected, naming the parameter, the offending value and the block.
    const char* message;
  };
  const Refused cases[] = {
      {"A/D channel list of no channels",
       [this](hostsim::Diagram& d) {
         int adc = d.AddBlock(5002, "adc", "Eingang");
         Connect(adc, 0, d.AddSink("k"), 0);
         Edit<TDapADChannelPars>(adc, [](TDapADChannelPars& a) { a.nChannels = 0; });
       },
       "Der Parameter 'Kanalzahl' (0) des DAP-Blocks 'Eingang' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {"A/D count that differs from its list",
       [this](hostsim::Diagram& d) {
         int adc = d.AddBlock(5002, "adc", "Eingang");
         Connect(adc, 0, d.AddSink("k"), 0);
         // The default list holds one channel. The message reports that length, 1, under the name
         // of the list, and not the count of 4 that was written here.
         Edit<TDapADChannelPars>(adc, [](TDapADChannelPars& a) { a.nChannels = 4; });
       },
       "Der Parameter 'Kanalliste' (1) des DAP-Blocks 'Eingang' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {"merge of 40 inputs",
       [this](hostsim::Diagram& d) {
         int merge = d.AddBlock(5023, "merge", "Sammeln");
         Connect(d.AddSource("s1", hostsim::SourceSpec{}), 0, merge, 0);
         Connect(d.AddSource("s2", hostsim::SourceSpec{}), 0, merge, 1);
         Connect(merge, 0, d.AddSink("k"), 0);
         // Only two inputs are linked; the count in the record alone is enough for the refusal.
         Edit<TDapMergePars>(merge, [](TDapMergePars& m) { m.nInputs = 40; });
       },
       "Der Parameter 'Eing\xc3\xa4nge' (40) des DAP-Blocks 'Sammeln' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {"quadrature decoder of nine channels",
       [this](hostsim::Diagram& d) {
         int quad = d.AddBlock(5036, "quad", "Quad");
         Connect(quad, 0, d.AddSink("k"), 0);
         Edit<TDapQuadPars>(quad, [](TDapQuadPars& q) { q.nChannels = 9; });
       },
       "Der Parameter 'Kanalzahl' (9) des DAP-Blocks 'Quad' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {"copy to no outputs",
       [this](hostsim::Diagram& d) {
         int copy = d.AddBlock(5013, "copy", "Kopie");
         Connect(d.AddSource("s", hostsim::SourceSpec{}), 0, copy, 0);
         Connect(copy, 0, d.AddSink("k1"), 0);
         Connect(copy, 1, d.AddSink("k2"), 0);
         Edit<TDapCopyPars>(copy, [](TDapCopyPars& c) { c.nOutputs = 0; });
       },
       "Der Parameter 'Ausg\xc3\xa4nge' (0) des DAP-Blocks 'Kopie' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    board_->Reset();
    boxes_.clear();
    hostsim::Diagram& d = Make("", 256);
    c.build(d);
    // Building the diagram may already have sent commands, so the position is noted here and only
    // what Begin and End add is examined.
    const size_t before = board_->Commands().size();
    hostsim::RunResult r = d.Begin();
    d.End(r);
    EXPECT_EQ(r.globalStarten, 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{c.message});
    // No line of a program: no reset, no declaration, no section.
    const std::vector<std::string> sent = board_->Commands();
    // rfind with position 0 can match at the start of the line only, so a result of 0 means the
    // line begins with that word. The trailing blanks in "PIPE " or "VAR " keep longer words from
    // matching. Lines that begin otherwise, such as a query, pass this check.
    for (size_t i = before; i < sent.size(); ++i)
      for (const char* program : {"RESET", "OPTION BPOUTPUT", "VAR ", "PIPE ", "IDEF ", "PDEF ", "START"})
        EXPECT_NE(sent[i].rfind(program, 0), 0u) << sent[i];
    EXPECT_EQ(std::find(sent.begin() + static_cast<long>(before), sent.end(), "START"), sent.end());
  }
}
