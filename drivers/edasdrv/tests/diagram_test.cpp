// Whole diagrams with the EDAS driver in the stand-in host against the
// simulated unit: the values reaching the host are those the unit
// generated, the outputs reach the unit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <host/kelplugin.h>

#include "edastest.h"

namespace {

using edastest::EdasDiagram;
constexpr double kCount = 1 / 3276.7;  // one count at +/-10 V

TEST_F(EdasDiagram, TypeTableAndInformation) {
  const auto& types = diagram_->Types();
  ASSERT_EQ(types.size(), 7u);
  const char* const longNames[] = {"High Speed Analog Input", "Analog Output", "Digital Input", "Digital Output",
                                   "Analog Input", "Rate Generator", "Sperren"};
  const char* const shortNames[] = {"EDAS HS ", "EDAS AO ", "EDAS DI ", "EDAS DO ", "EDAS AI ", "EDAS RG ", "EDAS LK "};
  for (size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i].longName, longNames[i]);
    EXPECT_EQ(types[i].shortName, shortNames[i]);
    EXPECT_EQ(types[i].flag6, 1);
    EXPECT_EQ(types[i].flag7, 0);
  }
  struct Item {
    LONG type, item;
    LONG_PTR expected;
  };
  const Item items[] = {{5000, 5, 402}, {5000, 15, 0x6699FF}, {5007, 6, -1}, {5000, 9, -1}, {5000, 0, -1}, {5003, 16, -1}};
  for (const Item& it : items) EXPECT_EQ(plugin_->GetInfo(nullptr, it.type, it.item, 0, 0, 0), it.expected);
  const char* ports[] = {";A,", "E,;", ";A,", "E,;", ";A,", "", ""};
  for (LONG t = 0; t < 7; ++t)
    EXPECT_STREQ(reinterpret_cast<const char*>(plugin_->GetInfo(nullptr, 5000 + t, 4, 0, 0, 0)), ports[t]);
  // The texts stay where they are between calls: one buffer per item and type.
  auto a = plugin_->GetInfo(nullptr, 5001, 2, 0, 0, 0);
  EXPECT_EQ(plugin_->GetInfo(nullptr, 5001, 2, 0, 0, 0), a);
  EXPECT_STREQ(reinterpret_cast<const char*>(plugin_->GetInfo(nullptr, 5008, 2, 0, 0, 0)), "");
}

TEST_F(EdasDiagram, InformationCallbackNamesTheDriverAndItsOneItem) {
  auto callback = reinterpret_cast<TKelCallBack>(
      reinterpret_cast<void (*)()>(GetProcAddress(plugin_->Module(), "KelCallBack")));
  ASSERT_NE(callback, nullptr);
  TDLLInfo info;
  std::memset(&info, 0x55, sizeof info);
  EXPECT_EQ(callback(nullptr, eKelGETDLLINFO, 0, &info), 1);
  EXPECT_STREQ(info.szName, "EDAS");
  EXPECT_STREQ(info.szDescription, "Vorlan-Acq-Treiber f\xfcr Intelligent Instrumentation EDAS 1002E-1");
  EXPECT_STREQ(info.szCompany, "Intelligent Instrumentation");
  EXPECT_STREQ(info.szAddress, "");
  EXPECT_STREQ(info.szVersion, "1.30.013");
  EXPECT_EQ(+info.lInterfaceVersion, 200);
  EXPECT_EQ(+info.lNumOfItems, 1);
  TItemInfo item;
  std::memset(&item, 0x55, sizeof item);
  EXPECT_EQ(callback(nullptr, eKelGETITEM, 1, &item), 1);
  EXPECT_STREQ(item.szName, "Jq Driver for ED");
  EXPECT_EQ(+item.nKind, 105);
  EXPECT_EQ(+item.lId, 1);
  TItemInfo untouched;
  std::memset(&untouched, 0x55, sizeof untouched);
  EXPECT_EQ(callback(nullptr, eKelGETITEM, 2, &untouched), 1);
  EXPECT_EQ(static_cast<unsigned char>(untouched.szName[0]), 0x55);
}

