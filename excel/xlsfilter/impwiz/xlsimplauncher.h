// What the front end's launchers show: the import wizard over the
// variables and the file dialogs of the configuration commands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace xls {

// The import wizard, owned by the parent, over the process-wide dialog
// data read from the variables; on Finish the data is written back and
// *saveConfig tells whether a configuration file was asked for. False when
// the user did not finish. A refused variable access is thrown as its code
// (long).
bool ImportWizardShow(HWND parent, bool configReplaced, int32_t* saveConfig);

// The open and save dialogs of configuration files ("*.STP"): the chosen
// path, false when cancelled.
bool ConfigFileDialogShow(bool open, const std::string& proposed, std::string* chosen);

}  // namespace xls
