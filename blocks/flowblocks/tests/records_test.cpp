// Each block type's parameters three ways: named parameters, the record in
// the host's layout file, and the dialog (which gives everything back on
// cancel).
#include <cstring>
#include <map>

#include "flowfixture.h"

namespace {

struct ParamCase {
  const char* name;
  const char* set;
  const char* get;  // what a get answers afterwards
};

struct TypeCase {
  LONG type;
  DWORD lengthWord;
  size_t recordSize;
  std::vector<ParamCase> params;
};

const TypeCase kTypes[] = {
    {5000, 68, 68,
     {{"PkRepeatM", "3", "3"}, {"PkNPck", "7", "7"}, {"PkNVal", "999", "999"}, {"PkChS", "2", "2"},
      {"PkXCh", "3", "3"}}},
    {5001, 52, 40, {{"PkRepeatM", "3", "3"}, {"PkPckSz", "512", "512"}, {"PkXCh", "2", "2"}, {"PkXRate", "2500", "2500"}}},
    {5002, 56, 56,
     {{"PkSelChan", "3", "3"}, {"PkTrigType", "1", "1"}, {"PkSlopeType", "2", "2"}, {"PkWindowType", "1", "1"},
      {"PkLowerLim", "-1.5", "-1.5"}, {"PkUpperLim", "2.25", "2.25"}, {"PkThreshold", "0.75", "0.75"},
      {"PkRetrigger", "0", "0"}, {"PkPreTrigRange", "17", "17"}, {"PkPackToSend", "4", "4"},
      {"PkDuration", "0", "0"}, {"PkTrigSignal", "1", "1"}}},
    {5004, 16, 16, {{"PkRepeatM", "2", "2"}, {"PkNBlock", "33", "33"}, {"PkInPacketT", "2", "2"}}},
    {5016, 16, 152,
     {{"PkSelChan", "2", "2"}, {"PkTrigType", "2", "2"}, {"PkSlopeType", "1", "1"}, {"PkWindowType", "1", "1"},
      {"PkLowerLim", "-3", "-3"}, {"PkUpperLim", "4.5", "4.5"}, {"PkThreshold", "0.5", "0.5"},
      {"PkRetrigger", "0", "0"}, {"PkRetrigType", "0", "0"}, {"PkSlopeTypeR", "2", "2"},
      {"PkWindowTypeR", "1", "1"}, {"PkLowerLimR", "-2", "-2"}, {"PkUpperLimR", "6", "6"},
      {"PkThresholdR", "1.25", "1.25"}, {"PkRegionType", "1", "1"}}},
    {5012, 24, 80,
     {{"PkScale1FactorV", "2.5", "2.5"}, {"PkScale1OffsV", "-1", "-1"}, {"PkScaleDimV", "15", "15"},
      {"PkYMax", "20", "20"}, {"PkYMin", "-20", "-20"}}},
    {5013, 120, 120,
     {{"PkScaleDimV", "16", "16"}, {"PkScale2Inp1V", "30", "30"}, {"PkScale2Inp2V", "7", "7"},
      {"PkScale2Phys1V", "2", "2"}, {"PkScale2Phys2V", "4", "4"}, {"PkYMax", "5", "5"}, {"PkYMin", "-5", "-5"}}},
    {5014, 64, 64, {{"PkScaleDim", "3", "3"}, {"PkYMax", "8", "8"}, {"PkYMin", "-8", "-8"}, {"PkUpdateCP", "1", "1"}}},
    {5011, 16, 48,
     {{"PkLinThermoDim", "2", "2"}, {"PkLinThermoType", "7", "7"}, {"PkLinExtRefTmp", "0", "0"},
      {"PkLinOffsConst", "-12.5", "-12.5"}}},
    {5015, 8, 32,
     {{"PkPckOffset", "12.5", "12.5"}, {"PkOffsetInMd", "102", "102"}, {"PkChangeSz", "1", "1"},
      {"PkPckSz", "300", "300"}}},
};

TEST_F(FlowDiagram, RecordsAndNamedParametersRoundTripPerType) {
  for (const TypeCase& t : kTypes) {
    NewDiagram();
    int b = Block(t.type, "b");
    std::vector<TAcqParamDesc> d = diagram_->DescribeParameters(b);
    ASSERT_EQ(d.size(), t.params.size()) << t.type;
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(std::string(d[i].szName), t.params[i].name) << t.type;
    for (const ParamCase& p : t.params) {
      Set(b, p.name, p.set);
      EXPECT_EQ(Get(b, p.name), p.get) << t.type << " " << p.name;
    }
    std::vector<char> record = FirstRecord();
    ASSERT_EQ(record.size(), t.recordSize) << t.type;
    DWORD length = 0, version = 0;
    std::memcpy(&length, record.data(), 4);
    std::memcpy(&version, record.data() + 4, 4);
    EXPECT_EQ(length, t.lengthWord) << t.type;
    EXPECT_EQ(version, 402u) << t.type;
    Restore();
    for (const ParamCase& p : t.params) {
      std::string value;
      ASSERT_TRUE(restored_->GetParameter(0, p.name, &value, &error_)) << error_;
      EXPECT_EQ(value, p.get) << t.type << " " << p.name << " after the layout file";
    }
  }
}

// The record of each type after the sets above, field by field at the
// offsets of its layout: two fields swapped consistently fail here.
TEST_F(FlowDiagram, RecordFieldsSitAtTheirOffsets) {
  struct Field {
    size_t at;
    char kind;  // 'h' int16, 'i' int32, 'd' double
    double value;
  };
  const std::map<LONG, std::vector<Field>> layouts = {
      {5000, {{8, 'h', 1}, {10, 'h', 0}, {12, 'h', 0}, {14, 'h', 1}, {16, 'h', 0}, {18, 'h', 0}, {20, 'h', 1},
              {22, 'h', 0}, {24, 'h', 0}, {26, 'h', 0}, {28, 'h', 1}, {36, 'i', 7}, {40, 'i', 999}}},
      {5001, {{12, 'i', 0}, {16, 'i', 512}, {28, 'd', 2500}, {36, 'h', 2}, {38, 'h', 1}}},
      {5002, {{8, 'h', 0}, {10, 'i', 3}, {14, 'i', 17}, {18, 'i', 4}, {22, 'd', 0.75}, {30, 'd', 2.25},
              {38, 'd', -1.5}, {46, 'h', 1}, {48, 'h', 0}, {50, 'h', 1}, {52, 'h', 2}, {54, 'h', 1}}},
      {5004, {{8, 'h', 1}, {10, 'h', 1}, {12, 'i', 33}}},
      {5016, {{8, 'i', 2}, {12, 'h', 2}, {14, 'h', 1}, {16, 'h', 1}, {18, 'h', 1}, {24, 'd', 0.5}, {32, 'd', 4.5},
              {40, 'd', -3}, {48, 'i', 0}, {52, 'i', 0}, {56, 'h', 2}, {58, 'h', 1}, {64, 'd', 1.25}, {72, 'd', 6},
              {80, 'd', -2}}},
      {5012, {{8, 'd', 2.5}, {16, 'd', -1}, {24, 'h', 131}, {32, 'd', -20}, {40, 'd', 20}}},
      {5013, {{8, 'd', 2}, {16, 'd', 30}, {24, 'd', 4}, {32, 'd', 7}, {40, 'h', 132}, {48, 'd', 5}, {56, 'd', -5}}},
      {5014, {{8, 'h', 119}, {16, 'd', 8}, {24, 'd', -8}, {32, 'i', 1}}},
      {5011, {{8, 'h', 102}, {10, 'h', 111}, {12, 'i', 0}, {16, 'd', -12.5}}},
      {5015, {{16, 'h', 102}, {18, 'd', 12.5}, {26, 'i', 300}, {30, 'h', 1}}},
  };
  for (const TypeCase& t : kTypes) {
    NewDiagram();
    int b = Block(t.type, "b");
    for (const ParamCase& p : t.params) Set(b, p.name, p.set);
    std::vector<char> record = FirstRecord();
    for (const Field& f : layouts.at(t.type)) {
      ASSERT_LE(f.at + (f.kind == 'd' ? 8 : f.kind == 'i' ? 4 : 2), record.size()) << t.type;
      double got = 0;
      if (f.kind == 'h') {
        SHORT v;
        std::memcpy(&v, record.data() + f.at, sizeof v);
        got = v;
      } else if (f.kind == 'i') {
        LONG v;
        std::memcpy(&v, record.data() + f.at, sizeof v);
        got = v;
      } else {
        std::memcpy(&got, record.data() + f.at, sizeof got);
      }
      EXPECT_EQ(got, f.value) << t.type << " at byte " << f.at;
    }
  }
}

// Sets accept exactly what a get can produce; anything else leaves the
// block as it was.
TEST_F(FlowDiagram, SetsOutsideWhatAGetGivesChangeNothing) {
  struct Refused {
    LONG type;
    const char* name;
    const char* value;
    const char* stays;
  };
  const Refused cases[] = {
      {5001, "PkRepeatM", "5", "1"},  {5001, "PkRepeatM", "0", "1"}, {5001, "PkPckSz", "0", "256"},
      {5001, "PkPckSz", "-4", "256"}, {5001, "PkXRate", "0", "1000"}, {5001, "PkXCh", "3", "1"},
      {5000, "PkRepeatM", "5", "1"},  {5000, "PkNPck", "0", "1"},    {5000, "PkNVal", "-1", "128"},
      {5000, "PkChS", "4", "1"},      {5000, "PkXCh", "0", "1"},     {5002, "PkSelChan", "0", "1"},
      {5002, "PkTrigType", "2", "0"}, {5002, "PkSlopeType", "3", "0"}, {5002, "PkPreTrigRange", "-1", "0"},
      {5002, "PkPackToSend", "0", "1"}, {5002, "PkDuration", "2", "1"}, {5004, "PkRepeatM", "4", "1"},
      {5004, "PkInPacketT", "0", "1"}, {5016, "PkSelChan", "0", "1"}, {5016, "PkTrigType", "3", "0"},
      {5016, "PkSlopeType", "3", "0"}, {5016, "PkWindowType", "2", "0"}, {5016, "PkRegionType", "2", "0"},
      {5012, "PkScaleDimV", "56", "1"}, {5012, "PkScaleDimV", "0", "1"}, {5013, "PkScaleDimV", "-3", "1"},
      {5014, "PkScaleDim", "56", "1"}, {5014, "PkUpdateCP", "2", "0"}, {5015, "PkPckOffset", "0", "1"},
      {5015, "PkOffsetInMd", "1", "101"}, {5015, "PkPckSz", "0", "256"},
  };
  for (const Refused& c : cases) {
    NewDiagram();
    int b = Block(c.type, "b");
    Refuse(b, c.name, c.value);
    EXPECT_EQ(Get(b, c.name), c.stays) << c.type << " " << c.name << "=" << c.value;
  }
}

TEST_F(FlowDiagram, DistributorRecordHoldsItsList) {
  int d = Block(5003, "d");
  Edit(d, [](winplat::DialogSession& s) {
    s.setText(1402, "3-1,7");
    s.ok();
  });
  std::vector<char> record = FirstRecord();
  ASSERT_EQ(record.size(), 48u + 16);
  DWORD words[6];
  std::memcpy(words, record.data(), sizeof words);
  EXPECT_EQ(words[0], 80u);
  EXPECT_EQ(words[1], 402u);
  EXPECT_EQ(words[2], 4u);
  EXPECT_EQ(words[3], 3u);
  EXPECT_EQ(words[5], 1u);
  Restore();
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_EQ(s.text(1402), "3-1,7");
    s.cancel();
  });
  EXPECT_TRUE(restored_->EditBlock(0));
}

