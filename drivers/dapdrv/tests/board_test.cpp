/*
 * Exercises the driver's board side against the fixture's simulated board: parsing the hello
 * answer, start-up, settings and capability files, commands, binary writes, error queues and
 * gains. A typical test sets the board's answers or writes an ini file, calls the driver, then
 * compares what the board received, the message boxes and the driver's record dap::Dap(). That
 * record is shared by the whole driver, so values set in it must be in place before the call that
 * reads them. Tests that send commands or data open the pipes first.
 */
#include <cmath>
#include <cstring>

#include "fixture.h"

// C linkage keeps the parameter types out of the symbol, so these two declarations have to be kept
// in step with the driver's definitions by hand.
extern "C" LONG WINAPI DapPrint(HANDLE, const char* text);
extern "C" LONG_PTR WINAPI SetInit(LONG, void*, LONG_PTR, LONG_PTR);

using daptest::DapTest;

// The version is the number times 100, plus 400 for DAPL2000: "4.12" gives 412 + 400 = 812, while
// "3.30" of plain DAPL stays 330.
TEST(DapHello, VersionAndBoardNameFromTheAnswer) {
  struct Case {
    const char* answer;
    bool found;
    // 500 is the version of a board that is recognised but gives no readable number; 0 goes with
    // an answer that is refused.
    LONG version;
    const char* name;
  } cases[] = {
      {"Data Acquisition Processor DAPL2000 [4.12 DAP5216a]\r\n", true, 812, "DAP5216a"},
      {"Accel DAPL [3.30 DAP3200e/103]", true, 330, "DAP3200e/103"},
      {"DAPL2000 [4.12]", true, 500, ""},           // no blank: no name, no version
      {"DAPL2000 [V4 board]", true, 500, "board"},  // no "." in the second place
      {"DAPL2000 [5.20 " "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA]", true, 920, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"Hello from somewhere else", false, 0, ""},
      // A version that is no board language version is an unknown board, never a cast of any double.
      {"Data Acquisition Processor DAPL2000 [9.9e99 DAP5216a]", false, 0, ""},
      {"Data Acquisition Processor DAPL [1.e308 DAP3200]", false, 0, ""},
      {"Data Acquisition Processor DAPL [4.1.2 DAP3200]", false, 0, ""},
  };
  for (const auto& c : cases) {
    LONG version = 0;
    // The 40 letters in the table show the cut: 31 of them fit, and the last byte holds the
    // terminator.
    char name[32] = {};
    EXPECT_EQ(dap::ParseHello(c.answer, &version, name, sizeof name), c.found) << c.answer;
    EXPECT_EQ(version, c.version) << c.answer;
    EXPECT_STREQ(name, c.name) << c.answer;
  }
}

// CC3 has two characters and ends the list, so the valid CC4 after it is not loaded. CC2 names no
// number and gets 1024.
TEST_F(DapTest, StartUpResetsTheBoardAndLoadsTheDownloadList) {
  WriteFile("vorlan.ini", "[DAP]\r\nCC1=C:\\DAP\\FFT.BIN 3\r\nCC2=C:\\DAP\\EXTRA.BIN\r\nCC3=xx\r\nCC4=C:\\NOT.BIN 1\r\n");
  EXPECT_EQ(dap::nBoardInit(window_), 0);
  // RESET comes after the query for a running measurement, because a reset would end one. HELLO is
  // sent again at the end.
  EXPECT_EQ(board_->Commands(),
            (std::vector<std::string>{"HELLO", "SDISPLAY RUNNING", "RESET", "VAR RUNNING = 0 ", "HELLO"}));
  EXPECT_EQ(board_->SysInText(), "HELLO\r\nSDISPLAY RUNNING\r\nRESET\r\nVAR RUNNING = 0 \r\nHELLO\r\n");
  auto downloads = board_->Downloads();
  ASSERT_EQ(downloads.size(), 2u);  // the list ends at an entry of two characters
  EXPECT_EQ(downloads[0].module, "C:\\DAP\\FFT.BIN");
  EXPECT_EQ(downloads[0].number, 3u);
  EXPECT_EQ(downloads[1].module, "C:\\DAP\\EXTRA.BIN");
  EXPECT_EQ(downloads[1].number, 1024u);
  EXPECT_EQ(dap::Dap().lDaplVersion, 812);
  EXPECT_TRUE(boxes_.empty());
  // Start-up opens four pipes and has closed them all again by the time it returns.
  EXPECT_EQ(board_->OpenPipes(), 0);
  EXPECT_EQ(board_->PipeOpens(), 4);
}

