// The exports of a framework package called directly, as a host would.
#include <algorithm>
#include <cstring>

#include "passfixture.h"

namespace {

// The tests call both sides of the plug-in interface by hand: first the exports of the package,
// with valid, null and stale handles, then the messages that the host window answers for a block.
// A block made through GetParameters belongs to the test and must go back through DestroyBlock.
// Several tests also check that no lock or packet is left over. Numbers and addresses share the
// same integer results, so each check has to cast to what the item or message returns.
LONG_PTR Info(hostsim::BlockPlugin& p, LONG type, LONG item, ACQBLOCK block = 0) {
  return p.GetInfo(nullptr, type, item, block, 0, 0);
}

// An answer of 0 or -1 is no address, so it is shown as <0> or <-1>. A wrong answer then fails the
// comparison instead of being read as a text.
std::string Text(LONG_PTR answer) {
  return answer == 0 || answer == -1 ? "<" + std::to_string(answer) + ">" : reinterpret_cast<const char*>(answer);
}

TEST_F(PassDiagram, GetInfoAnswersFromOneTable) {
  struct Case {
    LONG type;
    LONG item;
    LONG_PTR number;   // expected number, or
    const char* text;  // expected text
  };
  // Items 1, 5 and 7 answer alike for a foreign type, while items 2 and 6 depend on it: for 5001
  // they give -1 and 0. The number column is ignored in rows that have a text.
  const Case cases[] = {
      {5000, 1, 1, nullptr},  {9999, 1, 1, nullptr},    {5000, 2, 0, "Durchreicher"}, {5000, 3, 0, "Pass"},
      {5001, 2, -1, nullptr}, {5000, 5, 404, nullptr},  {1, 5, 404, nullptr},         {5000, 6, 1, nullptr},
      {5001, 6, 0, nullptr},  {5001, 7, 1, nullptr},    {5000, 8, 0, ""},             {5000, 11, -1, nullptr},
      {5000, 0, -1, nullptr}, {5000, 9, -1, nullptr},   {5000, 10, -1, nullptr},      {5000, 12, -1, nullptr},
  };
  for (const Case& c : cases) {
    LONG_PTR answer = Info(*plugin_, c.type, c.item);
    if (c.text)
      EXPECT_EQ(Text(answer), c.text) << c.type << " item " << c.item;
    else
      EXPECT_EQ(answer, c.number) << c.type << " item " << c.item;
  }
  // Item 4 needs the block; without one the buffer comes back as it was.
  ACQBLOCK b = plugin_->GetParameters(nullptr, 5000, 0, 0);
  // The call with a block must come first, because it fills the buffer that the next two calls
  // hand back unchanged.
  EXPECT_EQ(Text(Info(*plugin_, 5000, 4, b)), "E,;A,");
  EXPECT_EQ(Text(Info(*plugin_, 5020, 4, 0)), "E,;A,");
  EXPECT_EQ(Text(Info(*plugin_, 5000, 4, 0)), "E,;A,");
  plugin_->DestroyBlock(nullptr, 5000, b);
}

TEST_F(PassDiagram, ExportsAnswerNeutrallyForNullAndForeignHandles) {
  // An unknown type yields the null handle and not a block.
  EXPECT_EQ(plugin_->GetParameters(nullptr, 5001, 0, 0), 0);
  ACQBLOCK b = plugin_->GetParameters(nullptr, 5000, 0, 0);
  ASSERT_NE(b, 0);
  EXPECT_EQ(plugin_->GetParameters(nullptr, 5000, b, 0), b);  // the dialog runs, the handle stays
  // The neutral answer differs by export: InitSim and Starten give 0 for no block, Stoppen gives
  // 1.
  EXPECT_EQ(plugin_->InitSim(nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(plugin_->Starten(nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(plugin_->Stoppen(nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(plugin_->Pause(nullptr, 5000, b, 1, 0), 1);
  EXPECT_EQ(plugin_->Command(nullptr, 40001, 0), 0);
  EXPECT_EQ(plugin_->GetGlobalPars(0, 0), nullptr);
  EXPECT_EQ(plugin_->SetGlobalPars(nullptr, 0, 0), 1);
  EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5000, b), 1);
  // The handle is stale now: every export refuses it without touching it.
  HGLOBAL frame = GlobalAlloc(GHND, sizeof(TAcqSimFrame));
  EXPECT_EQ(plugin_->GetParameters(nullptr, 5000, b, 0), 0);
  EXPECT_EQ(plugin_->Simulation(nullptr, 5000, b, frame, 0), 0);
  EXPECT_EQ(plugin_->InitSim(nullptr, 5000, b, 0, 0), 0);
  EXPECT_EQ(plugin_->Stoppen(nullptr, 5000, b, 0, 0), 1);
  // Destroying the block a second time still answers 1, so the host cannot tell from the result
  // that the handle was stale.
  EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5000, b), 1);
  // A count of 0 shows that the refused Simulation call left no lock on the frame.
  EXPECT_EQ(winplat::GlobalLockCount(frame), 0);
  GlobalFree(frame);
}

TEST_F(PassDiagram, SimulationWithAFrameThatCannotBeLockedTouchesNothing) {
  int gen = diagram_->AddSource("gen", hostsim::SourceSpec{});
  int p = diagram_->AddBlock(5000, "p");
  ASSERT_TRUE(diagram_->Connect(gen, 0, p, 0, &error_));
  HGLOBAL frame = GlobalAlloc(GHND, sizeof(TAcqSimFrame));
  HGLOBAL packet = GlobalAlloc(GHND, AcqPacketBytes(4));
  auto* f = static_cast<TAcqSimFrame*>(GlobalLock(frame));
  f->ahInput[0] = packet;
  GlobalUnlock(frame);
  // From here on every lock of this frame fails, so the test has to place its packet before and
  // lift the failure before it looks at the frame again.
  winplat::FailGlobalLock(frame);
  EXPECT_EQ(plugin_->Simulation(diagram_->HostBlockId(p), 5000, diagram_->Handle(p), frame, 0), ACQR_ERROR);
  winplat::FailGlobalLock(nullptr);
  f = static_cast<TAcqSimFrame*>(GlobalLock(frame));
  // The packet must still be in the input. Had the block freed it, the GlobalFree below would free
  // it twice.
  EXPECT_EQ(f->ahInput[0], packet);
  EXPECT_EQ(f->ahOutput[0], nullptr);
  GlobalUnlock(frame);
  GlobalFree(packet);
  GlobalFree(frame);
}

// The host's packet memory is reused: a packet given back comes again for
// the next request of its size, zeroed as a new packet is; a request of
// another size gets a packet of its own.
TEST_F(PassDiagram, APacketGivenBackComesAgainZeroed) {
  HWND w = diagram_->HostWindow();
  // The number of values travels in the second message parameter, and the handle comes back as the
  // message result.
  auto alloc = [&](LPARAM values) { return reinterpret_cast<HGLOBAL>(SendMessageA(w, ACQM_PACKETALLOC, 0, values)); };
  auto give = [&](HGLOBAL h) { SendMessageA(w, ACQM_PACKETFREE, reinterpret_cast<WPARAM>(h), 0); };
  HGLOBAL a = alloc(100);
  ASSERT_NE(a, nullptr);
  const SIZE_T bytes = GlobalSize(a);
  ASSERT_EQ(bytes, AcqPacketBytes(100));
  // The packet is filled with a nonzero pattern, since fresh memory is zero anyway and would not
  // show whether reuse clears it.
  std::memset(GlobalLock(a), 0xA5, bytes);
  GlobalUnlock(a);
  give(a);
  // This request comes while the 100-value packet lies unused, so it shows that a packet of the
  // wrong size is not handed out.
  HGLOBAL other = alloc(50);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GlobalSize(other), AcqPacketBytes(50));
  HGLOBAL b = alloc(100);
  EXPECT_EQ(b, a);
  ASSERT_EQ(GlobalSize(b), bytes);
  const auto* p = static_cast<const BYTE*>(GlobalLock(b));
  EXPECT_TRUE(std::all_of(p, p + bytes, [](BYTE v) { return v == 0; }));
  GlobalUnlock(b);
  give(b);
  give(other);
  // The counters count requests and not memory: a and b are the same packet, yet they count as two
  // of the three.
  EXPECT_EQ(diagram_->PacketsAllocated(), 3);
  EXPECT_EQ(diagram_->PacketsFreed(), 3);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

TEST_F(PassDiagram, HostWindowAnswersTheMessagesOfTheFamily) {
  // The umlaut is one byte in the ANSI code page, which is why the title is 10 characters long
  // further down. In UTF-8 it would be 11.
  int p = diagram_->AddBlock(5000, "p", "Verst\xe4rker");
  HWND w = diagram_->HostWindow();
  WPARAM id = reinterpret_cast<WPARAM>(diagram_->HostBlockId(p));
  EXPECT_EQ(reinterpret_cast<const TAcqRateRecord*>(SendMessageA(w, ACQM_RATEGET, 0, 0))->dRate, 1000.0);
  // A first parameter of 0 only asks for the size. Any other value here sets it, and the last call
  // shows that 512 has stayed.
  EXPECT_EQ(SendMessageA(w, ACQM_PACKETSIZEGET, 0, 0), 256);
  EXPECT_EQ(SendMessageA(w, ACQM_PACKETSIZEGET, 512, 0), 512);
  EXPECT_EQ(SendMessageA(w, ACQM_PACKETSIZEGET, 0, 0), 512);
  // The levels come back as addresses of floats, because an integer result would lose the fraction
  // of 2.5.
  EXPECT_EQ(*reinterpret_cast<const float*>(SendMessageA(w, ACQM_LOGICHIGHGET, 0, 0)), 5.0f);
  EXPECT_EQ(*reinterpret_cast<const float*>(SendMessageA(w, ACQM_LOGICLOWGET, 0, 0)), 0.0f);
  EXPECT_EQ(*reinterpret_cast<const float*>(SendMessageA(w, ACQM_LOGICTHRESHOLDGET, 0, 0)), 2.5f);
  EXPECT_EQ(SendMessageA(w, ACQM_BLOCKCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(w, ACQM_LINKCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(w, ACQM_BLOCKTYPE, id, 0), 5000);
  EXPECT_EQ(SendMessageA(w, ACQM_INPUTCOUNT, id, 0), 1);
  EXPECT_EQ(SendMessageA(w, ACQM_OUTPUTCOUNT, id, 0), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(SendMessageA(w, ACQM_PINNAME, id, 1100)), "A");
  // Nothing is connected in this diagram, so the pin answers -1.
  EXPECT_EQ(SendMessageA(w, ACQM_PINCONNECTION, id, 1000), -1);
  EXPECT_STREQ(reinterpret_cast<const char*>(SendMessageA(w, ACQM_UOMTEXT, 3, 1)), "Hz");
  double v = 2.5;
  EXPECT_STREQ(reinterpret_cast<const char*>(SendMessageA(w, ACQM_NUMBERTOTEXT, 3, reinterpret_cast<LPARAM>(&v))),
               "2.500");
  auto print = reinterpret_cast<TAcqPrintfFn>(SendMessageA(w, ACQM_PRINTFGET, 0, 0));
  char text[64];
  print(text, "%.2f V", 1.25);
  EXPECT_STREQ(text, "1.25 V");
  print(text, "%s", 1.25);  // not a double conversion: printed plainly, never read as a text
  EXPECT_STREQ(text, "1.25");
  auto scan = reinterpret_cast<TAcqScanfFn>(SendMessageA(w, ACQM_SCANFGET, 0, 0));
  double read = 0;
  // The result is the number of fields converted, so a text that is no number gives 0.
  EXPECT_EQ(scan("3.75", "%lf", &read), 1);
  EXPECT_EQ(read, 3.75);
  EXPECT_EQ(scan("abc", "%lf", &read), 0);
  DWORD s1 = static_cast<DWORD>(SendMessageA(w, ACQM_STAMPGET, 0, 0));
  // Every request advances the stamp, so merely asking for it changes what the next caller gets.
  EXPECT_EQ(static_cast<DWORD>(SendMessageA(w, ACQM_STAMPGET, 0, 0)), s1 + 1);
  char path[MAX_PATH] = "*.dat";
  // The selection answers 0, meaning no file was chosen. The same buffer then receives the profile
  // path.
  EXPECT_EQ(SendMessageA(w, ACQM_FILESELECT, 0, reinterpret_cast<LPARAM>(path)), 0);
  SendMessageA(w, ACQM_PROFILEPATH, 0, reinterpret_cast<LPARAM>(path));
  EXPECT_STREQ(path, "C:\\VORLAN\\VORLAN.INI");
  SendMessageA(w, ACQM_HELP, 0, 0);
  EXPECT_EQ(diagram_->HelpRequests(), 1);
  char title[15];
  EXPECT_EQ(GetWindowTextA(diagram_->HostBlockId(p), title, sizeof title), 10);
  EXPECT_STREQ(title, "Verst\xe4rker");

  // A packet of 3 channels by 100 values, with a zeroed body; its header
  // copied whole into another.
  HGLOBAL a = reinterpret_cast<HGLOBAL>(SendMessageA(w, ACQM_PACKETALLOC, 0, 300));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GlobalSize(a), AcqPacketBytes(300));
  auto* pa = static_cast<TAcqPacket*>(GlobalLock(a));
  EXPECT_EQ(pa->afValues[299], 0.0f);
  pa->header.nValues = 300;
  pa->header.nChannels = 3;
  pa->header.dXDelta = 0.5;
  pa->header.nStamp = 9;
  GlobalUnlock(a);
  TAcqPacketHeader copy{};
  SendMessageA(w, ACQM_HEADERCOPY, reinterpret_cast<WPARAM>(a), reinterpret_cast<LPARAM>(&copy));
  // The casts hand EXPECT_EQ a temporary, as it takes its arguments by reference and would
  // otherwise bind to the record's field itself.
  EXPECT_EQ(LONG(copy.nValues), 300);
  EXPECT_EQ(LONG(copy.nChannels), 3);
  EXPECT_EQ(double(copy.dXDelta), 0.5);
  EXPECT_EQ(DWORD(copy.nStamp), 9u);
  // A negative size is refused with a null handle and must not count as a living packet below.
  EXPECT_EQ(SendMessageA(w, ACQM_PACKETALLOC, 0, -1), 0);
  EXPECT_EQ(SendMessageA(w, ACQM_PACKETFREE, reinterpret_cast<WPARAM>(a), 0), 0);
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

}  // namespace