TEST_F(FlowDiagram, ShiftRegisterRecordOfAnOlderVersionKeepsTheDefaults) {
  int b = Block(5015, "b");
  Set(b, "PkPckOffset", "7");
  testutil::TempDir dir;
  std::string path = dir.path() + "/layout.vly";
  ASSERT_TRUE(diagram_->SaveLayout(path, &error_));
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign((std::istreambuf_iterator<char>(in)), {});
  }
  const size_t version = bytes.size() - 32 + 4;  // the record is the file's end
  DWORD v = 401;
  std::memcpy(&bytes[version], &v, 4);
  std::string older = dir.Write("older.vly", bytes);
  hostsim::Diagram d(*plugin_);
  ASSERT_TRUE(d.LoadLayout(older, &error_)) << error_;
  std::string value;
  ASSERT_TRUE(d.GetParameter(0, "PkPckOffset", &value, &error_));
  EXPECT_EQ(value, "1");
}

TEST_F(FlowDiagram, ReaderRecordKeepsItsChannelsAndRefusesOnesTheStoreLacks) {
  for (int i = 0; i < 3; ++i) hostsim::AddChannel("k" + std::to_string(i), "", std::vector<double>(10, i));
  NewDiagram();
  int rd = Block(5001, "rd");
  Choose(rd, {0, 2});
  std::vector<char> record = FirstRecord();
  ASSERT_EQ(record.size(), 48u);
  LONG count = 0, first = 0, second = 0;
  std::memcpy(&count, record.data() + 12, 4);
  std::memcpy(&first, record.data() + 40, 4);
  std::memcpy(&second, record.data() + 44, 4);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 3);
  Restore();
  hostsim::RunResult r = restored_->Run(0);
  EXPECT_EQ(r.blocks[0].initSim, ACQR_UNCONNECTED);
  // With fewer channels in the store, the record loads with none chosen.
  testutil::TempDir dir;
  std::string path = dir.path() + "/layout.vly";
  ASSERT_TRUE(diagram_->SaveLayout(path, &error_));
  hostsim::Reset();
  hostsim::AddChannel("only", "", std::vector<double>(10, 1));
  hostsim::Diagram d(*plugin_);
  ASSERT_TRUE(d.LoadLayout(path, &error_));
  d.Connect(0, 0, d.AddSink("s"), 0, &error_);
  r = d.Run(1);
  EXPECT_EQ(r.blocks[0].simulation, (std::map<LONG_PTR, long>{{ACQR_NODATA, 1}}));
}

