// The entry of the sound package: the information callback, the table of
// its two block types for the framework's exports, and what the package
// answers beyond them (GetInfo items of its own, the device table forgotten
// by SetInit kind 1, lErrorShow).
#include <blockfw/package.h>
#include <host/kelplugin.h>
#include <kelframe/frame.h>

#include <cstdio>
#include <cstring>

#include "soundblocks.h"

namespace sound {
namespace {

// What GetInfo tells of a type beyond its names: the pins without a block
// (item 4), the help key (item 9) and the pin counts (item 10).
struct TOSoundType {
  LONG type;
  const char* ports;
  const char* help;
  const char* portCounts;
};
const TOSoundType kSoundTypes[] = {
    {kInputType, ";O,", "sound", ";2,"},
    {kOutputType, "I,;", "sound", "1,;"},
};

const TOSoundType* SoundType(LONG type) {
  for (const TOSoundType& t : kSoundTypes) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

const TOBlockType kTypes[] = {
    {kInputType, IDS_ANALOG_IN, IDS_ANALOG_IN, &CreateBlock<TOAnalogInBlock>},
    {kOutputType, IDS_ANALOG_OUT, IDS_ANALOG_OUT, &CreateBlock<TOAnalogOutBlock>},
};

char g_szPorts[128];

LONG_PTR Text(const char* text) { return reinterpret_cast<LONG_PTR>(text); }

// Items 4, 6, 8, 9, 10 and 11 as this package answers them; the common
// table answers the others.
bool Info(const TOInfoQuery& q, LONG_PTR* answer) {
  const TOSoundType* t = SoundType(q.type);
  switch (q.item) {
    case eACQINFOPORTS:
      if (q.block != nullptr) {
        q.block->PortInfo(g_szPorts);
      } else if (t != nullptr) {
        std::strcpy(g_szPorts, t->ports);
      } else {
        *answer = -1;
        return true;
      }
      *answer = Text(g_szPorts);
      return true;
    case 6:
      *answer = t != nullptr ? 1 : -1;
      return true;
    case eACQINFOLAYERPORTS:
      *answer = -1;
      return true;
    case eACQINFOHELP:
      *answer = t != nullptr ? Text(t->help) : -1;
      return true;
    case eACQINFOPORTCOUNT:
      *answer = t != nullptr ? Text(t->portCounts) : -1;
      return true;
    case eACQINFOVALUE: {
      auto* block = dynamic_cast<TOSoundBlock*>(q.block);
      *answer = t != nullptr && block != nullptr ? static_cast<WORD>(block->InfoValue(q.a)) : -1;
      return true;
    }
    default:
      return false;
  }
}

// A new host window may come with other devices: the table is built again
// when it is next needed.
void Init(LONG kind, void*, LONG_PTR, LONG_PTR) {
  if (kind == eACQHOSTWINDOW) ForgetDevices();
}

void ShowError(TOBlock* block) {
  if (auto* b = dynamic_cast<TOSoundBlock*>(block)) b->ErrorShow();
}

LONG_PTR GlobalInitSim() {
  EnumerateDevices();
  return 0;
}

void PutText(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

}  // namespace
}  // namespace sound

const TOBlockPackage& BlockPackage() {
  using namespace sound;
  static const TOPackageHooks hooks = [] {
    TOPackageHooks h;
    h.getInfo = &Info;
    h.setInit = &Init;
    h.errorShow = &ShowError;
    h.remoteTypeOfBlock = true;
    return h;
  }();
  static const TOBlockPackage package{kInputType, 2,       kTypes, sizeof kTypes / sizeof kTypes[0], &GlobalInitSim,
                                      nullptr,    nullptr, &hooks};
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
