// The information callback: start-up, DLL information, items and item
// descriptions, exit.
#include "xlscallback.h"

#include "xlsdynvars.h"
#include "xlsvars.h"

#include <host/hostmsg.h>
#include <host/hostplug.h>
#include <kelframe/frame.h>
#include <kelframe/helpers.h>

namespace xls {

namespace {

constexpr SHORT S = eKelVARTYPESTRING;
constexpr SHORT L = eKelVARTYPELONG;

int g_exitDone = 0;  // bHasExecKelExit

void StartUp() {
  nMsgrTextFileAnnounce("XLSFILTER.ATD");
  const WORD language = hMsgrGet();
  if (language != 0) {
    nMsgrNewMsgFileInit(language, "XLSFILTER", &hMessageModule);
    if (hMessageModule == 0) {
      MessageBoxA(nullptr,
                  "The Message File 'XLSFILTER.ATD' could not be registered!              \nDLL: Excel.dll",
                  "ATD Initialization Error", MB_ICONHAND);
    }
  } else {
    MessageBoxA(nullptr, "The Message File 'XLSFILTER.ATD' could not be registered!            \nDLL: Excel.dll",
                "ATD Initialization Error", MB_ICONHAND);
  }
  KelVariablesInit();
  DynVariablesReset();
}

void Exit() {
  if (g_exitDone != 0) return;
  const WORD language = hMsgrGet();
  if (language != 0 && hMessageModule != 0) nMsgrMsgFileDeInit(language, &hMessageModule);
  KelVariablesExit();
  DynVariablesExit();
  g_exitDone = 1;
}

void DllInfo(TDLLInfo* info) {
  if (info == nullptr) return;
  KelStrCopy(info->szAddress, kMakerAddress);
  KelStrCopy(info->szPhone, kMakerPhone);
  char b[12][256] = {};
  const char* defaults[12] = {kelframe::kMakerCompany, "Excel Files Import Filter", "28.8.2001", "XLSFILTER",
                              kelframe::kMakerCopyright, kelframe::kMakerCopyright, "xlsfilter.dll", "Vorlan\xae",
                              "8.0.971", "Excel Files Filter", "FileFlagDebug", "FileFlagBeta"};
  for (int k = 0; k < 12; ++k) {
    KelStrCopy(b[k], static_cast<size_t>(kKelVersionBufferSizes[k]), defaults[k]);
  }
  KelVersionInfoGet("xlsfilter.dll", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], 0, 0);
  for (int k = 0; k < 12; ++k) b[k][kKelVersionBufferSizes[k] - 1] = '\0';
  KelStrCopy(info->szName, b[3]);
  KelStrCopy(info->szDescription, b[9]);
  KelStrCopy(info->szCopyright, b[4]);
  info->lInterfaceVersion = kKelInterfaceVersion;
  info->lNumOfItems = kNumOfItems;
}

void Item(LONG n, TItemInfo* item) {
  if (item == nullptr) return;
  if (n >= 1 && n <= kNumOfVariables) {
    kelframe::FillItem(item, kVarTable[n - 1].szName, eKelVARIABLE, kKelVarIdBase + ((n - 1) & 0xFFFF));
  } else if (n > kNumOfVariables && n <= kNumOfVariables + kNumOfCommands) {
    const LONG row = n - kNumOfVariables - 1;
    kelframe::FillItem(item, kCmdTable[row].szName, eKelCOMMAND, kKelCmdIdBase + (row & 0xFFFF));
  } else if (n == kNumOfItems) {
    kelframe::FillItem(item, kFileDriverTable[0].szName, eKelFILEDRIVER, kKelFileDriverIdBase);
  }
}

void ItemInfo(LONG_PTR id, void* out) {
  if (out == nullptr) return;
  const LONG kind = static_cast<LONG>((id >> 16) & 0xFFFF);
  const LONG row = static_cast<LONG>(id & 0xFFFF);
  switch (kind) {
    case eKelVARIABLE: {
      const ToVarStore& vars = StaticVariables();
      if (!vars.Valid(row)) return;  // rows outside the table leave the record
      const TVarInfo& v = vars.Info(row);
      kelframe::FillVarDescr(static_cast<TVarDescr*>(out), v.nType, v.lRows, v.lColumns, "", "fVariableDo");
      break;
    }
    case eKelCOMMAND: {
      if (row >= kNumOfCommands) return;
      const TCmdInfo& c = kCmdTable[row];
      kelframe::FillCmdDescr(static_cast<TCmdDescr*>(out), "", c.szFunction, c.nFlags, c.nNumOfParams, c.aParam);
      break;
    }
    case eKelFILEDRIVER: {
      if (row >= kNumOfFilters) return;
      const TFileDriverInfo& f = kFileDriverTable[row];
      kelframe::FillFileDriverDescr(static_cast<TFileDriverDescr*>(out), "", f.szFunction, f.lFlags, f.szFilter,
                                    f.szExtension);
      break;
    }
    default: break;
  }
}

}  // namespace

const TCmdInfo kCmdTable[kNumOfCommands] = {
    {"ExcelImport", "ExcelImport", 0, 4, {{"EXCELFile", S}, {"EXCELSheet", S}, {"EXCELDlgFlag", L}, {"EXCELConfigFile", S}}},
    {"ExcelExport", "ExcelExport", 0, 4, {{"EXCELFile", S}, {"EXCELSheet", S}, {"EXCELDlgFlag", L}, {"EXCELConfigFile", S}}},
    {"ExcelReadConfig", "ExcelReadConfig", 0, 2, {{"EXCELConfigFile", S}, {"EXCELDlgFlag", L}}},
    {"ExcelSaveConfig", "ExcelSaveConfig", 0, 2, {{"EXCELConfigFile", S}, {"EXCELDlgFlag", L}}},
    {"ExcelCountSheets", "ExcelCountSheets", 0, 1, {{"EXCELFile", S}}},
    {"ExcelGaugeSheet", "ExcelGaugeSheet", 0, 3, {{"EXCELFile", S}, {"EXCELSheet", S}, {"EXCELChnOrder", L}}},
    {"ExcelReset", "ExcelReset", 0, 0, {}},
    {"ExcelLoad", "ExcelLoad", 0, 3, {{"EXCELFile", S}, {"EXCELSheet", S}, {"EXCELDlgFlag", L}}},
};

const TFileDriverInfo kFileDriverTable[kNumOfFilters] = {
    {"Excel", "ExcelFct", eKelFILELOAD | eKelFILESAVE | eKelFILELOADDLG | eKelFILESAVEDLG | 16,
     "Excel Files(*.XLS)", "XLS"},
};

bool ExitDone() { return g_exitDone != 0; }

LONG KelCallBackImpl(UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  switch (static_cast<WORD>(uCommandV)) {
    case eKelSTARTUP: StartUp(); break;
    case eKelEXIT: Exit(); break;
    case eKelGETDLLINFO: DllInfo(static_cast<TDLLInfo*>(OutParaV)); break;
    case eKelGETITEM: Item(static_cast<LONG>(InParaV), static_cast<TItemInfo*>(OutParaV)); break;
    case eKelGETITEMINFO: ItemInfo(static_cast<LONG_PTR>(InParaV), OutParaV); break;
    default: break;
  }
  return 1;
}

}  // namespace xls
