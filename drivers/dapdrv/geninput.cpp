// The input section of the board program and the clock checks.
#include <cmath>
#include <cstdio>

#include "gen.h"
#include "recordcheck.h"

namespace dap {

namespace {

bool RateUsable(double rate) { return std::isfinite(rate) && rate > 0; }

double RoundToIncrement(double t) {
  const double inc = Dap().dTimeIncrement;
  return inc > 0 ? std::floor(t / inc + 0.5) * inc : t;
}

void RateMessage(UINT textId, double value) {
  DapModule& d = Dap();
  const double v = std::isfinite(value) ? std::trunc(value) : 0;
  snprintf(d.szScratch, sizeof d.szScratch, "%.0f", v);
  nDapMessageBox(d.hHostWindow, MB_ICONEXCLAMATION, 1003, textId, d.szScratch);
}

// The filler entries before the section: Sample&Hold entries that cover
// 12 microseconds and, with the exact-rate option, entries until the
// entry time is a whole multiple of the time increment.
void FillerEntries(int& hold, int& fillers) {
  const DapModule& d = Dap();
  GenState& g = Gen();
  hold = 0;
  fillers = 0;
  const double rate = Run().dSampleRateRun;
  if (!RateUsable(rate)) return;  // the clock check reports it
  const double period = 1e6 / rate;
  constexpr int kMostSteps = 100000;
  if (g.needSH) {
    const int n = g.nIP;
    int s = 1;
    for (; s < kMostSteps; ++s) {
      const double t = period / (n + s - 1);
      if (s * t >= 12.0 || t < d.dTimeMinIn) break;
    }
    hold = s;
    g.nIP = n + s - 1;
  }
  if (d.globals.lModeFlags & kModeExactRate) {
    const int n = g.nIP;
    int p = 0;
    bool exact = false;
    for (;; ++p) {
      const double t = period / (n + p);
      if (d.dTimeIncrement > 0) {
        const double steps = t / d.dTimeIncrement;
        if (steps - std::floor(steps) == 0) {
          exact = true;
          break;
        }
      }
      if (t < d.dTimeMinIn || n + p + 1 >= 500) break;
    }
    if (!exact) g.dInexactRate = rate;
    fillers = p;
    g.nIP = n + p;
  }
}

struct Entries {
  int next = 0;
  int Take(int n = 1) {
    int e = next;
    next += n;
    return e;
  }
};

double GainOf(int16_t id) {
  switch (id) {
    case 131: return 10;
    case 132: return 100;
    case 133: return Dap().dMaximumGain;
    default: return 1;
  }
}

// The x axis of an input pipe at the run's sampling rate.
void InputAxis(TDapPipe& p) {
  const RunTables& r = Run();
  p.dXStart = 0;
  if (Dap().globals.lModeFlags & kModeExtInClock) {
    p.lXUnit = 28;
    p.dXDelta = 1.0;
  } else {
    p.lXUnit = 1;
    p.dXDelta = r.dSampleRateRun != 0 ? Gen().nIP / r.dSampleRateRun : 0;
  }
}

LONG PackSize(int32_t own) { return own != 0 ? own : HostPacketSize(); }

// False, with the message, when the channels' packet is more than the
// host hands out (the host's packet size a channel counts as well).
bool ADChannelEntries(const TDapBlockEntry& b, TDapADChannelPars& a, Entries& entries) {
  DapModule& d = Dap();
  TDapPipe* out = PinPipe(b, AcqOutputPin(0));
  double low = -5, span = 10;
  switch (d.lADRange) {
    case 0: low = 0, span = 5; break;
    case 1: low = -2.5, span = 5; break;
    case 2: break;
    case 3: low = -10, span = 20; break;
    case 4: low = 0, span = 10; break;  // 0 to 10 V has its own range
    default: d.lADRange = 2; break;
  }
  const double gain = GainOf(a.nGainId);
  low /= gain;
  span /= gain;
  const LONG g = lGainFromId(a.nGainId);
  std::string names;
  int count = 0;
  for (int k = 0; k < 32; ++k) {
    const uint16_t e = a.awChanList[k];
    const int hi = e >> 2;
    const int lo = (k > 0 && (e & 2)) ? (a.awChanList[k - 1] >> 2) + 1 : hi;
    for (int c = lo; c <= hi; ++c) {
      if (d.lBoardClass == 0) {
        const int entry = entries.Take();
        if (a.nInputTypeId == 123) DapCommand("  SET %s%d S%d %d\r\n", "IP", entry, c, static_cast<int>(g));
        if (a.nInputTypeId == 124) DapCommand("  SET %s%d D%d %d\r\n", "IP", entry, c, static_cast<int>(g));
        if (a.nInputTypeId == 125) DapCommand("  SET %s%d G %d\r\n", "IP", entry, static_cast<int>(g));
        names += (count++ ? "," : "") + std::to_string(entry);
      } else {
        const int entry = entries.Take(4);
        DapCommand("  SET IP(%d..%d) SPG%d \r\n", entry, entry + 3, c);
        for (int i = 0; i < 4; ++i) names += (count++ ? "," : "") + std::to_string(entry + i);
      }
    }
    if (e & 1) break;
  }
  if (out == nullptr) return true;
  const LONG perChannel = PackSize(a.lPackSize);
  if (!InputPacketFits(a.nChannels, perChannel)) {
    RangeFaultShow(d.hHostWindow, BlockTitle(b.hHostBlock), RangeFault{"Paketgr\xf6\xdf" "e", static_cast<long>(perChannel)});
    return false;
  }
  out->szPipeName = (d.lBoardClass == 0 && count == 1) ? "IP" + names : "IP(" + names + ")";
  InputAxis(*out);
  out->lPacketSize = a.nChannels * perChannel;
  out->lYUnit = 5;
  out->dYOffset = out->dRangeLow = low;
  out->dYRange = out->dRangeSpan = span;
  out->lChannels = d.lBoardClass == 0 ? a.nChannels : 4 * a.nChannels;
  return true;
}

void DigInEntry(const TDapBlockEntry& b, TDapDigInPars& p, Entries& entries) {
  if (Dap().lDigExpand == 0) p.nPort = 0;
  const int entry = entries.Take();
  DapCommand("  SET IP%d B%d\r\n", entry, p.nPort);
  TDapPipe* out = PinPipe(b, AcqOutputPin(0));
  if (out == nullptr) return;
  out->szPipeName = "IP" + std::to_string(entry);
  InputAxis(*out);
  out->lYUnit = 28;
  out->dYOffset = out->dRangeLow = -32768;
  out->dYRange = out->dRangeSpan = 65536;
  out->lPacketSize = PackSize(p.lPackSize);
  out->lChannels = 1;
}

void CounterGroup(bool high, Entries& entries) {
  DapCommand("  SET IP%d %s\r\n", entries.Take(), high ? "CTL1" : "CTL0");
  for (const TDapBlockEntry& b : Run().blocks) {
    if (b.lType != eDapCounter || b.lArg >= 32) continue;
    RecordLock<TDapCounterPars> c(b.hParams);
    if (!c || (c->nCounter >= 5) != high) continue;
    const int entry = entries.Take();
    if (c->wFlags & 2)
      DapCommand("  SET IP%d CT%d 10\r\n", entry, c->nCounter);
    else
      DapCommand("  SET IP%d CT%d\r\n", entry, c->nCounter);
    c->nInputEntry = static_cast<int16_t>(entry);
  }
}

void QuadGroup(bool high, Entries& entries) {
  const int group = entries.Take();
  DapCommand("  SET IP%d %s\r\n", group, high ? "B7" : "B3");
  for (const TDapBlockEntry& b : Run().blocks) {
    if (b.lType != eDapQuad || b.lArg >= 32) continue;
    RecordLock<TDapQuadPars> q(b.hParams);
    if (!q || (high ? q->nPortId <= 463 : q->nPortId >= 463)) continue;
    q->nInputEntry = static_cast<int16_t>(group);
    for (int j = 0; j < q->nChannels; ++j) DapCommand("  SET IP%d B%d \r\n", entries.Take(), q->nPortId - 460);
  }
}

// The values of every entry of the section, as the board counts them in
// 32 bits.
bool ValueCountFits(int entries) {
  return static_cast<long long>(Dap().globals.lValueCount) * entries <= 0x7FFFFFFF;
}

}  // namespace

int fClockCheck(int nIn, int nOut) {
  const DapModule& d = Dap();
  RunTables& r = Run();
  GenState& g = Gen();
  int result = 1;
  if (nIn != 0) {
    if (!RateUsable(r.dSampleRateRun)) {
      RateMessage(1055, 1e6 / d.dTimeMax / nIn + 0.99999);
      return 0;
    }
    g.dInTimeUs = RoundToIncrement(1e6 / r.dSampleRateRun / nIn);
    if (d.dTimeMax < g.dInTimeUs) {
      result = 0;
      RateMessage(1055, 1e6 / d.dTimeMax / nIn + 0.99999);
    }
    if (d.dTimeMinIn > g.dInTimeUs) {
      result = 0;
      RateMessage(1056, 1e6 / d.dTimeMinIn / nIn);
    }
    if (g.dInexactRate > 0) {
      result = 0;
      RateMessage(1065, g.dInexactRate);
    }
  }
  if (result == 1 && nOut != 0) {
    if (!RateUsable(r.dOutputRateRun)) {
      RateMessage(1063, 1e6 / d.dTimeMax / nOut + 0.99999);
      return 0;
    }
    g.dOutTimeUs = RoundToIncrement(1e6 / r.dOutputRateRun / nOut);
    if (d.dTimeMax < g.dOutTimeUs) {
      result = 0;
      RateMessage(1063, 1e6 / d.dTimeMax / nOut + 0.99999);
    }
    if (d.dTimeMinOut > g.dOutTimeUs) {
      result = 0;
      RateMessage(1064, 1e6 / d.dTimeMinOut / nOut);
    }
  }
  return result;
}

bool InputSection() {
  DapModule& d = Dap();
  RunTables& r = Run();
  GenState& g = Gen();
  if (d.globals.lValueCount > 0 && !ValueCountFits(g.nIP)) {
    nDapMessageBox(d.hHostWindow, MB_ICONEXCLAMATION, 1003, 1087, static_cast<long>(d.globals.lValueCount), g.nIP);
    return false;
  }
  int hold = 0, fillers = 0;
  FillerEntries(hold, fillers);
  DapCommand("IDEF IN %d\r\n", g.nIP);
  Entries entries;
  if (g.needSH) {
    for (int i = 0; i < hold + fillers; ++i) DapCommand("  SET IP%d S256\r\n", entries.Take());
  } else {
    for (int i = 0; i < fillers; ++i) DapCommand("  SET IP%d S0\r\n", entries.Take());
  }
  if (g.needCTL0) CounterGroup(false, entries);
  if (g.needCTL1) CounterGroup(true, entries);
  if (g.needB3) QuadGroup(false, entries);
  if (g.needB7) QuadGroup(true, entries);
  if (g.needCJC) {
    const int entry = entries.Take();
    DapCommand("  SET IP%d D%d\r\n", entry, static_cast<int>(d.lColdChannel < 0 ? 4 : d.lColdChannel));
    DapCommand("  AVERAGE (IP%d, %d, PCJC0)\r\n", entry, static_cast<int>(d.lColdAverage));
  }
  for (const TDapBlockEntry& b : r.blocks) {
    if (b.lArg >= 32 || (b.lType != eDapADChannel && b.lType != eDapDigIn)) continue;
    RecordLock<char> rec(b.hParams);
    if (!rec) continue;
    if (b.lType == eDapADChannel) {
      if (!ADChannelEntries(b, *reinterpret_cast<TDapADChannelPars*>(rec.get()), entries)) return false;
    } else {
      DigInEntry(b, *reinterpret_cast<TDapDigInPars*>(rec.get()), entries);
    }
  }
  if (!fClockCheck(g.nIP, g.nOut)) return false;
  if (g.dInTimeUs > 0) r.dSampleRateRun = 1e6 / g.dInTimeUs;
  if (g.nOut > 0 && g.dOutTimeUs > 0) r.dOutputRateRun = 1e6 / g.dOutTimeUs;
  for (const TDapBlockEntry& b : r.blocks) {
    if (b.lArg >= 32 || (b.lType != eDapADChannel && b.lType != eDapDigIn)) continue;
    if (TDapPipe* out = PinPipe(b, AcqOutputPin(0))) InputAxis(*out);
  }
  char text[400];
  DapCommand("  TIME %s\r\n", DecimalText(g.dInTimeUs, text));
  if (d.globals.lValueCount > 0 && ValueCountFits(entries.next)) {
    DapCommand("  COUNT %ld\r\n", static_cast<long>(static_cast<long long>(d.globals.lValueCount) * entries.next));
  }
  const uint32_t trigger = d.globals.lModeFlags & 0xFFFF;
  if (trigger == 211) DapCommand("  HTRIGGER ONESHOT\r\n");
  if (trigger == 212) DapCommand("  HTRIGGER GATED\r\n");
  if (d.globals.lModeFlags & kModeExtInClock) DapCommand("  CLOCK EXTERNAL\r\n");
  DapCommand("END\r\n");
  return true;
}

}  // namespace dap
