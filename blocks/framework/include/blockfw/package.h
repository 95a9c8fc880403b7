// The export layer of a block package: one package object with its table of
// block types, and the fifteen exports answered by it. A package defines
// its object (BlockPackage) and TOBLOCK_PACKAGE_EXPORTS defines the exports
// of the module.
#pragma once

#include <afxwin.h>
#include <blockfw/block.h>

#include <span>
#include <type_traits>

struct TOBlockType {
  LONG type;          // 5000 plus the index in a packet-handling package
  UINT longNameId;    // string-table ids of the names
  UINT shortNameId;
  TOBlock* (*create)();  // null: declared and named, but no block of it can be made
  // Optional texts GetInfo answers for the type (they stay where they are):
  // the names in place of the string ids, the port text when no block is
  // given (item 4), the pin counts (item 10).
  const char* longName = nullptr;
  const char* shortName = nullptr;
  const char* ports = nullptr;
  const char* portCounts = nullptr;
};

template <class T>
TOBlock* CreateBlock() {
  return new T();
}

// A GetInfo call as the package sees it.
struct TOInfoQuery {
  HWND hostBlock;
  LONG type;
  LONG item;
  ACQBLOCK handle;
  TOBlock* block;  // the package's live block of the handle; null for none or a handle it does not hold
  LONG a;          // the two further values of the call
  LONG b;
  const TOBlockType* declared;  // the type's row; null for a type the package does not declare
};

// One run-control call (InitSim, Starten, Pause, Simulation, Stoppen) as the
// package sees it: the whole call, with the package's live block of the
// handle (null for none or a handle it does not hold).
struct TORunCall {
  HWND hostBlock;
  LONG type;
  ACQBLOCK handle;
  TOBlock* block;
  LONG a;  // the further values of the call (Pause: a is the pause flag)
  LONG b;
  TAcqSimFrame* frame;  // Simulation: the locked frame, null when it cannot be locked; otherwise null
};

// One lRemoteControl call: the type as the remote-control policy found it.
struct TORemoteCall {
  HWND hostBlock;
  LONG type;
  ACQBLOCK handle;
  TOBlock* block;
  HGLOBAL value;
  WORD code;
  HGLOBAL request;
};

// What the host sees as a block's handle.
enum class TOHandlePolicy {
  kAddress,     // the block's address
  kSlotNumber,  // slot numbers 1 to slots, a new block taking the first free slot
  // The package's HandleOf (the memory handle of the block's record, say),
  // the blocks held in slots 1 to slots; a handle names the first block in
  // slot order that answers it.
  kPackageHandle,
};

// How lRemoteControl finds a block's type and what it answers.
enum class TORemotePolicy {
  kHostType,   // asks the host (ACQM_BLOCKTYPE); answers 0
  kBlockType,  // the live block's type; answers the block's RemoteControl, 0 without a live block
  kNone,       // the package has no named parameters: answers 0 and asks the host nothing
};

// What a package is made of: its type numbers, its table and how its
// handles and named parameters are reached.
struct TOPackageTable {
  LONG firstType;  // the type numbers firstType .. firstType + typeCount - 1 (GetInfo item 1)
  LONG typeCount;
  std::span<const TOBlockType> types;  // the declared numbers; the others carry no block
  TOHandlePolicy handles = TOHandlePolicy::kAddress;
  size_t slots = 0;  // kSlotNumber, kPackageHandle: the size of the table
  TORemotePolicy remoteControl = TORemotePolicy::kHostType;
};

// A block package. Its virtual members are the exports, with the common
// path as their defaults, and the few steps inside that path a package may
// answer in its own way; a package derives from it and overrides what it
// answers differently, calling the base for the rest. The handle table, the
// frame lock and the block look-up stay the framework's: every export finds
// the live block of its handle before it calls a member, and Simulation
// locks the frame around its call.
class TOPackage {
 public:
  explicit TOPackage(const TOPackageTable& table);
  virtual ~TOPackage() = default;
  TOPackage(const TOPackage&) = delete;
  TOPackage& operator=(const TOPackage&) = delete;

  const TOPackageTable& Table() const { return m_table; }
  // The row of a declared type, else null.
  const TOBlockType* Declared(LONG type) const;