TEST_F(EdasDiagram, GlobalParametersCarryTheUnitListThroughTheLayout) {
  Add(5001, "ao");
  HGLOBAL h = plugin_->GetGlobalPars(0, 0);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GlobalSize(h), 1970u);
  auto* b = static_cast<BYTE*>(GlobalLock(h));
  EXPECT_EQ(b[0], 130);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 514), 6), "\x05" "EDAS1");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 2), 9), "\x08" "10.0.0.9");
  EXPECT_EQ(b[1812], 10);  // analog-input packet size
  // A second unit with a name but no address is dropped on the way back.
  b[514 + 81] = 1;
  b[515 + 81] = 'X';
  GlobalUnlock(h);
  EXPECT_EQ(plugin_->SetGlobalPars(h, 0, 0), 1);
  HGLOBAL again = plugin_->GetGlobalPars(0, 0);
  ASSERT_NE(again, nullptr);
  auto* c = static_cast<BYTE*>(GlobalLock(again));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c + 514), 6), "\x05" "EDAS1");
  EXPECT_EQ(c[514 + 81], 0);
  GlobalUnlock(again);
  GlobalFree(again);
}

TEST_F(EdasDiagram, AnalogInputDeliversTheUnitsSignalOfTheActiveChannels) {
  // Channels 0 and 5 active, packet size 10.
  int ai = Add(5004, "ai", [](winplat::DialogSession& s) {
    s.clickListRow(1070, 0);
    s.selectCombo(1072, "aktiv");
    s.clickListRow(1070, 5);
    s.selectCombo(1072, "aktiv");
  });
  ASSERT_GE(ai, 0);
  Connect(ai, Sink("out"));
  hostsim::RunResult r = diagram_->Run(8);
  EXPECT_TRUE(r.violations.empty());
  const auto& out = SinkOf("out");
  ASSERT_EQ(out.channels, 2);
  // One packet every second cycle (the scheduler reads, then moves on).
  EXPECT_EQ(out.packets, 4);
  ASSERT_EQ(out.values[0].size(), 40u);
  for (long k = 0; k < 40; ++k) {
    EXPECT_NEAR(out.values[0][k], edassim::SignalVolts(0, k), kCount) << k;
    EXPECT_NEAR(out.values[1][k], edassim::SignalVolts(5, k), kCount) << k;
  }
  EXPECT_NEAR(out.values[0][0], -5.0, kCount);
  EXPECT_NEAR(out.values[1][1], -3.65, kCount);
  const auto& unit = UnitState();
  ASSERT_EQ(unit.aiList.size(), 16u);
  EXPECT_EQ(unit.aiList[5].nChannel, 5);
  EXPECT_EQ(unit.aiList[5].nRange, 4);
  EXPECT_FALSE(unit.sessionOpen);
  EXPECT_FALSE(edassim::Initialised());
}

TEST_F(EdasDiagram, ThreeAnalogInputBlocksOnOneUnitAreAllServed) {
  int sinks[3];
  for (int b = 0; b < 3; ++b) {
    int ai = Add(5004, "ai" + std::to_string(b), [b](winplat::DialogSession& s) {
      s.clickListRow(1070, b);
      s.selectCombo(1072, "aktiv");
    });
    sinks[b] = Sink("out" + std::to_string(b));
    Connect(ai, sinks[b]);
  }
  diagram_->Run(9);
  long first = SinkOf("out0").packets;
  EXPECT_GE(first, 5);
  for (int b = 0; b < 3; ++b) {
    const auto& out = SinkOf("out" + std::to_string(b));
    EXPECT_LE(std::labs(out.packets - first), 1) << b;
    // Every block gets every read once, in order: its values run on
    // without a gap or a repetition.
    ASSERT_EQ(out.values.size(), 1u);
    for (size_t k = 0; k < out.values[0].size(); ++k)
      EXPECT_NEAR(out.values[0][k], edassim::SignalVolts(b, static_cast<long>(k)), kCount) << b << " " << k;
  }
}

