// The kernel driver: registered, started and opened through the service
// control manager, then addressed with device requests. Also the pool
// blocks and the mini-OS boot mark.
#include <cstdlib>
#include <cstring>
#include <string>

#include "osal.h"

namespace rts {

// Brings up a kernel driver, passes requests to it, and hands out pool blocks that are tracked by
// handles. fServiQbxDevInit tries the least work first: open the device, else start the registered
// service, else register it and start it. Once the device is open, requests run through
// fServiQbxDevExec, which refuses them until gDeviceInitialised is set. The pool functions do not
// use the driver: they take heap memory and keep its address in a handle-manager record of class
// 1, type 4. Failures are recorded through OsalSetError, mostly with a number for the step, and
// reported as 0.
bool gMiniOsBooted = false;

namespace {

const char kDriverName[] = "QbxDev";
HANDLE gDevice = INVALID_HANDLE_VALUE;
bool gDeviceInitialised = false;

// Records live in handle-manager slots after a 4-byte in-use word, so they
// are 4-byte aligned.
#pragma pack(push, 4)
struct TPoolBlock {
  void* address;
  uint64_t zero;
  uint64_t size;
  uint64_t spare;
};
// The record length fixes the slot size of its table: 32 bytes and the in-use word make 36.
static_assert(sizeof(TPoolBlock) == 32);
#pragma pack(pop)

// The most a pool block may take: the machine's physical memory, which a
// block that never pages out must fit in. Larger sizes are refused before
// any allocation is tried.
uint64_t PoolLimit() {
  MEMORYSTATUSEX m{};
  // GlobalMemoryStatusEx fails unless the structure's size is filled in first.
  m.dwLength = sizeof m;
  uint64_t limit = GlobalMemoryStatusEx(&m) ? m.ullTotalPhys : 0;
  // If the query fails the limit is 0 and any size above 0 is refused. The cap at SIZE_MAX lets
  // the caller narrow the size to size_t without loss.
  return limit < SIZE_MAX ? limit : SIZE_MAX;
}

bool OpenQbxDev() {
  gDevice = CreateFileA("\\\\.\\Dev_QbxDev", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (gDevice == INVALID_HANDLE_VALUE) {
    OsalSetError("fOpenQbxDev", 69);
    return false;
  }
  return true;
}

// The driver file: the directory (a "\" added when missing) or the host
// program's folder, and "QbxDev.sys".
bool DriverPath(const char* directory, std::string* path) {
  if (directory && *directory) {
    *path = directory;
    if (path->back() != '\\' && path->back() != '/') *path += '\\';
  } else {
    char program[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    // A path that does not fit is cut off and returns the buffer size, so n equal to the size
    // means failure too.
    if (n == 0 || n >= sizeof program) {
      OsalSetError("fLoadQbxDev", 51);
      return false;
    }
    *path = program;
    size_t slash = path->find_last_of("\\/");
    *path = slash == std::string::npos ? std::string() : path->substr(0, slash + 1);
  }
  *path += std::string(kDriverName) + ".sys";
  return true;
}

int32_t fLoadQbxDev(const char* directory) {
  std::string path;
  if (!DriverPath(directory, &path)) return 0;
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (scm == nullptr) {
    OsalSetError("fLoadQbxDev", 35);
    return 0;
  }
  SC_HANDLE svc = CreateServiceA(scm, kDriverName, kDriverName, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                 SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
  // Only the registration matters here; fStartDriver opens the service again with the right it
  // needs.
  if (svc) CloseServiceHandle(svc);
  CloseServiceHandle(scm);
  return svc != nullptr ? 1 : 0;
}

// The service opened with a right; null with error 64 (or 35).
SC_HANDLE OpenDriverService(const char* name, DWORD access, SC_HANDLE* scm) {
  *scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (*scm == nullptr) {
    OsalSetError("OpenDriverService", 35);
    return nullptr;
  }
  SC_HANDLE svc = OpenServiceA(*scm, name, access);
  if (svc == nullptr) {
    OsalSetError("OpenDriverService", 64);
    // On failure the manager handle is closed here, so callers close both handles only when they
    // got a service.
    CloseServiceHandle(*scm);
  }
  return svc;
}

int32_t fStartDriver(const char* name) {
  SC_HANDLE scm = nullptr;
  SC_HANDLE svc = OpenDriverService(name, SERVICE_START, &scm);
  if (svc == nullptr) return 0;
  // StartServiceA also fails for a service that is already running, so 0 does not prove that the
  // driver is down.
  BOOL ok = StartServiceA(svc, 0, nullptr);
  if (!ok) OsalSetError("fStartDriver", 65);
  CloseServiceHandle(svc);
  CloseServiceHandle(scm);
  return ok ? 1 : 0;
}

int32_t SimpleRequest(uint32_t code, uint64_t arg1, uint64_t arg3, void* out, uint32_t outSize) {
  // Fields not set here stay zero. The output address travels in the request as an integer, and
  // its size must be exactly what the driver returns.
  TDevRequest q{};
  q.code = code;
  q.arg1 = arg1;
  q.arg3 = arg3;
  q.output = reinterpret_cast<uintptr_t>(out);
  q.outputSize = outSize;
  return fServiQbxDevExec(&q);
}

// Called by fHandleAction for each pool handle; a 0 from it ends that walk.
int32_t FreePoolHandle(uint64_t h) { return fQbxOSALFreeNonPagedPool(h); }

}  // namespace

int32_t fServiQbxDevExec(TDevRequest* request) {
  if (!gDeviceInitialised) {
    OsalSetError("fServiQbxDevExec", 68);
    return 0;
  }
  DWORD returned = 0;
  if (DeviceIoControl(gDevice, kQbxIoctl, request, sizeof *request, reinterpret_cast<void*>(request->output),
                      request->outputSize, &returned, nullptr)) {
    // A short answer counts as failure, so a caller never takes a partly filled output for a full
    // one. Requests without output must return 0 bytes.
    if (returned == request->outputSize) return 1;
    OsalSetError("fServiQbxDevExec", 72);
    return 0;
  }
  OsalClearError("fServiQbxDevExec");
  uint32_t driverError = 0;
  // The caller's request is reused to ask the driver for its error number with code 5. After a
  // failure its code and output fields are overwritten, so it must be filled in again before
  // another try.
  request->code = 5;
  request->output = reinterpret_cast<uintptr_t>(&driverError);
  request->outputSize = 4;
  if (!DeviceIoControl(gDevice, kQbxIoctl, request, sizeof *request, &driverError, 4, &returned, nullptr)) {
    OsalSetError("fServiQbxDevExec", 67);
  } else if (returned != 4) {
    OsalSetError("fServiQbxDevExec", 72);
  } else {
    OsalSetError("fServiQbxDevExec", driverError);
  }
  return 0;
}

int32_t fServiQbxDevInit(const char* directory) {
  if (gDeviceInitialised) {
    OsalSetError("fServiQbxDevInit", 71);
    return 0;
  }
  // A device that opens means the driver is already running, and nothing is registered or started.
  HANDLE probe =
      CreateFileA("\\\\.\\Dev_QbxDev", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    gDevice = probe;
  } else {
    OsalClearError("fServiQbxDevInit");
    if (!fStartDriver(kDriverName)) {
      OsalClearError("fServiQbxDevInit");
      if (!fLoadQbxDev(directory)) {
        OsalClearError("fServiQbxDevInit");
        // Registering fails when a service of this name exists already, so the old entry is
        // removed and registering is tried once more.
        fRemoveDriver(kDriverName);
        OsalClearError("fServiQbxDevInit");
        if (!fLoadQbxDev(directory)) return 0;
      }
      if (!fStartDriver(kDriverName)) {
        // From here a failure removes the registration, so that a driver that cannot be started or
        // opened is not left to start with the system.
        fRemoveDriver(kDriverName);
        return 0;
      }
    }
    if (!OpenQbxDev()) {
      fRemoveDriver(kDriverName);
      return 0;
    }
  }
  // Set before the first request, since fServiQbxDevExec would refuse it otherwise. A request that
  // fails below leaves the flag set, and another call then ends with 71.
  gDeviceInitialised = true;
  uint32_t out = 0;
  if (!SimpleRequest(31, 0, 0, &out, 4)) {
    OsalClearError("fServiQbxDevInit");
    // When 31 is refused, 32 is sent, which is also the last request of CloseQbxDev, and 31 gets
    // one more try. The result of 32 is not checked; the second 31 decides.
    SimpleRequest(32, 0, 0, nullptr, 0);
    if (!SimpleRequest(31, 0, 0, &out, 4)) return 0;
  }
  if (!SimpleRequest(4, kOwnInterfaceVersion, 0, &out, 4)) return 0;
  // The address of gSysInfo goes in as an argument, not as the output, so the expected byte count
  // is 0.
  if (!SimpleRequest(8, 0, reinterpret_cast<uintptr_t>(&gSysInfo), nullptr, 0)) return 0;
  return 1;
}

void CloseQbxDev() {
  if (!gDeviceInitialised) return;
  // Must come before CloseHandle, as the request needs the open device.
  bool ok = SimpleRequest(32, 0, 0, nullptr, 0) != 0;
  if (CloseHandle(gDevice) && ok) {
    gDeviceInitialised = false;
    gDevice = INVALID_HANDLE_VALUE;
  }
}

int32_t fStopDriver(const char* name) {
  SC_HANDLE scm = nullptr;
  SC_HANDLE svc = OpenDriverService(name, SERVICE_STOP, &scm);
  if (svc == nullptr) return 0;
  SERVICE_STATUS status;
  // The call needs a status structure, but the state in it is not read: 1 means the stop was
  // accepted, not that the driver has ended.
  BOOL ok = ControlService(svc, SERVICE_CONTROL_STOP, &status);
  if (!ok) OsalSetError("fStopDriver", 66);
  CloseServiceHandle(svc);
  CloseServiceHandle(scm);
  return ok ? 1 : 0;
}

int32_t fRemoveDriver(const char* name) {
  SC_HANDLE scm = nullptr;
  SC_HANDLE svc = OpenDriverService(name, SERVICE_ALL_ACCESS, &scm);
  if (svc == nullptr) return 0;
  BOOL ok = DeleteService(svc);
  if (!ok) OsalSetError("fRemoveDriver", 63);
  // Windows only marks the service for deletion and drops it once its handles are closed, so ours
  // must go before the wait below.
  CloseServiceHandle(svc);
  CloseServiceHandle(scm);
  if (!ok) return 0;
  // Bounded: a service that stays (still running) does not hang the host.
  DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
  // 0x200, 512 ms.
  while (GetTickCount() - start < 5000) {
    int32_t exists = 1;
    if (!fQueryDriver(name, &exists)) return 0;
    if (!exists) return 1;
    Sleep(1);
  }
  return 0;
}

int32_t fQueryDriver(const char* name, int32_t* exists) {
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (scm == nullptr) {
    OsalSetError("fQueryDriver", 35);
    return 0;
  }
  SC_HANDLE svc = OpenServiceA(scm, name, SERVICE_QUERY_STATUS);
  // The answer goes to exists; the return value says only whether the service manager could be
  // reached.
  if (exists) *exists = svc != nullptr;
  if (svc) CloseServiceHandle(svc);
  CloseServiceHandle(scm);
  return 1;
}

int32_t fOSMiniOSAppBoot() {
  // A second boot without a shutdown between is refused; a shutdown without a boot succeeds.
  if (gMiniOsBooted) {
    OsalSetError("fOSMiniOSAppBoot", 180);
    return 0;
  }
  gMiniOsBooted = true;
  return 1;
}

int32_t fOSMiniOSAppShutdown() {
  gMiniOsBooted = false;
  return 1;
}

}  // namespace rts

using namespace rts;

extern "C" uint64_t hQbxOSALAllocateNonPagedPool(void** block, uint64_t size) {
  if (LayerDown()) return 0;
  Call call("hQbxOSALAllocateNonPagedPool");
  if (block == nullptr) {
    OsalSetError("hQbxOSALAllocateNonPagedPool", 159);
    return call.Done<uint64_t>(640, false, 0);
  }
  // Size 0 still takes one byte, so that a null pointer can only mean failure. The block starts
  // zeroed.
  void* p = size <= PoolLimit() ? std::calloc(1, size ? static_cast<size_t>(size) : 1) : nullptr;
  if (p == nullptr) {
    OsalSetError("hQbxOSALAllocateNonPagedPool", 10);
    return call.Done<uint64_t>(641, false, 0);
  }
  TPoolBlock record{p, 0, size, 0};
  uint64_t h = hOpenHandle(1, 4, &record, sizeof record);
  if (h == 0) {
    // Without a handle nobody could free the block later, and the caller's pointer has not been
    // set yet.
    std::free(p);
    return call.Done<uint64_t>(642, false, 0);
  }
  *block = p;
  return call.Done(643, true, h);
}

extern "C" int32_t fQbxOSALFreeNonPagedPool(uint64_t handle) {
  if (LayerDown()) return 0;
  Call call("fQbxOSALFreeNonPagedPool");
  // Class and type are checked with the handle, so one from another table is refused before its
  // record could be read as a pool block.
  auto* r = static_cast<TPoolBlock*>(pGetHandleData(1, 4, handle));
  if (r == nullptr) return call.Done(650, false, 0);
  std::free(r->address);
  fCloseHandle(handle);
  return call.Done(651, true, 1);
}

extern "C" int32_t OSLockNonPagedPoolEnd(uint32_t) {
  if (LayerDown()) return 0;
  Call call("OSLockNonPagedPoolEnd");
  // Frees every block still open. Closing a handle during the walk is allowed because it only
  // clears the slot's in-use word and the table's counts; no slot moves.
  fHandleAction(1, 4, FreePoolHandle, nullptr);
  return call.Done(660, true, 1);
}
