// The host side of the kernel facilities (winplat/kernel.h): what the
// stand-in host, the simulated devices and the tests install. Plug-in code
// never includes this header.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace winplat {

// The file that holds the stored registry hives. Default: "registry" in the
// folder ".vorlan" of the user's profile folder ($HOME). Changing it forgets
// what was loaded; the next registry call reads the new file.
WINPLAT_API void SetRegistryFile(const std::string& path);
WINPLAT_API std::string RegistryFile();

// Fixes the processor count and the process affinity mask that
// GetSystemInfo and GetProcessAffinityMask report (count 0: the machine's
// own again). The mask becomes the lowest count bits.
WINPLAT_API void SetProcessorCount(DWORD count);

// Fixes what GetVersionExA reports (null: the machine's own again).
WINPLAT_API void SetVersionInfo(const OSVERSIONINFOA* info);

// Receives window messages of DispatchMessageA (a message with a window).
using MessageDispatcher = std::function<LRESULT(const MSG&)>;
WINPLAT_API void SetMessageDispatcher(MessageDispatcher dispatcher);

// ExitProcess goes through this handler when one is set (a test keeps its
// process); the handler must not return for a real exit.
using ExitProcessHandler = std::function<void(UINT)>;
WINPLAT_API void SetExitProcessHandler(ExitProcessHandler handler);

// A kernel device: answers device I/O control requests synchronously with
// a Windows error code (0 = success) and the byte count written to out.
class KernelDevice {
 public:
  virtual ~KernelDevice() = default;
  virtual DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) = 0;
};

// A kernel driver image: started by StartService, stopped by the stop
// control; while running it opens its devices by name ("Dev_X" of
// "\\.\Dev_X"; null = no such device).
class KernelDriver {
 public:
  virtual ~KernelDriver() = default;
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  virtual std::shared_ptr<KernelDevice> OpenDevice(const std::string& name, DWORD access) = 0;
};

// The image a service's binary path names, by file name without regard to
// case ("QbxDev.sys"). A null driver removes the registration.
WINPLAT_API void RegisterKernelDriverImage(const std::string& fileName, std::shared_ptr<KernelDriver> driver);
// Forgets every service (the stand-in's "reboot"); running drivers stop.
WINPLAT_API void ResetServices();
// The services known, by name, with their binary paths.
WINPLAT_API std::map<std::string, std::string> ServiceBinaries();

// The version block of a library file (KEY NUL VALUE NUL pairs of its
// ".winver" section, ended by an empty key).
WINPLAT_API bool ReadVersionBlock(const std::string& file, std::map<std::string, std::string>* entries,
                                  std::string* error);

}  // namespace winplat
