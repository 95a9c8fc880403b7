// The safe write: a temporary file beside the target, renamed over it once
// written whole and flushed to disk (see winplat/safewrite.h).
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "file_internal.h"
#include "internal.h"
#include "winplat/hooks.h"
#include "winplat/safewrite.h"

namespace winplat::detail {

struct Replacement {
  std::string temporary;  // removed unless committed
  std::string target;     // the file replaced (symbolic links followed)
  mode_t mode = 0666;     // the target's, or a new file's under the umask
  bool existed = false;
  uid_t owner = 0;
  gid_t group = 0;
  int slot = -1;  // in the table the signal handler reads, -1: none
  bool held = false;  // target is in the set of targets being replaced
};

}  // namespace winplat::detail

using winplat::detail::KernelObject;
using winplat::detail::Replacement;

namespace {

// The temporary files of the replacements under way, in a table a signal
// handler may read: a slot is 2 while its name is complete.
constexpr int kSlots = 64;
struct Slot {
  std::atomic<int> state{0};
  char path[4096];
};
Slot gSlots[kSlots];

int ClaimSlot(const std::string& path) {
  if (path.size() >= sizeof gSlots[0].path) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (gSlots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
      gSlots[i].state.store(2);
      return i;
    }
  }
  return -1;  // more at once than the table holds: not removed on a signal
}

void ReleaseSlot(int slot) {
  if (slot >= 0) gSlots[slot].state.store(0);
}

// The targets being replaced in this process: a second writer of one is
// refused, as the sharing mode of the first would refuse it on Windows
// (its temporary file would otherwise replace the first one's whole file).
std::mutex gTargetLock;
std::set<std::string> gTargets;

bool HoldTarget(const std::string& target) {
  winplat::detail::RegionLock<std::mutex> hold(gTargetLock);
  return gTargets.insert(target).second;
}

void ReleaseTarget(const std::string& target) {
  winplat::detail::RegionLock<std::mutex> hold(gTargetLock);
  gTargets.erase(target);
}

constexpr char kNotRegular[] = "not a regular file: devices, FIFOs and sockets are not written";

HANDLE Refuse(DWORD code, const char* reason) {
  winplat::detail::SetErrorWithReason(code, reason);
  return INVALID_HANDLE_VALUE;
}

HANDLE RefuseErrno(int err) {
  if (err == ENOENT) return Refuse(ERROR_PATH_NOT_FOUND, strerrordesc_np(err));  // the folder is missing
  winplat::detail::SetErrorFromErrno(err);
  return INVALID_HANDLE_VALUE;
}

std::string FolderOf(const std::string& path) {
  std::string dir = winplat::detail::DirectoryOf(path);
  return dir.empty() ? "." : dir;
}

// The file a name stands for after its symbolic links; 0 or an errno.
int FollowLinks(std::string path, std::string* final) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      *final = path;  // a new file (or the name a dangling link gives)
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      *final = path;
      return 0;
    }
    char link[4096];
    ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n < 0) return errno;
    link[n] = 0;
    std::string dir = winplat::detail::DirectoryOf(path);
    path = link[0] == '/' || dir.empty() ? std::string(link) : dir + "/" + link;
  }
  return ELOOP;
}

