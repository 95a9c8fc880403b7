// The channel selection dialog through the options path of the file
// driver, driven by dialog scripts: its texts and rows, the selection, the
// enabling by mode, the recomputed quantity, the checks of OK, help, and
// the variables it leaves for the load.
#include <winplat/dialogscript.h>

#include <cstring>
#include <string>
#include <vector>

#include "teacfixture.h"

namespace {

// The four edits pair with the spin ids on the next line. The tests write three further ids as
// plain numbers: 1000 ticks every row, 1001 clears them, and 1002 asks for help.
constexpr int kList = 1003, kReduce = 1004, kType = 1005, kMode = 1006;
constexpr int kStart = 1017, kNumber = 1019, kEnd = 1021, kLength = 1023;
constexpr int kStartSpin = 1016, kNumberSpin = 1018, kEndSpin = 1022, kLengthSpin = 1024;

// Each test pushes a script first and then calls Options, which opens the dialog and lets the
// script drive it. The expectations inside the script therefore run during Options, and the log
// and the variables are read after it returns.
class TeacDialog : public TeacPlugin {
 protected:
  // Scripts, dialog log and help requests are kept outside the fixture, so they outlive a test.
  // Without the clearing, a script left over from one test could answer the dialog of the next,
  // and LastDialog or the count of help requests would see old entries.
  void SetUp() override {
    TeacPlugin::SetUp();
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    winplat::ClearHelpRequests();
  }
  // A recording of the given series with 1000 samples each.
  std::string Sample(int series, const std::string& extra = "") {
    // With no RATE or INTERVAL line the sampling step is 1, and with no SERIES line the names are
    // SERIES_1 and up. The extra lines must stand before DATA, where the header ends. The base
    // name is fixed, so a second call in the same test overwrites the first recording.
    std::string header = "NUM_SERIES " + std::to_string(series) +
                         "\nFILE_TYPE INTEGER\nNUM_SAMPS 1000\nVERT_UNITS V\nCOMMENT Versuch\n" + extra + "DATA\n";
    return Recording("dlg", header, Int16Interleaved(TestSeries(series, 1000)));
  }
  // EXPECT does not leave the function, and ASSERT cannot be used where a value is returned. The
  // empty log therefore needs its own branch, or back() would be called on nothing.
  static winplat::DialogRecord LastDialog() {
    auto log = winplat::DialogLog();
    EXPECT_FALSE(log.empty());
    return log.empty() ? winplat::DialogRecord{} : log.back();
  }
};

TEST_F(TeacDialog, ShowsTheModuleTextsAndOneRowPerSeries) {
  const std::string path = Sample(3);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_EQ(s.templateId(), 101u);
    EXPECT_EQ(s.caption(), "TEAC-Daten laden");
    EXPECT_EQ(s.text(IDOK), "OK");
    EXPECT_EQ(s.text(1000), "Alle");
    EXPECT_EQ(s.text(kReduce), "Reduziert laden");
    EXPECT_EQ(s.listColumns(kList), (std::vector<std::string>{"Kanal", "Kommentar", "Einheit"}));
    // 220 dialog units are 330 pixels: W / 4 + 10, W / 2 - 10, W / 4 - 1 - 3.
    EXPECT_EQ(s.listColumnWidths(kList), (std::vector<int>{92, 155, 78}));
    const auto rows = s.listRowTexts(kList);
    // A failed ASSERT leaves only the script, not the test: the cancel at its end is then not
    // reached, and the checks after Options still run.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"SERIES_2", "Versuch", "V"}));
    // Image 1 marks a selected row and image 0 an unselected one; all series start selected.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(s.listRowImage(kList, r), 1);
    EXPECT_EQ(s.comboItems(kType).size(), 6u);
    EXPECT_EQ(s.comboItems(kMode), (std::vector<std::string>{"Ende", "Anzahl", "Länge"}));
    EXPECT_EQ(s.comboSelection(kType), 0);
    EXPECT_EQ(s.comboSelection(kMode), 0);
    // Reduction off: its controls are disabled; the edits show start and
    // end from 1, number and length.
    EXPECT_FALSE(s.isChecked(kReduce));
    for (int id : {kType, kMode, kStart, kEnd, kNumber, kLength, kStartSpin, kEndSpin, kNumberSpin, kLengthSpin})
      EXPECT_FALSE(s.isEnabled(id)) << id;
    EXPECT_EQ(s.text(kStart), "1");
    EXPECT_EQ(s.text(kEnd), "1000");
    EXPECT_EQ(s.text(kNumber), "1000");
    EXPECT_EQ(s.text(kLength), "1");
    s.cancel();
  });
  // Options gives 1 when the dialog is cancelled and 0 when it is accepted.
  EXPECT_EQ(Options(path), 1);
  EXPECT_EQ(LastDialog().result, IDCANCEL);
}

