// Board programs of the trigger, counting and routing blocks, of the input
// section's board classes and extra entries, of old boards and of the
// output section, each against the program text worked out by hand.
#include <functional>

#include "records.h"
#include "runfixture.h"

using namespace daprun;
using namespace dap;

namespace {

// The number goes into the third member, which is the one the integer units are read from; the
// floating-point member stays 0.
TDapValueUnit Int(int32_t v) { return TDapValueUnit{eDapUnitInt16, 0, v}; }
TDapValueUnit Samples(int32_t v) { return TDapValueUnit{eDapUnitSamples, 0, v}; }

// One diagram and the program it must produce. The builder takes the base fixture because
// DapProgram is defined further down; the builders cast it back, which holds because Expect passes
// itself.
struct Case {
  const char* name;
  const char* ini;
  std::function<void(DapRun&, hostsim::Diagram&)> build;
  const char* program;  // after the options
};

// The using lines make the base fixture's helpers public, since the builders in the tables are
// plain lambdas and not members.
class DapProgram : public DapRun {
 public:
  using DapRun::Connect;
  using DapRun::Edit;
  using DapRun::GlobalPars;
  int Source(hostsim::Diagram& d, const std::string& name) { return d.AddSource(name, hostsim::SourceSpec{}); }
  // Sets a parameter by its key through the host's diagram, where Edit changes the block's record
  // directly. A failed assertion leaves only this function, so the builder goes on and the program
  // comparison will usually fail as well.
  void Set(hostsim::Diagram& d, int node, const char* key, const char* value) {
    std::string error;
    ASSERT_TRUE(d.SetParameter(node, key, value, &error)) << key << ": " << error;
  }
  // Builds the case's diagram, starts and ends a run without passing any data, and compares the
  // whole program text, options first. No cycle is needed because the program is sent at the
  // start.
  void Expect(const Case& c, const char* options) {
    SCOPED_TRACE(c.name);
    // Several cases run within one test on the same board, so the commands and boxes of the case
    // before must go first.
    board_->Reset();
    boxes_.clear();
    hostsim::Diagram& d = Make(c.ini, 256);
    c.build(*this, d);
    hostsim::RunResult r = d.Begin();
    d.End(r);
    EXPECT_EQ(r.globalStarten, 1);
    // The text after << is evaluated only on failure, so an empty list is never indexed.
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    EXPECT_EQ(Program(), std::string(options) + c.program);
  }
};

// Pipes and triggers draw their numbers from one counter, so T2 can follow P1. Host data arrives
// through $BININ and is split by SEPARATE; results leave through $BINOUT, by COPY from a 16-bit
// pipe and by MERGE from a LONG one.
const Case kTriggerBlocks[] = {
    {"digital trigger into trigger timing", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int logic = d.AddBlock(5015, "logic"), timing = d.AddBlock(5016, "timing");
       p.Connect(p.Source(d, "s"), 0, logic, 0);
       p.Connect(logic, 0, timing, 0);
       p.Connect(timing, 0, d.AddSink("k"), 0);
       // The masks appear in LOGIC in the order negative, positive, and the reserved word follows
       // them as the 3.
       p.Edit<TDapLogicPars>(logic, [](TDapLogicPars& l) { l.wNegEdgeMask = 6, l.wPosEdgeMask = 9, l.anReserved[0] = 3; });
       // Without the flag the timing block writes FREQUENCY with its window as a sample count;
       // with it, as in the next case, it writes TSTAMP, has no window and needs a LONG pipe.
       p.Edit<TDapTimingPars>(timing, [](TDapTimingPars& m) { m.wFlags = 0, m.vuWindow = Samples(500); });
     },
     "PIPE P1\r\nTRIGGER T2 \r\nPIPE P3\r\nPDEF PRO\r\n  LOGIC (P1, 6, 9, 3, T2)\r\n  FREQUENCY (T2, 500, P3)\r\n"
     "  SEPARATE ($BININ,P1)\r\n  COPY(P3, $BINOUT)\r\nEND\r\n"},
    {"peak within a range stamps its triggers in 32 bits", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int peak = d.AddBlock(5028, "peak"), timing = d.AddBlock(5016, "timing");
       p.Connect(p.Source(d, "s"), 0, peak, 0);
       p.Connect(peak, 0, timing, 0);
       p.Connect(timing, 0, d.AddSink("k"), 0);
       p.Edit<TDapPeakPars>(peak, [](TDapPeakPars& k) {
         // Flag 1 adds the range to the command. Function 412 is written as 2 and range mode 141
         // as OUTSIDE, followed by the two limits.
         k.wFlags = 1, k.nFunctionId = 412, k.nRangeModeId = 141, k.vuLow = Int(100), k.vuHigh = Int(200);
       });
       p.Edit<TDapTimingPars>(timing, [](TDapTimingPars& m) { m.wFlags = 1; });
     },
     "PIPE P1\r\nTRIGGER T2 \r\nPIPE P3 LONG\r\nPDEF PRO\r\n  PEAK (P1, 2, T2, OUTSIDE, 100, 200)\r\n  TSTAMP (T2, P3)\r\n"
     "  SEPARATE ($BININ,P1)\r\n  MERGE(P3, $BINOUT)\r\nEND\r\n"},
    {"peak without a range", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int peak = d.AddBlock(5028, "peak"), timing = d.AddBlock(5016, "timing");
       p.Connect(p.Source(d, "s"), 0, peak, 0);
       p.Connect(peak, 0, timing, 0);
       p.Connect(timing, 0, d.AddSink("k"), 0);
       // Without the flag the mode and limits are left out altogether; function 410 is written as
       // 0.
       p.Edit<TDapPeakPars>(peak, [](TDapPeakPars& k) { k.wFlags = 0, k.nFunctionId = 410; });
       // 40000 does not fit into a signed 16-bit number, so the window is clamped to 32767.
       p.Edit<TDapTimingPars>(timing, [](TDapTimingPars& m) { m.wFlags = 0, m.vuWindow = Samples(40000); });
     },
     "PIPE P1\r\nTRIGGER T2 \r\nPIPE P3\r\nPDEF PRO\r\n  PEAK (P1, 0, T2)\r\n  FREQUENCY (T2, 32767, P3)\r\n"
     "  SEPARATE ($BININ,P1)\r\n  COPY(P3, $BINOUT)\r\nEND\r\n"},
    {"trigger generator and trigger control before a wait", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int gen = d.AddBlock(5025, "tgen"), control = d.AddBlock(5026, "tcontrol"), wait = d.AddBlock(5004, "wait");
       p.Connect(gen, 0, control, 0);
       // Input 1 of the wait block is its trigger and input 0 its data; WAIT names them in the
       // order data, trigger.
       p.Connect(control, 0, wait, 1);
       p.Connect(p.Source(d, "s"), 0, wait, 0);
       p.Connect(wait, 0, d.AddSink("k"), 0);
       // Function 391 becomes MINTIME with the count as its time. The generator is left at its
       // defaults, which gives the divider 100.
       p.Edit<TDapTControlPars>(control, [](TDapTControlPars& c) { c.nFunctionId = 391, c.vuCount = Samples(50); });
       p.Edit<TDapWaitPars>(wait, [](TDapWaitPars& w) { w.lPreTrigger = 10, w.lPostTrigger = 20; });
     },
     "TRIGGER T1 \r\nTRIGGER T2 \r\nPIPE P3\r\nPIPE P4\r\nPDEF PRO\r\n  TGEN (100, T1)\r\n  MINTIME (T1, 50, T2)\r\n"
     "  WAIT (P3, T2, 10, 20, $BINOUT)\r\n  SEPARATE ($BININ,P3)\r\nEND\r\n"},
    {"every n-th and repeated triggers", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int gen = d.AddBlock(5025, "tgen"), nth = d.AddBlock(5026, "nth"), again = d.AddBlock(5026, "again");
       int wait = d.AddBlock(5004, "wait");
       p.Connect(gen, 0, nth, 0);
       p.Connect(nth, 0, again, 0);
       p.Connect(again, 0, wait, 1);
       p.Connect(p.Source(d, "s"), 0, wait, 0);
       p.Connect(wait, 0, d.AddSink("k"), 0);
       // The divider wraps where the frequency window above is clamped: 70000 - 65536 = 4464.
       p.Edit<TDapTGenPars>(gen, [](TDapTGenPars& g) { g.vuDivider = Samples(70000); });  // as 16 bits: 4464
       // Function 390 becomes NTH and 392 RETRIGGER; both place the count between the incoming and
       // the outgoing trigger.
       p.Edit<TDapTControlPars>(nth, [](TDapTControlPars& c) { c.nFunctionId = 390, c.vuCount = Samples(3); });
       p.Edit<TDapTControlPars>(again, [](TDapTControlPars& c) { c.nFunctionId = 392, c.vuCount = Samples(7); });
     },
     "TRIGGER T1 \r\nTRIGGER T2 \r\nTRIGGER T3 \r\nPIPE P4\r\nPIPE P5\r\nPDEF PRO\r\n  TGEN (4464, T1)\r\n"
     "  NTH (T1, 3, T2)\r\n  RETRIGGER (T2, 7, T3)\r\n  WAIT (P4, T3, 0, 1024, $BINOUT)\r\n  SEPARATE ($BININ,P4)\r\nEND\r\n"},
    {"trigger logic AND with a window, OR without", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int g1 = d.AddBlock(5025, "g1"), g2 = d.AddBlock(5025, "g2"), both = d.AddBlock(5027, "and");
       int g3 = d.AddBlock(5025, "g3"), either = d.AddBlock(5027, "or"), wait = d.AddBlock(5004, "wait");
       p.Connect(g1, 0, both, 0);
       p.Connect(g2, 0, both, 1);
       p.Connect(both, 0, either, 0);
       p.Connect(g3, 0, either, 1);
       p.Connect(either, 0, wait, 1);
       p.Connect(p.Source(d, "s"), 0, wait, 0);
       p.Connect(wait, 0, d.AddSink("k"), 0);
       p.Edit<TDapTGenPars>(g2, [](TDapTGenPars& g) { g.vuDivider = Samples(250); });
       // Function 396 gives TAND, and its window follows as the last argument. The second logic
       // block keeps its defaults, which give TOR without a window.
       p.Edit<TDapTLogicPars>(both, [](TDapTLogicPars& l) { l.nFunctionId = 396, l.vuWindow = Samples(5); });
     },
     "TRIGGER T1 \r\nTRIGGER T2 \r\nTRIGGER T3 \r\nTRIGGER T4 \r\nTRIGGER T5 \r\nPIPE P6\r\nPIPE P7\r\nPDEF PRO\r\n"
     "  TGEN (100, T1)\r\n  TGEN (250, T2)\r\n  TAND (T1,T2,T3, 5)\r\n  TGEN (100, T4)\r\n  TOR (T3,T4,T5)\r\n"
     "  WAIT (P6, T5, 0, 1024, $BINOUT)\r\n  SEPARATE ($BININ,P6)\r\nEND\r\n"},
};

