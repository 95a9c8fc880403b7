// Runs of diagrams with DAP blocks on the simulated board, through the
// plug-in and the stand-in host's diagram runner.
#include <algorithm>
#include <limits>
#include <sstream>

#include "records.h"
#include "runfixture.h"

using namespace daprun;


TEST_F(DapRun, OnePipeCarriesTheRawValuesIntoPackets) {
  hostsim::Diagram& d = Make("", 4);
  int adc = d.AddBlock(5002, "adc");
  int out = d.AddSink("out");
  Connect(adc, 0, out, 0);
  const std::vector<int16_t> words = {-32768, -16384, 0, 16384, 32767, 1, 2, 3};
  hostsim::RunResult r = d.Begin();
  PushWords(words);  // what the board writes once it runs
  d.Cycle(r);
  d.Cycle(r);
  d.End(r);
  EXPECT_TRUE(r.violations.empty()) << r.violations[0];
  const hostsim::SinkResult& sink = d.Sinks()[0];
  EXPECT_EQ(sink.packets, 2);
  ASSERT_EQ(sink.values.size(), 1u);
  EXPECT_EQ(sink.values[0], Volts(words));
  EXPECT_EQ(sink.values[0][4], 4.99984741f);
  const std::vector<std::string> started = board_->Commands();
  EXPECT_NE(std::find(started.begin(), started.end(), "START"), started.end());
  EXPECT_EQ(started.back(), "OPTION ERRORQ=OFF");
  EXPECT_EQ(board_->OpenPipes(), 0);
}

TEST_F(DapRun, SeveralPipesTakeChannelNumbersFromTheStream) {
  hostsim::Diagram& d = Make("", 2);
  int a = d.AddBlock(5002, "a"), b = d.AddBlock(5002, "b");
  int sa = d.AddSink("sa"), sb = d.AddSink("sb");
  Connect(a, 0, sa, 0);
  Connect(b, 0, sb, 0);
  hostsim::RunResult r = d.Begin();
  PushWords({1, 100, 0, 200, 0, 300, 1, 400, 5, 999});  // channel 5 is no pipe: reading stops there
  d.Cycle(r);
  d.End(r);
  EXPECT_EQ(Values(d.Sinks()[0]), Volts({200, 300}));
  EXPECT_EQ(Values(d.Sinks()[1]), Volts({100, 400}));
}

TEST_F(DapRun, MergedPipesCarryBlocksOfWords) {
  hostsim::Diagram& d = Make("FSMerge=1\r\n", 3);
  int a = d.AddBlock(5002, "a"), b = d.AddBlock(5002, "b");
  int sa = d.AddSink("sa"), sb = d.AddSink("sb");
  Connect(a, 0, sa, 0);
  Connect(b, 0, sb, 0);
  hostsim::RunResult r = d.Begin();
  PushWords({1, 3, 10, 11, 12, 0, 3, 20, 21, 22});
  d.Cycle(r);
  d.End(r);
  EXPECT_EQ(Values(d.Sinks()[0]), Volts({20, 21, 22}));
  EXPECT_EQ(Values(d.Sinks()[1]), Volts({10, 11, 12}));
}

TEST_F(DapRun, HostPacketsGoToTheBoardAsRawWords) {
  hostsim::Diagram& d = Make("", 4);
  hostsim::SourceSpec spec;
  spec.values = 8;
  spec.wave = hostsim::Wave::Ramp;  // 0, 1, 2, 3 ...
  int src = d.AddSource("src", spec);
  int da = d.AddBlock(5001, "da");
  Connect(src, 0, da, 0);
  hostsim::RunResult r = d.Run(1);
  EXPECT_EQ(r.blocks[0].simulation[0], 1);
  const std::string in = board_->BinIn();
  ASSERT_EQ(in.size(), 16u);
  std::vector<int16_t> words(8);
  std::memcpy(words.data(), in.data(), 16);
  // value / (10 / 65536), truncated; 5 V and above give the top word.
  const std::vector<int16_t> want = {0, 6553, 13107, 19660, 26214, 32767, 32767, 32767};
  EXPECT_EQ(words, want);
}