TEST_F(TeacDialog, ManySeriesLeaveRoomForTheScrollBar) {
  const std::string path = Sample(12);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    // W / 4 is 82 in whole pixels. Compared with the three-row list, 17 + 1 replaces the 1, so the
    // last column shrinks from 78 to 61.
    EXPECT_EQ(s.listColumnWidths(kList)[2], 82 - (17 + 1) - 3);
    s.cancel();
  });
  EXPECT_EQ(Options(path), 1);
}

TEST_F(TeacDialog, MultiRateHeaderDisablesTheReductionBox) {
  // The slowest series has the 5 samples of NUM_SAMPS and the one at twice the rate has 10, so 15
  // samples of 2 bytes make the 30 data bytes.
  const std::string path =
      Recording("multi", "RATE_MULTI 200 100\nFILE_TYPE INTEGER\nNUM_SAMPS 5\nDATA\n", std::string(30, '\0'));
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_FALSE(s.isEnabled(kReduce));
    s.cancel();
  });
  EXPECT_EQ(Options(path), 1);
}

TEST_F(TeacDialog, RowClicksToggleAndButtonsSelectAllOrNone) {
  const std::string path = Sample(4);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    // All rows are cleared first, so the single clicks that follow leave exactly rows 2 and 3
    // ticked, counted from 0.
    s.click(1001);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(s.listRowImage(kList, r), 0);
    s.clickListRow(kList, 2);
    EXPECT_EQ(s.listRowImage(kList, 2), 1);
    s.clickListRow(kList, 1);
    s.clickListRow(kList, 1);  // twice: back as it was
    EXPECT_EQ(s.listRowImage(kList, 1), 0);
    s.clickListRow(kList, 3);
    s.ok();
  });
  EXPECT_EQ(Options(path), 0);
  EXPECT_EQ(GetVar("TEACNumChannels"), 4);
  // List rows count from 0 but the rows of TEACChannels from 1, hence k + 1 below.
  const LONG expected[] = {0, 0, 1, 1};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(GetVar("TEACChannels", k + 1), expected[k]) << k;
  EXPECT_EQ(GetVar("TEACReduceFlag"), 0);

  // The load then takes the selection from the variables.
  EXPECT_EQ(Load(path), 0);
  // One channel comes ahead of the loaded series, so the two selected ones are channels 2 and 3.
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  EXPECT_EQ(hostsim::GetChannel(2).name, "SERIES_3");
  EXPECT_EQ(hostsim::GetChannel(3).name, "SERIES_4");

  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(1000);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(s.listRowImage(kList, r), 1);
    s.ok();
  });
  EXPECT_EQ(Options(path), 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(GetVar("TEACChannels", k + 1), 1) << k;
}

TEST_F(TeacDialog, ModeEnablesTheGivenQuantitiesAndDisablesTheDerivedOne) {
  const std::string path = Sample(1);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setChecked(kReduce, true);
    struct Case {
      int mode;
      int disabled;
    };
    // The mode names the quantity that is computed: 0 the end, 1 the number, 2 the length. The
    // dialog opens in mode 0, so that case comes last, when choosing it is a real change.
    for (Case c : {Case{1, kNumber}, Case{2, kLength}, Case{0, kEnd}}) {
      s.selectCombo(kMode, c.mode);
      for (int id : {kStart, kEnd, kNumber, kLength}) EXPECT_EQ(s.isEnabled(id), id != c.disabled) << c.mode << " " << id;
      EXPECT_TRUE(s.isEnabled(kType));
    }
    // Mode 0 alone would leave the start enabled; clearing the box overrides the mode.
    s.setChecked(kReduce, false);
    EXPECT_FALSE(s.isEnabled(kStart));
    s.cancel();
  });
  EXPECT_EQ(Options(path), 1);
}

TEST_F(TeacDialog, DerivedQuantityIsRecomputedFromTheOtherThree) {
  const std::string path = Sample(1);
  struct Step {
    int mode;
    int id;  // the edit typed into
    const char* text;
    int shows;  // the derived edit
    const char* expected;
  };
  // The steps build on each other, so their order matters. From start 11 with length 10, number
  // 100 would end at 1010 and is cut to 1000, while number 50 ends at 11 + 500 - 1 = 510. Derived
  // numbers and lengths drop the remainder: 1000 / 3 gives 333.
  const Step steps[] = {
      {0, kLength, "10", kEnd, "1000"},  // number 1000 x length 10 from start 1: the end of the recording
      {0, kNumber, "100", kEnd, "1000"},
      {0, kStart, "11", kEnd, "1000"},  // limited to the last sample
      {0, kNumber, "50", kEnd, "510"},
      {1, kStart, "1", kNumber, "51"},  // end 510 from the step before
      {1, kEnd, "1000", kNumber, "100"},
      {1, kLength, "3", kNumber, "333"},
      {2, kNumber, "250", kLength, "4"},
      {2, kEnd, "100", kLength, "1"},  // at most f / number with number limited to f
  };
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    s.setChecked(kReduce, true);
    for (const Step& st : steps) {
      // The mode is chosen only where it changes, so steps within one mode test the typing alone.
      if (s.comboSelection(kMode) != st.mode) s.selectCombo(kMode, st.mode);
      s.setText(st.id, st.text);
      EXPECT_EQ(s.text(st.shows), st.expected) << "mode " << st.mode << " typed " << st.text << " into " << st.id;
    }
    // The mode is still 2 from the last step, so the length follows as 600 / 10 = 60.
    s.setText(kEnd, "600");
    s.setText(kNumber, "10");
    s.selectCombo(kType, 1);
    s.ok();
  });
  EXPECT_EQ(Options(path), 0);
  EXPECT_EQ(GetVar("TEACReduceFlag"), 1);
  EXPECT_EQ(GetVar("TEACReduceType"), 1);
  // Start and end are shown from 1 and stored from 0, so 1 and 600 become 0 and 599. Number and
  // length are counts and are stored as shown.
  EXPECT_EQ(GetVar("TEACRedStart"), 0);
  EXPECT_EQ(GetVar("TEACRedEnd"), 599);
  EXPECT_EQ(GetVar("TEACRedNumber"), 10);
  EXPECT_EQ(GetVar("TEACRedLength"), 60);
  // The load then gives 10 means of 60 samples.
  EXPECT_EQ(Load(path), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  EXPECT_EQ(hostsim::GetChannel(2).count, 10);
}

