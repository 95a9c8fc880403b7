// Command groups of the generator and the signal-processing blocks: the
// lines of each block and the descriptors of its output pipes.
#include <cmath>

#include "gen.h"

namespace dap {

namespace {

using namespace gencmd;

constexpr LPARAM kIn0 = 1000, kIn1 = 1001, kIn2 = 1002, kIn3 = 1003;
constexpr LPARAM kOut0 = 1100, kOut1 = 1101, kOut2 = 1102;

// A negative id means that no pipe is attached to the pin. Optional inputs are tested this way
// before their names go into a command.
bool Connected(const TDapBlockEntry& b, LPARAM pin) { return PinId(b, pin) >= 0; }

// A generator has no input descriptor to copy, so the output is described from the output rate and
// the amplitude unit.
void Waveform(const TDapBlockEntry& b, const TDapWaveformPars& w) {
  const RunTables& r = Run();
  TDapPipe& o = Pipe(b, kOut0);
  o.lPacketSize = HostPacketSize();
  o.lXUnit = 1;
  o.dXStart = 0;
  // The step is the reciprocal of the output rate, 0.001 at 1000 values per second; a rate of 0
  // gives 0.
  o.dXDelta = r.dOutputRateRun != 0 ? 1 / r.dOutputRateRun : 0;
  o.lChannels = 1;
  // The chained assignments keep the display range equal to the value range: -32770 to 32770 for
  // raw amplitudes, -10 to 10 otherwise.
  if (w.vuAmplitude.nUnit == eDapUnitInt16) {
    o.lYUnit = 28;
    o.dYOffset = o.dRangeLow = -32770;
    o.dYRange = o.dRangeSpan = 65540;
  } else {
    o.lYUnit = w.vuAmplitude.nUnit == eDapUnitVoltDA ? 33 : 5;
    o.dYOffset = o.dRangeLow = -10;
    o.dYRange = o.dRangeSpan = 20;
  }
  std::string options;
  const bool a = Connected(b, kIn0), f = Connected(b, kIn1);
  // The number tells the command which pipes follow it: 1 for the first input, 2 for the second, 3
  // for both.
  if (a && f) options = ", 3, " + N(b, kIn0) + ", " + N(b, kIn1);
  else if (a) options = ", 1, " + N(b, kIn0);
  else if (f) options = ", 2, " + N(b, kIn1);
  const int amplitude = Raw(w.vuAmplitude), period = Raw(w.vuFrequency);
  // Waveforms 4 and 5 have commands of their own. RANDOM takes neither amplitude and period nor
  // the optional input pipes.
  if (w.nWaveform == 4)
    DapCommand("  COSINEWAVE (%d, %d, %s%s)\r\n", amplitude, period, C(N(b, kOut0)), C(options));
  else if (w.nWaveform == 5)
    DapCommand("  RANDOM (0, 0, %s)\r\n", C(N(b, kOut0)));
  else
    DapCommand("  WAVEFORM (%d, %d, %d, %s%s)\r\n", w.nWaveform, amplitude, period, C(N(b, kOut0)), C(options));
}

void Limit(const TDapBlockEntry& b, const TDapLimitPars& l) {
  DapCommand((l.wFlags & 1) ? "  DLIMIT" : "  LIMIT");
  DapCommand("   (%s, %s, %d, %d, %s", C(N(b, kIn0)), InsideText(l.nLimitMode), Raw(l.vuLow), Raw(l.vuHigh),
             C(N(b, kOut0)));
  // Hysteresis mode 0 closes the argument list here; any other mode appends the mode text and its
  // two limits.
  if (l.nHystMode == 0)
    DapCommand(")\r\n");
  else
    DapCommand(", %s, %d, %d)\r\n", InsideText(l.nHystMode), Raw(l.vuHystLow), Raw(l.vuHystHigh));
}

// Describes the outputs first and prints the command afterwards. The descriptor starts as a copy
// of the input, is adjusted per mode, and is then copied to the other two outputs.
void Fft(const TDapBlockEntry& b, TDapFFTPars& f) {
  PinDescCopy(b, kIn0, kOut0);
  const TDapPipe& in = Pipe(b, kIn0);
  const double inDelta = in.dXDelta, inLow = in.dRangeLow;
  const LONG inXUnit = in.lXUnit;
  TDapPipe& o = Pipe(b, kOut0);
  const int e = nFftExponent(o.lPacketSize);
  const LONG size = 1L << e;
  // Half the transform length is the default packet size. Modes 0 and 1 restore the full length
  // and mode 10 uses one value more.
  o.lPacketSize = size / 2;
  o.lXUnit = o.lXUnit == 1 ? 3 : o.lXUnit == 2 ? 4 : 0;
  o.dXStart = 0;
  // The line spacing is 1 / (size * step): 1000 points at a step of 0.001 would be 1 apart, 1024
  // points are about 0.977 apart. An input step of 0 gives 0.
  o.dXDelta = inDelta != 0 ? 1 / (size * inDelta) : 0;
  o.lChannels = 1;
  switch (f.nFFTMode) {
    case 0: case 1: o.lPacketSize = size; break;
    case 2: case 3:
      // Undoes the unit change made above, so that input units 1 and 2 come out unchanged; other
      // units stay 0.
      if (o.lXUnit == 3) o.lXUnit = 1;
      else if (o.lXUnit == 4) o.lXUnit = 2;
      break;
    case 4: case 7:
      o.lYUnit = 12;
      // Power goes with the square of the range, and the offset is then taken from the new range:
      // 10 becomes 0.06 * 100 = 6 with an offset of -0.6.
      o.dYRange = 0.06 * o.dYRange * o.dYRange;
      o.dYOffset = -0.1 * o.dYRange;
      // Uses the span before the next line squares it. A range from -10 with span 20 becomes -200
      // with span 400, which stays symmetric.
      o.dRangeLow = inLow * o.dRangeSpan;
      o.dRangeSpan = o.dRangeSpan * o.dRangeSpan;
      break;
    case 5:
      o.lYUnit = 26;
      o.dYRange = 0.25 * o.dYRange;
      o.dYOffset = -0.1 * o.dYRange;
      break;
    case 10:
      // A correlation has values on both sides of zero plus zero itself: size 1024 gives 1025
      // points from -512 to +512 steps. It keeps the input's step and unit, replacing the spectral
      // ones set above.
      o.lPacketSize = size + 1;
      o.dXDelta = inDelta;
      o.lXUnit = inXUnit;
      o.dXStart = -(size / 2) * o.dXDelta;
      break;
    default: break;
  }
  // Must follow the switch, so that the other outputs receive the finished descriptor and not the
  // plain copy of the input.
  PinDescCopy(b, kOut0, kOut1);
  PinDescCopy(b, kOut0, kOut2);
  f.nFftSize = static_cast<int16_t>(size);
  const char* key = (f.wFlags & 1) ? "  FFT32" : "  FFT";
  // Window ids are offset by 170, so 172 prints as 2.
  const int mode = f.nFFTMode, w = f.nWindowId - 170;
  // The mode decides which pins appear. Modes 8 to 10 use other commands and ignore key, so bit 0
  // of wFlags has no effect there.
  switch (mode) {
    case 0: case 6:
      DapCommand("%s (%d, %d, %d, %s, %s, %s)\r\n", key, mode, e, w, C(N(b, kIn0)), C(N(b, kOut0)), C(N(b, kOut1)));
      break;
    case 1: case 3:
      DapCommand("%s (%d, %d, %d, %s, %s, %s, %s)\r\n", key, mode, e, w, C(N(b, kIn0)), C(N(b, kIn1)), C(N(b, kOut0)),
                 C(N(b, kOut1)));
      break;
    case 2:
      DapCommand("%s (%d, %d, %d, %s, %s, %s)\r\n", key, mode, e, w, C(N(b, kIn0)), C(N(b, kIn1)), C(N(b, kOut0)));
      break;
    case 4: case 7:
      DapCommand("%s (%d, %d, %d, %s, %s)\r\n", key, mode, e, w, C(N(b, kIn0)), C(N(b, kOut0)));
      break;
    case 5:
      DapCommand("%s (%d, %d, %d, %s, %s)\r\n", key, mode, e, w, C(N(b, kIn0)), C(PinOutName(b, kOut0)));
      break;
    case 8:
      DapCommand("  CROSSPOWER (%s, %s, 0, %d, %d, %s, %s)\r\n", C(N(b, kIn0)), C(N(b, kIn1)), e, w, C(N(b, kOut0)),
                 C(N(b, kOut1)));
      break;
    case 9:
      // The third output is printed before the second in this mode; swapping them would exchange
      // the contents of the two pipes.
      DapCommand("  CROSSPOWER (%s, %s, 0, %d, %d, %s, %s, %s)\r\n", C(N(b, kIn0)), C(N(b, kIn1)), e, w, C(N(b, kOut0)),
                 C(N(b, kOut2)), C(N(b, kOut1)));
      break;
    case 10: {
      const int n = static_cast<int>(size);
      // The two n / 2 arguments match the x axis set for this mode, which runs from -size / 2 to
      // size / 2.
      DapCommand("  CORRELATE (%s, %s, 0, %d, %d, %d, %d, %s)\r\n", C(N(b, kIn0)), C(N(b, kIn1)), n, n / 2, n / 2, w,
                 C(N(b, kOut0)));
      break;
    }
    default: break;
  }
}

void Average(const TDapBlockEntry& b, TDapAveragePars& a) {
  PinDescCopy(b, kIn0, kOut0);
  const TDapPipe& in = Pipe(b, kIn0);
  // Taken from the input because the output's channel count is reset to 1 below; modes 181 and 183
  // put the original count back.
  const LONG inSize = in.lPacketSize, inChannels = in.lChannels;
  TDapPipe& o = Pipe(b, kOut0);
  o.lChannels = 1;
  switch (a.nAverageModeId) {
    case 180:
      // Each group of nCount values becomes one: a packet of 1000 with count 10 shrinks to 100 and
      // the step grows tenfold. The packet never falls below 1, and a count of 0 or less leaves
      // the descriptor alone.
      if (a.nCount > 0) {
        o.lPacketSize = std::max<LONG>(1, o.lPacketSize / a.nCount);
        o.dXDelta *= a.nCount;
      }
      DapCommand("  AVERAGE (%s, %d, %s)\r\n", C(N(b, kIn0)), a.nCount, C(PinOutName(b, kOut0)));
      break;
    case 181: case 183: {
      o.lChannels = inChannels;
      // The block length is the input packet size, or the host packet size if that is unknown. It
      // is also stored in the record as nOld.
      const int length = static_cast<int>(inSize > 0 ? inSize : HostPacketSize());
      a.nOld = static_cast<int16_t>(length);
      DapCommand("  BAVERAGE (%s, %d, %d, %s)\r\n", C(N(b, kIn0)), length, a.nCount, C(N(b, kOut0)));
      break;
    }
    case 182:
      // The first full average needs nCount values, so the x axis starts later: 10 values at 0.001
      // start at 0.01. With bit 0 set, the extra argument 0 is passed and the start stays as
      // copied.
      if (!(a.wFlags & 1)) o.dXStart = a.nCount * o.dXDelta;
      DapCommand("  RAVERAGE (%s, %d, %s%s)\r\n", C(N(b, kIn0)), a.nCount, C(N(b, kOut0)), (a.wFlags & 1) ? ", 0" : "");
      break;
    default: break;
  }
}

void Skip(const TDapBlockEntry& b, const TDapSkipPars& s) {
  DapCommand("  SKIP (%s, %u, %u, %u, %s)\r\n", C(N(b, kIn0)), s.nBeginSkip, s.nTake, s.nSkip, C(N(b, kOut0)));
  PinDescCopy(b, kIn0, kOut0);
  const TDapPipe& in = Pipe(b, kIn0);
  const LONG inSize = in.lPacketSize, inChannels = in.lChannels;
  TDapPipe& o = Pipe(b, kOut0);
  // The default packet is one taken group; it is replaced below only when whole scans are kept.
  o.lPacketSize = s.nTake;
  const LONG step = s.nTake + s.nSkip;
  // Taking exactly one value per channel drops whole scans, so the output is a slower version of
  // the input. With 2 channels, take 2 and skip 6, step is 8 and the x step grows by 8 / 2 = 4; q
  // is 4, so a packet of 400 becomes 100. If q does not divide the packet evenly, the packet stays
  // at nTake.
  if (s.nTake == inChannels && inChannels != 0) {
    o.dXDelta = step * o.dXDelta / inChannels;
    if (s.nTake != 0 && step % s.nTake == 0) {
      const LONG q = step / s.nTake;
      if (q != 0 && inSize % q == 0) o.lPacketSize = inSize / q;
    }
  }
}

void Pid(LONG bi, const TDapBlockEntry& b, const TDapPIDPars& p) {
  // The second input, if present, continuously updates the variable V<bi>, which the PID command
  // names whether or not that input is connected.
  if (Connected(b, kIn1)) DapCommand(" PVALUE (%s, V%d)\r\n", C(N(b, kIn1)), static_cast<int>(bi));
  // Each of the three gains is passed as a pair, the raw value and 1000. Bit 0 appends two more
  // arguments, and vuReserved supplies them despite its name.
  if (p.wFlags & 1)
    DapCommand("  PID (%s, V%d, %d, %d, %d, %d, %d, %d, %s, %d, %d)\r\n", C(N(b, kIn0)), static_cast<int>(bi), Raw(p.vuP),
               1000, Raw(p.vuI), 1000, Raw(p.vuD), 1000, C(N(b, kOut0)), Raw(p.vuReserved[0]), Raw(p.vuReserved[1]));
  else
    DapCommand("  PID (%s, V%d, %d, %d, %d, %d, %d, %d, %s)\r\n", C(N(b, kIn0)), static_cast<int>(bi), Raw(p.vuP), 1000,
               Raw(p.vuI), 1000, Raw(p.vuD), 1000, C(N(b, kOut0)));
  PinDescCopy(b, kIn0, kOut0);
}

void Thermo(LONG bi, const TDapBlockEntry& b, const TDapThermoPars& t) {
  const int i = static_cast<int>(bi);
  if (Connected(b, kIn1)) DapCommand("  PVALUE (%s, V%dO)\r\n", C(N(b, kIn1)), i);
  // A gain of 0 or less counts as 1, which also keeps the next line from dividing by zero.
  const double gain = t.nADGain > 0 ? t.nADGain : 1;
  const double f = Run().dAdLsb / (gain * 0.00001);
  // Expresses the factor f as the fraction k / m with both parts within 16 bits. Dividing by f +
  // 1, cut to an integer, keeps m * f below 32767: f = 4 gives m = 32767 / 5 = 6553 and k = 26212.
  // For f below 1, m stays at 32767, so f = 0.5 gives k = 16384.
  int m = 32767;
  if (f >= 1) m /= static_cast<int>(f + 1);
  const int k = static_cast<int>(m * f + 0.5);
  // Elements 0 and 1 are exchanged in the command; all other indices are passed as they are.
  const int code = t.nElementIdx == 0 ? 1 : t.nElementIdx == 1 ? 0 : t.nElementIdx;
  // Bit 0 selects the shared variable VCJC; otherwise the block uses its own V<bi>C.
  if (t.wFlags & 1)
    DapCommand("  THERMO (%s, %d, %d, %d, V%dO, %s, VCJC)\r\n", C(N(b, kIn0)), code, k, m, i, C(N(b, kOut0)));
  else
    DapCommand("  THERMO (%s, %d, %d, %d, V%dO, %s, V%dC)\r\n", C(N(b, kIn0)), code, k, m, i, C(N(b, kOut0)), i);
  PinDescCopy(b, kIn0, kOut0);
  TDapPipe& o = Pipe(b, kOut0);
  o.lYUnit = 9;
  o.dYOffset = -100;
  o.dYRange = 500;
  // This span over 65536 raw steps makes one step 0.1. The display range, -100 to 400, is only a
  // part of it.
  o.dRangeLow = -3276.8;
  o.dRangeSpan = 6553.6;
}

void Math(const TDapBlockEntry& b, const TDapMathPars& m) {
  const int p = m.vuParam.lValue;
  const std::string in0 = N(b, kIn0), out0 = N(b, kOut0);
  switch (m.nFunctionId) {
    case 360: DapCommand("  ABS (%s, %s)\r\n", C(in0), C(out0)); break;
    case 361:
      DapCommand("  CABS (%s, %s, %s", C(in0), C(N(b, kIn1)), C(out0));
      // The optional argument has a different threshold in each function: CABS prints it from 2
      // upwards, POLAR already from 1.
      if (p > 1) DapCommand(", %d)\r\n", p); else DapCommand(")\r\n");
      break;
    case 362: DapCommand("  SQRT (%s, %s)\r\n", C(in0), C(out0)); break;
    case 363:
      DapCommand("  POLAR (%s, %s, %s, %s", C(in0), C(N(b, kIn1)), C(out0), C(N(b, kOut1)));
      if (p > 0) DapCommand(", %d)\r\n", p); else DapCommand(")\r\n");
      break;
    case 364:
      DapCommand("  INTEGRATE");
      DapCommand(" (%s, %s", C(in0), C(out0));
      // A connected second input takes precedence over the constant; with neither, the argument
      // list ends here.
      if (Connected(b, kIn1)) DapCommand(", %s)\r\n", C(N(b, kIn1)));
      else if (p > 0) DapCommand(", %d)\r\n", p);
      else DapCommand(")\r\n");
      break;
    case 365: DapCommand("  DELTA (%s, %s)\r\n", C(in0), C(out0)); break;
    default: break;
  }
  PinDescCopy(b, kIn0, kOut0);
  PinDescCopy(b, kIn0, kOut1);
  TDapPipe& o = Pipe(b, kOut0);
  // Only the display range is adapted, 100 to 10 for example, and only if positive, since a
  // negative one has no real root.
  if (m.nFunctionId == 362 && o.dYRange > 0) o.dYRange = std::sqrt(o.dYRange);
}

// The second output of a peak search: the position of the value.
void PositionOutput(const TDapBlockEntry& b, long n) {
  // Copies from the first output, so that output must already have its one-value-per-packet axis.
  // Callers run OnePerPacket before this.
  PinDescCopy(b, kOut0, kOut1);
  TDapPipe& o = Pipe(b, kOut1);
  o.lYUnit = 28;
  o.dYOffset = 0;
  // Positions count within a packet of n values, so the display runs from 0 to n.
  o.dYRange = static_cast<double>(n);
  o.dRangeLow = -32768;
  o.dRangeSpan = 65536;
}

// For commands that reduce a whole input packet to one value. The input's step no longer applies,
// so x counts results from 0.
void OnePerPacket(const TDapBlockEntry& b) {
  PinDescCopy(b, kIn0, kOut0);
  TDapPipe& o = Pipe(b, kOut0);
  o.lPacketSize = 1;
  o.lXUnit = 28;
  o.dXStart = 0;
  o.dXDelta = 1.0;
}

void Stat(const TDapBlockEntry& b, const TDapStatPars& s) {
  // The command works on n values at a time, which makes one result per input packet.
  const long n = Pipe(b, kIn0).lPacketSize;
  const std::string in0 = N(b, kIn0);
  switch (s.nFunctionId) {
    case 370: DapCommand("  VARIANCE (%s, %ld, %s)\r\n", C(in0), n, C(N(b, kOut0))); break;
    case 371: DapCommand("  RMS (%s, %ld, %s)\r\n", C(in0), n, C(N(b, kOut0))); break;
    case 372: case 373:
      DapCommand(s.nFunctionId == 372 ? "  HIGH (%s, %ld, %s" : "  LOW (%s, %ld, %s", C(in0), n, C(PinOutName(b, kOut0)));
      // The position pipe is optional; the same flag controls its descriptor at the end.
      if (s.wFlags & 1) DapCommand(", %s", C(PinOutName(b, kOut1)));
      DapCommand(")\r\n");
      break;
    default: break;
  }
  // Must come before the changes below, because it copies the input descriptor over the whole
  // output and would undo them.
  OnePerPacket(b);
  TDapPipe& o = Pipe(b, kOut0);
  if (s.nFunctionId == 370) {
    o.lYUnit = 47;
    o.dYOffset = 0;
    o.dYRange = o.dYRange * o.dYRange;
    // The low end is multiplied by the span before the span is squared: -10 and 20 become -200 and
    // 400.
    o.dRangeLow = o.dRangeLow * o.dRangeSpan;
    o.dRangeSpan = o.dRangeSpan * o.dRangeSpan;
  } else if (s.nFunctionId == 371) {
    o.dYOffset = 0;
    // An RMS value is not negative, so the display starts at 0 and half of the range is enough:
    // -10 to 10 becomes 0 to 10.
    o.dYRange /= 2;
  } else if ((s.nFunctionId == 372 || s.nFunctionId == 373) && (s.wFlags & 1)) {
    PositionOutput(b, n);
  }
}

void Filter(LONG bi, const TDapBlockEntry& b, const TDapFilterPars& f) {
  // From DAPL version 500 on, the filters use the FIR command names, whose argument lists differ
  // from the older ones. Both forms refer to the coefficients as FIR<bi>.
  const bool fresh = Dap().lDaplVersion >= 500;
  const int i = static_cast<int>(bi);
  const std::string in0 = N(b, kIn0);
  switch (f.nFilterTypeId) {
    case 400:
      DapCommand(fresh ? "  FIRLOWPASS (%s, %d, %s)\r\n" : "  LOWPASS (%s, %d, %s)\r\n", C(in0), f.nReduction,
                 C(PinOutName(b, kOut0)));
      break;
    case 401:
      if (fresh)
        DapCommand("  FIRFILTER (%s,FIR%d,%d,%d,0,0,%s)\r\n", C(in0), i, f.nCoeffs, f.nScaling, C(PinOutName(b, kOut0)));
      else if (f.nScaling == 1)
        DapCommand("  RFILTER (%s, FIR%d, %s%s)\r\n", C(in0), i, C(PinOutName(b, kOut0)), (f.wFlags & 1) ? ", 0" : "");
      else
        DapCommand("  RFILTER (%s, FIR%d, %d, %s%s)\r\n", C(in0), i, f.nScaling, C(PinOutName(b, kOut0)),
                   (f.wFlags & 1) ? ", 0" : "");
      break;
    case 402:
      // The newer command takes the reduction less one, the older one the reduction itself: a
      // factor of 4 prints as 3 or as 4.
      if (fresh)
        DapCommand("  FIRFILTER (%s,FIR%d,%d,%d,0,0,%s,1,%d)\r\n", C(in0), i, f.nCoeffs, f.nScaling,
                   C(PinOutName(b, kOut0)), f.nReduction - 1);
      else
        DapCommand("  FILTER (%s, FIR%d, %d, %s, %d)\r\n", C(in0), i, f.nScaling, C(PinOutName(b, kOut0)), f.nReduction);
      break;
    default: break;
  }
  PinDescCopy(b, kIn0, kOut0);
  // Only types 400 and 402 reduce the data rate. With factor 4 the step becomes four times as long
  // and a packet of 1000 shrinks to 250; a factor of 0 is kept out of the division.
  if ((f.nFilterTypeId == 400 || f.nFilterTypeId == 402) && f.nReduction > 0) {
    TDapPipe& o = Pipe(b, kOut0);
    o.dXDelta *= f.nReduction;
    o.lPacketSize /= f.nReduction;
  }
}

void Transfer(const TDapBlockEntry& b, const TDapTransferPars& t) {
  // Source 435 needs a fourth input pipe; the remaining arguments are the same and are printed
  // once for both commands.
  if (t.nSourceId == 435)
    DapCommand("  TFUNCTION1 (%s, %s, %s, %s", C(N(b, kIn0)), C(N(b, kIn1)), C(N(b, kIn2)), C(N(b, kIn3)));
  else
    DapCommand("  TFUNCTION2 (%s, %s, %s", C(N(b, kIn0)), C(N(b, kIn1)), C(N(b, kIn2)));
  DapCommand(", %d, %s, %s, %d, %d)\r\n", t.nScaling, C(N(b, kOut0)), C(N(b, kOut1)), t.nLimit1, t.nLimit2);
  PinDescCopy(b, kIn0, kOut0);
  TDapPipe& o = Pipe(b, kOut0);
  o.lYUnit = 6;
  o.dYOffset = -327.68;
  o.dYRange = 657.67;
  o.lChannels = 1;
  // Done last, so that both outputs share the unit, the display range and the single channel.
  PinDescCopy(b, kOut0, kOut1);
}

void FindMax(const TDapBlockEntry& b, const TDapFindMaxPars& f) {
  const long n = Pipe(b, kIn0).lPacketSize;
  // Region mode 142 searches the whole packet, from 0 to n - 1, and ignores the limits in the
  // record. It is printed as INSIDE, as are all modes but 141.
  const bool all = f.nRegionModeId == 142;
  const long from = all ? 0 : f.lFrom, to = all ? n - 1 : f.lTo;
  DapCommand("  FINDMAX (%s, %ld, %s, %d, %d, %s", C(N(b, kIn0)), n, f.nRegionModeId == 141 ? "OUTSIDE" : "INSIDE",
             static_cast<int>(from), static_cast<int>(to), C(PinOutName(b, kOut0)));
  if (f.wFlags & 1) DapCommand(", %s", C(PinOutName(b, kOut1)));
  DapCommand(")\r\n");
  // This order is required: the position descriptor is copied from the first output, which
  // OnePerPacket has to set up first.
  OnePerPacket(b);
  if (f.wFlags & 1) PositionOutput(b, n);
}

}  // namespace

void WaveformCommands(LONG, const TDapBlockEntry& b, void* rec) { Waveform(b, As<TDapWaveformPars>(rec)); }

void LimitCommands(LONG, const TDapBlockEntry& b, void* rec) { Limit(b, As<TDapLimitPars>(rec)); }

void FFTCommands(LONG, const TDapBlockEntry& b, void* rec) { Fft(b, As<TDapFFTPars>(rec)); }

void AverageCommands(LONG, const TDapBlockEntry& b, void* rec) { Average(b, As<TDapAveragePars>(rec)); }

void DecibelCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& d = As<TDapDecibelPars>(rec);
  DapCommand("  DECIBEL (%s, %ld, %d, %s)\r\n", C(N(b, kIn0)), static_cast<long>(lRawValue(d.vuZeroDb, false)),
             d.nDecibelFactor, C(N(b, kOut0)));
  PinDescCopy(b, kIn0, kOut0);
  TDapPipe& o = Pipe(b, kOut0);
  o.lYUnit = 6;
  // The display covers -100 to 5, leaving a little room above the zero level.
  o.dYOffset = -100;
  o.dYRange = 105;
}

