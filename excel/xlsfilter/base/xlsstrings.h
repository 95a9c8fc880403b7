// The Excel filter's string table: the texts a Windows build keeps in its
// resources, in Windows-1252.
#pragma once

#include <windows.h>

namespace xls {

// The text of a string resource, "" for an id the table lacks.
const char* ResourceString(UINT id);

constexpr UINT kIdsAskTitle = 5;
constexpr UINT kIdsAskText = 4;
constexpr UINT kIdsConfigExtension = 61484;
constexpr UINT kIdsConfigFilter = 61485;
constexpr UINT kIdsImportCaption = 61523;
constexpr UINT kIdsExportCaption = 63524;
constexpr UINT kIdsWriteProtected = 63531;
constexpr UINT kIdsOverwrite = 63532;

}  // namespace xls
