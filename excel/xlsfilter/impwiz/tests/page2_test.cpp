// Page 2 of the import wizard driven as a user does: rows and channels
// selected in the assignment grid, roles and formats given by the radios
// and the context menus, and what the grid then shows.
#include "assigntestutil.h"
#include "xlsassignres.h"

namespace {

using assigntest::AssignFixture;
using winplat::DialogSession;
using winplat::GridSession;

// COLORREF values with blue in the high byte: the first marks the text of role labels, the second
// that of text cells.
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kDarkBlue = 0xA00000;

class Page2 : public AssignFixture {};

TEST_F(Page2, GridShowsTheAreaWithItsLabelsAndTextCellsInDarkBlue) {
  ASSIGN_NEED_WORKBOOK();
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    // Row 0 and column 0 hold the labels and are not counted. Grid cell (r, c) is therefore sheet
    // row r and column c, while the model behind the page counts both from zero.
    EXPECT_EQ(g.rowCount(), 30u);
    EXPECT_EQ(g.colCount(), 6u);
    EXPECT_EQ(g.cellText(0, 0), "Kanaltyp");
    EXPECT_EQ(g.cellText(0, 1), "Numerisch");
    EXPECT_EQ(g.cellText(1, 0), "Daten");
    EXPECT_EQ(g.cellStyle(1, 0).textColor, 0u);
    EXPECT_EQ(g.cellText(1, 1), "1");
    EXPECT_EQ(g.cellStyle(1, 1).textColor, 0u);
    EXPECT_EQ(g.cellText(1, 5), "next value is null");
    EXPECT_EQ(g.cellStyle(1, 5).textColor, kDarkBlue);
  });
}

TEST_F(Page2, NameRowMovesAndTheFormerNameRowIsIgnored) {
  ASSIGN_NEED_WORKBOOK();
  RunPage([this](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickRowHeader(2);
    ASSERT_TRUE(s.isEnabled(1002));
    s.click(1002);
    EXPECT_EQ(g.cellText(2, 0), "Name");
    EXPECT_EQ(g.cellStyle(2, 0).textColor, kBlue);
    // Only one row can hold the names. Giving the role to row 5 takes it from row 2, which becomes
    // ignored and does not fall back to data.
    g.clickRowHeader(5);
    s.click(1002);
    EXPECT_EQ(g.cellText(5, 0), "Name");
    EXPECT_EQ(g.cellText(2, 0), "Ignoriert");
    EXPECT_EQ(g.cellStyle(2, 0).textColor, 0u);
  });
  // Grid row 5 is index 4 in the model, and the former name row 2 is index 1.
  EXPECT_EQ(page.step2.rowRoles.NameRowGet(), 4);
  EXPECT_EQ(page.step2.rowRoles.RowRoleGet(1), xls::eRoleIgnored);
  EXPECT_EQ(page.GridGet().ModifiedGet(), 1);
}

TEST_F(Page2, RolesColourTheirHeaderCells) {
  ASSIGN_NEED_WORKBOOK();
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickRowHeader(1);
    s.click(1047);  // Bezeichnung
    g.clickRowHeader(2);
    // Registers are numbered in the order they are given out: row 2 gets text register 1, and row
    // 3, assigned next, gets register 2.
    s.click(1042);  // RegisterText
    g.clickRowHeader(3);
    s.click(1042);
    g.clickRowHeader(4);
    s.click(1020);  // Header-Kommentar
    EXPECT_EQ(g.cellText(1, 0), "Bezeichnung");
    EXPECT_EQ(g.cellStyle(1, 0).interior, 0x00FFFFu);
    EXPECT_EQ(g.cellText(2, 0), "RegText 1");
    EXPECT_EQ(g.cellStyle(2, 0).interior, 0x9696FFu);
    EXPECT_EQ(g.cellText(3, 0), "RegText 2");
    EXPECT_EQ(g.cellText(4, 0), "H 1");
    EXPECT_EQ(g.cellStyle(4, 0).textColor, kBlue);
    // Both text registers used: a register row cannot take another one.
    g.clickRowHeader(2);
    EXPECT_FALSE(s.isEnabled(1042));
    EXPECT_FALSE(s.isEnabled(1057));
    EXPECT_FALSE(s.isEnabled(1005));
  });
}