TEST_F(EdasDiagram, DigitalInputPortwiseAndBitwiseOnTheTwoPorts) {
  int di0 = Add(5002, "di0");
  int di1 = Add(5002, "di1", [](winplat::DialogSession& s) {
    s.setChecked(1031, true);  // port 1
    s.setChecked(1033, true);  // bitwise
  });
  Connect(di0, Sink("p0"));
  Connect(di1, Sink("p1"));
  diagram_->Run(12);
  const auto& p0 = SinkOf("p0");
  const auto& p1 = SinkOf("p1");
  ASSERT_GE(p0.packets, 2);
  ASSERT_GE(p1.packets, 2);
  ASSERT_EQ(p0.channels, 1);
  ASSERT_EQ(p1.channels, 8);
  // Port 0 reads 0x35, 0x38, ...; port 1 reads 0x45 = bits 0, 2, 6.
  for (size_t n = 0; n < p0.values[0].size(); ++n) EXPECT_EQ(p0.values[0][n], edassim::DigitalWord(0, n)) << n;
  const float bits[8] = {1, 0, 1, 0, 0, 0, 1, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(p1.values[k][0], bits[k]) << k;
  const auto& unit = UnitState();
  ASSERT_EQ(unit.dioList.size(), 2u);
  EXPECT_EQ(unit.dioList[1].nPort, 1);
  EXPECT_EQ(unit.dioList[1].nInputFlag, 1);
}

TEST_F(EdasDiagram, BitwiseInputIntoDigitalOutputReproducesThePortWord) {
  int di = Add(5002, "di", [](winplat::DialogSession& s) { s.setChecked(1033, true); });
  int dout = Add(5003, "do", [](winplat::DialogSession& s) {
    s.setChecked(1031, true);
    s.setText(1034, "7");
  });
  Connect(di, dout);
  diagram_->Run(16);
  const auto& unit = UnitState();
  ASSERT_EQ(unit.dioList.size(), 2u);
  EXPECT_EQ(unit.dioList[1].nInputFlag, 0);
  EXPECT_EQ(unit.dioList[1].uInitData, 7);
  ASSERT_GE(unit.doWrites.size(), 2u);
  // The written words are the input words, in their order (the first write
  // may come before any packet arrived and carries 0).
  std::vector<WORD> written;
  for (const auto& w : unit.doWrites) {
    EXPECT_EQ(w.port, 1);
    if (w.data != 0) written.push_back(w.data);
  }
  ASSERT_GE(written.size(), 1u);
  EXPECT_EQ(written[0], edassim::DigitalWord(0, 0));
  for (size_t i = 1; i < written.size(); ++i) EXPECT_TRUE(written[i] == written[i - 1] || written[i] == written[i - 1] + 3);
}

TEST_F(EdasDiagram, AnalogOutputWritesTheValuesIntoItsWordsAndSaturates) {
  hostsim::SourceSpec spec;
  spec.values = 4;
  spec.wave = hostsim::Wave::Ramp;
  int src = diagram_->AddSource("gen", spec);
  int ao = Add(5001, "ao", [](winplat::DialogSession& s) { s.setChecked(1021, true); });
  Connect(src, ao);
  hostsim::RunResult r = diagram_->Run(12);
  EXPECT_TRUE(r.violations.empty());
  const auto& unit = UnitState();
  ASSERT_GE(unit.aoWriteCount, 3);
  ASSERT_EQ(unit.aoList.size(), 2u);
  const auto& words = unit.aoWrites.front().words;
  // Channel 1 takes the odd words: ramp 0, 1, 2, 3 V.
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[3], 3276);
  EXPECT_EQ(words[5], 6553);
  EXPECT_EQ(words[7], 9830);
  EXPECT_EQ(words[0], 0);
  // The third packet holds 8, 9, 10 and 11 V: 11 V stays at the end of the
  // range instead of wrapping to a negative word.
  bool third = false;
  for (const auto& w : unit.aoWrites) {
    if (w.words[1] != 26213) continue;
    third = true;
    EXPECT_EQ(w.words[3], 29490);
    EXPECT_EQ(w.words[5], 32767);
    EXPECT_EQ(w.words[7], 32767);
  }
  EXPECT_TRUE(third);
}