TEST_F(DapRun, BoardThatStopsAnsweringEndsTheCycleWithTheTransferError) {
  hostsim::Diagram& d = Make("", 4);
  int a = d.AddBlock(5002, "a"), b = d.AddBlock(5002, "b");
  int sa = d.AddSink("sa"), sb = d.AddSink("sb");
  Connect(a, 0, sa, 0);
  Connect(b, 0, sb, 0);
  hostsim::RunResult r = d.Begin();
  PushWords({0, 7, 1});  // channel 1 without its value
  d.Cycle(r);
  EXPECT_EQ(r.blocks[0].simulation[520], 1);
  // The board answers again: the waiting value is channel 1's, and the
  // stream goes on in step.
  PushWords({100, 0, 8, 1, 101, 0, 9, 1, 102, 0, 10, 1, 103});
  d.Cycle(r);
  d.Cycle(r);
  d.End(r);
  EXPECT_EQ(r.blocks[0].simulation[520], 1);
  EXPECT_EQ(Values(d.Sinks()[0]), Volts({7, 8, 9, 10}));
  EXPECT_EQ(Values(d.Sinks()[1]), Volts({100, 101, 102, 103}));
}

// Host values into a pipe the board reads in 32 bits: the 32-bit raw value
// of the pipe's range, low word first.
TEST_F(DapRun, HostValuesIntoALongPipeGoAsLongWords) {
  hostsim::Diagram& d = Make("", 4);
  hostsim::SourceSpec spec;
  spec.values = 4;  // 0, 1, 2, 3 V
  int src = d.AddSource("src", spec);
  int info = d.AddBlock(5037, "info");
  Connect(src, 0, info, 0);
  Connect(info, 0, d.AddSink("k"), 0);
  Edit<dap::TDapPipePars>(info, [](dap::TDapPipePars& p) { p.wFlags = 1 | 4; });  // 32 bits, raw range -10..+10 V
  hostsim::RunResult r = d.Run(1);
  EXPECT_EQ(r.blocks[0].simulation[0], 1);
  const std::string in = board_->BinIn();
  ASSERT_EQ(in.size(), 16u);
  std::vector<uint16_t> words(8);
  std::memcpy(words.data(), in.data(), 16);
  // value / (20 / 2^32), truncated: 1 V is 214748364 (0x0CCCCCCC).
  const std::vector<uint16_t> want = {0, 0, 0xCCCC, 0x0CCC, 0x9999, 0x1999, 0x6666, 0x2666};
  EXPECT_EQ(words, want);
}

// A host value that is no number goes to the board as the middle of the
// range; it is never cast.
TEST_F(DapRun, HostValueThatIsNoNumberIsTheMiddleOfTheRange) {
  hostsim::Diagram& d = Make("", 4);
  hostsim::SourceSpec spec;
  spec.values = 2;
  spec.wave = hostsim::Wave::Constant;
  spec.amplitude = std::numeric_limits<double>::quiet_NaN();
  Connect(d.AddSource("src", spec), 0, d.AddBlock(5001, "da"), 0);
  hostsim::RunResult r = d.Run(1);
  EXPECT_EQ(r.blocks[0].simulation[0], 1);
  EXPECT_EQ(board_->BinIn(), std::string(4, '\0'));
}

