// The export dialog data read from and written to the EXCEL* variables.
#include "xlsexpdata.h"

#include "xlschnlist.h"
#include "varreads.h"
#include "xlsvars.h"

#include <host/hostdata.h>
#include <hostsim/host.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace xls;

// Checks that the export dialog data carries its choices to and from the EXCEL* variables. SetUp
// gives each test a reset host and newly initialised variables; the tests then typically seed
// variables with the Set helpers, call VariablesRead or VariablesWrite, and compare members or
// read the variables back. Chosen turns switch arrays into 1-based positions, while variable
// elements count from 0, so element 99 appears as 100. SaveConfiguration and ExportData are static
// and outlive a test, so a test that changes them has to put 0 and 1 back.
class ExpData : public ::testing::Test, public xlstest::VariableReads {
 protected:
  void SetUp() override {
    hostsim::Reset();
    KelVariablesInit();
  }
  void TearDown() override { KelVariablesExit(); }

  static void Channels(int n) {
    for (int i = 0; i < n; ++i) {
      // Names count from 1 but values from 0: Channels(3) makes k1, k2 and k3 holding the single
      // values 0, 1 and 2.
      const std::string name = "k" + std::to_string(i + 1);
      const LONG c = lChnCreate(name.c_str(), 1, 1, 0);
      ChnValueSet(c, 1, i);
    }
  }
  // A failed ASSERT_EQ leaves only this helper and not the calling test, so the name in the
  // message shows which variable was refused.
  static void SetLong(const char* name, LONG v) { ASSERT_EQ(VariableSet(name, &v), 0) << name; }
  static void SetLongAt(const char* name, LONG i, LONG v) { ASSERT_EQ(VariableIndexSet(name, i, &v), 0) << name; }
  static void SetText(const char* name, const char* v) { ASSERT_EQ(VariableSet(name, v), 0) << name; }
  // Gives the positions of the set switches in ascending order: switches 0 and 22 give {1, 23}.
  // The array must have at least n elements, as no bound is checked here.
  static std::vector<int> Chosen(const bool* flags, int n) {
    std::vector<int> on;
    for (int i = 0; i < n; ++i)
      if (flags[i]) on.push_back(i + 1);
    return on;
  }

  const ToKelVarShell access_{};
};

TEST_F(ExpData, ConstructionClearsChannelChoicesAndSetsEveryDataSetChoice) {
  ToExpDialogData data;
  EXPECT_TRUE(data.Step1.strExcelFile.empty());
  EXPECT_TRUE(data.Step1.strConfigFile.empty());
  EXPECT_TRUE(data.Step1.strSheetChn.empty());
  EXPECT_TRUE(data.Step1.aChannels.empty());
  // The defaults differ on purpose of the test: all 23 channel switches start off, but the 4
  // general and 100 comment switches start on. Later tests rely on both states.
  EXPECT_TRUE(Chosen(data.Step2.Flags.abChoice, 23).empty());
  EXPECT_TRUE(data.Step3.strSheetDsp.empty());
  EXPECT_EQ(Chosen(data.Step3.Flags.abGeneral, 4).size(), 4u);
  EXPECT_EQ(Chosen(data.Step3.Flags.abComment, 100).size(), 100u);
  EXPECT_EQ(ToExpStep1Description::SaveConfiguration, 0);
  EXPECT_EQ(ToExpStep1Description::ExportData, 1);
}

TEST_F(ExpData, EmptySheetNamesReadAsTheDefaultNames) {
  SetText("EXCELExpSheetChn", "");
  SetText("EXCELExpSheetDsp", "");
  // The variable holds 8-bit text, the member UTF-16: byte E4 has to arrive as U+00E4.
  SetText("EXCELFile", "C:\\out\\M\xe4rz.xls");
  SetText("EXCELConfigFile", "C:\\cfg\\a.cfg");
  ToExpDialogData data;
  data.VariablesRead(access_);
  EXPECT_EQ(data.Step1.strSheetChn, u"Vorlan");
  EXPECT_EQ(data.Step3.strSheetDsp, u"VorlanProp");
  EXPECT_EQ(data.Step1.strExcelFile, u"C:\\out\\M\u00e4rz.xls");
  EXPECT_EQ(data.Step1.strConfigFile, u"C:\\cfg\\a.cfg");

  // The same object is read a second time, so the default names from the first read must give way
  // to the stored ones.
  SetText("EXCELExpSheetChn", "Messung");
  SetText("EXCELExpSheetDsp", "Kopf");
  data.VariablesRead(access_);
  EXPECT_EQ(data.Step1.strSheetChn, u"Messung");
  EXPECT_EQ(data.Step3.strSheetDsp, u"Kopf");
}

