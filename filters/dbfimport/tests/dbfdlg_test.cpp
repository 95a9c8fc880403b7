// The load-options dialog of the dBase filter on the headless dialog layer:
// its texts, what OK and Cancel store, the load gate, the clipboard text of
// Ctrl+A and the help button.
#include "dbfbuilder.h"

#include <hostsim/host.h>
#include <hostsim/loader.h>
#include <winplat/dialogscript.h>
#include <winplat/hooks.h>


#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using dbftest::Build;
using dbftest::Record;
using dbftest::Table;
using dbftest::WriteFile;

constexpr int kComment = 1001;
constexpr int kName = 1002;
constexpr int kOwner = 1003;
constexpr int kHelp = 1000;

class DbfDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    const char* bin = std::getenv("KEL_BIN_DIR");
    std::string error;
    plugin_ = hostsim::Plugin::Load(std::string(bin != nullptr ? bin : ".") + "/dbfimport.so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
    table_ = WriteFile("dialog.dbf", Build(Table({{"V", 'N', 3}}, {Record({{"V", 'N', 3}}, {"7"})})));
  }
  void TearDown() override {
    plugin_.reset();
    winplat::ClearDialogScripts();
  }

  LONG OptionsDialog(winplat::DialogScript script) {
    if (script) winplat::PushDialogScript(std::move(script));
    return plugin_->FileFct(eKelFILELOADDLG, table_);
  }
  bool LoadRuns() {
    hostsim::Reset();
    plugin_->FileFct(eKelFILELOAD, table_);
    return hostsim::ChannelCount() == 1;
  }

  std::unique_ptr<hostsim::Plugin> plugin_;
  std::string table_;
};

TEST_F(DbfDialog, TextsComeFromTheMessageModuleAndEditsShowTheVariables) {
  plugin_->VariableSet("CommentInDBASE", "#(1,2)");
  plugin_->VariableSet("NameInDBASE", "TITLE");
  plugin_->VariableSet("OwnerNameInDBASE", "#3");
  EXPECT_EQ(OptionsDialog([](winplat::DialogSession& s) {
              EXPECT_EQ(s.templateId(), 101u);
              EXPECT_EQ(s.caption(), "dBase-Daten");
              EXPECT_EQ(s.text(IDOK), "OK");
              EXPECT_EQ(s.text(IDCANCEL), "Abbruch");
              EXPECT_EQ(s.text(kHelp), "Hilfe");
              EXPECT_EQ(s.text(1004), "Zusätzliche Angaben");
              EXPECT_EQ(s.text(1005), "Allgemeiner Kommentar:");
              EXPECT_EQ(s.text(1006), "Bezeichnung:");
              EXPECT_EQ(s.text(1007), "Sachbearbeiter:");
              EXPECT_EQ(s.text(kComment), "#(1,2)");
              EXPECT_EQ(s.text(kName), "TITLE");
              EXPECT_EQ(s.text(kOwner), "#3");
              s.ok();
            }),
            0);
  EXPECT_TRUE(hostsim::OpenMessageModules().empty()) << "the dialog closes the module it opened";
}

TEST_F(DbfDialog, OkStoresTheEditsAndCancelStoresNothing) {
  plugin_->VariableSet("NameInDBASE", "old");
  EXPECT_EQ(OptionsDialog([](winplat::DialogSession& s) {
              s.setText(kComment, "NOTE");
              s.setText(kName, "#1");
              s.setText(kOwner, "CITY");
              s.click(IDOK);
            }),
            0);
  EXPECT_EQ(plugin_->VariableGet("CommentInDBASE"), "NOTE");
  EXPECT_EQ(plugin_->VariableGet("NameInDBASE"), "#1");
  EXPECT_EQ(plugin_->VariableGet("OwnerNameInDBASE"), "CITY");

  EXPECT_EQ(OptionsDialog([](winplat::DialogSession& s) {
              s.setText(kName, "changed");
              s.click(IDCANCEL);
            }),
            1);
  EXPECT_EQ(plugin_->VariableGet("NameInDBASE"), "#1");
}

