// edasdrv: the exports of the block interface, the table of block objects
// behind the block handles, the global parameter block with the list of
// EDAS units, the information callback and the driver's information box.
#include <host/acqblock.h>
#include <host/hostbase.h>
#include <host/hostplug.h>
#include <host/kelplugin.h>
#include <winplat/sysinfo.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "blocks.h"
#include "edasdlg.h"
#include "frame.h"

namespace edas {
namespace {

constexpr int kSlots = 256;
std::unique_ptr<TBlock> g_apSlots[kSlots + 1];  // handles 1 to 256
// The names blocks refer to, between the global Starten and Stoppen.
std::unique_ptr<std::vector<std::string>> g_pUsedEdasNames;

const char* const kLongNames[] = {"High Speed Analog Input", "Analog Output", "Digital Input", "Digital Output",
                                  "Analog Input", "Rate Generator", "Sperren"};
const char* const kShortNames[] = {"EDAS HS ", "EDAS AO ", "EDAS DI ", "EDAS DO ", "EDAS AI ", "EDAS RG ", "EDAS LK "};
const char* const kPorts[] = {";A,", "E,;", ";A,", "E,;", ";A,", "", ""};

TBlock* Slot(LONG_PTR handle) {
  if (handle < 1 || handle > kSlots) return nullptr;
  return g_apSlots[handle].get();
}

bool AnyBlock() {
  for (int i = 1; i <= kSlots; ++i) {
    if (g_apSlots[i]) return true;
  }
  return false;
}

void DestroyAll() {
  for (auto& s : g_apSlots) s.reset();
}

// A new block of the type in the first empty slot; 0 when the table is full
// (after the message) or the type is not one of the driver's.
LONG_PTR NewBlock(LONG type, HWND window) {
  int slot = 1;
  while (slot <= kSlots && g_apSlots[slot]) ++slot;
  if (slot > kSlots) {
    EdasErrorShow(EdasText(9));
    return 0;
  }
  TBlock* block = CreateBlock(type);
  if (block == nullptr) return 0;
  block->hBlockWnd = window;
  g_apSlots[slot].reset(block);
  return slot;
}

void ShowNotRegistered(const std::string& name) { EdasErrorShow(EdasText(10) + " " + name + " " + EdasText(11)); }

// Reads a length-prefixed text of at most n characters at p.
std::string LengthText(const BYTE* p, int n) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0] <= n ? p[0] : n); }

void PutLengthText(BYTE* p, int n, const std::string& s) {
  size_t len = s.size() < static_cast<size_t>(n) ? s.size() : n;
  p[0] = static_cast<BYTE>(len);
  std::memcpy(p + 1, s.data(), len);
}

}  // namespace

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
  for (int i = 1; i <= kSlots; ++i) {
    if (!g_apSlots[i]) continue;
    std::string name = g_apSlots[i]->sgConnectedEdas.Get();
    bool known = false;
    for (const auto& u : used) known = known || strcasecmp(u.c_str(), name.c_str()) == 0;
    if (!known) used.push_back(name);
  }
  for (const auto& name : used) {
    TEdas* unit = d.EdasList ? d.EdasList->Find(name) : nullptr;
    if (unit == nullptr) {
      ShowNotRegistered(name);
      continue;
    }
    unit->Initialize();
    unit->Connect();
  }
  for (int i = 1; i <= kSlots; ++i) {
    TBlock* b = g_apSlots[i].get();
    if (b == nullptr) continue;
    int index = b->nEdasIndex();
    TEdas* unit = index >= 0 ? d.EdasList->Unit(index) : nullptr;
    // A unit that did not answer serves nobody; a block the unit cannot
    // serve is left without it.
    if (unit != nullptr && (unit->lhSession == 0 || unit->lhSession == -1 || !b->Admit(*unit))) unit = nullptr;
    b->ConnectedEdas = unit;
    if (unit == nullptr) continue;
    switch (b->TaskKind()) {
      case kTaskAI: ++unit->uAIAccessors; break;
      case kTaskAO: ++unit->uAOAccessors; break;
      case kTaskDI: ++unit->uDIAccessors; break;
      case kTaskDO: ++unit->uDOAccessors; break;
      case kTaskHSAI: ++unit->uHSAIAccessors; break;
      default: break;
    }
  }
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
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 1; i <= kSlots; ++i) {
      TBlock* b = g_apSlots[i].get();
      if (b == nullptr || (dynamic_cast<TLockBlock*>(b) != nullptr) != (pass == 0)) continue;
      b->Stoppen();
    }
  }
  for (const auto& name : used) {
    TEdas* unit = d.EdasList ? d.EdasList->Find(name) : nullptr;
    if (unit == nullptr) {
      ShowNotRegistered(name);
    } else if (unit->lhSession != 0 && unit->lhSession != -1) {
      unit->DisConnect();
    }
  }
  for (int i = 1; i <= kSlots; ++i) {
    if (g_apSlots[i]) g_apSlots[i]->ConnectedEdas = nullptr;
  }
  g_pUsedEdasNames.reset();
  NpciDeinit();
  ErrorListShow();
}

