// A plug-in on the table-driven frame: variables of every type and shape,
// one command and one file driver whose load writes two channels.
#include <windows.h>

#include <host/hostdata.h>
#include <host/hostrecords.h>
#include <kelframe/helpers.h>
#include <kelframe/tableframe.h>

namespace {

// name, type, rows, columns, default, minimum, maximum
const TVarInfo aVarInfo[] = {
    {"TabDouble", eKelVARTYPEDOUBLE, 0, 0, "1.5", "-10", "10"},
    {"TabLong", eKelVARTYPELONG, 0, 0, "1", "1", "2"},
    {"TabText", eKelVARTYPESTRING, 0, 0, "abc", "", "254"},
    {"TabShort", eKelVARTYPESTRING, 0, 0, "hello world", "", "5"},
    {"TabEnum", eKelVARTYPEENUM, 0, 0, "1", "rot,gruen,blau", ""},
    {"TabVector", eKelVARTYPEDOUBLE, 4, 0, "2.5", "0", "100"},
    {"TabMatrix", eKelVARTYPELONG, 3, 2, "-3", "-5", "5"},
    {"TabTexts", eKelVARTYPESTRING, 3, 0, "x", "", "8"},
    {"TabBool", eKelVARTYPEBOOL, 0, 0, "1", "", ""},
    {"TabHuge", eKelVARTYPEDOUBLE, 0x7FFFFFFF, 0x7FFFFFFF, "0", "0", "1"},
};

const TCmdInfo aCmdInfo[] = {
    {"TabCommand", "TabCommand", eKelREGISTER, 2, {{"TabText", eKelVARTYPESTRING}, {"TabLong", eKelVARTYPELONG}}},
};

const TFileDriverInfo aFileDriverInfo[] = {
    {"FrameTabDriver", "FrameTabFct", eKelFILELOAD | eKelFILESAVE, "Frame test (*.FTD)", "FTD"},
};

// One dynamic variable, registered on request (TabDynRegister).
const kelframe::DynVarDef aDynVars[] = {{"TabDyn", eKelVARTYPESTRING, 10, 0}};

kelframe::TableFrame g_frame({
    .aVarInfo = aVarInfo,
    .lNumOfVariables = sizeof aVarInfo / sizeof aVarInfo[0],
    .aCmdInfo = aCmdInfo,
    .lNumOfCommands = sizeof aCmdInfo / sizeof aCmdInfo[0],
    .aFileDriverInfo = aFileDriverInfo,
    .lNumOfFilters = sizeof aFileDriverInfo / sizeof aFileDriverInfo[0],
    .texts = {.szName = "own name",
              .szDescription = "own description",
              .szCopyright = "own copyright",
              .szCompany = "own company",
              .szAddress = "www.frame-test.example",
              .szPhone = "0123 456",
              .szVersion = "1.00 26.12.26"},
    .szOwnFileName = "frametab.DLL",
    .aDynVars = aDynVars,
    .lNumOfDynVars = 1,
});

// Creates a channel of the given values with a header.
void WriteChannel(const char* name, const char* unit, const double* values, LONG count) {
  const LONG channel = lChnCreate(name, count, 1, 0);
  if (channel < 1) {
    return;
  }
  TChnHeader header = {};
  ChnHeaderGet(channel, &header);
  header.lSize = sizeof header;
  KelStrCopy(header.szName, name);
  KelStrCopy(header.szUnit, unit);
  ChnHeaderSet(channel, &header);
  for (LONG row = 1; row <= count; ++row) {
    ChnValueSet(channel, row, values[row - 1]);
  }
}

}  // namespace

extern "C" DLLEXPORT LONG WINAPI KelCallBack(HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  return g_frame.KelCallBack(hKelInstV, uCommandV, InParaV, OutParaV);
}

extern "C" DLLEXPORT LONG WINAPI fVariableDo(HANDLE hKelInstP, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                                             LONG lColumnV, LPVOID ValueP) {
  return g_frame.fVariableDo(hKelInstP, hVarNumberV, uActionV, lRowV, lColumnV, ValueP);
}

extern "C" DLLEXPORT LONG WINAPI fDynVariableDo(HANDLE hKelInstP, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                                                LONG lColumnV, LPVOID ValueP) {
  return g_frame.fDynVariableDo(hKelInstP, hVarNumberV, uActionV, lRowV, lColumnV, ValueP);
}

// The file driver: a load writes the channels "Ramp" (the vector TabVector)
// and "Levels" (column 1 of TabMatrix); every other code does nothing.
extern "C" DLLEXPORT LONG WINAPI FrameTabFct(UINT uCodeV, TFileFctParams* pParamsV) {
  if ((uCodeV & 0xFFFF) != eKelFILELOAD || pParamsV == nullptr) {
    return 0;
  }
  double ramp[4];
  for (LONG row = 1; row <= 4; ++row) {
    g_frame.fVariableDo(nullptr, kKelVarIdBase + 5, eKelVARGET, row, 0, &ramp[row - 1]);
  }
  WriteChannel("Ramp", "V", ramp, 4);
  double levels[3];
  for (LONG row = 1; row <= 3; ++row) {
    LONG value = 0;
    g_frame.fVariableDo(nullptr, kKelVarIdBase + 6, eKelVARGET, row, 1, &value);
    levels[row - 1] = value;
  }
  WriteChannel("Levels", "", levels, 3);
  return 0;
}

// The command: answers the sum of its two arguments.
extern "C" DLLEXPORT LONG WINAPI TabCommand(LONG_PTR a, LONG_PTR b) { return static_cast<LONG>(a + b); }

// The run-time values of a variable, for the tests that check the layout
// of the value blocks.
extern "C" DLLEXPORT const TVarData* WINAPI TabVarData(LONG index) { return g_frame.VarData(index); }

// By-name access to the variables, for the tests.
extern "C" DLLEXPORT LONG WINAPI TabVariableGet(const char* szName, void* pValue) {
  return g_frame.lVariableGet(szName, pValue);
}

extern "C" DLLEXPORT LONG WINAPI TabVariableSet(const char* szName, const void* pValue) {
  return g_frame.lVariableSet(szName, pValue);
}

// Gives TabDyn one element and registers it, for the tests.
extern "C" DLLEXPORT void WINAPI TabDynRegister(const char* szValue) {
  g_frame.Dynamic().AppendText(0, szValue);
  g_frame.Dynamic().DynRegister();
}