TEST_F(EdasDiagram, RateGeneratorAndLockBlocksProgramTheUnitAndStayOffTheFrame) {
  int rg = Add(5005, "rg", [](winplat::DialogSession& s) { s.setText(1040, "250"); });
  int lk = Add(5006, "lk", [](winplat::DialogSession& s) {
    s.setChecked(1050 + 2, true);  // analog input 3
    s.setChecked(1068 + 1, true);  // port 1
  });
  ASSERT_GE(rg, 0);
  ASSERT_GE(lk, 0);
  hostsim::RunResult r = diagram_->Begin();
  diagram_->Cycle(r);
  const auto& unit = UnitState();
  EXPECT_DOUBLE_EQ(unit.rgFrequency, 250.0);
  EXPECT_TRUE(unit.rgEnabled);
  ASSERT_EQ(unit.locks.size(), 2u);
  EXPECT_EQ(unit.locks[0].kind, 2);
  EXPECT_EQ(unit.locks[0].index, 2);
  EXPECT_EQ(unit.locks[1].kind, 0);
  EXPECT_EQ(unit.locks[1].index, 1);
  diagram_->End(r);
  EXPECT_FALSE(UnitState().rgEnabled);
  ASSERT_EQ(UnitState().locks.size(), 4u);
  EXPECT_EQ(UnitState().locks[3].lock, 0);
  EXPECT_EQ(diagram_->PacketsAllocated(), 0);
  EXPECT_TRUE(hostsim::MessageBoxes().empty());
}

TEST_F(EdasDiagram, AUnitThatIsBusyForeverEndsTheStartWithTheBoundedError) {
  int ai = Add(5004, "ai", [](winplat::DialogSession& s) {
    s.clickListRow(1070, 0);
    s.selectCombo(1072, "aktiv");
  });
  Connect(ai, Sink("out"));
  edassim::SetBusy(-1);
  hostsim::RunResult r = diagram_->Run(3);
  EXPECT_EQ(SinkOf("out").packets, 0);
  // The failures of the run are listed after it: the error list names the
  // busy calls with the library's error 801.
  bool listed = false;
  for (const auto& rec : winplat::DialogLog()) {
    if (rec.templateId != 213) continue;
    for (const auto& c : rec.controls) {
      if (c.id == 1140 && c.text.find("nInitSW") != std::string::npos &&
          c.text.find("801: SOCKETS CONFLICT ERROR") != std::string::npos)
        listed = true;
    }
  }
  EXPECT_TRUE(listed);
  edassim::SetBusy(0);
}

TEST_F(EdasDiagram, ABlockWithoutAUnitDoesNothingAndIsReported) {
  // The list editor is cancelled: the block names no unit.
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.ok(); });
  int ai = diagram_->AddBlock(5004, "ai");
  Connect(ai, Sink("out"));
  diagram_->Run(4);
  EXPECT_EQ(SinkOf("out").packets, 0);
  EXPECT_EQ(edassim::Calls("nSessionBegin"), 0);
  bool listed = false;
  for (const auto& rec : winplat::DialogLog()) {
    for (const auto& c : rec.controls) listed = listed || (c.id == 1140 && c.text.find("ist nicht angemeldet") != std::string::npos);
  }
  EXPECT_TRUE(listed);
}

