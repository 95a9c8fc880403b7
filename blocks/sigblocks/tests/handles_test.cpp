// Handles the package did not hand out, or took back, through its own
// exports: each is answered as no block, nothing of it is read; GetInfo of
// every item for every type; blocks destroyed in a run that was never
// stopped give back what they hold.
#include <array>

#include "sigfixture.h"

namespace {

// What every export answers for a handle that is no live block of the
// package, and that nothing was touched.
void ExpectRefused(hostsim::BlockPlugin& plugin, hostsim::Diagram& diagram, LONG_PTR(WINAPI* control)(LONG_PTR, LONG, HGLOBAL, ACQBLOCK),
                   ACQBLOCK handle, const std::string& what) {
  const LONG type = 5005;
  HWND id = diagram.HostWindow();
  EXPECT_EQ(plugin.GetParameters(nullptr, type, handle, 0), 0) << what;
  testutil::TempDir dir;
  HFILE f = _lcreat((dir.path() + "/layout.bin").c_str(), 0);
  EXPECT_EQ(plugin.SaveParameters(nullptr, type, handle, f), 1) << what;
  EXPECT_EQ(_llseek(f, 0, FILE_END), 0) << what << ": nothing written";
  _lclose(f);
  // Run control answers as for a block, and touches none.
  EXPECT_EQ(plugin.InitSim(id, type, handle, 0, 0), 1) << what;
  EXPECT_EQ(plugin.Starten(id, type, handle, 0, 0), 1) << what;
  HGLOBAL frame = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqSimFrame));
  EXPECT_EQ(plugin.Simulation(id, type, handle, frame, 0), 0) << what;
  GlobalFree(frame);
  EXPECT_EQ(plugin.Stoppen(id, type, handle, 0, 0), 1) << what;
  // The port text of a type without a block.
  EXPECT_STREQ(reinterpret_cast<const char*>(plugin.GetInfo(id, type, eACQINFOPORTS, handle, 0, 0)), "E,Re,;A,") << what;
  HGLOBAL request = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqRemoteRequest));
  static_cast<TAcqRemoteRequest*>(GlobalLock(request))->nParams = 77;
  GlobalUnlock(request);
  EXPECT_EQ(plugin.RemoteControl(id, handle, nullptr, eACQPARAMCOUNT, request), 0) << what;
  EXPECT_EQ(static_cast<TAcqRemoteRequest*>(GlobalLock(request))->nParams, 77u) << what;
  GlobalUnlock(request);
  GlobalFree(request);
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 196);
  auto* t = static_cast<char*>(GlobalLock(text));
  std::strcpy(t + 4, "Funktion");
  std::strcpy(t + 68, "Mittelung");
  GlobalUnlock(text);
  EXPECT_EQ(control(0, type, text, handle), -1) << what;
  GlobalFree(text);
  EXPECT_EQ(plugin.DestroyBlock(nullptr, type, handle), 1) << what;
}

TEST_F(SigBlocks, StaleForeignAndTwiceDestroyedHandlesAreAnsweredAsNoBlock) {
  // Destroyed once through the export, then every export again.
  ACQBLOCK stale = plugin_->GetParameters(nullptr, 5005, 0, 0);
  ASSERT_NE(stale, 0);
  EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5005, stale), 1);
  ExpectRefused(*plugin_, *diagram_, control_, stale, "stale");
  EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5005, stale), 1);  // the second time of the same handle

  // Memory that was never a block of the package.
  auto junk = std::make_unique<std::array<unsigned char, 512>>();
  junk->fill(0xA5);
  ExpectRefused(*plugin_, *diagram_, control_, reinterpret_cast<ACQBLOCK>(junk->data()), "foreign");

  // A block of the package keeps working beside the refused handles.
  int live = Add(5005);
  Set(live, "PkStatFunction", "2");
  EXPECT_EQ(Stat(live, Packet({1, 2, 6})).values, std::vector<float>{3});
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

// Simulation without a block: the call without a host block is the global
// one (1); with a host block the readiness and the pins are checked as for
// a block, then no block runs (0).
TEST_F(SigBlocks, SimulationOfTheNullHandleChecksTheHostBlocksPins) {
  int filter = Add(5004);
  int stat = Add(5005);
  struct Case {
    const char* what;
    int node;  // -1: no host block
    LONG inputState, outputState;
    bool packet;  // at the input
    LONG_PTR result;
  } cases[] = {
      {"no host block", -1, 1, 2, true, ACQR_OK},
      {"an open output", filter, 1, -1, true, ACQR_UNCONNECTED},
      {"not ready", filter, 1, 2, false, ACQR_OK},
      {"ready", filter, 1, 2, true, 0},
      {"statistics, reset open", stat, 1, 2, true, 0},
  };
  for (const Case& c : cases) {
    HGLOBAL hf = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TAcqSimFrame));
    auto* f = static_cast<TAcqSimFrame*>(GlobalLock(hf));
    HGLOBAL in = c.packet ? Packet({1}) : nullptr;
    f->ahInput[0] = in;
    f->anInputState[0] = c.inputState;
    f->anInputState[1] = -1;
    f->anOutputState[0] = c.outputState;
    GlobalUnlock(hf);
    HWND host = c.node < 0 ? nullptr : diagram_->HostBlockId(c.node);
    EXPECT_EQ(plugin_->Simulation(host, c.node < 0 ? 5004 : TypeOf(c.node), 0, hf, 0), c.result) << c.what;
    f = static_cast<TAcqSimFrame*>(GlobalLock(hf));
    EXPECT_EQ(f->ahInput[0], in) << c.what;
    EXPECT_EQ(f->ahOutput[0], nullptr) << c.what;
    GlobalUnlock(hf);
    GlobalFree(hf);
    Free(in);
  }
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

