// The fifteen exports of a framework package, answered from the package's
// table of block types. Each finds the block from its handle and calls one
// virtual operation; a handle the package did not hand out is refused with
// the neutral result of a null handle.
#include <blockfw/package.h>

#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

char g_szName[128];
char g_szPorts[128];
char g_szEmpty[1];

const TOPackageHooks kNoHooks{};

const TOPackageHooks& Hooks() {
  const TOPackageHooks* h = BlockPackage().hooks;
  return h != nullptr ? *h : kNoHooks;
}

// The live blocks: by address, or (a package with slot handles) by slot
// number. An object of the module, not a heap pointer: it goes with the
// module when the host unloads it.
struct TOHandleTable {
  std::unordered_set<ACQBLOCK> addresses;
  std::vector<TOBlock*> slots;  // slot i at index i - 1
};

TOHandleTable& Live() {
  static TOHandleTable table;
  return table;
}

size_t SlotCount() { return Hooks().slots; }

// The handle of the block in slot index i: what the package says for it,
// or the slot number.
ACQBLOCK SlotHandle(size_t i, const TOBlock* block) {
  return Hooks().handleOf ? Hooks().handleOf(block) : static_cast<ACQBLOCK>(i + 1);
}

TOBlock* Block(ACQBLOCK handle) {
  if (handle == 0) return nullptr;
  const TOHandleTable& t = Live();
  if (SlotCount() == 0) return t.addresses.count(handle) != 0 ? TOBlock::BlockFromHandle(handle) : nullptr;
  if (Hooks().handleOf) {
    for (TOBlock* b : t.slots) {
      if (b != nullptr && Hooks().handleOf(b) == handle) return b;
    }
    return nullptr;
  }
  size_t slot = static_cast<size_t>(handle);
  return slot <= t.slots.size() ? t.slots[slot - 1] : nullptr;
}

// The first free slot (from 1), 0 when every slot holds a block.
size_t FreeSlot() {
  TOHandleTable& t = Live();
  t.slots.resize(SlotCount(), nullptr);
  for (size_t i = 0; i < t.slots.size(); ++i) {
    if (t.slots[i] == nullptr) return i + 1;
  }
  return 0;
}

bool TableFull() { return SlotCount() != 0 && FreeSlot() == 0; }

void RefuseFull() {
  if (Hooks().tableFull) Hooks().tableFull();
}

// A block made while every slot is taken: kept by the package outside the
// table, or destroyed; the handle the call answers.
ACQBLOCK BeyondTable(TOBlock* block) {
  const ACQBLOCK handle = Hooks().beyondTable(block);
  if (handle == 0) {
    block->ReleaseHeld();
  }
  delete block;
  return handle;
}

// Puts the block into the table (a slot table has a free slot); its handle.
ACQBLOCK Insert(TOBlock* block) {
  TOHandleTable& t = Live();
  if (SlotCount() == 0) {
    ACQBLOCK h = TOBlock::HandleFromBlock(block);
    t.addresses.insert(h);
    return h;
  }
  size_t slot = FreeSlot();
  t.slots[slot - 1] = block;
  return SlotHandle(slot - 1, block);
}

void Erase(TOBlock* block) {
  TOHandleTable& t = Live();
  if (SlotCount() == 0) {
    t.addresses.erase(TOBlock::HandleFromBlock(block));
    return;
  }
  for (TOBlock*& b : t.slots) {
    if (b == block) {
      b = nullptr;
      return;
    }
  }
}

// A type the package declares (it has names), with or without a block.
const TOBlockType* FindDeclared(LONG type) {
  const TOBlockPackage& p = BlockPackage();
  for (size_t i = 0; i < p.blockTypes; ++i) {
    if (p.types[i].type == type) return &p.types[i];
  }
  return nullptr;
}

const TOBlockType* FindType(LONG type) {
  const TOBlockType* t = FindDeclared(type);
  return t != nullptr && t->create != nullptr ? t : nullptr;
}

// Settles the pin counts of a block from its current parameters.
void RefreshPorts(TOBlock* block) {
  char scratch[128] = {};
  block->PortInfo(scratch);
}

// A new block of the type, not yet in the table; null for a type without
// blocks.
TOBlock* Make(LONG type, HWND owner) {
  const TOBlockType* t = FindType(type);
  if (t == nullptr) return nullptr;
  TOBlock* block = t->create();
  if (block == nullptr) return nullptr;
  RefreshPorts(block);
  if (Hooks().created) Hooks().created(block, owner);
  return block;
}