TEST_F(DapTest, SilentOrMissingBoardEndsTheStartUpWithItsMessage) {
  // An empty answer counts as no board: the call returns 1051 and the version stays at 500.
  board_->SetAnswer("HELLO", "");
  EXPECT_EQ(dap::nBoardInit(window_), 1051);
  EXPECT_EQ(dap::Dap().lDaplVersion, 500);
  board_->Reset();
  board_->SetPresent(false);
  // The host's way in, SetInit, turns the failure into a message box. One box after both calls
  // shows that the failure is not reported twice.
  SetInit(eACQHOSTWINDOW, window_, 404, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "DAP-Karte oder Treiber fehlt oder antwortet nicht.");
}

// A board whose version does not parse is not known: the start-up ends
// with its message.
TEST_F(DapTest, HelloVersionOutsideTheLanguageIsAnUnknownBoard) {
  // The text has the shape of a hello answer, yet its version is refused, so start-up returns the
  // same 1051 as for a silent board.
  board_->SetAnswer("HELLO", "Data Acquisition Processor DAPL2000 [9.9e99 DAP5216a]\r\n");
  EXPECT_EQ(dap::nBoardInit(window_), 1051);
  EXPECT_EQ(dap::Dap().lDaplVersion, 500);
}

TEST_F(DapTest, RunningMeasurementIsLeftAlone) {
  // An answer other than zero means that a measurement runs. RESET, the variable and the downloads
  // are then left out, but start-up still succeeds with 0 and only warns.
  board_->SetAnswer("SDISPLAY RUNNING", "17\r\n");
  WriteFile("vorlan.ini", "[DAP]\r\nCC1=C:\\DAP\\FFT.BIN 3\r\n");
  EXPECT_EQ(dap::nBoardInit(window_), 0);
  EXPECT_EQ(board_->Commands(), (std::vector<std::string>{"HELLO", "SDISPLAY RUNNING", "HELLO"}));
  EXPECT_TRUE(board_->Downloads().empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Achtung: Auf der Karte läuft eine Messung");
  EXPECT_EQ(captions_[0], "DAP-Meldung");
  EXPECT_EQ(dap::Dap().fBoardBusy, 0);
}

TEST_F(DapTest, BoardSettingsComeFromTheIniSection) {
  WriteFile("vorlan.ini",
            "[DAP]\r\nADRange=4\r\nDARange=1\r\nSampleHold=3\r\nCounter=1\r\nFSMerge=1\r\nAinExpand=0\r\n"
            "ColdChannel=5\r\nUNCName=\\\\Lab\\Dap1\r\ndebug=Ja\r\n");
  // SampleHold=3 sets its flag just as 1 does, AinExpand=0 sets none, and the missing cold average
  // key falls back to 100.
  dap::ReadBoardSettings();
  const dap::DapModule& d = dap::Dap();
  EXPECT_EQ(d.lADRange, 4);
  EXPECT_EQ(d.lDARange, 1);
  EXPECT_EQ(d.lColdChannel, 5);
  EXPECT_EQ(d.lColdAverage, 100);
  EXPECT_STREQ(d.szUNCName, "\\\\Lab\\Dap1");
  EXPECT_EQ(d.lBoardFlags, dap::kBoardSampleHold | dap::kBoardCounter | dap::kBoardFSMerge | dap::kBoardCommandLog);
  struct Case {
    const char* debug;
    uint32_t bits;
  } cases[] = {{"Voll", 0x22}, {"full", 0x22}, {"yes", 0x2}, {"no", 0}, {"", 0}};
  for (const auto& c : cases) {
    // The file is replaced on each turn and read again. Going from "full" (0x22) to "yes" (0x2)
    // and "no" (0) shows that a new reading also clears flags; d is a reference and sees the new
    // values.
    WriteFile("vorlan.ini", std::string("[DAP]\r\ndebug=") + c.debug + "\r\n");
    dap::ReadBoardSettings();
    EXPECT_EQ(d.lBoardFlags & 0x22, c.bits) << c.debug;
  }
}

TEST_F(DapTest, CapabilitiesOfTheBoardsSectionOrOfTheUnknownBoards) {
  WriteFile("DAP.CAP",
            "[?]\r\nBoardType=Unbekannt \r\nTimeMinIn=2.5\r\n"
            "[DAP5216a]\r\nBoardType=DAP 5216a\r\nSameAs=DAP5200\r\nTimeMinIn=9\r\n"
            "[DAP5200]\r\nTimeMinIn=1.0\r\nTimeMax=5000\r\nRangesIn=ce\r\nRangesOut=xyz\r\nMaximumGain=100\r\n"
            "BoardClass=a\r\nFFTMode=0\r\n");
  dap::DapModule& d = dap::Dap();
  std::snprintf(d.szCapPath, sizeof d.szCapPath, "%s/DAP.CAP", dir_.c_str());
  // The board name selects the section, so it and the path must be set before the call. SameAs
  // then leads on to DAP5200, whose TimeMinIn of 1.0 wins over the 9 beside SameAs, while
  // BoardType comes from the first section.
  std::strcpy(d.szBoardName, "DAP5216a");
  dap::ReadCapabilities();
  EXPECT_STREQ(d.szBoardType, "DAP 5216a");
  EXPECT_DOUBLE_EQ(d.dTimeMinIn, 1.0);  // after SameAs, from the other section
  EXPECT_DOUBLE_EQ(d.dTimeMax, 5000);
  EXPECT_DOUBLE_EQ(d.dTimeMinOut, 3.0);
  // Input ranges a to e take bits 0 to 4 and output ranges start at bit 5: c and e give 4 + 16 =
  // 0x14, and abcd both ways give 0x0F + 0x1E0 = 0x1EF.
  EXPECT_EQ(d.wRanges, 0x14);  // c and e in; no letter out
  EXPECT_DOUBLE_EQ(d.dMaximumGain, 100);
  EXPECT_EQ(d.lBoardClass, 1);
  EXPECT_EQ(d.lFFTMode, 0);
  std::strcpy(d.szBoardName, "DAP9999");
  dap::ReadCapabilities();
  // A name without a section falls back to "[?]": the board type gets the name appended, and the
  // name itself becomes "?".
  EXPECT_STREQ(d.szBoardType, "UnbekanntDAP9999");
  EXPECT_STREQ(d.szBoardName, "?");
  EXPECT_DOUBLE_EQ(d.dTimeMinIn, 2.5);
  EXPECT_DOUBLE_EQ(d.dTimeMax, 104856);  // as the file defaults it
  EXPECT_EQ(d.wRanges, 0x1EF);  // abcd in and out
  EXPECT_EQ(d.lBoardClass, 0);
}

TEST_F(DapTest, CommandsNeedAnOpenPipeAndAnIdleBoard) {
  EXPECT_EQ(dap::DapCommand("START\r\n"), -1);
  dap::PipesOpen();
  ASSERT_TRUE(dap::fPipesOpen());
  EXPECT_EQ(DapPrint(nullptr, "VAR A = 100%\r\n"), 1);  // a percent sign is no format
  dap::Dap().fBoardBusy = 1;
  // A busy board swallows the command: the call returns 1 as on success, but STOP is missing from
  // the text compared below. Without open pipes the result is -1.
  EXPECT_EQ(dap::DapCommand("STOP\r\n"), 1);
  dap::Dap().fBoardBusy = 0;
  EXPECT_EQ(dap::DapCommand("FILL %d %s\r\n", 8, "X"), 1);
  EXPECT_EQ(board_->SysInText(), "VAR A = 100%\r\nFILL 8 X\r\n");
}

TEST_F(DapTest, CommandLogTakesLongTextsWholeAndStopsWhenFull) {
  dap::PipesOpen();
  dap::Dap().lBoardFlags |= dap::kBoardCommandLog;
  std::string line(300, 'v');
  line += "\r\n";
  EXPECT_EQ(dap::DapCommand("%s", line.c_str()), 1);
  EXPECT_EQ(board_->SysInText(), line);  // longer than any fixed buffer, sent whole
  for (int i = 0; i < 200; ++i) dap::DapCommand("%s", line.c_str());
  const char* log = static_cast<const char*>(GlobalLock(dap::Dap().hCommandLog));
  ASSERT_NE(log, nullptr);
  // The log holds 49999 characters and a terminator. With lines of 302 characters it is full
  // within the 166th, which is cut, while all 201 commands still reach the board.
  EXPECT_EQ(std::strlen(log), 49999u);
  EXPECT_EQ(std::string(log, 302), line);
  GlobalUnlock(dap::Dap().hCommandLog);
  EXPECT_EQ(board_->SysInText().size(), 201 * line.size());
}

TEST_F(DapTest, BlockedPipeIsReportedAfterTwoSecondsWithoutProgress) {
  dap::PipesOpen();
  long space = 10;
  // The lambda reads space by reference, so later assignments change what the board reports. Ten
  // free bytes that do not grow are too few for 64, and nothing is written, not even a part.
  board_->SetBinInSpace([&] { return space; });
  const char data[64] = {};
  EXPECT_EQ(dap::lPipeWrite(dap::Dap().hBinIn, data, 64), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Die Datenübertragung zur DAP-Karte ist blockiert.");
  EXPECT_TRUE(board_->BinIn().empty());
  // Free space that grows, however slowly, is no blockage.
  boxes_.clear();
  // The reported space is rounded down to a multiple of 4, so it grows at every fourth query: 0,
  // 0, 0, 4, and so on up to 64.
  board_->SetBinInSpace([&] { return space < 64 ? ++space / 4 * 4 : space; });
  space = 0;
  EXPECT_EQ(dap::lPipeWrite(dap::Dap().hBinIn, data, 64), 64);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(board_->BinIn().size(), 64u);
  EXPECT_EQ(dap::lPipeWrite(0, data, 64), 0);
}

TEST_F(DapTest, ErrorQueuesAndErrorLinesAreShown) {
  dap::PipesOpen();
  board_->SetAnswer("DISPLAY ERRORQ", "12\r\n");
  board_->SetAnswer("DISPLAY UNDERFLOWQ", "4711\r\n");
  board_->PushSysOut("3 Pipe P1 not defined\r\n");
  // Waiting error lines are shown first, then the queues are asked. A line starting with "1
  // Warning" is dropped in the second round, where the error answer 12 is still set.
  dap::ErrorQueuesShow(dap::Dap().hSysOut);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"3 Pipe P1 not defined\r\n", "DAP-Karte meldet Fehlernummer 12",
                                              "DAP-Karte meldet UNDERFLOW bei Sample 4711"}));
  boxes_.clear();
  board_->PushSysOut("1 Warning: slow\r\n");
  dap::Dap().lBoardClass = 1;  // no underflow query for other classes
  dap::ErrorQueuesShow(dap::Dap().hSysOut);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"DAP-Karte meldet Fehlernummer 12"}));
  EXPECT_EQ(board_->Commands().back(), "DISPLAY OVERFLOWQ");
}

TEST(DapGain, ButtonIdsToGains) {
  // The largest gain loses its fraction, 1000.7 to 1000. An id that is no gain button gives 1.
  dap::Dap().dMaximumGain = 1000.7;
  EXPECT_EQ(dap::lGainFromId(130), 1);
  EXPECT_EQ(dap::lGainFromId(131), 10);
  EXPECT_EQ(dap::lGainFromId(132), 100);
  EXPECT_EQ(dap::lGainFromId(133), 1000);
  EXPECT_EQ(dap::lGainFromId(7), 1);
  // The capability file's gain is outside input: held within a LONG, never cast beyond it.
  for (auto [gain, id133] : {std::pair{1e300, 2147483647L}, std::pair{std::nan(""), 1L}, std::pair{-5.0, 1L}}) {
    dap::Dap().dMaximumGain = gain;
    EXPECT_EQ(dap::lGainFromId(133), id133) << gain;
  }
  // This test has no fixture to restore the record, so it does so itself; otherwise the gain of -5
  // would remain for later tests.
  dap::Dap() = dap::DapModule{};
}