  // --- the exports ---
  // The environment object keeps what the host hands over; 0.
  virtual LONG_PTR SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR b);
  // The common table: the type count, the names, the port text of the
  // block (without one: the type's port text, else the buffer as it is),
  // the interface version, items 6 (declared: 1, else 0), 7 (1) and 8 (an
  // empty text), the type's pin counts; -1 for any other item.
  virtual LONG_PTR GetInfo(const TOInfoQuery& query);
  virtual LONG_PTR Command(HWND wnd, LONG command, LONG_PTR value);
  // Handle 0: a new block of the type in the table (Created, EditNewBlock;
  // a full table refuses it with TableFull, or with kPackageHandle asks
  // BeyondTable); any other: the live block's EditParameters, 0 without one.
  virtual ACQBLOCK GetParameters(HWND owner, LONG type, ACQBLOCK handle, LONG_PTR value);
  // The live block's record; nothing without one; 1.
  virtual LONG_PTR SaveParameters(HWND hostBlock, LONG type, ACQBLOCK handle, HFILE file);
  // A new block that reads its record (Created, Restored; with
  // kPackageHandle the record is read before the block takes its slot).
  virtual ACQBLOCK RestoreParameters(HWND owner, LONG type, LONG_PTR value, HFILE file);
  virtual HGLOBAL GetGlobalPars(LONG a, LONG b);
  virtual LONG_PTR SetGlobalPars(HGLOBAL pars, LONG a, LONG b);
  // Run control; handle 0 is the global call (0, 0, 1), tested first. A
  // block's InitSim settles its pins, runs InitRun and checks its pins with
  // ACQM_PINCONNECTION; Starten answers ACQR_ERROR for a block with an
  // error code, else Start; Stoppen Stop; a handle without a live block 0,
  // 0, 1.
  virtual LONG_PTR InitSim(const TORunCall& call);
  virtual LONG_PTR Starten(const TORunCall& call);
  virtual LONG_PTR Pause(const TORunCall& call);  // 1
  // ACQR_ERROR for a frame that cannot be locked; 0 without a live block;
  // ACQR_NODATA when the block does not admit the cycle (Admit), else
  // Process's result.
  virtual LONG_PTR Simulation(const TORunCall& call);
  virtual LONG_PTR Stoppen(const TORunCall& call);
  // Deletes the live block (ReleaseHeld first); 1, for handle 0 too.
  virtual LONG_PTR DestroyBlock(HWND hostBlock, LONG type, ACQBLOCK handle);
  // The live block's RemoteControl; the answer as the remote-control policy
  // says.
  virtual LONG_PTR RemoteControl(const TORemoteCall& call);
  // lErrorShow (TOBLOCK_ERRORSHOW_EXPORT) for a live block; nothing.
  virtual void ErrorShow(TOBlock* block);
  // The keyword control text (TOBLOCK_CONTROL_EXPORT) for the live block of
  // the handle, or null; -1.
  virtual LONG_PTR Control(LONG type, HGLOBAL text, TOBlock* block);

  // --- steps of the common path ---
  // A block just made by GetParameters (handle 0) or RestoreParameters,
  // with the window the host passed; nothing.
  virtual void Created(TOBlock* block, HWND owner);
  // GetParameters with handle 0, once the new block is made (and in the
  // table): nothing, the host opens the dialog with a call of its own; a
  // package whose new block opens its dialog at once calls EditParameters.
  virtual void EditNewBlock(TOBlock* block);
  // After LoadRecord: false refuses the restored block (it is deleted,
  // RestoreParameters answers 0); true.
  virtual bool Restored(TOBlock* block);
  // Every slot holds a block: the new or restored block is refused;
  // nothing.
  virtual void TableFull();
  // kPackageHandle, every slot taken: a block made (a new block after its
  // dialog, a restored one after its record) that the package may keep
  // outside the table: its handle (the framework then lets the block object
  // go without ReleaseHeld, what it held is the package's), or 0 to refuse
  // it (it is destroyed, the call answers 0). TableFull, 0.
  virtual ACQBLOCK BeyondTable(TOBlock* block);
  // kPackageHandle: the handle of a block, asked again after a new block's
  // dialog and a restored block's record; a block that answers 0 then is
  // let go (GetParameters, RestoreParameters answer 0). 0.
  virtual ACQBLOCK HandleOf(const TOBlock* block) const;

 private:
  TOPackageTable m_table;
};