void Destroy(TOBlock* block) {
  Erase(block);
  block->ReleaseHeld();
  delete block;
}

LONG_PTR Name(UINT id) {
  g_szName[0] = '\0';
  LoadStringA(BlockEnv().Instance(), id, g_szName, sizeof g_szName);
  return reinterpret_cast<LONG_PTR>(g_szName);
}

TOForeignBlocks* g_foreign = nullptr;

TOForeignBlocks* Foreign(LONG type) { return g_foreign != nullptr && g_foreign->Owns(type) ? g_foreign : nullptr; }

}  // namespace

void SetForeignBlocks(TOForeignBlocks* foreign) { g_foreign = foreign; }

bool IsLiveBlock(ACQBLOCK handle) { return Block(handle) != nullptr; }
TOBlock* LiveBlock(ACQBLOCK handle) { return Block(handle); }

size_t LiveBlockCount() {
  const TOHandleTable& t = Live();
  size_t n = t.addresses.size();
  for (TOBlock* b : t.slots) n += b != nullptr ? 1 : 0;
  return n;
}

void ForEachBlock(void (*visit)(ACQBLOCK handle, TOBlock* block, void* context), void* context) {
  const TOHandleTable& t = Live();
  if (SlotCount() == 0) {
    // A copy: the visit may destroy the block.
    std::vector<ACQBLOCK> handles(t.addresses.begin(), t.addresses.end());
    for (ACQBLOCK h : handles) {
      if (TOBlock* b = Block(h)) visit(h, b, context);
    }
    return;
  }
  for (size_t i = 0; i < t.slots.size(); ++i) {
    if (t.slots[i] != nullptr) visit(SlotHandle(i, t.slots[i]), t.slots[i], context);
  }
}

void DestroyAllBlocks() {
  ForEachBlock([](ACQBLOCK, TOBlock* b) { Destroy(b); });
}

ACQBLOCK AdoptBlock(TOBlock* block) {
  if (block == nullptr) return 0;
  const bool noHandle = Hooks().handleOf != nullptr && Hooks().handleOf(block) == 0;
  if (noHandle || TableFull()) {
    delete block;
    return 0;
  }
  return Insert(block);
}

TOBlock* SlotBlock(size_t slot) {
  TOHandleTable& t = Live();
  t.slots.resize(SlotCount(), nullptr);
  return slot >= 1 && slot <= t.slots.size() ? t.slots[slot - 1] : nullptr;
}

void ReleaseSlot(size_t slot) {
  TOBlock* block = SlotBlock(slot);
  if (block == nullptr) return;
  Live().slots[slot - 1] = nullptr;
  delete block;
}

namespace blockfw {

LONG_PTR SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR b) {
  TOBlockEnv& env = BlockEnv();
  switch (kind) {
    case eACQHOSTWINDOW:
      env.SetHostWindow(static_cast<HWND>(p));
      env.SetHostVersion(static_cast<DWORD>(a & 0xFFFFFFFF));
      break;
    case eACQMENUBASE:
      env.SetMenuBase(static_cast<DWORD>(a & 0xFFFFFFFF));
      break;
    case eACQRELEASE:
      env.Release();
      break;
    default:
      break;
  }
  if (g_foreign != nullptr) g_foreign->SetInit(kind, p, a, b);
  if (Hooks().setInit) Hooks().setInit(kind, p, a, b);
  return 0;
}

LONG_PTR GetInfo(HWND hostBlock, LONG type, LONG item, ACQBLOCK handle, LONG a, LONG b) {
  const TOBlockPackage& p = BlockPackage();
  if (TOForeignBlocks* f = Foreign(type)) {
    if (item == eACQINFOTYPECOUNT) return p.typeCount;
    if (item == eACQINFOVERSION) return kAcqInterfaceVersion;
    return f->GetInfo(hostBlock, type, item, handle);
  }
  const TOBlockType* t = FindDeclared(type);
  LONG_PTR answer = -1;
  if (Hooks().getInfo && Hooks().getInfo(TOInfoQuery{hostBlock, type, item, Block(handle), a, b, t}, &answer)) {
    return answer;
  }
  switch (item) {
    case eACQINFOTYPECOUNT:
      return p.typeCount;
    case eACQINFOLONGNAME:
      return t ? Name(t->longNameId) : -1;
    case eACQINFOSHORTNAME:
      return t ? Name(t->shortNameId) : -1;
    case eACQINFOPORTS: {
      // The port text needs the block: without one of this package the
      // buffer is returned as it is.
      TOBlock* block = Block(handle);
      if (t != nullptr && block != nullptr) block->PortInfo(g_szPorts);
      return reinterpret_cast<LONG_PTR>(g_szPorts);
    }
    case eACQINFOVERSION:
      return kAcqInterfaceVersion;
    case 6:
      return t ? 1 : 0;
    case 7:
      return 1;
    case eACQINFOLAYERPORTS:
      g_szEmpty[0] = '\0';
      return reinterpret_cast<LONG_PTR>(g_szEmpty);
    default:
      return -1;
  }
}

