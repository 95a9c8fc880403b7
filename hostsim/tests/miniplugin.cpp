// A tiny plug-in for the host's loader tests: five variables (double, long,
// a vector of texts, enum, bool), one command, one file driver and one
// dynamic variable. Built plain and instance-based (MINI_INSTANCE): the
// accessors answer only when the host passes the right instance handle.
#include <host/hostdata.h>
#include <host/hostmsg.h>
#include <host/hostplug.h>
#include <windows.h>

#include <cstring>

#ifndef MINI_INSTANCE
// Zero selects the plain build. A build that defines the macro as 1 gets another own file name and
// another expected handle.
#define MINI_INSTANCE 0
#endif

namespace {

#if MINI_INSTANCE
const char kOwnFile[] = "miniinstance.DLL";
#else
const char kOwnFile[] = "miniplugin.DLL";
#endif

// Only the address of this object matters: it is the handle the host gets at startup and passes
// back. The accessors compare pointers and do not read magic.
struct Instance {
  LONG magic;
};

// Set when the process loads the library; hKelInstanceGet needs it to find this plug-in's handle.
HINSTANCE gModule = nullptr;
// Null before eKelSTARTUP and again after eKelEXIT. The plain build leaves it unreferenced, hence
// the attribute.
[[maybe_unused]] Instance* gInstance = nullptr;

double gDouble = 1.5;
LONG gLong = 7;
// Counts characters without the terminator, so each row of gText is one byte longer.
constexpr BYTE kTextLen = 8;
char gText[3][kTextLen + 1] = {"one", "two", "three"};
BYTE gMode = 1;
// A zero byte ends each entry, and the literal's own terminator adds a second one after Auto, so
// an empty entry marks the end of the list.
const char gModeList[] = "Off\0On\0Auto\0";
BYTE gFlag = 0;
// Room for the 80 characters that fDynVariableDo reports, plus the terminator. MiniCommand and a
// file load both overwrite it.
char gDyn[81] = "";

struct Var {
  const char* name;
  SHORT type;
  LONG rows;
};
// The order is a contract: eKelGETITEM derives the ids from the index, and the cases of
// fVariableDo follow the same order. MiniText stands at index 2 and is answered by case 2.
const Var kVars[] = {{"MiniDouble", eKelVARTYPEDOUBLE, 0}, {"MiniLong", eKelVARTYPELONG, 0},
                     {"MiniText", eKelVARTYPESTRING, 3}, {"MiniMode", eKelVARTYPEENUM, 0},
                     {"MiniFlag", eKelVARTYPEBOOL, 0}};
// Must equal the number of rows in kVars, because KelCallBack checks its indexes against this
// constant alone.
constexpr LONG kNumVars = 5;
constexpr LONG kNumItems = kNumVars + 2;  // + command + file driver

HANDLE ExpectedInstance() {
#if MINI_INSTANCE
  return gInstance;
#else
  return hKelInstanceGet(gModule);
#endif
}

// Clears the whole field first, so no bytes of a longer old text stay behind the new one, then
// cuts to size - 1 characters. Ten characters copied into a 9-byte row of gText leave the first
// eight. The text must not lie inside the field, since the clearing would wipe it.
void Copy(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  strncpy_s(field, size, text, _TRUNCATE);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) gModule = module;
  return TRUE;
}

extern "C" DLLEXPORT LONG WINAPI fVariableDo(HANDLE instance, LONG_PTR number, UINT action, LONG row, LONG,
                                            LPVOID value) {
  // The null test is needed on its own: before startup and after exit gInstance is null, and a
  // null handle would otherwise match it.
  if (instance == nullptr || instance != ExpectedInstance()) return 0;
  switch (LOWORD(number)) {
    case 0:
      // The limits 0 and 100 are only reported; a set stores the eight bytes as they come.
      if (action == eKelVARGET) std::memcpy(value, &gDouble, 8);
      else if (action == eKelVARSET) std::memcpy(&gDouble, value, 8);
      else if (action == eKelVARGETMIN) *static_cast<double*>(value) = 0;
      else if (action == eKelVARGETMAX) *static_cast<double*>(value) = 100;
      else return 0;
      return 1;
    case 1:
      if (action == eKelVARGET) std::memcpy(value, &gLong, 4);
      else if (action == eKelVARSET) std::memcpy(&gLong, value, 4);
      // Answered without a limit written, as a table-driven accessor does
      // for a variable without one.
      else if (action == eKelVARGETMIN || action == eKelVARGETMAX) return 1;
      else return 0;
      return 1;
    case 2:
      // Answered before the row check, because the length holds for all three rows and the query
      // need not name one.
      if (action == eKelVARGETSTRLEN) {
        *static_cast<BYTE*>(value) = kTextLen;
        return 1;
      }
      // Rows count from 1, so row 3 is gText[2].
      if (row < 1 || row > 3) return 0;
      // The caller's buffer must hold nine bytes, the reported length and the terminator.
      if (action == eKelVARGET) std::strcpy(static_cast<char*>(value), gText[row - 1]);
      else if (action == eKelVARSET) Copy(gText[row - 1], sizeof gText[0], static_cast<const char*>(value));
      else return 0;
      return 1;
    case 3:
      if (action == eKelVARGET) *static_cast<BYTE*>(value) = gMode;
      else if (action == eKelVARSET) gMode = *static_cast<const BYTE*>(value);
      else if (action == eKelVARGETENUMLIST) *static_cast<const char**>(value) = gModeList;
      else return 0;
      return 1;
    case 4:
      if (action == eKelVARGET) *static_cast<BYTE*>(value) = gFlag;
      else if (action == eKelVARSET) gFlag = *static_cast<const BYTE*>(value);
      else return 0;
      return 1;
  }
  return 0;
}

