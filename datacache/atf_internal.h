// What the ATF writer's parts share: ISO 8859-1 texts of the cache's wide
// texts, the data type names, and the file output with Windows line ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "datacache/dctext.h"

namespace atf {

// The bytes of a wide text; false when a character lies above 0xFF.
bool Latin1(std::u16string_view text, std::string* out);
DcText FromLatin1(std::string_view bytes);

// "DT_BYTE" ... "DT_STRING" by element type code; logical shorts are
// "DT_BOOLEAN"; "DT_UNKNOWN" for any other code.
const char* DataTypeName(int32_t type, bool logical);

// Writes a text to a new file, each line feed as CR LF (the Windows text
// mode); false when the file cannot be made or written.
bool TextFileWrite(const std::string& path, const std::string& text);

// The stem (path without the extension of its last component) and the
// base (the stem without its folder).
std::string PathStem(const std::string& path);
std::string PathBase(const std::string& stem);
std::string PathFolder(const std::string& path);

}  // namespace atf
