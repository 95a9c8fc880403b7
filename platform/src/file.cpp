// File handles, file operations and read-only file mappings.
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "file_internal.h"
#include "internal.h"
#include "winplat/filetype.h"
#include "winplat/hooks.h"

using winplat::detail::SetErrorFromErrno;

using winplat::detail::Kind;
using winplat::detail::KernelObject;

namespace {

// Maps handle values to reference-counted objects that own descriptors, and builds the Win32 file
// calls on that table. A call looks its object up under the lock, then works on its own shared
// pointer, so a close on another thread ends the handle at once but the descriptor only with its
// last user. A mapping is a separate object with a duplicated descriptor, and a view is recorded
// by address with its length, so file, mapping and view can be released in any order.
struct ObjectTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  std::map<uintptr_t, size_t> views;  // mapped view address -> length
};

// Built on first use and not deleted, so the table still works for calls made by static
// destructors at exit.
ObjectTable& Objects() {
  static auto* table = new ObjectTable();
  return *table;
}

HANDLE AddObject(std::shared_ptr<KernelObject> object) { return winplat::detail::AddFileObject(std::move(object)); }

std::shared_ptr<KernelObject> Find(HANDLE h, Kind kind) { return winplat::detail::FindFileObject(h, kind); }

}  // namespace