// Serves number 0 alone and has no set action, so the host can read the text but not change it
// through here.
extern "C" DLLEXPORT LONG WINAPI fDynVariableDo(HANDLE instance, LONG_PTR number, UINT action, LONG, LONG,
                                               LPVOID value) {
  if (instance != ExpectedInstance() || LOWORD(number) != 0) return 0;
  if (action == eKelVARGETSTRLEN) {
    *static_cast<BYTE*>(value) = 80;
    return 1;
  }
  if (action == eKelVARGET) {
    std::strcpy(static_cast<char*>(value), gDyn);
    return 1;
  }
  return 0;
}

// Returns the length of the text given, not of the part kept: 100 characters return 100 while gDyn
// holds the first 80.
extern "C" DLLEXPORT LONG WINAPI MiniCommand(const char* text) {
  Copy(gDyn, sizeof gDyn, text);
  return static_cast<LONG>(std::strlen(text));
}

// The weighting makes swapped arguments visible: 1 and 2 give 12, 2 and 1 give 21.
extern "C" DLLEXPORT LONG WINAPI MiniAdd(LONG a, LONG b) { return a * 10 + b; }

// Returns 0 on every path, so the outcome shows only in the message boxes, the channel and the
// messages it leaves.
extern "C" DLLEXPORT LONG WINAPI MiniFileFct(UINT code, TFileFctParams* params) {
  LONG module = 0;
  WORD language = hMsgrGet();
  // Without the message module there are no texts to look up, so the error is shown directly, and
  // the early return skips the matching nMsgrMsgFileDeInit.
  if (nMsgrNewMsgFileInit(language, "miniplugin", &module) != 0) {
    MessageBoxA(hMsgrMainWindowGet(), "Meldungsmodul fehlt", "Fehler", MB_OK | MB_ICONERROR);
    return 0;
  }
  if (LOWORD(code) == eKelFILELOAD && std::strcmp(params->szName, "leer") == 0) {
    // A file named "leer" stores nothing: a load that fails.
    MessageBoxA(hMsgrMainWindowGet(), "Die Datei ist leer", "Fehler", MB_OK | MB_ICONERROR);
  } else if (LOWORD(code) == eKelFILELOAD) {
    KelProgressStart();
    LONG channel = lChnCreate(params->szName, 3, 1, 0);
    TChnHeader header;
    // Read, change, write back: the untouched fields keep the host's values, among them the size
    // field that ChnHeaderSet checks.
    ChnHeaderGet(channel, &header);
    Copy(header.szComment, sizeof header.szComment, params->szPath);
    Copy(header.szUnit, sizeof header.szUnit, params->szExtension);
    ChnHeaderSet(channel, &header);
    double noValue = 0;
    NoValueGet(&noValue);
    // Row 1 becomes 1 only if options came along and carry the host's own NoValue; the null test
    // must stand first.
    ChnValueSet(channel, 1, params->pOptions != nullptr && params->pOptions->dNoValue == noValue ? 1 : 0);
    ChnValueSet(channel, 2, LOWORD(code));
    ChnValueSet(channel, 3, 42);
    KelProgressSet(50);
    KelProgressEnd();
    // The buffer works both ways: it carries the variable's name in and its value out.
    char driver[256] = "KelFileDriver";
    nKelVarValueGet(driver, sizeof driver);
    Copy(gDyn, sizeof gDyn, driver);
    TVarDescr descr;
    std::memset(&descr, 0, sizeof descr);
    descr.nType = eKelVARTYPESTRING;
    Copy(descr.szFunction, sizeof descr.szFunction, "fDynVariableDo");
    nKelDynVarRegister(hKelInstanceGet(gModule), "MiniDyn", kKelDynVarIdBase, &descr);
    WCHAR name[256];
    MultiByteToWideChar(CP_ACP, 0, params->szFullName, -1, name, 256);
    nMsgrErrorExtW(language, module + 2, 1, name, 1);
  } else if (LOWORD(code) == eKelFILESAVE) {
    MsgrInfoExt(language, module + 2, 2, nullptr, 0);
  }
  // Reached by load, failed load and save alike, so each successful init is paired with one
  // de-init.
  nMsgrMsgFileDeInit(language, &module);
  return 0;
}