// Where the host feeds a single pipe the program uses SEPARATE, and with two it uses SEPARATEF.
const Case kCountingAndRouting[] = {
    {"pulse counter in 32 bits", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int pulse = d.AddBlock(5017, "pulse");
       p.Connect(p.Source(d, "s1"), 0, pulse, 0);
       p.Connect(p.Source(d, "s2"), 0, pulse, 1);
       p.Connect(pulse, 0, d.AddSink("k"), 0);
       // Without flag 2 the counter variable and the output pipe are LONG. The second input is
       // masked with 0, so it adds nothing to the count, but the expression still reads a value
       // from P2 for each result.
       p.Edit<TDapPulsecountPars>(pulse, [](TDapPulsecountPars& c) { c.wFlags = 0, c.nBit = 3; });
     },
     "PIPE P1\r\nPIPE P2\r\nPIPE P3 LONG\r\nVAR V0 LONG\r\nPDEF PRO\r\n  PULSECOUNT (P1, 3, V0)\r\n  P3 = V0 + (0 & P2)\r\n"
     "  SEPARATEF ($BININ,P1,P2)\r\n  MERGE(P3, $BINOUT)\r\nEND\r\n"},
    {"pulse counter in 16 bits", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int pulse = d.AddBlock(5017, "pulse");
       p.Connect(p.Source(d, "s1"), 0, pulse, 0);
       p.Connect(p.Source(d, "s2"), 0, pulse, 1);
       p.Connect(pulse, 0, d.AddSink("k"), 0);
       // Flag 2 narrows the variable to WORD and the pipe to 16 bits, so COPY replaces MERGE on
       // the way out.
       p.Edit<TDapPulsecountPars>(pulse, [](TDapPulsecountPars& c) { c.wFlags = 2, c.nBit = 15; });
     },
     "PIPE P1\r\nPIPE P2\r\nPIPE P3\r\nVAR V0 WORD\r\nPDEF PRO\r\n  PULSECOUNT (P1, 15, V0)\r\n  P3 = V0 + (0 & P2)\r\n"
     "  SEPARATEF ($BININ,P1,P2)\r\n  COPY(P3, $BINOUT)\r\nEND\r\n"},
    {"private T copies to each clocked output on a line of its own", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       // The copies go straight to the output channels OP0 and OP1, so no pipes are declared for
       // them. Two channels share the update period of 1000 us, hence TIME 500.00.
       int copy = d.AddBlock(5033, "privt"), da0 = d.AddBlock(5001, "da0"), da1 = d.AddBlock(5001, "da1");
       p.Connect(p.Source(d, "s"), 0, copy, 0);
       p.Connect(copy, 0, da0, 0);
       p.Connect(copy, 1, da1, 0);
       p.Edit<TDapDAOutPars>(da1, [](TDapDAOutPars& a) { a.wFlags = 1 | 4; });  // clocked, second converter
     },
     "PIPE P1\r\nPDEF PRO\r\n  COPY (P1, OP0)\r\n  COPY (P1, OP1)\r\n  SEPARATE ($BININ,P1)\r\nEND\r\n"
     "ODEF OUT 2\r\n  SET OP0 A0\r\n  SET OP1 A1\r\n  TIME 500.00\r\n  UPDATE CONTINUOUS\r\nEND\r\n"},
    {"quadrature decoder of two channels on the ports 0 to 2", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int quad = d.AddBlock(5036, "quad");
       // Port 461 puts B3 into the first entry and B1 into one entry for each channel. The
       // counters read IP1 and IP2, never the leading IP0.
       p.Edit<TDapQuadPars>(quad, [](TDapQuadPars& q) { q.nChannels = 2, q.nPortId = 461; });
       // The record was changed behind the host's back, so this has to come before the second
       // output is connected: setting a key makes the host see two pins. Function 1 selects
       // QDCOUNT.
       p.Set(d, quad, "DAPFunction", "1");  // the host asks for the pins again
       p.Connect(quad, 0, d.AddSink("k1"), 0);
       p.Connect(quad, 1, d.AddSink("k2"), 0);
     },
     "PIPE P1 LONG\r\nPIPE P2 LONG\r\nIDEF IN 3\r\n  SET IP0 B3\r\n  SET IP1 B1 \r\n  SET IP2 B1 \r\n  TIME 333.30\r\nEND\r\n"
     "PDEF PRO\r\n  QDCOUNT (IP1, P1)\r\n  QDCOUNT (IP2, P2)\r\n  MERGEF (P1,P2, $BINOUT)\r\nEND\r\n"},
    {"quadrature rate in 16 bits on the ports 4 to 6", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int quad = d.AddBlock(5036, "quad");
       // Port 6 gives B7 for the leading entry and B6 for the channel; function 2 selects CTRATE,
       // and the 16-bit setting removes LONG from the pipe.
       p.Set(d, quad, "DAPPortQuad", "6");
       p.Set(d, quad, "DAPFunction", "2");
       p.Set(d, quad, "DAP16BitInt", "1");
       p.Connect(quad, 0, d.AddSink("k"), 0);
     },
     "PIPE P1\r\nIDEF IN 2\r\n  SET IP0 B7\r\n  SET IP1 B6 \r\n  TIME 500.00\r\nEND\r\n"
     "PDEF PRO\r\n  CTRATE (IP1, P1)\r\n  COPY(P1, $BINOUT)\r\nEND\r\n"},
    {"merge of a two-channel list and one channel counts the channels", "",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int a = d.AddBlock(5002, "a"), b = d.AddBlock(5002, "b"), merge = d.AddBlock(5023, "merge");
       // The list 0-1 takes two input entries and the single channel one, so NMERGE gets 2,IP(0,1)
       // and 1,IP2. The scan of 1000 us is divided by three entries: 333.33, written as 333.30.
       p.Set(d, a, "DAPChanList", "0-1");
       p.Set(d, b, "DAPChanList", "5");
       p.Connect(a, 0, merge, 0);
       p.Connect(b, 0, merge, 1);
       p.Connect(merge, 0, d.AddSink("k"), 0);
     },
     "PIPE P3\r\nIDEF IN 3\r\n  SET IP0 S0 1\r\n  SET IP1 S1 1\r\n  SET IP2 S5 1\r\n  TIME 333.30\r\nEND\r\n"
     "PDEF PRO\r\n  NMERGE (2,IP(0,1),1,IP2, $BINOUT)\r\nEND\r\n"},
};

