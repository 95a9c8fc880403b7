// The entry of the sound package: the information callback, the table of
// its two block types for the framework's exports, and the package object
// with what the package answers in its own way (GetInfo items of its own,
// the device table forgotten by SetInit kind 1 and made at the global
// InitSim, lErrorShow).
#include <blockfw/package.h>
#include <host/kelplugin.h>
#include <kelframe/frame.h>

#include <cstdio>
#include <cstring>

#include "soundblocks.h"

namespace sound {
namespace {

// The pins without a block (item 4) and the pin counts (item 10) are
// columns of the rows.
const TOBlockType kTypes[] = {
    {kInputType, IDS_ANALOG_IN, IDS_ANALOG_IN, &CreateBlock<TOAnalogInBlock>, nullptr, nullptr, ";O,", ";2,"},
    {kOutputType, IDS_ANALOG_OUT, IDS_ANALOG_OUT, &CreateBlock<TOAnalogOutBlock>, nullptr, nullptr, "I,;", "1,;"},
};

// The help key of both types (item 9).
const char kHelp[] = "sound";

char g_szPorts[128];

LONG_PTR Text(const char* text) { return reinterpret_cast<LONG_PTR>(text); }

class TOSoundPackage : public TOPackage {
 public:
  TOSoundPackage()
      : TOPackage({.firstType = kInputType,
                   .typeCount = 2,
                   .types = kTypes,
                   .remoteControl = TORemotePolicy::kBlockType}) {}

  // A new host window may come with other devices: the table is built
  // again when it is next needed.
  LONG_PTR SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR b) override {
    TOPackage::SetInit(kind, p, a, b);
    if (kind == eACQHOSTWINDOW) ForgetDevices();
    return 0;
  }
  // Items 4, 6, 8, 9 and 11 as this package answers them; the common table
  // answers the others.
  LONG_PTR GetInfo(const TOInfoQuery& q) override {
    const TOBlockType* t = q.declared;
    switch (q.item) {
      case eACQINFOPORTS:
        if (q.block != nullptr) {
          q.block->PortInfo(g_szPorts);
          return Text(g_szPorts);
        }
        return t != nullptr ? TOPackage::GetInfo(q) : -1;
      case 6:
        return t != nullptr ? 1 : -1;
      case eACQINFOLAYERPORTS:
        return -1;
      case eACQINFOHELP:
        return t != nullptr ? Text(kHelp) : -1;
      case eACQINFOPORTCOUNT:
        return t != nullptr ? TOPackage::GetInfo(q) : -1;
      case eACQINFOVALUE: {
        auto* block = dynamic_cast<TOSoundBlock*>(q.block);
        return t != nullptr && block != nullptr ? static_cast<WORD>(block->InfoValue(q.a)) : -1;
      }
      default:
        return TOPackage::GetInfo(q);
    }
  }
  LONG_PTR InitSim(const TORunCall& c) override {
    if (c.handle != 0) return TOPackage::InitSim(c);
    EnumerateDevices();
    return 0;
  }
  void ErrorShow(TOBlock* block) override {
    if (auto* b = dynamic_cast<TOSoundBlock*>(block)) b->ErrorShow();
  }
};

void PutText(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

}  // namespace
}  // namespace sound

TOPackage& BlockPackage() {
  static sound::TOSoundPackage package;
  return package;
}

TOBLOCK_PACKAGE_EXPORTS()
TOBLOCK_ERRORSHOW_EXPORT()

extern "C" DLLEXPORT LONG WINAPI KelCallBack(HANDLE, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  using sound::PutText;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  WORD code = static_cast<WORD>(uCommandV);
  if (code == eKelGETDLLINFO && OutParaV != nullptr) {
    kelframe::FillDllTexts(static_cast<TDLLInfo*>(OutParaV),
                           {.szName = "sounddrv",
                            .szDescription = "File import for WAV files",
                            .szCopyright = "Halvorn Corporation",
                            .szVersion = "17.0"},
                           0, kelframe::CompanyField::Unwritten);
  } else if (code == eKelGETITEM && InParaV == 1 && OutParaV != nullptr) {
    auto* item = static_cast<TItemInfo*>(OutParaV);
    PutText(item->szName, sizeof item->szName, "Sound Driver");
    item->nKind = 105;
    item->lId = 1;
  }
  return 1;
}
