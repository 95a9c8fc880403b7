// The plug-in's information callback and its tables.
#pragma once

#include <host/kelplugin.h>

namespace xls {

constexpr LONG kNumOfCommands = 8;
constexpr LONG kNumOfFilters = 1;
constexpr LONG kNumOfItems = 55 + kNumOfCommands + kNumOfFilters;

extern const TCmdInfo kCmdTable[kNumOfCommands];
extern const TFileDriverInfo kFileDriverTable[kNumOfFilters];

// The maker's texts of the DLL information.
inline constexpr const char* kMakerAddress = "Vorlan Messtechnik GmbH, Postfach 1001, 12345 Vorlan";
inline constexpr const char* kMakerPhone = "+49 (0)1234 5678-0";

LONG KelCallBackImpl(UINT uCommandV, LPARAM InParaV, LPVOID OutParaV);
// Whether eKelEXIT has run (it takes effect once).
bool ExitDone();

}  // namespace xls