const Case kInputSection[] = {
    {"cold junction measured on the configured channel", "ColdChannel=6\r\nColdAverage=50\r\n",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int thermo = d.AddBlock(5019, "thermo");
       p.Connect(p.Source(d, "s"), 0, thermo, 0);
       p.Connect(thermo, 0, d.AddSink("k"), 0);
       // Flag 1 selects the measured cold junction. Channel 6 and the average of 50 from the ini
       // text feed PCJC0, which is scaled to 5000, interpolated and divided by ten into VCJC: a
       // reading of 0 gives 2500 and then 250. The input section exists for this channel alone, as
       // the diagram has no A/D block.
       p.Edit<TDapThermoPars>(thermo, [](TDapThermoPars& m) { m.wFlags = 1; });
     },
     "PIPE P1\r\nPIPE P2\r\nVAR V0O\r\nVAR VCJC=200\r\nPIPE PCJC0\r\nPIPE PCJC1\r\nPIPE PCJC2\r\nPIPE PCJC3\r\n"
     "VECTOR XCJC=(-5000,-4000,-3000,-2000,-1000,\r\n0,1000,2000,3000,4000,5000)\r\n"
     "VECTOR YCJC=(1086,1378,1663,1943,2221,\r\n2500,2783,3071,3368,3678,4004)\r\n"
     "IDEF IN 1\r\n  SET IP0 D6\r\n  AVERAGE (IP0, 50, PCJC0)\r\n  TIME 1000.00\r\nEND\r\n"
     "PDEF PRO\r\n  PCJC1 = PCJC0 * 5000 / 32767\r\n  INTERP (PCJC1, XCJC, YCJC, PCJC2)\r\n  PCJC3 = PCJC2 / 10\r\n"
     "  PVALUE (PCJC3, VCJC)\r\n  THERMO (P1, 1, 5000, 32767, V0O, P2, VCJC)\r\n  SEPARATE ($BININ,P1)\r\n"
     "  COPY(P2, $BINOUT)\r\nEND\r\n"},
    {"sample and hold entries cover twelve microseconds", "SampleHold=1\r\n",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int adc = d.AddBlock(5002, "adc");
       p.Set(d, adc, "DAPChanList", "0-1");
       // At 10000 Hz a scan lasts 100 us; with the hold entry there are three entries of 33.3 us,
       // so a single hold entry already covers the twelve. It comes first, which moves the two
       // channels to IP1 and IP2.
       p.Set(d, adc, "DAPClockRate", "10000");
       p.Connect(adc, 0, d.AddSink("k"), 0);
     },
     "IDEF IN 3\r\n  SET IP0 S256\r\n  SET IP1 S0 1\r\n  SET IP2 S1 1\r\n  TIME 33.30\r\nEND\r\n"
     "PDEF PRO\r\n  COPY(IP(1,2), $BINOUT)\r\nEND\r\n"},
    {"sample and hold at a high rate: two entries", "SampleHold=1\r\n",
     [](DapRun& t, hostsim::Diagram& d) {
       auto& p = static_cast<DapProgram&>(t);
       int adc = d.AddBlock(5002, "adc");
       p.Set(d, adc, "DAPChanList", "3");
       // The three hold entries push the channel to IP3, and 16.67 / 4 = 4.17 us is written as
       // 4.20, in steps of a tenth.
       p.Set(d, adc, "DAPClockRate", "60000");
       p.Connect(adc, 0, d.AddSink("k"), 0);
     },
     // 16.67 us a scan: one hold entry of 8.33 us or two of 5.56 us are too short, three of 4.17 us cover 12.5.
     "IDEF IN 4\r\n  SET IP0 S256\r\n  SET IP1 S256\r\n  SET IP2 S256\r\n  SET IP3 S3 1\r\n  TIME 4.20\r\nEND\r\n"
     "PDEF PRO\r\n  COPY(IP3, $BINOUT)\r\nEND\r\n"},
};

