// The library through its exports, bound by ordinal as the host binds it.
#include <gtest/gtest.h>
#include <devsim/qbxdev.h>
#include <windows.h>
#include <winplat/hooks.h>
#include <winplat/kernelhooks.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../rtservices.h"
#include "../osal.h"

namespace {

using Clock = std::chrono::steady_clock;

// The texts of a system-information buffer: NUL-ended, up to the empty one.
std::vector<std::string> Texts(const char* buffer, size_t size) {
  // Stops at the first empty text or at the end of the buffer: "a", "bc" and an empty text give
  // two entries. strnlen keeps an unterminated last text inside the buffer.
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < size && buffer[pos] != 0) {
    std::string t(buffer + pos, strnlen(buffer + pos, size - pos));
    pos += t.size() + 1;
    out.push_back(t);
  }
  return out;
}

// Takes its pointer types from the header with decltype, so a changed export signature reaches the
// tests at compile time. The ordinals are not checked that way: a wrong one binds a pointer of the
// wrong type.
struct Api {
  HMODULE lib = nullptr;
  template <class F>
  F Get(int ordinal) {
    // MAKEINTRESOURCEA passes the ordinal in place of a name pointer. An ordinal that is not
    // exported gives null.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal))));
  }
  decltype(&fQbxOSALInit) Init;
  decltype(&fQbxOSALDeInit) DeInit;
  decltype(&ulErrorCodeGet) Error;
  decltype(&lQbxOSALGetLastAction) LastAction;
  decltype(&fQbxOSALGetSystemInfoString) InfoString;
  decltype(&hQbxOSALInstallISR) InstallIsr;
  decltype(&fQbxOSALDeInstallISR) DeInstallIsr;
  decltype(&hServiTimerAllocate) Allocate;
  decltype(&fServiTimerFree) Free;
  decltype(&dServiTimerGetFrequency) Frequency;
  decltype(&fServiTimerInit) TimerInit;
  decltype(&fServiTimerDeInit) TimerDeInit;
  decltype(&fServiTimerStart) Start;
  decltype(&fServiTimerStop) Stop;
  decltype(&pdwServiTimerGetPollingVariable) Polling;
  decltype(&dServiTimerGetInitFrequency) InitFrequency;
  decltype(&hQbxOSALAllocateNonPagedPool) Pool;
  decltype(&OSLockNonPagedPoolEnd) PoolEnd;
  decltype(&fQbxOSALFreeNonPagedPool) PoolFree;
  decltype(&fStartVorlanOnlineLoopWithTimer) LoopStart;
  decltype(&fStopVorlanOnlineLoopWithTimer) LoopStop;
};

