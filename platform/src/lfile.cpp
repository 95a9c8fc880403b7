// HFILE files: small numbers over the file handles of file.cpp, with the
// host's optional read limit per file.
#include <mutex>
#include <unordered_map>

#include "internal.h"
#include "winplat/hostwindow.h"

namespace {

// One open HFILE: the file handle behind the number, plus what this layer adds to it. The
// functions work on a copy taken by Lookup, so a limit changed meanwhile counts from the next call
// on.
struct LFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  LONG limit = -1;  // reads stop here; -1: no limit
  bool borrowed = false;  // the handle's owner closes it, not _lclose
};

struct LFileTable {
  std::mutex lock;
  // Only counts up as numbers are given out, so a number just closed is not handed to the next
  // file opened.
  HFILE next = 3;  // 0 to 2 look like the standard streams of a C runtime
  std::unordered_map<HFILE, LFile> files;
};

LFileTable& Table() {
  static auto* table = new LFileTable();
  return *table;
}

// Copies the entry out under the lock, so that the caller can read, write or seek without holding
// the table. An unknown number leaves *file untouched and sets the last error.
bool Lookup(HFILE h, LFile* file) {
  LFileTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  auto it = t.files.find(h);
  if (it == t.files.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *file = it->second;
  return true;
}

// Passes a failed open straight through as HFILE_ERROR, so callers can hand in the result of
// CreateFileA unchecked and its last error stays as it was. A new entry starts without a read
// limit.
HFILE Add(HANDLE handle, bool borrowed = false) {
  if (handle == INVALID_HANDLE_VALUE) return HFILE_ERROR;
  LFileTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  while (t.files.count(t.next) != 0 || t.next < 3) t.next = t.next < 3 ? 3 : t.next + 1;
  HFILE h = t.next++;
  t.files[h] = LFile{handle, -1, borrowed};
  return h;
}

LONG Position(HANDLE handle) {
  return static_cast<LONG>(SetFilePointer(handle, 0, nullptr, FILE_CURRENT));
}

}  // namespace

extern "C" HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite) {
  winplat::detail::NoSuspendRegion region;
  DWORD access = GENERIC_READ;
  // Only the low two bits choose the access; the sharing bits of iReadWrite are ignored, and the
  // file is opened with FILE_SHARE_READ whatever they say.
  if ((iReadWrite & 3) == OF_WRITE) access = GENERIC_WRITE;
  if ((iReadWrite & 3) == OF_READWRITE) access = GENERIC_READ | GENERIC_WRITE;
  return Add(CreateFileA(lpPathName, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

extern "C" HFILE WINAPI _lcreat(LPCSTR lpPathName, int /*iAttribute*/) {
  winplat::detail::NoSuspendRegion region;
  return Add(CreateFileA(lpPathName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
}

extern "C" UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes) {
  winplat::detail::NoSuspendRegion region;
  LFile f;
  if (!Lookup(hFile, &f)) return static_cast<UINT>(HFILE_ERROR);
  if (f.limit >= 0) {
    LONG at = Position(f.handle);
    // With a limit of 100 and the position at 90, a request for 50 bytes is cut to 10; at 100 or
    // beyond it becomes 0, which reads as end of file.
    UINT left = at >= f.limit ? 0 : static_cast<UINT>(f.limit - at);
    if (uBytes > left) uBytes = left;
  }
  DWORD done = 0;
  if (!ReadFile(f.handle, lpBuffer, uBytes, &done, nullptr)) return static_cast<UINT>(HFILE_ERROR);
  return done;
}

extern "C" UINT WINAPI _lwrite(HFILE hFile, LPCSTR lpBuffer, UINT uBytes) {
  winplat::detail::NoSuspendRegion region;
  LFile f;
  if (!Lookup(hFile, &f)) return static_cast<UINT>(HFILE_ERROR);
  DWORD done = 0;
  if (!WriteFile(f.handle, lpBuffer, uBytes, &done, nullptr)) return static_cast<UINT>(HFILE_ERROR);
  return done;
}

extern "C" LONG WINAPI _llseek(HFILE hFile, LONG lOffset, int iOrigin) {
  winplat::detail::NoSuspendRegion region;
  LFile f;
  if (!Lookup(hFile, &f)) return HFILE_ERROR;
  // The limit stands in for the end of the file: with a limit of 100, an offset of -10 from
  // FILE_END becomes position 90 from the start.
  if (iOrigin == FILE_END && f.limit >= 0) {
    iOrigin = FILE_BEGIN;
    lOffset += f.limit;
  }
  DWORD r = SetFilePointer(f.handle, lOffset, nullptr, static_cast<DWORD>(iOrigin));
  return r == INVALID_SET_FILE_POINTER ? HFILE_ERROR : static_cast<LONG>(r);
}

extern "C" HFILE WINAPI _lclose(HFILE hFile) {
  winplat::detail::NoSuspendRegion region;
  HANDLE handle;
  bool borrowed;
  {
    LFileTable& t = Table();
    winplat::detail::RegionLock<std::mutex> guard(t.lock);
    auto it = t.files.find(hFile);
    if (it == t.files.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return HFILE_ERROR;
    }
    handle = it->second.handle;
    borrowed = it->second.borrowed;
    // The entry goes first, so the number is invalid from here on even if CloseHandle then fails.
    t.files.erase(it);
  }
  if (borrowed) return 0;
  return CloseHandle(handle) ? 0 : HFILE_ERROR;
}

extern "C" HFILE WINAPI LFileOfHandle(HANDLE hFile) { return Add(hFile, true); }

namespace winplat {

void SetLFileReadLimit(HFILE hFile, LONG end) {
  LFileTable& t = Table();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  auto it = t.files.find(hFile);
  // Any negative end lifts the limit, while 0 is a real limit that leaves nothing to read. An
  // unknown number is ignored.
  if (it != t.files.end()) it->second.limit = end < 0 ? -1 : end;
}

}  // namespace winplat
