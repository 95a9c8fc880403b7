// The ISO-MME import: a main file, its channel list and its channel files
// into the host's data store, and the dynamic variables that offer their
// header data to scripts afterwards.
#pragma once

#include "mmedynvars.h"

namespace mme {

// Message numbers of the message module "mmeimport" (group 2).
enum eMmeMessage : WORD {
  eMsgFileEmpty = 1,         // the main file, the channel list or a channel file is empty
  eMsgFileOpen = 3,          // the main file or the channel list cannot be opened
  eMsgChannelCreate = 4,     // a channel cannot be created
  eMsgFileFormat = 5,        // a line cannot be read, or the header of a channel file is not usable
  eMsgChannelMissing = 6,    // a channel file cannot be opened; the import goes on without it
  eMsgValueMalformed = 7,    // a value line holds no number; the channel ends there (then message 9)
  eMsgNoMemory = 8,          // the memory for the import cannot be had
  eMsgShortData = 9,         // a channel file's values end before its number of samples; the import goes on
};
constexpr LONG kMessageGroup = 2;
constexpr const char* kMessageModule = "mmeimport";

// Imports the data set whose main file is szFullName; failures are reported
// to the user by message number and end the import.
void Import(const char* szFullName);

}  // namespace mme
