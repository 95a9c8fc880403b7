// edasdrv: the driver's package on the block framework (its seven types
// with their texts, slot handles, and what the driver answers in its own
// way: GetInfo items of its own, the menu, the global parameter block with
// the list of EDAS units, run control over the units), the information
// callback and the version text of the information box.
#include <blockfw/package.h>
#include <host/acqblock.h>
#include <host/hostbase.h>
#include <host/hostplug.h>
#include <host/kelplugin.h>
#include <kelframe/frame.h>
#include <winplat/sysinfo.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "blocks.h"
#include "edasdlg.h"
#include "edasentry.h"

namespace edas {
namespace {

constexpr size_t kSlots = 256;
// The names blocks refer to, between the global Starten and Stoppen.
std::unique_ptr<std::vector<std::string>> g_pUsedEdasNames;

constexpr int kTypeCount = 7;

// The types with their names and port texts.
const TOBlockType kTypes[kTypeCount] = {
    {kTypeHSAI, 0, 0, &::CreateBlock<THSAIBlock>, "High Speed Analog Input", "EDAS HS ", ";A,"},
    {kTypeAO, 0, 0, &::CreateBlock<TAOBlock>, "Analog Output", "EDAS AO ", "E,;"},
    {kTypeDI, 0, 0, &::CreateBlock<TDIBlock>, "Digital Input", "EDAS DI ", ";A,"},
    {kTypeDO, 0, 0, &::CreateBlock<TDOBlock>, "Digital Output", "EDAS DO ", "E,;"},
    {kTypeAI, 0, 0, &::CreateBlock<TAIBlock>, "Analog Input", "EDAS AI ", ";A,"},
    {kTypeRG, 0, 0, &::CreateBlock<TRGBlock>, "Rate Generator", "EDAS RG ", ""},
    {kTypeLock, 0, 0, &::CreateBlock<TLockBlock>, "Sperren", "EDAS LK ", ""}};

bool Ours(LONG type) { return type >= kTypeHSAI && type <= kTypeLock; }

// Every block of the package is one of the seven.
TEdasBlock* Edas(TOBlock* block) { return static_cast<TEdasBlock*>(block); }

void ShowNotRegistered(const std::string& name) { EdasErrorShow(EdasText(10) + " " + name + " " + EdasText(11)); }

// Reads a length-prefixed text of at most n characters at p.
std::string LengthText(const BYTE* p, int n) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0] <= n ? p[0] : n); }

void PutLengthText(BYTE* p, int n, const std::string& s) {
  size_t len = s.size() < static_cast<size_t>(n) ? s.size() : n;
  p[0] = static_cast<BYTE>(len);
  std::memcpy(p + 1, s.data(), len);
}

}  // namespace

const char* LongName(LONG type) { return Ours(type) ? kTypes[type - kTypeHSAI].longName : ""; }
const char* ShortName(LONG type) { return Ours(type) ? kTypes[type - kTypeHSAI].shortName : ""; }
const char* PortText(LONG type) { return Ours(type) ? kTypes[type - kTypeHSAI].ports : ""; }

TEdasBlock* CreateBlock(LONG type) { return Ours(type) ? Edas(kTypes[type - kTypeHSAI].create()) : nullptr; }

// --- global parameter block ---

void WriteGlobalPars(BYTE* b, const TEdasList& list) {
  std::memset(b, 0, kGlobalParsSize);
  WORD version = kGlobalParsVersion;
  std::memcpy(b, &version, 2);
  for (int i = 0; i < list.Count() && i < kGlobalParsUnits; ++i) {
    const TEdas& u = *list.Unit(i);
    PutLengthText(b + 2 + 16 * i, 15, u.sgEdasIPNummer.Get());
    PutLengthText(b + 258 + 16 * i, 15, u.sgClientIPNummer.Get());
    PutLengthText(b + 514 + 81 * i, 80, list.Name(i));
    SHORT sizes[3] = {static_cast<SHORT>(u.nPaketSizeAIHS), static_cast<SHORT>(u.nPaketSizeAI),
                      static_cast<SHORT>(u.nPaketSizeAO)};
    std::memcpy(b + 1810 + 10 * i, sizes, sizeof sizes);
  }
}