// Every dialog gives its parameters back when it is cancelled and keeps
// what the user changed on OK.
TEST_F(FlowDiagram, DialogsRestoreOnCancelAndKeepOnOk) {
  struct DialogCase {
    LONG type;
    const char* param;
    const char* changed;
    winplat::DialogScript change;
  };
  const DialogCase cases[] = {
      {5000, "PkNPck", "12",
       [](winplat::DialogSession& s) {
         s.click(1010);
         s.setText(1005, "12");
       }},
      {5001, "PkPckSz", "500", [](winplat::DialogSession& s) { s.spin(1103, 1); }},  // 256 up the ladder
      {5002, "PkPreTrigRange", "64",
       [](winplat::DialogSession& s) {
         s.setText(1049, "50");
         s.spin(1108, 1);
       }},
      {5004, "PkNBlock", "11",
       [](winplat::DialogSession& s) {
         s.click(1097);
         s.spin(1102, 1);
       }},
      {5016, "PkThreshold", "2.5", [](winplat::DialogSession& s) { s.setText(1270, "2.5"); }},
  };
  for (const DialogCase& c : cases) {
    NewDiagram();
    int b = Block(c.type, "b");
    const std::string before = Get(b, c.param);
    Edit(b, [&c](winplat::DialogSession& s) {
      c.change(s);
      s.cancel();
    });
    EXPECT_EQ(Get(b, c.param), before) << c.type << " cancel";
    Edit(b, [&c](winplat::DialogSession& s) {
      c.change(s);
      s.ok();
    });
    EXPECT_EQ(Get(b, c.param), c.changed) << c.type << " ok";
  }
}

