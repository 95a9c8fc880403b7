/*
 * Drives the simulated DAP board through the exported pipe functions and checks the results
 * through the board's own test interface. The tests share one board that lives as long as the
 * library, so the fixture resets it before each test and the tests close the pipes they open. The
 * first tests cover opening, command text, raw bytes and downloads; the last two send whole board
 * programs through $SysIn and compare the words that arrive in $BinOut. Asking for the available
 * count is what makes a started program run, so the helpers do that before they read.
 */
#include <devsim/dapboard.h>
#include <devsim/dapio32.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class SimBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ = DapSimBoard("\\\\.\\Dap7");
    // Drops scripted answers, queued bytes and the absent state left by an earlier test. The count
    // of open pipes survives it, so a pipe left open would upset the OpenPipes checks.
    board_->Reset();
  }
  std::string ReadAll(DWORD h) {
    // Sized from the available count, so one read empties what was queued at that moment.
    std::string s(static_cast<size_t>(DapPipeAvail(h)), '\0');
    DapPipeRead(h, static_cast<LONG>(s.size()), s.data());
    return s;
  }
  devsim::DapBoard* board_ = nullptr;
};

}  // namespace

TEST_F(SimBoard, PipesOpenByNameAndAccessAndCloseAgain) {
  DWORD in = DapPipeOpen("\\\\.\\DAP7\\$SysIn", DAPIO_WRITE);
  // The differing case of "DAP7" and "dap7" must lead to one board, which the count of 2 below
  // confirms.
  DWORD out = DapPipeOpen("\\\\.\\dap7\\$SysOut", DAPIO_READ);
  EXPECT_NE(in, 0u);
  EXPECT_NE(out, 0u);
  EXPECT_EQ(DapPipeOpen("\\\\.\\Dap7\\$SysIn", DAPIO_READ), 0u);  // a command pipe is not read
  EXPECT_EQ(DapPipeOpen("\\\\.\\Dap7\\$Other", DAPIO_READ), 0u);
  EXPECT_EQ(DapSimBoard("\\\\.\\DAP7")->OpenPipes(), 2);
  DapPipeClose(in);
  DapPipeClose(out);
  EXPECT_EQ(DapSimBoard("\\\\.\\Dap7")->OpenPipes(), 0);
  // An absent board refuses even a valid name and access. The next SetUp makes it present again.
  DapSimBoard("\\\\.\\Dap7")->SetPresent(false);
  EXPECT_EQ(DapPipeOpen("\\\\.\\Dap7\\$BinIn", DAPIO_WRITE), 0u);
}

TEST_F(SimBoard, CommandLinesAreRecordedAndAnswered) {
  devsim::DapBoard* b = DapSimBoard("\\\\.\\Dap7");
  b->Reset();
  b->SetAnswer("SDISPLAY RUNNING", "1234\r\n");
  DWORD in = DapPipeOpen("\\\\.\\Dap7\\$SysIn", DAPIO_WRITE);
  DWORD out = DapPipeOpen("\\\\.\\Dap7\\$SysOut", DAPIO_READ);
  const std::string text = "HEL";
  DapPipeWrite(in, 3, text.data());
  EXPECT_EQ(DapPipeAvail(out), 0);  // not a line yet
  // These 7 bytes finish HELLO and begin the next command, so just one answer may be waiting
  // afterwards.
  DapPipeWrite(in, 7, "LO\r\nSDI");
  EXPECT_EQ(ReadAll(out), "Data Acquisition Processor DAPL2000 [4.12 DAP5216a]\r\n");
  DapPipeWrite(in, 15, "SPLAY RUNNING\r\n");
  char line[8];
  // The 8-byte buffer holds "1234" and its zero; the CR and LF are taken from the pipe but not
  // returned.
  DapPipeReadLine(out, sizeof line, line);
  EXPECT_STREQ(line, "1234");
  DapPipeWrite(in, 7, "START\r\n");
  EXPECT_TRUE(b->Started());
  DapPipeWrite(in, 6, "STOP\r\n");
  EXPECT_FALSE(b->Started());
  // Four commands from lines cut at odd places: the pieces must have been joined, without their
  // line ends.
  EXPECT_EQ(b->Commands(), (std::vector<std::string>{"HELLO", "SDISPLAY RUNNING", "START", "STOP"}));
  EXPECT_EQ(b->SysInText(), "HELLO\r\nSDISPLAY RUNNING\r\nSTART\r\nSTOP\r\n");
  // An empty answer replaces the greeting, so the command is still accepted but nothing comes
  // back.
  b->SetAnswer("HELLO", "");
  DapPipeWrite(in, 7, "HELLO\r\n");
  EXPECT_EQ(DapPipeAvail(out), 0);  // a silent board
  DapPipeClose(in);
  DapPipeClose(out);
}