TEST_F(ExpData, PositionsBeyondTheListedChannelsAreDroppedAndTheCountShrinks) {
  Channels(3);
  SetLong("EXCELChnCount", 5);
  // With three channels the highest valid position is 3, so 4 and 9 are dropped. The remaining
  // entries close up in their old order, and 5 elements become 3.
  const LONG positions[] = {2, 4, 0, 3, 9};
  for (LONG i = 0; i < 5; ++i) SetLongAt("EXCELExpChn", i, positions[i]);
  ToExpDialogData data;
  data.VariablesRead(access_);
  EXPECT_EQ(data.Step1.aChannels, (std::vector<int32_t>{2, 0, 3}));  // 0 stays
  EXPECT_EQ(ToVorlanChannelList::Items().size(), 3u);  // the read refreshed the list

  // Writing stores the shortened list: element 2, seeded with 0, now holds 3, and the count falls
  // from 5 to 3.
  data.VariablesWrite(access_);
  EXPECT_EQ(Long("EXCELChnCount"), 3);
  EXPECT_EQ(LongAt("EXCELExpChn", 0), 2);
  EXPECT_EQ(LongAt("EXCELExpChn", 1), 0);
  EXPECT_EQ(LongAt("EXCELExpChn", 2), 3);
}

TEST_F(ExpData, AnEmptySelectionWritesACountOfZero) {
  Channels(2);
  SetLong("EXCELChnCount", 2);
  SetLongAt("EXCELExpChn", 0, 1);
  SetLongAt("EXCELExpChn", 1, 2);
  ToExpDialogData data;
  // The data was never read, so its channel list is still empty; the seeded count of 2 makes the
  // written 0 visible.
  data.VariablesWrite(access_);
  EXPECT_EQ(Long("EXCELChnCount"), 0);
}

