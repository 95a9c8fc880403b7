// hostsim timer <rtservices.so> [--type 3|4] [--rate HZ] [--seconds S]
//   Brings the runtime-services layer up without its kernel driver, prints
//   the system-information texts, runs a timer of the type (4, the thread
//   timer, by default; 3 the debug timer; both need no driver) at the rate
//   for the seconds, prints the rate the service accepted and the one
//   measured, counts the ticks, and takes the timer and the layer down
//   again. Exit code 0 when ticks arrived and every call succeeded, 2 when
//   the service refused (with its reason) or no tick came, 3 when the
//   library does not load.
#include "cli.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <vector>

#include <winplat/hooks.h>
#include <thread>

namespace {

// What fQbxOSALInit takes: the interface version, whether to use the kernel
// driver, probe only, unused, the driver folder (null: the host's folder)
// and a reserved 0. The folder is kept as a 64-bit field so the layout is
// the library's also when the host is built for 32 bits.
#pragma pack(push, 1)
struct InitParams {
  int32_t interfaceVersion;
  int32_t wantDriver;
  int32_t probeOnly;
  int32_t unused;
  uint64_t driverDirectory;
  uint64_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(InitParams) == 32);

typedef int32_t (*TimerIsr)(uint64_t due, uint64_t, uint64_t, uint64_t, uint32_t status);

// What the service's error numbers of a timer mean.
struct Reason {
  int64_t error;
  const char* text;
};
const Reason kReasons[] = {
    {30, "the runtime-services layer is not initialised"},
    {86, "timer type 1 is not available"},
    {97, "the thread timer needs at least two processors"},
    {100, "this timer type is not available"},
    {101, "the timer is in the wrong state for the call"},
    {104, "no tick routine given"},
    {1113, "the divider is used by another timer"},
};

std::string ReasonOf(int64_t error) {
  for (const Reason& r : kReasons) {
    if (r.error == error) return r.text;
  }
  return "the service gave no reason";
}
// The interface version the layer is brought up with.
constexpr int32_t kInterfaceVersion = 20060928;

std::atomic<long> gTicks{0};

int32_t CountTick(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  gTicks.fetch_add(1);
  return 0;
}

struct Layer {
  HMODULE lib = nullptr;
  int32_t (*init)(const InitParams*) = nullptr;
  int32_t (*deInit)() = nullptr;
  int64_t (*lastError)() = nullptr;
  int32_t (*lastAction)() = nullptr;
  int32_t (*infoString)(char*, uint32_t, int32_t) = nullptr;
  uint64_t (*allocate)(uint32_t, uint32_t, uint32_t, uint32_t) = nullptr;
  int32_t (*free)(uint64_t) = nullptr;
  int32_t (*timerInit)(uint64_t, double, TimerIsr) = nullptr;
  double (*initFrequency)(uint64_t) = nullptr;
  int32_t (*start)(uint64_t) = nullptr;
  int32_t (*stop)(uint64_t) = nullptr;

