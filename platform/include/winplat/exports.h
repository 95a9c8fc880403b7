// The ordinal part of a library's export table. A library that callers bind
// by ordinal (GetProcAddress(h, MAKEINTRESOURCE(n))) exports the function
// WinExportOrdinals, which gives its table, ended by {0, nullptr};
// GetProcAddress maps the ordinal to the name and looks the name up. Each
// library keeps its table to itself (no two libraries define a data symbol
// of one name).
#pragma once

#include <windows.h>

struct WinExportOrdinal {
  WORD wOrdinal;
  const char* szName;
};

extern "C" DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void);
