// The processing and output sections of the board program and the pipe
// tables the cycle transfer reads and writes with.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gen.h"

namespace dap {

namespace {

// Words of one FSMERGE block: the largest divisor of the packet's word
// count not above 4096 that holds whole values.
long MergeBlockSize(const TDapPipe& p) {
  const long w = p.bWordSize / 2;
  const long total = static_cast<long>(p.lPacketSize) * w;
  if (total <= 0 || w <= 0) return 1024;
  long d = total / 4096 + 1;
  long size = total / d;
  for (int steps = 0; size * d != total || size % w != 0; ++steps) {
    if (steps >= 1000) return 1024;
    ++d;
    size = total / d;
  }
  return size;
}

void ColdJunction() {
  const long factor = static_cast<long>(32767 * Run().dAdLsb / 0.001 + 0.5);
  DapCommand("  PCJC1 = PCJC0 * %ld / %d\r\n", factor, 32767);
  DapCommand("  INTERP (PCJC1, XCJC, YCJC, PCJC2)\r\n");
  DapCommand("  PCJC3 = PCJC2 / 10\r\n");
  DapCommand("  PVALUE (PCJC3, VCJC)\r\n");
}

void FromHost() {
  RunTables& r = Run();
  r.binIn.clear();
  DapCommand(Gen().nFromPC == 1 ? "  SEPARATE ($BININ" : "  SEPARATEF ($BININ");
  for (const TDapPipe& p : r.pipes) {
    if (p.bKind != kPipeFromHost) continue;
    DapCommand(",%s", PipeName(p).c_str());
    r.binIn.push_back(p);
    RawScaling(r.binIn.back());
  }
  DapCommand(")\r\n");
}

void ToHost() {
  const RunTables& r = Run();
  const GenState& g = Gen();
  if (g.lBinOutCount == 1) {
    for (const TDapPipe& p : r.pipes) {
      if (p.lPipeId != g.lBinOutPipeId) continue;
      const bool copy = ((p.lPipeFlags & kPipeFromAD) && g.nIP == p.lChannels) || p.bWordSize == 2;
      DapCommand(copy ? "  COPY(%s, $BINOUT)\r\n" : "  MERGE(%s, $BINOUT)\r\n", PipeName(p).c_str());
      break;
    }
    return;
  }
  const bool fsmerge = (Dap().lBoardFlags & kBoardFSMerge) != 0;
  DapCommand(fsmerge ? "  FSMERGE(\"NO_HEADER\"," : "  MERGEF (");
  for (const TDapPipe& p : r.pipes) {
    if (p.bKind != kPipeToHost) continue;
    if (fsmerge)
      DapCommand("%s, %ld,", PipeName(p).c_str(), MergeBlockSize(p));
    else
      DapCommand("%s,", PipeName(p).c_str());
  }
  DapCommand(" $BINOUT)\r\n");
}

}  // namespace

void ProcessingSection() {
  RunTables& r = Run();
  GenState& g = Gen();
  DapCommand("PDEF PRO\r\n");
  if (g.needCJC) ColdJunction();
  for (size_t i = 0; i < r.blocks.size(); ++i) {
    PipeDrain(Dap().hSysOut, true);
    BlockCommands(static_cast<LONG>(i));
  }
  if (g.nFromPC != 0) FromHost();
  if (g.lBinOutCount != 0) ToHost();
  DapCommand("END\r\n");
}

void OutputSection() {
  const DapModule& d = Dap();
  const RunTables& r = Run();
  GenState& g = Gen();
  DapCommand("ODEF OUT %d\r\n", g.nOut);
  if (d.globals.lOutputWait > 0) DapCommand("OUTPUTWAIT %d\r\n", static_cast<int>(d.globals.lOutputWait));
  int lines = 0;
  for (const TDapBlockEntry& b : r.blocks) {
    if (b.lType == eDapDAOut) {
      RecordLock<TDapDAOutPars> p(b.hParams);
      if (!p || !(p->wFlags & 1)) continue;
      if (p->wFlags & 8)
        DapCommand("  SET OP%d B\r\n", p->nOutputNo);
      else
        DapCommand("  SET OP%d A%d\r\n", p->nOutputNo, (p->wFlags & 4) ? 1 : 0);
      ++lines;
    } else if (b.lType == eDapDigOut) {
      RecordLock<TDapDigOutPars> p(b.hParams);
      if (!p || !(p->wFlags & 1)) continue;
      DapCommand("  SET OP%d B\r\n", lines);
      ++lines;
    }
  }
  if (g.nDAExp != 0) fClockCheck(1, lines * g.nDAExp * 4);
  char text[400];
  DapCommand("  TIME %s\r\n", DecimalText(g.dOutTimeUs, text));
  const uint32_t mode = d.globals.lModeFlags;
  if (d.globals.lCycleValues > 0 && (mode & kModeCyclic)) DapCommand("  CYCLE %ld\r\n", static_cast<long>(d.globals.lCycleValues));
  if (mode & kModeBurst) DapCommand("  UPDATE BURST\r\n");
  if (mode & kModeContinuous) DapCommand("  UPDATE CONTINUOUS\r\n");
  if (mode & kModeExtOutClock) DapCommand("  CLOCK EXTERNAL\r\n");
  DapCommand("END\r\n");
}

void CompactPipes() {
  RunTables& r = Run();
  std::vector<TDapPipe> toHost;
  for (TDapPipe& p : r.pipes) {
    if (p.bKind != kPipeToHost) continue;
    toHost.push_back(std::move(p));
    RawScaling(toHost.back());
  }
  r.pipes = std::move(toHost);
}

void BlockCommands(LONG index) {
  const TDapBlockEntry& b = Run().blocks[static_cast<size_t>(index)];
  switch (b.lType) {
    case eDapADChannel: case eDapDigIn: case eDapStatus: case eDapFile: case eDapDiscard:
      return;
    default:
      break;
  }
  RecordLock<char> rec(b.hParams);
  if (!rec) return;
  if (!SignalCommands(index, b, rec.get())) RoutingCommands(index, b, rec.get());
}

namespace {

// The text with pin references replaced by pipe names: a reference is one
// of the letters, then a digit 1..8 (a pin beyond the block's pins names
// no pipe and is left out).
void SendWithPins(const char* text, size_t length, const TDapBlockEntry& b, const char* inputs, const char* outputs,
                  LONG nInputs, LONG nOutputs) {
  for (size_t i = 0; i < length && text[i] != 0; ++i) {
    const char c = text[i];
    const char next = i + 1 < length ? text[i + 1] : 0;
    const bool digit = next >= '1' && next <= '8';
    const int pin = next - '1';
    if (digit && std::strchr(inputs, c) != nullptr) {
      if (pin < nInputs) DapCommand("%s", PinName(b, AcqInputPin(pin)).c_str());
      ++i;
    } else if (digit && outputs != nullptr && std::strchr(outputs, c) != nullptr) {
      if (pin < nOutputs) DapCommand("%s", PinName(b, AcqOutputPin(pin)).c_str());
      ++i;
    } else {
      DapCommand("%c", c);
    }
  }
  DapCommand("\r\n");
}

}  // namespace

void FreeTextEmit(const TDapBlockEntry& b, void* record) {
  const auto* f = static_cast<const TDapFreePars*>(record);
  if (f->nInputs > 0)
    for (int j = 0; j < f->nOutputs; ++j) PinDescCopy(b, AcqInputPin(0), AcqOutputPin(j));
  const SIZE_T room = LocalSize(b.hParams) > kTailOffset ? LocalSize(b.hParams) - kTailOffset : 0;
  const size_t length = std::min<size_t>(room, f->nTextLen > 0 ? static_cast<size_t>(f->nTextLen) : 0);
  SendWithPins(FreeText(record), length, b, "EI", "AO", f->nInputs, f->nOutputs);
}

void ExpressionEmit(const TDapBlockEntry& b, const TDapExpressionPars& e) {
  DapCommand("  %s=", PinName(b, AcqOutputPin(0)).c_str());
  SendWithPins(e.szExpression, sizeof e.szExpression, b, "EIP", nullptr, e.nInputs, 0);
  if (PinId(b, AcqInputPin(0)) >= 0) PinDescCopy(b, AcqInputPin(0), AcqOutputPin(0));
}

}  // namespace dap
