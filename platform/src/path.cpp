// Windows paths on the host's file system: separators, drive letters, case.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "internal.h"
#include "winplat/hooks.h"

namespace {

// Turns Windows paths into paths that exist on a case-sensitive host, and splits and joins Windows
// path strings. ResolvePath converts ANSI text to UTF-8 and hands it to ResolveUtf8, which swaps
// separators, maps the drive letter through the table filled by SetDriveRoot, and then, if the
// result does not exist, matches it component by component against real directory listings. The
// drive table is shared and is touched under gDriveLock. _splitpath and _makepath work on the text
// alone and do not look at the disk.
std::mutex gDriveLock;
// The map is allocated once and not destroyed, so lookups made while static objects are being torn
// down at exit still find it. Callers hold gDriveLock.
std::map<char, std::string>& DriveRoots() {
  static auto* roots = new std::map<char, std::string>();
  return *roots;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Simple case folding of the letters a Windows-1252 name can hold (ASCII,
// Latin-1, Latin Extended-A), so that "Müller" and "MÜLLER" match.
char32_t Fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  // In these ranges the capital is the even code point and the small letter the odd one after it,
  // so setting the low bit folds both: 0x100 and 0x101 both give 0x101.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  // Here the parity is reversed, with capitals odd: 0x139 becomes 0x13A, and 0x13A stays.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  return c;
}

// Code points of a UTF-8 name, folded; bytes that are no valid UTF-8 stay
// as they are.
std::u32string FoldName(const std::string& name) {
  std::u32string out;
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  size_t n = name.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    // The lead byte gives the sequence length; 0 marks a continuation byte or other byte that
    // cannot start a character.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = 0;
    bool ok = len > 0 && i + len <= n;
    if (ok) {
      cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (int k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
    }
    if (!ok) {
      out.push_back(0x110000 + b);  // outside Unicode: compares only with itself
      ++i;
      continue;
    }
    out.push_back(Fold(cp));
    i += len;
  }
  return out;
}

// The one entry of a directory whose name equals `name` without regard to
// case; "" when there is none or more than one.
std::string FindInDirectory(const std::string& dir, const std::string& name) {
  // An empty dir is the start of a relative path, which means the current directory.
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::u32string want = FoldName(name);
  std::string found;
  int count = 0;
  while (dirent* e = readdir(d)) {
    if (FoldName(e->d_name) == want) {
      found = e->d_name;
      ++count;
    }
  }
  closedir(d);
  // With two matches such as "Data" and "DATA" there is no basis for a choice, so the caller keeps
  // the name as it was given.
  return count == 1 ? found : std::string();
}

}  // namespace

namespace winplat {

void SetDriveRoot(char drive, const std::string& directory) {
  winplat::detail::RegionLock<std::mutex> guard(gDriveLock);
  // Stored in upper case because ResolveUtf8 looks up the upper-case letter; "c" and "C" share one
  // entry.
  char key = static_cast<char>(toupper(static_cast<unsigned char>(drive)));
  if (directory.empty()) {
    DriveRoots().erase(key);
  } else {
    DriveRoots()[key] = directory;
  }
}

std::string ResolvePath(const char* path) {
  if (path == nullptr) return {};
  return detail::ResolveUtf8(AnsiToUtf8(path));
}

namespace detail {

// Takes UTF-8 and returns a host path even when the target is missing, so the result also serves
// for files about to be created. With root "/srv/c/" for C, "C:\Data\a.txt" becomes
// "/srv/c/Data/a.txt"; with no root set it becomes "/Data/a.txt".
std::string ResolveUtf8(std::string_view windowsPath) {
  std::string p(windowsPath);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  // Drive letter: "X:/..." from the drive's root, "X:name" relative to it.
  if (p.size() >= 2 && p[1] == ':' && isalpha(static_cast<unsigned char>(p[0]))) {
    char drive = static_cast<char>(toupper(static_cast<unsigned char>(p[0])));
    std::string rest = p.substr(2);
    std::string root;
    {
      // The root is copied out under the lock, so the directory searches below run without holding
      // it.
      winplat::detail::RegionLock<std::mutex> guard(gDriveLock);
      auto it = DriveRoots().find(drive);
      if (it != DriveRoots().end()) root = it->second;
    }
    if (!root.empty()) {
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      p = rest.empty() ? root : (rest[0] == '/' ? (root == "/" ? rest : root + rest) : root + "/" + rest);
    } else {
      p = rest.empty() ? std::string("/") : rest;
    }
  }
  // An exact hit wins over any differently cased neighbour and saves reading directories.
  if (p.empty() || Exists(p)) return p;

  // Walk the components, matching each without regard to case.
  bool absolute = p[0] == '/';
  bool trailing = p.back() == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    // Empty pieces are dropped, so doubled slashes collapse; absolute and trailing remember the
    // outer ones for the rebuild.
    if (end > start) parts.push_back(p.substr(start, end - start));
    start = end + 1;
  }
  std::string cur = absolute ? "/" : "";
  // Cleared at the first component with no single match. From there on the remaining components
  // are appended as given, since a directory that was not found has no listing to search.
  bool matching = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string next = cur + part;
    if (matching && !Exists(next) && part != "." && part != "..") {
      std::string other = FindInDirectory(cur, part);
      if (other.empty()) {
        matching = false;
      } else {
        next = cur + other;
      }
    }
    cur = next;
    // The slash goes on before the next round, so cur can serve both as the directory to search
    // and as the prefix of the next name.
    if (i + 1 < parts.size() || trailing) cur += "/";
  }
  return cur;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives an empty string.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink writes no terminator, so the string is built from the returned length.
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace detail
}  // namespace winplat

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Copies [begin, end) into out (when given) cut to size - 1 characters.
void CopyPart(char* out, size_t size, const char* begin, const char* end) {
  if (out == nullptr) return;
  size_t n = static_cast<size_t>(end - begin);
  // Callers pass a size of at least 1, otherwise size - 1 would wrap and the cut would not happen.
  if (n > size - 1) n = size - 1;
  memcpy(out, begin, n);
  out[n] = 0;
}

}  // namespace

