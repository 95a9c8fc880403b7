// Environment variables and the temporary folder.
#include <windows.h>
#include <winplat/hooks.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Answers both queries through one copy step that follows the Windows length rule: a null or too
// small buffer stays untouched and the result counts the terminator, while a finished copy returns
// the length without it. For "abc", size 3 returns 4; size 4 copies and returns 3.
DWORD CopyOut(const std::string& value, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size <= value.size()) return static_cast<DWORD>(value.size() + 1);
  memcpy(buffer, value.c_str(), value.size() + 1);
  return static_cast<DWORD>(value.size());
}

}  // namespace

extern "C" DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  const char* value = lpName == nullptr ? nullptr : getenv(lpName);
  if (value == nullptr) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return CopyOut(winplat::Utf8ToAnsi(value), lpBuffer, nSize);
}

extern "C" DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string dir;
  for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
    const char* value = getenv(name);
    if (value != nullptr && *value != '\0') {
      dir = winplat::Utf8ToAnsi(value);
      break;
    }
  }
  if (dir.empty()) dir = "/tmp";
  // A folder already ending in either separator keeps it, so "/" does not become "//".
  if (dir.back() != '/' && dir.back() != '\\') dir.push_back('/');
  return CopyOut(dir, lpBuffer, nBufferLength);
}
