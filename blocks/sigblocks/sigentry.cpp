// The entry of the signal package: its table of block types and its
// package description for the block framework, which defines the exports.
// What the package answers in its own way is in the description's hooks:
// the host-version warning and the FFT tables at SetInit, the port texts
// without a block and items 6 and 8 of GetInfo, the dialog of a new block,
// the run control (the global calls are those without a host block, the
// logic levels at the global InitSim; the blocks look at the pins in each
// cycle, none at InitSim), named parameters of the live block's type, and
// the keyword control text.
#include <afxwin.h>
#include <blockfw/package.h>

#include <cstring>

#include "fft.h"
#include "sigblocks.h"

namespace {

constexpr UINT LongName(int i) { return IDS_TYPE_NAMES + 2 * i; }
constexpr UINT ShortName(int i) { return IDS_TYPE_NAMES + 2 * i + 1; }

const TOBlockType kTypes[kSigTypeCount] = {
    {5000, LongName(0), ShortName(0), &CreateBlock<CArith>},
    {5001, LongName(1), ShortName(1), &CreateBlock<CMath>},
    {5002, LongName(2), ShortName(2), &CreateBlock<CFenster>},
    {5003, LongName(3), ShortName(3), &CreateBlock<CSpektr>},
    {5004, LongName(4), ShortName(4), &CreateBlock<CFilter>},
    {5005, LongName(5), ShortName(5), &CreateBlock<CStatist>},
    {5006, LongName(6), ShortName(6), &CreateBlock<CNot>},
    {5007, LongName(7), ShortName(7), &CreateBlock<CAnd>},
    {5008, LongName(8), ShortName(8), &CreateBlock<CNand>},
    {5009, LongName(9), ShortName(9), &CreateBlock<COr>},
};

// The port texts of the types, answered when no block is given.
const char* const kPorts[kSigTypeCount] = {"E1,E2,;A,", "E,;A,", "E,;A,", "E,;A,", "E,;A,",
                                           "E,Re,;A,", "E,;A,", "E1,E2,;A,", "E1,E2,;A,", "E1,E2,;A,"};

constexpr DWORD kOldestHost = 300;

char g_szPortText[128];

void SigSetInit(LONG kind, void*, LONG_PTR, LONG_PTR) {
  if (kind == eACQHOSTWINDOW && BlockEnv().HostVersion() < kOldestHost)
    ShowStringMessage(BlockEnv().HostWindow(), MB_OK, IDS_ERROR, IDS_NEWER_HOST);
  if (kind == eACQRELEASE) FreeFftTables();
}

bool SigInfo(const TOInfoQuery& q, LONG_PTR* answer) {
  switch (q.item) {
    case eACQINFOPORTS:
      if (q.block != nullptr) return false;
      if (q.declared == nullptr) {
        *answer = -1;
      } else {
        std::strcpy(g_szPortText, kPorts[q.type - kSigFirstType]);
        *answer = reinterpret_cast<LONG_PTR>(g_szPortText);
      }
      return true;
    case 6:
      *answer = 0;
      return true;
    case eACQINFOLAYERPORTS:
      *answer = -1;
      return true;
    default:
      return false;
  }
}

// The logic levels the host holds as float32, kept as double.
double HostLevel(UINT message) {
  const float* level = reinterpret_cast<const float*>(BlockEnv().SendHostMessage(message, 0, 0));
  return level != nullptr ? static_cast<double>(*level) : 0.0;
}

LONG_PTR SigGlobalInitSim() {
  CSigEnvironment& env = SigEnv();
  env.dLogicLow = HostLevel(ACQM_LOGICLOWGET);
  env.dLogicHigh = HostLevel(ACQM_LOGICHIGHGET);
  env.dLogicThreshold = HostLevel(ACQM_LOGICTHRESHOLDGET);
  return 1;
}

// Run control of the package: the global calls are those without a host
// block, whatever the handle; a handle without a live block (0, stale,
// foreign) touches nothing and gets the answer a block gets.
LONG_PTR SigInitSim(const TORunCall& c) {
  if (c.hostBlock == nullptr) return SigGlobalInitSim();
  if (c.block != nullptr) {
    char ports[128] = {};
    c.block->SetHostBlock(c.hostBlock);
    c.block->PortInfo(ports);
    c.block->InitRun();
  }
  return 1;
}

LONG_PTR SigStarten(const TORunCall&) { return 1; }

LONG_PTR SigStoppen(const TORunCall& c) {
  if (c.hostBlock != nullptr && c.block != nullptr) c.block->Stop();
  return 1;
}

// One cycle: none for the global call (1); the readiness from the host's
// pin counts, the statistics block alone running with its reset input
// open; then the block's Process, 0 for a handle without a block.
LONG_PTR SigSimulation(const TORunCall& c) {
  LONG_PTR result = ACQR_OK;
  if (!SigCycleAdmitted(c.hostBlock, c.type == kSigStatisticsType, c.frame, &result)) return result;
  if (c.block == nullptr) return 0;
  c.block->SetHostBlock(c.hostBlock);
  return c.block->Process(c.frame);
}

const TORunHooks kRun{.initSim = &SigInitSim,
                      .starten = &SigStarten,
                      .pause = nullptr,
                      .simulation = &SigSimulation,
                      .stoppen = &SigStoppen};

}  // namespace

const TOBlockPackage& BlockPackage() {
  static const TOPackageHooks hooks = [] {
    TOPackageHooks h;
    h.getInfo = &SigInfo;
    h.setInit = &SigSetInit;
    h.editNewBlock = true;
    h.simulationNoFrame = 0;
    h.remoteTypeOfBlock = true;
    h.run = &kRun;
    h.control = &ControlText;
    return h;
  }();
  static const TOBlockPackage package{.firstType = kSigFirstType,
                                      .typeCount = kSigTypeCount,
                                      .types = kTypes,
                                      .blockTypes = kSigTypeCount,
                                      .globalInitSim = nullptr,
                                      .globalStoppen = nullptr,
                                      .hooks = &hooks};
  return package;
}

TOBLOCK_PACKAGE_EXPORTS()
TOBLOCK_CONTROL_EXPORT()