TEST_F(EdasDiagram, AThirdDigitalBlockOnAUnitIsRefused) {
  int a = Add(5002, "a");
  int b = Add(5002, "b", [](winplat::DialogSession& s) { s.setChecked(1031, true); });
  int c = Add(5002, "c");
  Connect(a, Sink("sa"));
  Connect(b, Sink("sb"));
  Connect(c, Sink("sc"));
  diagram_->Run(10);
  EXPECT_GT(SinkOf("sa").packets, 0);
  EXPECT_GT(SinkOf("sb").packets, 0);
  EXPECT_EQ(SinkOf("sc").packets, 0);
  EXPECT_EQ(UnitState().dioList.size(), 2u);
  bool listed = false;
  for (const auto& rec : winplat::DialogLog()) {
    for (const auto& c2 : rec.controls)
      listed = listed || (c2.id == 1140 && c2.text.find("Mehr als zwei digitale") != std::string::npos);
  }
  EXPECT_TRUE(listed);
}

TEST_F(EdasDiagram, HighSpeedInputOfSixteenChannelsRunsContinuously) {
  int hs = Add(5000, "hs");
  Connect(hs, Sink("out"));
  hostsim::RunResult r = diagram_->Run(30);
  EXPECT_TRUE(r.violations.empty());
  const auto& unit = UnitState();
  // 16 channels of 100 Hz each: the rate generator runs at 1600 Hz.
  EXPECT_DOUBLE_EQ(unit.rgFrequency, 1600.0);
  EXPECT_EQ(unit.hsChannels, 16);
  EXPECT_EQ(unit.hsStop, 0);
  const auto& out = SinkOf("out");
  ASSERT_EQ(out.channels, 16);
  ASSERT_GE(out.packets, 9);
  EXPECT_DOUBLE_EQ(out.xDelta, 0.01);
  EXPECT_DOUBLE_EQ(out.xStart, 0.0);
  EXPECT_EQ(out.valuesPerChannel, out.packets * 100);
  // The ring of two packets wraps many times; the values run on.
  for (int c : {0, 7, 15}) {
    for (size_t k = 0; k < out.values[c].size(); ++k)
      ASSERT_NEAR(out.values[c][k], edassim::SignalVolts(c, static_cast<long>(k)), kCount) << c << " " << k;
  }
  EXPECT_FALSE(UnitState().hsRunning);
}

// Whether the error list shown after the run has a line with the text.
bool ErrorListed(const std::string& text) {
  for (const auto& rec : winplat::DialogLog()) {
    for (const auto& c : rec.controls)
      if (c.id == 1140 && c.text.find(text) != std::string::npos) return true;
  }
  return false;
}

// The unit's session closes under the third read of the block's kind: that
// read gives no packet (no old values sent as new) and is in the error list.
void ExpectFailedReadGivesNoPacket(const char* function, int channel, const edassim::UnitState& unit,
                                   const hostsim::SinkResult& out) {
  long reads = std::string(function) == "nAIRead" ? unit.aiReads : unit.hsReads;
  EXPECT_EQ(edassim::Calls(function), reads + 1);
  ASSERT_GE(reads, 4);
  // The final pass at the stop reads once more, for no packet.
  EXPECT_EQ(out.packets, reads - 1);
  // The values run on through the failed read: no packet twice.
  ASSERT_FALSE(out.values.empty());
  for (size_t k = 0; k < out.values[0].size(); ++k)
    ASSERT_NEAR(out.values[0][k], edassim::SignalVolts(channel, static_cast<long>(k)), kCount) << k;
  EXPECT_TRUE(ErrorListed(std::string(function) + "\rError  802"));
}

TEST_F(EdasDiagram, AFailedSingleReadDeliversNoPacketAndIsListed) {
  int ai = Add(5004, "ai", [](winplat::DialogSession& s) {
    s.clickListRow(1070, 2);
    s.selectCombo(1072, "aktiv");
  });
  Connect(ai, Sink("out"));
  edassim::FailCall("nAIRead", 3, 802);
  diagram_->Run(10);
  ExpectFailedReadGivesNoPacket("nAIRead", 2, UnitState(), SinkOf("out"));
}