// Whether the block can work on the frame: every connected input holds a
// packet and every connected output slot is free. A frame that cannot be
// locked is not ready.
bool FrameReady(HGLOBAL hFrame) {
  auto* f = static_cast<const TAcqSimFrame*>(GlobalLock(hFrame));
  if (f == nullptr) return false;
  bool ready = true;
  for (int i = 0; i < kAcqMaxPins; ++i) {
    if (f->anInputState[i] >= 0 && f->ahInput[i] == nullptr) ready = false;
    if (f->anOutputState[i] >= 0 && f->ahOutput[i] != nullptr) ready = false;
  }
  GlobalUnlock(hFrame);
  return ready;
}

TBlock* BlockOfHandle(LONG_PTR handle) { return Slot(handle); }
TBlock* BlockInSlot(int slot) { return Slot(slot); }

}  // namespace edas

using namespace edas;

extern "C" {

DLLEXPORT LONG_PTR WINAPI SetInit(LONG nKind, void* p, LONG_PTR a, LONG_PTR b) {
  TDriverState& d = Driver();
  switch (static_cast<WORD>(nKind)) {
    case eACQHOSTWINDOW:
      d.hHostWindow = static_cast<HWND>(p);
      d.uHostVersion = static_cast<WORD>(a);
      d.ErrorLog = std::make_unique<std::set<std::string>>();
      d.EdasList = std::make_unique<TEdasList>();
      if (d.uHostVersion < 300) EdasErrorShow(EdasText(5));
      break;
    case eACQMENUBASE:
      d.uMenuBase = static_cast<WORD>(a);
      MenuInsert(static_cast<HWND>(p), d.uMenuBase, static_cast<WORD>(b));
      break;
    case eACQRELEASE:
      DestroyAll();
      d.ErrorLog.reset();
      d.EdasList.reset();
      break;
    default:
      break;
  }
  return 0;
}

DLLEXPORT LONG_PTR WINAPI GetInfo(HWND, LONG nType, LONG nItem, ACQBLOCK, LONG, LONG) {
  // One buffer per item and type: the text stays valid until the next call.
  static char texts[3][7][32];
  const bool ours = nType >= kTypeHSAI && nType <= kTypeLock;
  const int t = ours ? nType - kTypeHSAI : 0;
  switch (static_cast<WORD>(nItem)) {
    case eACQINFOTYPECOUNT: return 7;
    case eACQINFOLONGNAME:
    case eACQINFOSHORTNAME:
    case eACQINFOPORTS: {
      int item = static_cast<WORD>(nItem) - eACQINFOLONGNAME;
      const char* const* table = item == 0 ? kLongNames : item == 1 ? kShortNames : kPorts;
      char* buffer = texts[item][t];
      std::snprintf(buffer, item == 0 ? 32 : 16, "%s", ours ? table[t] : "");
      return reinterpret_cast<LONG_PTR>(buffer);
    }
    case eACQINFOVERSION: return 402;
    case 6: return ours ? 1 : -1;
    case 7: return 0;
    case eACQINFOCOLOR: return 0x6699FF;
    default: return -1;
  }
}

DLLEXPORT LONG_PTR WINAPI Command(HWND, LONG nCommand, LONG_PTR) {
  WORD id = static_cast<WORD>(nCommand);
  WORD base = Driver().uMenuBase;
  if (id == base) {
    InfoBoxShow(EdasText(6), EdasText(7), EdasText(8) + " " + FloatText(2, 1.3));
  } else if (id == base + 1) {
    EdasListEdit(hKelMainWindowGet(), "");
  }
  return 0;
}

DLLEXPORT ACQBLOCK WINAPI GetParameters(HWND hOwner, LONG nType, ACQBLOCK hBlock, LONG_PTR) {
  if (hBlock == 0) {
    hBlock = NewBlock(nType, hOwner);
    if (hBlock == 0) return 0;
  }
  if (TBlock* b = Slot(hBlock)) b->Konfigurieren();
  return hBlock;
}

DLLEXPORT LONG_PTR WINAPI SaveParameters(HWND, LONG, ACQBLOCK hBlock, HFILE hFile) {
  if (TBlock* b = Slot(hBlock)) b->ParameterSpeichern(hFile);
  return 1;
}

DLLEXPORT ACQBLOCK WINAPI RestoreParameters(HWND hWnd, LONG nType, LONG_PTR, HFILE hFile) {
  LONG_PTR h = NewBlock(nType, hWnd);
  if (h == 0) return 0;
  Slot(h)->ParameterLaden(hFile);
  if (!Slot(h)->RecordUsable()) {
    g_apSlots[h].reset();
    return 0;
  }
  return h;
}

DLLEXPORT HGLOBAL WINAPI GetGlobalPars(LONG, LONG) {
  if (!AnyBlock() || !Driver().EdasList) return nullptr;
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

DLLEXPORT LONG_PTR WINAPI SetGlobalPars(HGLOBAL hPars, LONG, LONG) {
  if (!AnyBlock()) return 1;
  if (auto* p = static_cast<const BYTE*>(GlobalLock(hPars))) {
    // Only a block of the full size is read.
    if (GlobalSize(hPars) >= kGlobalParsSize && Driver().EdasList) ReadGlobalPars(p, *Driver().EdasList);
    GlobalUnlock(hPars);
  }
  GlobalFree(hPars);
  return 1;
}

DLLEXPORT LONG_PTR WINAPI InitSim(HWND, LONG, ACQBLOCK, LONG, LONG) { return 1; }

DLLEXPORT LONG_PTR WINAPI Starten(HWND hHostBlock, LONG, ACQBLOCK hBlock, LONG, LONG) {
  TDriverState& d = Driver();
  d.MeasuringFlag = true;
  if (!AnyBlock()) return 1;
  if (hHostBlock == nullptr) {
    // The log of the run begins with the global start; the blocks' own
    // starts add to it.
    if (d.ErrorLog) d.ErrorLog->clear();
    GlobalStart();
  } else if (TBlock* b = Slot(hBlock)) {
    b->Starten();
  } else {
    EdasErrorShow(EdasText(12) + IntText(static_cast<long>(hBlock)));
  }
  return 1;
}

DLLEXPORT LONG_PTR WINAPI Pause(HWND, LONG, ACQBLOCK, LONG, LONG) { return 1; }

DLLEXPORT LONG_PTR WINAPI Stoppen(HWND hHostBlock, LONG, ACQBLOCK, LONG, LONG) {
  Driver().MeasuringFlag = false;
  if (!AnyBlock() || hHostBlock != nullptr) return 1;
  GlobalStop();
  return 1;
}

DLLEXPORT LONG_PTR WINAPI Simulation(HWND, LONG, ACQBLOCK hBlock, HGLOBAL hFrame, LONG) {
  TBlock* b = Slot(hBlock);
  if (b == nullptr || !FrameReady(hFrame)) return 0;
  return b->Simulation(Driver().hHostWindow, static_cast<LONG>(hBlock), hFrame);
}

DLLEXPORT LONG_PTR WINAPI DestroyBlock(HWND, LONG, ACQBLOCK hBlock) {
  if (hBlock == 0) return 0;
  if (hBlock >= 1 && hBlock <= 256) g_apSlots[hBlock].reset();
  return 1;
}

DLLEXPORT LONG WINAPI KelCallBack(HANDLE, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  WORD code = static_cast<WORD>(uCommandV);
  if (code == eKelGETDLLINFO && OutParaV != nullptr) {
    auto* info = static_cast<TDLLInfo*>(OutParaV);
    auto put = [](char* field, size_t size, const std::string& text) { std::snprintf(field, size, "%s", text.c_str()); };
    put(info->szName, sizeof info->szName, "EDAS");
    put(info->szDescription, sizeof info->szDescription, EdasText(149));
    put(info->szCopyright, sizeof info->szCopyright, kMakerCompany);
    put(info->szCompany, sizeof info->szCompany, kMakerCompany);
    put(info->szAddress, sizeof info->szAddress, "");
    put(info->szPhone, sizeof info->szPhone, "");
    put(info->szVersion, sizeof info->szVersion, VersionBlockRead("edasdrv.DLL"));
    info->lInterfaceVersion = 200;
    info->lNumOfItems = 1;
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