void ReadGlobalPars(const BYTE* b, TEdasList& list) {
  list.Clear();
  for (int i = 0; i < kGlobalParsUnits; ++i) {
    std::string name = LengthText(b + 514 + 81 * i, 80);
    std::string edasIp = LengthText(b + 2 + 16 * i, 15);
    if (name.empty() || edasIp.empty()) continue;
    auto unit = std::make_unique<TEdas>();
    unit->sgEdasIPNummer.Set(edasIp);
    unit->sgClientIPNummer.Set(LengthText(b + 258 + 16 * i, 15));
    SHORT sizes[3];
    std::memcpy(sizes, b + 1810 + 10 * i, sizeof sizes);
    unit->nPaketSizeAIHS = sizes[0];
    unit->nPaketSizeAI = sizes[1];
    unit->nPaketSizeAO = sizes[2];
    list.Add(name, std::move(unit));
  }
}

// --- version text ---

std::string VersionText(const VS_FIXEDFILEINFO& info) {
  unsigned major = HIWORD(info.dwFileVersionMS), minor = LOWORD(info.dwFileVersionMS);
  unsigned build = LOWORD(info.dwFileVersionLS);
  std::string m = std::to_string(minor + 100).substr(1), b = std::to_string(build + 1000).substr(1);
  return std::to_string(major) + "." + m + "." + b;
}

std::string VersionBlockRead(const char* name) {
  // The version data of the loaded module of that name, as Windows finds
  // a module name without a path.
  char path[MAX_PATH] = {};
  HMODULE module = GetModuleHandleA(name);
  const char* file = module && GetModuleFileNameA(module, path, MAX_PATH) > 0 ? path : name;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(file, &handle);
  if (size == 0) return std::string();
  void* block = nullptr;
  if (MemBlockAlloc(&block, 1, static_cast<LONG>(size)) != 0 || block == nullptr) return std::string();
  std::string text;
  if (GetFileVersionInfoA(file, handle, size, block)) {
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    if (VerQueryValueA(block, "\\", reinterpret_cast<void**>(&info), &len) && info && len >= sizeof *info)
      text = VersionText(*info);
  }
  MemBlockFree(&block);
  return text;
}

// --- run control ---

void GlobalStart() {
  TDriverState& d = Driver();
  NpciInit();
  g_pUsedEdasNames = std::make_unique<std::vector<std::string>>();
  auto& used = *g_pUsedEdasNames;
  ForEachBlock([&](ACQBLOCK, TOBlock* block) {
    std::string name = Edas(block)->sgConnectedEdas.Get();
    bool known = false;
    for (const auto& u : used) known = known || strcasecmp(u.c_str(), name.c_str()) == 0;
    if (!known) used.push_back(name);
  });
  for (const auto& name : used) {
    TEdas* unit = d.EdasList ? d.EdasList->Find(name) : nullptr;
    if (unit == nullptr) {
      ShowNotRegistered(name);
      continue;
    }
    unit->Initialize();
    unit->Connect();
  }
  ForEachBlock([&](ACQBLOCK, TOBlock* block) {
    TEdasBlock* b = Edas(block);
    int index = b->nEdasIndex();
    TEdas* unit = index >= 0 ? d.EdasList->Unit(index) : nullptr;
    // A unit that did not answer serves nobody; a block the unit cannot
    // serve is left without it.
    if (unit != nullptr && (unit->lhSession == 0 || unit->lhSession == -1 || !b->Admit(*unit))) unit = nullptr;
    b->ConnectedEdas = unit;
    if (unit == nullptr) return;
    switch (b->TaskKind()) {
      case kTaskAI: ++unit->uAIAccessors; break;
      case kTaskAO: ++unit->uAOAccessors; break;
      case kTaskDI: ++unit->uDIAccessors; break;
      case kTaskDO: ++unit->uDOAccessors; break;
      case kTaskHSAI: ++unit->uHSAIAccessors; break;
      default: break;
    }
  });
  for (const auto& name : used) {
    if (!d.EdasList || d.EdasList->IndexOf(name) < 0) ShowNotRegistered(name);
  }
}

