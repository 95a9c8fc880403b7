// Scripted sessions of the export wizard: the buttons and pages, the
// overwrite question, the file choice, configuration loads, the modified
// flag, the sheet names settled at Finish, the sheet-name keys and help.
#include "wizfixture.h"

#include "xlscommands.h"
#include "xlsexpdata.h"
#include "xlstext.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using expwiztest::ControlText;
using winplat::DialogSession;
using Wizard = expwiztest::Wizard;

// Same values as kIdWizBack, kIdWizNext and kIdWizFinish in expwizids.h; they have to change
// together.
constexpr int kBack = 0x3023, kNext = 0x3024, kFinish = 0x3025;

// Walks through 107, 106 and 108, then back to 106, and cancels there. Back is off on the first
// page and Next on the last, while Finish can be used on all three, so the user may finish without
// seeing the later pages.
TEST_F(Wizard, ButtonsReadInGermanAndFollowThePages) {
  Numeric("Kraft", {1, 2});
  winplat::PushDialogScript([](DialogSession& s) {
    EXPECT_TRUE(s.isSheet());
    EXPECT_EQ(s.caption(), "Excel-Filter");
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows: unsplit, the c of ck would become part of it.
    EXPECT_EQ(s.text(kBack), "< &Zur\xc3\xbc" "ck");
    EXPECT_EQ(s.text(kNext), "&Weiter >");
    EXPECT_EQ(s.text(kFinish), "&Fertigstellen");
    EXPECT_EQ(s.text(IDCANCEL), "&Abbrechen");
    EXPECT_EQ(s.text(9), "&Hilfe");
    struct {
      UINT page;
      bool back, next;
    } const pages[] = {{107, false, true}, {106, true, true}, {108, true, false}};
    for (const auto& p : pages) {
      EXPECT_EQ(s.activePageTemplate(), p.page);
      EXPECT_EQ(s.isEnabled(kBack), p.back) << p.page;
      EXPECT_EQ(s.isEnabled(kNext), p.next) << p.page;
      EXPECT_TRUE(s.isVisible(kFinish) && s.isEnabled(kFinish)) << p.page;
      if (p.next) s.wizardNext();
    }
    s.wizardBack();
    EXPECT_EQ(s.activePageTemplate(), 106u);
    s.click(IDCANCEL);
  });
  EXPECT_FALSE(RunWizard());
  const winplat::DialogRecord sheet = LastSheet();
  // A page visited twice is listed twice, in the order of the visits.
  EXPECT_EQ(sheet.pagesVisited, (std::vector<UINT>{107, 106, 108, 106}));
  EXPECT_EQ(sheet.result, IDCANCEL);
}

TEST_F(Wizard, EachPageAsksForItsOwnHelpContext) {
  winplat::PushDialogScript([](DialogSession& s) {
    s.help();
    s.wizardNext();
    s.help();
    s.wizardNext();
    s.help();
    s.click(IDCANCEL);
  });
  EXPECT_FALSE(RunWizard());
  const auto& help = hostsim::HelpRequests();
  ASSERT_EQ(help.size(), 3u);
  // The pages ask in wizard order, so i = 0, 1, 2 gives the contexts 3, 4, 5, the values of
  // kHelpPage1 to kHelpPage3.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(help[i].topic, "XLSFILTER");
    EXPECT_EQ(help[i].context, static_cast<LONG>(3 + i));
  }
}

