// Dynamic plug-in variables: string variables the Excel filter creates at
// run time ("EXCELSheets", the text targets of an import) and registers
// with the host, which reads them through fDynVariableDo. The variable at
// position p carries the identifier 0x100000 + p.
#pragma once

#include "xlsvarstore.h"

namespace xls {

// The host's accessor on the dynamic variables; a position that no longer
// exists is neither read nor written.
LONG fDynVariableDoImpl(LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV, LONG lColumnV, LPVOID ValueP);

// dimensions: rows and columns. 0, or -1 for an empty name, a name longer
// than the 16 characters of a descriptor, or a type other than string.
// A variable of the same name is replaced.
LONG DynVariableCreate(const char* name, SHORT type, const LONG dimensions[2]);
LONG DynVariableDelete(const char* name);
LONG DynVarReRegister(LONG first, LONG last);
LONG DynVariableFind(const char* name, LONG* position);
LONG DynVariableGet(const char* name, void* buffer);
LONG DynVariableSet(const char* name, const void* value);
LONG DynVariableIndexGet(const char* name, LONG i, void* buffer);
LONG DynVariableIndexSet(const char* name, LONG i, const void* value);
LONG DynVariableIndex2Get(const char* name, LONG i, LONG j, void* buffer);
LONG DynVariableIndex2Set(const char* name, LONG i, LONG j, const void* value);
// Empties the lists without unregistering or freeing anything.
void DynVariablesReset();
// Unregisters and frees every dynamic variable.
void DynVariablesExit();

ToVarStore& DynamicVariables();

}  // namespace xls