TEST_F(Page2, TransposedRegisterRowsShowTheBareLabel) {
  ASSIGN_NEED_WORKBOOK();
  // Rows and columns change places when transposed, so the step gets 30 channels and 6 rows, and
  // the last argument of RunPage is 1. Row 0 holds text register slot 1, yet its label carries no
  // number, whereas header comments keep theirs: slot 2 shows as "H 3".
  step.Reset(30, 6);
  step.rowRoles.RegTextSlotSet(1, 0);
  step.rowRoles.HeaderSlotSet(2, 1);
  RunPage(
      [](DialogSession& s) {
        GridSession g(s, 1304);
        EXPECT_EQ(g.rowCount(), 6u);
        EXPECT_EQ(g.colCount(), 30u);
        EXPECT_EQ(g.cellText(1, 0), "RegText");
        EXPECT_EQ(g.cellText(2, 0), "H 3");
        // Grid column 5 is sheet row 5, grid row 1 sheet column A.
        EXPECT_EQ(g.cellText(1, 1), "1");
        EXPECT_EQ(g.cellText(5, 1), "next value is null");
      },
      1);
}

TEST_F(Page2, HeaderSpinSkipsUsedSlots) {
  ASSIGN_NEED_WORKBOOK();
  // Slots 3 and 4 are numbers 4 and 5, held by the first two rows. One step up from 4 passes over
  // 5, since the second row has it, and stops at 6, which is slot 5 in the model.
  step.rowRoles.HeaderSlotSet(3, 0);
  step.rowRoles.HeaderSlotSet(4, 1);
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickRowHeader(1);
    EXPECT_EQ(s.text(1041), "4");
    s.spin(1043, 1);
    EXPECT_EQ(s.text(1041), "6");
    EXPECT_EQ(g.cellText(1, 0), "H 6");
  });
  EXPECT_EQ(page.step2.rowRoles.HeaderSlotOf(0), 5);
}

TEST_F(Page2, TypedHeaderNumbersAreKeptInRangeAndMovedToFreeSlots) {
  ASSIGN_NEED_WORKBOOK();
  // Numbers 1 and 7 are taken at the start. Typing 7 for the first row would collide with the
  // second, so the row moves on to the free 8. 150 lies above the range and is cut to 100.
  step.rowRoles.HeaderSlotSet(0, 0);
  step.rowRoles.HeaderSlotSet(6, 1);
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickRowHeader(1);
    s.setText(1041, "7");
    // The typed number takes effect once the focus leaves the edit, so the grid is checked only
    // after this move.
    s.focus(1017);
    EXPECT_EQ(g.cellText(1, 0), "H 8");
    g.clickRowHeader(1);
    s.setText(1041, "150");
    s.focus(1017);
    EXPECT_EQ(g.cellText(1, 0), "H 100");
  });
}

TEST_F(Page2, SelectionIsWholeRowsOrWholeColumnsNeverBoth) {
  ASSIGN_NEED_WORKBOOK();
  RunPage([this](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickColHeader(3);
    // The last argument stands for Ctrl and adds column 5 to column 3 without taking in column 4.
    // SelectionGet reports kind 2 for columns and 1 for rows, with indexes counted from zero,
    // hence {2, 4}.
    g.clickColHeader(5, false, true);
    int kind = -1;
    std::vector<int32_t> list;
    page.GridGet().SelectionGet(kind, list);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(list, (std::vector<int32_t>{2, 4}));
    // A row joined with Ctrl while columns are selected is refused.
    g.clickRowHeader(4, false, true);
    page.GridGet().SelectionGet(kind, list);
    EXPECT_EQ(kind, 2);
    // Cells are never selected.
    g.clickCell(3, 3);
    for (const CGXRange& r : g.selection()) EXPECT_FALSE(r.IsCells());
    // Formats are offered for columns, roles for rows only; a plain click
    // on a row header while columns are selected selects nothing.
    g.clickColHeader(2);
    EXPECT_TRUE(s.isEnabled(1021));
    EXPECT_FALSE(s.isEnabled(1002));
    g.clickRowHeader(2);
    page.GridGet().SelectionGet(kind, list);
    EXPECT_EQ(kind, 2);
    // The click on a cell clears the column selection. Only after that is the row header accepted
    // and the kind changes to 1.
    g.clickCell(2, 2);
    g.clickRowHeader(2);
    page.GridGet().SelectionGet(kind, list);
    EXPECT_EQ(kind, 1);
    EXPECT_FALSE(s.isEnabled(1021));
    EXPECT_TRUE(s.isEnabled(1017));
  });
}