void GlobalStop() {
  TDriverState& d = Driver();
  std::vector<std::string> used;
  if (g_pUsedEdasNames) used = *g_pUsedEdasNames;
  for (const auto& name : used) {
    TEdas* unit = d.EdasList ? d.EdasList->Find(name) : nullptr;
    if (unit == nullptr) {
      ShowNotRegistered(name);
    } else if (unit->lhSession != 0 && unit->lhSession != -1) {
      unit->HerunterFahren();
    }
  }
  // The lock blocks first.
  for (bool locks : {true, false}) {
    ForEachBlock([&](ACQBLOCK, TOBlock* b) {
      if ((b->Type() == kTypeLock) == locks) b->Stop();
    });
  }
  for (const auto& name : used) {
    TEdas* unit = d.EdasList ? d.EdasList->Find(name) : nullptr;
    if (unit == nullptr) {
      ShowNotRegistered(name);
    } else if (unit->lhSession != 0 && unit->lhSession != -1) {
      unit->DisConnect();
    }
  }
  ForEachBlock([](ACQBLOCK, TOBlock* b) { Edas(b)->ConnectedEdas = nullptr; });
  g_pUsedEdasNames.reset();
  NpciDeinit();
  ErrorListShow();
}

// --- what the driver answers in its own way ---

namespace {

LONG_PTR Answer(const char* text) { return reinterpret_cast<LONG_PTR>(text); }

class TOEdasPackage : public TOPackage {
 public:
  TOEdasPackage()
      : TOPackage({.firstType = kTypeHSAI,
                   .typeCount = kTypeCount,
                   .types = kTypes,
                   .handles = TOHandlePolicy::kSlotNumber,
                   .slots = kSlots,
                   .remoteControl = TORemotePolicy::kNone}) {}

  LONG_PTR SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR b) override {
    TOPackage::SetInit(kind, p, a, b);
    TDriverState& d = Driver();
    switch (static_cast<WORD>(kind)) {
      case eACQHOSTWINDOW:
        d.ErrorLog = std::make_unique<std::set<std::string>>();
        d.EdasList = std::make_unique<TEdasList>();
        if (static_cast<WORD>(a) < 300) EdasErrorShow(EdasText(5));
        break;
      case eACQMENUBASE:
        MenuInsert(static_cast<HWND>(p), static_cast<WORD>(a), static_cast<WORD>(b));
        break;
      case eACQRELEASE:
        DestroyAllBlocks();
        d.ErrorLog.reset();
        d.EdasList.reset();
        break;
      default:
        break;
    }
    return 0;
  }

  // The names and port texts of the driver's types come from the table,
  // whatever block the handle names. A type outside the driver's answers
  // empty texts of its own, so that the texts the host keeps for the
  // driver's types stay.
  LONG_PTR GetInfo(const TOInfoQuery& q) override {
    static char none[3][1];
    const bool ours = q.declared != nullptr;
    // The item is the low word of the call's.
    TOInfoQuery item = q;
    item.item = static_cast<WORD>(q.item);
    item.block = nullptr;
    switch (item.item) {
      case eACQINFOTYPECOUNT:
        return kTypeCount;
      case eACQINFOLONGNAME:
      case eACQINFOSHORTNAME:
      case eACQINFOPORTS:
        if (ours) return TOPackage::GetInfo(item);
        none[item.item - eACQINFOLONGNAME][0] = '\0';
        return Answer(none[item.item - eACQINFOLONGNAME]);
      case eACQINFOVERSION:
        return 402;
      case 6:
        return ours ? 1 : -1;
      case 7:
        return 0;
      case eACQINFOCOLOR:
        return 0x6699FF;
      default:
        return -1;
    }
  }

  LONG_PTR Command(HWND, LONG command, LONG_PTR) override {
    WORD id = static_cast<WORD>(command);
    WORD base = static_cast<WORD>(BlockEnv().MenuBase());
    if (id == base) {
      InfoBoxShow(EdasText(6), EdasText(7), EdasText(8) + " " + FloatText(2, 1.3));
    } else if (id == static_cast<WORD>(base + 1)) {
      EdasListEdit(hKelMainWindowGet(), "");
    }
    return 0;
  }