// Clocked D/A output from the host beside an A/D channel, with the global
// options of the input and output sections.
void OutputBuild(DapRun& t, hostsim::Diagram& d) {
  auto& p = static_cast<DapProgram&>(t);
  int adc = d.AddBlock(5002, "adc"), da = d.AddBlock(5001, "da");
  p.Connect(adc, 0, d.AddSink("k"), 0);
  // The source needs no pipe of its own: SEPARATE writes the host's data directly to OP0.
  p.Connect(p.Source(d, "s"), 0, da, 0);
}

const Case kOutputSection[] = {
    {"one-shot trigger, count, wait, cycle and burst", "",
     [](DapRun& t, hostsim::Diagram& d) {
       OutputBuild(t, d);
       // 100 becomes COUNT, 211 ONESHOT, 64 CYCLE and 5 OUTPUTWAIT. The output rate of 2000 Hz
       // gives TIME 500.00 beside the input's 1000.00.
       static_cast<DapProgram&>(t).GlobalPars(100, 211 | kModeBurst | kModeCyclic, 64, 1000, 2000, 5);
     },
     "IDEF IN 1\r\n  SET IP0 S0 1\r\n  TIME 1000.00\r\n  COUNT 100\r\n  HTRIGGER ONESHOT\r\nEND\r\n"
     "PDEF PRO\r\n  SEPARATE ($BININ,OP0)\r\n  COPY(IP0, $BINOUT)\r\nEND\r\n"
     "ODEF OUT 1\r\nOUTPUTWAIT 5\r\n  SET OP0 A0\r\n  TIME 500.00\r\n  CYCLE 64\r\n  UPDATE BURST\r\nEND\r\n"},
    {"gated trigger, burst and continuous update, no cycle without its bit", "",
     [](DapRun& t, hostsim::Diagram& d) {
       OutputBuild(t, d);
       // The counterpart with values that switch lines off: a count of -1 writes no COUNT, a wait
       // of 0 no OUTPUTWAIT, and the length 64 is ignored without the cyclic bit. An output rate
       // of 0 gives TIME 1000.00. Both update bits together write two UPDATE lines.
       static_cast<DapProgram&>(t).GlobalPars(-1, 212 | kModeBurst | kModeContinuous, 64, 1000, 0, 0);
     },
     "IDEF IN 1\r\n  SET IP0 S0 1\r\n  TIME 1000.00\r\n  HTRIGGER GATED\r\nEND\r\n"
     "PDEF PRO\r\n  SEPARATE ($BININ,OP0)\r\n  COPY(IP0, $BINOUT)\r\nEND\r\n"
     "ODEF OUT 1\r\n  SET OP0 A0\r\n  TIME 1000.00\r\n  UPDATE BURST\r\n  UPDATE CONTINUOUS\r\nEND\r\n"},
};

}  // namespace