// The Excel file exists when the wizard opens.
TEST_F(Wizard, OverwriteQuestionKeepsOrReplacesTheFile) {
  // One row for each way through the overwrite question. Saying no leads to the save dialog;
  // cancelling that as well ends the wizard as cancelled and leaves EXCELFile as it was.
  struct Case {
    const char* name;
    int answer;
    std::vector<std::string> files;  // file-dialog answers; "" cancels
    bool finished;
    std::string excelFile;  // EXCELFile afterwards
    size_t fileDialogs;
  } const cases[] = {
      {"overwrite", IDYES, {}, true, "out.xls", 0},
      {"declined, nothing chosen", IDNO, {""}, false, "out.xls", 1},
      {"declined, another file", IDNO, {"other.xls"}, true, "other.xls", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Numeric("Kraft", {1, 2});
    Put(Path("out.xls"), "old bytes");
    SetText("EXCELFile", Path("out.xls"));
    Answer(c.answer);
    for (const std::string& f : c.files) {
      if (f.empty()) {
        winplat::PushFileDialogCancel();
      } else {
        winplat::PushFileDialogAnswer(Path(f));
      }
    }
    std::string shown;
    winplat::PushDialogScript([&](DialogSession& s) {
      // The page's posted click has opened the save dialog before the
      // script starts.
      if (!s.isOpen()) return;
      // Stays empty when the wizard was closed before the script ran, which is why it is compared
      // only for the finished cases.
      shown = s.text(1006);
      s.wizardFinish();
    });
    EXPECT_EQ(RunWizard(), c.finished);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes()[0].text, "Soll die vorhandene Excel-Datei \xc3\xbc" "berschrieben werden?");
    EXPECT_EQ(Boxes()[0].caption, "Warnung");
    // The low four bits of a message box type hold the button set; the mask drops the icon and the
    // other flags.
    EXPECT_EQ(Boxes()[0].type & 0xF, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(winplat::FileDialogLog().size(), c.fileDialogs);
    EXPECT_EQ(Text("EXCELFile"), Path(c.excelFile));
    if (c.finished) {
      EXPECT_EQ(shown, Path(c.excelFile));
    }
    // Nothing was written to either file by the wizard.
    EXPECT_EQ(Bytes(Path("out.xls")), "old bytes");
    EXPECT_FALSE(Exists(Path("other.xls")));
  }
}

// The same refusal through the export command. The wizard returns false, so no export follows: the
// old bytes stay and the status is not the 0 of a completed export.
TEST_F(Wizard, DeclinedOverwriteCancelledThroughTheLauncherExportsNothing) {
  Numeric("Kraft", {1, 2});
  Put(Path("out.xls"), "old bytes");
  Answer(IDNO);
  winplat::PushFileDialogCancel();
  winplat::PushDialogScript([](DialogSession& s) {
    if (s.isOpen()) s.wizardFinish();
  });
  xls::ExcelExportImpl(Path("out.xls").c_str(), "", 1, nullptr);
  EXPECT_EQ(Bytes(Path("out.xls")), "old bytes");
  EXPECT_EQ(Long("EXCELStat"), 117);
}

TEST_F(Wizard, SaveDialogOffersTheFileFolderAndAsksAgainForAnUnwritableFile) {
  Numeric("Kraft", {1, 2});
  SetText("EXCELFile", Path("out.xls"));
  winplat::PushFileDialogAnswer(Path("no such folder/x.xls"));
  winplat::PushFileDialogAnswer(Path("chosen.xls"));
  winplat::PushDialogScript([](DialogSession& s) {
    s.click(1007);
    s.wizardFinish();
  });
  EXPECT_TRUE(RunWizard());
  const std::vector<winplat::FileDialogRecord> dialogs = winplat::FileDialogLog();
  ASSERT_EQ(dialogs.size(), 2u);
  // Both dialogs start with the pattern in the folder of EXCELFile; the refused path does not move
  // the second one into its own folder.
  for (const winplat::FileDialogRecord& d : dialogs) {
    EXPECT_FALSE(d.open);
    EXPECT_EQ(d.fileName, Path("*.XLS"));
    EXPECT_EQ(d.defExt, "*.XLS");
    EXPECT_EQ(d.filter, "Excel-Dateien (*.XLS)|*.XLS|Alle Dateien (*.*)|*.*||");
    // In the Win32 flags 6 is OFN_OVERWRITEPROMPT (2) plus OFN_HIDEREADONLY (4); comparing the
    // masked value with 6 demands both bits and ignores the rest.
    EXPECT_EQ(d.flags & 6u, 6u);
  }
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "Der genannte File kann nicht \xc3\xbc" "berschrieben werden.\nEr wird wahrscheinlich von einem anderen "
            "Programm benutzt.\nBitte geben Sie den File frei und versuchen es erneut.");
  EXPECT_EQ(Boxes()[0].type & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(Text("EXCELFile"), Path("chosen.xls"));
  // The check leaves no file behind.
  EXPECT_FALSE(Exists(Path("chosen.xls")));
}

// Saves one set of choices as a configuration, opens the wizard with another and loads the first
// on page 1. The Excel file chosen before must survive the load, the other choices must be
// replaced, and finishing right after counts as unchanged.
TEST_F(Wizard, LoadedConfigurationKeepsTheFileAndLeavesTheWizardUnchanged) {
  Numeric("Kraft", {1, 2});
  Numeric("Weg", {3, 4});
  // A configuration written from the variables.
  SetText("EXCELExpSheetChn", "Konfig");
  SetText("EXCELExpSheetDsp", "KonfigDS");
  SetLong("EXCELExpName", 1);
  SetLong("EXCELExpUnit", 1);
  Select({2});
  const std::string config = Path("export.STP");
  int32_t reached = 0;
  ASSERT_EQ(xls::ConfigurationSave(xls::WideFromAnsi(config).c_str(), &reached), 1);
  // Other choices when the wizard opens.
  xls::KelVariablesExit();
  // Starting the variables anew makes sure that Konfig and KonfigDS can come only from the file
  // when they show up later. The configuration therefore has to be saved before this point.
  xls::KelVariablesInit();
  SetText("EXCELFile", Path("out.xls"));
  SetText("EXCELExpSheetChn", "Vorher");
  Select({1, 2});
  winplat::PushFileDialogAnswer(config);
  std::string fileShown, configShown, sheetShown;
  winplat::PushDialogScript([&](DialogSession& s) {
    // A change passed to the sheet before the load does not count after it.
    s.setText(1042, "Zuerst");
    s.wizardNext();
    s.wizardBack();
    s.click(1409);
    fileShown = s.text(1006);
    configShown = s.text(1008);
    sheetShown = s.text(1042);
    s.wizardNext();
    s.wizardNext();
    EXPECT_EQ(s.text(1030), "KonfigDS");
    s.wizardFinish();
  });
  bool changed = true;
  EXPECT_TRUE(RunWizard(nullptr, &changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(fileShown, Path("out.xls"));
  EXPECT_EQ(configShown, config);
  EXPECT_EQ(sheetShown, "Konfig");
  const std::vector<winplat::FileDialogRecord> dialogs = winplat::FileDialogLog();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(dialogs[0].open);
  // 0x1004 is OFN_FILEMUSTEXIST (0x1000) plus OFN_HIDEREADONLY (4); both must be set.
  EXPECT_EQ(dialogs[0].flags & 0x1004u, 0x1004u);
  EXPECT_EQ(dialogs[0].fileName, Path("*.STP"));
  EXPECT_EQ(dialogs[0].filter, "Konfigurationsdateien (*.STP)|*.STP|Alle Dateien (*.*)|*.*||");
  // The loaded choices went back into the variables, with the file chosen
  // before.
  EXPECT_EQ(Text("EXCELFile"), Path("out.xls"));
  EXPECT_EQ(Text("EXCELConfigFile"), config);
  EXPECT_EQ(Text("EXCELExpSheetChn"), "Konfig");
  // The loaded selection replaces the one in place at the start instead of joining it: {1, 2}
  // becomes the single position 2.
  EXPECT_EQ(Long("EXCELChnCount"), 1);
  EXPECT_EQ(LongAt("EXCELExpChn", 0), 2);
  EXPECT_EQ(Long("EXCELExpName"), 1);
  EXPECT_EQ(Long("EXCELExpComment"), 0);
}

// A failed load does not end the wizard: after the message the page keeps its sheet name, the
// configuration field and its variable stay empty, and the user can still finish.
TEST_F(Wizard, ConfigurationThatCannotBeLoadedIsReported) {
  Put(Path("broken.STP"), "no configuration");
  SetText("EXCELExpSheetChn", "Vorher");
  winplat::PushFileDialogAnswer(Path("broken.STP"));
  std::string sheetShown, configShown;
  winplat::PushDialogScript([&](DialogSession& s) {
    s.click(1409);
    sheetShown = s.text(1042);
    configShown = s.text(1008);
    s.wizardFinish();
  });
  EXPECT_TRUE(RunWizard());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "Die Konfigurationsdatei konnte nicht geladen werden oder \n ihr Format ist nicht kompatibel mit dem "
            "Excel-Filter!");
  EXPECT_EQ(Boxes()[0].caption, "Excel-Export");
  EXPECT_EQ(sheetShown, "Vorher");
  EXPECT_EQ(configShown, "");
  EXPECT_EQ(Text("EXCELConfigFile"), "");
}

// What the user does on the pages, and whether the wizard counts it as a
// change.
TEST_F(Wizard, ModifiedFlagFollowsWhatThePagesPassBack) {
  // Using a control counts even if the resulting values are the same, as the two rows that tick
  // everything again show; merely passing through the pages does not.
  struct Case {
    const char* name;
    std::function<void(DialogSession&)> steps;
    bool changed;
  } const cases[] = {
      {"nothing touched", [](DialogSession&) {}, false},
      {"all pages visited", [](DialogSession& s) { s.wizardNext(), s.wizardNext(), s.wizardBack(); }, false},
      {"sheet name in other case", [](DialogSession& s) { s.setText(1042, "vorlan"); }, true},
      {"save ticked", [](DialogSession& s) { s.setChecked(1410, true); }, true},
      {"channels all ticked again", [](DialogSession& s) { s.click(1416); }, true},
      {"properties all ticked again", [](DialogSession& s) { s.wizardNext(), s.click(1416); }, true},
      {"data-set sheet renamed", [](DialogSession& s) { s.wizardNext(), s.wizardNext(), s.setText(1030, "X"); }, true},
      {"comments existing", [](DialogSession& s) { s.wizardNext(), s.wizardNext(), s.click(1033); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Numeric("Kraft", {1, 2});
    Select({1});
    // Ticks everything beforehand, so that ticking all again changes no value. With the arrays
    // below this makes 10 + 2 + 6 + 5 = 23 switches, as many as the property grid has rows.
    for (const char* v : {"EXCELExpName", "EXCELExpComment", "EXCELExpUnit", "EXCELExpLength", "EXCELExpDataType",
                          "EXCELExpFormat", "EXCELExpNovKey", "EXCELExpMonKey", "EXCELExpValMin", "EXCELExpValMax"})
      SetLong(v, 1);
    for (LONG i = 0; i < 2; ++i) SetLongAt("EXCELExpTxt", i, 1);
    for (LONG i = 0; i < 6; ++i) SetLongAt("EXCELExpVal", i, 1);
    for (LONG i = 0; i < 5; ++i) SetLongAt("EXCELExpInt", i, 1);
    winplat::PushDialogScript([&](DialogSession& s) {
      c.steps(s);
      s.wizardFinish();
    });
    // Begins with the wrong value, so that only a result from the run can satisfy the check.
    bool changed = !c.changed;
    EXPECT_TRUE(RunWizard(nullptr, &changed));
    EXPECT_EQ(changed, c.changed);
  }
}

// Shows the rules applied to the names at Finish. Two empty names become Vorlan and VorlanProp. A
// data-set name equal to the channel name gets an a at its end, so Daten becomes Datena; at 31
// characters, the longest sheet name Excel allows, the a replaces the last character instead. The
// comparison minds the case: Daten and daten both stay.
TEST_F(Wizard, SheetNamesAreSettledAtFinish) {
  struct Case {
    const char* channelSheet;
    const char* dspSheet;
    const char* channelAfter;
    const char* dspAfter;
  } const cases[] = {
      {"", "", "Vorlan", "VorlanProp"},
      {"Daten", "Daten", "Daten", "Datena"},
      {"Daten", "daten", "Daten", "daten"},
      {"Messung", "Info", "Messung", "Info"},
      {"DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD",
       "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDa"},  // 31 characters stay 31
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channelSheet) + "/" + c.dspSheet);
    TearDown();
    SetUp();
    winplat::PushDialogScript([&](DialogSession& s) {
      s.setText(1042, c.channelSheet);
      if (c.channelSheet[0] == '\0') s.keyPress(1042, VK_DELETE);
      s.wizardNext();
      s.wizardNext();
      s.setText(1030, c.dspSheet);
      if (c.dspSheet[0] == '\0') s.keyPress(1030, VK_DELETE);
      s.wizardFinish();
    });
    EXPECT_TRUE(RunWizard());
    EXPECT_EQ(Text("EXCELExpSheetChn"), c.channelAfter);
    EXPECT_EQ(Text("EXCELExpSheetDsp"), c.dspAfter);
  }
}

// Escape gives the field its earlier text back, Enter keeps the new one. In both cases the wizard
// must stay open, so the key's usual meaning in a dialog, cancelling or pressing the default
// button, must not come through.
TEST_F(Wizard, FirstEnterOrEscapeInASheetNameLeavesTheField) {
  winplat::PushDialogScript([](DialogSession& s) {
    s.setText(1042, "Neu");
    s.keyPress(1042, VK_ESCAPE);
    EXPECT_TRUE(s.isOpen());
    EXPECT_EQ(s.text(1042), "Vorlan");
    EXPECT_NE(s.focusId(), 1042);
    s.setText(1042, "Messung");
    s.keyPress(1042, VK_RETURN);
    EXPECT_TRUE(s.isOpen());
    EXPECT_EQ(s.text(1042), "Messung");
    s.wizardNext();
    s.wizardNext();
    s.setText(1030, "Info");
    s.keyPress(1030, VK_ESCAPE);
    EXPECT_TRUE(s.isOpen());
    // Renaming the channel sheet to Messung did not alter the data-set name: Escape restores
    // VorlanProp.
    EXPECT_EQ(s.text(1030), "VorlanProp");
    s.wizardFinish();
  });
  EXPECT_TRUE(RunWizard());
  EXPECT_EQ(Text("EXCELExpSheetChn"), "Messung");
  EXPECT_EQ(Text("EXCELExpSheetDsp"), "VorlanProp");
}

// Starts with neither saving nor exporting chosen. The page ticks the save box, so the run yields
// saveOption true, and as ExportData is still 0 when the launcher reads it, configOnly is true
// too.
TEST_F(Wizard, SaveIsTickedWhenNeitherActionIsChosen) {
  xls::ToExpStep1Description::SaveConfiguration = 0;
  xls::ToExpStep1Description::ExportData = 0;
  bool ticked = false, radioVisible = true;
  winplat::PushDialogScript([&](DialogSession& s) {
    ticked = s.isChecked(1410);
    radioVisible = s.isVisible(1029) || s.isVisible(1028);
    s.wizardFinish();
  });
  bool save = false, configOnly = false;
  EXPECT_TRUE(RunWizard(&save, nullptr, &configOnly));
  EXPECT_TRUE(ticked);
  EXPECT_FALSE(radioVisible);
  EXPECT_TRUE(save);
  EXPECT_TRUE(configOnly);
  // The launcher sets the export choice back.
  EXPECT_EQ(xls::ToExpStep1Description::ExportData, 1);
}

// Pressing all and then important shows that the important choice replaces the ticks instead of
// adding to them: data type and format end at 0, while name, comment, unit and length stay at 1.
TEST_F(Wizard, PropertyButtonsChooseWhatIsWritten) {
  Numeric("Kraft", {1, 2});
  DataSetCommentSet(4, "Ort", 31);
  // Gives entry 7 a text but no name, whereas entry 4 has a name but no text. Both count as
  // existing, so the last loop expects 1 at 4 and 7 and 0 at the other 98 positions.
  DataSetTextSet(7, "Halle 2", 73);
  winplat::PushDialogScript([](DialogSession& s) {
    s.wizardNext();
    s.click(1416);
    s.click(1419);
    s.wizardNext();
    s.click(1037);
    s.click(1435);
    s.click(1033);
    s.wizardFinish();
  });
  EXPECT_TRUE(RunWizard());
  struct {
    const char* name;
    LONG value;
  } const switches[] = {{"EXCELExpName", 1},   {"EXCELExpComment", 1}, {"EXCELExpUnit", 1},
                        {"EXCELExpLength", 1}, {"EXCELExpDataType", 0}, {"EXCELExpFormat", 0},
                        {"EXCELExpNovKey", 0}, {"EXCELExpValMax", 0},   {"EXCELExpDSTitle", 0},
                        {"EXCELExpDSTime", 0}};
  for (const auto& v : switches) EXPECT_EQ(Long(v.name), v.value) << v.name;
  EXPECT_EQ(LongAt("EXCELExpTxt", 0), 0);
  EXPECT_EQ(LongAt("EXCELExpVal", 5), 0);
  for (LONG i = 0; i < 100; ++i) EXPECT_EQ(LongAt("EXCELExpDSComm", i), i == 4 || i == 7 ? 1 : 0) << i;
}

}  // namespace

namespace {

TEST_F(Wizard, ChannelsAndPropertiesAreTickedInTheGrids) {
  Numeric("Kraft", {1, 2}, "kN", "vorn");
  Numeric("Weg", {3, 4, 5}, "mm");
  Numeric("Druck", {6}, "bar");
  // A position beyond the list is dropped when the variables are read.
  Select({2, 9});
  std::vector<std::string> names;
  winplat::PushDialogScript([&](DialogSession& s) {
    winplat::GridSession channels(s, 1015);
    // Rows and columns count from 1: column 1 is the tick, column 2 the name, and the row is the
    // channel's position. A failing ASSERT in the lambda leaves only the script, not the test.
    ASSERT_EQ(channels.rowCount(), 3u);
    for (ROWCOL r = 1; r <= 3; ++r) names.push_back(channels.cellText(r, 2));
    EXPECT_EQ(channels.cellText(2, 1), "1");
    EXPECT_EQ(channels.cellText(1, 1), "0");
    // A click reverses the tick: 0, 1, 0 becomes 1, 0, 1, which is why two channels, positions 1
    // and 3, are expected below.
    channels.clickCell(1, 1);
    channels.clickCell(2, 1);
    channels.clickCell(3, 1);
    s.wizardNext();
    winplat::GridSession props(s, 1418);
    EXPECT_EQ(props.rowCount(), 23u);
    props.clickCell(1, 1);   // Name
    props.clickCell(23, 1);  // Maximum
    s.wizardFinish();
  });
  bool changed = false;
  EXPECT_TRUE(RunWizard(nullptr, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(names, (std::vector<std::string>{"Kraft", "Weg", "Druck"}));
  ASSERT_EQ(Long("EXCELChnCount"), 2);
  EXPECT_EQ(LongAt("EXCELExpChn", 0), 1);
  EXPECT_EQ(LongAt("EXCELExpChn", 1), 3);
  EXPECT_EQ(Long("EXCELExpName"), 1);
  EXPECT_EQ(Long("EXCELExpValMax"), 1);
  EXPECT_EQ(Long("EXCELExpComment"), 0);
}

// The text form of the dialog scripts, as the command-line host reads it.
TEST_F(Wizard, TextScriptRunsTheWizard) {
  Numeric("Kraft", {1, 2});
  Numeric("Weg", {3, 4});
  std::string error;
  // Parsing also queues the script, as the wizard is run right after it without another push.
  // Mistakes in the text come back in error; trouble while the script runs is looked for in
  // scriptError of the sheet's record.
  ASSERT_TRUE(winplat::ParseDialogScript("dialog 107\n"
                                         "grid 1015 click 2 1\n"
                                         "set 1042 Messung\n"
                                         "next\n"
                                         "page 106\n"
                                         "click 1419\n"
                                         "next\n"
                                         "page 108\n"
                                         "set 1030 Info\n"
                                         "finish\n",
                                         &error))
      << error;
  EXPECT_TRUE(RunWizard());
  EXPECT_EQ(LastSheet().scriptError, "");
  EXPECT_EQ(Long("EXCELChnCount"), 1);
  EXPECT_EQ(LongAt("EXCELExpChn", 0), 2);
  EXPECT_EQ(Text("EXCELExpSheetChn"), "Messung");
  EXPECT_EQ(Text("EXCELExpSheetDsp"), "Info");
  EXPECT_EQ(Long("EXCELExpLength"), 1);
}

// The sample script of the README: the data set's properties go into the
// sheet "Datensatz", general ones and the comments the data set has.
TEST_F(Wizard, SampleScriptPutsTheDataSetPropertiesIntoTheirSheet) {
  Numeric("Kraft", {1, 2});
  DataSetCommentSet(4, "Ort", 31);
  // The script is read from the source tree, so a change to the sample has to be matched by the
  // values expected here.
  const char* source = std::getenv("KEL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream in(std::string(source) + "/samples/data/xlsexport.script");
  std::stringstream script;
  script << in.rdbuf();
  std::string error;
  ASSERT_TRUE(winplat::ParseDialogScript(script.str(), &error)) << error;
  EXPECT_TRUE(RunWizard());
  EXPECT_EQ(LastSheet().scriptError, "");
  EXPECT_EQ(Text("EXCELExpSheetChn"), "Messung");
  EXPECT_EQ(Text("EXCELExpSheetDsp"), "Datensatz");
  for (const char* v : {"EXCELExpDSTitle", "EXCELExpDSAuthor", "EXCELExpDSDate", "EXCELExpDSTime"})
    EXPECT_EQ(Long(v), 1) << v;
  // Only Ort at position 4 exists, so the other 99 switches must be 0.
  for (LONG i = 0; i < 100; ++i) EXPECT_EQ(LongAt("EXCELExpDSComm", i), i == 4 ? 1 : 0) << i;
}

}  // namespace