// The package object, defined by the package.
TOPackage& BlockPackage();

// Blocks alive in the package; the exports refuse any other handle with
// their neutral result.
bool IsLiveBlock(ACQBLOCK handle);
size_t LiveBlockCount();
// The block of a live handle, else null.
TOBlock* LiveBlock(ACQBLOCK handle);
// Every live block, with slot handles in the order of their slots.
void ForEachBlock(void (*visit)(ACQBLOCK handle, TOBlock* block, void* context), void* context);
template <class F>
void ForEachBlock(F&& visit) {
  using V = std::remove_reference_t<F>;
  ForEachBlock([](ACQBLOCK h, TOBlock* b, void* c) { (*static_cast<V*>(c))(h, b); }, &visit);
}
// Deletes every live block (a package's release at unload).
void DestroyAllBlocks();
// Puts a block the package made into the table (a package with slots: the
// first free slot) and answers its handle; 0 when no slot is free or the
// block has no handle, and the block is then deleted without ReleaseHeld
// (what it holds stays the package's).
ACQBLOCK AdoptBlock(TOBlock* block);
// The block in slot n (1 to slots), else null.
TOBlock* SlotBlock(size_t slot);
// Lets go of the block in slot n without ReleaseHeld: what the block held
// stays the package's; the slot is free again.
void ReleaseSlot(size_t slot);

// The exports as TOBLOCK_PACKAGE_EXPORTS defines them: each finds the live
// block of its handle (Simulation locks the frame) and calls the package.
namespace blockfw {
LONG_PTR SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR b);
LONG_PTR GetInfo(HWND hostBlock, LONG type, LONG item, ACQBLOCK block, LONG a, LONG b);
LONG_PTR Command(HWND wnd, LONG command, LONG_PTR value);
ACQBLOCK GetParameters(HWND owner, LONG type, ACQBLOCK block, LONG_PTR value);
LONG_PTR SaveParameters(HWND hostBlock, LONG type, ACQBLOCK block, HFILE file);
ACQBLOCK RestoreParameters(HWND hostBlock, LONG type, LONG_PTR value, HFILE file);
HGLOBAL GetGlobalPars(LONG a, LONG b);
LONG_PTR SetGlobalPars(HGLOBAL pars, LONG a, LONG b);
LONG_PTR InitSim(HWND hostBlock, LONG type, ACQBLOCK block, LONG a, LONG b);
LONG_PTR Starten(HWND hostBlock, LONG type, ACQBLOCK block, LONG a, LONG b);
LONG_PTR Pause(HWND hostBlock, LONG type, ACQBLOCK block, LONG pause, LONG b);
LONG_PTR Simulation(HWND hostBlock, LONG type, ACQBLOCK block, HGLOBAL frame, LONG b);
LONG_PTR Stoppen(HWND hostBlock, LONG type, ACQBLOCK block, LONG a, LONG b);
LONG_PTR DestroyBlock(HWND hostBlock, LONG type, ACQBLOCK block);
LONG_PTR RemoteControl(HWND hostBlock, ACQBLOCK block, HGLOBAL value, WORD code, HGLOBAL request);
LONG_PTR ErrorShow(HWND hostBlock, ACQBLOCK block);
LONG_PTR Control(LONG_PTR value, LONG type, HGLOBAL text, ACQBLOCK block);
}  // namespace blockfw

// The application object of a framework plug-in: its start-up keeps the
// module's instance handle in the environment object and a 256-byte shared
// block, locked while the module is loaded.
class TOBlock_DevExpl : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;
  HGLOBAL SharedBlock() const { return m_hShared; }
  void* SharedBlockAddress() const { return m_pShared; }

 private:
  HGLOBAL m_hShared = nullptr;
  void* m_pShared = nullptr;
};

