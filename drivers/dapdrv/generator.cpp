// The board program of a run: the frame and options, the pin and trigger
// checks, the declarations of triggers, pipes, variables and vectors.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gen.h"
#include "recordcheck.h"

namespace dap {

namespace {

void CheckFailed() { Run().lCheckError = 1; }

void PinMissing(const TDapBlockEntry& b, LPARAM pin) {
  const char* name =
      reinterpret_cast<const char*>(lHostMessage(ACQM_PINNAME, reinterpret_cast<WPARAM>(b.hHostBlock), pin));
  nDapMessageBox(Dap().hHostWindow, MB_ICONEXCLAMATION, 1003, 1038, name ? name : "", BlockTitle(b.hHostBlock).c_str());
  CheckFailed();
}

void TakeRange(int value, int& low, int& high) {
  low = std::min(low, value);
  high = std::max(high, value);
}

}  // namespace

// The sections of the blocks that decide and count from their records.

void ADChannelClassify(TDapBlockEntry& b, void* record) {
  const auto* p = static_cast<const TDapADChannelPars*>(record);
  GenState& g = Gen();
  b.lCategory = eDapCatInput;
  g.nIP += p->nChannels;
  if (Dap().lBoardFlags & kBoardSampleHold) g.needSH = true;
}

void CounterClassify(TDapBlockEntry& b, void* record) {
  const auto* p = static_cast<const TDapCounterPars*>(record);
  GenState& g = Gen();
  b.lCategory = eDapCatInput;
  ++g.nIP;
  ++g.nPro;
  (p->nCounter < 5 ? g.needCTL0 : g.needCTL1) = true;
  g.digMin = 0;
  g.digMax = std::max(g.digMax, 4);
}

void QuadClassify(TDapBlockEntry& b, void* record) {
  const auto* p = static_cast<const TDapQuadPars*>(record);
  GenState& g = Gen();
  b.lCategory = eDapCatInput;
  g.nIP += p->nChannels;
  g.nPro += p->nChannels;
  if (p->nPortId < 463) g.needB3 = true;
  if (p->nPortId > 463) g.needB7 = true;
}

void DAOutClassify(TDapBlockEntry& b, void* record) {
  auto* p = static_cast<TDapDAOutPars*>(record);
  GenState& g = Gen();
  ++g.nPro;
  if (p->wFlags & 1) {
    p->nOutputNo = static_cast<int16_t>(g.nOut++);
    b.lCategory = eDapCatOutput;
    if (p->wFlags & 8) {
      b.lCategory = eDapCatProc;
      g.nDAExp = 0;
      for (const char* c = p->szChanList; *c != 0;) {
        ++g.nDAExp;
        TakeRange(static_cast<int>(std::strtol(c, nullptr, 10)), g.daExpMin, g.daExpMax);
        const char* comma = std::strchr(c, ',');
        if (comma == nullptr) break;
        c = comma + 1;
      }
    }
  } else {
    b.lCategory = eDapCatProc;
    if (p->wFlags & 8) TakeRange(p->nExpOut, g.daExpMin, g.daExpMax);
  }
}

void DigOutClassify(TDapBlockEntry& b, void* record) {
  auto* p = static_cast<TDapDigOutPars*>(record);
  GenState& g = Gen();
  b.lCategory = eDapCatProc;
  if (p->wFlags & 1) {
    p->nOutputNo = static_cast<int16_t>(g.nOut++);
    b.lCategory = eDapCatOutput;
  }
  ++g.nPro;
  TakeRange(p->nPort, g.digMin, g.digMax);
}

void ThermoClassify(TDapBlockEntry& b, void* record) {
  const auto* p = static_cast<const TDapThermoPars*>(record);
  GenState& g = Gen();
  b.lCategory = eDapCatProc;
  ++g.nPro;
  if (p->wFlags & 1) {
    g.needCJC = true;
    if (Dap().lBoardFlags & kBoardSampleHold) g.needSH = true;
  }
}

void FreeClassify(TDapBlockEntry& b, void* record) {
  if (static_cast<const TDapFreePars*>(record)->nSection == 1) {
    b.lCategory = eDapCatProc;
    ++Gen().nPro;
  }
}

namespace {

// Pass 1: the category of every block, the counts of the sections and the
// extra input entries; every open pin is reported.
void ClassifyBlocks() {
  RunTables& r = Run();
  GenState& g = Gen();
  for (TDapBlockEntry& b : r.blocks) {
    for (LONG j = 0, n = OutputCount(b); j < n; ++j)
      if (PinId(b, AcqOutputPin(j)) < 0) PinMissing(b, AcqOutputPin(j));
    if (b.lType != eDapWaveform)
      for (LONG i = 0, n = InputCount(b); i < n; ++i)
        if (PinId(b, AcqInputPin(i)) < 0) PinMissing(b, AcqInputPin(i));
    b.lCategory = eDapCatNone;
    if (b.lArg >= 32) {
      ++g.nPro;
      continue;
    }
    RecordLock<char> rec(b.hParams);
    if (!rec) continue;
    const TDapTypeRow* row = TypeRow(b.lType);
    if (row != nullptr && row->classify != nullptr) {
      row->classify(b, rec.get());
      continue;
    }
    // An input takes one input entry, a processing block one line.
    b.lCategory = row != nullptr ? row->category : eDapCatProc;
    if (b.lCategory == eDapCatInput) ++g.nIP;
    if (b.lCategory == eDapCatProc) ++g.nPro;
  }
}

const TDapPipe& RootPipe(const TDapPipe& p) {
  const std::vector<TDapPipe>& pipes = Run().pipes;
  const TDapPipe* r = &p;
  for (size_t steps = 0; r->lLink >= 0 && static_cast<size_t>(r->lLink) < pipes.size() && steps < pipes.size(); ++steps)
    r = &pipes[static_cast<size_t>(r->lLink)];
  return *r;
}

std::string TitleOf(LONG block) {
  const RunTables& r = Run();
  if (block < 0 || static_cast<size_t>(block) >= r.blocks.size()) return "";
  return BlockTitle(r.blocks[static_cast<size_t>(block)].hHostBlock);
}

// Trigger pipes run between DAP blocks, into trigger inputs.
void CheckTriggers() {
  RunTables& r = Run();
  HWND owner = Dap().hHostWindow;
  for (TDapPipe& p : r.pipes) {
    TDapPipe& root = const_cast<TDapPipe&>(RootPipe(p));
    if (root.bKind != kPipeTrigger) continue;
    if (root.lProducer < 0) {
      nDapMessageBox(owner, MB_ICONEXCLAMATION, 1003, 1054, TitleOf(p.lConsumer).c_str());
      CheckFailed();
    } else if (p.lConsumer < 0) {
      nDapMessageBox(owner, MB_ICONEXCLAMATION, 1003, 1039, TitleOf(root.lProducer).c_str());
      CheckFailed();
    } else {
      const TDapBlockEntry& c = r.blocks[static_cast<size_t>(p.lConsumer)];
      if (c.lType == eDapCopy || c.lType == eDapPrivateT) continue;
      ++root.lUseCount;
      for (LONG i = 0, n = InputCount(c); i < n; ++i) {
        if (PinId(c, AcqInputPin(i)) != p.lPipeId) continue;
        const char* name =
            reinterpret_cast<const char*>(lHostMessage(ACQM_PINNAME, reinterpret_cast<WPARAM>(c.hHostBlock), AcqInputPin(i)));
        if (name == nullptr || (name[0] != 't' && name[0] != 'T')) {
          nDapMessageBox(owner, MB_ICONEXCLAMATION, 1003, 1040, BlockTitle(c.hHostBlock).c_str());
          CheckFailed();
        }
        break;
      }
    }
  }
}

template <class T>
const T* RecordOf(const RecordLock<char>& rec) {
  return reinterpret_cast<const T*>(rec.get());
}

// What the pipe's consumer makes of it: word size, name, overrides.
void ConsumerRules(TDapPipe& p, bool& declare, std::string& suffix) {
  const TDapBlockEntry& c = Run().blocks[static_cast<size_t>(p.lConsumer)];
  RecordLock<char> rec(c.hParams);
  if (!rec) return;
  const TDapTypeRow* row = TypeRow(c.lType);
  if (row != nullptr && row->consumes != nullptr) row->consumes(p, rec.get(), declare, suffix);
}

// What the pipe's producer makes of it; false: the pipe is never declared.
bool ProducerRules(TDapPipe& p) {
  const TDapBlockEntry& b = Run().blocks[static_cast<size_t>(p.lProducer)];
  if (b.lArg >= 32) return true;
  RecordLock<char> rec(b.hParams);
  if (!rec) return true;
  const TDapTypeRow* row = TypeRow(b.lType);
  const ProducedPipe produced =
      row != nullptr && row->produces != nullptr ? row->produces(rec.get()) : ProducedPipe::Kept;
  if (produced == ProducedPipe::Undeclared) return false;
  if (produced == ProducedPipe::Long) p.bWordSize = 4;
  return true;
}

}  // namespace

// What a block makes of the pipe into it.

void TransferConsumes(TDapPipe& p, void* record, bool&, std::string&) {
  if (static_cast<const TDapTransferPars*>(record)->nSourceId == 436) p.bWordSize = 4;
}

void DAOutConsumes(TDapPipe& p, void* record, bool& declare, std::string&) {
  const auto* d = static_cast<const TDapDAOutPars*>(record);
  if ((d->wFlags & 1) && !(d->wFlags & 8)) {
    declare = false;
    p.szPipeName = "OP" + std::to_string(d->nOutputNo);
  }
}

void DigOutConsumes(TDapPipe& p, void* record, bool& declare, std::string&) {
  const auto* d = static_cast<const TDapDigOutPars*>(record);
  if (d->wFlags & 1) {
    declare = false;
    p.szPipeName = "OP" + std::to_string(d->nOutputNo);
  }
}

void SeparateConsumes(TDapPipe& p, void* record, bool&, std::string&) {
  const RunTables& r = Run();
  uint16_t& flags = *static_cast<uint16_t*>(record);
  const uint32_t root = p.lLink >= 0 ? r.pipes[static_cast<size_t>(p.lLink)].lPipeFlags : p.lPipeFlags;
  flags = static_cast<uint16_t>((flags & ~1u) | ((root & kPipeFromAD) ? 1u : 0u));
}

void PipeConsumes(TDapPipe& p, void* record, bool&, std::string& suffix) {
  const auto* i = static_cast<const TDapPipePars*>(record);
  if (!(i->wFlags & 2)) {
    p.lPacketSize = i->lValues;
    p.lChannels = i->nChannels;
    p.bWordSize = (i->wFlags & 1) ? 4 : 2;
  }
  if (!(i->wFlags & 4)) {
    p.lXUnit = i->nXUnit;
    p.dXStart = i->dXOffset;
    p.dXDelta = i->dXDelta;
  }
  if (!(i->wFlags & 8)) {
    p.lYUnit = i->nYUnit;
    p.dYOffset = i->dYOffsDisp;
    p.dYRange = i->dYRangeDisp;
    p.dRangeLow = i->dYOffsRaw;
    p.dRangeSpan = i->dYRangeRaw;
  }
  suffix = " MAXSIZE=" + std::to_string(i->nPipeSize) + ((i->wFlags & 16) ? " NOWAIT" : "");
}

// What a block makes of the pipe out of it (bits of the flags word that
// leads every record that has one).

namespace {

uint16_t Flags(const void* record) { return *static_cast<const uint16_t*>(record); }
ProducedPipe LongWhen(bool wide) { return wide ? ProducedPipe::Long : ProducedPipe::Kept; }

}  // namespace

// The pipes out of the A/D and digital inputs are never declared.
ProducedPipe InputProduces(const void*) { return ProducedPipe::Undeclared; }
// Nor are those of a Verteilen block on the A/D inputs (bit 0, which the
// block's consumer rule sets).
ProducedPipe SeparateProduces(const void* record) {
  return (Flags(record) & 1) ? ProducedPipe::Undeclared : ProducedPipe::Kept;
}
ProducedPipe CounterProduces(const void* record) { return LongWhen(!(Flags(record) & 1)); }
ProducedPipe FFTProduces(const void* record) {
  const int16_t mode = static_cast<const TDapFFTPars*>(record)->nFFTMode;
  return LongWhen(mode == 4 || mode == 7 || mode == 8 || mode == 9);
}
ProducedPipe PulsecountProduces(const void* record) { return LongWhen(!(Flags(record) & 2)); }
ProducedPipe TimingProduces(const void* record) { return LongWhen((Flags(record) & 1) != 0); }
ProducedPipe MathProduces(const void* record) {
  return LongWhen(static_cast<const TDapMathPars*>(record)->nFunctionId == 364);
}
ProducedPipe StatProduces(const void* record) {
  return LongWhen(static_cast<const TDapStatPars*>(record)->nFunctionId == 370);
}

namespace {

// Pass 2: triggers and pipes.
void DeclarePipes() {
  RunTables& r = Run();
  GenState& g = Gen();
  const bool countedTriggers = Dap().lDaplVersion < 520;
  for (TDapPipe& p : r.pipes) {
    if (p.bKind == kPipeTrigger && p.lUseCount > 0) {
      if (countedTriggers)
        DapCommand("TRIGGER T%d %d\r\n", static_cast<int>(p.lPipeId), static_cast<int>(p.lUseCount));
      else
        DapCommand("TRIGGER T%d \r\n", static_cast<int>(p.lPipeId));
      p.szPipeName = "T" + std::to_string(p.lPipeId);
      continue;
    }
    bool declare = true;
    std::string suffix;
    if (p.lConsumer < 0) {
      p.bKind = kPipeToHost;
      g.lBinOutPipeId = g.lBinOutCount == 0 ? p.lPipeId : -1;
      ++g.lBinOutCount;
    }
    p.bWordSize = 2;
    if (p.lConsumer >= 0) ConsumerRules(p, declare, suffix);
    if (p.lProducer < 0) {
      p.bKind = kPipeFromHost;
      ++g.nFromPC;
    } else if (!ProducerRules(p)) {
      continue;
    }
    if (p.lLink >= 0 && p.lConsumer >= 0 && r.blocks[static_cast<size_t>(p.lConsumer)].lCategory == eDapCatOutput)
      p.lLink = -1;
    if (p.lProducer >= 0) {
      const TDapBlockEntry& b = r.blocks[static_cast<size_t>(p.lProducer)];
      if (b.lCategory == eDapCatInput && b.lType != eDapCounter && b.lType != eDapQuad) declare = false;
    }
    if (p.lLink < 0 && declare) {
      DapCommand("PIPE P%d%s%s\r\n", static_cast<int>(p.lPipeId), suffix.c_str(), p.bWordSize == 4 ? " LONG" : "");
      p.szPipeName = "P" + std::to_string(p.lPipeId);
    }
  }
}

// "VECTOR name=(" then the values, eight to a line, then ")".
void VectorSend(const char* name, LONG block, const std::vector<int>& values) {
  DapCommand("VECTOR %s%d=(", name, static_cast<int>(block));
  for (size_t i = 0; i < values.size(); ++i) {
    DapCommand("%d", values[i]);
    if (i + 1 < values.size()) DapCommand((i + 1) % 8 == 0 ? ",\r\n" : ",");
  }
  DapCommand(")\r\n");
}

}  // namespace

// The variables and vectors of a block.

void PIDDeclares(LONG bi, const TDapBlockEntry&, void* record) {
  const auto* p = static_cast<const TDapPIDPars*>(record);
  DapCommand("VAR V%d=%d\r\n", static_cast<int>(bi), (p->wFlags & 2) ? lRawValue(p->vuSetpoint, true) : 0);
}

void PulsecountDeclares(LONG bi, const TDapBlockEntry&, void* record) {
  const auto* p = static_cast<const TDapPulsecountPars*>(record);
  const char* type = (p->wFlags & 2) ? "WORD" : "LONG";
  if (p->wFlags & 1) {
    DapCommand("PIPE PPCA%d \r\n", static_cast<int>(bi));
    DapCommand("PIPE PPCB%d %s\r\n", static_cast<int>(bi), type);
  }
  DapCommand("VAR V%d %s\r\n", static_cast<int>(bi), type);
}

void ThermoDeclares(LONG bi, const TDapBlockEntry&, void* record) {
  const auto* p = static_cast<const TDapThermoPars*>(record);
  DapCommand("VAR V%dO\r\n", static_cast<int>(bi));
  if (!(p->wFlags & 1)) DapCommand("VAR V%dC=%d\r\n", static_cast<int>(bi), p->nColdTemp);
}

void InterpolDeclares(LONG bi, const TDapBlockEntry& b, void* record) {
  const auto* p = static_cast<const TDapInterpolPars*>(record);
  const TDapPoint* points = InterpolPoints(record);
  const int n = std::clamp<int>(p->nPoints, 0, kMaxInterpolPoints);
  const int n16 = static_cast<int>(
      std::min<SIZE_T>(static_cast<SIZE_T>(n), (LocalSize(b.hParams) - kTailOffset) / sizeof(TDapPoint)));
  std::vector<int> xs, ys;
  for (int k = 0; k < n16; ++k)
    for (auto [f, list] : {std::pair{points[k].fX, &xs}, std::pair{points[k].fY, &ys}})
      list->push_back(p->nUnit == eDapUnitVolt ? lRawValue(TDapValueUnit{eDapUnitVolt, f, 0}, true)
                                               : static_cast<int16_t>(std::clamp(f, -32768.0f, 32767.0f)));
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  VectorSend("X", bi, xs);
  VectorSend("Y", bi, ys);
  SetCursor(old);
}

void FilterDeclares(LONG bi, const TDapBlockEntry& b, void* record) {
  const auto* p = static_cast<const TDapFilterPars*>(record);
  if (p->nFilterTypeId == 400) return;
  const int16_t* coeffs = FilterCoeffs(record);
  const int n = static_cast<int>(std::min<SIZE_T>(static_cast<SIZE_T>(std::clamp<int>(p->nCoeffs, 0, kMaxFilterCoeffs)),
                                                  (LocalSize(b.hParams) - kTailOffset) / 2));
  VectorSend("FIR", bi, std::vector<int>(coeffs, coeffs + n));
}

namespace {

// Variables and vectors of the blocks, the cold-junction tables and the
// system-section texts of the free blocks.
void DeclareBlocks() {
  RunTables& r = Run();
  for (size_t i = 0; i < r.blocks.size(); ++i) {
    const TDapBlockEntry& b = r.blocks[i];
    RecordLock<char> rec(b.hParams);
    if (!rec) continue;
    const TDapTypeRow* row = TypeRow(b.lType);
    if (row != nullptr && row->declares != nullptr) row->declares(static_cast<LONG>(i), b, rec.get());
  }
  if (Gen().needCJC) {
    for (const char* line : {"VAR VCJC=200\r\n", "PIPE PCJC0\r\n", "PIPE PCJC1\r\n", "PIPE PCJC2\r\n", "PIPE PCJC3\r\n",
                             "VECTOR XCJC=(-5000,-4000,-3000,-2000,-1000,\r\n", "0,1000,2000,3000,4000,5000)\r\n",
                             "VECTOR YCJC=(1086,1378,1663,1943,2221,\r\n", "2500,2783,3071,3368,3678,4004)\r\n"})
      DapCommand("%s", line);
  }
  for (const TDapBlockEntry& b : r.blocks) {
    if (b.lType != eDapFree || b.lArg >= 32) continue;
    RecordLock<char> rec(b.hParams);
    if (rec && RecordOf<TDapFreePars>(rec)->nSection == 0) FreeTextEmit(b, rec.get());
  }
}

// Every block's record within the ranges its commands take; a block
// outside them is reported and nothing reaches the board.
bool RecordsInRange() {
  for (const TDapBlockEntry& b : Run().blocks) {
    RangeFault fault{};
    RecordLock<char> rec(b.hParams);
    const SIZE_T bytes = rec ? LocalSize(b.hParams) : 0;
    if (!RecordInRange(b.lType, rec.get(), bytes, &fault)) {
      RangeFaultShow(Dap().hHostWindow, BlockTitle(b.hHostBlock), fault);
      return false;
    }
  }
  return true;
}

// Every expression block's term reads and names the block's inputs; a
// term that does not is reported and nothing reaches the board.
bool ExpressionsFit() {
  for (const TDapBlockEntry& b : Run().blocks) {
    if (b.lType != eDapExpression) continue;
    RecordLock<char> rec(b.hParams);
    if (!rec) continue;
    const auto& e = *RecordOf<TDapExpressionPars>(rec);
    std::string reason;
    if (!ExpressionFits(e, &reason)) {
      const std::string text(e.szExpression, strnlen(e.szExpression, sizeof e.szExpression));
      nDapMessageBox(Dap().hHostWindow, MB_ICONEXCLAMATION, 1003, 1088, text.c_str(), BlockTitle(b.hHostBlock).c_str(),
                     reason.c_str());
      return false;
    }
  }
  return true;
}

// The program's options.
void SendOptions() {
  const DapModule& d = Dap();
  DapCommand("RESET\r\n");
  DapCommand("OPTION ERRORQ=OFF\r\n");
  const bool unipolar = d.lDARange == 4;  // "0 bis 10 Volt"
  if (d.lBoardClass == 0) DapCommand(unipolar ? "OPTION BPOUTPUT=OFF\r\n" : "OPTION BPOUTPUT=ON\r\n");
  const bool fast = (d.globals.lModeFlags & kModeTaskSwitch) != 0;
  if (d.lDaplVersion >= 500) {
    DapCommand(fast ? "OPTION BUFFERING=OFF\r\n" : "OPTION BUFFERING=MEDIUM\r\n");
    DapCommand(fast ? "OPTION SCHEDULING=FIXED\r\n" : "OPTION SCHEDULING=ADAPTIVE\r\n");
    DapCommand(fast ? "OPTION QUANTUM=200\r\n" : "OPTION QUANTUM=2000\r\n");
    DapCommand((d.lBoardFlags & kBoardAinExpand) ? "OPTION AINEXPAND=ON\r\n" : "OPTION AINEXPAND=OFF\r\n");
    DapCommand("OPTION FFTSIZE=13\r\n");
  } else {
    DapCommand(fast ? "OPTION LLATENCY=ON\r\n" : "OPTION LLATENCY=OFF\r\n");
  }
}

void SendExpansionPorts() {
  const DapModule& d = Dap();
  const GenState& g = Gen();
  if (d.lDacExpand != 0 && g.daExpMin <= g.daExpMax)
    DapCommand(d.lDARange == 4 ? "OUTPORT %d..%d TYPE=1 BPOUTPUT=OFF\r\n" : "OUTPORT %d..%d TYPE=1 BPOUTPUT=ON\r\n",
               g.daExpMin / 4 * 4, g.daExpMax / 4 * 4 + 3);
  if ((d.lDigExpand != 0 || (d.lBoardFlags & kBoardCounter)) && g.digMin <= g.digMax)
    DapCommand("OUTPORT %d..%d TYPE=0\r\n", g.digMin / 4 * 4, g.digMax / 4 * 4 + 3);
}

}  // namespace

int ProgramGenerate(std::string& startText, std::string& ioText) {
  RunTables& r = Run();
  GenState& g = Gen();
  g = GenState{};
  startText.clear();
  ioText.clear();
  if (!r.built) return 1;
  r.lCheckError = 0;
  if (!RecordsInRange() || !ExpressionsFit()) {
    g.failed = true;
    return 0;
  }
  CheckBoardRunning();
  SendOptions();
  ClassifyBlocks();
  SendExpansionPorts();
  CheckTriggers();
  if (r.lCheckError) {
    g.failed = true;
    return 0;
  }
  DapCommand("VAR RUNNING = 0 \r\n");
  DeclarePipes();
  for (bool extra : {g.needSH, g.needCTL0, g.needCTL1, g.needB3, g.needB7, g.needCJC}) g.nIP += extra ? 1 : 0;
  if (!fClockCheck(g.nIP, g.nOut)) {
    g.failed = true;
    return 0;
  }
  DeclareBlocks();
  if (g.nIP != 0 && !InputSection()) {
    startText.clear();
    g.failed = true;
    return 0;
  }
  if (g.lBinOutCount != 0) ++g.nPro;
  if (g.nFromPC != 0) ++g.nPro;
  if (g.nPro != 0) ProcessingSection();
  if (g.nOut != 0) OutputSection();
  CompactPipes();
  if (g.nIP) startText += "IN";
  if (g.nOut) startText += startText.empty() ? "OUT" : " OUT";
  if (g.nPro) startText += startText.empty() ? "PRO" : " PRO";
  if (g.nIP) ioText += "IN";
  if (g.nOut) ioText += ioText.empty() ? "OUT" : " OUT";
  if (!startText.empty()) startText += "\r\n";
  if (!ioText.empty()) ioText += "\r\n";
  if (g.nIP || g.nOut) lHostMessage(ACQM_DAPIOSECTIONS, 0, 0);
  return (g.nIP || g.nPro || g.nOut) ? 1 : 0;
}

}  // namespace dap