TEST_F(SimBoard, BinaryPipesCarryScriptedBytesAndHonourTheFreeSpace) {
  devsim::DapBoard* b = DapSimBoard("\\\\.\\Dap7");
  DWORD bout = DapPipeOpen("\\\\.\\Dap7\\$BinOut", DAPIO_READ);
  DWORD bin = DapPipeOpen("\\\\.\\Dap7\\$BinIn", DAPIO_WRITE);
  const unsigned char words[] = {1, 0, 2, 0, 0xFF, 0x7F};
  // The board is not started, so these 6 bytes are all that $BinOut holds: 4 are read, and the
  // flush drops the other 2.
  b->PushBinOut(words, sizeof words);
  EXPECT_EQ(DapPipeAvail(bout), 6);
  unsigned char got[4] = {};
  DapPipeRead(bout, 4, got);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[2], 2);
  EXPECT_EQ(DapPipeAvail(bout), 2);
  DapPipeFlush(bout);
  EXPECT_EQ(DapPipeAvail(bout), 0);
  long space = 10;
  // The callback captures the local by reference, so changing space to 20 shows at the next query.
  // It must not be called once this test has ended; the next Reset removes it.
  b->SetBinInSpace([&] { return space; });
  EXPECT_EQ(DapPipeSpace(bin), 10);
  space = 20;
  EXPECT_EQ(DapPipeSpace(bin), 20);
  DapPipeWrite(bin, 3, "abc");
  EXPECT_EQ(b->BinIn(), "abc");
  DapPipeClose(bout);
  DapPipeClose(bin);
}

TEST_F(SimBoard, DownloadsNeedTheBoardsTextPipes) {
  devsim::DapBoard* b = DapSimBoard("\\\\.\\Dap7");
  DWORD in = DapPipeOpen("\\\\.\\Dap7\\$SysIn", DAPIO_WRITE);
  DWORD out = DapPipeOpen("\\\\.\\Dap7\\$SysOut", DAPIO_READ);
  TDapDownload d{sizeof(TDapDownload), in, out, "C:\\DAP\\FFT.BIN", 0, 3};
  EXPECT_EQ(DapModuleDownload(&d), 1u);
  // The handles are swapped, so hSysIn names a $SysOut pipe. The download is refused and must not
  // be recorded, hence the single entry below.
  TDapDownload wrong{sizeof(TDapDownload), out, in, "x", 0, 1};
  EXPECT_EQ(DapModuleDownload(&wrong), 0u);
  ASSERT_EQ(b->Downloads().size(), 1u);
  EXPECT_EQ(b->Downloads()[0].module, "C:\\DAP\\FFT.BIN");
  EXPECT_EQ(b->Downloads()[0].number, 3u);
  DapPipeClose(in);
  DapPipeClose(out);
}

namespace {

// The words waiting in $BinOut.
std::vector<uint16_t> BinOutWords(DWORD binOut) {
  // Counts whole 16-bit words; DapPipeAvail counts bytes.
  std::vector<uint16_t> words(static_cast<size_t>(DapPipeAvail(binOut)) / 2);
  DapPipeRead(binOut, static_cast<LONG>(words.size() * 2), words.data());
  return words;
}

// Volts to a signed 16-bit reading, with 5 V as 32768 steps, rounded to the nearest: 1 V gives
// floor(6554.1) = 6554. The bits are then kept as an unsigned word.
uint16_t Converted(double volts) { return static_cast<uint16_t>(static_cast<int16_t>(std::floor(volts * 6553.6 + 0.5))); }

}  // namespace