LONG_PTR Command(HWND wnd, LONG command, LONG_PTR value) {
  return Hooks().command ? Hooks().command(wnd, command, value) : 0;
}

ACQBLOCK GetParameters(HWND owner, LONG type, ACQBLOCK handle, LONG_PTR /*value*/) {
  if (TOForeignBlocks* f = Foreign(type)) return f->GetParameters(owner, type, handle);
  if (handle == 0) {
    const bool beyond = TableFull() && Hooks().beyondTable != nullptr;
    if (TableFull() && !beyond) {
      RefuseFull();
      return 0;
    }
    TOBlock* made = Make(type, owner);
    if (made == nullptr) return 0;
    if (beyond) {
      if (Hooks().editNewBlock) made->EditParameters();
      return BeyondTable(made);
    }
    ACQBLOCK h = Insert(made);
    if (Hooks().editNewBlock) made->EditParameters();
    if (Hooks().handleOf != nullptr) {
      // The dialog may have given the block its handle, or none.
      h = Hooks().handleOf(made);
      if (h == 0) Destroy(made);
    }
    return h;
  }
  TOBlock* block = Block(handle);
  if (Hooks().edit) return Hooks().edit(owner, type, handle, block);
  if (block == nullptr) return 0;
  block->EditParameters();
  return handle;
}

LONG_PTR SaveParameters(HWND, LONG type, ACQBLOCK handle, HFILE file) {
  if (TOForeignBlocks* f = Foreign(type)) {
    f->SaveParameters(type, handle, file);
    return 1;
  }
  if (TOBlock* block = Block(handle)) {
    block->SaveRecord(file);
  } else if (Hooks().saveWithoutBlock) {
    Hooks().saveWithoutBlock(type, handle, file);
  }
  return 1;
}

ACQBLOCK RestoreParameters(HWND owner, LONG type, LONG_PTR, HFILE file) {
  if (TOForeignBlocks* f = Foreign(type)) return f->RestoreParameters(type, file);
  const bool resolved = Hooks().handleOf != nullptr;
  if (!resolved && TableFull()) {
    RefuseFull();
    return 0;
  }
  TOBlock* block = Make(type, owner);
  if (block == nullptr) return 0;
  ACQBLOCK handle = resolved ? 0 : Insert(block);
  block->LoadRecord(file);
  if (Hooks().restored && !Hooks().restored(block)) {
    Destroy(block);
    return 0;
  }
  if (resolved) {
    // The record is read: the block takes its slot now, if it has a
    // handle and a slot is free.
    const bool full = TableFull();
    if (full && Hooks().beyondTable != nullptr && Hooks().handleOf(block) != 0) return BeyondTable(block);
    if (full) RefuseFull();
    if (full || Hooks().handleOf(block) == 0) {
      Destroy(block);
      return 0;
    }
    handle = Insert(block);
  }
  RefreshPorts(block);
  return handle;
}

HGLOBAL GetGlobalPars(LONG, LONG) { return Hooks().getGlobalPars ? Hooks().getGlobalPars() : nullptr; }
LONG_PTR SetGlobalPars(HGLOBAL pars, LONG, LONG) { return Hooks().setGlobalPars ? Hooks().setGlobalPars(pars) : 1; }

const TORunHooks* Run() { return Hooks().run; }

LONG_PTR InitSim(HWND hostBlock, LONG type, ACQBLOCK handle, LONG a, LONG b) {
  if (TOForeignBlocks* f = Foreign(type)) return f->InitSim(hostBlock, type, handle);
  if (Run() && Run()->initSim) return Run()->initSim(TORunCall{hostBlock, type, handle, Block(handle), a, b, nullptr});
  if (handle == 0) {
    const TOBlockPackage& p = BlockPackage();
    return p.globalInitSim ? p.globalInitSim() : 0;
  }
  TOBlock* block = Block(handle);
  if (block == nullptr) return 0;
  block->SetHostBlock(hostBlock);
  block->SetErrorCode(0);
  RefreshPorts(block);
  LONG_PTR result = block->InitRun();
  if (Hooks().checkConnections && !block->CheckConnections()) result = ACQR_UNCONNECTED;
  return result;
}