TEST_F(Page2, RowMenuGivesRolesAndOffersOnlyWhatIsFree) {
  ASSIGN_NEED_WORKBOOK();
  step.rowRoles.NameRowSet(0);
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickRowHeader(3);
    // The answer is queued first, because the menu is opened and answered while the right click is
    // being handled.
    winplat::PushPopupMenuAnswer(1020);
    g.rightClickCell(3, 0);
    EXPECT_EQ(g.cellText(3, 0), "H 1");
  });
  const auto menus = winplat::PopupMenuLog();
  ASSERT_EQ(menus.size(), 1u);
  std::map<UINT, bool> enabled;
  for (const auto& item : menus[0].items) {
    // Entries with id 0 carry no command and are left out of the map.
    if (item.id != 0) enabled[item.id] = item.enabled;
  }
  // Looking up a missing id in the map yields false, so EXPECT_FALSE holds for a command that is
  // greyed and for one that is not in the menu at all.
  EXPECT_FALSE(enabled[1002]);  // the name row is another row
  EXPECT_TRUE(enabled[1004]);
  EXPECT_TRUE(enabled[1017]);
  EXPECT_TRUE(enabled[40007]);   // go to the name row
  EXPECT_FALSE(enabled[40004]);  // no unit row
  EXPECT_EQ(menus[0].chosen, 1020u);
}

TEST_F(Page2, GoToNameSelectsTheNameRow) {
  ASSIGN_NEED_WORKBOOK();
  step.rowRoles.NameRowSet(6);
  RunPage([this](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickColHeader(1);
    // The command leads to model row 6, which is grid row 7. It replaces the selected column with
    // that row, so the kind becomes 1 and the radio for the name role is checked.
    winplat::PushPopupMenuAnswer(40007);
    g.rightClickCell(0, 1);
    int kind = -1;
    std::vector<int32_t> list;
    page.GridGet().SelectionGet(kind, list);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(list, (std::vector<int32_t>{6}));
    EXPECT_TRUE(s.isChecked(1002));
    // No unit row: the command is not offered and nothing moves.
    winplat::PushPopupMenuAnswer(40004);
    g.rightClickCell(7, 0);
    page.GridGet().SelectionGet(kind, list);
    EXPECT_EQ(list, (std::vector<int32_t>{6}));
  });
}

TEST_F(Page2, ColumnMenuAndTargetRadiosMakeATextVariableChannel) {
  ASSIGN_NEED_WORKBOOK();
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickColHeader(5);
    winplat::PushPopupMenuAnswer(1022);
    g.rightClickCell(0, 5);
    EXPECT_EQ(g.cellText(0, 5), "Text");
    EXPECT_TRUE(s.isChecked(1806));
    // Choosing the variable target without a name given fills in a proposal, "ExcelText1". This is
    // also the value that returns when the typed "1abc" is refused.
    s.click(1025);
    EXPECT_EQ(s.text(1000), "ExcelText1");
    // A name that does not start with a letter is refused.
    s.setText(1000, "1abc");
    s.focus(1021);
    EXPECT_EQ(s.text(1000), "ExcelText1");
  });
  int32_t target = -1;
  int32_t compress = -1;
  CString var;
  CString file;
  // Column 5 in the grid is channel 4 here. Target 1 is the variable.
  ASSERT_TRUE(page.step2.channelFormats[4].TextGet(target, var, file, compress));
  EXPECT_EQ(target, 1);
  EXPECT_STREQ(var, "ExcelText1");
  bool refused = false;
  for (const auto& box : hostsim::MessageBoxes()) {
    if (box.text == "Der Name der dyn. Kel-Variablen oder Datei \"1abc\" is ung\xc3\xbcltig.") refused = true;
  }
  EXPECT_TRUE(refused);
}

