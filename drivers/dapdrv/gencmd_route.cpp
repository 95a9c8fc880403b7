// Command groups of the trigger, logic, routing, output, counter and free
// blocks.
#include <cctype>
#include <cstdlib>

#include "gen.h"

namespace dap {

namespace {

using namespace gencmd;

constexpr LPARAM kIn0 = 1000, kIn1 = 1001, kIn2 = 1002;
constexpr LPARAM kOut0 = 1100;

// Reduces the raw value modulo 65536 so that it suits %u: -1 prints as 65535 and 70000 as 4464.
unsigned Raw16u(const TDapValueUnit& v) { return static_cast<uint16_t>(lRawValue(v, false)); }

void DAOut(const TDapBlockEntry& b, const TDapDAOutPars& d) {
  // Bit 0 suppresses DACOUT; DEXPAND then takes its place only if bit 3 is set too, so bit 0 alone
  // prints nothing.
  if (!(d.wFlags & 1)) {
    // Bit 3 wins over bit 2. Converters 0 and 1 stand for bit 2 clear and set, so expansion
    // outputs are numbered from 2: nExpOut 3 gives converter 5.
    const int converter = (d.wFlags & 8) ? d.nExpOut + 2 : (d.wFlags & 4) ? 1 : 0;
    DapCommand("  DACOUT (%s, %d)\r\n", C(N(b, kIn0)), converter);
  } else if (d.wFlags & 8) {
    DapCommand("  DEXPAND (%s,(%s),OP%d)\r\n", C(N(b, kIn0)), d.szChanList, d.nOutputNo);
  }
}

// A one-value-per-packet counter output of 16 or 32 bits.
void CountOutput(TDapPipe& o, bool narrow, LONG narrowUnit, int32_t packSize, bool offsetIsLow) {
  const RunTables& r = Run();
  o.dXStart = 0;
  // With an external input clock the step is not derived from the sample rate, so x simply
  // advances by 1 per value. Otherwise the step is nIP / rate, for example 4 / 1000 = 0.004, and a
  // rate of 0 yields 0 instead of a division by zero.
  if (Dap().globals.lModeFlags & kModeExtInClock) {
    o.lXUnit = 28;
    o.dXDelta = 1.0;
  } else {
    o.lXUnit = 1;
    o.dXDelta = r.dSampleRateRun != 0 ? Gen().nIP / r.dSampleRateRun : 0;
  }
  o.lYUnit = narrow ? narrowUnit : 30;
  o.dRangeLow = narrow ? -32768 : -2147483648.0;
  o.dRangeSpan = narrow ? 65536 : 4294967296.0;
  // offsetIsLow decides whether the y range starts at the lowest raw value, -32768 when narrow, or
  // at 0. The counter block starts at 0, the quadrature block at the lowest value.
  o.dYOffset = offsetIsLow ? o.dRangeLow : 0;
  o.dYRange = o.dRangeSpan;
  // A packet size given in the record takes precedence; 0 falls back on the host packet size.
  o.lPacketSize = packSize != 0 ? packSize : HostPacketSize();
  o.lChannels = 1;
}

// Emits TSTAMP or FREQUENCY, one value per packet in both cases. The record is not const because
// the FREQUENCY branch stores the y range it derived in dOld.
void Timing(const TDapBlockEntry& b, TDapTimingPars& t) {
  TDapPipe& o = Pipe(b, kOut0);
  o.lPacketSize = 1;
  o.lXUnit = 0;
  o.dXStart = 0;
  o.dXDelta = 1.0;
  o.dYOffset = 0;
  o.lChannels = 1;
  if (t.wFlags & 1) {
    DapCommand("  TSTAMP (%s, %s)\r\n", C(N(b, kIn0)), C(N(b, kOut0)));
    o.lYUnit = 30;
    o.dYRange = 4294967296.0;
    o.dRangeLow = -2147483648.0;
    o.dRangeSpan = 4294967296.0;
  } else {
    const int w = Raw(t.vuWindow);
    DapCommand("  FREQUENCY (%s, %d, %s)\r\n", C(N(b, kIn0)), w, C(N(b, kOut0)));
    o.lYUnit = 27;
    // Both divisions are integer divisions, so the range is a fifth of the window rounded down to
    // a multiple of 100: 12345 gives 2469, then 24, then 2400. A window below 500 gives 0.
    o.dYRange = t.dOld = (w / 5 / 100) * 100;
    o.dRangeLow = -32768;
    o.dRangeSpan = 65536;
  }
}

// Counts in the variable V<bi> and copies it to the output pipe. The block index in the names of
// the variable and the helper pipes keeps several such blocks apart.
void Pulsecount(LONG bi, const TDapBlockEntry& b, const TDapPulsecountPars& p) {
  const int i = static_cast<int>(bi);
  DapCommand("  PULSECOUNT (%s, %d, V%d)\r\n", C(N(b, kIn0)), p.nBit, i);
  // The term (0 & input) adds nothing to the count; it brings the second input into the expression
  // so that its values pace the output.
  DapCommand("  %s = V%d + (0 & %s)\r\n", C(N(b, kOut0)), i, C(N(b, kIn1)));
  // The optional third input resets the count: its time stamps go to PPCA, the AND with 0 turns
  // each into a zero in PPCB, and PVALUE writes that zero to V<bi>.
  if (p.wFlags & 1) {
    DapCommand("  TSTAMP (%s, PPCA%d)\r\n", C(N(b, kIn2)), i);
    DapCommand("  PPCB%d = PPCA%d & 0\r\n", i, i);
    DapCommand("  PVALUE (PPCB%d, V%d)\r\n", i, i);
  }
  TDapPipe& o = Pipe(b, kOut0);
  o.lPacketSize = 1;
  o.lXUnit = 0;
  o.dXStart = 0;
  o.dXDelta = 1.0;
  o.dYOffset = 0;
  o.dYRange = 32767;
  o.lChannels = 1;
  const bool narrow = (p.wFlags & 2) != 0;
  o.lYUnit = narrow ? 27 : 30;
  o.dRangeLow = narrow ? -32768 : -2147483648.0;
  o.dRangeSpan = narrow ? 65536 : 4294967296.0;
}

void Merge(const TDapBlockEntry& b, const TDapMergePars& m) {
  bool several = false;
  // All inputs are examined before anything is printed, because the keyword comes first and one
  // multichannel input is enough to need NMERGE, which takes a channel count before each pipe
  // name.
  for (int j = 0; j < m.nInputs; ++j) several |= Pipe(b, AcqInputPin(j)).lChannels > 1;
  DapCommand(several ? "  NMERGE (" : "  MERGE (");
  for (int j = 0; j < m.nInputs; ++j) {
    const TDapPipe& in = Pipe(b, AcqInputPin(j));
    if (several)
      DapCommand("%d,%s,", static_cast<int>(in.lChannels), C(N(b, AcqInputPin(j))));
    else
      DapCommand("%s,", C(N(b, AcqInputPin(j))));
  }
  DapCommand(" %s)\r\n", C(PinOutName(b, kOut0)));
  // Copied first, so that the channel count and packet size worked out below replace those of the
  // first input.
  PinDescCopy(b, kIn0, kOut0);
  // The output packet holds the same number of values per channel for the sum of all channels.
  // Inputs with 2 channels in packets of 200 and 1 channel in packets of 50 give total 3 and
  // perChannel 200 / 2 = 100, taken from the first input that yields one, hence a packet of 300.
  LONG total = 0, perChannel = 0;
  for (int j = 0; j < m.nInputs; ++j) {
    TDapPipe* in = PinPipe(b, AcqInputPin(j));
    if (in != nullptr && in->lPacketSize > 0) {
      total += in->lChannels;
      if (perChannel == 0 && in->lChannels != 0) perChannel = in->lPacketSize / in->lChannels;
    } else {
      // An input without a pipe or a packet size still counts as one channel.
      total += 1;
      if (in != nullptr) in->lChannels = 1;
    }
  }
  TDapPipe& o = Pipe(b, kOut0);
  o.lChannels = total;
  o.lPacketSize = (perChannel != 0 ? perChannel : HostPacketSize()) * total;
}

void Separate(const TDapBlockEntry& b, const TDapSeparatePars& s, uint16_t flags) {
  const std::string in = N(b, kIn0);
  // Read before the output descriptors are written, since the packet size of each output is
  // divided by it at the end.
  const LONG inChannels = Pipe(b, kIn0).lChannels;
  if (flags & 1) {
    // Straight from an A/D channel list: each output is one of its entries.
    std::vector<std::string> entries;
    // Collects each run of digits as one entry and skips all other characters: "IP(0,4,12)"
    // becomes IP0, IP4 and IP12.
    for (const char* c = in.c_str(); *c != 0;) {
      if (std::isdigit(static_cast<unsigned char>(*c))) {
        char* end = nullptr;
        entries.push_back("IP" + std::to_string(std::strtol(c, &end, 10)));
        c = end;
      } else {
        ++c;
      }
    }
    std::vector<TDapPipe>& pipes = Run().pipes;
    for (int j = 0; j < s.nOutputs && static_cast<size_t>(j) < entries.size(); ++j) {
      TDapPipe* out = PinPipe(b, AcqOutputPin(j));
      if (out == nullptr) continue;
      out->szPipeName = entries[static_cast<size_t>(j)];
      // lLink holds an index into the pipe vector. The pointer difference gives that index only
      // because out points into the same vector.
      const LONG index = static_cast<LONG>(out - pipes.data());
      // No SEPARATE command is printed in this case. The output is renamed to its channel list
      // entry, and the pipes linked to it must take the same name and word size.
      for (TDapPipe& p : pipes)
        if (p.lLink == index) {
          p.szPipeName = out->szPipeName;
          p.bWordSize = out->bWordSize;
        }
    }
  } else {
    DapCommand("  SEPARATE (%s", C(in));
    for (int j = 0; j < s.nOutputs; ++j) DapCommand(",%s", C(N(b, AcqOutputPin(j))));
    DapCommand(")\r\n");
  }
  for (int j = 0; j < s.nOutputs; ++j) {
    PinDescCopy(b, kIn0, AcqOutputPin(j));
    TDapPipe& o = Pipe(b, AcqOutputPin(j));
    o.lChannels = 1;
    // The copied packet size covers all input channels, so 400 values from 4 channels leave 100
    // per output.
    if (inChannels != 0) o.lPacketSize /= inChannels;
  }
}

void TLogic(const TDapBlockEntry& b, const TDapTLogicPars& t) {
  int w = 0;
  if (t.nFunctionId == 395) {
    DapCommand("  TOR (");
    w = Raw(t.vuWindow);
  } else if (t.nFunctionId == 396) {
    DapCommand("  TAND (");
    w = Raw(t.vuWindow);
  }
  for (int j = 0; j < t.nInputs; ++j) DapCommand("%s,", C(N(b, AcqInputPin(j))));
  // The window is an optional last argument. It is left out when it is not positive, and w stays 0
  // for function ids other than 395 and 396.
  if (w > 0)
    DapCommand("%s, %d)\r\n", C(N(b, kOut0)), w);
  else
    DapCommand("%s)\r\n", C(N(b, kOut0)));
}

// Prints no command; it only overrides parts of the descriptor copied from the input. Bits 1, 2
// and 3 each keep one inherited group when set: packet layout, x axis and y axis.
void PipeInfo(const TDapBlockEntry& b, const TDapPipePars& i) {
  PinDescCopy(b, kIn0, kOut0);
  TDapPipe& o = Pipe(b, kOut0);
  if (!(i.wFlags & 2)) {
    o.lPacketSize = i.lValues;
    o.lChannels = i.nChannels;
    o.bWordSize = (i.wFlags & 1) ? 4 : 2;
  }
  if (!(i.wFlags & 4)) {
    o.lXUnit = i.nXUnit;
    o.dXStart = i.dXOffset;
    o.dXDelta = i.dXDelta;
  }
  if (!(i.wFlags & 8)) {
    o.lYUnit = i.nYUnit;
    o.dYOffset = i.dYOffsDisp;
    o.dYRange = i.dYRangeDisp;
    o.dRangeLow = i.dYOffsRaw;
    o.dRangeSpan = i.dYRangeRaw;
  }
}

}  // namespace

void DAOutCommands(LONG, const TDapBlockEntry& b, void* rec) { DAOut(b, As<TDapDAOutPars>(rec)); }

void WaitCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& w = As<TDapWaitPars>(rec);
  DapCommand("  WAIT (%s, %s, %ld, %ld, %s)\r\n", C(N(b, kIn0)), C(N(b, kIn1)), static_cast<long>(w.lPreTrigger),
             static_cast<long>(w.lPostTrigger), C(PinOutName(b, kOut0)));
  PinDescCopy(b, kIn0, kOut0);
  // Added in 64 bits because two large 32-bit counts could overflow. Up to 1000000000 the sum
  // becomes the packet size, so 100 + 400 gives 500; above that the copied size stays.
  const int64_t sum = static_cast<int64_t>(w.lPreTrigger) + w.lPostTrigger;
  if (sum <= 1000000000) Pipe(b, kOut0).lPacketSize = static_cast<LONG>(sum);
}

void AlarmCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& a = As<TDapAlarmPars>(rec);
  // A negative reset time drops the argument, while 0 is still printed.
  const std::string reset = a.nResetMs >= 0 ? ", " + std::to_string(a.nResetMs) : "";
  DapCommand("  ALARM (%s, %s, %d, %d, %d%s)\r\n", C(N(b, kIn0)), InsideText(a.nAlarmModeId), Raw(a.vuLow),
             Raw(a.vuHigh), a.nBit, C(reset));
}

void DigOutCommands(LONG, const TDapBlockEntry& b, void* rec) {
  auto& d = As<TDapDigOutPars>(rec);
  // The order matters: a counter board gets port 4 even if the missing expansion has just set port
  // 0. Both changes are written back to the record, also when bit 0 suppresses the command.
  if (Dap().lDigExpand == 0) d.nPort = 0;
  if (Dap().lBoardFlags & kBoardCounter) d.nPort = 4;
  if (!(d.wFlags & 1)) DapCommand("  DIGITALOUT (%s, %d)\r\n", C(N(b, kIn0)), d.nPort);
}

void ExtractCommands(LONG, const TDapBlockEntry& b, void* rec) {
  DapCommand("  EXTRACT (%s, %d, %s)\r\n", C(N(b, kIn0)), As<TDapExtractPars>(rec).nBit, C(PinOutName(b, kOut0)));
  PinDescCopy(b, kIn0, kOut0);
  TDapPipe& o = Pipe(b, kOut0);
  o.lYUnit = 39;
  o.dYOffset = -10;
  o.dYRange = 20;
}

void CopyCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& c = As<TDapCopyPars>(rec);
  if (c.wFlags & 1) return;  // a trigger copy: its outputs are tied to the input
  DapCommand("  COPY (%s", C(N(b, kIn0)));
  for (int j = 0; j < c.nOutputs; ++j) DapCommand(", %s", C(N(b, AcqOutputPin(j))));
  DapCommand(")\r\n");
  for (int j = 0; j < c.nOutputs; ++j) PinDescCopy(b, kIn0, AcqOutputPin(j));
}

// Unlike CopyCommands, this prints one COPY line per output and describes the outputs even when
// bit 0 is set. An output with a link shares another pipe, so only those with a negative lLink
// need a copy.
void PrivateTCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& c = As<TDapCopyPars>(rec);
  for (int j = 0; j < c.nOutputs; ++j) {
    PinDescCopy(b, kIn0, AcqOutputPin(j));
    const TDapPipe* out = PinPipe(b, AcqOutputPin(j));
    if (!(c.wFlags & 1) && out != nullptr && out->lLink < 0)
      DapCommand("  COPY (%s, %s)\r\n", C(N(b, kIn0)), C(N(b, AcqOutputPin(j))));
  }
}

void LogicCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& l = As<TDapLogicPars>(rec);
  // Despite its name, anReserved[0] is in use: it is the fourth argument of LOGIC.
  DapCommand("  LOGIC (%s, %d, %d, %d, %s)\r\n", C(N(b, kIn0)), l.wNegEdgeMask, l.wPosEdgeMask, l.anReserved[0],
             C(N(b, kOut0)));
}