void SkipCommands(LONG, const TDapBlockEntry& b, void* rec) { Skip(b, As<TDapSkipPars>(rec)); }

void PIDCommands(LONG bi, const TDapBlockEntry& b, void* rec) { Pid(bi, b, As<TDapPIDPars>(rec)); }

void ThermoCommands(LONG bi, const TDapBlockEntry& b, void* rec) { Thermo(bi, b, As<TDapThermoPars>(rec)); }

void MathCommands(LONG, const TDapBlockEntry& b, void* rec) { Math(b, As<TDapMathPars>(rec)); }

void StatCommands(LONG, const TDapBlockEntry& b, void* rec) { Stat(b, As<TDapStatPars>(rec)); }

void InterpolCommands(LONG bi, const TDapBlockEntry& b, void*) {
  // The curve is named by the block index: X<bi> and Y<bi> must be defined under the same number.
  // The record is not used.
  DapCommand("  INTERP (%s, X%d, Y%d, %s)\r\n", C(N(b, kIn0)), static_cast<int>(bi), static_cast<int>(bi),
             C(N(b, kOut0)));
  PinDescCopy(b, kIn0, kOut0);
}

void RangeCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& r = As<TDapRangePars>(rec);
  DapCommand("  RANGE (%s, %s, %d, %d, %s)\r\n", C(N(b, kIn0)), InsideText(r.nRangeModeId), Raw(r.vuLow),
             Raw(r.vuHigh), C(N(b, kOut0)));
  PinDescCopy(b, kIn0, kOut0);
  TDapPipe& o = Pipe(b, kOut0);
  // The command passes only selected values, so they are no longer evenly spaced in time and x
  // counts values instead.
  o.lXUnit = 28;
  o.dXDelta = 1.0;
}

void FilterCommands(LONG bi, const TDapBlockEntry& b, void* rec) { Filter(bi, b, As<TDapFilterPars>(rec)); }

void TransferCommands(LONG, const TDapBlockEntry& b, void* rec) { Transfer(b, As<TDapTransferPars>(rec)); }

void FindMaxCommands(LONG, const TDapBlockEntry& b, void* rec) { FindMax(b, As<TDapFindMaxPars>(rec)); }

void PWMCommands(LONG, const TDapBlockEntry& b, void* rec) {
  const auto& p = As<TDapPWMPars>(rec);
  // Without bit 0 the second input is not used and a literal 0 takes its place, which keeps the
  // positions of the later arguments.
  DapCommand("  PWM (%s, %d, %d, %d, %s, %d, %s)\r\n", C(N(b, kIn0)), Raw(p.vuLow), Raw(p.vuHigh), p.nPulseLen,
             (p.wFlags & 1) ? C(N(b, kIn1)) : "0", p.nBit, C(N(b, kOut0)));
  PinDescCopy(b, kIn0, kOut0);
}

}  // namespace dap
