// The entry of the signal package: its table of block types (with the port
// texts answered when no block is given) and its package object for the
// block framework, which defines the exports. What the package answers in
// its own way are the object's overrides: the host-version warning and the
// FFT tables at SetInit, items 4 (a type it does not declare), 6 and 8 of
// GetInfo, the dialog of a new block, the run control (the global calls are
// those without a host block, the logic levels at the global InitSim; the
// blocks look at the pins in each cycle, none at InitSim), named parameters
// of the live block's type, and the keyword control text.
#include <afxwin.h>
#include <blockfw/package.h>

#include <cstring>

#include "fft.h"
#include "sigblocks.h"

namespace {

constexpr UINT LongName(int i) { return IDS_TYPE_NAMES + 2 * i; }
constexpr UINT ShortName(int i) { return IDS_TYPE_NAMES + 2 * i + 1; }

constexpr TOBlockType Row(int i, TOBlock* (*create)(), const char* ports) {
  return {kSigFirstType + i, LongName(i), ShortName(i), create, nullptr, nullptr, ports};
}

const TOBlockType kTypes[kSigTypeCount] = {
    Row(0, &CreateBlock<CArith>, "E1,E2,;A,"), Row(1, &CreateBlock<CMath>, "E,;A,"),
    Row(2, &CreateBlock<CFenster>, "E,;A,"),   Row(3, &CreateBlock<CSpektr>, "E,;A,"),
    Row(4, &CreateBlock<CFilter>, "E,;A,"),    Row(5, &CreateBlock<CStatist>, "E,Re,;A,"),
    Row(6, &CreateBlock<CNot>, "E,;A,"),       Row(7, &CreateBlock<CAnd>, "E1,E2,;A,"),
    Row(8, &CreateBlock<CNand>, "E1,E2,;A,"),  Row(9, &CreateBlock<COr>, "E1,E2,;A,"),
};

constexpr DWORD kOldestHost = 300;

void SigSetInit(LONG kind, void*, LONG_PTR, LONG_PTR) {
  if (kind == eACQHOSTWINDOW && BlockEnv().HostVersion() < kOldestHost)
    ShowStringMessage(BlockEnv().HostWindow(), MB_OK, IDS_ERROR, IDS_NEWER_HOST);
  if (kind == eACQRELEASE) FreeFftTables();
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

// The package object. Run control: the global calls are those without a
// host block, whatever the handle; a handle without a live block (0, stale,
// foreign) touches nothing and gets the answer a block gets.
class TOSigPackage : public TOPackage {
 public:
  TOSigPackage()
      : TOPackage({.firstType = kSigFirstType,
                   .typeCount = kSigTypeCount,
                   .types = kTypes,
                   .remoteControl = TORemotePolicy::kBlockType}) {}

  LONG_PTR SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR b) override {
    TOPackage::SetInit(kind, p, a, b);
    SigSetInit(kind, p, a, b);
    return 0;
  }
  // Without a block, a type the package does not declare has no port text;
  // items 6 and 8 are the package's own.
  LONG_PTR GetInfo(const TOInfoQuery& q) override {
    switch (q.item) {
      case eACQINFOPORTS:
        if (q.block == nullptr && q.declared == nullptr) return -1;
        break;
      case 6:
        return 0;
      case eACQINFOLAYERPORTS:
        return -1;
      default:
        break;
    }
    return TOPackage::GetInfo(q);
  }
  void EditNewBlock(TOBlock* block) override { block->EditParameters(); }

  LONG_PTR InitSim(const TORunCall& c) override {
    if (c.hostBlock == nullptr) return SigGlobalInitSim();
    if (c.block != nullptr) {
      char ports[128] = {};
      c.block->SetHostBlock(c.hostBlock);
      c.block->PortInfo(ports);
      c.block->InitRun();
    }
    return 1;
  }
  LONG_PTR Starten(const TORunCall&) override { return 1; }
  // One cycle: 0 for a frame that cannot be locked, none for the global
  // call (1); the readiness from the host's pin counts, the statistics
  // block alone running with its reset input open; then the block's
  // Process, 0 for a handle without a block.
  LONG_PTR Simulation(const TORunCall& c) override {
    if (c.frame == nullptr) return 0;
    LONG_PTR result = ACQR_OK;
    if (!SigCycleAdmitted(c.hostBlock, c.type == kSigStatisticsType, c.frame, &result)) return result;
    if (c.block == nullptr) return 0;
    c.block->SetHostBlock(c.hostBlock);
    return c.block->Process(c.frame);
  }
  LONG_PTR Stoppen(const TORunCall& c) override {
    if (c.hostBlock != nullptr && c.block != nullptr) c.block->Stop();
    return 1;
  }
  LONG_PTR Control(LONG type, HGLOBAL text, TOBlock* block) override { return ControlText(type, text, block); }
};

}  // namespace

TOPackage& BlockPackage() {
  static TOSigPackage package;
  return package;
}

TOBLOCK_PACKAGE_EXPORTS()
TOBLOCK_CONTROL_EXPORT()
