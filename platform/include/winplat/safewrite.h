// The one way to write a file a user named: the new contents go into a
// temporary file in the target's folder, every write and the flush to disk
// are checked, and only a whole file is renamed over the target, which
// keeps its mode. A failure at any step leaves the old target as it was
// and removes the temporary file.
//
// The target: a symbolic link is followed to the file it names (a dangling
// link to the name it gives) and that file is replaced; a folder, a
// device, a FIFO or a socket is refused (nothing is written through to
// it); a read-only file and a folder without write permission are refused
// with ERROR_ACCESS_DENIED ("Permission denied"), also for a process
// that could write them anyway (root), as Windows refuses a read-only
// file. The temporary file is "NAME.incomplete-XXXXXX" beside the file it
// replaces; one left behind by a killed process is safe to delete.
//
// Files that must grow in place (recordings, journals) do not go through
// here: they check every WriteFile and report its failure.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Begins the replacement of the file lpTargetName names (a Windows path in
// the ANSI code page): a handle for WriteFile, SetFilePointer and
// ReadFile on the new temporary file. INVALID_HANDLE_VALUE with the last
// error set (SafeWriteReason gives the words) when the target cannot be
// replaced. CloseHandle of the handle abandons the replacement.
WINPLAT_API HANDLE WINAPI SafeWriteBegin(LPCSTR lpTargetName);
// The same for a host path (UTF-8, taken as it stands: no drive letters,
// no matching without regard to case), for the host's own outputs.
WINPLAT_API HANDLE WINAPI SafeWriteBeginHostPath(const char* path);
// The temporary file's name, for writers that open it by name (_fsopen,
// StgCreateDocfile), which close what they opened before the commit. The
// length copied without the terminating zero; when the buffer is too
// small, the size it needs (with the zero) and nothing copied.
WINPLAT_API DWORD WINAPI SafeWriteTempName(HANDLE hFile, LPSTR lpBuffer, DWORD nSize);
// Ends the replacement: fails when a write through the handle failed,
// else flushes the temporary file to disk, gives it the target's mode and
// renames it over the target. The handle is closed either way. FALSE with
// the last error set: the target is as it was, the temporary file gone.
WINPLAT_API BOOL WINAPI SafeWriteCommit(HANDLE hFile);
// Abandons the replacement: closes the handle and removes the temporary
// file. A null or invalid handle is ignored.
WINPLAT_API void WINAPI SafeWriteAbandon(HANDLE hFile);
// The words for the thread's last error when a file call set it ("No
// space left on device", "Permission denied", "not a regular file: ..."),
// else "error N".
WINPLAT_API const char* WINAPI SafeWriteReason(void);
// Removes the temporary files of every replacement not yet committed or
// abandoned. Safe to call from a signal handler.
WINPLAT_API void WINAPI SafeWriteRemoveUnfinished(void);
// Makes the signals that end a process by default (hang-up, interrupt,
// quit, termination, broken pipe, CPU and file-size limits) remove the
// unfinished temporary files first and then end it as before. A signal
// with a handler of its own or ignored is left as it is.
WINPLAT_API void WINAPI SafeWriteCleanOnSignals(void);

#ifdef __cplusplus
}

#include <streambuf>
#include <string>

// How a SafeWriteFile takes its target's name.
enum class SafeWritePath { kWindows, kHost };

// A replacement held by a scope: abandoned unless committed.
class SafeWriteFile {
 public:
  explicit SafeWriteFile(const std::string& target, SafeWritePath kind = SafeWritePath::kWindows)
      : h_(kind == SafeWritePath::kHost ? SafeWriteBeginHostPath(target.c_str()) : SafeWriteBegin(target.c_str())) {}
  ~SafeWriteFile() { SafeWriteAbandon(h_); }
  SafeWriteFile(const SafeWriteFile&) = delete;
  SafeWriteFile& operator=(const SafeWriteFile&) = delete;

  bool IsOpen() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Handle() const { return h_; }
  std::string TempName() const {
    char name[MAX_PATH * 4];
    DWORD n = SafeWriteTempName(h_, name, sizeof name);
    return n < sizeof name ? std::string(name, n) : std::string();
  }
  // Every byte, or FALSE with the last error set.
  BOOL Write(const void* data, DWORD size) {
    DWORD done = 0;
    return WriteFile(h_, data, size, &done, nullptr) && done == size;
  }
  BOOL Commit() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return SafeWriteCommit(h);
  }

 private:
  HANDLE h_;
};

// A stream buffer over a safe-write handle, for writers that use
// std::ostream: a failed write sets the stream's badbit, and the commit
// then reports the write's error.
class SafeWriteStreamBuf : public std::streambuf {
 public:
  explicit SafeWriteStreamBuf(HANDLE h) : h_(h) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~SafeWriteStreamBuf() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    const DWORD size = static_cast<DWORD>(pptr() - pbase());
    DWORD done = 0;
    const bool ok = size == 0 || (WriteFile(h_, pbase(), size, &done, nullptr) && done == size);
    setp(buffer_, buffer_ + sizeof buffer_);
    return ok ? 0 : -1;
  }

 private:
  HANDLE h_;
  char buffer_[65536];
};
#endif