// "C:\dir\a.tar.gz" splits into "C:", "\dir\", "a.tar" and ".gz": the directory keeps its last
// separator and the extension its dot. Any output pointer may be null.
extern "C" void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  if (path == nullptr) path = "";
  const char* p = path;
  const char* driveEnd = p;
  if (p[0] != 0 && p[1] == ':') driveEnd = p + 2;
  CopyPart(drive, _MAX_DRIVE, p, driveEnd);
  p = driveEnd;
  const char* lastSep = nullptr;
  for (const char* q = p; *q; ++q) {
    if (IsSeparator(*q)) lastSep = q;
  }
  const char* nameStart = lastSep ? lastSep + 1 : p;
  CopyPart(dir, _MAX_DIR, p, nameStart);
  const char* end = nameStart + strlen(nameStart);
  // Searched from nameStart, so a dot in a directory name is not taken for an extension.
  const char* dot = strrchr(nameStart, '.');
  if (dot == nullptr) dot = end;
  CopyPart(fname, _MAX_FNAME, nameStart, dot);
  CopyPart(ext, _MAX_EXT, dot, end);
}

extern "C" void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
  if (path == nullptr) return;
  // The result is assembled apart from the target, so path may be the same buffer as one of the
  // parts.
  std::string out;
  if (drive && drive[0]) {
    out.push_back(drive[0]);
    out.push_back(':');
  }
  if (dir && dir[0]) {
    out += dir;
    if (!IsSeparator(out.back())) out.push_back('\\');
  }
  if (fname) out += fname;
  if (ext && ext[0]) {
    if (ext[0] != '.') out.push_back('.');
    out += ext;
  }
  // The target holds MAX_PATH characters with the terminator.
  if (out.size() > MAX_PATH - 1) out.resize(MAX_PATH - 1);
  memcpy(path, out.c_str(), out.size() + 1);
}