LONG_PTR Starten(HWND hostBlock, LONG type, ACQBLOCK handle, LONG a, LONG b) {
  if (TOForeignBlocks* f = Foreign(type)) return f->Starten(hostBlock, type, handle);
  if (Run() && Run()->starten) return Run()->starten(TORunCall{hostBlock, type, handle, Block(handle), a, b, nullptr});
  if (handle == 0) {
    const TOBlockPackage& p = BlockPackage();
    return p.globalStarten ? p.globalStarten() : 0;
  }
  TOBlock* block = Block(handle);
  if (block == nullptr) return 0;
  if (block->ErrorCode() != 0) return ACQR_ERROR;
  return static_cast<LONG>(block->Start() & 0xFFFFFFFF);
}

LONG_PTR Pause(HWND hostBlock, LONG type, ACQBLOCK handle, LONG pause, LONG b) {
  if (Run() && Run()->pause) return Run()->pause(TORunCall{hostBlock, type, handle, Block(handle), pause, b, nullptr});
  return 1;
}

LONG_PTR Simulation(HWND hostBlock, LONG type, ACQBLOCK handle, HGLOBAL hFrame, LONG b) {
  if (TOForeignBlocks* f = Foreign(type)) return f->Simulation(hostBlock, type, handle, hFrame);
  auto* frame = static_cast<TAcqSimFrame*>(GlobalLock(hFrame));
  if (frame == nullptr) return Hooks().simulationNoFrame;
  LONG_PTR result = 0;
  if (Run() && Run()->simulation) {
    result = Run()->simulation(TORunCall{hostBlock, type, handle, Block(handle), 0, b, frame});
  } else if (TOBlock* block = Block(handle)) {
    block->SetHostBlock(hostBlock);
    result = Hooks().simulationNotReady;
    if (block->Admit(frame, &result)) result = block->Process(frame);
  }
  GlobalUnlock(hFrame);
  return result;
}

LONG_PTR Stoppen(HWND hostBlock, LONG type, ACQBLOCK handle, LONG a, LONG b) {
  if (TOForeignBlocks* f = Foreign(type)) return f->Stoppen(hostBlock, type, handle);
  if (Run() && Run()->stoppen) return Run()->stoppen(TORunCall{hostBlock, type, handle, Block(handle), a, b, nullptr});
  if (handle == 0) {
    const TOBlockPackage& p = BlockPackage();
    return p.globalStoppen ? p.globalStoppen() : 1;
  }
  TOBlock* block = Block(handle);
  return block ? block->Stop() : 1;
}

LONG_PTR DestroyBlock(HWND, LONG type, ACQBLOCK handle) {
  if (TOForeignBlocks* f = Foreign(type)) {
    f->DestroyBlock(type, handle);
    return 1;
  }
  if (handle == 0) return Hooks().destroyNullHandle;
  if (TOBlock* block = Block(handle)) {
    Destroy(block);
  } else if (Hooks().destroyWithoutBlock) {
    Hooks().destroyWithoutBlock(type, handle);
  }
  return 1;
}

LONG_PTR RemoteControl(HWND hostBlock, ACQBLOCK handle, HGLOBAL value, WORD code, HGLOBAL request) {
  if (Hooks().refuseRemoteControl) return 0;
  if (Hooks().remoteTypeOfBlock) {
    TOBlock* block = Block(handle);
    return block != nullptr ? block->RemoteControl(request, value, code) : 0;
  }
  LRESULT type = BlockEnv().SendHostMessage(ACQM_BLOCKTYPE, reinterpret_cast<WPARAM>(hostBlock), 0);
  if (TOForeignBlocks* f = Foreign(static_cast<LONG>(type)))
    return f->RemoteControl(hostBlock, static_cast<LONG>(type), handle, value, code, request);
  if (TOBlock* block = Block(handle)) block->RemoteControl(request, value, code);
  return 0;
}

LONG_PTR ErrorShow(HWND, ACQBLOCK handle) {
  const auto hook = Hooks().errorShow;
  if (TOBlock* block = Block(handle); block != nullptr && hook != nullptr) hook(block);
  return 0;
}

LONG_PTR Control(LONG_PTR, LONG type, HGLOBAL text, ACQBLOCK handle) {
  if (Hooks().control == nullptr) return -1;
  return Hooks().control(type, text, Block(handle));
}

}  // namespace blockfw
