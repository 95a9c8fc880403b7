// The answers of the information callback shared by every frame variant.
#include <kelframe/frame.h>
#include <kelframe/helpers.h>

#include <host/hostdesk.h>
#include <host/hostplug.h>

#include <cstring>

namespace kelframe {

namespace {

// Module handle given to KelModuleSet; while it is null, KelModuleGet looks the module up by file
// name.
HINSTANCE g_module = nullptr;

}  // namespace

void FillDllInfo(TDLLInfo* info, const DllTexts& texts, LONG numItems, const char* ownFileName,
                 VersionOverwrite overwrite) {
  if (info == nullptr) {
    return;
  }
  // 1. The plug-in's own texts; 2. interface version and item count.
  FillDllTexts(info, texts, numItems);
  // 3. The web address; no phone.
  KelStrCopy(info->szAddress, texts.szAddress);
  KelStrCopy(info->szPhone, "");
  // 4. The version block of the plug-in's file, whatever its entries hold.
  char b1[kKelVersionBufferSizes[0]] = {}, b2[kKelVersionBufferSizes[1]] = {}, b3[kKelVersionBufferSizes[2]] = {};
  char b4[kKelVersionBufferSizes[3]] = {}, b5[kKelVersionBufferSizes[4]] = {}, b6[kKelVersionBufferSizes[5]] = {};
  char b7[kKelVersionBufferSizes[6]] = {}, b8[kKelVersionBufferSizes[7]] = {}, b9[kKelVersionBufferSizes[8]] = {};
  char b10[kKelVersionBufferSizes[9]] = {}, b11[kKelVersionBufferSizes[10]] = {};
  char b12[kKelVersionBufferSizes[11]] = {};
  KelVersionInfoGet(ownFileName != nullptr ? ownFileName : "", b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, 0,
                    0);
  // The host fills each buffer within its size; the last byte is made a
  // terminator in case it did not.
  b1[sizeof b1 - 1] = b4[sizeof b4 - 1] = b5[sizeof b5 - 1] = b10[sizeof b10 - 1] = '\0';
  KelStrCopy(info->szName, b4);
  KelStrCopy(info->szDescription, b10);
  KelStrCopy(info->szCopyright, b5);
  if (overwrite == VersionOverwrite::NameDescriptionCopyrightCompany) {
    KelStrCopy(info->szCompany, b1);
  }
}

void FillItem(TItemInfo* item, const char* name, SHORT kind, LONG_PTR id) {
  if (item == nullptr) {
    return;
  }
  KelStrCopy(item->szName, name);
  item->nKind = kind;
  item->lId = id;
}

void FillVarDescr(TVarDescr* descr, SHORT type, LONG rows, LONG columns, const char* dllName,
                  const char* function) {
  if (descr == nullptr) {
    return;
  }
  descr->nType = type;
  descr->lRows = rows;
  descr->lColumns = columns;
  KelStrCopy(descr->szDllName, dllName);
  KelStrCopy(descr->szFunction, function);
}

void FillCmdDescr(TCmdDescr* descr, const char* dllName, const char* function, SHORT flags, SHORT numParams,
                  const TCmdParam* params) {
  if (descr == nullptr) {
    return;
  }
  KelStrCopy(descr->szDllName, dllName);
  KelStrCopy(descr->szFunction, function);
  descr->nFlags = flags;
  // Brings the count into 0 to kKelMaxCmdParams, and to 0 without a parameter array, so that the
  // stored count matches the entries copied below.
  SHORT n = numParams < 0 ? 0 : numParams;
  if (n > kKelMaxCmdParams) {
    n = kKelMaxCmdParams;
  }
  if (params == nullptr) {
    n = 0;
  }
  descr->nNumOfParams = n;
  for (SHORT i = 0; i < n; ++i) {
    KelStrCopy(descr->aParam[i].szName, params[i].szName);
    descr->aParam[i].nType = params[i].nType;
  }
}

void FillFileDriverDescr(TFileDriverDescr* descr, const char* dllName, const char* function, LONG flags,
                         const char* filter, const char* extension) {
  if (descr == nullptr) {
    return;
  }
  KelStrCopy(descr->szDllName, dllName);
  KelStrCopy(descr->szFunction, function);
  descr->lFlags = flags;
  descr->lReserved100 = 100;
  descr->nReserved1 = 1;
  KelStrCopy(descr->szFilter, filter);
  KelStrCopy(descr->szExtension, extension);
}

void KelModuleSet(HINSTANCE module) { g_module = module; }

// A handle from KelModuleSet takes precedence over the name. GetModuleHandleA finds only modules
// already loaded and adds no reference, so the caller must not free the result.
HINSTANCE KelModuleGet(const char* ownFileName) {
  if (g_module != nullptr) {
    return g_module;
  }
  if (ownFileName == nullptr || ownFileName[0] == '\0') {
    return nullptr;
  }
  return GetModuleHandleA(ownFileName);
}

// Writes the module's base name in upper case with ".DLL" in place of its own extension:
// "C:\dir\abc.flt" gives "ABC.DLL". If the path cannot be had, the field stays empty.
void ModuleDllName(HINSTANCE module, char* field, size_t fieldSize) {
  if (field == nullptr || fieldSize == 0) {
    return;
  }
  KelStrCopy(field, fieldSize, "");
  if (module == nullptr) {
    return;
  }
  char path[MAX_PATH + 1] = {};
  const DWORD len = GetModuleFileNameA(module, path, MAX_PATH);
  // GetModuleFileNameA returns the buffer size when it had to cut the path, so MAX_PATH means an
  // incomplete name.
  if (len == 0 || len >= MAX_PATH) {
    return;
  }
  path[len] = '\0';
  // The base name: after the last separator, before the last dot.
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') {
      base = p + 1;
    }
  }
  char name[MAX_PATH + 8] = {};
  KelStrCopy(name, base);
  char* dot = strrchr(name, '.');
  // A name whose only dot is its first character is kept, as cutting there would leave nothing.
  if (dot != nullptr && dot != name) {
    *dot = '\0';
  }
  _strupr(name);
  const size_t nameLen = strlen(name);
  // The extension is added only if it fits with the terminator: in a 13-byte field 8 characters
  // get it (12 < 13), 9 do not.
  if (nameLen + 4 < fieldSize) {
    strcat_s(name, sizeof name, ".DLL");
  }
  KelStrCopy(field, fieldSize, name);
}