// The plain-acquisition sample on the board that runs its program: the
// sink holds the board's signals of the four channels, one entry every
// 50 microseconds (four entries a scan at 5 kHz).
TEST_F(DapRun, PlainAcquisitionSampleHoldsTheBoardsSignals) {
  board_->SetScripted(false);
  std::ifstream in(std::string(DAP_SAMPLES) + "/dapacq.diagram", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  hostsim::DiagramFile file;
  std::string error;
  ASSERT_TRUE(hostsim::ParseDiagramFile(text.str(), &file, &error)) << error;
  hostsim::Diagram& d = Make("", 256);
  ASSERT_TRUE(hostsim::BuildDiagram(file, d, &error)) << error;
  hostsim::RunResult r = d.Begin();
  for (long c = 0; c < file.cycles; ++c) d.Cycle(r);
  d.End(r);
  EXPECT_EQ(r.globalStarten, 1);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  EXPECT_NE(board_->SysInText().find("IDEF IN 4\r\n  SET IP0 S0 1\r\n  SET IP1 S1 1\r\n  SET IP2 S2 1\r\n"
                                     "  SET IP3 S3 1\r\n  TIME 50.00\r\nEND\r\nPDEF PRO\r\n"
                                     "  COPY(IP(0,1,2,3), $BINOUT)\r\nEND\r\n"),
            std::string::npos);
  const hostsim::SinkResult& sink = d.Sinks()[0];
  EXPECT_GE(sink.packets, 1);
  ASSERT_EQ(sink.values.size(), 4u);
  EXPECT_DOUBLE_EQ(sink.xDelta, 0.0002);
  for (int channel = 0; channel < 4; ++channel) {
    SCOPED_TRACE(channel);
    const std::vector<float>& v = sink.values[static_cast<size_t>(channel)];
    ASSERT_EQ(v.size(), static_cast<size_t>(sink.valuesPerChannel));
    ASSERT_GE(v.size(), 256u);
    for (size_t k = 0; k < v.size(); ++k) {
      const double t = static_cast<double>(4 * k + static_cast<size_t>(channel)) * 50e-6;
      ASSERT_NEAR(v[k], devsim::DapSimSignal(channel, t), 10.0 / 65536) << k;
    }
  }
  // The signals are what they say: channel 0 a sine of 1 V at 10 Hz, so
  // a quarter period (25 ms, scan 125) in it is at its top.
  EXPECT_NEAR(sink.values[0][125], 1.0, 10.0 / 65536);
  EXPECT_NEAR(sink.values[3][0], 0.0, 0.1);
}

// Programs the board cannot run are refused before anything reaches it,
// each with its message: an input packet beyond what the host hands out
// (channels times the packet size), a value count that the entries make
// more than the board counts, an expression block's term that names an
// input the block does not have or does not read.
TEST_F(DapRun, ProgramsTheBoardCannotRunAreRefusedWithTheirMessage) {
  const std::string adc = "block adc 5002 title=\"Eingang\" DAPChanList=0-3 DAPClockRate=5000";
  const std::string term = adc + "\nblock cp 5013\nblock t 5018 title=\"T\" DAPOperation=";
  const std::string wires = "\nconnect adc cp\nconnect cp.0 t.0\nconnect cp.1 t.1\nconnect t.0 out\n";
  struct Case {
    std::string blocks;
    std::string message;
  } cases[] = {
      {adc + " DAPInPackSize=20000000\nconnect adc out\n",
       "Der Parameter 'Paketgr\xc3\xb6\xc3\x9f" "e' (20000000) des DAP-Blocks 'Eingang' liegt au\xc3\x9f" "erhalb seines Bereichs !"},
      {adc + " DAPSamplVal=2147483647\nconnect adc out\n",
       "2147483647 Messwerte auf 4 Eingangskan\xc3\xa4le sind mehr, als die DAP-Karte z\xc3\xa4hlen kann !"},
      {term + "\"E1+E2+E3\"" + wires,
       "Der Berechnungsterm 'E1+E2+E3' des DAP-Blocks 'T' nennt den Eingang E3, der Block hat 2 Eing\xc3\xa4nge !"},
      {term + "\"(((\"" + wires, "Der Berechnungsterm '(((' des DAP-Blocks 'T' ist an Stelle 4 nicht lesbar !"},
      {term + "\"E1*\"" + wires, "Der Berechnungsterm 'E1*' des DAP-Blocks 'T' ist an Stelle 4 nicht lesbar !"},
      {term + "\"E1 + (E2\"" + wires, "Der Berechnungsterm 'E1 + (E2' des DAP-Blocks 'T' ist an Stelle 9 nicht lesbar !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    boxes_.clear();
    hostsim::DiagramFile file;
    std::string error;
    ASSERT_TRUE(hostsim::ParseDiagramFile("cycles 2\n" + c.blocks + "sink out\n", &file, &error)) << error;
    hostsim::Diagram& d = Make("", 256);
    ASSERT_TRUE(hostsim::BuildDiagram(file, d, &error)) << error;
    const size_t before = board_->SysInText().size();
    hostsim::RunResult r = d.Run(2);
    EXPECT_EQ(r.globalStarten, 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], c.message);
    EXPECT_EQ(board_->SysInText().find("IDEF", before), std::string::npos) << "a program reached the board";
    EXPECT_EQ(d.Sinks()[0].packets, 0);
  }
  // Terms the board reads go out as they are, with the pipes for the pins.
  for (const char* ok : {"E1+E2", "(E1 - E2) * 2.5 / 3", "-E1 % 4 << 1", "ABS(E1, E2)"}) {
    boxes_.clear();
    hostsim::DiagramFile file;
    std::string error;
    ASSERT_TRUE(hostsim::ParseDiagramFile("cycles 1\n" + term + "\"" + ok + "\"" + wires + "sink out\n", &file, &error));
    hostsim::Diagram& d = Make("", 256);
    ASSERT_TRUE(hostsim::BuildDiagram(file, d, &error)) << error;
    d.Run(1);
    EXPECT_TRUE(boxes_.empty()) << ok << ": " << boxes_[0];
  }
}

// What the board does not run it names once in its log.
TEST_F(DapRun, BoardNamesTheCommandsItIgnoresOnce) {
  board_->SetScripted(false);
  hostsim::Diagram& d = Make("", 256);
  int adc = d.AddBlock(5002, "adc"), fir = d.AddBlock(5030, "fir"), avg = d.AddBlock(5006, "avg");
  Connect(adc, 0, fir, 0);
  Connect(fir, 0, avg, 0);
  Connect(avg, 0, d.AddSink("k"), 0);
  hostsim::RunResult r = d.Begin();
  d.Cycle(r);
  d.End(r);
  const std::vector<std::string> log = board_->Log();
  for (const char* ignored : {"OPTION ignored", "VAR ignored", "VECTOR ignored", "FIRFILTER ignored", "BAVERAGE ignored"})
    EXPECT_EQ(std::count(log.begin(), log.end(), ignored), 1) << ignored;
  EXPECT_EQ(std::count(log.begin(), log.end(), "SET ignored"), 0);
  EXPECT_EQ(Values(d.Sinks()[0]), std::vector<float>{});  // the average does not run on this board
}

TEST_F(DapRun, RunWithoutDapBlocksSendsNothing) {
  hostsim::Diagram& d = Make("", 4);
  int src = d.AddSource("src", hostsim::SourceSpec{});
  int out = d.AddSink("out");
  Connect(src, 0, out, 0);
  const size_t afterStartUp = board_->Commands().size();
  hostsim::RunResult r = d.Run(2);
  EXPECT_EQ(r.globalStoppen, 1);
  EXPECT_EQ(board_->Commands().size(), afterStartUp);
  EXPECT_EQ(board_->OpenPipes(), 0);
}

TEST_F(DapRun, StoppenHandsTheCommandLogToTheClipboard) {
  hostsim::Diagram& d = Make("debug=yes\r\n", 4);
  int adc = d.AddBlock(5002, "adc");
  int out = d.AddSink("out");
  Connect(adc, 0, out, 0);
  d.Run(1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  const std::string log = static_cast<const char*>(GlobalLock(h));
  GlobalUnlock(h);
  EmptyClipboard();
  CloseClipboard();
  // The start-up's commands, then the run's, in the order they were sent.
  EXPECT_EQ(log.rfind("HELLO\r\nSDISPLAY RUNNING\r\nRESET\r\nVAR RUNNING = 0 \r\nHELLO\r\n", 0), 0u) << log;
  const size_t start = log.find("OPTION ERRORQ=ON\r\nSTART\r\n");
  const size_t stop = log.find("SDISPLAY RUNNING\r\nSTOP\r\n");
  EXPECT_NE(start, std::string::npos) << log;
  EXPECT_NE(stop, std::string::npos) << log;
  EXPECT_LT(start, stop);
  EXPECT_NE(log.find("DISPLAY ERRORQ\r\nDISPLAY OVERFLOWQ\r\nDISPLAY UNDERFLOWQ\r\nOPTION ERRORQ=OFF\r\n"), std::string::npos);
}

TEST_F(DapRun, StatusBlockReportsTheBoardsMemoryAtItsInterval) {
  hostsim::Diagram& d = Make("", 4);
  int status = d.AddBlock(5035, "status");
  int adc = d.AddBlock(5002, "adc");
  int out = d.AddSink("out"), so = d.AddSink("so");
  Connect(status, 0, so, 0);
  Connect(adc, 0, out, 0);
  std::string error;
  ASSERT_TRUE(d.SetParameter(status, "DAPTimeInterval", "1", &error)) << error;
  board_->SetAnswer("DISPLAY TMEM", "524288 bytes free\r\n");
  d.Run(2);
  const hostsim::SinkResult& s = d.Sinks()[1];
  EXPECT_EQ(s.packets, 2);
  EXPECT_EQ(Values(s), (std::vector<float>{524288, 524288}));
}
