// The entry's pieces that tests reach: the global parameter block and the
// version text.
#pragma once

#include <windows.h>
#include <winplat/sysinfo.h>

#include <string>

#include "edas.h"

namespace edas {

// TEdasGlobalPars: version 130, then per unit (16 at most) the EDAS IP
// address (16 bytes from 2), the client IP address (16 bytes from 258), the
// name (81 bytes from 514) and the three packet sizes (10 bytes from 1810),
// each text one length byte and its characters.
constexpr SIZE_T kGlobalParsSize = 1970;
constexpr WORD kGlobalParsVersion = 130;
constexpr int kGlobalParsUnits = 16;

// The maker named in the information callback and the information box.
inline constexpr const char* kMakerCompany = "Intelligent Instrumentation";
inline constexpr const char* kMakerWebAddress = "www.instrumentation.example";

void WriteGlobalPars(BYTE* block, const TEdasList& list);
void ReadGlobalPars(const BYTE* block, TEdasList& list);
std::string VersionText(const VS_FIXEDFILEINFO& info);

}  // namespace edas
