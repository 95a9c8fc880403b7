// Profile (ini) files, read and written whole through the platform's files.
#include <windows.h>
#include <winplat/safewrite.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"

namespace {

// Implements the Windows profile calls on ini files. A call resolves the file name, reads the file
// into a vector of lines, and scans those lines with SectionLine and KeyLine; no parsed state is
// kept between calls. Reads take gProfileLock just for the file access and then search their own
// copy, while a write holds it from reading through to committing, so that two writers in this
// process cannot lose each other's change. The lock also covers the configured Windows directory.
std::mutex gProfileLock;

std::string& WindowsDirectory() {
  static auto* dir = new std::string();
  return *dir;
}

// Order of preference: the directory set by SetWindowsDirectory, then WINDIR, then ".". Callers
// hold gProfileLock.
std::string WindowsDirectoryNow() {
  if (!WindowsDirectory().empty()) return WindowsDirectory();
  char buffer[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("WINDIR", buffer, sizeof buffer);
  // A result of sizeof buffer or more is the length that would have been needed, with no usable
  // text in the buffer, so it counts as unset.
  if (n > 0 && n < sizeof buffer) return buffer;
  return ".";
}

// A bare name such as "app.ini" goes to the Windows directory; a name with a slash, backslash or
// colon is used as it is. Null stands for win.ini.
std::string FilePath(const char* name) {
  std::string file = name ? name : "win.ini";
  if (file.find_first_of("\\/:") != std::string::npos) return file;
  return WindowsDirectoryNow() + "\\" + file;
}

bool Equal(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A file that cannot be opened yields no lines, so readers fall back to their defaults and a
// writer starts a new file.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return lines;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(f);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Accepts both line endings; WriteLines puts "\r\n" after each line whichever was read.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  // The file is replaced whole: a failed write leaves the old settings.
  SafeWriteFile f(path);
  return f.IsOpen() && (text.empty() || f.Write(text.data(), static_cast<DWORD>(text.size()))) && f.Commit();
}

// The section's name when the line opens a section.
bool SectionLine(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  *name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// The key and value of a "key=value" line.
bool KeyLine(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  if (value) {
    *value = Trim(t.substr(eq + 1));
    // One matching pair of quotes is removed after trimming, which is how a value keeps leading or
    // trailing blanks.
    if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') && value->back() == value->front())
      *value = value->substr(1, value->size() - 2);
  }
  return true;
}

// Copies a list of zero-terminated names ending in one more zero.
DWORD CopyList(const std::vector<std::string>& names, char* out, DWORD size) {
  if (size == 0) return 0;
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  std::string list;
  for (const auto& n : names) list += n + '\0';
  if (list.size() + 1 <= size) {
    std::memcpy(out, list.data(), list.size());
    out[list.size()] = 0;
    // An empty list still ends in two zeros, so a caller stepping from name to name stops at once.
    if (list.empty()) out[1 < size ? 1 : 0] = 0;
    return static_cast<DWORD>(list.size());
  }
  std::memcpy(out, list.data(), size - 2);
  out[size - 2] = 0;
  out[size - 1] = 0;
  return size - 2;
}

// Cuts to size - 1 characters and returns the number copied without the terminator, so a return of
// size - 1 can mean the text was cut.
DWORD CopyText(const std::string& text, char* out, DWORD size) {
  if (size == 0) return 0;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

// The value of section/key; false when missing.
bool Lookup(const std::vector<std::string>& lines, const char* section, const char* key, std::string* value) {
  // Set anew at each header, so a section that appears twice is searched in both places and the
  // first matching key wins.
  bool in = false;
  std::string name, k, v;
  for (const auto& line : lines) {
    if (SectionLine(line, &name)) {
      in = Equal(name, section);
      continue;
    }
    if (in && KeyLine(line, &k, &v) && Equal(k, key)) {
      *value = v;
      return true;
    }
  }
  return false;
}

}  // namespace

namespace winplat {
void SetWindowsDirectory(const char* directory) {
  winplat::detail::RegionLock<std::mutex> guard(gProfileLock);
  WindowsDirectory() = directory ? directory : "";
}
}  // namespace winplat

extern "C" UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  std::string dir;
  {
    winplat::detail::RegionLock<std::mutex> guard(gProfileLock);
    dir = WindowsDirectoryNow();
  }
  // When the buffer is too small the result counts the terminator, on success it does not: a
  // 10-character directory needs uSize 11 and then returns 10.
  if (lpBuffer == nullptr || uSize <= dir.size()) return static_cast<UINT>(dir.size() + 1);
  std::memcpy(lpBuffer, dir.c_str(), dir.size() + 1);
  return static_cast<UINT>(dir.size());
}

extern "C" DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                 LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (lpReturnedString == nullptr) return 0;
  std::vector<std::string> lines;
  {
    winplat::detail::RegionLock<std::mutex> guard(gProfileLock);
    lines = ReadLines(FilePath(lpFileName));
  }
  std::string name, k;
  // A null section asks for the section names, a null key for the key names of one section; both
  // come back as a zero-separated list.
  if (lpAppName == nullptr || lpKeyName == nullptr) {
    std::vector<std::string> names;
    bool in = false;
    for (const auto& line : lines) {
      if (SectionLine(line, &name)) {
        in = lpAppName != nullptr && Equal(name, lpAppName);
        if (lpAppName == nullptr) names.push_back(name);
      } else if (in && KeyLine(line, &k, nullptr)) {
        names.push_back(k);
      }
    }
    return CopyList(names, lpReturnedString, nSize);
  }
  std::string value;
  // The default applies when the key is missing. A key present with nothing after "=" returns an
  // empty string instead. Trailing spaces are taken off the default.
  if (!Lookup(lines, lpAppName, lpKeyName, &value)) {
    value = lpDefault ? lpDefault : "";
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  return CopyText(value, lpReturnedString, nSize);
}

extern "C" UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  if (lpAppName == nullptr || lpKeyName == nullptr) return static_cast<UINT>(nDefault);
  std::vector<std::string> lines;
  {
    winplat::detail::RegionLock<std::mutex> guard(gProfileLock);
    lines = ReadLines(FilePath(lpFileName));
  }
  std::string value;
  // nDefault is for a missing key; a value that does not start with a number gives 0.
  if (!Lookup(lines, lpAppName, lpKeyName, &value)) return static_cast<UINT>(nDefault);
  const char* p = value.c_str();
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  // Unsigned, so a long number wraps modulo 2^32. "0x1F" gives 31, and "12ab" gives 12 because the
  // loop stops at the first non-digit, the terminator included.
  uint32_t n = 0;
  for (;; ++p) {
    int d = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
            : (base == 16 && std::isxdigit(static_cast<unsigned char>(*p))) ? std::tolower(*p) - 'a' + 10
                                                                             : -1;
    if (d < 0) break;
    n = n * base + static_cast<uint32_t>(d);
  }
  // Negation in unsigned arithmetic: "-12" returns 0xFFFFFFF4, which a caller casting to INT reads
  // as -12.
  return negative ? 0u - n : n;
}

// A null lpKeyName removes the section, a null lpString removes the key, and otherwise the key is
// replaced or added. Removing something that is not there succeeds without touching the file.
extern "C" BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                  LPCSTR lpFileName) {
  if (lpAppName == nullptr) return FALSE;
  winplat::detail::RegionLock<std::mutex> guard(gProfileLock);
  std::string path = FilePath(lpFileName);
  std::vector<std::string> lines = ReadLines(path);
  std::string name, k;
  // Where the section starts and ends (one past its last line).
  size_t begin = lines.size(), end = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!SectionLine(lines[i], &name)) continue;
    // begin equal to lines.size() means the section has not been found yet; once it has, the next
    // header of any name is its end.
    if (begin == lines.size()) {
      if (Equal(name, lpAppName)) begin = i;
    } else {
      end = i;
      break;
    }
  }
  if (lpKeyName == nullptr) {
    if (begin == lines.size()) return TRUE;
    // Takes the header and everything up to the next one, comments and blank lines included.
    lines.erase(lines.begin() + static_cast<long>(begin), lines.begin() + static_cast<long>(end));
    return WriteLines(path, lines) ? TRUE : FALSE;
  }
  if (begin == lines.size()) {
    if (lpString == nullptr) return TRUE;
    lines.push_back(std::string("[") + lpAppName + "]");
    lines.push_back(std::string(lpKeyName) + "=" + lpString);
    return WriteLines(path, lines) ? TRUE : FALSE;
  }
  size_t last = begin;  // the section's last line that is not empty
  for (size_t i = begin + 1; i < end; ++i) {
    if (KeyLine(lines[i], &k, nullptr) && Equal(k, lpKeyName)) {
      if (lpString == nullptr)
        lines.erase(lines.begin() + static_cast<long>(i));
      else
        lines[i] = std::string(lpKeyName) + "=" + lpString;
      // Returning here matters after an erase, because end and the later indexes no longer fit the
      // vector.
      return WriteLines(path, lines) ? TRUE : FALSE;
    }
    if (!Trim(lines[i]).empty()) last = i;
  }
  if (lpString == nullptr) return TRUE;
  // A new key goes after the last non-empty line, so blank lines before the next section stay
  // there. For "[A]", "x=1", "", "[B]" last is 1 and the key is inserted at index 2.
  lines.insert(lines.begin() + static_cast<long>(last + 1), std::string(lpKeyName) + "=" + lpString);
  return WriteLines(path, lines) ? TRUE : FALSE;
}

extern "C" DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                          LPSTR lpReturnedString, DWORD nSize) {
  // The name has no separator, so FilePath puts it in the Windows directory.
  return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, "win.ini");
}
extern "C" UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
  return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, "win.ini");
}
extern "C" BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
  return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, "win.ini");
}