TEST_F(TeacDialog, DerivedEndIsTheLastSampleOfTheBlocks) {
  const std::string path = Sample(1);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setChecked(kReduce, true);
    // In the opening mode the end is derived: 20 blocks of 10 from sample 1 reach 1 + 200 - 1 =
    // 200.
    s.setText(kLength, "10");
    s.setText(kNumber, "20");
    EXPECT_EQ(s.text(kEnd), "200");
    s.ok();
  });
  EXPECT_EQ(Options(path), 0);
  // Shown from 1, stored from 0, as a typed end is.
  EXPECT_EQ(GetVar("TEACRedEnd"), 199);
}

TEST_F(TeacDialog, OkRefusesWrongSelectionsAndParameters) {
  const std::string path = Sample(2);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setChecked(kReduce, true);
    // Type 4 gives each maximum the time at which it occurs, which differs from series to series,
    // so it takes a single series.
    s.selectCombo(kType, 4);
    s.ok();  // two series for a type that follows one
    EXPECT_TRUE(s.isOpen());
    s.clickListRow(kList, 0);  // series 1 off: one left
    // The edit counts from 1, so a typed 0 means the sample before the first.
    s.setText(kStart, "0");    // start -1
    s.ok();
    EXPECT_TRUE(s.isOpen());
    s.setText(kStart, "1");
    s.ok();
    EXPECT_FALSE(s.isOpen());
  });
  EXPECT_EQ(Options(path), 0);
  const winplat::DialogRecord d = LastDialog();
  // Two refusals leave two notices; the third OK succeeds and adds none.
  ASSERT_EQ(d.notices.size(), 2u);
  EXPECT_EQ(d.notices[0].text, "Must be selected ONLY one channel for this type of reduction.");
  EXPECT_EQ(d.notices[0].caption, "Error");
  // The type also carries the button flags, so only the icon bits are compared.
  EXPECT_EQ(d.notices[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(d.notices[1].text, "Incorrect reduction parameters.");
  EXPECT_EQ(GetVar("TEACReduceType"), 4);
  EXPECT_EQ(GetVar("TEACChannels", 1), 0);
}

TEST_F(TeacDialog, CancelLeavesTheVariablesUnchanged) {
  const std::string path = Sample(2);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    // Selection, reduction box and length are all changed before the cancel, so a dialog that
    // wrote any of them at once would be caught below.
    s.click(1001);
    s.setChecked(kReduce, true);
    s.setText(kLength, "7");
    s.cancel();
  });
  EXPECT_EQ(Options(path), 1);
  // These are the start-up values that SetUp restores; an accepted dialog would have stored 2 here
  // for the two series.
  EXPECT_EQ(GetVar("TEACNumChannels"), 100);
  EXPECT_EQ(GetVar("TEACChannels", 1), 1);
  EXPECT_EQ(GetVar("TEACReduceFlag"), 0);
  EXPECT_EQ(GetVar("TEACRedLength"), 0);
}

TEST_F(TeacDialog, HelpOpensTheDadispTopic) {
  const std::string path = Sample(1);
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(1002);
    s.cancel();
  });
  EXPECT_EQ(Options(path), 1);
  const auto help = winplat::HelpRequests();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].command, 9u);
  // The request carries its data as a plain number, here the address of the topic's text.
  EXPECT_STREQ(reinterpret_cast<const char*>(help[0].data), "DADISP");
  EXPECT_NE(help[0].helpFile.find("teacimport"), std::string::npos) << help[0].helpFile;
}

TEST_F(TeacDialog, SilentHostGetsNoDialog) {
  const std::string path = Sample(1);
  hostsim::SetSilentMode(true);
  // No script is pushed, as no dialog may open; the call still reports 0, as an accepted dialog
  // does.
  EXPECT_EQ(Options(path), 0);
  EXPECT_TRUE(winplat::DialogLog().empty());
}

}  // namespace
