// The three operations of the RPC III filter behind its file-driver
// function and its script command.
#pragma once

#include <windows.h>

namespace rpc3filter {

// Imports the file into the data store; failures are reported to the user
// by message number.
void Import(const char* file);

// Writes the store's channels to the file as the plug-in variables say.
void Export(const char* file);

// The save-options dialog "Time channel": 0 to go on, 1 when cancelled, 2
// when the message module cannot be opened.
LONG SaveOptionsDialog();

}  // namespace rpc3filter
