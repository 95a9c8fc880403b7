// Runs of diagrams with DAP blocks on the simulated board, through the
// plug-in and the stand-in host's diagram runner.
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
  d.End(r);
  EXPECT_EQ(r.blocks[0].simulation[520], 1);
  PushWords({});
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
