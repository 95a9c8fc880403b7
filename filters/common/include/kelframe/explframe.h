// The instance-based frame (KELEXPL): at start-up the plug-in creates an
// instance record that the host keeps as the plug-in's instance handle. The
// record holds the message module, opened for the plug-in's whole life, and
// the plug-in variables and script commands, read from entries of the
// plug-in's text file:
//
//   group 0  1-7 DLL texts (name, description, rights, company, address,
//            phone, version); 15 name of the file-driver item; 16, 17, 18
//            file-driver function, dialog filter text, default extension
//   group 1  variable rows 1, 2, ... up to an entry whose field 0 is "NULL":
//            name|type|rows|columns|library|function|...
//              double, long: lower limit|upper limit
//              string:       maximum length
//              enum:         item|item|... up to the first empty field
//   group 2  command rows 1, 2, ... up to "NULL":
//            name|library|function|eKelREGISTER or eKelDONTREGISTER|
//            parameter name|parameter type|... up to a field "NULL"
//
// Type keywords (any case): eKelVARTYPEDOUBLE, eKelVARTYPELONG,
// eKelVARTYPESTRING, eKelVARTYPEENUM, eKelVARTYPEBOOL; any other keyword
// gives eKelVARTYPEUNKNOWN (999), a variable without a value block.
//
// The instance store keeps the elements row by row: element (r, c) has the
// index (r - 1) x columns + (c - 1); a vector uses the row only, a single
// value index 0, and row 0 addresses index 0. A string element is a field of
// exactly maximum-length bytes at index x maximum length (the block has one
// spare byte per element).
#pragma once

#include <kelframe/frame.h>

namespace kelframe {

constexpr int kExplTextLen = 17;     // name, library and function fields
constexpr int kExplLanguages = 10;   // message-module handles, by language index

struct TExplVarRow {
  char szName[kExplTextLen];
  SHORT nType;
  LONG lRows;
  LONG lColumns;
  char szDllName[kExplTextLen];
  char szFunction[kExplTextLen];
  BYTE nMaxLen;  // string variables
  union {
    double d;
    LONG l;
  } lower, upper;  // double and long variables
  LONG lEnumListLen;  // bytes of the item list, terminators included
  char* pEnumList;    // items each zero-terminated, one more terminator at the end
};

struct TExplCmdRow {
  char szName[kExplTextLen];
  char szDllName[kExplTextLen];
  char szFunction[kExplTextLen];
  SHORT nFlags;  // eKelREGISTER or eKelDONTREGISTER
  SHORT nNumOfParams;
  TCmdParam aParam[kKelMaxCmdParams];
};

struct TKelExplInstance {
  LONG ahMessage[kExplLanguages];
  TExplVarRow* pVarRows;
  TExplCmdRow* pCmdRows;
  void** ppValues;
  LONG lNumOfCommands;
  LONG lNumOfVariables;
  LPARAM lItemNumber;  // InParaV of the start-up call
};

// What one plug-in on this frame is called.
struct KelExplConfig {
  const char* szTextFile = "";     // announced to the host ("difimport.ATD")
  const char* szModule = "";       // message module opened ("difimport")
  const char* szOwnFileName = "";  // own library file ("difimport.DLL")
  const char* szWebAddress = "";   // replaces the address text
  LONG lFileDriverFlags = 0;       // offered file-driver codes
};

// Text-file groups of the frame.
constexpr LONG kExplGroupDll = 0;
constexpr LONG kExplGroupVariables = 1;
constexpr LONG kExplGroupCommands = 2;

// Announces the text file and opens the message module of the current
// language into ahMessage; on failure shows "The textfile KELEXPL could not
// announce!" and answers 0, else 1.
LONG fMsgHandlerInit(TKelExplInstance* instance, const KelExplConfig& config);

// Creates the instance (never null unless memory is short): message module,
// variable and command rows, value blocks at their lower limits.
TKelExplInstance* KelExplCreate(LPARAM InParaV, const KelExplConfig& config);
// Releases everything of the instance; 1 (also for null).
LONG KelExplFree(TKelExplInstance* instance);
// Code 32: the DLL texts of group 0 (0 without entry 1), 200, the item count
// (variables + commands + 1), the web address, the version block.
LONG KelExplDllInfo(TKelExplInstance* instance, const KelExplConfig& config, TDLLInfo* info);
// Code 48: variables, commands, then the file driver (identifier = item
// number - 1); 1.
LONG KelExplGetItem(TKelExplInstance* instance, LONG lItemNumber, TItemInfo* item);
// Code 64: by identifier; 1.
LONG KelExplGetItemInfo(TKelExplInstance* instance, const KelExplConfig& config, LONG_PTR lId, void* out);
// The whole callback: 16 creates the instance into the slot OutParaV points
// to, 17 frees it, 32/48/64 as above; every code but 16 answers 0 without an
// instance, unknown codes 0.
LONG KelExplCallBack(const KelExplConfig& config, HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV,
                     LPVOID OutParaV);

// fVariableDo on the instance store. get copies 8, 4 or 1 bytes, or for a
// string its maximum-length field followed by a terminator; set stores them
// (a text cut to the maximum length); minimum, maximum, item list and
// maximum length as the host protocol says. An element outside the
// variable's shape answers 0 and writes nothing; a variable without a value
// block answers get and set with 1 without copying; unknown actions 0.
LONG KelExplVariableDo(TKelExplInstance* instance, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                       LONG lColumnV, LPVOID ValueP);

// The index of the variable (name without regard to case), -1 when none.
LONG KelExplVariableIndex(const TKelExplInstance* instance, const char* szName);

// Access by name inside the plug-in: finds the instance with hKelInstanceGet
// on the plug-in's module, the row by name, then acts as KelExplVariableDo.
// Result: the variable's index, or -1 (no module handle), -2 (no instance),
// -3 (no such variable).
LONG KelExplVariableGet(const char* szOwnFileName, const char* szName, LONG lRow, LONG lColumn, void* pValue);
LONG KelExplVariableSet(const char* szOwnFileName, const char* szName, LONG lRow, LONG lColumn,
                        const void* pValue);
// The plug-in's instance as the host holds it (null when none).
TKelExplInstance* KelExplInstanceGet(const char* szOwnFileName);

// The message-module handle of the current language in the instance (0
// when none).
LONG KelExplMessageHandle(const TKelExplInstance* instance, WORD language);

}  // namespace kelframe
