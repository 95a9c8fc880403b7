// The fifteen exports of a framework package, answered by the package
// object: each finds the live block of its handle and calls one member of
// the package, whose defaults are the common path over the package's table
// of block types; a handle the package did not hand out is refused with the
// neutral result of a null handle.
#include <blockfw/package.h>

#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

char g_szName[128];
char g_szPorts[128];
char g_szEmpty[1];

const TOPackageTable& Table() { return BlockPackage().Table(); }

bool Slotted() { return Table().handles != TOHandlePolicy::kAddress; }
bool PackageHandles() { return Table().handles == TOHandlePolicy::kPackageHandle; }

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

size_t SlotCount() { return Slotted() ? Table().slots : 0; }

// The handle of the block in slot index i: what the package says for it,
// or the slot number.
ACQBLOCK SlotHandle(size_t i, const TOBlock* block) {
  return PackageHandles() ? BlockPackage().HandleOf(block) : static_cast<ACQBLOCK>(i + 1);
}

TOBlock* Block(ACQBLOCK handle) {
  if (handle == 0) return nullptr;
  const TOHandleTable& t = Live();
  if (SlotCount() == 0) return t.addresses.count(handle) != 0 ? TOBlock::BlockFromHandle(handle) : nullptr;
  if (PackageHandles()) {
    for (TOBlock* b : t.slots) {
      if (b != nullptr && BlockPackage().HandleOf(b) == handle) return b;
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

bool AllSlotsTaken() { return SlotCount() != 0 && FreeSlot() == 0; }

// A block made while every slot is taken: kept by the package outside the
// table, or destroyed; the handle the call answers.
ACQBLOCK KeepBeyondTable(TOBlock* block) {
  const ACQBLOCK handle = BlockPackage().BeyondTable(block);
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

const TOBlockType* FindType(LONG type) {
  const TOBlockType* t = BlockPackage().Declared(type);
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
  BlockPackage().Created(block, owner);
  return block;
}

void Destroy(TOBlock* block) {
  Erase(block);
  block->ReleaseHeld();
  delete block;
}

// A name of the type: its text when the row has one (it stays where it
// is), else the string of its id.
LONG_PTR Name(const char* text, UINT id) {
  if (text != nullptr) return reinterpret_cast<LONG_PTR>(text);
  g_szName[0] = '\0';
  LoadStringA(BlockEnv().Instance(), id, g_szName, sizeof g_szName);
  return reinterpret_cast<LONG_PTR>(g_szName);
}

LONG_PTR Text(const char* text) { return reinterpret_cast<LONG_PTR>(text); }

}  // namespace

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
  const bool noHandle = PackageHandles() && BlockPackage().HandleOf(block) == 0;
  if (noHandle || AllSlotsTaken()) {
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

// --- the common path ---

TOPackage::TOPackage(const TOPackageTable& table) : m_table(table) {
  // The handle table is made first, so that it outlives the package object.
  (void)Live();
}

const TOBlockType* TOPackage::Declared(LONG type) const {
  for (const TOBlockType& t : m_table.types) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

LONG_PTR TOPackage::SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR) {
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
  return 0;
}

LONG_PTR TOPackage::GetInfo(const TOInfoQuery& q) {
  const TOBlockType* t = q.declared;
  switch (q.item) {
    case eACQINFOTYPECOUNT:
      return m_table.typeCount;
    case eACQINFOLONGNAME:
      return t ? Name(t->longName, t->longNameId) : -1;
    case eACQINFOSHORTNAME:
      return t ? Name(t->shortName, t->shortNameId) : -1;
    case eACQINFOPORTS:
      // The port text is the block's; without a block the type's, when its
      // row has one, else the buffer as it is.
      if (t != nullptr && q.block != nullptr) {
        q.block->PortInfo(g_szPorts);
      } else if (t != nullptr && t->ports != nullptr) {
        return Text(t->ports);
      }
      return reinterpret_cast<LONG_PTR>(g_szPorts);
    case eACQINFOVERSION:
      return kAcqInterfaceVersion;
    case 6:
      return t ? 1 : 0;
    case 7:
      return 1;
    case eACQINFOLAYERPORTS:
      g_szEmpty[0] = '\0';
      return reinterpret_cast<LONG_PTR>(g_szEmpty);
    case eACQINFOPORTCOUNT:
      return t != nullptr && t->portCounts != nullptr ? Text(t->portCounts) : -1;
    default:
      return -1;
  }
}

LONG_PTR TOPackage::Command(HWND, LONG, LONG_PTR) { return 0; }

ACQBLOCK TOPackage::GetParameters(HWND owner, LONG type, ACQBLOCK handle, LONG_PTR /*value*/) {
  if (handle == 0) {
    const bool beyond = AllSlotsTaken() && PackageHandles();
    if (AllSlotsTaken() && !beyond) {
      TableFull();
      return 0;
    }
    TOBlock* made = Make(type, owner);
    if (made == nullptr) return 0;
    if (beyond) {
      EditNewBlock(made);
      return KeepBeyondTable(made);
    }
    ACQBLOCK h = Insert(made);
    EditNewBlock(made);
    if (PackageHandles()) {
      // The dialog may have given the block its handle, or none.
      h = HandleOf(made);
      if (h == 0) Destroy(made);
    }
    return h;
  }
  TOBlock* block = Block(handle);
  if (block == nullptr) return 0;
  block->EditParameters();
  return handle;
}

LONG_PTR TOPackage::SaveParameters(HWND, LONG, ACQBLOCK handle, HFILE file) {
  if (TOBlock* block = Block(handle)) block->SaveRecord(file);
  return 1;
}

ACQBLOCK TOPackage::RestoreParameters(HWND owner, LONG type, LONG_PTR, HFILE file) {
  const bool resolved = PackageHandles();
  if (!resolved && AllSlotsTaken()) {
    TableFull();
    return 0;
  }
  TOBlock* block = Make(type, owner);
  if (block == nullptr) return 0;
  ACQBLOCK handle = resolved ? 0 : Insert(block);
  block->LoadRecord(file);
  if (!Restored(block)) {
    Destroy(block);
    return 0;
  }
  if (resolved) {
    // The record is read: the block takes its slot now, if it has a
    // handle and a slot is free.
    const bool full = AllSlotsTaken();
    if (full && HandleOf(block) != 0) return KeepBeyondTable(block);
    if (full) TableFull();
    if (full || HandleOf(block) == 0) {
      Destroy(block);
      return 0;
    }
    handle = Insert(block);
  }
  RefreshPorts(block);
  return handle;
}

HGLOBAL TOPackage::GetGlobalPars(LONG, LONG) { return nullptr; }
LONG_PTR TOPackage::SetGlobalPars(HGLOBAL, LONG, LONG) { return 1; }

LONG_PTR TOPackage::InitSim(const TORunCall& c) {
  if (c.handle == 0 || c.block == nullptr) return 0;
  c.block->SetHostBlock(c.hostBlock);
  c.block->SetErrorCode(0);
  RefreshPorts(c.block);
  LONG_PTR result = c.block->InitRun();
  if (!c.block->CheckConnections()) result = ACQR_UNCONNECTED;
  return result;
}

LONG_PTR TOPackage::Starten(const TORunCall& c) {
  if (c.handle == 0 || c.block == nullptr) return 0;
  if (c.block->ErrorCode() != 0) return ACQR_ERROR;
  return static_cast<LONG>(c.block->Start() & 0xFFFFFFFF);
}

LONG_PTR TOPackage::Pause(const TORunCall&) { return 1; }

LONG_PTR TOPackage::Simulation(const TORunCall& c) {
  if (c.frame == nullptr) return ACQR_ERROR;
  if (c.block == nullptr) return 0;
  c.block->SetHostBlock(c.hostBlock);
  LONG_PTR result = ACQR_NODATA;
  if (c.block->Admit(c.frame, &result)) result = c.block->Process(c.frame);
  return result;
}

LONG_PTR TOPackage::Stoppen(const TORunCall& c) {
  if (c.handle == 0 || c.block == nullptr) return 1;
  return c.block->Stop();
}

LONG_PTR TOPackage::DestroyBlock(HWND, LONG, ACQBLOCK handle) {
  if (TOBlock* block = Block(handle)) Destroy(block);
  return 1;
}

LONG_PTR TOPackage::RemoteControl(const TORemoteCall& c) {
  if (c.block == nullptr) return 0;
  const LONG answer = c.block->RemoteControl(c.request, c.value, c.code);
  return m_table.remoteControl == TORemotePolicy::kBlockType ? answer : 0;
}

void TOPackage::ErrorShow(TOBlock*) {}
LONG_PTR TOPackage::Control(LONG, HGLOBAL, TOBlock*) { return -1; }

void TOPackage::Created(TOBlock*, HWND) {}
void TOPackage::EditNewBlock(TOBlock*) {}
bool TOPackage::Restored(TOBlock*) { return true; }
void TOPackage::TableFull() {}

ACQBLOCK TOPackage::BeyondTable(TOBlock*) {
  TableFull();
  return 0;
}

ACQBLOCK TOPackage::HandleOf(const TOBlock*) const { return 0; }

// --- the exports: the block look-up and the frame lock, then the package ---

namespace blockfw {

LONG_PTR SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR b) { return BlockPackage().SetInit(kind, p, a, b); }

LONG_PTR GetInfo(HWND hostBlock, LONG type, LONG item, ACQBLOCK handle, LONG a, LONG b) {
  TOPackage& p = BlockPackage();
  return p.GetInfo(TOInfoQuery{hostBlock, type, item, handle, Block(handle), a, b, p.Declared(type)});
}

LONG_PTR Command(HWND wnd, LONG command, LONG_PTR value) { return BlockPackage().Command(wnd, command, value); }

ACQBLOCK GetParameters(HWND owner, LONG type, ACQBLOCK handle, LONG_PTR value) {
  return BlockPackage().GetParameters(owner, type, handle, value);
}

LONG_PTR SaveParameters(HWND hostBlock, LONG type, ACQBLOCK handle, HFILE file) {
  return BlockPackage().SaveParameters(hostBlock, type, handle, file);
}

ACQBLOCK RestoreParameters(HWND owner, LONG type, LONG_PTR value, HFILE file) {
  return BlockPackage().RestoreParameters(owner, type, value, file);
}

HGLOBAL GetGlobalPars(LONG a, LONG b) { return BlockPackage().GetGlobalPars(a, b); }
LONG_PTR SetGlobalPars(HGLOBAL pars, LONG a, LONG b) { return BlockPackage().SetGlobalPars(pars, a, b); }

LONG_PTR InitSim(HWND hostBlock, LONG type, ACQBLOCK handle, LONG a, LONG b) {
  return BlockPackage().InitSim(TORunCall{hostBlock, type, handle, Block(handle), a, b, nullptr});
}

LONG_PTR Starten(HWND hostBlock, LONG type, ACQBLOCK handle, LONG a, LONG b) {
  return BlockPackage().Starten(TORunCall{hostBlock, type, handle, Block(handle), a, b, nullptr});
}

LONG_PTR Pause(HWND hostBlock, LONG type, ACQBLOCK handle, LONG pause, LONG b) {
  return BlockPackage().Pause(TORunCall{hostBlock, type, handle, Block(handle), pause, b, nullptr});
}

LONG_PTR Simulation(HWND hostBlock, LONG type, ACQBLOCK handle, HGLOBAL hFrame, LONG b) {
  auto* frame = static_cast<TAcqSimFrame*>(GlobalLock(hFrame));
  const LONG_PTR result = BlockPackage().Simulation(TORunCall{hostBlock, type, handle, Block(handle), 0, b, frame});
  if (frame != nullptr) GlobalUnlock(hFrame);
  return result;
}

LONG_PTR Stoppen(HWND hostBlock, LONG type, ACQBLOCK handle, LONG a, LONG b) {
  return BlockPackage().Stoppen(TORunCall{hostBlock, type, handle, Block(handle), a, b, nullptr});
}

LONG_PTR DestroyBlock(HWND hostBlock, LONG type, ACQBLOCK handle) {
  return BlockPackage().DestroyBlock(hostBlock, type, handle);
}

LONG_PTR RemoteControl(HWND hostBlock, ACQBLOCK handle, HGLOBAL value, WORD code, HGLOBAL request) {
  TOPackage& p = BlockPackage();
  switch (p.Table().remoteControl) {
    case TORemotePolicy::kNone:
      return 0;
    case TORemotePolicy::kBlockType: {
      TOBlock* block = Block(handle);
      if (block == nullptr) return 0;
      return p.RemoteControl(TORemoteCall{hostBlock, block->Type(), handle, block, value, code, request});
    }
    case TORemotePolicy::kHostType:
      break;
  }
  const LRESULT type = BlockEnv().SendHostMessage(ACQM_BLOCKTYPE, reinterpret_cast<WPARAM>(hostBlock), 0);
  return p.RemoteControl(TORemoteCall{hostBlock, static_cast<LONG>(type), handle, Block(handle), value, code, request});
}

LONG_PTR ErrorShow(HWND, ACQBLOCK handle) {
  if (TOBlock* block = Block(handle)) BlockPackage().ErrorShow(block);
  return 0;
}

LONG_PTR Control(LONG_PTR, LONG type, HGLOBAL text, ACQBLOCK handle) {
  return BlockPackage().Control(type, text, Block(handle));
}

}  // namespace blockfw
