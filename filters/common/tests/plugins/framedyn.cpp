// A plug-in on the single-driver frame with dynamic variables. Its load
// reads a small text file: "key: value" lines before the first "#chn" line
// are test items (DynInfo, DynInfoDesc, DynInfoCnt); every "#chn" line
// starts a channel whose "key: value" lines fill its row of DynChn (the
// keys go to DynChnDesc, the largest line count to DynChnCount).
#include <windows.h>

#include <cstdio>
#include <cstring>

#include <kelframe/dynvars.h>
#include <kelframe/helpers.h>
#include <kelframe/singleframe.h>

namespace {

enum : LONG { eInfo, eInfoDesc, eInfoCnt, eChn, eChnDesc, eChnCount, eScale };

const kelframe::DynVarDef aDynVars[] = {
    {"DynInfo", eKelVARTYPESTRING, 150, 0},   {"DynInfoDesc", eKelVARTYPESTRING, 150, 0},
    {"DynInfoCnt", eKelVARTYPELONG, 0, 0},    {"DynChn", eKelVARTYPESTRING, 500, 50},
    {"DynChnDesc", eKelVARTYPESTRING, 50, 0}, {"DynChnCount", eKelVARTYPELONG, 0, 0},
    {"DynScale", eKelVARTYPEDOUBLE, 0, 0},
};

kelframe::DynVariables g_dyn(aDynVars, sizeof aDynVars / sizeof aDynVars[0], "framedyn.DLL");

const kelframe::SingleDriverConfig kConfig = {
    .texts = {.szName = "DYN",
              .szDescription = "Dyn test Datafilter",
              .szCopyright = "own copyright",
              .szCompany = "own company",
              .szAddress = "www.frame-dyn.example",
              .szVersion = "2.00  2026/12/26"},
    .szOwnFileName = "framedyn.DLL",
    .szItemName = "DynDriver",
    .lItemId = 1,
    .szFunction = "_FileFct@8",
    .lFlags = eKelFILELOAD,
    .szFilter = "Frame dyn (*.FDY)",
    .szExtension = "FDY",
};

void Load(const char* fullName) {
  g_dyn.DynUnRegister();
  FILE* file = _fsopen(fullName, "r", _SH_DENYNO);
  if (file == nullptr) {
    return;  // a failed load leaves the variables empty and unregistered
  }
  char line[512];
  LONG channel = 0;
  LONG lines = 0;
  while (fgets(line, sizeof line, file) != nullptr) {
    TrimSpaces(line);
    if (strcmp(line, "#chn") == 0) {
      ++channel;
      lines = 0;
      g_dyn.SetRowCount(eChn, channel);
      continue;
    }
    char* colon = strchr(line, ':');
    if (colon == nullptr) {
      continue;
    }
    *colon = '\0';
    char* key = TrimSpaces(line);
    char* value = TrimSpaces(colon + 1);
    if (channel == 0) {
      g_dyn.AppendText(eInfo, value);
      g_dyn.AppendText(eInfoDesc, key);
      g_dyn.SetLong(eInfoCnt, g_dyn.GetLong(eInfoCnt) + 1);
    } else {
      g_dyn.AppendRowText(eChn, channel, value);
      ++lines;
      g_dyn.SetElementText(eChnDesc, lines, key);
      if (lines > g_dyn.GetLong(eChnCount)) {
        g_dyn.SetLong(eChnCount, lines);
      }
    }
  }
  fclose(file);
  g_dyn.SetDouble(eScale, 2.5);
  g_dyn.DynRegister();
}

}  // namespace

extern "C" DLLEXPORT LONG WINAPI KelCallBack(HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  return kelframe::SingleDriverCallBack(kConfig, hKelInstV, uCommandV, InParaV, OutParaV);
}

extern "C" DLLEXPORT LONG WINAPI FileFct(UINT uCodeV, TFileFctParams* pParamsV) {
  if ((uCodeV & 0xFFFF) == eKelFILELOAD && pParamsV != nullptr) {
    Load(pParamsV->szFullName);
  }
  return 0;
}

extern "C" DLLEXPORT void WINAPI DynRegister(void) { g_dyn.DynRegister(); }

extern "C" DLLEXPORT void WINAPI DynUnRegister(void) { g_dyn.DynUnRegister(); }

extern "C" DLLEXPORT LONG WINAPI fDynVariableDo(HANDLE /*hKelInstP*/, LONG_PTR hVarNumberV, UINT uActionV,
                                                LONG lRowV, LONG lColumnV, LPVOID ValueP) {
  return g_dyn.fDynVariableDo(hVarNumberV, uActionV, lRowV, lColumnV, ValueP);
}
