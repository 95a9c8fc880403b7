// The network blocks behind the block interface: the dispatcher with its
// numbered commands, the map of blocks by id, and what each export does
// for types 5005 and 5006.
#include <afxwin.h>
#include <blockfw/block.h>

#include <cstring>
#include <new>

#include "flowblocks.h"
#include "netblock.h"

namespace flow::net {

namespace {

bool g_sockets = false;
bool g_dispatcher = false;

std::map<WORD, std::unique_ptr<CPkBlock>>& Blocks() {
  static std::map<WORD, std::unique_ptr<CPkBlock>> blocks;
  return blocks;
}

// The record of the last save; sized to the record, however long the
// client's address is.
std::vector<BYTE>& RecordBuffer() {
  static std::vector<BYTE> buffer;
  return buffer;
}

CPkBlock* Find(WORD id) {
  auto it = Blocks().find(id);
  return it == Blocks().end() ? nullptr : it->second.get();
}

// The block of a handle that is exactly the id it was given out as; a
// handle with bits above the id's 16 names no block, whatever its low
// bits are.
CPkBlock* Held(ACQBLOCK handle) {
  return handle > 0 && handle <= 0xFFFF ? Find(static_cast<WORD>(handle)) : nullptr;
}

// What a handle stands for at the block interface: itself when it names a
// block of the package, else the null handle (0) whose neutral answers a
// foreign or stale handle gets.
ACQBLOCK Known(ACQBLOCK handle) { return Held(handle) != nullptr ? handle : 0; }

// The smallest free id from 1000; 0 when every id is taken.
WORD NewId() {
  WORD id = kFirstId;
  for (const auto& [used, block] : Blocks()) {
    if (used < id) continue;
    if (used != id) break;
    if (id == kLastId) return 0;
    ++id;
  }
  return id;
}

WORD CreateBlock(DWORD word) {
  WORD kind = HIWORD(word);
  if (kind != kServerType - 5000 && kind != kClientType - 5000) return 0;
  WORD id = NewId();
  if (id == 0) return 0;
  std::unique_ptr<CPkBlock> block;
  if (kind == kServerType - 5000) {
    block = std::make_unique<CServer>();
  } else {
    block = std::make_unique<CClient>();
  }
  Blocks().emplace(id, std::move(block));
  return id;
}

LONG Command(LONG command, DWORD word, void* argument, DWORD* count) {
  WORD id = LOWORD(word);
  CPkBlock* block = id != 0 ? Find(id) : nullptr;
  switch (command) {
    case PKCMD_EDIT:
      if (block != nullptr) {
        block->EditParameters();
        return id;
      }
      // Only the null handle makes a block: an id the map does not hold
      // (stale or never handed out) is refused, or the host would get a
      // block it never asked for and never destroys.
      return id == 0 ? CreateBlock(word) : 0;
    case PKCMD_SAVE: {
      DWORD n = 0;
      if (block != nullptr) n = block->SaveRecord(RecordBuffer());
      if (argument != nullptr) *static_cast<BYTE**>(argument) = RecordBuffer().data();
      if (count != nullptr) *count = n;
      return 0;
    }
    case PKCMD_RESTORE: {
      if (block != nullptr) return 0;
      WORD made = CreateBlock(word);
      if (made != 0 && count != nullptr) Find(made)->LoadRecord(static_cast<const BYTE*>(argument), *count);
      return made;
    }
    case PKCMD_DELETE:
      if (block != nullptr) Blocks().erase(id);
      return 0;
    case PKCMD_PREPARE:
      return block != nullptr ? block->InitRun() : 1;
    case PKCMD_STOP:
      return block != nullptr ? block->StopRun() : 1;
    case PKCMD_SEND:
      return block != nullptr ? block->SendPacket(static_cast<const BYTE*>(argument), count ? *count : 0) : 1;
    case PKCMD_POLL:
      if (count != nullptr) *count = block != nullptr ? block->PollPacket() : 0;
      return 1;
    case PKCMD_FETCH:
      return block != nullptr ? block->FetchPacket(static_cast<HGLOBAL*>(argument)) : 1;
    default:
      return 0;
  }
}

DWORD Word(LONG type, ACQBLOCK handle) {
  return static_cast<DWORD>((static_cast<ULONG_PTR>(handle) & 0xFFFF) |
                            ((static_cast<DWORD>(type - 5000) & 0xFFFF) << 16));
}

LONG_PTR Dispatch(LONG command, LONG type, ACQBLOCK handle, void* argument, DWORD* count) {
  return PkBlockCommand(command, Word(type, handle), argument, count);
}

// The server's cycle: send what is at the input, give it back once taken.
LONG_PTR ServerCycle(ACQBLOCK handle, TAcqSimFrame* frame) {
  if (frame->anInputState[0] < 0) return ACQR_UNCONNECTED;
  LONG_PTR sent = 1;
  if (handle != 0 && g_dispatcher) {
    HGLOBAL packet = frame->ahInput[0];
    void* bytes = packet != nullptr ? GlobalLock(packet) : nullptr;
    DWORD size = bytes != nullptr ? static_cast<DWORD>(std::min<SIZE_T>(GlobalSize(packet), 0xFFFFFFFF)) : 0;
    sent = Dispatch(PKCMD_SEND, kServerType, handle, bytes, &size);
    if (bytes != nullptr) GlobalUnlock(packet);
  }
  if (sent != 0 && frame->ahInput[0] != nullptr) {
    frame->ahInput[0] = reinterpret_cast<HGLOBAL>(
        BlockEnv().SendHostMessage(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(frame->ahInput[0]), 0));
  }
  return 0;
}

// The client's cycle: a complete received packet, a packet of the host
// the message was received into, to the output.
LONG_PTR ClientCycle(ACQBLOCK handle, TAcqSimFrame* frame) {
  if (frame->anOutputState[0] < 0) return ACQR_UNCONNECTED;
  if (frame->ahOutput[0] != nullptr) return 1;
  if (handle == 0 || !g_dispatcher) return 0;
  DWORD n = 0;
  Dispatch(PKCMD_POLL, kClientType, handle, nullptr, &n);
  if (n < kMinPacket) return 0;
  HGLOBAL packet = nullptr;
  Dispatch(PKCMD_FETCH, kClientType, handle, &packet, nullptr);
  frame->ahOutput[0] = packet;
  return 0;
}

// Starts the socket services when the module loads; the blocks still
// alive go with the module.
struct TONetModule {
  TONetModule() {
    // Made before this object, so they are still there when it goes.
    Blocks();
    RecordBuffer();
    g_sockets = AfxSocketInit() != FALSE;
  }
  ~TONetModule() {
    Blocks().clear();
    if (g_sockets) WSACleanup();
  }
};
TONetModule g_module;

}  // namespace

bool Owns(LONG type) { return type == kServerType || type == kClientType; }

void SetInit(LONG kind) {
  if (kind == eACQHOSTWINDOW) g_dispatcher = true;
}

LONG_PTR LayerPorts(ACQBLOCK handle) {
  static char layer[128];
  CPkBlock* block = Held(handle);
  std::string text = block != nullptr ? block->GetLayerPorts() : std::string();
  std::strncpy(layer, text.c_str(), sizeof layer - 1);
  layer[sizeof layer - 1] = '\0';
  return reinterpret_cast<LONG_PTR>(layer);
}

ACQBLOCK GetParameters(LONG type, ACQBLOCK handle) {
  // Only the null handle makes a block; any other must be one held.
  if (!g_dispatcher || (handle != 0 && Held(handle) == nullptr)) return 0;
  return static_cast<ACQBLOCK>(static_cast<LONG_PTR>(static_cast<LONG>(Dispatch(PKCMD_EDIT, type, handle, nullptr, nullptr))));
}

void SaveParameters(LONG type, ACQBLOCK handle, HFILE file) {
  DWORD count = 0;
  BYTE* bytes = nullptr;
  if (Known(handle) != 0 && g_dispatcher) Dispatch(PKCMD_SAVE, type, handle, &bytes, &count);
  _lwrite(file, reinterpret_cast<const char*>(&count), 4);
  if (count >= 1 && bytes != nullptr) _lwrite(file, reinterpret_cast<const char*>(bytes), count);
}

ACQBLOCK RestoreParameters(LONG type, HFILE file) {
  DWORD count = 0;
  if (_lread(file, &count, 4) != 4) count = 0;
  if (!g_dispatcher) return 0;
  std::vector<BYTE> record;
  if (count > 0) {
    // The record is read only as far as the file goes.
    record.resize(std::min<DWORD>(count, 4096));
    UINT got = _lread(file, record.data(), static_cast<UINT>(record.size()));
    record.resize(got == static_cast<UINT>(HFILE_ERROR) ? 0 : got);
    for (DWORD rest = count - static_cast<DWORD>(std::min<DWORD>(count, 4096)); rest > 0;) {
      BYTE scrap[4096];
      UINT step = std::min<DWORD>(rest, sizeof scrap);
      UINT skipped = _lread(file, scrap, step);
      if (skipped == static_cast<UINT>(HFILE_ERROR) || skipped == 0) break;
      rest -= skipped;
    }
  }
  DWORD n = static_cast<DWORD>(record.size());
  return static_cast<ACQBLOCK>(
      static_cast<LONG_PTR>(static_cast<LONG>(Dispatch(PKCMD_RESTORE, type, 0, record.data(), &n))));
}

LONG_PTR InitSim(HWND hostBlock, LONG type, ACQBLOCK handle) {
  if (hostBlock == nullptr || Known(handle) == 0 || !g_dispatcher) return 1;
  return Dispatch(PKCMD_PREPARE, type, handle, nullptr, nullptr);
}

LONG_PTR Simulation(LONG type, ACQBLOCK handle, TAcqSimFrame* frame) {
  if (frame == nullptr) return 0;
  try {
    return type == kServerType ? ServerCycle(Known(handle), frame) : ClientCycle(Known(handle), frame);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

LONG_PTR Stoppen(HWND hostBlock, LONG type, ACQBLOCK handle) {
  if (hostBlock == nullptr || Known(handle) == 0 || !g_dispatcher) return 1;
  return Dispatch(PKCMD_STOP, type, handle, nullptr, nullptr);
}

void DestroyBlock(LONG type, ACQBLOCK handle) {
  if (Known(handle) != 0 && g_dispatcher) Dispatch(PKCMD_DELETE, type, handle, nullptr, nullptr);
}

void RemoteControl(ACQBLOCK handle, HGLOBAL value, WORD code, HGLOBAL request) {
  if (CPkBlock* block = Held(handle)) block->RemoteControl(request, value, code);
}

bool SocketServices() { return g_sockets; }

LONG PkBlockCommand(LONG command, DWORD word, void* argument, DWORD* count) {
  try {
    return Command(command, word, argument, count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace flow::net
