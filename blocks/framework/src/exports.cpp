// The fifteen exports of a framework package, answered from the package's
// table of block types. Each finds the block from its handle and calls one
// virtual operation; a handle the package did not hand out is refused with
// the neutral result of a null handle.
#include <blockfw/package.h>

#include <cstring>
#include <unordered_set>

namespace {

// Answers the host's calls by passing them to the foreign blocks, where those own the type, or to
// the block behind the handle. Create enters a block in the live set and DestroyBlock takes it
// out; in between, Block turns its handle into a pointer. Text answers are addresses of the static
// buffers here, so a later query overwrites an earlier text.
char g_szName[128];
char g_szPorts[128];
char g_szEmpty[1];

// An object of the module, not a heap pointer: it goes with the module when
// the host unloads it.
std::unordered_set<ACQBLOCK>& Live() {
  static std::unordered_set<ACQBLOCK> live;
  return live;
}

// A type the package declares (it has names), with or without a block.
const TOBlockType* FindDeclared(LONG type) {
  const TOBlockPackage& p = BlockPackage();
  for (size_t i = 0; i < p.blockTypes; ++i) {
    if (p.types[i].type == type) return &p.types[i];
  }
  return nullptr;
}

// A declared type without a create function still answers for its names, but no block can be made
// of it.
const TOBlockType* FindType(LONG type) {
  const TOBlockType* t = FindDeclared(type);
  return t != nullptr && t->create != nullptr ? t : nullptr;
}

// The handle's value is looked up in the live set before it is converted, so a stale handle gives
// null and is not dereferenced.
TOBlock* Block(ACQBLOCK handle) { return IsLiveBlock(handle) ? TOBlock::BlockFromHandle(handle) : nullptr; }

// Settles the pin counts of a block from its current parameters.
void RefreshPorts(TOBlock* block) {
  // The text is dropped; a local buffer keeps g_szPorts, which the host may still be reading,
  // unchanged.
  char scratch[128] = {};
  block->PortInfo(scratch);
}

TOBlock* Create(LONG type) {
  const TOBlockType* t = FindType(type);
  if (t == nullptr) return nullptr;
  TOBlock* block = t->create();
  if (block == nullptr) return nullptr;
  RefreshPorts(block);
  Live().insert(TOBlock::HandleFromBlock(block));
  return block;
}

LONG_PTR Name(UINT id) {
  // Emptied first, so that an id without a string gives an empty text and not the previous name.
  g_szName[0] = '\0';
  LoadStringA(BlockEnv().Instance(), id, g_szName, sizeof g_szName);
  return reinterpret_cast<LONG_PTR>(g_szName);
}

TOForeignBlocks* g_foreign = nullptr;

// Null means the package's own table is responsible for the type, and the callers carry on with
// it.
TOForeignBlocks* Foreign(LONG type) { return g_foreign != nullptr && g_foreign->Owns(type) ? g_foreign : nullptr; }

}  // namespace

// Just the pointer is stored, so the object must outlive its use here; null returns all types to
// the package's table.
void SetForeignBlocks(TOForeignBlocks* foreign) { g_foreign = foreign; }

bool IsLiveBlock(ACQBLOCK handle) { return handle != 0 && Live().count(handle) != 0; }
size_t LiveBlockCount() { return Live().size(); }

namespace blockfw {

// The environment is updated first, so the package's hook and the foreign blocks already see the
// new values. Both are called for every kind, including those the switch ignores.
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
  if (const auto hook = BlockPackage().setInit) hook(kind, p, a, b);
  if (g_foreign != nullptr) g_foreign->SetInit(kind, p, a, b);
  return 0;
}