TEST_F(Page2, MixedFormatsShowNoFormatAndOfferAllFour) {
  ASSIGN_NEED_WORKBOOK();
  // Channel 1 becomes text while channel 0 stays numeric, so a selection of both has no common
  // format. The controls for numeric details (1802) and text details (1806) are disabled, as
  // neither fits all selected channels.
  step.channelFormats[1].TextChannelSet();
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickColHeader(1);
    g.clickColHeader(2, true);
    for (int id : {1021, 1022, 1023, 1024}) {
      EXPECT_FALSE(s.isChecked(id)) << id;
      EXPECT_TRUE(s.isEnabled(id)) << id;
    }
    EXPECT_FALSE(s.isEnabled(1802));
    EXPECT_FALSE(s.isEnabled(1806));
  });
}

TEST_F(Page2, CommaForSeveralNumericChannelsKeepsTheirExponentLetters) {
  ASSIGN_NEED_WORKBOOK();
  step.channelFormats[1].NumericSet(0, "d,D");
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickColHeader(1);
    g.clickColHeader(2, true);
    // The separator is set in both channels, but each keeps its own exponent letters: "e,E" in the
    // first and "d,D" in the second. Writing one complete numeric format to all of them would lose
    // the "d,D".
    s.click(1803);
  });
  int32_t sep = -1;
  CString exp;
  ASSERT_TRUE(page.step2.channelFormats[0].NumericGet(sep, exp));
  EXPECT_EQ(sep, 1);
  EXPECT_STREQ(exp, "e,E");
  ASSERT_TRUE(page.step2.channelFormats[1].NumericGet(sep, exp));
  EXPECT_EQ(sep, 1);
  EXPECT_STREQ(exp, "d,D");
}

TEST_F(Page2, DateChannelsCombineAndLeaveTheCombinationWhenIgnored) {
  ASSIGN_NEED_WORKBOOK();
  // Channels 2, 3 and 5 count from zero and are the grid columns 3, 4 and 6 clicked below. They
  // must be date channels before the combine box is enabled.
  for (int ch : {2, 3, 5}) step.channelFormats[ch].DateTimeSet();
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickColHeader(3);
    g.clickColHeader(4, false, true);
    g.clickColHeader(6, false, true);
    ASSERT_TRUE(s.isEnabled(1048));
    s.click(1048);
    EXPECT_TRUE(s.isChecked(1048));
    // Combined channels cannot change their format.
    EXPECT_FALSE(s.isEnabled(1021));
    g.clickColHeader(3);
    g.clickColHeader(4, false, true);
    // The box is checked only when the selection is exactly one combination. {2, 3} is just a part
    // of {2, 3, 5}, so it shows unchecked, and the stored combination stays whole.
    EXPECT_FALSE(s.isChecked(1048));
  });
  ASSERT_EQ(page.step2.dateCombinations.DateCombCountGet(), 1);
  EXPECT_TRUE(page.step2.dateCombinations.DateCombExists({2, 3, 5}));
}

TEST_F(Page2, InvalidFormatKeepsTheWizardOpenWithItsChannelSelected) {
  ASSIGN_NEED_WORKBOOK();
  // A text channel with the variable as its target but no name cannot be finished. The page
  // reports it as "Kanal 3", counted from one, and selects it as index 2.
  step.channelFormats[2].TextTargetSet(1, "", 0);
  const INT_PTR result = RunPage([this](DialogSession& s) {
    s.wizardFinish();
    EXPECT_TRUE(s.isOpen());
    int kind = -1;
    std::vector<int32_t> list;
    page.GridGet().SelectionGet(kind, list);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(list, (std::vector<int32_t>{2}));
  });
  // Finish was refused, so the run does not end with ID_WIZFINISH but with IDCANCEL when the
  // script is over.
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_FALSE(hostsim::MessageBoxes().empty());
  EXPECT_EQ(
      hostsim::MessageBoxes().back().text,
      "Kanal 3 hat ein ung\xc3\xbcltiges Format:\nName der dyn. Kel-Variable f\xc3\xbcr Textdaten nicht angegeben.");
}