// Number of elements of a shape: 0 by 0 is a single value and gives 1, 5 by 0 gives 5, 3 by 4
// gives 12. A result of 0 marks a negative dimension or a product that overflows size_t.
size_t ShapeElementCount(LONG rows, LONG columns) {
  if (rows < 0 || columns < 0) {
    return 0;
  }
  if (rows == 0) {
    return 1;
  }
  if (columns == 0) {
    return static_cast<size_t>(rows);
  }
  size_t n = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(rows), static_cast<size_t>(columns), &n)) {
    return 0;
  }
  return n;
}

// Loads the desk library for this one call. The answer is -1 if it cannot be loaded and otherwise
// 1, whether or not the entry was found.
LONG DeskHelpShow(const char* topic) {
  HMODULE desk = LoadLibraryA(kHostDeskLibrary);
  if (desk == nullptr) return -1;
  FARPROC entry = GetProcAddress(desk, MAKEINTRESOURCE(kDeskHelpShowOrdinal));
  auto show = reinterpret_cast<TDeskHelpShow>(reinterpret_cast<void*>(entry));
  if (show != nullptr) {
    char buffer[kDeskHelpTopicSize];
    KelStrCopy(buffer, topic);
    show(buffer, 0);
  }
  // Released only after the call, because the entry's address is valid only while the library is
  // loaded.
  FreeLibrary(desk);
  return 1;
}

}  // namespace kelframe
