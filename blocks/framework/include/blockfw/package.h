// The export layer of a block package: one table of block types, and the
// fifteen exports answered from it. A package defines its table and names
// it in TOBLOCK_PACKAGE_EXPORTS, which defines the exports of the module.
#pragma once

#include <afxwin.h>
#include <blockfw/block.h>

#include <type_traits>

struct TOBlockType {
  LONG type;          // 5000 plus the index in a packet-handling package
  UINT longNameId;    // string-table ids of the names
  UINT shortNameId;
  TOBlock* (*create)();  // null: declared and named, but no block of it can be made
};

template <class T>
TOBlock* CreateBlock() {
  return new T();
}

// A GetInfo call as a package's own answer sees it.
struct TOInfoQuery {
  HWND hostBlock;
  LONG type;
  LONG item;
  TOBlock* block;  // the package's live block of the handle; null for none or a handle it does not hold
  LONG a;          // the two further values of the call
  LONG b;
  const TOBlockType* declared;  // the type's row; null for a type the package does not declare
};

// One run-control call as a package's own run control sees it: the whole
// call, with the package's live block of the handle (null for none or a
// handle it does not hold).
struct TORunCall {
  HWND hostBlock;
  LONG type;
  ACQBLOCK handle;
  TOBlock* block;
  LONG a;  // the further values of the call (Pause: a is the pause flag)
  LONG b;
  TAcqSimFrame* frame;  // Simulation: the locked frame; otherwise null
};

// Run control of a package whose run is its own rather than its blocks'
// (a board that runs the whole diagram, a driver that connects its units at
// the global start): each run-control export with a member here, the global
// call and the block calls, goes to it; a null member keeps the common one.
// The frame lock stays the framework's: Simulation locks the frame first and
// answers simulationNoFrame when it cannot.
struct TORunHooks {
  LONG_PTR (*initSim)(const TORunCall& call);
  LONG_PTR (*starten)(const TORunCall& call);
  LONG_PTR (*pause)(const TORunCall& call);
  LONG_PTR (*simulation)(const TORunCall& call);
  LONG_PTR (*stoppen)(const TORunCall& call);
};

// What a package answers differently from the common exports (a driver
// with a global parameter block, a menu, run control of its own). Every
// member is optional: a null hook or a default value keeps the common
// behaviour. The handle table, the frame lock and the block look-up stay
// the framework's; a hook gets the block of a live handle, or null.
struct TOPackageHooks {
  // Block handles: 0, a block's address; n, slot numbers 1 to n, a new
  // block taking the first free slot. tableFull is called when every slot
  // holds a block (no block is made then).
  size_t slots = 0;
  void (*tableFull)() = nullptr;
  // With slots, in place of tableFull: a block made while every slot is
  // taken (a new block after its dialog, a restored one after its record)
  // that the package keeps outside the table; its handle (the framework
  // then lets the block object go without ReleaseHeld, what it held is the
  // package's), or 0 to refuse it (destroyed, the call answers 0). The
  // package answers for such handles through saveWithoutBlock,
  // destroyWithoutBlock and the run hooks' handle.
  ACQBLOCK (*beyondTable)(TOBlock* block) = nullptr;
  // With slots: the handle the host sees for a block is what the package
  // says (the memory handle of the block's record, say), and a handle names
  // the first block in slot order that answers it. It is asked again after
  // a new block's dialog and after a restored block's record, and a block
  // that answers 0 then is let go (GetParameters, RestoreParameters
  // answer 0). A restored block reads its record before it takes a slot, so
  // a full table still leaves the host's file at the next record.
  ACQBLOCK (*handleOf)(const TOBlock* block) = nullptr;
  // After the environment object kept what SetInit hands over.
  void (*setInit)(LONG kind, void* p, LONG_PTR a, LONG_PTR b) = nullptr;
  // GetInfo items of the package's own: true with *answer set; false lets
  // the common table answer.
  bool (*getInfo)(const TOInfoQuery& query, LONG_PTR* answer) = nullptr;
  LONG_PTR (*command)(HWND wnd, LONG command, LONG_PTR value) = nullptr;
  // The package's global parameter block: GetGlobalPars hands one to the
  // host, SetGlobalPars takes one from it.
  HGLOBAL (*getGlobalPars)() = nullptr;
  LONG_PTR (*setGlobalPars)(HGLOBAL pars) = nullptr;
  // A block just made by GetParameters (handle 0) or RestoreParameters,
  // with the window the host passed.
  void (*created)(TOBlock* block, HWND owner) = nullptr;
  // GetParameters with handle 0 opens the new block's dialog at once.
  bool editNewBlock = false;
  // GetParameters with a handle other than 0, in place of the block's
  // EditParameters: the dialog for the live block of the handle, or for a
  // handle the package holds no block for (a package whose dialogs edit
  // its plain records, whoever made them); the handle the host keeps.
  ACQBLOCK (*edit)(HWND owner, LONG type, ACQBLOCK handle, TOBlock* block) = nullptr;
  // SaveParameters for a handle without a live block (0, stale, foreign):
  // what the package writes then, so that the host's file keeps one record
  // a block; null writes nothing.
  void (*saveWithoutBlock)(LONG type, ACQBLOCK handle, HFILE file) = nullptr;
  // DestroyBlock for a handle other than 0 without a live block: what the
  // package frees for it (a block it keeps outside the table).
  void (*destroyWithoutBlock)(LONG type, ACQBLOCK handle) = nullptr;
  // A block's InitSim checks its pins with ACQM_PINCONNECTION (a package
  // whose blocks look at the pin states of each cycle does without).
  bool checkConnections = true;
  // After LoadRecord: false refuses the restored block (it is deleted,
  // RestoreParameters answers 0).
  bool (*restored)(TOBlock* block) = nullptr;
  // Simulation's answers for a frame that cannot be locked and for a block
  // that is not ready.
  LONG_PTR simulationNoFrame = ACQR_ERROR;
  LONG_PTR simulationNotReady = ACQR_NODATA;
  // A frame that cannot be locked still runs the live block's cycle: its
  // Process with a null frame (it builds no packet then, but its device
  // work goes on), and Process's result is the answer.
  bool processWithoutFrame = false;
  // DestroyBlock's answer for handle 0.
  LONG_PTR destroyNullHandle = 1;
  // The package has no named parameters: lRemoteControl answers 0 and asks
  // the host nothing.
  bool refuseRemoteControl = false;
  // lRemoteControl takes the type from the live block of the handle instead
  // of asking the host (ACQM_BLOCKTYPE) and answers the block's
  // RemoteControl; a handle without a live block answers 0.
  bool remoteTypeOfBlock = false;
  // The package's own run control; null, or a null member: the common one.
  const TORunHooks* run = nullptr;
  // lErrorShow (TOBLOCK_ERRORSHOW_EXPORT) for a live block: shows the
  // block's last error.
  void (*errorShow)(TOBlock* block) = nullptr;
  // The keyword control text (TOBLOCK_CONTROL_EXPORT) for the package's
  // live block of the handle, or null; null hook: -1.
  LONG_PTR (*control)(LONG type, HGLOBAL text, TOBlock* block) = nullptr;
};

