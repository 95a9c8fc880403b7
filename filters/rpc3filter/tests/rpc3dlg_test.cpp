// The save-options dialog "Time channel" on the headless dialog layer,
// driven by scripts as a user would.
#include <gtest/gtest.h>

#include <winplat/dialogscript.h>
#include <winplat/hooks.h>

#include "rpc3fixture.h"

namespace rpc3test {
namespace {

// Opens the save-options dialog through the plug-in's file function and plays a queued script
// against it. A script reads or sets controls by these ids and ends with OK or cancel; the tests
// then check the function's answer, the host variables RPC3TimeType, RPC3ChannelNo and
// RPC3TimeInc, and the log of dialogs shown. A script must be queued before the call, and what it
// sees is copied into locals of the test for checking afterwards.
constexpr int kBoxTime = 1000, kBoxNumber = 1003, kRadioChannel = 1004, kRadioIncrement = 1005, kEdit = 1006;

class Rpc3Dialog : public PluginTest {
 protected:
  // Scripts and log outlive a single test, so both are emptied first. The four channels make 1 to
  // 4 the valid channel numbers, which the refusal of "5" relies on.
  void SetUp() override {
    PluginTest::SetUp();
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    for (int i = 0; i < 4; ++i) hostsim::AddChannel("c" + std::to_string(i), "", {0, 1});
  }
  // Returns the plug-in's answer: 0 after an accepted OK, 1 after cancel. The script has run by
  // the time this returns, so it may capture the caller's locals by reference.
  LONG Run(winplat::DialogScript script) {
    winplat::PushDialogScript(std::move(script));
    return P().FileFct(eKelFILESAVEDLG, Temp("out.rsp"));
  }
  // EXPECT_FALSE records an empty log but does not stop, hence the second check: back() on an
  // empty vector is undefined. ASSERT cannot be used in a function that returns a value.
  static winplat::DialogRecord Last() {
    auto log = winplat::DialogLog();
    EXPECT_FALSE(log.empty());
    return log.empty() ? winplat::DialogRecord{} : log.back();
  }
};

TEST_F(Rpc3Dialog, StartsWithTheModuleTextsAndTheVariables) {
  struct Case {
    const char* name;
    const char* type;
    bool channelRadio;
    // The increment is shown with six decimals, so the variable "0.25" is expected as "0.250000".
    const char* edit;
    const char* numberBox;
  } cases[] = {
      {"time_channel", "1", true, "3", "Nummer des Vorlan-Kanals"},
      // The box starts with its own text whichever radio is selected.
      {"increment", "2", false, "0.250000", "Nummer des Vorlan-Kanals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both values are set in each case, so the text in the field shows that RPC3TimeType alone
    // picks between them.
    P().VariableSet("RPC3TimeType", c.type);
    P().VariableSet("RPC3ChannelNo", "3");
    P().VariableSet("RPC3TimeInc", "0.25");
    std::map<int, std::string> texts;
    bool channelChecked = false, incrementChecked = false;
    std::string caption;
    EXPECT_EQ(Run([&](winplat::DialogSession& s) {
                caption = s.caption();
                for (int id : {kBoxTime, kBoxNumber, kRadioChannel, kRadioIncrement, kEdit, IDOK, IDCANCEL})
                  texts[id] = s.text(id);
                channelChecked = s.isChecked(kRadioChannel);
                incrementChecked = s.isChecked(kRadioIncrement);
                s.cancel();
              }),
              1);
    EXPECT_EQ(Last().templateId, 101u);
    // This differs from the caption "Time channel" in the registered template, so a change to the
    // template text alone does not satisfy this check.
    EXPECT_EQ(caption, "Zeitkanal");
    EXPECT_EQ(texts[kBoxTime], "Zeiteingabe");
    EXPECT_EQ(texts[kRadioChannel], "&Vorlan-Zeitkanal");
    EXPECT_EQ(texts[kRadioIncrement], "&Zeitinkrement");
    EXPECT_EQ(texts[kBoxNumber], c.numberBox);
    EXPECT_EQ(texts[IDOK], "&OK");
    EXPECT_EQ(texts[IDCANCEL], "&Abbrechen");
    EXPECT_EQ(texts[kEdit], c.edit);
    EXPECT_EQ(channelChecked, c.channelRadio);
    EXPECT_EQ(incrementChecked, !c.channelRadio);
  }
}

TEST_F(Rpc3Dialog, OkStoresTheChoiceInTheVariables) {
  // Starts from the increment so that the stored "1" below is a real change.
  P().VariableSet("RPC3TimeType", "2");
  EXPECT_EQ(Run([](winplat::DialogSession& s) {
              s.setChecked(kRadioChannel, true);
              s.setText(kEdit, "4");
              s.click(IDOK);
            }),
            0);
  EXPECT_EQ(P().VariableGet("RPC3TimeType"), "1");
  EXPECT_EQ(P().VariableGet("RPC3ChannelNo"), "4");

  EXPECT_EQ(Run([](winplat::DialogSession& s) {
              s.setChecked(kRadioIncrement, true);
              // The blanks around the number must be accepted. The result is compared as a number
              // because the text format of the stored increment is not what is tested.
              s.setText(kEdit, " 0.004 ");
              s.click(IDOK);
            }),
            0);
  EXPECT_EQ(P().VariableGet("RPC3TimeType"), "2");
  EXPECT_DOUBLE_EQ(std::stod(P().VariableGet("RPC3TimeInc")), 0.004);
  EXPECT_TRUE(Last().notices.empty());
}

// A refused OK shows one notice, keeps the dialog open and writes none of the three variables; the
// cancel that follows gives the answer 1. "2x" covers a number with trailing text, which must not
// pass as 2.
TEST_F(Rpc3Dialog, InvalidEntriesAreRefusedAndTheDialogStays) {
  struct Case {
    bool channel;
    const char* text;
    const char* notice;
  } cases[] = {
      {true, "0", "Invalid channel index."},        {true, "5", "Invalid channel index."},  // 4 channels
      {true, "abc", "Invalid channel index."},      {true, "2x", "Invalid channel index."},
      {true, "", "Invalid channel index."},         {false, "0", "Invalid time incremental value."},
      {false, "abc", "Invalid time incremental value."},
      {false, "2000000", "Invalid time incremental value."},  // beyond the variable's limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Valid values that differ from every entry tried, so a value stored by mistake would show up
    // in the checks at the end.
    P().VariableSet("RPC3TimeType", "1");
    P().VariableSet("RPC3ChannelNo", "2");
    P().VariableSet("RPC3TimeInc", "0.5");
    bool stillOpen = false;
    EXPECT_EQ(Run([&](winplat::DialogSession& s) {
                s.setChecked(c.channel ? kRadioChannel : kRadioIncrement, true);
                s.setText(kEdit, c.text);
                s.click(IDOK);
                // Has to be read before cancel, which closes the dialog in any case.
                stillOpen = s.isOpen();
                s.cancel();
              }),
              1);
    EXPECT_TRUE(stillOpen);
    const winplat::DialogRecord rec = Last();
    // ASSERT, because the lines below index the first notice.
    ASSERT_EQ(rec.notices.size(), 1u);
    EXPECT_EQ(rec.notices[0].text, c.notice);
    EXPECT_EQ(rec.notices[0].caption, "Fehler");
    EXPECT_EQ(rec.notices[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(P().VariableGet("RPC3TimeType"), "1");
    EXPECT_EQ(P().VariableGet("RPC3ChannelNo"), "2");
    EXPECT_DOUBLE_EQ(std::stod(P().VariableGet("RPC3TimeInc")), 0.5);
  }
}

// The field follows the radio button with the stored value of that choice, and the title of the
// lower box changes with it. Once the user has typed, the entry stays whatever is selected.
TEST_F(Rpc3Dialog, SwitchingTheRadioRefillsTheFieldUntilTheUserTyped) {
  P().VariableSet("RPC3ChannelNo", "3");
  P().VariableSet("RPC3TimeInc", "0.125");
  std::vector<std::string> seen;
  Run([&](winplat::DialogSession& s) {
    s.setChecked(kRadioIncrement, true);
    seen.push_back(s.text(kEdit));
    seen.push_back(s.text(kBoxNumber));
    s.setChecked(kRadioChannel, true);
    seen.push_back(s.text(kEdit));
    seen.push_back(s.text(kBoxNumber));
    // From here the field belongs to the user: the switch to the increment must leave "2" and not
    // bring back "0.125000".
    s.setText(kEdit, "2");
    s.setChecked(kRadioIncrement, true);
    seen.push_back(s.text(kEdit));
    s.cancel();
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"0.125000", "&Zeitinkrement", "3", "Nummer des Vorlan-Kanals", "2"}));
}

TEST_F(Rpc3Dialog, FieldTakesAtMost22Characters) {
  std::string text;
  Run([&](winplat::DialogSession& s) {
    // 30 characters go in and the first 22 remain.
    s.setText(kEdit, std::string(30, '7'));
    text = s.text(kEdit);
    s.cancel();
  });
  EXPECT_EQ(text, std::string(22, '7'));
}

TEST_F(Rpc3Dialog, LoadOptionsCodeOpensNoDialog) {
  // This script is bait: a dialog opened by mistake would consume it. It must still be pending
  // after the call, which answers 0.
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.ok(); });
  EXPECT_EQ(P().FileFct(eKelFILELOADDLG, Temp("in.rsp")), 0);
  EXPECT_TRUE(winplat::DialogLog().empty());
  EXPECT_EQ(winplat::PendingDialogScripts(), 1u);
  winplat::ClearDialogScripts();
}

TEST_F(Rpc3Dialog, MissingMessageModuleAnswers2WithTheBox) {
  // With language 0 the message module cannot be opened. The plug-in then answers 2, distinct from
  // OK and cancel, and shows a message box instead of the dialog.
  hostsim::SetLanguage(0);
  EXPECT_EQ(P().FileFct(eKelFILESAVEDLG, Temp("out.rsp")), 2);
  EXPECT_TRUE(winplat::DialogLog().empty());
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].caption, "Fehler");
}