TEST_F(DapProgram, TriggerBlocksNameTheirTriggers) {
  for (const Case& c : kTriggerBlocks) Expect(c, kDapOptions);
}

TEST_F(DapProgram, CountingAndRoutingBlocks) {
  for (const Case& c : kCountingAndRouting) Expect(c, kDapOptions);
}

TEST_F(DapProgram, InputSectionExtraEntries) {
  for (const Case& c : kInputSection) Expect(c, kDapOptions);
}

TEST_F(DapProgram, OutputSectionAndGlobalOptions) {
  for (const Case& c : kOutputSection) Expect(c, kDapOptions);
}

// Boards of classes a and i sample four entries for each channel of a list.
TEST_F(DapProgram, BoardClassesAAndIWriteFourEntriesPerChannel) {
  for (const char* boardClass : {"a", "i"}) {
    SCOPED_TRACE(boardClass);
    // The capabilities text sets the class for the board, so the driver is loaded with it before
    // the case runs.
    LoadWithCapabilities(std::string("[DAP5216a]\r\nBoardType=DAP 5216a\r\nBoardClass=") + boardClass + "\r\n");
    const Case c{"two channels", "",
                 [](DapRun& t, hostsim::Diagram& d) {
                   auto& p = static_cast<DapProgram&>(t);
                   int adc = d.AddBlock(5002, "adc");
                   // Each of the two channels gets one SET line covering four entries, IP(0..3)
                   // and IP(4..7), and COPY names all eight. IDEF and TIME still count two: 1000 /
                   // 2 = 500.00.
                   p.Set(d, adc, "DAPChanList", "0-1");
                   p.Connect(adc, 0, d.AddSink("k"), 0);
                 },
                 "IDEF IN 2\r\n  SET IP(0..3) SPG0 \r\n  SET IP(4..7) SPG1 \r\n  TIME 500.00\r\nEND\r\n"
                 "PDEF PRO\r\n  COPY(IP(0,1,2,3,4,5,6,7), $BINOUT)\r\nEND\r\n"};
    // No bipolar-output option on these boards.
    Expect(c, "SDISPLAY RUNNING\r\nRESET\r\nOPTION ERRORQ=OFF\r\nOPTION BUFFERING=MEDIUM\r\n"
              "OPTION SCHEDULING=ADAPTIVE\r\nOPTION QUANTUM=2000\r\nOPTION AINEXPAND=OFF\r\nOPTION FFTSIZE=13\r\n"
              "VAR RUNNING = 0 \r\n");
  }
}