// Read-only as Windows sees it: no write bit at all, whoever asks.
bool Writable(const std::string& path, const struct stat& st) {
  return (st.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

mode_t NewFileMode() {
  // The umask from /proc, which unlike umask() changes nothing for the
  // other threads.
  if (FILE* f = fopen("/proc/self/status", "re")) {
    char line[128];
    unsigned mask = 0;
    bool found = false;
    while (!found && fgets(line, sizeof line, f) != nullptr) found = sscanf(line, "Umask: %o", &mask) == 1;
    fclose(f);
    if (found) return 0666 & ~static_cast<mode_t>(mask);
  }
  return 0644;
}

// The temporary name beside the target: its own name with ".incomplete-"
// and six characters, the name cut so that the whole fits a folder entry.
std::string TemporaryPattern(const std::string& target) {
  constexpr size_t kSuffix = sizeof ".incomplete-XXXXXX" - 1;
  std::string dir = winplat::detail::DirectoryOf(target);
  std::string base = dir.empty() ? target : target.substr(dir.size() + (dir == "/" ? 0 : 1));
  if (base.size() + kSuffix > NAME_MAX) base.resize(NAME_MAX - kSuffix);
  return (dir.empty() ? std::string() : dir == "/" ? dir : dir + "/") + base + ".incomplete-XXXXXX";
}

HANDLE Begin(const std::string& given) {
  if (given.empty()) return Refuse(ERROR_PATH_NOT_FOUND, "no file name");
  std::string target;
  if (int err = FollowLinks(given, &target)) return RefuseErrno(err);
  struct stat st;
  const bool existed = lstat(target.c_str(), &st) == 0;
  if (!existed && errno != ENOENT) return RefuseErrno(errno);
  if (existed) {
    if (S_ISDIR(st.st_mode)) return Refuse(ERROR_ACCESS_DENIED, strerrordesc_np(EISDIR));
    if (!S_ISREG(st.st_mode)) return Refuse(ERROR_ACCESS_DENIED, kNotRegular);
    if (!Writable(target, st)) return Refuse(ERROR_ACCESS_DENIED, strerrordesc_np(EACCES));
  }
  const std::string folder = FolderOf(target);
  struct stat ds;
  if (stat(folder.c_str(), &ds) != 0) return RefuseErrno(errno);
  if (!S_ISDIR(ds.st_mode)) return RefuseErrno(ENOTDIR);
  if (!Writable(folder, ds)) return Refuse(ERROR_ACCESS_DENIED, strerrordesc_np(EACCES));

  if (!HoldTarget(target)) return Refuse(ERROR_SHARING_VIOLATION, "the file is being written by another writer");
  std::string temporary = TemporaryPattern(target);
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    ReleaseTarget(target);
    return RefuseErrno(err);
  }
  auto object = std::make_shared<KernelObject>();
  object->fd = fd;
  object->canRead = true;
  object->canWrite = true;
  object->replacement.reset(new Replacement());
  Replacement& r = *object->replacement;
  r.temporary = temporary;
  r.target = target;
  r.held = true;
  r.existed = existed;
  r.mode = existed ? st.st_mode & 07777 : NewFileMode();
  r.owner = existed ? st.st_uid : 0;
  r.group = existed ? st.st_gid : 0;
  r.slot = ClaimSlot(temporary);
  HANDLE h = winplat::detail::AddFileObject(std::move(object));
  if (h == nullptr) return INVALID_HANDLE_VALUE;  // the object removed the file
  SetLastError(ERROR_SUCCESS);
  return h;
}

// The steps of a commit after the last write; 0 or the errno of the first
// that failed (-1: the target stopped being a regular file, EACCES: it
// became read-only).
int Finish(KernelObject& f) {
  Replacement& r = *f.replacement;
  int err = f.writeError.load();
  if (err == 0 && fsync(f.fd) != 0) err = errno;
  if (err == 0 && fchmod(f.fd, r.mode) != 0) err = errno;
  // Root keeps the owner of the file it replaces; anyone else cannot.
  if (err == 0 && r.existed && geteuid() == 0 && fchown(f.fd, r.owner, r.group) != 0) err = errno;
  const int fd = f.fd;
  f.fd = -1;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return err;
  // The target may have changed since the begin: a device, FIFO or
  // read-only file that took its name is not replaced either.
  struct stat st;
  if (lstat(r.target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return -1;
    if (!Writable(r.target, st)) return EACCES;
  }
  if (rename(r.temporary.c_str(), r.target.c_str()) != 0) return errno;
  // The rename itself reaches the disk with the folder.
  int dir = open(FolderOf(r.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

}  // namespace

namespace winplat::detail {

void ReplacementDeleter::operator()(Replacement* r) const {
  if (!r->temporary.empty()) unlink(r->temporary.c_str());
  ReleaseSlot(r->slot);
  if (r->held) ReleaseTarget(r->target);
  delete r;
}

}  // namespace winplat::detail

extern "C" HANDLE WINAPI SafeWriteBegin(LPCSTR lpTargetName) {
  if (lpTargetName == nullptr) return Refuse(ERROR_INVALID_PARAMETER, "no file name");
  return Begin(winplat::ResolvePath(lpTargetName));
}

extern "C" HANDLE WINAPI SafeWriteBeginHostPath(const char* path) {
  if (path == nullptr) return Refuse(ERROR_INVALID_PARAMETER, "no file name");
  return Begin(path);
}

extern "C" DWORD WINAPI SafeWriteTempName(HANDLE hFile, LPSTR lpBuffer, DWORD nSize) {
  auto f = winplat::detail::FindFileObject(hFile, winplat::detail::Kind::kFile);
  if (!f || f->replacement == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::string name = winplat::Utf8ToAnsi(f->replacement->temporary);
  if (lpBuffer == nullptr || name.size() >= nSize) return static_cast<DWORD>(name.size() + 1);
  std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
  return static_cast<DWORD>(name.size());
}

extern "C" BOOL WINAPI SafeWriteCommit(HANDLE hFile) {
  auto f = winplat::detail::TakeFileObject(hFile, true);
  if (!f) return FALSE;
  const int err = Finish(*f);
  if (err == -1) {
    winplat::detail::SetErrorWithReason(ERROR_ACCESS_DENIED, kNotRegular);
    return FALSE;  // the object removes the temporary file
  }
  if (err != 0) {
    winplat::detail::SetErrorFromErrno(err);
    return FALSE;
  }
  f->replacement->temporary.clear();  // it is the target now
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

extern "C" void WINAPI SafeWriteAbandon(HANDLE hFile) {
  if (hFile == nullptr || hFile == INVALID_HANDLE_VALUE) return;
  const DWORD kept = GetLastError();  // an abandon after a failure keeps its error
  winplat::detail::TakeFileObject(hFile, true);
  SetLastError(kept);
}

extern "C" const char* WINAPI SafeWriteReason(void) { return winplat::detail::LastErrorReason(); }

extern "C" void WINAPI SafeWriteRemoveUnfinished(void) {
  for (Slot& s : gSlots) {
    if (s.state.load() == 2) unlink(s.path);
  }
}

namespace {

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU, SIGXFSZ};

void RemoveAndEnd(int sig) {
  SafeWriteRemoveUnfinished();
  // The handler was reset on entry: the signal now ends the process as it
  // would have.
  raise(sig);
}

}  // namespace

extern "C" void WINAPI SafeWriteCleanOnSignals(void) {
  for (int sig : kEndingSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction action = {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}