  template <class F>
  bool Bind(F* f, const char* name) {
    *f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
    if (*f == nullptr) std::cerr << "hostsim: the library has no " << name << "\n";
    return *f != nullptr;
  }
  bool BindAll() {
    return Bind(&init, "fQbxOSALInit") & Bind(&deInit, "fQbxOSALDeInit") &
           Bind(&lastError, "lQbxOSALGetLastError") & Bind(&lastAction, "lQbxOSALGetLastAction") &
           Bind(&infoString, "fQbxOSALGetSystemInfoString") & Bind(&allocate, "hServiTimerAllocate") &
           Bind(&free, "fServiTimerFree") & Bind(&timerInit, "fServiTimerInit") &
           Bind(&initFrequency, "dServiTimerGetInitFrequency") & Bind(&start, "fServiTimerStart") &
           Bind(&stop, "fServiTimerStop");
  }
  // Reports a failed call with the layer's last error and last action.
  bool Check(bool ok, const char* call) {
    if (!ok) {
      int64_t error = lastError();
      std::cout << "not done: " << call << " failed, last error " << error << ", last action " << lastAction() << "\n";
      std::cerr << "hostsim: " << call << " refused: " << ReasonOf(error) << " (error " << error << ")\n";
    }
    return ok;
  }
};

// The texts of the system-information buffer: each NUL-ended, an empty one
// ends the list.
void PrintTexts(const char* buffer, size_t size) {
  size_t pos = 0;
  while (pos < size && buffer[pos] != 0) {
    size_t length = strnlen(buffer + pos, size - pos);
    std::cout << "system: " << std::string(buffer + pos, length) << "\n";
    pos += length + 1;
  }
}

std::string Fixed(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

}  // namespace

namespace {

// The exports of the runtime services the host knows, by what they serve.
const struct {
  const char* group;
  std::vector<const char*> names;
} kExports[] = {
    {"layer", {"fQbxOSALInit", "fQbxOSALDeInit", "lQbxOSALGetLastError", "lQbxOSALGetLastAction",
               "fQbxOSALGetSystemInfoString", "fQbxOSALEnableResourceCheck", "fQbxOSALDisableResourceCheck",
               "ulErrorCodeGet"}},
    {"interrupts", {"hQbxOSALInstallISR", "fQbxOSALDeInstallISR", "fQbxOSALCallFunction"}},
    {"memory", {"hQbxOSALAllocateNonPagedPool", "fQbxOSALFreeNonPagedPool", "OSLockNonPagedPoolEnd"}},
    {"timers", {"hServiTimerAllocate", "fServiTimerFree", "dServiTimerGetFrequency", "fServiTimerInit",
                "fServiTimerDeInit", "fServiTimerStart", "fServiTimerStop", "dServiTimerGetLatencyTime",
                "pdwServiTimerGetPollingVariable", "dServiTimerGetInitFrequency",
                "fServiTimerMulticoreTimingPossible"}},
    {"online loop", {"fStartVorlanOnlineLoopWithTimer", "fStopVorlanOnlineLoopWithTimer"}},
};

}  // namespace

namespace cli {

bool PrintRuntimeServices(const std::string& path) {
  Layer l;
  l.lib = LoadLibraryW(winplat::Utf8ToUtf16(path).c_str());
  if (l.lib == nullptr) return false;
  if (GetProcAddress(l.lib, "fQbxOSALInit") == nullptr) {
    FreeLibrary(l.lib);
    return false;
  }
  std::cout << "runtime services " << path << "\n";
  for (const auto& e : kExports) {
    std::cout << "  " << e.group << ":";
    for (const char* name : e.names) {
      std::cout << " " << name << (GetProcAddress(l.lib, name) != nullptr ? "" : " (missing)");
    }
    std::cout << "\n";
  }
  std::map<std::string, std::string> entries;
  std::string error;
  if (hostsim::ReadVersionBlock(path, &entries, &error)) {
    for (const char* key : {"FileVersion", "ProductVersion", "FileDescription"}) {
      if (entries.count(key) != 0) std::cout << "  " << key << ": " << entries[key] << "\n";
    }
  } else {
    std::cout << "  no version block: " << error << "\n";
  }
  // The layer's own texts, among them its interface version beside the
  // one the host gave (the runtime text), while it is up.
  InitParams params{};
  params.interfaceVersion = kInterfaceVersion;
  if (l.BindAll() && l.init(&params) != 0) {
    char buffer[4096] = {};
    if (l.infoString(buffer, sizeof buffer, kInterfaceVersion) != 0) PrintTexts(buffer, sizeof buffer);
    l.deInit();
  } else if (l.lastError != nullptr) {
    std::cout << "  the layer did not come up: last error " << l.lastError() << "\n";
  }
  FreeLibrary(l.lib);
  return true;
}

int RunTimer(const Options& o) {
  const std::string& path = o.positional[1];
  Layer l;
  l.lib = LoadLibraryA(path.c_str());
  if (l.lib == nullptr) {
    std::cerr << "hostsim: cannot load " << path << "\n";
    return kHostError;
  }
  if (!l.BindAll()) {
    FreeLibrary(l.lib);
    return kHostError;
  }
  int code = kNotDone;
  InitParams params{};
  params.interfaceVersion = kInterfaceVersion;
  params.wantDriver = 0;
  if (l.Check(l.init(&params) != 0, "fQbxOSALInit")) {
    bool ok = true;
    char buffer[4096] = {};
    if (l.Check(l.infoString(buffer, sizeof buffer, kInterfaceVersion) != 0, "fQbxOSALGetSystemInfoString")) {
      PrintTexts(buffer, sizeof buffer);
    } else {
      ok = false;
    }
    // The type goes as it was asked for: the service refuses what it has not.
    const long long asked = o.timerType;
    uint32_t type = asked >= 0 && asked <= 0xFFFFFFFFLL ? static_cast<uint32_t>(asked) : 0;
    uint64_t timer = ok ? l.allocate(type, 0, 0, 0) : 0;
    if (ok && l.Check(timer != 0, "hServiTimerAllocate")) {
      if (l.Check(l.timerInit(timer, o.rate, CountTick) != 0, "fServiTimerInit")) {
        double rate = l.initFrequency(timer);
        gTicks = 0;
        auto t0 = std::chrono::steady_clock::now();
        if (l.Check(l.start(timer) != 0, "fServiTimerStart")) {
          // The planned time in steps, each drawn on a terminal.
          cli::ElapsedLine line("timer", o.seconds);
          const auto end = t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(o.seconds));
          while (std::chrono::steady_clock::now() < end) {
            const auto step = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            std::this_thread::sleep_until(std::min(end, step));
            line.Update(std::to_string(gTicks.load()) + " ticks");
          }
          ok = l.Check(l.stop(timer) != 0, "fServiTimerStop") && ok;
        } else {
          ok = false;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        long ticks = gTicks.load();
        std::cout << "timer: type " << type << (type == 4 ? " (thread timer)" : " (debug timer)") << "\n";
        std::cout << "rate: requested " << Number(o.rate) << " Hz, timer " << Number(rate) << " Hz, measured "
                  << Fixed(seconds > 0 ? ticks / seconds : 0) << " Hz\n";
        std::cout << "ticks: " << ticks << " in " << Number(o.seconds) << " s\n";
        if (ticks == 0) {
          std::cout << "not done: no tick in " << Number(o.seconds) << " s";
          if (rate > 0) std::cout << ": at " << Number(rate) << " Hz the first tick is due after " << Number(1 / rate) << " s";
          std::cout << "\n";
          ok = false;
        }
      } else {
        ok = false;
      }
      ok = l.Check(l.free(timer) != 0, "fServiTimerFree") && ok;
    } else {
      ok = false;
    }
    ok = l.Check(l.deInit() != 0, "fQbxOSALDeInit") && ok;
    if (ok) code = kDone;
  }
  FreeLibrary(l.lib);
  return code;
}

}  // namespace cli