LONG_PTR GetInfo(HWND hostBlock, LONG type, LONG item, ACQBLOCK handle, LONG a, LONG b) {
  const TOBlockPackage& p = BlockPackage();
  if (TOForeignBlocks* f = Foreign(type)) {
    // Type count and interface version belong to the package as a whole, so they are answered here
    // even for a foreign type.
    if (item == eACQINFOTYPECOUNT) return p.typeCount;
    if (item == eACQINFOVERSION) return kAcqInterfaceVersion;
    return f->GetInfo(hostBlock, type, item, handle);
  }
  const TOBlockType* t = FindDeclared(type);
  LONG_PTR answer = -1;
  // The package may answer any item ahead of the switch. When its hook returns true, its answer is
  // final; on false the common answers below apply. The hook gets a null block for a handle that
  // is not live.
  if (p.getInfo != nullptr && p.getInfo(TOInfoQuery{hostBlock, type, item, Block(handle), a, b, t}, &answer)) {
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

LONG_PTR Command(HWND, LONG, LONG_PTR) { return 0; }

// A null handle asks for a new block. Any other handle must be live: a stale one returns 0 and
// creates nothing.
ACQBLOCK GetParameters(HWND owner, LONG type, ACQBLOCK handle, LONG_PTR /*value*/) {
  if (TOForeignBlocks* f = Foreign(type)) return f->GetParameters(owner, type, handle);
  TOBlock* block = handle == 0 ? Create(type) : Block(handle);
  if (block == nullptr) return 0;
  // An existing block is opened for editing in any case, a new one just where the package wants
  // it.
  if (handle != 0 || BlockPackage().editNewBlocks) block->EditParameters();
  return TOBlock::HandleFromBlock(block);
}

// The result is 1 even for a handle that is not live; nothing is written to the file then.
LONG_PTR SaveParameters(HWND, LONG type, ACQBLOCK handle, HFILE file) {
  if (TOForeignBlocks* f = Foreign(type)) {
    f->SaveParameters(type, handle, file);
    return 1;
  }
  if (TOBlock* block = Block(handle)) block->SaveRecord(file);
  return 1;
}

ACQBLOCK RestoreParameters(HWND, LONG type, LONG_PTR, HFILE file) {
  if (TOForeignBlocks* f = Foreign(type)) return f->RestoreParameters(type, file);
  TOBlock* block = Create(type);
  if (block == nullptr) return 0;
  block->LoadRecord(file);
  // Create settled the pins from the initial parameters; the record may have changed them, so they
  // are settled again.
  RefreshPorts(block);
  return TOBlock::HandleFromBlock(block);
}

HGLOBAL GetGlobalPars(LONG, LONG) { return nullptr; }
LONG_PTR SetGlobalPars(HGLOBAL, LONG, LONG) { return 1; }

LONG_PTR InitSim(HWND hostBlock, LONG type, ACQBLOCK handle, LONG, LONG) {
  if (TOForeignBlocks* f = Foreign(type)) return f->InitSim(hostBlock, type, handle);
  // The null handle stands for the package's global call, not for a block.
  if (handle == 0) {
    const TOBlockPackage& p = BlockPackage();
    return p.globalInitSim ? p.globalInitSim() : 0;
  }
  TOBlock* block = Block(handle);
  if (block == nullptr) return 0;
  block->SetHostBlock(hostBlock);
  // Cleared before InitRun, so that an error of an earlier run does not make Starten refuse this
  // one.
  block->SetErrorCode(0);
  RefreshPorts(block);
  LONG_PTR result = block->InitRun();
  // InitRun has already run at this point; a missing connection replaces its result.
  if (BlockPackage().checkConnections && !block->CheckConnections()) result = ACQR_UNCONNECTED;
  return result;
}

LONG_PTR Starten(HWND hostBlock, LONG type, ACQBLOCK handle, LONG, LONG) {
  if (TOForeignBlocks* f = Foreign(type)) return f->Starten(hostBlock, type, handle);
  if (handle == 0 && BlockPackage().globalStarten != nullptr) return BlockPackage().globalStarten();
  TOBlock* block = Block(handle);
  if (block == nullptr) return 0;
  // An error recorded since InitSim keeps the block from starting.
  if (block->ErrorCode() != 0) return ACQR_ERROR;
  // Keeps the low 32 bits and extends their sign: 0xFFFFFFFF comes back as -1 in a 64-bit build
  // too.
  return static_cast<LONG>(block->Start() & 0xFFFFFFFF);
}

LONG_PTR Pause(HWND, LONG, ACQBLOCK, LONG, LONG) { return 1; }

LONG_PTR Simulation(HWND hostBlock, LONG type, ACQBLOCK handle, HGLOBAL hFrame, LONG) {
  if (TOForeignBlocks* f = Foreign(type)) return f->Simulation(hostBlock, type, handle, hFrame);
  auto* frame = static_cast<TAcqSimFrame*>(GlobalLock(hFrame));
  if (frame == nullptr) return BlockPackage().frameNotLocked;
  LONG_PTR result = 0;
  if (TOBlock* block = Block(handle)) {
    block->SetHostBlock(hostBlock);
    // Admit may turn the frame away and leave its own answer in result; Process runs just for an
    // admitted frame. Both ways lead to the GlobalUnlock below.
    if (block->Admit(frame, &result)) result = block->Process(frame);
  }
  GlobalUnlock(hFrame);
  return result;
}

LONG_PTR Stoppen(HWND hostBlock, LONG type, ACQBLOCK handle, LONG, LONG) {
  if (TOForeignBlocks* f = Foreign(type)) return f->Stoppen(hostBlock, type, handle);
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
  if (TOBlock* block = Block(handle)) {
    // Removed from the set before the block is torn down, so a call arriving during ReleaseHeld or
    // the destructor no longer finds it.
    Live().erase(handle);
    block->ReleaseHeld();
    delete block;
  }
  return 1;
}

LONG_PTR RemoteControl(HWND hostBlock, ACQBLOCK handle, HGLOBAL value, WORD code, HGLOBAL request) {
  // This export is given no block type, so the host is asked for it before the foreign blocks can
  // be tried.
  LRESULT type = BlockEnv().SendHostMessage(ACQM_BLOCKTYPE, reinterpret_cast<WPARAM>(hostBlock), 0);
  if (TOForeignBlocks* f = Foreign(static_cast<LONG>(type)))
    return f->RemoteControl(hostBlock, static_cast<LONG>(type), handle, value, code, request);
  // The block takes the request first and the value second, the reverse of the export. Its result
  // is not passed on; the export returns 0.
  if (TOBlock* block = Block(handle)) block->RemoteControl(request, value, code);
  return 0;
}

// Foreign types are not split off here: the package's own function gets the type as it came, with
// a null block if the handle is not live.
LONG_PTR Control(LONG_PTR, LONG type, HGLOBAL text, ACQBLOCK handle) {
  if (BlockPackage().control == nullptr) return -1;
  return BlockPackage().control(type, text, Block(handle));
}

}  // namespace blockfw
