// The plug-in contract between the host and every plug-in that answers its
// information callback: codes, item kinds, the host-owned records the
// callback fills, the file-driver record and the plug-in variables.
//
// Records are packed little-endian with fixed-size zero-terminated 8-bit
// texts. Their sizes and offsets are pinned below in the architecture where
// they apply: the file filters are 32-bit, the block and driver plug-ins
// that answer the callback may be x86-64.
#pragma once

#include <windows.h>

#include <cstddef>

// ---------------------------------------------------------------------------
// Information callback

enum TKelCommand : WORD {
  eKelSTARTUP = 16,
  eKelEXIT = 17,
  eKelGETDLLINFO = 32,
  eKelGETITEM = 48,
  eKelGETITEMINFO = 64,
};

enum TKelItemKind : SHORT {
  eKelVARIABLE = 16,
  eKelCOMMAND = 32,
  eKelFILEDRIVER = 80,
  eKelSVDRIVER = 96,  // acquisition driver: 96 + driver subtype
};

// Item identifiers: kind << 16 | index within the kind's table.
constexpr LONG kKelVarIdBase = 0x100000;
constexpr LONG kKelCmdIdBase = 0x200000;
constexpr LONG kKelFileDriverIdBase = 0x500000;

constexpr LONG kKelInterfaceVersion = 200;

// KelCallBack(hKelInstV, uCommandV, InParaV, OutParaV): the code is the low
// 16 bits of uCommandV; InParaV and OutParaV are pointer-sized (32-bit in
// the file filters). A handled code returns 1.
typedef LONG(WINAPI* TKelCallBack)(HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV);

#pragma pack(push, 1)

struct TDLLInfo {
  char szName[17];
  char szDescription[81];
  char szCopyright[81];
  char szCompany[255];
  char szAddress[255];
  char szPhone[81];
  char szVersion[81];
  LONG lInterfaceVersion;
  LONG lNumOfItems;
};
static_assert(sizeof(TDLLInfo) == 859);
static_assert(offsetof(TDLLInfo, szDescription) == 17);
static_assert(offsetof(TDLLInfo, szCopyright) == 98);
static_assert(offsetof(TDLLInfo, szCompany) == 179);
static_assert(offsetof(TDLLInfo, szAddress) == 434);
static_assert(offsetof(TDLLInfo, szPhone) == 689);
static_assert(offsetof(TDLLInfo, szVersion) == 770);
static_assert(offsetof(TDLLInfo, lInterfaceVersion) == 851);
static_assert(offsetof(TDLLInfo, lNumOfItems) == 855);

struct TItemInfo {
  char szName[17];
  SHORT nKind;
  LONG_PTR lId;  // int32 in 32-bit plug-ins, int64 in x86-64 ones
};
static_assert(offsetof(TItemInfo, nKind) == 17);
static_assert(offsetof(TItemInfo, lId) == 19);
static_assert(sizeof(TItemInfo) == 19 + sizeof(LONG_PTR));
#if defined(__i386__)
static_assert(sizeof(TItemInfo) == 23);
#endif

struct TVarDescr {
  SHORT nType;
  LONG lRows;
  LONG lColumns;
  char szDllName[13];
  char szFunction[33];
};
static_assert(sizeof(TVarDescr) == 56);
static_assert(offsetof(TVarDescr, lRows) == 2);
static_assert(offsetof(TVarDescr, lColumns) == 6);
static_assert(offsetof(TVarDescr, szDllName) == 10);
static_assert(offsetof(TVarDescr, szFunction) == 23);

struct TCmdParam {
  char szName[17];
  SHORT nType;
};
static_assert(sizeof(TCmdParam) == 19);

constexpr int kKelMaxCmdParams = 10;

struct TCmdDescr {
  char szDllName[13];
  char szFunction[33];
  SHORT nFlags;
  SHORT nNumOfParams;
  TCmdParam aParam[kKelMaxCmdParams];
};
static_assert(sizeof(TCmdDescr) == 240);
static_assert(offsetof(TCmdDescr, szFunction) == 13);
static_assert(offsetof(TCmdDescr, nFlags) == 46);
static_assert(offsetof(TCmdDescr, nNumOfParams) == 48);
static_assert(offsetof(TCmdDescr, aParam) == 50);

enum TKelCmdFlags : SHORT {
  eKelDONTREGISTER = 0,
  eKelREGISTER = 1,
};

struct TFileDriverDescr {
  char szDllName[13];
  char szFunction[33];
  LONG lFlags;
  LONG lReserved100;  // always 100
  SHORT nReserved1;   // always 1
  char szFilter[34];
  char szExtension[4];
};
static_assert(sizeof(TFileDriverDescr) == 94);
static_assert(offsetof(TFileDriverDescr, szFunction) == 13);
static_assert(offsetof(TFileDriverDescr, lFlags) == 46);
static_assert(offsetof(TFileDriverDescr, lReserved100) == 50);
static_assert(offsetof(TFileDriverDescr, nReserved1) == 54);
static_assert(offsetof(TFileDriverDescr, szFilter) == 56);
static_assert(offsetof(TFileDriverDescr, szExtension) == 90);

