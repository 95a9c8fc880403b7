// The driver's entry: every export of the module (the library entry, the
// block interface, the information callback and DapPrint), the menu, the
// block registry and the small services every other part calls.
#include <host/hostplug.h>
#include <host/kelplugin.h>
#include <kelframe/frame.h>
#include <kelframe/helpers.h>

#include <cstdio>
#include <cstring>

#include "dap.h"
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

void BlockTableAdd(HLOCAL handle, LONG type) {
  if (static_cast<int32_t>(reinterpret_cast<uintptr_t>(handle)) <= 0) return;
  for (int i = 1; i < kBlockSlots; ++i) {
    if (Dap().aBlocks[i].hRecord == nullptr) {
      Dap().aBlocks[i] = BlockSlot{handle, type};
      return;
    }
  }
}

void BlockTableRemove(HLOCAL handle) {
  if (handle == nullptr) return;
  for (int i = 1; i < kBlockSlots; ++i) {
    if (Dap().aBlocks[i].hRecord == handle) {
      Dap().aBlocks[i] = BlockSlot{};
      return;
    }
  }
}

LONG lBlockTypeGet(HLOCAL handle) {
  if (handle == nullptr) return 0;
  for (int i = 1; i < kBlockSlots; ++i)
    if (Dap().aBlocks[i].hRecord == handle) return Dap().aBlocks[i].lType;
  return 0;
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

}  // namespace dap

using namespace dap;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
  if (fdwReason == DLL_PROCESS_DETACH) return TRUE;
  if (fdwReason != DLL_PROCESS_ATTACH) return FALSE;
  DapModule& d = Dap();
  d.hInstance = hinstDLL;
  d.hRunBlocks = nullptr;
  char path[1001] = {};
  GetModuleFileNameA(hinstDLL, path, 1000);
  _splitpath(path, d.szDrive, d.szDir, d.szName, d.szExt);
  std::string data = std::string(d.szDrive) + d.szDir + "*.dat";
  strncpy_s(d.szDataPath, sizeof d.szDataPath, data.c_str(), _TRUNCATE);
  for (auto& slot : d.aBlocks) slot = BlockSlot{};
  return TRUE;
}

DLLEXPORT LONG_PTR WINAPI SetInit(LONG nKind, void* p, LONG_PTR a, LONG_PTR b) {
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
  return 0;
}

// The exports the driver's parts answer (their functions are declared in dap.h).
DLLEXPORT LONG_PTR WINAPI GetInfo(HWND h, LONG type, LONG item, ACQBLOCK block, LONG a, LONG b) {
  return BlockInfo(h, type, item, block, a, b);
}
DLLEXPORT LONG_PTR WINAPI Command(HWND w, LONG command, LONG_PTR v) { return MenuCommand(w, command, v); }
DLLEXPORT ACQBLOCK WINAPI GetParameters(HWND owner, LONG type, ACQBLOCK block, LONG_PTR v) {
  return BlockEdit(owner, type, block, v);
}
DLLEXPORT LONG_PTR WINAPI SaveParameters(HWND h, LONG type, ACQBLOCK block, HFILE file) {
  return RecordSave(h, type, block, file);
}
DLLEXPORT ACQBLOCK WINAPI RestoreParameters(HWND h, LONG type, LONG_PTR v, HFILE file) {
  return RecordRestore(h, type, v, file);
}
DLLEXPORT HGLOBAL WINAPI GetGlobalPars(LONG a, LONG b) { return GlobalParsGet(a, b); }
DLLEXPORT LONG_PTR WINAPI SetGlobalPars(HGLOBAL pars, LONG a, LONG b) { return GlobalParsSet(pars, a, b); }
DLLEXPORT LONG_PTR WINAPI InitSim(HWND h, LONG type, ACQBLOCK block, LONG a, LONG b) {
  return RunInit(h, type, block, a, b);
}
DLLEXPORT LONG_PTR WINAPI Starten(HWND h, LONG type, ACQBLOCK block, LONG a, LONG b) {
  return RunStart(h, type, block, a, b);
}
DLLEXPORT LONG_PTR WINAPI Pause(HWND h, LONG type, ACQBLOCK block, LONG pause, LONG b) {
  return RunPause(h, type, block, pause, b);
}
DLLEXPORT LONG_PTR WINAPI Simulation(HWND h, LONG type, ACQBLOCK block, HGLOBAL frame, LONG b) {
  return RunCycle(h, type, block, frame, b);
}
DLLEXPORT LONG_PTR WINAPI Stoppen(HWND h, LONG type, ACQBLOCK block, LONG a, LONG b) {
  return RunStop(h, type, block, a, b);
}

// Named parameters of a block: read, written, counted and listed by key.
DLLEXPORT LONG_PTR WINAPI lRemoteControl(HWND, ACQBLOCK hBlock, HGLOBAL hValue, WORD nCode, HGLOBAL hRequest) {
  HLOCAL handle = reinterpret_cast<HLOCAL>(hBlock);
  return RemoteDispatch(lBlockTypeGet(handle), handle, hValue, nCode, hRequest);
}

DLLEXPORT LONG_PTR WINAPI DestroyBlock(HWND, LONG nType, ACQBLOCK hBlock) {
  HLOCAL handle = reinterpret_cast<HLOCAL>(hBlock);
  RunBlockDestroyed(handle);
  if (nType != 5041 && handle != nullptr) LocalFree(handle);
  BlockTableRemove(handle);
  return 1;
}

DLLEXPORT LONG_PTR WINAPI KelCallBack(HANDLE, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  switch (static_cast<WORD>(uCommandV)) {
    case eKelGETDLLINFO: {
      auto* info = static_cast<TDLLInfo*>(OutParaV);
      if (info == nullptr) break;
      KelStrCopy(info->szName, "dapdrv");
      KelStrCopy(info->szDescription, "");
      KelStrCopy(info->szCopyright, "");
      KelStrCopy(info->szCompany, kelframe::kMakerCompany);
      KelStrCopy(info->szAddress, "Messweg 12, 70565 Stuttgart");
      KelStrCopy(info->szPhone, "+49 711 555 0100, Fax +49 711 555 0199");
      KelStrCopy(info->szVersion, "1.10");
      info->lInterfaceVersion = kKelInterfaceVersion;
      info->lNumOfItems = 0;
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