TEST_F(DbfDialog, SeventyNineCharactersAreShownTypedAndStoredWhole) {
  const std::string v79(79, 'v');
  plugin_->VariableSet("NameInDBASE", v79);
  EXPECT_EQ(OptionsDialog([&](winplat::DialogSession& s) {
              EXPECT_EQ(s.text(kName), v79);
              s.setText(kOwner, std::string(90, 'w'));  // typing stops at the limit
              EXPECT_EQ(s.text(kOwner), std::string(79, 'w'));
              s.ok();
            }),
            0);
  EXPECT_EQ(plugin_->VariableGet("NameInDBASE"), v79);
  EXPECT_EQ(plugin_->VariableGet("OwnerNameInDBASE"), std::string(79, 'w'));
}

TEST_F(DbfDialog, CancelledOptionsStopLoadsUntilADialogIsConfirmed) {
  EXPECT_TRUE(LoadRuns()) << "a load runs at first use";
  EXPECT_EQ(OptionsDialog(nullptr), 1);  // no user: the dialog ends cancelled
  EXPECT_FALSE(LoadRuns());
  EXPECT_FALSE(LoadRuns());
  EXPECT_TRUE(hostsim::Messages().empty()) << "a gated load reports nothing";
  // the command shows the dialog but leaves the gate alone
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.ok(); });
  EXPECT_EQ(plugin_->Command("DlgdBaseDataLoad"), 1);
  EXPECT_FALSE(LoadRuns());
  EXPECT_EQ(OptionsDialog([](winplat::DialogSession& s) { s.ok(); }), 0);
  EXPECT_TRUE(LoadRuns());
  EXPECT_TRUE(LoadRuns());
}

TEST_F(DbfDialog, CommandAnswersOneWhenConfirmedAndTwoWhenCancelled) {
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setText(kComment, "#1");
    s.ok();
  });
  EXPECT_EQ(plugin_->Command("DlgdBaseDataLoad"), 1);
  EXPECT_EQ(plugin_->VariableGet("CommentInDBASE"), "#1");
  EXPECT_EQ(plugin_->Command("DlgdBaseDataLoad"), 2);
  EXPECT_TRUE(LoadRuns()) << "a cancelled command does not gate the loads";
}

TEST_F(DbfDialog, CtrlAPutsTheAssignmentInTheClipboardAndKeepsTheText) {
  plugin_->VariableSet("NameInDBASE", "#1");
  std::string clipName, clipComment, clipAfterA;
  EXPECT_EQ(OptionsDialog([&](winplat::DialogSession& s) {
              s.keyPress(kName, 'A', true);
              clipName = winplat::ClipboardText();
              EXPECT_EQ(s.text(kName), "#1");
              s.keyPress(kComment, 'A', true);
              clipComment = winplat::ClipboardText();
              EXPECT_EQ(s.text(kComment), "");
              // 'A' alone types the letter and copies nothing
              s.keyPress(kOwner, 'A');
              clipAfterA = winplat::ClipboardText();
              EXPECT_EQ(s.text(kOwner), "a");
              s.ok();
            }),
            0);
  EXPECT_EQ(clipName, "NameInDBASE:=\"#1\";");
  EXPECT_EQ(clipComment, "CommentInDBASE:=\"\";");
  EXPECT_EQ(clipAfterA, clipComment);
  EXPECT_EQ(plugin_->VariableGet("NameInDBASE"), "#1");
  EXPECT_EQ(plugin_->VariableGet("CommentInDBASE"), "");
}

TEST_F(DbfDialog, HelpButtonOpensTheTopicThroughHostdesk) {
  EXPECT_EQ(OptionsDialog([](winplat::DialogSession& s) {
              s.click(kHelp);
              EXPECT_TRUE(s.isOpen());
              s.ok();
            }),
            0);
  ASSERT_EQ(hostsim::HelpRequests().size(), 1u);
  EXPECT_EQ(hostsim::HelpRequests()[0].library, "hostdesk");
  EXPECT_EQ(hostsim::HelpRequests()[0].topic, "DlgDBaseDataLoad_Dialog");
}

}  // namespace
