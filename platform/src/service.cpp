// The service control manager over the kernel-driver images the host
// registered, and the devices of running drivers.
#include <map>
#include <mutex>
#include <unordered_map>

#include "internal.h"
#include "winplat/kernelhooks.h"

namespace {

// Folds ASCII letters only, so "MyDrv.SYS" becomes "mydrv.sys" and other bytes pass unchanged. The
// keys of both images and services go through here, and a lookup that skipped it would miss names
// given in another case.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// One installed service, kept in the manager's map under its lower-case name while name keeps the
// spelling it was created with.
struct Service {
  std::string name;
  std::string binary;
  DWORD type = SERVICE_KERNEL_DRIVER;
  // Set when a running service is deleted. The entry then stays until ControlService stops the
  // driver and erases it.
  bool markedForDelete = false;
  // Set exactly while the service counts as running; there is no separate state field. The shared
  // pointer also keeps the driver alive if its image is unregistered meanwhile.
  std::shared_ptr<winplat::KernelDriver> running;
};

// What an SC_HANDLE stands for. It holds the service's key and not a pointer, so a handle that
// outlives its service fails the lookup in ServiceOf instead of reaching freed memory.
struct ScHandle {
  bool manager = false;
  DWORD access = 0;
  std::string service;  // lower-case name
};

// The state behind the service functions, all three maps guarded by one lock. Find, NewHandle and
// ServiceOf do not take it themselves: their callers must hold it for as long as they use the
// pointers returned. Drivers' Start, Stop and OpenDevice run under it, and being recursive it lets
// them call back into these functions on the same thread.
struct Manager {
  std::recursive_mutex lock;
  std::map<std::string, std::shared_ptr<winplat::KernelDriver>> images;  // lower-case file name
  std::map<std::string, Service> services;                                // lower-case name
  std::unordered_map<uintptr_t, ScHandle> handles;
};
// Made on first use and never destroyed, so calls that come during the destruction of static
// objects still find it.
Manager& M() {
  static auto* m = new Manager();
  return *m;
}

// Gives a driver's device a place in the common handle table, so that DeviceIoControl can find it
// by type. It shares ownership of the device, which therefore outlives a stop of its service while
// the handle is open.
struct DeviceObject : winplat::detail::KernelObjectBase {
  std::shared_ptr<winplat::KernelDevice> device;
};

// The pointer stays good while other handles are added, since an unordered_map does not move its
// elements, but not once this handle is closed.
ScHandle* Find(SC_HANDLE h) {
  auto it = M().handles.find(reinterpret_cast<uintptr_t>(h));
  if (it == M().handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &it->second;
}

// Values come from the allocator shared with the other handles, 0 meaning that none was left.
// CloseServiceHandle gives the value back.
SC_HANDLE NewHandle(ScHandle h) {
  uintptr_t v = winplat::detail::NewHandleValue();
  if (v == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  M().handles[v] = std::move(h);
  return reinterpret_cast<SC_HANDLE>(v);
}

// The service of a service handle that grants the access; null with the
// error otherwise.
Service* ServiceOf(SC_HANDLE h, DWORD need) {
  ScHandle* sh = Find(h);
  if (sh == nullptr || sh->manager) {
    if (sh) SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // All the needed rights must have been asked for when the handle was opened. A need of 0 passes
  // with any service handle.
  if ((sh->access & need) != need) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto it = M().services.find(sh->service);
  if (it == M().services.end()) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  return &it->second;
}

// Takes either separator: "C:\drv\foo.sys" and "drv/foo.sys" both give "foo.sys", and a bare name
// is returned whole.
std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only type and state are reported, the other fields are zero. A null status is accepted because
// ControlService passes on its caller's pointer unchecked.
void Fill(LPSERVICE_STATUS status, const Service& s) {
  if (status == nullptr) return;
  *status = SERVICE_STATUS{};
  status->dwServiceType = s.type;
  status->dwCurrentState = s.running ? SERVICE_RUNNING : SERVICE_STOPPED;
}

}  // namespace

namespace winplat {

// A null driver takes the registration away. A service already running holds its own reference and
// goes on; only its next start fails to find the image.
void RegisterKernelDriverImage(const std::string& fileName, std::shared_ptr<KernelDriver> driver) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  if (driver) {
    M().images[Lower(fileName)] = std::move(driver);
  } else {
    M().images.erase(Lower(fileName));
  }
}

// Drivers are stopped before their services are dropped. Images stay registered and handles stay
// in the table, but a service handle left open now gets ERROR_SERVICE_DOES_NOT_EXIST.
void ResetServices() {
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  for (auto& [name, s] : M().services) {
    if (s.running) s.running->Stop();
  }
  M().services.clear();
}

std::map<std::string, std::string> ServiceBinaries() {
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  std::map<std::string, std::string> out;
  // Keyed by the name as it was created, not by the lower-case key.
  for (const auto& [key, s] : M().services) out[s.name] = s.binary;
  return out;
}

namespace detail {

HANDLE OpenDeviceFile(const std::string& name, DWORD access) {
  std::shared_ptr<KernelDevice> device;
  {
    winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
    for (auto& [key, s] : M().services) {
      // Asks the running drivers in the order of their lower-case names; the first that returns a
      // device wins. Stopped services are skipped.
      if (s.running && (device = s.running->OpenDevice(name, access))) break;
    }
  }
  if (!device) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto object = std::make_shared<DeviceObject>();
  object->device = std::move(device);
  HANDLE h = AddKernelObject(object);
  return h ? h : INVALID_HANDLE_VALUE;
}

}  // namespace detail
}  // namespace winplat

extern "C" SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR, DWORD dwDesiredAccess) {
  if (lpMachineName != nullptr && lpMachineName[0] != 0) {
    SetLastError(ERROR_ACCESS_DENIED);  // no other machines here
    return nullptr;
  }
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  // Whatever access is asked for is recorded as granted; the check comes when the handle is used.
  return NewHandle(ScHandle{true, dwDesiredAccess, {}});
}

extern "C" SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR, DWORD dwDesiredAccess,
                                           DWORD dwServiceType, DWORD, DWORD, LPCSTR lpBinaryPathName, LPCSTR, LPDWORD,
                                           LPCSTR, LPCSTR, LPCSTR) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  ScHandle* m = Find(hSCManager);
  if (m == nullptr) return nullptr;
  if (!m->manager || (m->access & SC_MANAGER_CREATE_SERVICE) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (lpServiceName == nullptr || lpServiceName[0] == 0 || lpBinaryPathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string key = Lower(lpServiceName);
  auto it = M().services.find(key);
  if (it != M().services.end()) {
    // A deleted service that still runs keeps its name taken until it is stopped, and the error
    // tells the two cases apart.
    SetLastError(it->second.markedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
    return nullptr;
  }
  Service s;
  s.name = lpServiceName;
  s.binary = lpBinaryPathName;
  s.type = dwServiceType;
  M().services[key] = s;
  return NewHandle(ScHandle{false, dwDesiredAccess, key});
}

extern "C" SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  ScHandle* m = Find(hSCManager);
  if (m == nullptr) return nullptr;
  if (!m->manager || lpServiceName == nullptr) {
    SetLastError(m->manager ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::string key = Lower(lpServiceName);
  if (M().services.count(key) == 0) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  // A service marked for deletion can still be opened, which is needed to stop it and so complete
  // the deletion.
  return NewHandle(ScHandle{false, dwDesiredAccess, key});
}

extern "C" BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD, LPCSTR*) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  Service* s = ServiceOf(hService, SERVICE_START);
  if (s == nullptr) return FALSE;
  if (s->markedForDelete) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return FALSE;
  }
  if (s->running) {
    SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
    return FALSE;
  }
  // The image is looked up at each start and by file name alone: the folder in the binary path
  // plays no part, and an image registered after CreateServiceA is found too.
  auto image = M().images.find(Lower(FileNameOf(s->binary)));
  if (image == M().images.end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!image->second->Start()) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  // Set only after Start succeeded, so a failed start leaves the service stopped and free to be
  // tried again.
  s->running = image->second;
  return TRUE;
}