TEST_F(Page2, ResetMakesEveryRowDataAndEveryChannelNumeric) {
  ASSIGN_NEED_WORKBOOK();
  step.rowRoles.NameRowSet(0);
  step.channelFormats[3].IgnoreSet();
  // Queued before the page runs, so that a message box raised by the reset is answered with OK.
  hostsim::PushMessageBoxAnswer(IDOK);
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickRowHeader(1);
    s.click(1445);
    EXPECT_EQ(g.cellText(1, 0), "Daten");
    EXPECT_EQ(g.cellText(0, 4), "Numerisch");
  });
  // -1 stands for no name row. Index 29 is the last of the 30 rows and shows that the reset
  // reaches the end of the area; type 0 is numeric.
  EXPECT_EQ(page.step2.rowRoles.NameRowGet(), -1);
  EXPECT_EQ(page.step2.rowRoles.RowRoleGet(29), xls::eRoleData);
  EXPECT_EQ(page.step2.channelFormats[3].TypeGet(), 0);
}

TEST_F(Page2, HiddenRegisterPropertiesHideTheNineRegisterControls) {
  ASSIGN_NEED_WORKBOOK();
  // Set before the page opens, so that it is in force when the controls are set up. The header
  // comment control 1020 must stay visible, as it does not belong to the registers.
  hostsim::SetHostVariable("HideRegisterProp", "1");
  RunPage([](DialogSession& s) {
    for (int id : {1042, 1044, 1046, 1057, 1058, 1060, 1005, 1059, 1061}) EXPECT_FALSE(s.isVisible(id)) << id;
    EXPECT_TRUE(s.isVisible(1020));
  });
}

TEST_F(Page2, EscapeRestoresTheVariableNameBeingEdited) {
  ASSIGN_NEED_WORKBOOK();
  step.channelFormats[0].TextTargetSet(1, "Alpha", 0);
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickColHeader(1);
    ASSERT_EQ(s.text(1000), "Alpha");
    s.setText(1000, "Beta");
    // While the name is being edited, Escape only undoes the typing: the wizard stays open, and
    // the stored format keeps "Alpha" as well.
    s.keyPress(1000, VK_ESCAPE);
    EXPECT_TRUE(s.isOpen());
    EXPECT_EQ(s.text(1000), "Alpha");
  });
  int32_t target = -1;
  int32_t compress = -1;
  CString var;
  CString file;
  ASSERT_TRUE(page.step2.channelFormats[0].TextGet(target, var, file, compress));
  EXPECT_STREQ(var, "Alpha");
}

}  // namespace

namespace {

class Page2Finish : public AssignFixture {
 protected:
  // Puts first-page data into the sheet that ask for the configuration to be saved. It must be
  // called before RunPage; modified says whether that first page already changed something.
  void SaveConfigAsked(int32_t modified) {
    xls::ToStep1Description step1;
    step1.saveConfig = 1;
    step1.modified = modified;
    sheet.data.Step1Set(step1);
  }
};

TEST_F(Page2Finish, NothingChangedFinishesWithoutAConfigurationFile) {
  ASSIGN_NEED_WORKBOOK();
  SaveConfigAsked(0);
  const INT_PTR result = RunPage([](DialogSession& s) { s.wizardFinish(); });
  EXPECT_EQ(result, ID_WIZFINISH);
  EXPECT_TRUE(winplat::FileDialogLog().empty());
  EXPECT_EQ(sheet.storeCount, 1);
  // Separates three outcomes: -1 means that no saving was asked about, 0 that the file dialog was
  // cancelled and 1 that a file was chosen.
  EXPECT_EQ(sheet.saveRequested, -1);
  EXPECT_EQ(sheet.transfers, (std::vector<int32_t>{2}));
}

TEST_F(Page2Finish, ChangesAskForTheFileAndAnExistingOneMustBeConfirmed) {
  ASSIGN_NEED_WORKBOOK();
  SaveConfigAsked(0);
  // This file has to exist on disk to bring up the overwrite question. The stream below is a
  // temporary that closes at the end of its statement, so the file is there before the page runs.
  const std::string existing = dir_ + "/alt.STP";
  { std::ofstream(existing) << "x"; }
  const std::string chosen = dir_ + "/neu.STP";
  winplat::PushFileDialogAnswer(existing);
  // Answering No to the overwrite question opens the file dialog again, which uses the second
  // queued answer. That is why two dialogs are logged and configFile holds the new name.
  hostsim::PushMessageBoxAnswer(IDNO);
  winplat::PushFileDialogAnswer(chosen);
  const INT_PTR result = RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickRowHeader(1);
    // Making the first row the name row is the change that counts here, because the first page was
    // stored as unmodified.
    s.click(1002);
    s.wizardFinish();
  });
  EXPECT_EQ(result, ID_WIZFINISH);
  EXPECT_EQ(sheet.configFile, chosen);
  EXPECT_EQ(sheet.saveRequested, 1);
  EXPECT_EQ(sheet.stored.rowRoles.NameRowGet(), 0);
  const auto dialogs = winplat::FileDialogLog();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_FALSE(dialogs[0].open);
  EXPECT_EQ(dialogs[0].defExt, "*.STP");
  EXPECT_EQ(dialogs[0].fileName, "*.STP");
  EXPECT_EQ(dialogs[0].filter, "Konfigurationsdateien (*.STP)|*.STP|Alle Dateien (*.*)|*.*||");
  bool asked = false;
  for (const auto& box : hostsim::MessageBoxes()) {
    // The literal is split after \x9c because the following "be" are hexadecimal digits and would
    // otherwise be read as part of the escape.
    if (box.text == "Die Konfigurationsdatei 'alt.STP' existiert bereits. \xc3\x9c" "berschreiben?") asked = true;
  }
  EXPECT_TRUE(asked);
}

