// The block interface of the sound package: the information callback, the
// block exports and lErrorShow.
#include <host/kelplugin.h>

#include <cstdio>
#include <cstring>

#include "soundblocks.h"

namespace sound {
namespace {

// Turns the host's flat C calls into calls on block objects: FromHandle recovers the object from
// an ACQBLOCK, and the type code picks a class when a block is created. A block comes from
// GetParameters with handle 0 or from RestoreParameters, runs through InitSim, Starten, Simulation
// and Stoppen, and ends in DestroyBlock. InitSim clears the error code that Starten later tests,
// so it has to come first in each run. The run calls also ask whether the device table holds the
// virtual board, and then leave the block's wave work out.
char g_szName[128];
// GetInfo returns the address of this buffer, so a text is good only until the next ports query
// overwrites it; g_szName works the same way for the names.
char g_szPorts[128];

bool OwnType(LONG type) { return type == kInputType || type == kOutputType; }

// The caller owns the new block until its handle goes to the host. An unknown type gives null,
// which has to be tested before the block is used.
TOBlock* Create(LONG type) {
  if (type == kInputType) return new TOAnalogInBlock();
  if (type == kOutputType) return new TOAnalogOutBlock();
  return nullptr;
}

// Cuts the text to the field and still terminates it. Passing the text through "%s" keeps a
// percent sign in it from being read as a format.
void PutText(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

}  // namespace
}  // namespace sound

using namespace sound;

extern "C" {

DLLEXPORT LONG WINAPI KelCallBack(HANDLE, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  // Has to stand before any use of the class library: it makes this module's state current instead
  // of the host's, and the old state returns when the function ends.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // Only the low 16 bits select the command; the upper half is ignored.
  WORD code = static_cast<WORD>(uCommandV);
  if (code == eKelGETDLLINFO && OutParaV != nullptr) {
    auto* info = static_cast<TDLLInfo*>(OutParaV);
    PutText(info->szName, sizeof info->szName, "sounddrv");
    PutText(info->szDescription, sizeof info->szDescription, "File import for WAV files");
    PutText(info->szCopyright, sizeof info->szCopyright, "Halvorn Corporation");
    PutText(info->szAddress, sizeof info->szAddress, "");
    PutText(info->szPhone, sizeof info->szPhone, "");
    PutText(info->szVersion, sizeof info->szVersion, "17.0");
    info->lInterfaceVersion = 200;
    info->lNumOfItems = 0;
  } else if (code == eKelGETITEM && InParaV == 1 && OutParaV != nullptr) {
    auto* item = static_cast<TItemInfo*>(OutParaV);
    PutText(item->szName, sizeof item->szName, "Sound Driver");
    item->nKind = 105;
    item->lId = 1;
  }
  return 1;
}

DLLEXPORT LONG_PTR WINAPI SetInit(LONG kind, void* a, LONG_PTR b, LONG_PTR) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TOSoundEnv& env = SoundEnv();
  if (kind == eACQHOSTWINDOW) {
    SoundApp().ForgetDevices();
    env.hHostWindow = static_cast<HWND>(a);
    env.nHostVersion = static_cast<LONG>(b);
  } else if (kind == eACQMENUBASE) {
    env.nMenuBase = static_cast<LONG>(b);
  }
  return 0;
}

// The result is either a plain number or the address of a text, depending on the item; -1 means
// there is no answer for this item, type or block.
DLLEXPORT LONG_PTR WINAPI GetInfo(HWND, LONG type, LONG item, ACQBLOCK block, LONG extra, LONG) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  switch (item) {
    case eACQINFOTYPECOUNT:
      return 2;
    case eACQINFOLONGNAME:
    case eACQINFOSHORTNAME:
      if (!OwnType(type)) return -1;
      LoadStringA(SoundEnv().hInstance, type == kInputType ? IDS_ANALOG_IN : IDS_ANALOG_OUT, g_szName,
                  sizeof g_szName);
      return reinterpret_cast<LONG_PTR>(g_szName);
    case eACQINFOPORTS:
      // A live block describes its own pins and the type is not looked at; the type counts only
      // when there is no block.
      if (block != 0) {
        TOBlock::FromHandle(block)->PortInfo(g_szPorts);
      } else if (OwnType(type)) {
        std::strcpy(g_szPorts, type == kInputType ? ";O," : "I,;");  // the type's pins without a block
      } else {
        return -1;
      }
      return reinterpret_cast<LONG_PTR>(g_szPorts);
    case eACQINFOVERSION:
      return kAcqInterfaceVersion;
    case 6:
      return OwnType(type) ? 1 : -1;
    case 7:
      return 1;
    case eACQINFOHELP:
      return OwnType(type) ? reinterpret_cast<LONG_PTR>("sound") : -1;
    case eACQINFOPORTCOUNT:
      if (!OwnType(type)) return -1;
      return reinterpret_cast<LONG_PTR>(type == kInputType ? ";2," : "1,;");
    case eACQINFOVALUE:
      if (!OwnType(type) || block == 0) return -1;
      // The cut to an unsigned 16-bit value keeps a block's answer apart from the failure code: a
      // block value of -1 arrives as 65535.
      return static_cast<WORD>(TOBlock::FromHandle(block)->InfoValue(extra));
    default:
      return -1;
  }
}