TEST_F(EdasDiagram, AFailedHighSpeedReadDeliversNoPacketAndIsListed) {
  int hs = Add(5000, "hs");
  Connect(hs, Sink("out"));
  edassim::FailCall("nAIHSRead", 3, 802);
  diagram_->Run(30);
  ExpectFailedReadGivesNoPacket("nAIHSRead", 0, UnitState(), SinkOf("out"));
}

// The third digital read fails: it gives no packet (the last word is not
// sent again as new), the words run on and the failure is in the list.
TEST_F(EdasDiagram, AFailedDigitalReadDeliversNoPacketAndIsListed) {
  int di = Add(5002, "di");
  Connect(di, Sink("out"));
  edassim::FailCall("nDIORead", 3, 802);
  diagram_->Run(12);
  const auto& out = SinkOf("out");
  ASSERT_GE(out.packets, 3);
  ASSERT_EQ(out.values.size(), 1u);
  ASSERT_EQ(out.values[0].size(), static_cast<size_t>(out.packets));
  std::vector<float> want;
  for (size_t n = 0; n < out.values[0].size(); ++n) want.push_back(static_cast<float>(edassim::DigitalWord(0, n)));
  EXPECT_EQ(out.values[0], want);
  EXPECT_LT(out.packets, edassim::Calls("nDIORead"));
  EXPECT_TRUE(ErrorListed("nDIORead\rError  802"));
}

