// The RPC III filter's entry points: the information callback with its
// tables, the file-driver function, the variable accessors and the script
// command RPC3Load.
#include <windows.h>

#include <host/hostmsg.h>
#include <host/kelplugin.h>
#include <kelframe/helpers.h>
#include <kelframe/tableframe.h>

#include "rpc3filter.h"
#include "rpc3host.h"

namespace rpc3filter {

namespace {

// These variables carry settings from one call to the next: the save-options dialog stores the
// time type, channel number and increment, and MakePlan reads them back when an export starts.
// RPC3File is the fallback name for RPC3Load.
const TVarInfo aVarInfo[] = {
    {"RPC3TimeType", eKelVARTYPELONG, 0, 0, "1", "1", "2"},
    {"RPC3ChannelNo", eKelVARTYPELONG, 0, 0, "1", "1", "1028"},
    {"RPC3TimeInc", eKelVARTYPEDOUBLE, 0, 0, "1", "-1000000", "1000000"},
    {"RPC3File", eKelVARTYPESTRING, 0, 0, "", "", "254"},
};

// The command's single parameter is tied to RPC3File by its spelling, so the name here has to stay
// the same as in aVarInfo.
const TCmdInfo aCmdInfo[] = {
    {"RPC3Load", "RPC3Load", eKelDONTREGISTER, 1, {{"RPC3File", eKelVARTYPESTRING}}},
};

const TFileDriverInfo aFileDriverInfo[] = {
    {"rpc3filter", "rpc3filterFct", eKelFILELOAD | eKelFILESAVE | eKelFILELOADDLG | eKelFILESAVEDLG,
     "RPC3-Files (*.RSP)", "RSP"},
};

// The counts come from the array sizes, so a row added to a table is counted without a change
// here; the four rows of aVarInfo give 4.
kelframe::TableFrameConfig Config() {
  kelframe::TableFrameConfig c;
  c.aVarInfo = aVarInfo;
  c.lNumOfVariables = sizeof aVarInfo / sizeof aVarInfo[0];
  c.aCmdInfo = aCmdInfo;
  c.lNumOfCommands = sizeof aCmdInfo / sizeof aCmdInfo[0];
  c.aFileDriverInfo = aFileDriverInfo;
  c.lNumOfFilters = sizeof aFileDriverInfo / sizeof aFileDriverInfo[0];
  c.texts.szDescription = "RPC3 Files Import & Export";
  c.texts.szCopyright = kelframe::kMakerCopyright;
  c.texts.szCompany = kelframe::kMakerCompany;
  c.texts.szAddress = kelframe::kMakerWebAddress;
  c.texts.szVersion = "1.06 14.02.01";
  c.szOwnFileName = "rpc3filter.DLL";
  return c;
}

}  // namespace

// The frame is built on the first call, whichever entry point that comes from, and then shared by
// the callbacks, the dialog and the export, so a variable set in one is seen by the others.
kelframe::TableFrame& Frame() {
  static kelframe::TableFrame frame(Config());
  return frame;
}

}  // namespace rpc3filter

using rpc3filter::Frame;

extern "C" DLLEXPORT LONG WINAPI KelCallBack(HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  return Frame().KelCallBack(hKelInstV, uCommandV, InParaV, OutParaV);
}

extern "C" DLLEXPORT LONG WINAPI fVariableDo(HANDLE hKelInstP, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                                             LONG lColumnV, LPVOID ValueP) {
  return Frame().fVariableDo(hKelInstP, hVarNumberV, uActionV, lRowV, lColumnV, ValueP);
}

extern "C" DLLEXPORT LONG WINAPI fDynVariableDo(HANDLE hKelInstP, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                                                LONG lColumnV, LPVOID ValueP) {
  return Frame().fDynVariableDo(hKelInstP, hVarNumberV, uActionV, lRowV, lColumnV, ValueP);
}

// The script command: imports the named file, or the file in RPC3File when
// no name is given.
extern "C" DLLEXPORT LONG WINAPI RPC3Load(char* file) {
  if (file != nullptr && file[0] != '\0') {
    rpc3filter::Import(file);
    return 0;
  }
  char name[256] = {};
  // With neither an argument nor a stored name nothing is imported, and the command still returns
  // 0.
  if (Frame().lVariableGet(rpc3filter::kVarFile, name) == kelframe::eVarOK && name[0] != '\0') {
    rpc3filter::Import(name);
  }
  return 0;
}

extern "C" DLLEXPORT LONG WINAPI rpc3filterFct(UINT uCodeV, TFileFctParams* pParamsV) {
  const kelframe::FileFctName name(pParamsV);
  // Only the low 16 bits choose the action; anything in the high word is ignored.
  switch (LOWORD(uCodeV)) {
    case eKelFILELOAD:
      if (pParamsV != nullptr) rpc3filter::Import(name.Text());
      return 0;
    case eKelFILESAVE:
      if (pParamsV != nullptr) rpc3filter::Export(name.Text());
      return 0;
    case eKelFILESAVEDLG:
      // Passes on the dialog's result: 0 after OK, 1 after Cancel, 2 when the message module could
      // not be opened.
      return rpc3filter::SaveOptionsDialog();
    default:  // the load-options code is offered but has no dialog
      return 0;
  }
}