TEST_F(Page2Finish, CancelledFileDialogStillFinishes) {
  ASSIGN_NEED_WORKBOOK();
  // The change reported by the first page is enough to ask for a file, although the script alters
  // nothing on this page. Cancelling the file dialog gives up the saving only, not the finish.
  SaveConfigAsked(1);
  winplat::PushFileDialogCancel();
  const INT_PTR result = RunPage([](DialogSession& s) { s.wizardFinish(); });
  EXPECT_EQ(result, ID_WIZFINISH);
  EXPECT_EQ(sheet.saveRequested, 0);
  EXPECT_TRUE(sheet.configFile.empty());
}

TEST_F(Page2Finish, BackStoresTheModifiedFlagAndColumnWidths) {
  ASSIGN_NEED_WORKBOOK();
  RunPage([this](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickRowHeader(1);
    s.click(1018);
    // The border belongs to grid column 3, whose width is kept at index 2. Going back must store
    // it together with the modified flag, or both would be lost on returning to this page.
    g.dragColumnBorder(3, 140);
    s.wizardBack();
  });
  EXPECT_EQ(page.step2.gridModified, 1);
  // There is one width for each of the six channels; the size is asserted before index 2 is read.
  ASSERT_EQ(page.step2.columnWidths.size(), 6u);
  EXPECT_EQ(page.step2.columnWidths[2], 140);
}

}  // namespace

namespace {

TEST_F(Page2, BrowseProposesABareFileNameInTheDataFolder) {
  ASSIGN_NEED_WORKBOOK();
  // Target 2 stores to a file. The name has no folder, so the dialog is expected to propose it
  // inside dir_, with the extension ASC as default.
  step.channelFormats[1].TextTargetSet(2, "Messung#001.ASC", 0);
  const std::string chosen = dir_ + "/Kanal2.ASC";
  winplat::PushFileDialogAnswer(chosen);
  RunPage([](DialogSession& s) {
    GridSession g(s, 1304);
    g.clickColHeader(2);
    ASSERT_EQ(s.text(1003), "Messung#001.ASC");
    s.click(1401);
  });
  const auto dialogs = winplat::FileDialogLog();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_FALSE(dialogs[0].open);
  EXPECT_EQ(dialogs[0].fileName, dir_ + "/Messung#001.ASC");
  EXPECT_EQ(dialogs[0].defExt, "ASC");
  // Only these two bits are required; further flags in the dialog do not disturb the check.
  EXPECT_EQ(dialogs[0].flags & 0x804u, 0x804u);
  EXPECT_EQ(dialogs[0].filter, "ASCII-Dateien (*.ASC)|*.ASC|Alle Dateien (*.*)|*.*||");
  int32_t target = -1;
  int32_t compress = -1;
  CString var;
  CString file;
  ASSERT_TRUE(page.step2.channelFormats[1].TextGet(target, var, file, compress));
  EXPECT_EQ(target, 2);
  // The full chosen path replaces the bare name, and the target remains the file.
  EXPECT_EQ(std::string(static_cast<LPCSTR>(file)), chosen);
}

}  // namespace