TEST_F(SigBlocks, GetInfoAnswersEveryItemForEveryType) {
  const char* names[10][3] = {{"Arithmetik", "Arith", "E1,E2,;A,"}, {"Mathematik", "Math", "E,;A,"},
                              {"Fensterfunktion", "Fenster", "E,;A,"}, {"Spektralanalyse", "Spektrum", "E,;A,"},
                              {"Digitales Filter", "Filter", "E,;A,"}, {"Statistik", "Stat", "E,Re,;A,"},
                              {"NOT", "NOT", "E,;A,"}, {"AND", "AND", "E1,E2,;A,"},
                              {"NAND", "NAND", "E1,E2,;A,"}, {"OR", "OR", "E1,E2,;A,"}};
  for (LONG type = 4999; type <= 5010; ++type) {
    const bool own = type >= 5000 && type <= 5009;
    // Without a block, and with a live block of the type.
    ACQBLOCK block = own ? plugin_->GetParameters(nullptr, type, 0, 0) : 0;
    for (ACQBLOCK handle : {ACQBLOCK(0), block}) {
      for (LONG item = -1; item <= 20; ++item) {
        std::string what = "type " + std::to_string(type) + " item " + std::to_string(item) + (handle ? " block" : "");
        LONG_PTR answer = plugin_->GetInfo(nullptr, type, item, handle, 0, 0);
        const char* text = reinterpret_cast<const char*>(answer);
        switch (item) {
          case eACQINFOTYPECOUNT: EXPECT_EQ(answer, 10) << what; break;
          case eACQINFOVERSION: EXPECT_EQ(answer, 404) << what; break;
          case 6: EXPECT_EQ(answer, 0) << what; break;
          case 7: EXPECT_EQ(answer, 1) << what; break;
          case eACQINFOLONGNAME:
          case eACQINFOSHORTNAME:
          case eACQINFOPORTS:
            if (!own) {
              EXPECT_EQ(answer, -1) << what;
            } else {
              ASSERT_NE(answer, -1) << what;
              EXPECT_STREQ(text, names[type - 5000][item - eACQINFOLONGNAME]) << what;
            }
            break;
          default: EXPECT_EQ(answer, -1) << what; break;
        }
      }
    }
    if (block != 0) {
      EXPECT_EQ(plugin_->DestroyBlock(nullptr, type, block), 1);
    }
  }
}

TEST_F(SigBlocks, BlocksDestroyedInARunNeverStoppedGiveBackWhatTheyHold) {
  // sine -> window -> spectrum -> averaging statistics -> sink, and a
  // sine through filter and math to a sink; after three cycles every block
  // is destroyed, none was stopped.
  hostsim::SourceSpec s;
  s.channels = 1;
  s.values = 64;
  s.rate = 1000;
  s.wave = hostsim::Wave::Sine;
  s.frequency = 125;
  int gen = diagram_->AddSource("gen", s), gen2 = diagram_->AddSource("gen2", s);
  std::string error;
  int win = Add(5002), spec = Add(5003), avg = Add(5005), filt = Add(5004), math = Add(5001);
  Control(avg, "Funktion", "Mittelung");
  const std::pair<int, int> links[] = {{gen, win}, {win, spec}, {spec, avg}, {gen2, filt}, {filt, math}};
  for (auto [from, to] : links) ASSERT_TRUE(diagram_->Connect(from, 0, to, 0, &error)) << error;
  int a = diagram_->AddSink("avg"), m = diagram_->AddSink("math");
  ASSERT_TRUE(diagram_->Connect(avg, 0, a, 0, &error)) << error;
  ASSERT_TRUE(diagram_->Connect(math, 0, m, 0, &error)) << error;
  hostsim::RunResult r = diagram_->Begin();
  for (int c = 0; c < 3; ++c) diagram_->Cycle(r);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  EXPECT_EQ(diagram_->Sinks()[0].packets, 3);
  const size_t held = diagram_->PacketsAlive();  // the average and what waits in the host
  long freed = diagram_->PacketsFreed();
  for (int node : {win, spec, avg, filt, math}) EXPECT_EQ(plugin_->DestroyBlock(nullptr, TypeOf(node), Handle(node)), 1);
  EXPECT_EQ(diagram_->PacketsFreed(), freed + 1);  // the average went back
  EXPECT_EQ(diagram_->PacketsAlive(), held - 1);
  // The host ends the run: its Stoppen calls reach handles that are gone.
  diagram_->End(r);
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  for (const hostsim::BlockRunResult& b : r.blocks) EXPECT_EQ(b.stoppen, 1) << b.name;
}

}  // namespace
