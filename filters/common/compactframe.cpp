// The compact frame: one file driver, a few variables, at most one command.
#include <kelframe/compactframe.h>

namespace kelframe {

// Answers the host's callback from a constant table. Items are numbered from 1: the file driver,
// then the variables, then the command. With 3 variables and a command the driver is 1, the
// variables are 2 to 4 and the command is 5. Unknown commands and numbers write nothing, and the
// result is 1 in every case.
LONG CompactCallBack(const CompactFrameConfig& config, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  // A null array counts as no variables whatever the configured number says, which keeps the
  // indexing below in bounds.
  const LONG numVariables = config.aVariables != nullptr ? config.lNumOfVariables : 0;
  // A command is announced only with both name and descriptor, since eKelGETITEMINFO reads the
  // descriptor unchecked.
  const bool hasCommand = config.szCommandName != nullptr && config.pCommand != nullptr;
  switch (LOWORD(uCommandV)) {
    case eKelSTARTUP:
      if (config.pStartup != nullptr) config.pStartup();
      break;
    case eKelGETDLLINFO:
      if (OutParaV != nullptr) {
        const SingleDriverConfig& d = config.driver;
        // This total must agree with the numbering in eKelGETITEM.
        FillDllInfo(static_cast<TDLLInfo*>(OutParaV), d.texts, 1 + numVariables + (hasCommand ? 1 : 0), d.szOwnFileName,
                    d.overwrite);
      }
      break;
    case eKelGETITEM: {
      auto* item = static_cast<TItemInfo*>(OutParaV);
      const LONG n = static_cast<LONG>(InParaV);
      if (item == nullptr) break;
      if (n == 1) {
        FillItem(item, config.driver.szItemName, eKelFILEDRIVER, config.driver.lItemId);
      } else if (n >= 2 && n < 2 + numVariables) {
        // Item 2 is array index 0 and gets the id kKelVarIdBase; eKelGETITEMINFO undoes this by
        // subtracting the base.
        FillItem(item, config.aVariables[n - 2].szName, eKelVARIABLE, kKelVarIdBase + (n - 2));
      } else if (n == 2 + numVariables && hasCommand) {
        FillItem(item, config.szCommandName, eKelCOMMAND, kKelCmdIdBase);
      }
      break;
    }
    case eKelGETITEMINFO: {
      if (OutParaV == nullptr) break;
      const LONG id = static_cast<LONG>(InParaV);
      // Here InParaV is an item id, not an item number. An id in this range beyond the last
      // variable leaves the output untouched.
      if (id >= kKelVarIdBase && id <= kKelVarIdBase + 0xFFFF) {
        const LONG index = id - kKelVarIdBase;
        if (index < numVariables) {
          const CompactVariable& v = config.aVariables[index];
          FillVarDescr(static_cast<TVarDescr*>(OutParaV), v.nType, v.lRows, 0, "", "fVariableDo");
        }
      } else if (id >= kKelCmdIdBase && id <= kKelCmdIdBase + 0xFFFF) {
        if (hasCommand) {
          const TCmdDescr& c = *config.pCommand;
          FillCmdDescr(static_cast<TCmdDescr*>(OutParaV), c.szDllName, c.szFunction, c.nFlags, c.nNumOfParams,
                       c.aParam);
        }
      } else {
        // Any id outside both ranges is taken for the driver, without a comparison with lItemId.
        const SingleDriverConfig& d = config.driver;
        FillFileDriverDescr(static_cast<TFileDriverDescr*>(OutParaV), "", d.szFunction, d.lFlags, d.szFilter,
                            d.szExtension);
      }
      break;
    }
    default:
      break;
  }
  return 1;
}

}  // namespace kelframe
