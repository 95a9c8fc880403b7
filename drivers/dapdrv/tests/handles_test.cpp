// Handles the driver did not hand out, or no longer holds, through the
// driver's own exports: each is answered like a block without a record and
// touches no memory; every GetInfo item of every type answers; a block
// destroyed in the middle of a run leaves nothing behind for the next run.
#include <cstring>

#include "records.h"
#include "runfixture.h"

using namespace daprun;
using namespace dap;
using hostsim::BlockPlugin;

namespace {

// A host file for SaveParameters; the bytes it got.
struct SavedBytes {
  explicit SavedBytes(const std::string& path) : path_(path), file_(_lcreat(path.c_str(), 0)) {}
  std::string Close() {
    _lclose(file_);
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  HFILE Get() const { return file_; }

 private:
  std::string path_;
  HFILE file_;
};

// The record head an empty block writes: marker, version 206, length 0.
const std::string kEmptyRecord("\xff\xff\xce\x00\x00\x00", 6);

}  // namespace

TEST_F(DapRun, StaleForeignAndTwiceDestroyedHandlesAreAnsweredAsEmptyBlocks) {
  hostsim::Diagram& d = Make("", 4);
  BlockPlugin& p = *plugin_;
  const ACQBLOCK stale = p.GetParameters(nullptr, eDapStatus, 0, 0);
  ASSERT_NE(stale, 0);
  ASSERT_EQ(p.DestroyBlock(nullptr, eDapStatus, stale), 1);
  const ACQBLOCK kept = p.GetParameters(nullptr, eDapStatus, 0, 0);
  ASSERT_NE(kept, 0);
  const ACQBLOCK foreign = reinterpret_cast<ACQBLOCK>(&d);  // memory the driver never saw
  HGLOBAL request = GlobalAlloc(GHND, sizeof(TAcqRemoteRequest));
  for (ACQBLOCK h : {stale, foreign}) {
    SCOPED_TRACE(h == stale ? "stale" : "foreign");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.GetInfo(nullptr, eDapStatus, 4, h, 0, 0))), ";A,");
    SavedBytes saved(dir_ + "/layout.bin");
    EXPECT_EQ(p.SaveParameters(nullptr, eDapStatus, h, saved.Get()), 1);
    EXPECT_EQ(saved.Close(), kEmptyRecord);
    EXPECT_EQ(p.RemoteControl(nullptr, h, nullptr, eACQPARAMCOUNT, request), 0);
    EXPECT_EQ(static_cast<TAcqRemoteRequest*>(GlobalLock(request))->nParams, 0u);
    GlobalUnlock(request);
    EXPECT_EQ(p.Starten(d.HostWindow(), eDapStatus, h, 0, 0), 1);
    EXPECT_EQ(p.DestroyBlock(nullptr, eDapStatus, h), 1);
  }
  GlobalFree(request);
  // The block that is still there kept its record through all of it.
  EXPECT_EQ(LocalSize(reinterpret_cast<HLOCAL>(kept)), sizeof(TDapStatusPars));
  EXPECT_EQ(p.DestroyBlock(nullptr, eDapStatus, kept), 1);
  EXPECT_EQ(LocalSize(reinterpret_cast<HLOCAL>(kept)), 0u);
}

TEST_F(DapRun, EveryInfoItemOfEveryTypeAnswers) {
  Make("", 4);
  BlockPlugin& p = *plugin_;
  for (LONG type = 4999; type <= 5042; ++type) {
    const bool known = type >= 5000 && type <= 5041;
    const ACQBLOCK h = known ? p.GetParameters(nullptr, type, 0, 0) : 0;
    for (ACQBLOCK handle : {ACQBLOCK{0}, h}) {
      for (LONG item = 0; item <= 102; ++item) {
        const LONG_PTR answer = p.GetInfo(nullptr, type, item, handle, 1100, 0);
        SCOPED_TRACE(std::to_string(type) + " item " + std::to_string(item));
        switch (item) {
          case 1: EXPECT_EQ(answer, 42); break;
          case 2: case 3: case 4:
            if (known) {
              ASSERT_NE(answer, 0);
              EXPECT_GT(std::strlen(reinterpret_cast<const char*>(answer)), 0u);
            } else {
              EXPECT_EQ(answer, -1);
            }
            break;
          case 5: EXPECT_EQ(answer, kAcqInterfaceVersion); break;
          case 7: EXPECT_EQ(answer, 1); break;
          case 15: EXPECT_EQ(answer, 0x80FFFF); break;
          case 16: EXPECT_EQ(answer, 0); break;
          case 101: EXPECT_EQ(answer, eDapPrivateT); break;
          case 6: EXPECT_TRUE(answer == 1 || answer == 0 || answer == -1); break;
          case 11: EXPECT_EQ(answer, -1); break;  // no integer packets asked for
          default: EXPECT_EQ(answer, -1);
        }
      }
    }
    if (h != 0) p.DestroyBlock(nullptr, type, h);
  }
}

TEST_F(DapRun, BlocksDestroyedInARunNeverStoppedLeaveTheNextRunWhole) {
  {
    hostsim::Diagram& d = Make("", 4);
    int adc = d.AddBlock(eDapADChannel, "adc");
    int status = d.AddBlock(eDapStatus, "status");
    int out = d.AddSink("out"), st = d.AddSink("st");
    Connect(adc, 0, out, 0);
    Connect(status, 0, st, 0);
    hostsim::RunResult r = d.Begin();
    PushWords({1, 2, 3, 4});
    d.Cycle(r);
    EXPECT_TRUE(r.violations.empty()) << r.violations[0];
  }
  // The diagram goes with its blocks while the run is on: no Stoppen.
  diagram_.reset();
  hostsim::Diagram& d = Make("", 4);
  int adc = d.AddBlock(eDapADChannel, "adc");
  int out = d.AddSink("out");
  Connect(adc, 0, out, 0);
  hostsim::RunResult r = d.Begin();
  PushWords({5, 6, 7, 8});
  d.Cycle(r);
  d.End(r);
  EXPECT_TRUE(r.violations.empty()) << r.violations[0];
  EXPECT_EQ(r.globalStarten, 1);
  EXPECT_EQ(Values(d.Sinks()[0]), Volts({5, 6, 7, 8}));
}
