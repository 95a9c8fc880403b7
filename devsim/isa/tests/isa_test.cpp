// The simulated ISA bus and its boards as the drivers see them through
// the port functions.
#include <conio.h>
#include <devsim/dt282x.h>
#include <devsim/mec1000.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Checks the bus and its boards through the port functions, with a manual clock so that sample
// counts are exact. The fixture installs its bus behind those functions for each test and removes
// it afterwards. A test sets up a board through its ports, advances the clock and then checks the
// results, relying on Advance to wait for the board threads. The clock is declared before the bus
// because the bus still uses it while being destroyed.
class Bus : public ::testing::Test {
 protected:
  void SetUp() override { bus.Install(); }
  void TearDown() override { bus.Uninstall(); }
  devsim::ManualClock clock;
  devsim::IsaBus bus{&clock};
};

TEST_F(Bus, PortsWithoutABoardReadAsAnEmptyBus) {
  EXPECT_EQ(_inp(0x300), 0xFF);
  EXPECT_EQ(_inpw(0x302), 0xFFFF);
  // Reads give the same value with no bus installed at all, and _outp returns the byte it was
  // given.
  bus.Uninstall();
  EXPECT_EQ(_inpw(0x200), 0xFFFF);
  EXPECT_EQ(_outp(0x200, 0x1234), 0x34);
}

TEST_F(Bus, DmaStopsAtTerminalCount) {
  uint16_t buffer[3] = {0, 0, 0};
  bus.ProgramDma(5, buffer, 2);
  EXPECT_TRUE(bus.DmaWrite(5, 7));
  EXPECT_TRUE(bus.DmaWrite(5, 8));
  EXPECT_FALSE(bus.DmaWrite(5, 9));
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(buffer[1], 8);
  EXPECT_EQ(buffer[2], 0);
  EXPECT_FALSE(bus.DmaWrite(9, 1));
}

// Reads until status bit 0 reports no more answer bytes, so the result includes the line end.
std::string Line(uint16_t base) {
  std::string s;
  while ((_inp(base + 4) & 0x01) == 0) s.push_back(static_cast<char>(_inp(base)));
  return s;
}

void Send(uint16_t base, const std::string& text) {
  for (char c : text + "\r\n") _outp(base, c);
}

TEST_F(Bus, Mec1000AnswersItsCommandsAndCountsSamplesInTheStatus) {
  devsim::Mec1000Board board(&bus, 1, devsim::RampSignal());
  const uint16_t base = 0x210;
  EXPECT_EQ(_inp(base + 4), 0x61);  // nothing waiting
  Send(base, "!");
  // The reset byte has no line end, so it is read directly.
  EXPECT_EQ(_inp(base), 0xE9);
  Send(base, "CHLIST ?");
  EXPECT_EQ(Line(base), "CHLIST 0 1 2 3 4 5 6 7\r\n");
  Send(base, "SEL 2");
  Send(base, "SEL 0");
  Send(base, "VLIST ?");
  EXPECT_EQ(Line(base), "VLIST 0 2\r\n");
  Send(base, "RATE 1000");
  Send(base, "START");
  clock.Advance(0.256);  // 256 scans of two words: one block
  // 0xC1 is no answer waiting (0x01), less than two blocks (0x40) and data present (0x80).
  EXPECT_EQ(_inp(base + 4), 0xC1);
  clock.Advance(0.256);
  EXPECT_EQ(_inp(base + 4), 0x81);  // a second block waits
  EXPECT_EQ(_inpw(base + 2), 0);     // channel 0, scan 0
  EXPECT_EQ(_inpw(base + 2), 2000);  // channel 2, scan 0
  EXPECT_EQ(_inpw(base + 2), 2);     // channel 0, scan 1: 3 with bit 0 cleared
}

TEST_F(Bus, Mec1000RaisesItsInterruptOnItsOwnThreadPerBlock) {
  devsim::Mec1000Board board(&bus, 0, devsim::RampSignal());
  // The handler is a plain function pointer and cannot capture, so it reports through statics.
  static std::atomic<int> calls{0};
  static std::atomic<bool> elsewhere{false};
  static std::thread::id main;
  main = std::this_thread::get_id();
  calls = 0;
  bus.SetHandler(5, [] {
    ++calls;
    elsewhere = elsewhere || std::this_thread::get_id() != main;
    // Taking the whole block each time keeps the two-block FIFO from overflowing over nine
    // interrupts.
    for (int i = 0; i < 512; ++i) _inpw(0x202);
  });
  Send(0x200, "SETUP IRQ 5");
  Send(0x200, "SEL 1");
  Send(0x200, "RATE 10000");
  Send(0x200, "START");
  clock.Advance(0.5);  // 5000 words: 9 whole blocks
  EXPECT_EQ(calls.load(), 9);
  EXPECT_TRUE(elsewhere.load());
  EXPECT_EQ(board.Overruns(), 0u);
  bus.SetHandler(5, nullptr);
}

TEST_F(Bus, Dt282xDmaRunFillsBothChannelsAndInterruptsAtEachTerminalCount) {
  devsim::Dt282xBoard board(&bus, 0x240, 12, 5, 6, 7, devsim::RampSignal());
  uint16_t a[4] = {}, b[4] = {};
  bus.ProgramDma(5, a, 4);
  bus.ProgramDma(6, b, 4);
  static std::atomic<int> irqs{0};
  irqs = 0;
  bus.SetHandler(7, [] {
    ++irqs;
    // None of the start bits in 0x000C is set, so this clears the done flag without starting a
    // conversion.
    _outpw(0x240 + 12, 0x5400);  // acknowledge, run on
  });
  _outpw(0x240 + 14, 0x00D7);  // 10 us per conversion
  // Bit 15 opens the list, the next two control writes enter channels 3 and 9, and clearing the
  // bit closes it again.
  _outpw(0x240 + 2, 0x8000);
  _outpw(0x240 + 0, 3);
  _outpw(0x240 + 0, 9);
  _outpw(0x240 + 2, 0x0001);
  _outpw(0x240 + 0, 0x0240 | 9);
  _outpw(0x240 + 12, 0x1000 | 0x0400 | 0x0008);
  // Eight conversions are due: four fill the first buffer and four the second, each with its own
  // interrupt.
  clock.Advance(80e-6);
  EXPECT_EQ(irqs.load(), 2);
  EXPECT_EQ(a[0], board.CodeFor(3, 0));
  EXPECT_EQ(a[1], board.CodeFor(9, 0));
  // The second buffer starts at conversion 4, which with two channels is channel 3 of scan 2.
  EXPECT_EQ(b[0], board.CodeFor(3, 2));
  EXPECT_EQ(board.Lost(), 0u);
  _outpw(0x240 + 12, 0x0001);
  EXPECT_FALSE(board.Scanning());
  // The handler is removed before the board goes out of scope.
  bus.SetHandler(7, nullptr);
}

}  // namespace
