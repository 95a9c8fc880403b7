// The driver's own exports on handles it did not hand out or no longer
// holds, every GetInfo item of every type, and blocks destroyed in a run
// that was never stopped.
#include <cmath>
#include <cstring>
#include <string>

#include "edastest.h"

namespace {

using edastest::EdasDiagram;

// A frame of the host with every pin unconnected.
struct TestFrame {
  TestFrame() : handle(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqSimFrame))) {
    auto* f = static_cast<TAcqSimFrame*>(GlobalLock(handle));
    for (int i = 0; i < kAcqMaxPins; ++i) f->anInputState[i] = f->anOutputState[i] = -1;
    GlobalUnlock(handle);
  }
  ~TestFrame() { GlobalFree(handle); }
  HGLOBAL handle;
};

// The lines of the error list shown after the run that hold the text.
bool Listed(const std::string& text) {
  for (const auto& rec : winplat::DialogLog()) {
    for (const auto& c : rec.controls)
      if (c.id == 1140 && c.text.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(EdasDiagram, StaleForeignAndTwiceDestroyedHandlesAreRefused) {
  int rg = Add(5005, "rg", [](winplat::DialogSession& s) { s.setText(1040, "250"); });
  ASSERT_EQ(diagram_->Handle(rg), 1);
  // A second block straight through the exports: it takes the next slot
  // and opens its dialog at once (cancelled here).
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.cancel(); });
  ACQBLOCK second = plugin_->GetParameters(nullptr, 5006, 0, 0);
  ASSERT_EQ(second, 2);
  EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5006, second), 1);
  EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5006, second), 1);
  EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5006, 0), 0);

  testutil::TempDir dir;
  HFILE file = _lcreat((dir.path() + "/r.bin").c_str(), 0);
  TestFrame frame;
  HWND hostBlock = reinterpret_cast<HWND>(0x4711);
  int local = 0;
  const ACQBLOCK refused[] = {second, 257, 1000, -1, 0x7FFF0000, reinterpret_cast<ACQBLOCK>(&local)};
  size_t dialogs = winplat::DialogLog().size();
  plugin_->Starten(nullptr, 0, 0, 0, 0);
  for (ACQBLOCK h : refused) {
    EXPECT_EQ(plugin_->GetParameters(nullptr, 5006, h, 0), 0) << h;
    EXPECT_EQ(plugin_->SaveParameters(nullptr, 5006, h, file), 1) << h;
    EXPECT_EQ(plugin_->InitSim(hostBlock, 5006, h, 0, 0), 1) << h;
    EXPECT_EQ(plugin_->Starten(hostBlock, 5006, h, 0, 0), 1) << h;
    EXPECT_EQ(plugin_->Simulation(hostBlock, 5006, h, frame.handle, 0), 0) << h;
    EXPECT_EQ(plugin_->Stoppen(hostBlock, 5006, h, 0, 0), 1) << h;
    EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5006, h), 1) << h;
  }
  plugin_->Stoppen(nullptr, 0, 0, 0, 0);
  // No dialog opened for a refused handle but the error list of the run,
  // which names every refused start; nothing was written.
  EXPECT_EQ(winplat::DialogLog().size(), dialogs + 1);
  for (const char* number : {"2\r", "257", "1000", "-1", "2147418112"})
    EXPECT_TRUE(Listed(std::string("ltiges Block-Handle !") + number)) << number;
  EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 0);
  _lclose(file);

  // The live block is untouched and the freed slot is the next block's.
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_EQ(s.text(1040), "250.000");
    s.cancel();
  });
  EXPECT_EQ(plugin_->GetParameters(nullptr, 5005, 1, 0), 1);
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.cancel(); });
  ACQBLOCK third = plugin_->GetParameters(nullptr, 5002, 0, 0);
  EXPECT_EQ(third, 2);
  EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5002, third), 1);
}