void TimingCommands(LONG, const TDapBlockEntry& b, void* rec) { Timing(b, As<TDapTimingPars>(rec)); }

void PulsecountCommands(LONG bi, const TDapBlockEntry& b, void* rec) { Pulsecount(bi, b, As<TDapPulsecountPars>(rec)); }

void ExpressionCommands(LONG, const TDapBlockEntry& b, void* rec) { ExpressionEmit(b, As<TDapExpressionPars>(rec)); }

void MergeCommands(LONG, const TDapBlockEntry& b, void* rec) { Merge(b, As<TDapMergePars>(rec)); }

void SeparateCommands(LONG, const TDapBlockEntry& b, void* rec) {
  // The flags are read as the first 16 bits of the record, so the flag word must stay its first
  // member.
  Separate(b, As<TDapSeparatePars>(rec), *static_cast<const uint16_t*>(rec));
}

void TGenCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& t = As<TDapTGenPars>(rec);
  if (t.wFlags & 1)
    DapCommand("  PCASSERT (%s, %s, %u)\r\n", C(N(b, kIn0)), C(N(b, kOut0)), Raw16u(t.vuDivider));
  else
    DapCommand("  TGEN (%u, %s)\r\n", Raw16u(t.vuDivider), C(N(b, kOut0)));
}

void TControlCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& t = As<TDapTControlPars>(rec);
  if (t.nFunctionId == 390) DapCommand("  NTH");
  if (t.nFunctionId == 391) DapCommand("  MINTIME");
  if (t.nFunctionId == 392) DapCommand("  RETRIGGER");
  DapCommand(" (%s, %u, %s)\r\n", C(N(b, kIn0)), Raw16u(t.vuCount), C(N(b, kOut0)));
}

void TLogicCommands(LONG, const TDapBlockEntry& b, void* rec) { TLogic(b, As<TDapTLogicPars>(rec)); }

void PeakCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& p = As<TDapPeakPars>(rec);
  // Function ids are offset by 410, so 411 prints as 1. The range mode and its limits follow only
  // when bit 0 is set.
  if (p.wFlags & 1)
    DapCommand("  PEAK (%s, %d, %s, %s, %d, %d)\r\n", C(N(b, kIn0)), p.nFunctionId - 410, C(N(b, kOut0)),
               InsideText(p.nRangeModeId), Raw(p.vuLow), Raw(p.vuHigh));
  else
    DapCommand("  PEAK (%s, %d, %s)\r\n", C(N(b, kIn0)), p.nFunctionId - 410, C(N(b, kOut0)));
}

void CounterCommands(LONG, const TDapBlockEntry& b, void* rec) {
  auto& c = As<TDapCounterPars>(rec);
  DapCommand(c.nFunctionId == 430 ? "  CTCOUNT (IP%d, %s)\r\n" : "  CTRATE (IP%d, %s)\r\n", c.nInputEntry,
             C(N(b, kOut0)));
  CountOutput(Pipe(b, kOut0), (c.wFlags & 1) != 0, 27, c.lPackSize, false);
}

void FreeCommands(LONG, const TDapBlockEntry& b, void* rec) {
  if (As<TDapFreePars>(rec).nSection >= 1) FreeTextEmit(b, rec);
}

void QuadCommands(LONG, const TDapBlockEntry& b, void* rec) {
  auto& q = As<TDapQuadPars>(rec);
  // j counts from 1 for the input but the pins count from 0: with nInputEntry 4 and two channels,
  // IP5 and IP6 feed the first and second output.
  for (int j = 1; j <= q.nChannels; ++j) {
    const LPARAM pin = AcqOutputPin(j - 1);
    DapCommand(q.nFunctionId == 430 ? "  QDCOUNT (IP%d, %s)\r\n" : "  CTRATE (IP%d, %s)\r\n", q.nInputEntry + j,
               C(N(b, pin)));
    CountOutput(Pipe(b, pin), (q.wFlags & 1) != 0, 28, q.lPackSize, true);
  }
}

void PipeCommands(LONG, const TDapBlockEntry& b, void* rec) { PipeInfo(b, As<TDapPipePars>(rec)); }

}  // namespace dap
