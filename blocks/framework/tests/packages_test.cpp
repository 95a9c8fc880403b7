// Every block package of this architecture through its own exports, loaded
// from the bin folder as the host loads it: handles the package never handed
// out or has taken back, GetInfo of every item for every type it lists, and
// a block destroyed in a run that was never stopped. Under the sanitizers a
// package that reads a block it no longer has fails here.
#include <devsim/sound.h>
#include <hostsim/diagram.h>
#include <winplat/hooks.h>
#include <winplat/hostwindow.h>
#include <winplat/lfile.h>
#include <winplat/mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testutil.h"

namespace {

enum class Arch { X86, X64, Both };

constexpr Arch kThisArch = sizeof(void*) == 8 ? Arch::X64 : Arch::X86;

// What a package needs of the machine beyond the host: an object that lives
// for the whole test (a simulated device) and may check at its end.
using HostSetUp = std::shared_ptr<void> (*)();

// One package: its library in the bin folder, the build it exists in, its
// set-up, and types whose run needs more than a diagram of generated packets.
struct PackageRow {
  const char* library;
  Arch arch;
  HostSetUp setUp = nullptr;
  std::vector<LONG> notRun = {};
};

// One sound device that captures silence; at the end no wave handle may be
// left open.
std::shared_ptr<void> SoundCard() {
  struct Card {
    devsim::SoundCard card{1};
    ~Card() { EXPECT_EQ(winplat::OpenWaveHandles(), 0u) << "a wave handle was left open"; }
  };
  return std::make_shared<Card>();
}

const PackageRow kPackages[] = {
    {"passblocks", Arch::Both},
    // The network blocks (5005, 5006) would listen on and connect to real
    // ports that other tests of the machine use.
    {"flowblocks", Arch::X64, nullptr, {5005, 5006}},
    {"sounddrv", Arch::X64, &SoundCard},
    {"sigblocks", Arch::X64},
    // The DAP driver on the simulated board, which its pipe library makes
    // on first use.
    {"dapdrv", Arch::X86},
};

std::vector<PackageRow> RowsOfThisBuild() {
  std::vector<PackageRow> rows;
  for (const PackageRow& r : kPackages) {
    if (r.arch == Arch::Both || r.arch == kThisArch) rows.push_back(r);
  }
  return rows;
}

// Answers above this are addresses of texts; no text lies this low.
constexpr LONG_PTR kLowestText = 0x10000;

bool IsText(LONG_PTR answer) { return answer >= kLowestText || answer < -1; }

std::string ReadText(LONG_PTR answer) {
  const char* text = reinterpret_cast<const char*>(answer);
  return std::string(text, strnlen(text, 4096));
}

// Input and output pins of a port text ("E1,E2,;A,").
void PinCounts(const std::string& ports, int* inputs, int* outputs) {
  size_t semi = ports.find(';');
  auto commas = [](const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), ',')); };
  *inputs = commas(ports.substr(0, semi));
  *outputs = semi == std::string::npos ? 0 : commas(ports.substr(semi + 1));
}

