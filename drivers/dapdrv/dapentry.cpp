// The driver's entry: its package on the block framework (the 42 block
// types, each block a thin TOBlock that owns its record, and the package
// object with what the driver answers in its own way), the exports beyond
// the framework's fifteen (the library entry, the information callback and
// DapPrint), the menu and the small services every other part calls.
#define _AFX_NO_DLLMAIN  // the driver's own library entry runs the application object
#include <blockfw/package.h>
#include <host/hostplug.h>
#include <host/kelplugin.h>
#include <kelframe/frame.h>
#include <kelframe/helpers.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

#include "dap.h"
#include "records.h"
#include "remote.h"
#include "runtables.h"

namespace dap {

DapModule& Dap() {
  static DapModule module;
  return module;
}

LRESULT lHostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(Dap().hHostWindow, message, wParam, lParam);
}

LONG HostPacketSize() { return static_cast<LONG>(lHostMessage(ACQM_PACKETSIZEGET, 0, 0)); }

int nDapMessageBox(HWND owner, UINT style, UINT captionId, UINT textId, ...) {
  char format[256], text[1024], caption[256];
  DapLoadString(textId, format, sizeof format);
  va_list args;
  va_start(args, textId);
  // Bounded: block titles and board lines are the caller's texts.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  DapLoadString(captionId, caption, sizeof caption);
  return MessageBoxA(owner, text, caption, style);
}

char* DapNumberText(double value, char* text, int size, LONG format) {
  if (text == nullptr || size <= 0) return text;
  const char* host = reinterpret_cast<const char*>(
      lHostMessage(ACQM_NUMBERTOTEXT, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&value)));
  strncpy_s(text, static_cast<size_t>(size), host ? host : "", _TRUNCATE);
  return text;
}

void DialogCenterPosition(int width, int height, int screenWidth, int screenHeight, int* x, int* y) {
  *y = (screenHeight - height) / 2;
  *x = ((screenWidth - width) / 2 + 4) & ~7;
}

LONG nDapHelpShow(HWND window, LONG x, LONG contextId, const char* baseName, LONG y) {
  HMODULE plug = LoadLibraryA("hostplug.dll");
  if (plug == nullptr) return -10;
  auto show = reinterpret_cast<decltype(&nKelHelpShow)>(
      reinterpret_cast<void (*)()>(GetProcAddress(plug, MAKEINTRESOURCE(kKelHelpShowOrdinal))));
  LONG result = show ? show(window, x, contextId, baseName, y) : -10;
  FreeLibrary(plug);
  return result;
}

namespace {

void MenuInsert(HWND window, WORD command, WORD before) {
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return;
  char text[33];
  DapLoadString(1008, text, sizeof text);
  AppendMenuA(popup, MF_STRING, command, text);
  char title[64];
  DapLoadString(1007, title, sizeof title);
  if (!InsertMenuA(GetMenu(window), before, MF_BYCOMMAND | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title)) {
    DestroyMenu(popup);
    return;
  }
  DrawMenuBar(window);
}

}  // namespace

// ---------------------------------------------------------------------------
// The driver's blocks on the framework.

namespace {

// A block of the driver: its type and the record that holds its
// parameters, whose memory handle is the block's handle.
class TODapBlock : public TOBlock {
 public:
  explicit TODapBlock(LONG type) { m_nType = type; }
  HLOCAL Record() const { return m_hRecord; }
  void SetOwner(HWND owner) { m_hOwner = owner; }

  void PortInfo(char* buffer) override {
    const char* pins = reinterpret_cast<const char*>(BlockInfo(m_nType, eACQINFOPORTS, m_hRecord, 0));
    std::snprintf(buffer, 128, "%s", pins);
  }
  // A new block's dialog: the dialog makes its record.
  void EditParameters() override { m_hRecord = RecordEdit(m_hOwner, m_nType, m_hRecord); }
  LONG SaveRecord(HFILE file) override {
    RecordSave(m_nType, m_hRecord, file);
    return 1;
  }
  LONG LoadRecord(HFILE file) override {
    m_hRecord = RecordRead(m_nType, file);
    return 1;
  }
  LONG RemoteControl(HGLOBAL request, HGLOBAL value, WORD code) override {
    return RemoteDispatch(m_nType, m_hRecord, value, code, request);
  }
  // DestroyBlock: the run gives back what it holds for the block, and the
  // record goes (a Verwerfen block has none).
  void ReleaseHeld() override {
    RunBlockDestroyed(m_hRecord);
    if (m_nType != eDapDiscard && m_hRecord != nullptr) LocalFree(m_hRecord);
    m_hRecord = nullptr;
  }