TEST_F(EdasDiagram, GetInfoAnswersEveryItemOfEveryType) {
  const char* const longNames[] = {"High Speed Analog Input", "Analog Output", "Digital Input", "Digital Output",
                                   "Analog Input", "Rate Generator", "Sperren"};
  const char* const shortNames[] = {"EDAS HS ", "EDAS AO ", "EDAS DI ", "EDAS DO ", "EDAS AI ", "EDAS RG ", "EDAS LK "};
  const char* const ports[] = {";A,", "E,;", ";A,", "E,;", ";A,", "", ""};
  // A block of the type's own: item 4 answers the same text with its handle.
  int ai = Add(5004, "ai");
  const ACQBLOCK block = diagram_->Handle(ai);
  const LONG types[] = {0, 4999, 5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 6000, -1};
  for (LONG type : types) {
    const bool ours = type >= 5000 && type <= 5006;
    const int t = ours ? type - 5000 : 0;
    for (LONG item = -1; item <= 20; ++item) {
      for (ACQBLOCK handle : {ACQBLOCK{0}, block}) {
        LONG_PTR answer = plugin_->GetInfo(nullptr, type, item, handle, 0, 0);
        auto text = [&] { return std::string(reinterpret_cast<const char*>(answer)); };
        std::string where = std::to_string(type) + " item " + std::to_string(item);
        switch (item) {
          case 1: EXPECT_EQ(answer, 7) << where; break;
          case 2: EXPECT_EQ(text(), ours ? longNames[t] : "") << where; break;
          case 3: EXPECT_EQ(text(), ours ? shortNames[t] : "") << where; break;
          case 4: EXPECT_EQ(text(), ours ? ports[t] : "") << where; break;
          case 5: EXPECT_EQ(answer, 402) << where; break;
          case 6: EXPECT_EQ(answer, ours ? 1 : -1) << where; break;
          case 7: EXPECT_EQ(answer, 0) << where; break;
          case 15: EXPECT_EQ(answer, 0x6699FF) << where; break;
          default: EXPECT_EQ(answer, -1) << where; break;
        }
      }
    }
  }
  // A type outside the driver's has a buffer of its own: the long name the
  // host keeps for 5000 stays.
  auto kept = reinterpret_cast<const char*>(plugin_->GetInfo(nullptr, 5000, 2, 0, 0, 0));
  plugin_->GetInfo(nullptr, 5008, 2, 0, 0, 0);
  EXPECT_STREQ(kept, "High Speed Analog Input");
}

TEST_F(EdasDiagram, BlocksDestroyedInARunThatWasNeverStoppedLeaveTheDriverWorking) {
  auto activeChannel = [](winplat::DialogSession& s) {
    s.clickListRow(1070, 0);
    s.selectCombo(1072, "aktiv");
  };
  int ai = Add(5004, "ai", activeChannel);
  Add(5005, "rg", [](winplat::DialogSession& s) { s.setText(1040, "250"); });
  int hs = Add(5000, "hs");
  Connect(ai, Sink("out"));
  Connect(hs, Sink("hsout"));
  hostsim::RunResult r = diagram_->Begin();
  for (int i = 0; i < 4; ++i) diagram_->Cycle(r);
  EXPECT_GT(SinkOf("out").packets, 0);
  EXPECT_TRUE(r.violations.empty());
  // The host removes the blocks without stopping the run.
  diagram_.reset();
  EXPECT_EQ(plugin_->GetGlobalPars(0, 0), nullptr);

  // The next diagram on the same driver measures as the first did.
  diagram_ = std::make_unique<hostsim::Diagram>(*plugin_);
  unitMade_ = false;
  int again = Add(5004, "ai", activeChannel);
  Connect(again, Sink("out"));
  hostsim::RunResult second = diagram_->Run(8);
  EXPECT_TRUE(second.violations.empty());
  const auto& out = SinkOf("out");
  ASSERT_EQ(out.packets, 4);
  // The unit's signal goes on from where the first run left it.
  long first = 0;
  while (first < 97 && std::fabs(out.values[0][0] - edassim::SignalVolts(0, first)) > 1 / 3276.7) ++first;
  ASSERT_LT(first, 97);
  for (size_t k = 0; k < out.values[0].size(); ++k)
    EXPECT_NEAR(out.values[0][k], edassim::SignalVolts(0, first + static_cast<long>(k)), 1 / 3276.7) << k;
  EXPECT_FALSE(UnitState().sessionOpen);
}

}  // namespace