// The input section samples the signals at the entry time; SEPARATE deals
// a multiplexed pipe to two pipes, MERGEF numbers their values for the
// host; the count ends the sampling.
TEST_F(SimBoard, ProgramSamplesItsEntriesAndRoutesThemToTheHost) {
  DWORD in = DapPipeOpen("\\\\.\\Dap7\\$SysIn", DAPIO_WRITE);
  DWORD out = DapPipeOpen("\\\\.\\Dap7\\$BinOut", DAPIO_READ);
  // Two entries make one scan, so COUNT 8 ends after four scans. SEPARATE sends the analog values
  // to P1 and the port values to P2.
  const std::string program =
      "RESET\r\nPIPE P1\r\nPIPE P2\r\nIDEF IN 2\r\n  SET IP0 S1 10\r\n  SET IP1 B0\r\n  TIME 100.00\r\n  COUNT 8\r\n"
      "END\r\nPDEF PRO\r\n  SEPARATE (IP(0,1),P1,P2)\r\n  MERGEF (P1,P2, $BINOUT)\r\nEND\r\n";
  DapPipeWrite(in, static_cast<LONG>(program.size()), program.data());
  EXPECT_EQ(DapPipeAvail(out), 0);  // nothing before START
  DapPipeWrite(in, 7, "START\r\n");
  std::vector<uint16_t> want;
  for (int scan = 0; scan < 4; ++scan) {
    // Channel 1 with gain 10 at entry 2 scan; the digital port counts the scans.
    const double t = 2 * scan * 100e-6;
    // MERGEF puts the pipe's number before each value: 0 for P1, 1 for P2. The entries are 100
    // microseconds apart, so scan 3 samples channel 1 at 600 microseconds. Four scans give 16
    // words.
    want.insert(want.end(), {0, Converted(10 * devsim::DapSimSignal(1, t)), 1, static_cast<uint16_t>(scan)});
  }
  EXPECT_EQ(BinOutWords(out), want);
  // Asking again runs the program once more, and it must add nothing after its count is reached.
  EXPECT_TRUE(BinOutWords(out).empty());  // four scans counted: the board is done
  EXPECT_EQ(board_->Log(), (std::vector<std::string>{}));
  DapPipeClose(in);
  DapPipeClose(out);
}

// Host words through $BININ: SEPARATEF by their numbers, NMERGE in rounds
// of two values of one pipe and one of the other; a 32-bit pipe moves its
// values as two words. The commands it does not run the board notes once.
TEST_F(SimBoard, ProgramCarriesHostWordsAndNotesWhatItDoesNotRun) {
  DWORD in = DapPipeOpen("\\\\.\\Dap7\\$SysIn", DAPIO_WRITE);
  DWORD binIn = DapPipeOpen("\\\\.\\Dap7\\$BinIn", DAPIO_WRITE);
  DWORD out = DapPipeOpen("\\\\.\\Dap7\\$BinOut", DAPIO_READ);
  // The VECTOR command is split inside its parentheses, so the board must join both lines into one
  // command. START comes before any host data, so the program has to wait for words.
  const std::string program =
      "RESET\r\nPIPE P3\r\nPIPE P4\r\nVECTOR FIR0=(1,2,3,4,5,6,7,8,\r\n9,10)\r\nPDEF PRO\r\n  SEPARATEF ($BININ,P3,P4)\r\n"
      "  NMERGE (2,P3,1,P4, $BINOUT)\r\n  FIRFILTER (P3,FIR0,10,1,0,0,P5)\r\n  FIRFILTER (P4,FIR0,10,1,0,0,P6)\r\nEND\r\n"
      "ODEF OUT 1\r\n  SET OP0 A0\r\nEND\r\nSTART\r\n";
  DapPipeWrite(in, static_cast<LONG>(program.size()), program.data());
  // Pairs of pipe number and value: P3 gets 10, 11, 12, 13 and P4 gets 20, 21, 22. Number 7
  // matches neither output, so 99 must not appear.
  const uint16_t host[] = {0, 10, 1, 20, 0, 11, 1, 21, 0, 12, 0, 13, 1, 22, 7, 99};
  DapPipeWrite(binIn, sizeof host, host);
  // Two full rounds: 10, 11 with 20, then 12, 13 with 21. The 22 stays behind because P3 has no
  // values left for a third round.
  EXPECT_EQ(BinOutWords(out), (std::vector<uint16_t>{10, 11, 20, 12, 13, 21}));
  // FIRFILTER occurs twice in the program but is noted once, and the notes follow the order of
  // first use.
  EXPECT_EQ(board_->Log(), (std::vector<std::string>{"VECTOR ignored", "FIRFILTER ignored", "ODEF ignored"}));
  EXPECT_EQ(board_->BinIn().size(), sizeof host);  // what the host wrote stays on record
  DapPipeClose(in);
  DapPipeClose(binIn);
  DapPipeClose(out);
}