  HGLOBAL GetGlobalPars(LONG, LONG) override {
    if (LiveBlockCount() == 0 || !Driver().EdasList) return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kGlobalParsSize);
    if (h == nullptr) return nullptr;
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    if (p == nullptr) {
      GlobalFree(h);
      return nullptr;
    }
    WriteGlobalPars(p, *Driver().EdasList);
    GlobalUnlock(h);
    return h;
  }

  LONG_PTR SetGlobalPars(HGLOBAL hPars, LONG, LONG) override {
    // While no block exists the host's block is neither read nor freed.
    if (LiveBlockCount() == 0) return 1;
    if (auto* p = static_cast<const BYTE*>(GlobalLock(hPars))) {
      // Only a block of the full size is read.
      if (GlobalSize(hPars) >= kGlobalParsSize && Driver().EdasList) ReadGlobalPars(p, *Driver().EdasList);
      GlobalUnlock(hPars);
    }
    GlobalFree(hPars);
    return 1;
  }

  // Run control: the global start (host block 0) connects the units the
  // blocks name, a block's own start programs its part of the unit; the
  // global stop lets the units go. InitSim answers 1; Pause is the common
  // one.
  LONG_PTR InitSim(const TORunCall&) override { return 1; }

  LONG_PTR Starten(const TORunCall& call) override {
    TDriverState& d = Driver();
    d.MeasuringFlag = true;
    if (LiveBlockCount() == 0) return 1;
    if (call.hostBlock == nullptr) {
      // The log of the run begins with the global start; the blocks' own
      // starts add to it.
      if (d.ErrorLog) d.ErrorLog->clear();
      GlobalStart();
    } else if (call.block != nullptr) {
      call.block->Start();
    } else {
      EdasErrorShow(EdasText(12) + IntText(static_cast<long>(call.handle)));
    }
    return 1;
  }

  // Every cycle answers 0 unless the block's Process says otherwise. A
  // frame that cannot be locked counts as ready: the block's cycle runs
  // (its unit's scheduler goes on) and builds no packet.
  LONG_PTR Simulation(const TORunCall& c) override {
    if (c.block == nullptr) return 0;
    c.block->SetHostBlock(c.hostBlock);
    if (c.frame == nullptr) return c.block->Process(nullptr);
    LONG_PTR result = 0;
    if (c.block->Admit(c.frame, &result)) result = c.block->Process(c.frame);
    return result;
  }

  LONG_PTR Stoppen(const TORunCall& call) override {
    Driver().MeasuringFlag = false;
    if (LiveBlockCount() > 0 && call.hostBlock == nullptr) GlobalStop();
    return 1;
  }

  // DestroyBlock of handle 0 answers 0.
  LONG_PTR DestroyBlock(HWND hostBlock, LONG type, ACQBLOCK handle) override {
    return handle == 0 ? 0 : TOPackage::DestroyBlock(hostBlock, type, handle);
  }

  void Created(TOBlock* block, HWND owner) override { Edas(block)->hBlockWnd = owner; }
  void EditNewBlock(TOBlock* block) override { block->EditParameters(); }
  bool Restored(TOBlock* block) override { return Edas(block)->RecordUsable(); }
  void TableFull() override { EdasErrorShow(EdasText(9)); }
};

}  // namespace
}  // namespace edas

TOPackage& BlockPackage() {
  static edas::TOEdasPackage package;
  return package;
}

TOBLOCK_PACKAGE_EXPORTS()

using namespace edas;

extern "C" {

DLLEXPORT LONG WINAPI KelCallBack(HANDLE, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  WORD code = static_cast<WORD>(uCommandV);
  if (code == eKelGETDLLINFO && OutParaV != nullptr) {
    const std::string description = EdasText(149);
    const std::string version = VersionBlockRead("edasdrv.DLL");
    kelframe::FillDllTexts(static_cast<TDLLInfo*>(OutParaV),
                           {.szName = "EDAS",
                            .szDescription = description.c_str(),
                            .szCopyright = kMakerCompany,
                            .szCompany = kMakerCompany,
                            .szVersion = version.c_str()},
                           1);
  } else if (code == eKelGETITEM && InParaV == 1 && OutParaV != nullptr) {
    auto* item = static_cast<TItemInfo*>(OutParaV);
    // The item's name as the field holds it: 16 characters and the end.
    const char name[] = "Jq Driver for EDAS";
    std::memcpy(item->szName, name, sizeof item->szName - 1);
    item->szName[sizeof item->szName - 1] = '\0';
    item->nKind = 105;
    item->lId = 1;
  }
  return 1;
}

}  // extern "C"