// Gives each test its own registry file and temporary directory and loads the library by name, so
// settings written by one test do not reach the next.
class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char dir[] = "/tmp/rtservices-test-XXXXXX";
    dir_ = mkdtemp(dir);
    // Redirected before the library is loaded, so that the library's registry access goes to the
    // test's file.
    winplat::SetRegistryFile(dir_ + "/registry");
    a.lib = LoadLibraryA("rtservices.DLL");
    ASSERT_NE(a.lib, nullptr);
    a.Init = a.Get<decltype(a.Init)>(1);
    a.DeInit = a.Get<decltype(a.DeInit)>(2);
    a.LastAction = a.Get<decltype(a.LastAction)>(6);
    a.InfoString = a.Get<decltype(a.InfoString)>(7);
    a.InstallIsr = a.Get<decltype(a.InstallIsr)>(30);
    a.DeInstallIsr = a.Get<decltype(a.DeInstallIsr)>(31);
    a.Allocate = a.Get<decltype(a.Allocate)>(40);
    a.Free = a.Get<decltype(a.Free)>(41);
    a.Frequency = a.Get<decltype(a.Frequency)>(45);
    a.TimerInit = a.Get<decltype(a.TimerInit)>(46);
    a.TimerDeInit = a.Get<decltype(a.TimerDeInit)>(47);
    a.Start = a.Get<decltype(a.Start)>(48);
    a.Stop = a.Get<decltype(a.Stop)>(49);
    a.Polling = a.Get<decltype(a.Polling)>(51);
    a.InitFrequency = a.Get<decltype(a.InitFrequency)>(53);
    a.Pool = a.Get<decltype(a.Pool)>(64);
    a.PoolFree = a.Get<decltype(a.PoolFree)>(65);
    a.PoolEnd = a.Get<decltype(a.PoolEnd)>(66);
    a.LoopStart = a.Get<decltype(a.LoopStart)>(100);
    a.LoopStop = a.Get<decltype(a.LoopStop)>(101);
    a.Error = a.Get<decltype(a.Error)>(1011);
    ASSERT_NE(a.Error, nullptr);
    ASSERT_NE(a.LoopStop, nullptr);
  }
  void TearDown() override {
    // The layer is released while its code is still loaded, and the simulated driver is removed
    // only after that. Tests that already released it merely get a 0 here, which is ignored.
    a.DeInit();
    FreeLibrary(a.lib);
    devsim::QbxDevDriver::Uninstall();
    winplat::SetRegistryFile("");
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  // Value initialisation leaves ullReserved at 0, as the interface demands, and the driver
  // directory null, which selects the host program's folder.
  bool InitHost(int32_t version = 20060928, int32_t wantDriver = 0) {
    TOsalInitParams p{};
    p.lInterfaceVersion = version;
    p.lWantDriver = wantDriver;
    return a.Init(&p) != 0;
  }
  // Two sentinels tell the failures apart: 0xDEAD when the key does not exist, 0xBEEF when the key
  // is there but the value is not. The 17.0 in the path must match the library's product version
  // without its last part.
  DWORD RegistryDword(const char* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Halvorn\\Vorlan\\17.0\\rtservices", 0, KEY_READ, &k) != 0) {
      return 0xDEAD;
    }
    DWORD v = 0, size = 4, type = 0;
    LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    return rc == 0 ? v : 0xBEEF;
  }
  Api a;
  std::string dir_;
};

TEST_F(Library, RefusesEverythingBeforeInitialisation) {
  EXPECT_EQ(a.Allocate(3, 0, 0, 0), 0u);
  EXPECT_EQ(a.Error(), 30);
  EXPECT_EQ(a.DeInit(), 0);
  EXPECT_EQ(a.Error(), 30);
  void* block = nullptr;
  EXPECT_EQ(a.Pool(&block, 16), 0u);
  EXPECT_EQ(a.Error(), 30);
  // Unlike the calls above it, this one works without an initialised layer, and the error then
  // reads 0 instead of 30.
  EXPECT_EQ(a.LastAction(), 0);
  EXPECT_EQ(a.Error(), 0);
}

TEST_F(Library, InterfaceVersionRule) {
  struct {
    int32_t version;
    bool ok;
    // A successful start can leave an error code, and two of the refusals leave 0, so only the
    // return value tells success. Code 20 is the one fQbxOSALGetSystemInfoString looks for when it
    // builds its conflict list.
    int64_t error;
  } cases[] = {{20060928, true, 68}, {20010823, true, 68}, {20010313, false, 0}, {19981111, false, 0},
               {20070101, false, 20}};
  for (const auto& c : cases) {
    EXPECT_EQ(InitHost(c.version), c.ok) << c.version;
    EXPECT_EQ(a.Error(), c.error) << c.version;  // 68: the PAE probe without the kernel driver
    if (c.ok) {
      // A second start is refused with 31 but leaves the running layer up, which the successful
      // release below confirms. That release also lets the next case begin from scratch.
      EXPECT_FALSE(InitHost());
      EXPECT_EQ(a.Error(), 31);
      EXPECT_EQ(a.DeInit(), 1);
    }
  }
  // The settings key exists now, with the clock written as Range.
  EXPECT_NE(RegistryDword("Range"), 0xDEADu);
}