class Package : public ::testing::TestWithParam<PackageRow> {
 protected:
  void SetUp() override {
    hostsim::Reset();
    winplat::SetMessageBoxHandler([](const winplat::MessageBoxRequest&) { return IDOK; });
    if (GetParam().setUp != nullptr) machine_ = GetParam().setUp();
    globalsBeforeLoad_ = winplat::LiveGlobalBlocks();
    std::string error;
    plugin_ = hostsim::BlockPlugin::Load(testutil::BinDir() + "/" + GetParam().library + ".so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
    diagram_ = std::make_unique<hostsim::Diagram>(*plugin_);
    ASSERT_FALSE(diagram_->Types().empty());
  }
  void TearDown() override {
    diagram_.reset();
    plugin_.reset();
    EXPECT_EQ(winplat::LiveGlobalBlocks(), globalsBeforeLoad_) << "global memory left behind by the package";
    machine_.reset();
    winplat::SetMessageBoxHandler(nullptr);
    hostsim::Reset();
  }

  std::vector<LONG> Types() const {
    std::vector<LONG> types;
    for (const hostsim::BlockTypeInfo& t : diagram_->Types()) types.push_back(t.type);
    return types;
  }
  ACQBLOCK NewBlock(LONG type) { return plugin_->GetParameters(nullptr, type, 0, 0); }

  // Every export with a handle the package does not hold answers as for the
  // null handle (run control: or as for no block) and touches nothing;
  // GetParameters makes no block of it.
  void ExpectRefused(LONG type, ACQBLOCK handle) {
    hostsim::BlockPlugin& p = *plugin_;
    EXPECT_EQ(p.GetParameters(nullptr, type, handle, 0), 0) << "GetParameters";
    EXPECT_EQ(p.GetInfo(nullptr, type, eACQINFOPORTS, handle, 0, 0), p.GetInfo(nullptr, type, eACQINFOPORTS, 0, 0, 0))
        << "GetInfo 4";
    EXPECT_EQ(p.GetInfo(nullptr, type, eACQINFOVALUE, handle, 0, 0), p.GetInfo(nullptr, type, eACQINFOVALUE, 0, 0, 0))
        << "GetInfo 11";
    EXPECT_EQ(SaveBytes(type, handle), SaveBytes(type, 0)) << "SaveParameters";
    // Run control of a handle the package does not hold is no block's: 0,
    // or the null handle's neutral answer where the package has no global
    // call of its own.
    for (auto run : {p.InitSim, p.Starten, p.Stoppen}) {
      const LONG_PTR answer = run(nullptr, type, handle, 0, 0);
      EXPECT_TRUE(answer == 0 || answer == run(nullptr, type, 0, 0, 0)) << "run control answers " << answer;
    }
    EXPECT_EQ(p.Pause(nullptr, type, handle, 1, 0), p.Pause(nullptr, type, 0, 1, 0));
    EXPECT_EQ(Simulate(type, handle), Simulate(type, 0)) << "Simulation";
    if (p.RemoteControl != nullptr) {
      EXPECT_EQ(Remote(handle), Remote(0)) << "lRemoteControl";
    }
    if (auto errorShow = ErrorShowExport()) {
      EXPECT_EQ(errorShow(nullptr, handle), errorShow(nullptr, 0)) << "lErrorShow";
    }
    // DestroyBlock: the null handle's answer, or the framework's refusal
    // (1) where the package answers the null handle otherwise.
    const LONG_PTR destroyed = p.DestroyBlock(nullptr, type, handle);
    EXPECT_TRUE(destroyed == 1 || destroyed == p.DestroyBlock(nullptr, type, 0)) << "DestroyBlock answers " << destroyed;
  }

  // The package's lErrorShow, when it has one.
  using TErrorShow = LONG_PTR(WINAPI*)(HWND, ACQBLOCK);
  TErrorShow ErrorShowExport() const {
    FARPROC f = GetProcAddress(plugin_->Module(), "lErrorShow");
    return reinterpret_cast<TErrorShow>(reinterpret_cast<void (*)()>(f));
  }

  // SaveParameters' result and the number of bytes it wrote.
  std::pair<LONG_PTR, LONG> SaveBytes(LONG type, ACQBLOCK handle) {
    testutil::TempDir dir;
    HFILE f = _lcreat((dir.path() + "/layout.bin").c_str(), 0);
    LONG_PTR result = plugin_->SaveParameters(nullptr, type, handle, f);
    LONG size = _llseek(f, 0, FILE_END);
    _lclose(f);
    return {result, size};
  }

  // Simulation over a frame whose slots hold marks; the result, with the
  // frame required back as it was and unlocked.
  LONG_PTR Simulate(LONG type, ACQBLOCK handle) {
    HGLOBAL hFrame = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqSimFrame));
    auto* f = static_cast<TAcqSimFrame*>(GlobalLock(hFrame));
    std::memset(f, 0, sizeof *f);
    TAcqSimFrame before = *f;
    GlobalUnlock(hFrame);
    LONG_PTR result = plugin_->Simulation(nullptr, type, handle, hFrame, 0);
    EXPECT_EQ(winplat::GlobalLockCount(hFrame), 0) << "frame left locked";
    f = static_cast<TAcqSimFrame*>(GlobalLock(hFrame));
    EXPECT_EQ(std::memcmp(f, &before, sizeof before), 0) << "frame changed";
    GlobalUnlock(hFrame);
    GlobalFree(hFrame);
    return result;
  }

  // lRemoteControl code 10 (count): the result, with the request record
  // required back untouched.
  LONG_PTR Remote(ACQBLOCK handle) {
    constexpr size_t kBytes = 64;
    HGLOBAL request = GlobalAlloc(GMEM_MOVEABLE, kBytes);
    HGLOBAL value = GlobalAlloc(GMEM_MOVEABLE, kBytes);
    std::memset(GlobalLock(request), 0xEE, kBytes);
    GlobalUnlock(request);
    std::memset(GlobalLock(value), 0, kBytes);
    GlobalUnlock(value);
    LONG_PTR result = plugin_->RemoteControl(nullptr, handle, value, eACQPARAMCOUNT, request);
    auto* r = static_cast<const unsigned char*>(GlobalLock(request));
    EXPECT_TRUE(std::all_of(r, r + kBytes, [](unsigned char c) { return c == 0xEE; })) << "request written";
    GlobalUnlock(request);
    GlobalFree(request);
    GlobalFree(value);
    return result;
  }

  std::unique_ptr<hostsim::BlockPlugin> plugin_;
  std::unique_ptr<hostsim::Diagram> diagram_;

 private:
  std::shared_ptr<void> machine_;
  size_t globalsBeforeLoad_ = 0;
};