 private:
  HLOCAL m_hRecord = nullptr;
  HWND m_hOwner = nullptr;
};

const TODapBlock* DapBlock(const TOBlock* block) { return static_cast<const TODapBlock*>(block); }
HLOCAL RecordOf(const TOBlock* block) { return block != nullptr ? DapBlock(block)->Record() : nullptr; }

// Null when there is no memory for it: the export then answers 0.
template <LONG Type>
TOBlock* MakeDapBlock() {
  return new (std::nothrow) TODapBlock(Type);
}

template <size_t... I>
constexpr std::array<TOBlockType, sizeof...(I)> TypeTable(std::index_sequence<I...>) {
  return {TOBlockType{kDapFirstType + static_cast<LONG>(I), 0, 0, &MakeDapBlock<kDapFirstType + static_cast<LONG>(I)>}...};
}
constexpr auto kTypes = TypeTable(std::make_index_sequence<kDapTypeCount>());

// Blocks made while the table is full: their records (by handle) and
// types. They are not registered (the framework holds no block for them,
// and named parameters reach none), but they run, are saved and
// DestroyBlock frees them.
std::unordered_map<HLOCAL, LONG>& Unregistered() {
  static std::unordered_map<HLOCAL, LONG> records;
  return records;
}

HLOCAL UnregisteredRecord(ACQBLOCK handle) {
  const auto it = Unregistered().find(reinterpret_cast<HLOCAL>(handle));
  return it != Unregistered().end() ? it->first : nullptr;
}

// The record of a run call: the live block's, or the unregistered one of
// the handle.
HLOCAL CallRecord(const TORunCall& c) { return c.block != nullptr ? RecordOf(c.block) : UnregisteredRecord(c.handle); }

void ReleaseAllBlocks() {
  for (int i = 1; i < kBlockSlots; ++i) ReleaseSlot(static_cast<size_t>(i));
  Unregistered().clear();
}

// --- what the driver answers in its own way ---

// The board start-up at the host window, the menu, the pipes closed at the release.
void DapSetInit(LONG nKind, void* p, LONG_PTR a, LONG_PTR b) {
  DapModule& d = Dap();
  HWND window = static_cast<HWND>(p);
  switch (nKind) {
    case eACQHOSTWINDOW: {
      d.hHostWindow = window;
      d.lHostVersion = static_cast<LONG>(a);
      if (d.lHostVersion < 300) nDapMessageBox(window, 0, 1003, 1026);
      d.szIniPath[0] = 0;
      lHostMessage(ACQM_PROFILEPATH, 0, reinterpret_cast<LPARAM>(d.szIniPath));
      d.szIniPath[sizeof d.szIniPath - 1] = 0;
      if (d.szIniPath[0] == 0) strcpy_s(d.szIniPath, sizeof d.szIniPath, "win.ini");
      int id = nBoardInit(window);
      if (id != 0) nDapMessageBox(window, 0, 1003, static_cast<UINT>(id));
      break;
    }
    case eACQMENUBASE:
      d.wMenuCommand = static_cast<WORD>(a);
      MenuInsert(window, d.wMenuCommand, static_cast<WORD>(b));
      break;
    case eACQRELEASE:
      PipesClose();
      break;
    default:
      break;
  }
}

void DestroyUnregistered(ACQBLOCK handle) {
  const auto it = Unregistered().find(reinterpret_cast<HLOCAL>(handle));
  if (it == Unregistered().end()) return;
  RunBlockDestroyed(it->first);
  if (it->second != eDapDiscard) LocalFree(it->first);
  Unregistered().erase(it);
}

// The driver's package: a block's handle is its record's memory handle, the
// blocks held in the slots 1 to 499 (slot 0 is never used); the driver
// names and describes every GetInfo item itself, and the run is the
// board's.
class TODapPackage : public TOPackage {
 public:
  TODapPackage()
      : TOPackage({.firstType = kDapFirstType,
                   .typeCount = kDapTypeCount,
                   .types = kTypes,
                   .handles = TOHandlePolicy::kPackageHandle,
                   .slots = kBlockSlots - 1,
                   .remoteControl = TORemotePolicy::kBlockType}) {
    // Made before the package, so that it outlives it.
    (void)Unregistered();
  }
  // The blocks still alive go with the module; their records stay.
  ~TODapPackage() override { ReleaseAllBlocks(); }

  LONG_PTR SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR b) override {
    TOPackage::SetInit(kind, p, a, b);
    DapSetInit(kind, p, a, b);
    return 0;
  }
  LONG_PTR GetInfo(const TOInfoQuery& q) override { return BlockInfo(q.type, q.item, RecordOf(q.block), q.a); }
  LONG_PTR Command(HWND wnd, LONG command, LONG_PTR) override { return MenuCommand(wnd, command); }