extern "C" BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  // Other controls ask for no right, so on a valid service handle they fail as a bad parameter and
  // not as access denied.
  Service* s = ServiceOf(hService, dwControl == SERVICE_CONTROL_STOP ? SERVICE_STOP : 0);
  if (s == nullptr) return FALSE;
  if (dwControl != SERVICE_CONTROL_STOP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!s->running) {
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  s->running->Stop();
  s->running = nullptr;
  // The status is filled before the erase below, which would leave s dangling; it reads running,
  // already cleared, and so reports SERVICE_STOPPED.
  Fill(lpServiceStatus, *s);
  if (s->markedForDelete) M().services.erase(Lower(s->name));
  return TRUE;
}

extern "C" BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  Service* s = ServiceOf(hService, SERVICE_QUERY_STATUS);
  if (s == nullptr) return FALSE;
  if (lpServiceStatus == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Fill(lpServiceStatus, *s);
  return TRUE;
}

extern "C" BOOL WINAPI DeleteService(SC_HANDLE hService) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  Service* s = ServiceOf(hService, DELETE);
  if (s == nullptr) return FALSE;
  if (s->markedForDelete) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return FALSE;
  }
  // A running driver cannot be dropped without a stop, so its entry is only marked; a stopped one
  // goes at once, and s must not be used after that.
  if (s->running) {
    s->markedForDelete = true;
  } else {
    M().services.erase(Lower(s->name));
  }
  return TRUE;
}

// Serves manager and service handles alike. Closing one neither stops nor deletes the service.
extern "C" BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(M().lock);
  uintptr_t v = reinterpret_cast<uintptr_t>(hSCObject);
  if (M().handles.erase(v) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  winplat::detail::ReleaseHandleValue(v);
  return TRUE;
}

// Runs without the manager's lock, so a long request in a driver does not hold up the service
// functions.
extern "C" BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                                       LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned, LPVOID) {
  auto d = winplat::detail::FindObject<DeviceObject>(hDevice);
  if (!d) return FALSE;
  DWORD returned = 0;
  DWORD rc = d->device->IoControl(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, &returned);
  // The count is passed on before the result is looked at, so a failing request can still report
  // the bytes it returned.
  if (lpBytesReturned) *lpBytesReturned = returned;
  if (rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return FALSE;
  }
  return TRUE;
}