#pragma pack(pop)

// ---------------------------------------------------------------------------
// File drivers

enum TFileFctCode : WORD {
  eKelFILELOAD = 1,
  eKelFILESAVE = 2,
  eKelFILELOADDLG = 4,
  eKelFILESAVEDLG = 8,
};

#pragma pack(push, 1)

struct TFileLoadOptions {
  double dNoValue;
  LONG lNameOverwrite;
  LONG lCommentOverwrite;
  LONG lMaxChannels;
};
static_assert(sizeof(TFileLoadOptions) == 20);

struct TFileFctParams {
  SHORT nReserved;
  char szFullName[255];
  char szPath[255];
  char szName[255];
  char szExtension[4];
  TFileLoadOptions* pOptions;
};
static_assert(offsetof(TFileFctParams, szFullName) == 2);
static_assert(offsetof(TFileFctParams, szPath) == 257);
static_assert(offsetof(TFileFctParams, szName) == 512);
static_assert(offsetof(TFileFctParams, szExtension) == 767);
static_assert(offsetof(TFileFctParams, pOptions) == 771);
#if defined(__i386__)
static_assert(sizeof(TFileFctParams) == 775);
#endif

#pragma pack(pop)

// FileFct(code, params): the code is the low 16 bits of the first argument.
typedef LONG(WINAPI* TKelFileFct)(UINT uCodeV, TFileFctParams* pParamsV);

// ---------------------------------------------------------------------------
// Plug-in variables

enum TKelVarType : SHORT {
  eKelVARTYPEDOUBLE = 16,
  eKelVARTYPELONG = 32,
  eKelVARTYPESTRING = 48,
  eKelVARTYPEENUM = 64,
  eKelVARTYPEBOOL = 65,
  eKelVARTYPEUNKNOWN = 999,  // a type keyword the plug-in does not know
};

enum TKelVarAction : WORD {
  eKelVARGET = 16,
  eKelVARSET = 32,
  eKelVARGETMIN = 48,
  eKelVARGETMAX = 64,
  eKelVARGETENUMLIST = 80,
  eKelVARGETSTRLEN = 96,
};

// fVariableDo / fDynVariableDo(instance, variable number, action, row,
// column, value): 1 when the action was handled, 0 otherwise. Only the low
// 16 bits of the variable number (the index in the plug-in's table) count.
typedef LONG(WINAPI* TKelVarFct)(HANDLE hKelInstP, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV, LONG lColumnV,
                                 LPVOID ValueP);

// The plug-in's own static tables of the table-driven frame. Packed in the
// 32-bit plug-ins; x86-64 plug-ins keep the natural alignment of the int16
// and int32 fields.
#if defined(__i386__)
#pragma pack(push, 1)
#endif
struct TVarInfo {
  char szName[17];
  SHORT nType;
  LONG lRows;
  LONG lColumns;
  char szDefault[255];
  char szMinimum[255];
  char szMaximum[255];
};
#if defined(__i386__)
#pragma pack(pop)
static_assert(sizeof(TVarInfo) == 792);
static_assert(offsetof(TVarInfo, nType) == 17);
static_assert(offsetof(TVarInfo, szDefault) == 27);
#else
static_assert(offsetof(TVarInfo, nType) == 18);
static_assert(offsetof(TVarInfo, lRows) == 20);
static_assert(offsetof(TVarInfo, szDefault) == 28);
#endif

#pragma pack(push, 1)

struct TCmdInfo {
  char szName[17];
  char szFunction[33];
  SHORT nFlags;
  SHORT nNumOfParams;
  TCmdParam aParam[kKelMaxCmdParams];
};
static_assert(sizeof(TCmdInfo) == 244);

struct TFileDriverInfo {
  char szName[17];
  char szFunction[33];
  LONG lFlags;
  char szFilter[34];
  char szExtension[4];
};
static_assert(sizeof(TFileDriverInfo) == 92);

// Run-time values of one static variable: the value block, then the limits
// by type (double, long), the maximum text length (string) or the item list
// (enum: texts one after another, each zero-terminated, ended by an empty
// text).
struct TVarData {
  void* pValue;
  union {
    struct {
      double dMin;
      double dMax;
    } d;
    struct {
      LONG lMin;
      LONG lMax;
    } l;
    BYTE nMaxLen;
    char* pEnumList;
  } u;
};
static_assert(offsetof(TVarData, u) == sizeof(void*));
#if defined(__i386__)
static_assert(sizeof(TVarData) == 20);
#endif

#pragma pack(pop)

// Dynamic variables are registered with identifiers 0x100000 + index.
constexpr LONG kKelDynVarIdBase = 0x100000;
