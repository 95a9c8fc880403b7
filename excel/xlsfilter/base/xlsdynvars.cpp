// The dynamic variables.
#include "xlsdynvars.h"

#include "xlsvars.h"

#include <host/hostplug.h>
#include <kelframe/frame.h>
#include <kelframe/helpers.h>

#include <cstring>

namespace xls {

namespace {

ToVarStore g_store;
ToVarStore* const g_dyn = &g_store;

// Hands the host the shape and identifier of the variable at this position. The identifier carries
// the position in its low 16 bits, and fDynVariableDoImpl masks it out again: 0x100001 leads to
// position 1. Whenever positions change, the registration has to be renewed.
void Register(LONG position) {
  const TVarInfo& info = g_dyn->Info(position);
  TVarDescr descr{};
  char dllName[sizeof descr.szDllName] = {};
  kelframe::ModuleDllName(kelframe::KelModuleGet("xlsfilter.DLL"), dllName);
  kelframe::FillVarDescr(&descr, info.nType, info.lRows, info.lColumns, dllName, "fDynVariableDo");
  HANDLE host = hKelInstanceGet(kelframe::KelModuleGet("xlsfilter.DLL"));
  nKelDynVarRegister(host, info.szName, kKelDynVarIdBase + (position & 0xFFFF), &descr);
}

LONG IndexOf(const char* name) {
  LONG index = -1;
  return g_dyn->Find(name, &index) == eVarDone ? index : -1;
}

}  // namespace

ToVarStore& DynamicVariables() { return *g_dyn; }

LONG fDynVariableDoImpl(LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV, LONG lColumnV, LPVOID ValueP) {
  return g_dyn->Do(static_cast<LONG>(hVarNumberV & 0xFFFF), uActionV, lRowV, lColumnV, ValueP);
}

LONG DynVariableCreate(const char* name, SHORT type, const LONG dimensions[2]) {
  // These checks come before the deletion below, so a call refused here leaves an existing
  // variable of that name alone.
  if (name == nullptr || name[0] == '\0' || type != eKelVARTYPESTRING || dimensions == nullptr) return -1;
  TVarInfo info{};
  // The name needs room for its terminator as well, hence >= and not >.
  if (std::strlen(name) >= sizeof info.szName) return -1;
  // Keeps names unique. The new variable goes to the end of the list, so a replaced one can change
  // its position and identifier.
  DynVariableDelete(name);
  KelStrCopy(info.szName, name);
  info.nType = eKelVARTYPESTRING;
  info.lRows = dimensions[0];
  info.lColumns = dimensions[1];
  KelStrCopy(info.szMaximum, "254");
  if (!g_dyn->Append(info)) {
    ErrorMessageShow(1, name);
    return -1;
  }
  // Append adds at the end, so the new variable has the last position.
  const LONG position = g_dyn->Count() - 1;
  Register(position);
  if (!g_dyn->Build(position)) ErrorMessageShow(1, name);
  return 0;
}

LONG DynVariableDelete(const char* name) {
  const LONG p = IndexOf(name);
  if (p < 0) return -1;
  // Has to precede Remove, because the name is read from the entry itself.
  nKelDynVarUnRegister(g_dyn->Info(p).szName);
  g_dyn->Remove(p);
  // The entries behind p have moved down by one and the host still holds their old identifiers. If
  // p was the last entry, the range is empty and nothing happens.
  DynVarReRegister(p, g_dyn->Count() - 1);
  return 0;
}

// Renews the host's registrations for the positions first to last inclusive. A negative first
// counts as 0, and the loop stops at the first position that does not exist.
LONG DynVarReRegister(LONG first, LONG last) {
  for (LONG p = first < 0 ? 0 : first; p <= last && g_dyn->Valid(p); ++p) {
    nKelDynVarUnRegister(g_dyn->Info(p).szName);
    Register(p);
  }
  return 0;
}

LONG DynVariableFind(const char* name, LONG* position) { return g_dyn->Find(name, position); }
LONG DynVariableGet(const char* name, void* buffer) {
  return g_dyn->Get(IndexOf(name), TVarShape::Scalar, 0, 0, buffer);
}
LONG DynVariableSet(const char* name, const void* value) {
  return g_dyn->Set(IndexOf(name), TVarShape::Scalar, 0, 0, value);
}
LONG DynVariableIndexGet(const char* name, LONG i, void* buffer) {
  return g_dyn->Get(IndexOf(name), TVarShape::Vector, i, 0, buffer);
}
LONG DynVariableIndexSet(const char* name, LONG i, const void* value) {
  return g_dyn->Set(IndexOf(name), TVarShape::Vector, i, 0, value);
}
LONG DynVariableIndex2Get(const char* name, LONG i, LONG j, void* buffer) {
  return g_dyn->Get(IndexOf(name), TVarShape::Matrix, i, j, buffer);
}
LONG DynVariableIndex2Set(const char* name, LONG i, LONG j, const void* value) {
  return g_dyn->Set(IndexOf(name), TVarShape::Matrix, i, j, value);
}

void DynVariablesReset() {
  // Nothing is unregistered; what the lists still hold is freed rather
  // than left behind (at start-up they are empty, ExcelReset has run
  // DynVariablesExit just before).
  g_dyn->Clear();
}

void DynVariablesExit() {
  // The names are needed for unregistering, so the list may be cleared only afterwards.
  for (LONG p = 0; p < g_dyn->Count(); ++p) nKelDynVarUnRegister(g_dyn->Info(p).szName);
  g_dyn->Clear();
}

}  // namespace xls
