// InitSim: the run tables from the host's diagram.
#include <cstring>

#include "catalogue.h"
#include "records.h"
#include "runtables.h"

namespace dap {

RunTables& Run() {
  static RunTables tables;
  return tables;
}

double LsbCompute(LONG& range) {
  switch (range) {
    case 0: return 5.0 / 32768;
    case 1: return 5.0 / 65536;
    case 2: case 4: return 10.0 / 65536;
    case 3: return 20.0 / 65536;
    default:
      range = 2;
      return 10.0 / 65536;
  }
}

namespace {

// A packet the host never got back is the host's to free.
void GiveBackPackets(RunTables& r) {
  for (auto* table : {&r.pipes, &r.binIn})
    for (TDapPipe& p : *table) {
      if (p.hPacket != nullptr) {
        lHostMessage(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(p.hPacket), 0);
        p.hPacket = nullptr;
        p.lFill = 0;
        p.lPipeFlags &= ~kPipeComplete;
      }
    }
}

}  // namespace

void RunTablesFree() {
  RunTables& r = Run();
  GiveBackPackets(r);
  BinOutReader reader;
  r = RunTables{};
  r.reader = reader;
}

void RunBlockDestroyed(HLOCAL handle) {
  RunTables& r = Run();
  bool inRun = false;
  for (TDapBlockEntry& b : r.blocks) {
    if (handle == nullptr || b.hParams != handle) continue;
    b.hParams = nullptr;
    inRun = true;
  }
  if (inRun) GiveBackPackets(r);
}

void RawScaling(TDapPipe& p) {
  p.dRawFactor = p.dRangeSpan / (p.bWordSize == 2 ? 65536.0 : 4294967296.0);
  p.dRawOffset = p.dRangeSpan / 2 + p.dRangeLow;
}

namespace {

// A new pipe for the connection, with the values of the run.
TDapPipe NewPipe(LONG id, const char* pinName) {
  const RunTables& r = Run();
  TDapPipe p;
  p.bKind = (pinName != nullptr && (pinName[0] == 't' || pinName[0] == 'T')) ? kPipeTrigger : kPipeBoard;
  p.lPipeId = id;
  p.lPacketSize = r.lPacketSize;
  p.dXDelta = r.dSampleRateRun > 0 ? 1.0 / r.dSampleRateRun : 0;
  // The physical range of the A/D setting; 0 to 10 V as its own range.
  static const double lows[] = {0, -2.5, -5, -10, 0}, spans[] = {5, 5, 10, 20, 10};
  LONG range = Dap().lADRange;
  if (range >= 0 && range <= 4) {
    p.dRangeLow = lows[range];
    p.dRangeSpan = spans[range];
  }
  return p;
}

const char* PinName(HWND host, LPARAM pin) {
  return reinterpret_cast<const char*>(lHostMessage(ACQM_PINNAME, reinterpret_cast<WPARAM>(host), pin));
}

LONG PinConnection(HWND host, LPARAM pin) {
  return static_cast<LONG>(lHostMessage(ACQM_PINCONNECTION, reinterpret_cast<WPARAM>(host), pin));
}

// The pipe of the connection; a new one when there is none yet (-1 when
// the table is full).
LONG FindOrAddPipe(LONG id, HWND host, LPARAM pin, bool* added) {
  RunTables& r = Run();
  *added = false;
  for (size_t i = 0; i < r.pipes.size(); ++i)
    if (r.pipes[i].lPipeId == id) return static_cast<LONG>(i);
  if (r.pipes.size() >= r.pipeCapacity) return -1;
  r.pipes.push_back(NewPipe(id, PinName(host, pin)));
  *added = true;
  return static_cast<LONG>(r.pipes.size() - 1);
}

void GlobalInit() {
  RunTablesFree();
  RunTables& r = Run();
  r.built = true;
  r.blockCapacity = static_cast<WORD>(lHostMessage(ACQM_BLOCKCOUNT, 0, 0));
  LONG links = static_cast<WORD>(lHostMessage(ACQM_LINKCOUNT, 0, 0));
  r.pipeCapacity = static_cast<size_t>(links == 0 ? 1 : links) + 1;
  r.lFullPipe = -1;
  r.lCheckError = 0;
  r.lPacketSize = HostPacketSize();
  const float* threshold = reinterpret_cast<const float*>(lHostMessage(ACQM_LOGICTHRESHOLDGET, 0, 0));
  r.dLogicThreshold = threshold ? *threshold : 0;
  const TDapGlobalPars& g = Dap().globals;
  const double* hostRate = reinterpret_cast<const double*>(lHostMessage(ACQM_RATEGET, 0, 0));
  r.dSampleRateRun = g.dSampleRate > 0 ? g.dSampleRate : (hostRate ? *hostRate : 0);
  r.dOutputRateRun = g.dOutputRate > 0 ? g.dOutputRate : r.dSampleRateRun;
  r.dAdLsb = LsbCompute(Dap().lADRange);
  r.dDaLsb = LsbCompute(Dap().lDARange);
}

void BlockInit(HWND host, LONG type, HLOCAL handle, LONG arg) {
  RunTables& r = Run();
  // Before the global call of a run there are no tables to add to.
  if (!r.built || r.blocks.size() >= r.blockCapacity) return;
  const LONG b = static_cast<LONG>(r.blocks.size());
  r.blocks.push_back(TDapBlockEntry{host, type, handle, arg, 0, 0});
  LONG input = -1;
  const LONG inputs = static_cast<LONG>(lHostMessage(ACQM_INPUTCOUNT, reinterpret_cast<WPARAM>(host), 0));
  for (LONG i = 0; i < inputs; ++i) {
    LONG c = PinConnection(host, AcqInputPin(i));
    if (c < 0) continue;
    bool added = false;
    LONG p = FindOrAddPipe(c, host, AcqInputPin(i), &added);
    if (p < 0) continue;
    r.pipes[static_cast<size_t>(p)].lConsumer = b;
    input = p;
  }
  const TDapTypeRow* row = TypeRow(type);
  const OutputPipes outputs = row != nullptr ? row->outputs : OutputPipes::Own;
  const LONG pins = static_cast<LONG>(lHostMessage(ACQM_OUTPUTCOUNT, reinterpret_cast<WPARAM>(host), 0));
  for (LONG j = 0; j < pins; ++j) {
    LONG c = PinConnection(host, AcqOutputPin(j));
    if (c < 0) continue;
    bool added = false;
    LONG p = FindOrAddPipe(c, host, AcqOutputPin(j), &added);
    if (p < 0) continue;
    TDapPipe& pipe = r.pipes[static_cast<size_t>(p)];
    pipe.lProducer = b;
    if (outputs == OutputPipes::FromAD) pipe.lPipeFlags |= kPipeFromAD;
    if (outputs == OutputPipes::TiedTriggers) {
      RecordLock<const uint16_t> rec(handle);
      if (rec && (rec.get()[0] & 1)) pipe.lLink = input;
    }
    if (outputs == OutputPipes::Tied) pipe.lLink = input;
  }
}

}  // namespace

}  // namespace dap

using namespace dap;

LONG_PTR dap::RunInit(HWND hHostBlock, LONG nType, HLOCAL hRecord, LONG a) {
  if (hHostBlock == nullptr) {
    GlobalInit();
    return 0;
  }
  if (nType == eDapStatus) return 0;
  BlockInit(hHostBlock, nType, hRecord, a);
  return 0;
}