// Cycles whose frame cannot be locked still run the block: the unit's reads
// go on (its other blocks are not held up), no packet is built, the answer
// is 0.
TEST_F(EdasDiagram, ACycleWhoseFrameCannotBeLockedStillRunsTheBlock) {
  int ai = Add(5004, "ai", [](winplat::DialogSession& s) {
    s.clickListRow(1070, 2);
    s.selectCombo(1072, "aktiv");
  });
  Connect(ai, Sink("out"));
  hostsim::RunResult r = diagram_->Begin();
  diagram_->Cycle(r);
  const long reads = edassim::Calls("nAIRead");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(plugin_->Simulation(diagram_->HostBlockId(ai), 5004, diagram_->Handle(ai), nullptr, 0), 0);
  EXPECT_EQ(edassim::Calls("nAIRead"), reads + 2);  // every second cycle reads
  diagram_->End(r);
  EXPECT_TRUE(r.violations.empty());
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

// A high-speed block of 4 channels, then a block of the type on the same
// unit: a second high-speed block is refused with the text; a single-read
// block beside it is served by the unit's scheduler, and each delivers its
// signal as it would alone. The first keeps its channels either way.
class EdasDiagramTwo : public EdasDiagram {
 public:
  void Check(LONG second, const std::string& refusal) {
    int first = Add(
        5000, "hs1", [](winplat::DialogSession& s) { s.click(1090); },
        {[](winplat::DialogSession& s) {
          s.setText(1120, "4");
          s.ok();
        }});
    int other = Add(second, "b2", [second](winplat::DialogSession& s) {
      if (second != 5004) return;
      s.clickListRow(1070, 9);
      s.selectCombo(1072, "aktiv");
    });
    Connect(first, Sink("s1"));
    Connect(other, Sink("s2"));
    diagram_->Run(20);
    const auto& out = SinkOf("s1");
    ASSERT_EQ(out.channels, 4);
    ASSERT_GE(out.packets, 3);
    EXPECT_EQ(UnitState().hsChannels, 4);
    for (int ch = 0; ch < 4; ++ch) {
      for (size_t k = 0; k < out.values[ch].size(); ++k)
        ASSERT_NEAR(out.values[ch][k], edassim::SignalVolts(ch, static_cast<long>(k)), kCount) << ch << " " << k;
    }
    const auto& single = SinkOf("s2");
    if (!refusal.empty()) {
      EXPECT_EQ(single.packets, 0);
      EXPECT_TRUE(ErrorListed(refusal));
      return;
    }
    EXPECT_FALSE(ErrorListed("Mehrere HSAI"));
    ASSERT_GE(single.packets, 3);
    ASSERT_EQ(single.channels, 1);
    for (size_t k = 0; k < single.values[0].size(); ++k)
      ASSERT_NEAR(single.values[0][k], edassim::SignalVolts(9, static_cast<long>(k)), kCount) << k;
  }
};

TEST_F(EdasDiagramTwo, ASecondHighSpeedBlockOnAUnitIsRefused) { Check(5000, "Mehrere HSAI-Bl"); }
TEST_F(EdasDiagramTwo, SingleReadsBesideAHighSpeedBlockAreServedToo) { Check(5004, ""); }

TEST_F(EdasDiagram, HighSpeedSingleShotFillsTheRingOnce) {
  int hs = Add(
      5000, "hs",
      [](winplat::DialogSession& s) {
        s.setChecked(1083, true);  // 0 - 10 V
        s.setChecked(1087, true);  // gain 10
        s.click(1090);             // measurement parameters
        s.click(1091);             // measuring mode
      },
      {[](winplat::DialogSession& s) {
         s.setText(1120, "2");
         s.setText(1121, "3");
         s.setText(1124, "50");
         EXPECT_EQ(s.text(1122), "1200 Byte");
         EXPECT_EQ(s.text(1125), "100.000 Hz");
         s.ok();
       },
       [](winplat::DialogSession& s) {
         s.setChecked(1110, true);
         s.ok();
       }});
  Connect(hs, Sink("out"));
  diagram_->Run(40);
  const auto& unit = UnitState();
  EXPECT_EQ(unit.hsStop, 2);
  EXPECT_DOUBLE_EQ(unit.rgFrequency, 100.0);
  const auto& out = SinkOf("out");
  ASSERT_EQ(out.channels, 2);
  EXPECT_EQ(out.packets, 3);
  EXPECT_DOUBLE_EQ(out.xDelta, 0.02);
  // 0 - 10 V with gain 10 measures 0 .. 1 V: the unit's saw-tooth is
  // clipped at both ends.
  EXPECT_NEAR(out.values[1][50], 0.25, 1 / 65535.0);
  for (size_t k = 0; k < out.values[1].size(); ++k) {
    double v = std::clamp(edassim::SignalVolts(1, static_cast<long>(k)), 0.0, 1.0);
    ASSERT_NEAR(out.values[1][k], v, 1 / 65535.0) << k;
  }
}

TEST_F(EdasDiagram, LayoutRecordsRoundTripByteForByte) {
  Add(5004, "ai", [](winplat::DialogSession& s) {
    s.clickListRow(1070, 3);
    s.selectCombo(1072, "aktiv");
    s.selectCombo(1074, "100");
  });
  Add(5001, "ao", [](winplat::DialogSession& s) { s.setChecked(1021, true); });
  Add(5002, "di", [](winplat::DialogSession& s) { s.setChecked(1033, true); });
  Add(5003, "do", [](winplat::DialogSession& s) { s.setText(1034, "200"); });
  Add(5005, "rg", [](winplat::DialogSession& s) { s.setText(1040, "12.5"); });
  Add(5006, "lk", [](winplat::DialogSession& s) { s.setChecked(1066, true); });
  testutil::TempDir dir;
  std::string error;
  ASSERT_TRUE(diagram_->SaveLayout(dir.path() + "/a.lay", &error)) << error;
  hostsim::Diagram second(*plugin_);
  ASSERT_TRUE(second.LoadLayout(dir.path() + "/a.lay", &error)) << error;
  ASSERT_TRUE(second.SaveLayout(dir.path() + "/b.lay", &error)) << error;
  std::ifstream fa(dir.path() + "/a.lay", std::ios::binary), fb(dir.path() + "/b.lay", std::ios::binary);
  std::string a((std::istreambuf_iterator<char>(fa)), {}), b((std::istreambuf_iterator<char>(fb)), {});
  EXPECT_GT(a.size(), 1500u);
  EXPECT_EQ(a, b);
}

}  // namespace