TEST_P(Package, RefusesStaleForeignAndTwiceDestroyedHandles) {
  // A handle the package never handed out: memory of the host's own.
  std::vector<unsigned char> foreign(4096, 0xA5);
  const auto foreignHandle = reinterpret_cast<ACQBLOCK>(foreign.data());
  int made = 0;
  for (LONG type : Types()) {
    SCOPED_TRACE("type " + std::to_string(type));
    ExpectRefused(type, foreignHandle);
    ACQBLOCK b = NewBlock(type);
    if (b == 0) continue;
    ++made;
    EXPECT_EQ(plugin_->DestroyBlock(nullptr, type, b), 1);
    // Stale now; the second DestroyBlock is among the refused calls.
    ExpectRefused(type, b);
  }
  EXPECT_GT(made, 0) << "the package made no block";
}

TEST_P(Package, AnswersEveryItemForEveryType) {
  const std::vector<LONG> types = Types();
  const LONG_PTR count = plugin_->GetInfo(nullptr, types.front(), eACQINFOTYPECOUNT, 0, 0, 0);
  for (LONG type : types) {
    SCOPED_TRACE("type " + std::to_string(type));
    ACQBLOCK b = NewBlock(type);
    for (ACQBLOCK handle : {ACQBLOCK{0}, b}) {
      for (LONG item : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 100, 0x7FFFFFFF}) {
        LONG_PTR answer = plugin_->GetInfo(nullptr, type, item, handle, 0, 0);
        // A text is read whole: a dangling or unterminated one is caught.
        // The colour item answers a colour (0x80FFFF in the DAP driver).
        if (item != eACQINFOCOLOR && IsText(answer)) {
          EXPECT_LT(ReadText(answer).size(), 4096u) << "item " << item;
        }
      }
      EXPECT_EQ(plugin_->GetInfo(nullptr, type, eACQINFOTYPECOUNT, handle, 0, 0), count);
      EXPECT_EQ(plugin_->GetInfo(nullptr, type, eACQINFOVERSION, handle, 0, 0), kAcqInterfaceVersion);
      LONG_PTR longName = plugin_->GetInfo(nullptr, type, eACQINFOLONGNAME, handle, 0, 0);
      ASSERT_TRUE(IsText(longName));
      EXPECT_FALSE(ReadText(longName).empty());
    }
    if (b == 0) continue;
    LONG_PTR ports = plugin_->GetInfo(nullptr, type, eACQINFOPORTS, b, 0, 0);
    ASSERT_TRUE(IsText(ports));
    EXPECT_NE(ReadText(ports).find(';'), std::string::npos) << ReadText(ports);
    EXPECT_EQ(plugin_->DestroyBlock(nullptr, type, b), 1);
  }
}

TEST_P(Package, DestroysABlockInARunThatWasNeverStopped) {
  const std::vector<LONG>& notRun = GetParam().notRun;
  std::string error;
  int blocks = 0;
  for (LONG type : Types()) {
    if (std::find(notRun.begin(), notRun.end(), type) != notRun.end()) continue;
    int node = diagram_->AddBlock(type, "b" + std::to_string(type));
    if (node < 0) continue;
    ++blocks;
    int inputs = 0, outputs = 0;
    PinCounts(diagram_->PortText(node), &inputs, &outputs);
    for (int i = 0; i < inputs; ++i) {
      int source = diagram_->AddSource("s" + std::to_string(type) + "_" + std::to_string(i), hostsim::SourceSpec{});
      ASSERT_TRUE(diagram_->Connect(source, 0, node, i, &error)) << error;
    }
    for (int j = 0; j < outputs; ++j) {
      int sink = diagram_->AddSink("k" + std::to_string(type) + "_" + std::to_string(j));
      ASSERT_TRUE(diagram_->Connect(node, j, sink, 0, &error)) << error;
    }
  }
  ASSERT_GT(blocks, 0);
  hostsim::RunResult run = diagram_->Begin();
  for (int c = 0; c < 3; ++c) diagram_->Cycle(run);
  EXPECT_EQ(run.violations, std::vector<std::string>{});
  // No Stoppen: the host takes the blocks away in the middle of the run.
  diagram_.reset();
}

INSTANTIATE_TEST_SUITE_P(Packages, Package, ::testing::ValuesIn(RowsOfThisBuild()),
                         [](const ::testing::TestParamInfo<PackageRow>& info) { return std::string(info.param.library); });

}  // namespace