namespace winplat::detail {

// Runs when the last shared pointer goes, which can be after CloseHandle has returned. A read
// still in progress thus keeps its descriptor number from being reused by another open.
KernelObject::~KernelObject() {
  if (fd >= 0) close(fd);
}

// Takes ownership in every case: when no handle value is left, the object is dropped with the
// parameter and its destructor closes the descriptor, so callers have nothing to clean up.
HANDLE AddFileObject(std::shared_ptr<KernelObject> object) {
  uintptr_t value = NewHandleValue();
  if (value == 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  ObjectTable& t = Objects();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  t.objects[value] = std::move(object);
  return reinterpret_cast<HANDLE>(value);
}

// The shared pointer is copied while the lock is still held, so the object cannot vanish between
// lookup and use. A handle of the wrong kind, such as a mapping given to ReadFile, counts as
// invalid.
std::shared_ptr<KernelObject> FindFileObject(HANDLE h, Kind kind) {
  ObjectTable& t = Objects();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.objects.end() || it->second->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

std::shared_ptr<KernelObject> TakeFileObject(HANDLE h, bool replacementsOnly) {
  std::shared_ptr<KernelObject> object;
  {
    ObjectTable& t = Objects();
    winplat::detail::RegionLock<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    // With replacementsOnly, an ordinary file handle is refused and stays open in the table.
    if (it == t.objects.end() || (replacementsOnly && it->second->replacement == nullptr)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    object = std::move(it->second);
    t.objects.erase(it);
  }
  // Comes after the entry is erased, so a value that is handed out again does not meet its old
  // entry. The object is returned to the caller, so its destructor runs outside the table lock.
  ReleaseHandleValue(reinterpret_cast<uintptr_t>(h));
  return object;
}

}  // namespace winplat::detail

namespace {

std::string Resolve(LPCSTR name) { return winplat::ResolvePath(name); }

bool StatPath(const std::string& path, struct stat& st) { return stat(path.c_str(), &st) == 0; }

// ENOENT as Windows tells it: the file, or a folder on its way, is missing.
void SetNotFound(const std::string& path) {
  std::string dir = winplat::detail::DirectoryOf(path);
  struct stat st;
  // A name with an empty folder part skips the check and reports the file itself as missing.
  if (!dir.empty() && !StatPath(dir, st)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
  } else {
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
}

// The error arrives by value because the stat inside SetNotFound may overwrite errno. Codes other
// than ENOENT need no path and take the general translation, which also keeps the system's words
// for LastErrorReason.
void SetErrorForPath(int err, const std::string& path) {
  if (err == ENOENT) {
    SetNotFound(path);
  } else {
    SetErrorFromErrno(err);
  }
}

constexpr uint64_t kEpochDifference = 11644473600ULL;  // seconds from 1601 to 1970

// Counts 100-nanosecond steps since 1601 and splits them into two 32-bit halves. Second 0 of 1970
// becomes 116444736000000000, and 150 nanoseconds add 1 step. A time before 1970 has a negative
// tv_sec, which the unsigned addition wraps back to the right count as long as it is not before
// 1601.
FILETIME ToFileTime(const timespec& ts) {
  uint64_t v = (static_cast<uint64_t>(ts.tv_sec) + kEpochDifference) * 10000000ULL +
               static_cast<uint64_t>(ts.tv_nsec) / 100;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

// Gives -1 with errno still set by fstat, so callers must translate errno before any other call
// can change it.
int64_t FileSizeOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Moves the position of a file handle; false with the last error set.
bool Seek(HANDLE h, int64_t distance, DWORD method, int64_t& newPosition) {
  auto f = Find(h, Kind::kFile);
  if (!f) return false;
  int whence;
  switch (method) {
    case FILE_BEGIN:
      whence = SEEK_SET;
      break;
    case FILE_CURRENT:
      whence = SEEK_CUR;
      break;
    case FILE_END:
      whence = SEEK_END;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
  }
  // The position belongs to the descriptor, so the next ReadFile or WriteFile on the handle starts
  // here.
  off_t r = lseek(f->fd, static_cast<off_t>(distance), whence);
  if (r < 0) {
    // Unknown methods were refused above, so EINVAL here concerns the resulting position: -10 from
    // FILE_BEGIN gives ERROR_NEGATIVE_SEEK.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : winplat::detail::ErrorFromErrno(errno));
    return false;
  }
  newPosition = r;
  return true;
}

}  // namespace

// Failure is INVALID_HANDLE_VALUE, not null as with mappings. Share mode, security attributes and
// template are ignored. Name, disposition and folder are checked before open, so a call refused by
// them has neither created nor truncated anything.
extern "C" HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                                     LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/) {
  winplat::detail::NoSuspendRegion region;
  if (lpFileName == nullptr || lpFileName[0] == 0) {
    SetLastError(lpFileName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (std::strncmp(lpFileName, "\\\\.\\", 4) == 0) {
    return winplat::detail::OpenDeviceFile(lpFileName + 4, dwDesiredAccess);
  }
  constexpr DWORD kGenericAll = 0x10000000;
  bool read = (dwDesiredAccess & (GENERIC_READ | kGenericAll | 0x0001 /* FILE_READ_DATA */)) != 0;
  bool write = (dwDesiredAccess & (GENERIC_WRITE | kGenericAll | 0x0002 /* FILE_WRITE_DATA */ |
                                   0x0004 /* FILE_APPEND_DATA */)) != 0;
  // With neither access bit set the file is opened O_RDONLY but canRead stays false: size, time
  // and type queries work on such a handle while ReadFile refuses it.
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  switch (dwCreationDisposition) {
    case CREATE_NEW:
      // O_EXCL makes the existence test and the creation one step, so of two callers racing for a
      // name only one succeeds.
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  std::string path = Resolve(lpFileName);
  struct stat st;
  // Must come before open, which may create the file itself; the answer decides the last error of
  // a successful call.
  bool existed = StatPath(path, st);
  // open accepts a folder for reading, so folders have to be turned away here.
  if (existed && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The mode matters only when open creates the file, and the umask still reduces it. Even with
  // 0444 the handle returned here can write the new file, since access is fixed at open.
  mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = open(path.c_str(), flags, mode);
  if (fd < 0) {
    SetErrorForPath(errno, path);
    return INVALID_HANDLE_VALUE;
  }
  auto object = std::make_shared<KernelObject>();
  object->kind = Kind::kFile;
  object->fd = fd;
  object->canRead = read;
  object->canWrite = write;
  HANDLE h = AddObject(std::move(object));
  // AddFileObject has already set the error, and the dropped object has closed fd.
  if (h == nullptr) return INVALID_HANDLE_VALUE;
  bool reportsExisting = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
  // Set on success too: with CREATE_ALWAYS and OPEN_ALWAYS the caller learns only from the last
  // error whether the file was there before.
  SetLastError(existed && reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Repeats read until the count is reached or the file ends, since one read may deliver less. With
// 60 bytes left and 100 wanted, the first pass gives 60, the second 0, and the call succeeds with
// 60. At the end of the file it succeeds with 0.
extern "C" BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPVOID /*lpOverlapped*/) {
  winplat::detail::NoSuspendRegion region;
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto f = Find(hFile, Kind::kFile);
  if (!f) return FALSE;
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (lpBuffer == nullptr && nNumberOfBytesToRead > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(f->fd, static_cast<char*>(lpBuffer) + done, nNumberOfBytesToRead - done);
    if (n < 0) {
      // An interrupted read has transferred nothing, so the same request is repeated.
      if (errno == EINTR) continue;
      // Bytes read before the failure are already in the buffer and the position has moved past
      // them, so their count is reported along with FALSE.
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
      SetErrorFromErrno(errno);
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  return TRUE;
}

// Mirrors ReadFile: a short write continues with the remaining bytes, and TRUE means the system
// accepted the whole count. It does not mean the data is on the disk, as nothing is flushed here.
extern "C" BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPVOID /*lpOverlapped*/) {
  winplat::detail::NoSuspendRegion region;
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto f = Find(hFile, Kind::kFile);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (lpBuffer == nullptr && nNumberOfBytesToWrite > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = write(f->fd, static_cast<const char*>(lpBuffer) + done, nNumberOfBytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      int expected = 0;
      // Stores errno only while the field is still 0, so the first failure is kept and later ones
      // do not replace it. If a full disk is followed by another error, the object still tells of
      // the full disk.
      f->writeError.compare_exchange_strong(expected, errno);
      SetErrorFromErrno(errno);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  return TRUE;
}

// A miss in the file table is not yet a failure: the handle may belong to another sort of kernel
// object, so CloseKernelObject decides the result.
extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
  winplat::detail::NoSuspendRegion region;
  // A safe write closed without its commit is abandoned: its temporary file
  // goes with the object.
  if (winplat::detail::TakeFileObject(hObject, false) == nullptr) return winplat::detail::CloseKernelObject(hObject);
  return TRUE;  // the descriptor closes with the last user of the object
}

extern "C" DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  winplat::detail::NoSuspendRegion region;
  auto f = Find(hFile, Kind::kFile);
  if (!f) return INVALID_FILE_SIZE;
  int64_t size = FileSizeOf(f->fd);
  if (size < 0) {
    SetErrorFromErrno(errno);
    return INVALID_FILE_SIZE;
  }
  // A file of 5368709120 bytes is 0x140000000, which gives a high part of 1 and a returned low
  // part of 0x40000000. Without the pointer the caller receives the low part alone.
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size) >> 32);
  SetLastError(ERROR_SUCCESS);  // tells a size whose low part is 0xFFFFFFFF from a failure
  return static_cast<DWORD>(size);
}

extern "C" DWORD WINAPI GetFileType(HANDLE hFile) {
  winplat::detail::NoSuspendRegion region;
  auto f = Find(hFile, Kind::kFile);
  struct stat st;
  if (!f || fstat(f->fd, &st) != 0) return FILE_TYPE_UNKNOWN;
  // FILE_TYPE_UNKNOWN is also a valid answer, for a file of none of the types below; the cleared
  // error marks it as one.
  SetLastError(ERROR_SUCCESS);
  if (S_ISREG(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

extern "C" BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  winplat::detail::NoSuspendRegion region;
  auto f = Find(hFile, Kind::kFile);
  if (!f) return FALSE;
  if (lpFileSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t size = FileSizeOf(f->fd);
  if (size < 0) {
    SetErrorFromErrno(errno);
    return FALSE;
  }
  lpFileSize->QuadPart = size;
  return TRUE;
}

extern "C" DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod) {
  winplat::detail::NoSuspendRegion region;
  // With a high half, both parts are joined as unsigned values, so the sign of the low part does
  // not spread upwards: high 0 and low -1 mean 4294967295. Without one, the low part alone is
  // signed, and -1 means one byte back.
  int64_t distance = lpDistanceToMoveHigh
                         ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh))
                                                 << 32) |
                                                static_cast<uint32_t>(lDistanceToMove))
                         : static_cast<int64_t>(lDistanceToMove);
  int64_t position;
  if (!Seek(hFile, distance, dwMoveMethod, position)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) {
    *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
  } else if (position > 0xFFFFFFFFLL) {
    // The position does not fit the one result the caller can see.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // A low half of 0xFFFFFFFF looks the same as INVALID_SET_FILE_POINTER, so a caller has to
  // consult the last error to tell them apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

// Carries the full 64 bits both ways, so no position can be mistaken for a failure. Distance 0
// with FILE_CURRENT reads the position without moving it.
extern "C" BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                                        PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod) {
  winplat::detail::NoSuspendRegion region;
  int64_t position;
  if (!Seek(hFile, liDistanceToMove.QuadPart, dwMoveMethod, position)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
  return TRUE;
}

extern "C" BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                   LPFILETIME lpLastWriteTime) {
  winplat::detail::NoSuspendRegion region;
  auto f = Find(hFile, Kind::kFile);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetErrorFromErrno(errno);
    return FALSE;
  }
  if (lpCreationTime) {
    // The birth time where the file system keeps one, else the change time.
    struct statx sx;
    timespec birth = st.st_ctim;
    // statx can succeed without supplying a birth time, so the returned mask is checked as well.
    // The empty name with AT_EMPTY_PATH asks about the descriptor itself.
    if (statx(f->fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
      birth.tv_sec = static_cast<time_t>(sx.stx_btime.tv_sec);
      birth.tv_nsec = static_cast<long>(sx.stx_btime.tv_nsec);
    }
    *lpCreationTime = ToFileTime(birth);
  }
  if (lpLastAccessTime) *lpLastAccessTime = ToFileTime(st.st_atim);
  if (lpLastWriteTime) *lpLastWriteTime = ToFileTime(st.st_mtim);
  return TRUE;
}

// Returns a single attribute, with a folder taking precedence over read-only. Read-only means that
// no write bit is set for owner, group or others: 0444 is read-only, 0644 is normal, whether or
// not this process may write the file.
extern "C" DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  winplat::detail::NoSuspendRegion region;
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = Resolve(lpFileName);
  struct stat st;
  if (!StatPath(path, st)) {
    SetErrorForPath(errno, path);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if ((st.st_mode & 0222) == 0) return FILE_ATTRIBUTE_READONLY;
  return FILE_ATTRIBUTE_NORMAL;
}

extern "C" BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  winplat::detail::NoSuspendRegion region;
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = Resolve(lpFileName);
  struct stat st;
  // lstat looks at the link itself, as unlink does: a link whose target is missing can be deleted,
  // and a link to a folder is removed without touching the folder.
  if (lstat(path.c_str(), &st) != 0) {
    SetErrorForPath(errno, path);
    return FALSE;
  }
  // As on Windows: neither folders nor read-only files are deleted.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(path.c_str()) != 0) {
    SetErrorForPath(errno, path);
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  winplat::detail::NoSuspendRegion region;
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string from = Resolve(lpExistingFileName);
  std::string to = Resolve(lpNewFileName);
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) {
    SetErrorForPath(errno, from);
    return FALSE;
  }
  struct stat target;
  if (lstat(to.c_str(), &target) == 0) {
    // A move onto the same name succeeds without doing anything, even for a folder or a read-only
    // file and without the replace flag, so it must precede those checks.
    if (from == to) return TRUE;
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // As on Windows: neither a folder nor a read-only file is replaced.
    if (S_ISDIR(target.st_mode) || (!S_ISLNK(target.st_mode) && (target.st_mode & 0222) == 0)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  int r;
  if (dwFlags & MOVEFILE_REPLACE_EXISTING) {
    r = rename(from.c_str(), to.c_str());
  } else {
    // RENAME_NOREPLACE covers a target that appears after the lstat above: the rename then fails
    // with EEXIST and does not overwrite it.
    r = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (r != 0 && errno == EINVAL) r = rename(from.c_str(), to.c_str());  // file system without the flag
  }
  // Renaming does not cross file systems; EXDEV ends as ERROR_NOT_SAME_DEVICE and no copy is
  // attempted.
  if (r != 0) {
    if (errno == EEXIST) {
      // The general translation would give ERROR_FILE_EXISTS; this matches the code the earlier
      // check reports for the same situation.
      SetLastError(ERROR_ALREADY_EXISTS);
    } else {
      // The source was found above, so ENOENT is attributed to the target: moving to /x/b without
      // a folder /x gives ERROR_PATH_NOT_FOUND.
      SetErrorForPath(errno, errno == ENOENT ? to : from);
    }
    return FALSE;
  }
  return TRUE;
}

// A nonzero uUnique only forms a name and creates nothing; zero searches for an unused name and
// leaves an empty file there to reserve it. Either way the folder must exist.
extern "C" UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  winplat::detail::NoSuspendRegion region;
  if (lpPathName == nullptr || lpTempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string given = lpPathName;
  // The output buffer comes without a size, so the bound is on the folder. At most 246 characters,
  // a separator, 3 of prefix, 8 of number and extension and the terminator make 259, within
  // MAX_PATH.
  if (given.size() > MAX_PATH - 14) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  std::string dir = Resolve(lpPathName);
  struct stat st;
  if (!StatPath(dir, st) || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
  // Two spellings of the folder are kept: the caller's own for the returned name, with the
  // separator it already uses, and the resolved one for creating the file.
  char sep = given.find('\\') != std::string::npos ? '\\' : '/';
  std::string shown = given;
  if (!shown.empty() && shown.back() != '\\' && shown.back() != '/') shown.push_back(sep);
  std::string hostDir = dir;
  if (hostDir.empty() || hostDir.back() != '/') hostDir.push_back('/');
  auto nameOf = [&](UINT number) {
    char tail[16];
    snprintf(tail, sizeof tail, "%04X.TMP", number & 0xFFFF);
    return prefix + tail;
  };
  UINT number = uUnique & 0xFFFF;
  if (uUnique == 0) {
    // Try numbers from a start that differs between calls until a new file
    // can be created.
    UINT start = GetTickCount() & 0xFFFF;
    bool created = false;
    for (UINT i = 0; i < 0xFFFF && !created; ++i) {
      // Visits each number from 1 to 65535 once and skips 0, which would read as failure in the
      // result. A start of 0xFFFF gives 1 first, and a start of 0xFFFE gives 65535.
      number = (start + i) % 0xFFFF + 1;
      std::string host = hostDir + winplat::AnsiToUtf8(nameOf(number));
      int fd = open(host.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      if (fd >= 0) {
        close(fd);
        created = true;
      } else if (errno != EEXIST) {
        SetErrorFromErrno(errno);
        return 0;
      }
    }
    if (!created) {
      SetLastError(ERROR_FILE_EXISTS);
      return 0;
    }
  }
  std::string result = shown + nameOf(number);
  memcpy(lpTempFileName, result.c_str(), result.size() + 1);
  // The given number comes back whole although the name uses its low 16 bits: 0x12345 yields
  // 2345.TMP and returns 0x12345.
  return uUnique == 0 ? number : uUnique;
}

extern "C" HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES /*lpAttributes*/, DWORD flProtect,
                                            DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR /*lpName*/) {
  winplat::detail::NoSuspendRegion region;
  auto f = Find(hFile, Kind::kFile);
  if (!f) return nullptr;
  // Only the low byte is compared, so section flags in the higher bits are ignored.
  if ((flProtect & 0xFF) != PAGE_READONLY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int64_t size = FileSizeOf(f->fd);
  if (size < 0) {
    SetErrorFromErrno(errno);
    return nullptr;
  }
  uint64_t wanted = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  if (wanted == 0 && size == 0) {
    // As on Windows, an empty file cannot be mapped.
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  if (wanted > static_cast<uint64_t>(size)) {
    // A read-only mapping cannot make the file longer.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The mapping gets a descriptor of its own, so the file handle may be closed while the mapping
  // is still in use.
  int fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetErrorFromErrno(errno);
    return nullptr;
  }
  auto mapping = std::make_shared<KernelObject>();
  mapping->kind = Kind::kMapping;
  mapping->fd = fd;
  mapping->canRead = true;
  // Zero asks for the size of the file at this moment. The limit is then fixed: views stay within
  // it even if the file grows later.
  mapping->mappingSize = wanted == 0 ? static_cast<uint64_t>(size) : wanted;
  // Cleared before AddObject, so that its error survives when no handle is left.
  SetLastError(ERROR_SUCCESS);
  return AddObject(std::move(mapping));
}

extern "C" LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                       DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  winplat::detail::NoSuspendRegion region;
  auto m = Find(hFileMappingObject, Kind::kMapping);
  if (!m) return nullptr;
  constexpr DWORD kWriteAccess = 0x0002 /* FILE_MAP_WRITE */ | 0x000F0000 /* standard rights of ALL_ACCESS */;
  // Views are read-only, so a request that includes write access is refused outright and not
  // reduced to reading.
  if ((dwDesiredAccess & FILE_MAP_READ) == 0 || (dwDesiredAccess & kWriteAccess) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  // Windows places views at multiples of 64 KiB, which also satisfies mmap on systems with 4, 16
  // or 64 KiB pages.
  if (offset % 65536 != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // The first test keeps the subtraction from wrapping, and subtracting avoids the overflow that
  // offset plus count could have. With a mapping of 100000 and an offset of 65536, 34464 bytes may
  // be mapped and 34465 are refused.
  if (offset >= m->mappingSize || dwNumberOfBytesToMap > m->mappingSize - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint64_t length = dwNumberOfBytesToMap == 0 ? m->mappingSize - offset : dwNumberOfBytesToMap;
  if (length > SIZE_MAX) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t mapped = static_cast<size_t>(length);
  void* view = mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, m->fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetErrorFromErrno(errno);
    return nullptr;
  }
  ObjectTable& t = Objects();
  winplat::detail::RegionLock<std::mutex> guard(t.lock);
  // munmap needs the length, but UnmapViewOfFile receives only the address, so it is stored here.
  // The view itself outlives the mapping's descriptor.
  t.views[reinterpret_cast<uintptr_t>(view)] = mapped;
  return view;
}

// Accepts only the exact address MapViewOfFile returned; a pointer into the middle of a view gives
// ERROR_INVALID_ADDRESS.
extern "C" BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  winplat::detail::NoSuspendRegion region;
  size_t length;
  {
    ObjectTable& t = Objects();
    winplat::detail::RegionLock<std::mutex> guard(t.lock);
    auto it = t.views.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (it == t.views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // The entry goes before munmap. Once unmapped, the address may be given to a view on another
    // thread, and a late erase would remove that view's entry.
    t.views.erase(it);
  }
  munmap(const_cast<void*>(lpBaseAddress), length);
  return TRUE;
}