// Defines the fifteen exports of the module and its application object.
#define TOBLOCK_PACKAGE_EXPORTS()                                                                                \
  static TOBlock_DevExpl theBlockApp;                                                                           \
  extern "C" {                                                                                                  \
  DLLEXPORT LONG_PTR WINAPI SetInit(LONG k, void* p, LONG_PTR a, LONG_PTR b) { return blockfw::SetInit(k, p, a, b); } \
  DLLEXPORT LONG_PTR WINAPI GetInfo(HWND h, LONG t, LONG i, ACQBLOCK bl, LONG a, LONG b) {                      \
    return blockfw::GetInfo(h, t, i, bl, a, b);                                                                 \
  }                                                                                                             \
  DLLEXPORT LONG_PTR WINAPI Command(HWND w, LONG c, LONG_PTR v) { return blockfw::Command(w, c, v); }          \
  DLLEXPORT ACQBLOCK WINAPI GetParameters(HWND o, LONG t, ACQBLOCK bl, LONG_PTR v) {                           \
    return blockfw::GetParameters(o, t, bl, v);                                                                 \
  }                                                                                                             \
  DLLEXPORT LONG_PTR WINAPI SaveParameters(HWND h, LONG t, ACQBLOCK bl, HFILE f) {                             \
    return blockfw::SaveParameters(h, t, bl, f);                                                                \
  }                                                                                                             \
  DLLEXPORT ACQBLOCK WINAPI RestoreParameters(HWND h, LONG t, LONG_PTR v, HFILE f) {                           \
    return blockfw::RestoreParameters(h, t, v, f);                                                              \
  }                                                                                                             \
  DLLEXPORT HGLOBAL WINAPI GetGlobalPars(LONG a, LONG b) { return blockfw::GetGlobalPars(a, b); }              \
  DLLEXPORT LONG_PTR WINAPI SetGlobalPars(HGLOBAL g, LONG a, LONG b) { return blockfw::SetGlobalPars(g, a, b); } \
  DLLEXPORT LONG_PTR WINAPI InitSim(HWND h, LONG t, ACQBLOCK bl, LONG a, LONG b) {                             \
    return blockfw::InitSim(h, t, bl, a, b);                                                                    \
  }                                                                                                             \
  DLLEXPORT LONG_PTR WINAPI Starten(HWND h, LONG t, ACQBLOCK bl, LONG a, LONG b) {                             \
    return blockfw::Starten(h, t, bl, a, b);                                                                    \
  }                                                                                                             \
  DLLEXPORT LONG_PTR WINAPI Pause(HWND h, LONG t, ACQBLOCK bl, LONG p, LONG b) {                               \
    return blockfw::Pause(h, t, bl, p, b);                                                                      \
  }                                                                                                             \
  DLLEXPORT LONG_PTR WINAPI Simulation(HWND h, LONG t, ACQBLOCK bl, HGLOBAL f, LONG b) {                       \
    return blockfw::Simulation(h, t, bl, f, b);                                                                 \
  }                                                                                                             \
  DLLEXPORT LONG_PTR WINAPI Stoppen(HWND h, LONG t, ACQBLOCK bl, LONG a, LONG b) {                             \
    return blockfw::Stoppen(h, t, bl, a, b);                                                                    \
  }                                                                                                             \
  DLLEXPORT LONG_PTR WINAPI DestroyBlock(HWND h, LONG t, ACQBLOCK bl) { return blockfw::DestroyBlock(h, t, bl); } \
  DLLEXPORT LONG_PTR WINAPI lRemoteControl(HWND h, ACQBLOCK bl, HGLOBAL v, WORD c, HGLOBAL r) {                \
    return blockfw::RemoteControl(h, bl, v, c, r);                                                              \
  }                                                                                                             \
  }

// The export list of a framework plug-in, for kel_plugin(... EXPORTS ...),
// is BLOCKFW_EXPORTS of blocks/framework/CMakeLists.txt.

// lErrorShow, for a package that overrides ErrorShow: the block's last
// error shown for a live block; 0.
#define TOBLOCK_ERRORSHOW_EXPORT()                                                                    \
  extern "C" DLLEXPORT LONG_PTR WINAPI lErrorShow(HWND h, ACQBLOCK bl) { return blockfw::ErrorShow(h, bl); }

// Defines the export Control (keyword control text) of a package that
// overrides Control; kel_plugin's EXPORTS then names it too.
#define TOBLOCK_CONTROL_EXPORT()                                                  \
  extern "C" DLLEXPORT LONG_PTR WINAPI Control(LONG_PTR v, LONG t, HGLOBAL x, ACQBLOCK bl) { \
    return blockfw::Control(v, t, x, bl);                                         \
  }