TEST_F(FlowDiagram, TriggerDialogRefusesAWindowUpsideDown) {
  int b = Block(5002, "b");
  Edit(b, [](winplat::DialogSession& s) {
    s.selectCombo(1054, "Fenster");
    s.setText(1056, "1");
    s.setText(1057, "2");
    s.ok();
    EXPECT_TRUE(s.isOpen());
    ASSERT_EQ(s.notices().size(), 1u);
    EXPECT_EQ(s.notices()[0].caption, "Triggerblock Error");
    EXPECT_EQ(s.notices()[0].text,
              "Falsche Fensterparameter!\n\nDie obere Grenze darf nicht kleiner als die untere sein.");
    s.setText(1056, "3");
    s.ok();
  });
  EXPECT_EQ(Get(b, "PkTrigType"), "1");
  EXPECT_EQ(Get(b, "PkUpperLim"), "3");
  EXPECT_EQ(Get(b, "PkLowerLim"), "2");
}

TEST_F(FlowDiagram, ReaderDialogListsTheStoreWithTheChosenState) {
  hostsim::AddChannel("Kraft", "N", std::vector<double>(4, 1));
  hostsim::AddChannel("Weg", "mm", std::vector<double>(4, 2));
  NewDiagram();
  int rd = Block(5001, "rd");
  Choose(rd, {1});
  Edit(rd, [](winplat::DialogSession& s) {
    EXPECT_EQ(s.comboItems(1026), (std::vector<std::string>{"1 - Deaktiv - Kraft", "2 *  Aktiv   * Weg"}));
    EXPECT_FALSE(s.isEnabled(1028));
    s.click(1025);
    EXPECT_TRUE(s.isEnabled(1028));
    s.cancel();
  });
  EXPECT_EQ(Get(rd, "PkXCh"), "1");
}

}  // namespace