TEST_F(ExpData, ChannelPropertySwitchesMapToTheGridRowsInOrder) {
  struct Case {
    const char* name;
    LONG index;  // -1: not indexed
    int row;     // 1-based row of the channel-property grid
  };
  // For the indexed variables the row is the first row plus the element: EXCELExpVal starts at row
  // 9, so element 5 is row 14, and EXCELExpInt starts at 15, so element 4 is row 19.
  const Case cases[] = {
      {"EXCELExpName", -1, 1},    {"EXCELExpComment", -1, 2}, {"EXCELExpUnit", -1, 3},
      {"EXCELExpLength", -1, 4},  {"EXCELExpDataType", -1, 5}, {"EXCELExpFormat", -1, 6},
      {"EXCELExpTxt", 0, 7},      {"EXCELExpTxt", 1, 8},      {"EXCELExpVal", 0, 9},
      {"EXCELExpVal", 5, 14},     {"EXCELExpInt", 0, 15},     {"EXCELExpInt", 4, 19},
      {"EXCELExpNovKey", -1, 20}, {"EXCELExpMonKey", -1, 21}, {"EXCELExpValMin", -1, 22},
      {"EXCELExpValMax", -1, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
    // A new object has its 23 channel switches off, so writing it wipes what the previous case
    // left and only one row can come back set.
    ToExpDialogData cleared;
    cleared.VariablesWrite(access_);  // every switch off
    if (c.index < 0)
      SetLong(c.name, 1);
    else
      SetLongAt(c.name, c.index, 1);
    ToExpStep2Description step2;
    step2.VariablesRead(access_);
    EXPECT_EQ(Chosen(step2.Flags.abChoice, 23), std::vector<int>{c.row});

    ToExpStep2Description other;
    // Rows count from 1 and switches from 0: row 14 is switch 13.
    other.Flags.abChoice[c.row - 1] = true;
    cleared.Step2Set(other);
    cleared.VariablesWrite(access_);
    if (c.index < 0)
      EXPECT_EQ(Long(c.name), 1);
    else
      EXPECT_EQ(LongAt(c.name, c.index), 1);
    other.Flags.abChoice[c.row - 1] = false;
    // Here the step writes by itself, without the dialog data around it, and must turn the 1 back
    // to 0.
    other.VariablesWrite(access_);
    if (c.index < 0)
      EXPECT_EQ(Long(c.name), 0);
    else
      EXPECT_EQ(LongAt(c.name, c.index), 0);
  }
}

TEST_F(ExpData, DataSetSwitchesAndSheetNameRoundTrip) {
  SetLong("EXCELExpDSTitle", 0);
  SetLong("EXCELExpDSAuthor", 1);
  SetLong("EXCELExpDSDate", 0);
  SetLong("EXCELExpDSTime", 1);
  // Sets the 50 odd elements 1, 3 up to 99, which Chosen reports as 2, 4 up to 100.
  for (LONG i = 0; i < 100; ++i) SetLongAt("EXCELExpDSComm", i, i % 2);
  SetText("EXCELExpSheetDsp", "Kopf");
  ToExpStep3Description step3;
  step3.VariablesRead(access_);
  EXPECT_EQ(Chosen(step3.Flags.abGeneral, 4), (std::vector<int>{2, 4}));
  const std::vector<int> odd = Chosen(step3.Flags.abComment, 100);
  ASSERT_EQ(odd.size(), 50u);
  EXPECT_EQ(odd.front(), 2);  // element 1
  EXPECT_EQ(odd.back(), 100);  // element 99

  step3.strSheetDsp = u"Eigenschaften";
  // Three switches are flipped: title and comment element 0 go on, element 99 goes off. The
  // neighbours checked below, such as elements 1 and 2, must keep their values.
  step3.Flags.abGeneral[0] = true;
  step3.Flags.abComment[0] = true;
  step3.Flags.abComment[99] = false;
  step3.VariablesWrite(access_);
  EXPECT_EQ(Text("EXCELExpSheetDsp"), "Eigenschaften");
  EXPECT_EQ(Long("EXCELExpDSTitle"), 1);
  EXPECT_EQ(Long("EXCELExpDSTime"), 1);
  EXPECT_EQ(Long("EXCELExpDSDate"), 0);
  EXPECT_EQ(LongAt("EXCELExpDSComm", 0), 1);
  EXPECT_EQ(LongAt("EXCELExpDSComm", 1), 1);
  EXPECT_EQ(LongAt("EXCELExpDSComm", 2), 0);
  EXPECT_EQ(LongAt("EXCELExpDSComm", 99), 0);
}

TEST_F(ExpData, ChoiceButtons) {
  ToExpChnPropFlags chn;
  chn.SetAll(true);
  EXPECT_EQ(Chosen(chn.abChoice, 23).size(), 23u);
  // Starting with everything on shows that this call also clears the other 19 switches, not just
  // sets the first four.
  chn.SelectImportant();
  EXPECT_EQ(Chosen(chn.abChoice, 23), (std::vector<int>{1, 2, 3, 4}));
  chn.SetAll(false);
  EXPECT_TRUE(Chosen(chn.abChoice, 23).empty());

  ToExpDSPropFlags ds;
  // The two groups are put in opposite states and then swapped, so a setter touching the other
  // group would show.
  ds.GeneralSet(false);
  ds.CommentsSet(true);
  EXPECT_TRUE(Chosen(ds.abGeneral, 4).empty());
  EXPECT_EQ(Chosen(ds.abComment, 100).size(), 100u);
  ds.CommentsSet(false);
  ds.GeneralSet(true);
  EXPECT_EQ(Chosen(ds.abGeneral, 4).size(), 4u);
  EXPECT_TRUE(Chosen(ds.abComment, 100).empty());
}

TEST_F(ExpData, ExistingCommentsAreThoseWithANameOrAText) {
  // Three cases: element 0 has only a name, element 4 only a text, element 99 both. Each counts as
  // existing, giving positions 1, 5 and 100.
  DataSetCommentSet(0, "Ort", 31);
  DataSetTextSet(4, "Halle", 73);
  DataSetCommentSet(99, "Wetter", 31);
  DataSetTextSet(99, "sonnig", 73);
  const ToVorlanDSProps props;
  ToExpDSPropFlags ds;
  // The comment switches start on, so they are cleared to let the selected ones stand out.
  ds.CommentsSet(false);
  ds.CommentsExistingSelect(props);
  EXPECT_EQ(Chosen(ds.abComment, 100), (std::vector<int>{1, 5, 100}));
}

TEST_F(ExpData, CopiesAreDeepAndLeaveTheProcessWideSwitches) {
  ToExpDialogData a;
  a.Step1.strExcelFile = u"a.xls";
  a.Step1.aChannels = {3, 1};
  a.Step2.Flags.abChoice[22] = true;
  a.Step3.Flags.abComment[7] = false;
  ToExpStep1Description::SaveConfiguration = 1;
  ToExpStep1Description::ExportData = 0;
  // Constructed after the static switches were changed: neither this constructor nor the
  // assignment below may reset them.
  ToExpDialogData b;
  // Three entries are placed in the target so that the assignment has to replace a longer list,
  // not merge into it.
  b.Step1.aChannels = {9, 9, 9};
  b = a;
  a.Step1.aChannels.push_back(5);
  a.Step1.strExcelFile = u"changed";
  EXPECT_EQ(b.Step1.strExcelFile, u"a.xls");
  EXPECT_EQ(b.Step1.aChannels, (std::vector<int32_t>{3, 1}));
  EXPECT_TRUE(b.Step2.Flags.abChoice[22]);
  EXPECT_FALSE(b.Step3.Flags.abComment[7]);
  EXPECT_EQ(ToExpStep1Description::SaveConfiguration, 1);
  EXPECT_EQ(ToExpStep1Description::ExportData, 0);

  ToExpStep1Description s1;
  b.Step1Copy(s1);
  EXPECT_EQ(s1.aChannels, (std::vector<int32_t>{3, 1}));
  s1.strSheetChn = u"neu";
  b.Step1Set(s1);
  EXPECT_EQ(b.Step1.strSheetChn, u"neu");
  ToExpStep3Description s3;
  b.Step3Copy(s3);
  EXPECT_FALSE(s3.Flags.abComment[7]);
  // Clear returns to the constructed state, so comment switch 7, copied as off, is on again.
  b.Clear();
  EXPECT_TRUE(b.Step1.aChannels.empty());
  EXPECT_TRUE(b.Step3.Flags.abComment[7]);
  // Puts the static defaults back, which the construction test expects whatever order the tests
  // run in.
  ToExpStep1Description::SaveConfiguration = 0;
  ToExpStep1Description::ExportData = 1;
}

}  // namespace