struct TOBlockPackage {
  LONG firstType;  // the type numbers firstType .. firstType + typeCount - 1
  LONG typeCount;
  const TOBlockType* types;  // the declared numbers; the others carry no block
  size_t blockTypes;
  // The global run-control calls (block handle 0); null: the neutral
  // results 0 (InitSim, Starten) and 1 (Stoppen).
  LONG_PTR (*globalInitSim)();
  LONG_PTR (*globalStoppen)();
  // The global Starten; null: the neutral result 0.
  LONG_PTR (*globalStarten)() = nullptr;
  // What the package answers beyond the common exports; null: nothing.
  const TOPackageHooks* hooks = nullptr;
};

// The package's table, defined by the package.
const TOBlockPackage& BlockPackage();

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

// Block types a package drives through entry functions of its own instead
// of TOBlock (the network blocks, whose handles are small ids): every
// export for a type the object owns goes to it, before the global-call rule
// of handle 0. lRemoteControl asks the host for the type first.
class TOForeignBlocks {
 public:
  virtual ~TOForeignBlocks() = default;
  virtual bool Owns(LONG type) const = 0;
  virtual void SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR b) = 0;
  virtual LONG_PTR GetInfo(HWND hostBlock, LONG type, LONG item, ACQBLOCK block) = 0;
  virtual ACQBLOCK GetParameters(HWND owner, LONG type, ACQBLOCK block) = 0;
  virtual LONG_PTR SaveParameters(LONG type, ACQBLOCK block, HFILE file) = 0;
  virtual ACQBLOCK RestoreParameters(LONG type, HFILE file) = 0;
  virtual LONG_PTR InitSim(HWND hostBlock, LONG type, ACQBLOCK block) = 0;
  virtual LONG_PTR Starten(HWND hostBlock, LONG type, ACQBLOCK block) = 0;
  virtual LONG_PTR Simulation(HWND hostBlock, LONG type, ACQBLOCK block, HGLOBAL frame) = 0;
  virtual LONG_PTR Stoppen(HWND hostBlock, LONG type, ACQBLOCK block) = 0;
  virtual LONG_PTR DestroyBlock(LONG type, ACQBLOCK block) = 0;
  virtual LONG_PTR RemoteControl(HWND hostBlock, LONG type, ACQBLOCK block, HGLOBAL value, WORD code,
                                 HGLOBAL request) = 0;
};
// Set once by the package when its module loads; null: none.
void SetForeignBlocks(TOForeignBlocks* foreign);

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

// lErrorShow, for a package whose description has errorShow: the block's
// last error shown for a live block; 0.
#define TOBLOCK_ERRORSHOW_EXPORT()                                                                    \
  extern "C" DLLEXPORT LONG_PTR WINAPI lErrorShow(HWND h, ACQBLOCK bl) { return blockfw::ErrorShow(h, bl); }

// Defines the export Control (keyword control text) of a package whose
// description has the control hook; kel_plugin's EXPORTS then names it too.
#define TOBLOCK_CONTROL_EXPORT()                                                  \
  extern "C" DLLEXPORT LONG_PTR WINAPI Control(LONG_PTR v, LONG t, HGLOBAL x, ACQBLOCK bl) { \
    return blockfw::Control(v, t, x, bl);                                         \
  }