DLLEXPORT LONG_PTR WINAPI Command(HWND, LONG, LONG_PTR) { return 0; }

// With a handle this edits the block and returns the same handle; with 0 it creates a block with
// default parameters and opens no dialog.
DLLEXPORT ACQBLOCK WINAPI GetParameters(HWND, LONG type, ACQBLOCK block, LONG_PTR) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  SoundApp().EnumerateDevices();
  if (block != 0) {
    TOBlock::FromHandle(block)->EditParameters();
    return block;
  }
  return TOBlock::ToHandle(Create(type));
}

DLLEXPORT LONG_PTR WINAPI SaveParameters(HWND, LONG, ACQBLOCK block, HFILE file) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (block != 0) TOBlock::FromHandle(block)->SaveRecord(file);
  return 1;
}

DLLEXPORT ACQBLOCK WINAPI RestoreParameters(HWND, LONG type, LONG_PTR, HFILE file) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TOBlock* b = Create(type);
  // For an unknown type nothing is read, so the file position stays where it was.
  if (b != nullptr) b->LoadRecord(file);
  return TOBlock::ToHandle(b);
}

DLLEXPORT HGLOBAL WINAPI GetGlobalPars(LONG, LONG) { return nullptr; }
DLLEXPORT LONG_PTR WINAPI SetGlobalPars(HGLOBAL, LONG, LONG) { return 1; }

DLLEXPORT LONG_PTR WINAPI InitSim(HWND hostBlock, LONG, ACQBLOCK block, LONG, LONG) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  SoundApp().EnumerateDevices();
  // Handle 0 is the global call, which only needs the device table.
  if (block == 0) return 0;
  TOBlock* b = TOBlock::FromHandle(block);
  // Without this, an error from an earlier run would make Starten refuse a run that now
  // initialises well.
  b->ClearError();
  b->SetHostBlock(hostBlock);
  LONG result = VirtualBoard() ? 0 : b->InitRun();
  // Checked even for the virtual board, and it outranks the result of InitRun: a block with
  // missing connections reports those first.
  if (!b->CheckConnections()) return ACQR_UNCONNECTED;
  return result;
}

DLLEXPORT LONG_PTR WINAPI Starten(HWND, LONG, ACQBLOCK block, LONG, LONG) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (block == 0) return 0;
  TOBlock* b = TOBlock::FromHandle(block);
  // Tested before the virtual board, so a stored error stops the start in either case.
  if (b->ErrorCode() != 0) return ACQR_ERROR;
  if (VirtualBoard()) return 0;
  return b->Start();
}

DLLEXPORT LONG_PTR WINAPI Stoppen(HWND, LONG, ACQBLOCK block, LONG, LONG) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (block == 0) return 1;
  if (VirtualBoard()) return 0;
  return TOBlock::FromHandle(block)->Stop();
}

DLLEXPORT LONG_PTR WINAPI Pause(HWND, LONG, ACQBLOCK, LONG, LONG) { return 1; }

DLLEXPORT LONG_PTR WINAPI Simulation(HWND, LONG, ACQBLOCK block, HGLOBAL hFrame, LONG) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // A failed lock returns before there is anything to unlock. After this point the function has a
  // single exit, so that each lock meets its GlobalUnlock.
  auto* frame = static_cast<TAcqSimFrame*>(GlobalLock(hFrame));
  if (frame == nullptr) return ACQR_ERROR;
  LONG_PTR result = 0;
  if (block != 0) {
    TOBlock* b = TOBlock::FromHandle(block);
    // Process runs only when the inputs are ready and a real device exists; otherwise the host is
    // told there is no data.
    result = !b->InputsReady(frame) || VirtualBoard() ? ACQR_NODATA : b->Process(frame);
  }
  GlobalUnlock(hFrame);
  return result;
}

DLLEXPORT LONG_PTR WINAPI DestroyBlock(HWND, LONG type, ACQBLOCK block) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // Deletes only for the package's own types; the handle is dead afterwards.
  if (block != 0 && OwnType(type)) delete TOBlock::FromHandle(block);
  return 1;
}

DLLEXPORT LONG_PTR WINAPI lRemoteControl(HWND, ACQBLOCK block, HGLOBAL value, WORD code, HGLOBAL request) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The request goes first here, the reverse of the order in which the two arrive. Both are
  // HGLOBAL, so the compiler would not notice a swap.
  if (block != 0) TOBlock::FromHandle(block)->RemoteControl(request, value, code);
  return 0;
}

DLLEXPORT LONG_PTR WINAPI lErrorShow(HWND, ACQBLOCK block) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (block != 0) TOBlock::FromHandle(block)->ErrorShow();
  return 0;
}

}  // extern "C"