  // The dialogs edit a record whoever made it: a live block's, or a record
  // the host hands over that is no block (yet). A handle that names no
  // local memory at all (stale or foreign) opens nothing and answers 0.
  ACQBLOCK GetParameters(HWND owner, LONG type, ACQBLOCK handle, LONG_PTR value) override {
    if (handle == 0) return TOPackage::GetParameters(owner, type, handle, value);
    TOBlock* block = LiveBlock(handle);
    HLOCAL record = block != nullptr ? RecordOf(block) : reinterpret_cast<HLOCAL>(handle);
    if (block == nullptr && LocalSize(record) == 0) return 0;
    return reinterpret_cast<ACQBLOCK>(RecordEdit(owner, type, record));
  }
  // An unregistered block's record; an empty one (marker, version, length
  // 0) for a handle without a block.
  LONG_PTR SaveParameters(HWND hostBlock, LONG type, ACQBLOCK handle, HFILE file) override {
    if (LiveBlock(handle) != nullptr) return TOPackage::SaveParameters(hostBlock, type, handle, file);
    RecordSave(type, UnregisteredRecord(handle), file);
    return 1;
  }
  HGLOBAL GetGlobalPars(LONG, LONG) override { return GlobalParsGet(); }
  LONG_PTR SetGlobalPars(HGLOBAL pars, LONG, LONG) override { return GlobalParsSet(pars); }

  LONG_PTR InitSim(const TORunCall& c) override { return RunInit(c.hostBlock, c.type, CallRecord(c), c.a); }
  LONG_PTR Starten(const TORunCall& c) override { return RunStart(c.hostBlock, c.type, CallRecord(c)); }
  LONG_PTR Pause(const TORunCall& c) override { return RunPause(c.hostBlock, c.a); }
  // A frame that cannot be locked: 0.
  LONG_PTR Simulation(const TORunCall& c) override {
    return c.frame != nullptr ? RunCycle(c.hostBlock, c.type, CallRecord(c), c.frame) : 0;
  }
  LONG_PTR Stoppen(const TORunCall& c) override { return RunStop(c.hostBlock); }
  // A block kept beyond the slots is freed as a live one is.
  LONG_PTR DestroyBlock(HWND hostBlock, LONG type, ACQBLOCK handle) override {
    if (handle == 0 || LiveBlock(handle) != nullptr) return TOPackage::DestroyBlock(hostBlock, type, handle);
    DestroyUnregistered(handle);
    return 1;
  }

  void Created(TOBlock* block, HWND owner) override { static_cast<TODapBlock*>(block)->SetOwner(owner); }
  void EditNewBlock(TOBlock* block) override { block->EditParameters(); }
  bool Restored(TOBlock* block) override { return RecordOf(block) != nullptr; }
  // A block beyond the 499 slots keeps working unregistered: the driver
  // keeps its record.
  ACQBLOCK BeyondTable(TOBlock* block) override {
    HLOCAL record = RecordOf(block);
    if (record == nullptr) return 0;
    Unregistered()[record] = block->Type();
    return reinterpret_cast<ACQBLOCK>(record);
  }
  ACQBLOCK HandleOf(const TOBlock* block) const override { return reinterpret_cast<ACQBLOCK>(RecordOf(block)); }
};

}  // namespace

}  // namespace dap

TOPackage& BlockPackage() {
  static dap::TODapPackage package;
  return package;
}

TOBLOCK_PACKAGE_EXPORTS()

using namespace dap;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
  if (fdwReason == DLL_PROCESS_DETACH) {
    AfxModuleEntry(hinstDLL, fdwReason);
    return TRUE;
  }
  if (fdwReason != DLL_PROCESS_ATTACH) return FALSE;
  DapModule& d = Dap();
  d.hInstance = hinstDLL;
  d.hRunBlocks = nullptr;
  char path[1001] = {};
  GetModuleFileNameA(hinstDLL, path, 1000);
  _splitpath(path, d.szDrive, d.szDir, d.szName, d.szExt);
  std::string data = std::string(d.szDrive) + d.szDir + "*.dat";
  strncpy_s(d.szDataPath, sizeof d.szDataPath, data.c_str(), _TRUNCATE);
  // The framework's application object keeps the module's instance.
  AfxModuleEntry(hinstDLL, fdwReason);
  return TRUE;
}

DLLEXPORT LONG_PTR WINAPI KelCallBack(HANDLE, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  switch (static_cast<WORD>(uCommandV)) {
    case eKelGETDLLINFO: {
      kelframe::FillDllTexts(static_cast<TDLLInfo*>(OutParaV),
                             {.szName = "dapdrv",
                              .szCompany = kelframe::kMakerCompany,
                              .szAddress = "Messweg 12, 70565 Stuttgart",
                              .szPhone = "+49 711 555 0100, Fax +49 711 555 0199",
                              .szVersion = "1.10"},
                             0);
      break;
    }
    case eKelGETITEM:
      if (InParaV == 1 && OutParaV != nullptr) kelframe::FillItem(static_cast<TItemInfo*>(OutParaV), "DAPDRV - Driver", 105, 1);
      break;
    default:
      break;
  }
  return 1;
}

// The host's way to send one line of the board's command language.
DLLEXPORT LONG WINAPI DapPrint(HANDLE, const char* text) { return DapSendText(text ? text : ""); }

}  // extern "C"