// A board below DAPL 5.00: the low-latency option and counted triggers.
TEST_F(DapProgram, OldBoardCountsItsTriggerUses) {
  board_->Reset();
  // The version in this answer decides the options: at 3.30 the LLATENCY line appears, and the
  // BUFFERING, SCHEDULING, QUANTUM, AINEXPAND and FFTSIZE lines of the boards above are missing.
  // It is set after the reset and before the run starts; Expect is not used, as it would reset the
  // board again.
  board_->SetAnswer("HELLO", "Data Acquisition Processor DAPL [3.30 DAP3200]\r\n");
  hostsim::Diagram& d = Make("", 256);
  int limit = d.AddBlock(5003, "limit"), wait = d.AddBlock(5004, "wait");
  Connect(Source(d, "s1"), 0, limit, 0);
  Connect(Source(d, "s2"), 0, wait, 0);
  Connect(limit, 0, wait, 1);
  Connect(wait, 0, d.AddSink("k"), 0);
  Edit<TDapLimitPars>(limit, [](TDapLimitPars& l) {
    // Cleared first, so that the expected text depends only on the mode and limits set below and
    // not on the driver's defaults.
    l = TDapLimitPars{};
    l.nLimitMode = 141, l.vuLow = Int(-5), l.vuHigh = Int(5);
  });
  hostsim::RunResult r = d.Begin();
  d.End(r);
  EXPECT_EQ(r.globalStarten, 1);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  // The number after T3 is its count of uses, here the one WAIT; newer boards get the TRIGGER line
  // without it. Mode 141 is written as OUTSIDE for LIMIT, as it is for PEAK.
  EXPECT_EQ(Program(),
            "SDISPLAY RUNNING\r\nRESET\r\nOPTION ERRORQ=OFF\r\nOPTION BPOUTPUT=ON\r\nOPTION LLATENCY=OFF\r\n"
            "VAR RUNNING = 0 \r\nPIPE P1\r\nTRIGGER T3 1\r\nPIPE P2\r\nPIPE P4\r\nPDEF PRO\r\n"
            "  LIMIT   (P1, OUTSIDE, -5, 5, T3)\r\n  WAIT (P2, T3, 0, 1024, $BINOUT)\r\n  SEPARATEF ($BININ,P1,P2)\r\nEND\r\n");
}