TEST_F(Rpc3Dialog, TheNextExportUsesTheChoice) {
  // A fixed clock keeps the date written by the export independent of the day the test runs.
  winplat::SetLocalTimeSource([] {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 1;
    t.wDay = 1;
    return t;
  });
  ASSERT_EQ(Run([](winplat::DialogSession& s) {
              s.setChecked(kRadioIncrement, true);
              s.setText(kEdit, "0.004");
              s.click(IDOK);
            }),
            0);
  const std::string out = Temp("chosen.rsp");
  ASSERT_EQ(Export(out), 0);
  winplat::SetLocalTimeSource(nullptr);
  const std::vector<char> bytes = ReadBytes(out);
  // Guards the fixed offsets below. Records are 128 bytes, a keyword of 32 and a value of 96, so
  // the eighth record starts at 7 * 128 = 896 and its value at 928. The increment is right-aligned
  // in ten characters.
  ASSERT_GT(bytes.size(), 10u * 128);
  EXPECT_STREQ(bytes.data() + 7 * 128, "DELTA_T");
  EXPECT_STREQ(bytes.data() + 7 * 128 + 32, "     0.004");
  EXPECT_STREQ(bytes.data() + 8 * 128 + 32, "4");  // all four channels: none is the time channel
}

}  // namespace
}  // namespace rpc3test
