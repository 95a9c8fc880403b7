// Shared internals of the platform layer (not part of its API).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace winplat::detail {

// The Windows error code for an errno value of a failed call.
DWORD ErrorFromErrno(int err);
// SetLastError(ErrorFromErrno(err)), with the system's words for err.
void SetErrorFromErrno(int err);
// SetLastError(code) with the words that explain it.
void SetErrorWithReason(DWORD code, const char* reason);
// The words for the thread's last error: those given with it, else
// "error N".
const char* LastErrorReason();

// Handle values for kernel objects and movable memory blocks: addresses in
// a reserved, inaccessible region, so that no handle equals a pointer of the
// heap and a handle used as a pointer faults at once. A value is reused
// only after all others have been handed out.
uintptr_t NewHandleValue();
void ReleaseHandleValue(uintptr_t value);

// Path resolution from a Windows path already in UTF-8.
std::string ResolveUtf8(std::string_view windowsPath);

// UTF-16 text of a null-terminated wide string (null gives "").
std::u16string WideFromPointer(const WCHAR* text);

// Directory part of a host path ("" when it has none).
std::string DirectoryOf(const std::string& path);

// Path of the running program.
std::string ProgramPath();

// Kernel objects other than files (threads, events, devices): one table,
// closed by CloseHandle.
struct KernelObjectBase {
  virtual ~KernelObjectBase() = default;
};
HANDLE AddKernelObject(std::shared_ptr<KernelObjectBase> object);
std::shared_ptr<KernelObjectBase> FindKernelObject(HANDLE h);
template <class T>
std::shared_ptr<T> FindObject(HANDLE h) {
  auto object = std::dynamic_pointer_cast<T>(FindKernelObject(h));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}
// The processor count the host fixed (0: none) and the process affinity
// mask as reported (the fixed count's low bits, else the machine's).
DWORD FixedProcessorCount();
DWORD_PTR ProcessMask();

// A stretch of a platform call in which the calling thread holds the
// platform's own locks (the tables of kernel objects, files and handles, a
// thread's or an event's state, a message queue; RegionLock takes each of
// them inside one) or the allocator's (the calls on files and memory run
// whole inside one, as they allocate). A suspension that arrives inside it
// takes effect when the outermost stretch ends, as Windows suspends a thread
// on its way out of a system call: the suspending thread never waits for a
// lock its target holds, and a suspended thread holds none of them.
class NoSuspendRegion {
 public:
  NoSuspendRegion();
  ~NoSuspendRegion();
  NoSuspendRegion(const NoSuspendRegion&) = delete;
  NoSuspendRegion& operator=(const NoSuspendRegion&) = delete;
};

// A lock of the platform's own, held inside a NoSuspendRegion (entered
// before the lock is taken, left after it is given back).
template <class Mutex>
class RegionLock {
 public:
  explicit RegionLock(Mutex& m) : guard_(m) {}
  RegionLock(const RegionLock&) = delete;
  RegionLock& operator=(const RegionLock&) = delete;

 private:
  NoSuspendRegion region_;
  std::lock_guard<Mutex> guard_;
};

// CloseHandle of a handle that is no file: TRUE when it was one of these.
BOOL CloseKernelObject(HANDLE h);
// CreateFileA of "\\.\NAME": a device of a running kernel driver.
HANDLE OpenDeviceFile(const std::string& name, DWORD access);

}  // namespace winplat::detail

// Reported by the entry object of a module after its DllMain ran for
// DLL_PROCESS_ATTACH, so that LoadLibrary can refuse a module whose
// initialisation failed.
extern "C" WINPLAT_API void WinplatDllAttachResult(HINSTANCE module, BOOL result);