TEST_F(Library, VersionConflictStringHoldsTheRuntimeText) {
  char buffer[512];
  // Nothing has been initialised, so the export tries to start the layer itself and fails on the
  // version. Each of the three one-space texts takes two bytes with its NUL, which puts the
  // runtime text at offset 6.
  ASSERT_EQ(a.InfoString(buffer, sizeof buffer, 19000101), 1);
  EXPECT_STREQ(buffer, " ");
  EXPECT_STREQ(buffer + 2, " ");
  EXPECT_STREQ(buffer + 4, " ");
  std::string runtime = buffer + 6;
  EXPECT_EQ(runtime, "19000101 20060928 Version Conflict \n ");
  EXPECT_EQ(buffer[6 + runtime.size() + 1], 0);  // the empty text ends the list
  // Ten bytes cannot hold the list, so the call fails instead of cutting it short.
  EXPECT_EQ(a.InfoString(buffer, 10, 19000101), 0);
  EXPECT_EQ(a.Error(), 36);
}

TEST_F(Library, SystemInfoStringWithoutDriver) {
  char buffer[2048];
  // Called without a prior start, so this also covers the path that initialises the layer, builds
  // the list and releases it again.
  ASSERT_EQ(a.InfoString(buffer, sizeof buffer, 20060928), 1);
  std::vector<std::string> texts = Texts(buffer, sizeof buffer);
  ASSERT_EQ(texts.size(), 4u);
  // rfind with position 0 can match only at the start, making this a prefix test.
  EXPECT_EQ(texts[0].rfind("Windows (NT) 10.0.0 Linux ", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("(64 bit) "), std::string::npos);
  EXPECT_NE(texts[1].find(" MHz (TSC) "), std::string::npos) << texts[1];
  // The upper bound comes from FormatSize, whose GB branch rounds up; plain truncation would give
  // 131071.
  EXPECT_NE(texts[2].find("(virtual 64 kB -> 131072 GB) "), std::string::npos) << texts[2];
  EXPECT_EQ(texts[3], "20060928 20060928 ");  // the test program carries no version block
}

// Sets a DWORD of the machine's processor key (kept in this process only).
void SetProcessorMhz(DWORD mhz) {
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\SYSTEM\\CentralProcessor\\0", 0, KEY_ALL_ACCESS, &k),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "~MHz", 0, REG_DWORD, reinterpret_cast<BYTE*>(&mhz), 4), ERROR_SUCCESS);
  RegCloseKey(k);
}

// Creates the key if needed, so it can run before the library has written anything. A failed
// ASSERT leaves only this helper, not the calling test.
void SetSetting(const char* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Halvorn\\Vorlan\\17.0\\rtservices", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
  RegCloseKey(k);
}

// 4500 MHz is 4500000000 Hz, above the 32-bit limit of 4294967295. It must appear in the text but
// not be stored as Range; 32-bit arithmetic would have wrapped to about 205 MHz.
TEST_F(Library, ClockFromTheProcessorKeyInSixtyFourBits) {
  struct {
    DWORD mhz;
    DWORD range;  // 0xBEEF: key made, value not written
    const char* text;
  } cases[] = {{2400, 2400000000u, "2400.0 MHz (TSC) "}, {4500, 0xBEEF, "4500.0 MHz (TSC) "}};
  for (const auto& c : cases) {
    // A fresh registry for each case, because the Range stored by the first would take precedence
    // over the processor key in the second.
    winplat::SetRegistryFile(dir_ + "/registry-" + std::to_string(c.mhz));
    SetProcessorMhz(c.mhz);
    char buffer[2048];
    ASSERT_EQ(a.InfoString(buffer, sizeof buffer, 20060928), 1);
    std::vector<std::string> texts = Texts(buffer, sizeof buffer);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_NE(texts[1].find(c.text), std::string::npos) << texts[1];
    EXPECT_EQ(RegistryDword("Range"), c.range) << c.mhz;
  }
}

TEST_F(Library, SettingsShapeTheTexts) {
  // The settings go in before the start, since the texts are built from them during
  // initialisation.
  SetSetting("Range", 3000000000u);
  SetSetting("TSCIgnore", 1);
  SetSetting("SafeMPMode", 2);
  // The settings text is part of the list only when the driver is loaded.
  auto driver = devsim::QbxDevDriver::Install();
  ASSERT_TRUE(InitHost(20060928, 1));
  char buffer[2048];
  ASSERT_EQ(a.InfoString(buffer, sizeof buffer, 20060928), 1);
  std::vector<std::string> texts = Texts(buffer, sizeof buffer);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_NE(texts[1].find("3000.0 MHz "), std::string::npos) << texts[1];
  // TSCIgnore 1 clears tscFlag, which suppresses the "(TSC) " mark although the clock itself is
  // known.
  EXPECT_EQ(texts[1].find("(TSC)"), std::string::npos) << texts[1];
  // No MaxOSIntFrequency is set, so the default of 1000 Hz appears with its (1) mark.
  EXPECT_NE(texts[3].find("\n1000.0(1) Hz TSCIgnore (1) SafeMPMode (2) \n"), std::string::npos) << texts[3];
  EXPECT_EQ(RegistryDword("Range"), 3000000000u);
}

// Atomic because the timer's thread increments it while the test reads it.
std::atomic<int> gIsrCalls{0};
int32_t CountIsr(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  gIsrCalls.fetch_add(1);
  return 0;
}

// Walks a timer through allocated, initialised, started and back. A call made in the wrong state
// gives error 101, and the steps depend on each other, so their order matters.
TEST_F(Library, TimerStateMachineAndErrors) {
  ASSERT_TRUE(InitHost());
  struct {
    uint32_t type;
    int64_t error;
  } refused[] = {{1, 86}, {2, 100}, {5, 100}, {0x101, 86}};
  for (const auto& r : refused) {
    EXPECT_EQ(a.Allocate(r.type, 0, 0, 0), 0u);
    EXPECT_EQ(a.Error(), r.error) << r.type;
  }
  uint64_t t = a.Allocate(3, 0, 0, 0);
  ASSERT_EQ(t, 0x01010001u);
  EXPECT_EQ(a.Start(t), 0);
  EXPECT_EQ(a.Error(), 101);
  EXPECT_EQ(a.TimerInit(t, 100, nullptr), 0);
  EXPECT_EQ(a.Error(), 104);
  struct {
    double asked, got;
  } rates[] = {{0, 0.1}, {0.5, 1}, {600, 500}, {300, 1000.0 / 3}, {1000, 1000}};
  for (const auto& r : rates) EXPECT_DOUBLE_EQ(a.Frequency(t, r.asked), r.got) << r.asked;
  ASSERT_EQ(a.TimerInit(t, 600, CountIsr), 1);
  EXPECT_EQ(a.TimerInit(t, 600, CountIsr), 0);
  EXPECT_EQ(a.Error(), 101);
  EXPECT_DOUBLE_EQ(a.InitFrequency(t), 500);
  uint64_t second = a.Allocate(3, 0, 0, 0);
  EXPECT_EQ(a.TimerInit(second, 300, CountIsr), 0);  // needs the divider the first one holds
  EXPECT_EQ(a.Error(), 1113);
  ASSERT_NE(a.Polling(t), nullptr);
  // The polling variable is handed out once; a second request gives 109.
  EXPECT_EQ(a.Polling(t), nullptr);
  EXPECT_EQ(a.Error(), 109);
  ASSERT_EQ(a.Start(t), 1);
  // The initial frequency can be read only while the timer is not running, so this returns 0.0
  // although 500 was reported before the start.
  EXPECT_EQ(a.InitFrequency(t), 0.0);
  EXPECT_EQ(a.Error(), 101);
  EXPECT_EQ(a.Polling(t), nullptr);
  EXPECT_EQ(a.Error(), 101);
  EXPECT_EQ(a.Stop(t), 1);
  EXPECT_EQ(a.TimerDeInit(t), 1);
  EXPECT_EQ(a.TimerInit(second, 300, CountIsr), 1);  // the divider is free again
  EXPECT_EQ(a.Free(t), 1);
  // A freed handle stops being valid at once, so freeing it twice is reported and not ignored.
  EXPECT_EQ(a.Free(t), 0);
  EXPECT_EQ(a.Error(), 20004);
  EXPECT_EQ(a.Free(second), 1);
}

TEST_F(Library, DebugTimerWithDividerRunsAtTheRateItReports) {
  ASSERT_TRUE(InitHost());
  uint64_t t = a.Allocate(3, 0, 0, 0);
  ASSERT_EQ(a.TimerInit(t, 600, CountIsr), 1);
  EXPECT_DOUBLE_EQ(a.InitFrequency(t), 500);
  gIsrCalls = 0;
  ASSERT_EQ(a.Start(t), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Counting starts after 100 ms so that the time the timer takes to get going does not lower the
  // measured rate.
  int first = gIsrCalls.load();
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int calls = gIsrCalls.load() - first;
  // Divides by the time that really passed, since a sleep may last longer than asked.
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  EXPECT_EQ(a.Stop(t), 1);
  double rate = calls / seconds;
  // The expected rate is 500 Hz; the wide band allows for a loaded machine while still excluding
  // 250.
  EXPECT_GT(rate, 350.0);  // 250 Hz would mean the divider divided twice
  EXPECT_LT(rate, 560.0);
}

std::atomic<int> gInside{0};
std::atomic<int> gFinished{0};
// Sets gInside before the sleep and counts gFinished after it, so the test can call stop while a
// callback is known to be under way. At 300 ms it far outlasts the 10 ms period of the 100 Hz
// timer.
int32_t SlowIsr(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  gInside = 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  gFinished.fetch_add(1);
  return 0;
}

TEST_F(Library, StopWaitsForARunningCallback) {
  ASSERT_TRUE(InitHost());
  uint64_t t = a.Allocate(3, 0, 0, 0);
  ASSERT_EQ(a.TimerInit(t, 100, SlowIsr), 1);
  gInside = 0;
  gFinished = 0;
  ASSERT_EQ(a.Start(t), 1);
  // The limit turns a timer that never ticks into a failed assertion rather than a hang.
  auto until = Clock::now() + std::chrono::seconds(10);
  while (!gInside.load() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(gInside.load());
  ASSERT_EQ(a.Stop(t), 1);
  int done = gFinished.load();
  EXPECT_GE(done, 1);  // the callback had ended before the stop returned
  // 400 ms is longer than one callback, so one still running or started after the stop would have
  // raised the count by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(gFinished.load(), done);
}

int32_t Throwing(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) { throw std::runtime_error("tick failed"); }

TEST_F(Library, ExceptionInATickStopsThatTimerAndReports) {
  std::vector<std::string> boxes;
  // The handler runs on the timer's thread while the test polls boxes, so both take this lock.
  std::mutex lock;
  winplat::SetMessageBoxHandler([&](const winplat::MessageBoxRequest& r) {
    std::lock_guard<std::mutex> g(lock);
    // Cuts the text before " at ", because the address that follows differs from run to run.
    boxes.push_back(r.caption + "|" + r.text.substr(0, r.text.find(" at ")));
    return IDOK;
  });
  ASSERT_TRUE(InitHost());
  uint64_t t = a.Allocate(3, 0, 0, 0);
  ASSERT_EQ(a.TimerInit(t, 1000, Throwing), 1);
  ASSERT_EQ(a.Start(t), 1);
  auto until = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      // Held only for the check and released before the sleep, so the handler can get in and add
      // its entry.
      std::lock_guard<std::mutex> g(lock);
      if (!boxes.empty() || Clock::now() > until) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // At 1000 Hz this spans about fifty periods, time enough for a timer that kept ticking to raise
  // a second box.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Stopping still succeeds after the failed tick. It comes before the handler is removed and
  // boxes is read without the lock.
  EXPECT_EQ(a.Stop(t), 1);
  winplat::SetMessageBoxHandler(nullptr);
  ASSERT_EQ(boxes.size(), 1u);  // one report, then no more ticks
  EXPECT_EQ(boxes[0], "Vorlan Error|Exception e06d7363");
}

TEST_F(Library, PoolBlocksAreFreedTogether) {
  ASSERT_TRUE(InitHost());
  void* blocks[3] = {};
  for (auto& b : blocks) ASSERT_NE(a.Pool(&b, 64), 0u);
  // Reads the last of the 64 bytes, which must be zero, so the block has to be cleared and usable
  // to its end.
  EXPECT_EQ(static_cast<char*>(blocks[2])[63], 0);
  EXPECT_EQ(a.Pool(nullptr, 64), 0u);
  EXPECT_EQ(a.Error(), 159);
  EXPECT_EQ(a.PoolEnd(0), 1);
  // PoolEnd has released the blocks as a group, so a pool handle no longer resolves afterwards.
  EXPECT_EQ(a.PoolFree(0x01040001u), 0);
  EXPECT_EQ(a.Error(), 20004);
}

// A size no machine's memory holds is refused, not tried.
TEST_F(Library, PoolBlockLargerThanMemoryIsRefused) {
  ASSERT_TRUE(InitHost());
  // Sizes from 16 TiB up to the largest 64-bit value, which would wrap round to a small size if
  // any rounding or header were added to it.
  for (uint64_t size : {uint64_t{1} << 44, uint64_t{1} << 62, ~uint64_t{0}}) {
    // A non-null marker, so that a failed call that writes to the pointer, even a null, is
    // noticed.
    void* block = reinterpret_cast<void*>(1);
    EXPECT_EQ(a.Pool(&block, size), 0u) << size;
    EXPECT_EQ(a.Error(), 10) << size;
    EXPECT_EQ(block, reinterpret_cast<void*>(1)) << size;  // untouched
  }
  // An ordinary request must still succeed after the refusals.
  void* block = nullptr;
  EXPECT_NE(a.Pool(&block, 1 << 20), 0u);
  EXPECT_EQ(a.PoolEnd(0), 1);
}

TEST_F(Library, DriverWantedButNoneInstalled) {
  EXPECT_FALSE(InitHost(20060928, 1));
  EXPECT_EQ(a.Error(), 65);  // registered, but no driver image to start
  // The failed start must leave the layer down, so other calls answer as if no start had been
  // tried.
  EXPECT_EQ(a.Allocate(3, 0, 0, 0), 0u);
  EXPECT_EQ(a.Error(), 30);
}

std::atomic<int> gInterrupts{0};
void OnInterrupt() { gInterrupts.fetch_add(1); }

TEST_F(Library, SimulatedDriverCarriesInterrupts) {
  // Installed before the start, because initialisation with a wanted driver fails if there is none
  // to open.
  auto driver = devsim::QbxDevDriver::Install();
  ASSERT_TRUE(InitHost(20060928, 1)) << a.Error();
  EXPECT_EQ(driver->versionSeen, 20060928u);
  // Pins the size of the information block handed to the driver, so a change to its layout shows
  // up here.
  ASSERT_EQ(driver->systemInfo.size(), 1396u);
  char program[4096];
  DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  std::string folder(program, n);
  // Keeps the trailing separator and accepts either kind. The start passed no driver directory, so
  // the driver must be registered from the test program's own folder.
  folder = folder.substr(0, folder.find_last_of("\\/") + 1);
  EXPECT_EQ(winplat::ServiceBinaries()["QbxDev"], folder + "QbxDev.sys");
  gInterrupts = 0;
  uint64_t h = a.InstallIsr(7, OnInterrupt, 0);
  ASSERT_NE(h, 0u);
  // An interrupt number takes one routine at a time; the second request is refused with 33 and the
  // first stays installed.
  EXPECT_EQ(a.InstallIsr(7, OnInterrupt, 0), 0u);
  EXPECT_EQ(a.Error(), 33);
  // Waits for each interrupt to arrive before raising the next, so the final count of three does
  // not depend on how several pending ones would be handled.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(driver->RaiseInterrupt(7));
    auto until = Clock::now() + std::chrono::seconds(10);
    while (gInterrupts.load() <= i && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(gInterrupts.load(), 3);
  EXPECT_EQ(a.DeInstallIsr(h), 1);
  EXPECT_FALSE(driver->RaiseInterrupt(7));
  char buffer[2048];
  ASSERT_EQ(a.InfoString(buffer, sizeof buffer, 20060928), 1);
  std::vector<std::string> texts = Texts(buffer, sizeof buffer);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_NE(texts[3].find("RT00 RT02(99) "), std::string::npos) << texts[3];
  EXPECT_NE(texts[3].find("\n1000.0(1) Hz \n"), std::string::npos) << texts[3];
  EXPECT_EQ(a.DeInit(), 1);
  // A second start finds the service registered and running.
  ASSERT_TRUE(InitHost(20060928, 1));
  // The driver was started just once, so releasing the layer leaves its service running for the
  // next start.
  EXPECT_EQ(driver->starts, 1);
}

std::atomic<int> gLoopCalls{0};
std::atomic<int> gTicks{0};
int32_t TickIsr(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t) {
  gTicks.fetch_add(1);
  return 0;
}
// The loop routine is a plain function pointer and cannot capture the fixture, so the stop export
// is passed to it through this global.
decltype(&fStopVorlanOnlineLoopWithTimer) gStop = nullptr;
// fetch_add returns the count before the increment, so the stop comes in the 21st call: the one
// made before the timer starts and then twenty passes. It is made from inside the loop routine
// itself.
int32_t RunForTicks(int32_t arg) {
  EXPECT_EQ(arg, -1);
  if (gLoopCalls.fetch_add(1) >= 20) gStop();
  return 0;
}

TEST_F(Library, OnlineLoopRunsOnePassPerTick) {
  ASSERT_TRUE(InitHost());
  uint64_t t = a.Allocate(3, 0, 0, 0);
  ASSERT_EQ(a.TimerInit(t, 50, TickIsr), 1);
  EXPECT_EQ(a.LoopStart(t, 1, RunForTicks, -1, 0, 0, 0, 0), 0);
  EXPECT_EQ(a.Error(), 10006);
  gStop = a.LoopStop;
  gLoopCalls = 0;
  gTicks = 0;
  auto t0 = Clock::now();
  // Returns only after the routine has asked for the stop, which is why the elapsed time can be
  // measured around it.
  ASSERT_EQ(a.LoopStart(t, 2, RunForTicks, -1, 0, 0, 0, 0), 1) << a.Error();
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  int passes = gLoopCalls.load() - 1;  // the first call comes before the timer starts
  EXPECT_GE(passes, 20);
  // The tolerances here and below cover a tick and its pass falling on either side of the stop, as
  // the two are counted separately.
  EXPECT_LE(passes, gTicks.load() + 1);  // never a pass without a tick
  EXPECT_GE(passes, gTicks.load() - 2);  // and none of the ticks is lost
  // Twenty periods of 20 ms make 0.4 s; the lower bound leaves room for uneven ticks but fails a
  // loop that does not wait for them.
  EXPECT_GT(seconds, 0.3);               // 20 ticks at 50 Hz
}

}  // namespace