extern "C" DLLEXPORT LONG WINAPI KelCallBack(HANDLE instance, UINT command, LPARAM in, LPVOID out) {
  switch (LOWORD(command)) {
    case eKelSTARTUP:
#if MINI_INSTANCE
      gInstance = new Instance{0x494E494D};
      *static_cast<void**>(out) = gInstance;
#endif
      return 1;
    case eKelEXIT:
      // Leaves a trace in the debug output by which an unload can be noticed.
      OutputDebugStringA(kOwnFile);
#if MINI_INSTANCE
      delete gInstance;
      gInstance = nullptr;
#endif
      return 1;
    case eKelGETDLLINFO: {
      if (instance != ExpectedInstance()) return 0;
      auto* info = static_cast<TDLLInfo*>(out);
      Copy(info->szName, sizeof info->szName, "MINI");
      Copy(info->szVersion, sizeof info->szVersion, "1.0");
      info->lInterfaceVersion = kKelInterfaceVersion;
      info->lNumOfItems = kNumItems;
      char b[12][256];
      // KelVersionInfoGet leaves the buffer of a missing entry as it was, so without this the
      // copies below would read uninitialised bytes.
      std::memset(b, 0, sizeof b);
      KelVersionInfoGet(kOwnFile, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], 0, 0);
      Copy(info->szName, sizeof info->szName, b[3]);
      Copy(info->szDescription, sizeof info->szDescription, b[9]);
      Copy(info->szCopyright, sizeof info->szCopyright, b[4]);
      Copy(info->szCompany, sizeof info->szCompany, b[0]);
      return 1;
    }
    case eKelGETITEM: {
      auto* item = static_cast<TItemInfo*>(out);
      // Items count from 1 here, while ids and kVars count from 0: item 3 is kVars[2]. The command
      // and the file driver follow as items 6 and 7.
      if (in >= 1 && in <= kNumVars) {
        Copy(item->szName, sizeof item->szName, kVars[in - 1].name);
        item->nKind = eKelVARIABLE;
        item->lId = kKelVarIdBase + (in - 1);
      } else if (in == kNumVars + 1) {
        Copy(item->szName, sizeof item->szName, "MiniCmd");
        item->nKind = eKelCOMMAND;
        item->lId = kKelCmdIdBase;
      } else if (in == kNumVars + 2) {
        Copy(item->szName, sizeof item->szName, "minidriver");
        item->nKind = eKelFILEDRIVER;
        item->lId = kKelFileDriverIdBase;
      }
      return 1;
    }
    case eKelGETITEMINFO: {
      // The low word is an index from 0 and the high word the item kind.
      LONG index = LOWORD(in);
      switch (static_cast<LONG>(in) >> 16) {
        case eKelVARIABLE: {
          if (index >= kNumVars) return 1;
          auto* d = static_cast<TVarDescr*>(out);
          d->nType = kVars[index].type;
          d->lRows = kVars[index].rows;
          d->lColumns = 0;
          Copy(d->szDllName, sizeof d->szDllName, kOwnFile);
          Copy(d->szFunction, sizeof d->szFunction, "fVariableDo");
          return 1;
        }
        case eKelCOMMAND: {
          auto* d = static_cast<TCmdDescr*>(out);
          Copy(d->szFunction, sizeof d->szFunction, "MiniCommand");
          d->nFlags = eKelREGISTER;
          d->nNumOfParams = 1;
          Copy(d->aParam[0].szName, sizeof d->aParam[0].szName, "Text");
          d->aParam[0].nType = eKelVARTYPESTRING;
          return 1;
        }
        case eKelFILEDRIVER: {
          auto* d = static_cast<TFileDriverDescr*>(out);
          // The decorated name of a 32-bit stdcall function: a leading underscore, and after the @
          // the argument bytes, two times four.
          Copy(d->szFunction, sizeof d->szFunction, "_MiniFileFct@8");
          d->lFlags = eKelFILELOAD | eKelFILESAVE;
          d->lReserved100 = 100;
          d->nReserved1 = 1;
          Copy(d->szFilter, sizeof d->szFilter, "Mini files (*.MIN)");
          Copy(d->szExtension, sizeof d->szExtension, "MIN");
          return 1;
        }
      }
      return 1;
    }
  }
  return 1;
}
