// File dialogs and popup menus: the answers a test queues and the records
// they leave.
#include <afxdlgs.h>
#include <afxwin.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "winplat/dialogscript.h"
#include "winplat/modalanswers.h"

namespace {

namespace fs = std::filesystem;

// Runs file dialogs and popup menus without a screen: a test queues answers, opens the dialog or
// menu, then compares the return value with the record in the log. Queues and logs live in
// winplat, outside the test objects, so the fixtures clear them before a test starts, and the
// table loops clear the log again for each row. The menu and the dialog template below are
// registered at namespace scope and loaded later by number. The last test joins the parts: a text
// script presses a button, its handler opens the menu, and the chosen command returns through the
// dialog's message map.
constexpr UINT IDM_CHANNEL = 137;
constexpr UINT IDD_MENU_DIALOG = 701;

// The popup has five entries at positions 0 to 4, and "Gehe zu" at 4 holds one more. The tests
// address entries by these positions and count six logged items, so a new or moved entry changes
// their numbers.
AfxMenuRegistrar channelMenu(IDM_CHANNEL,
                             AfxMenuTemplate{afxmenu::Popup(
                                 "Kanal", {afxmenu::Item("Numerisch", 1021), afxmenu::Item("Text", 1022, MF_GRAYED),
                                           afxmenu::Item("Datum/Zeit", 1024, MF_CHECKED), afxmenu::Separator(),
                                           afxmenu::Popup("Gehe zu", {afxmenu::Item("Name", 40007)})})});

AfxDialogRegistrar menuDialog(IDD_MENU_DIALOG,
                              AfxDialogTemplate{"Men\xfc", WS_POPUP | WS_CAPTION, 0, 0, 100, 50,
                                                {afxdlg::PushButton("Men\xfc", 1001, 5, 5, 40, 14),
                                                 afxdlg::DefPushButton("OK", IDOK, 5, 25, 40, 14)}});

// Gives a test its own directory with one real file, because the must-exist flags are checked
// against the disk. The process ID in the directory name keeps test processes that run side by
// side apart.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::ClearFileDialogAnswers();
    winplat::ClearFileDialogLog();
    dir = fs::temp_directory_path() / ("winmfc_filedlg_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    existing = (dir / "Mappe.xls").string();
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before the test body runs.
    std::ofstream(existing) << "x";
  }
  void TearDown() override {
    winplat::ClearFileDialogAnswers();
    // With an error code remove_all reports failure instead of throwing, so a directory that
    // cannot be removed does not fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::string existing;
};

TEST_F(FileDialogTest, AnOpenDialogTakesTheAnswerAndSplitsThePath) {
  // The answer replaces the initial name "C:\Daten\*.XLS", and the name parts are then cut from
  // the answer: "Mappe.xls" gives the extension "xls" without its dot and the title "Mappe".
  CFileDialog dlg(TRUE, "*.XLS", "C:\\Daten\\*.XLS", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                  "Excel-Dateien (*.XLS)|*.XLS|Alle Dateien (*.*)|*.*||");
  dlg.m_ofn.lpstrTitle = "W\xe4hlen";
  dlg.m_ofn.lpstrInitialDir = "C:\\Daten";
  winplat::PushFileDialogAnswer(existing);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(std::string(dlg.GetPathName()), existing);
  EXPECT_EQ(std::string(dlg.GetFileName()), "Mappe.xls");
  EXPECT_EQ(std::string(dlg.GetFileExt()), "xls");
  EXPECT_EQ(std::string(dlg.GetFileTitle()), "Mappe");
  EXPECT_EQ(std::string(dlg.m_ofn.lpstrFile), existing);
  // The filter as the Windows dialog takes it: texts ended by zeros.
  EXPECT_EQ(std::string(dlg.m_ofn.lpstrFilter), "Excel-Dateien (*.XLS)");
  // "Excel-Dateien (*.XLS)" has 21 characters and one ending zero, so the pattern that belongs to
  // it starts at offset 22.
  EXPECT_EQ(std::string(dlg.m_ofn.lpstrFilter + 22), "*.XLS");

  std::vector<winplat::FileDialogRecord> log = winplat::FileDialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].open);
  // The title was set with the single byte \xe4; the record holds the same letter as two bytes of
  // UTF-8.
  EXPECT_EQ(log[0].title, "W\xc3\xa4hlen");
  EXPECT_EQ(log[0].initialDir, "C:\\Daten");
  // The record keeps the name the dialog was opened with, although lpstrFile already holds the
  // answer by now.
  EXPECT_EQ(log[0].fileName, "C:\\Daten\\*.XLS");
  EXPECT_EQ(log[0].defExt, "*.XLS");
  EXPECT_EQ(log[0].filter, "Excel-Dateien (*.XLS)|*.XLS|Alle Dateien (*.*)|*.*||");
  // 0x1000 for OFN_FILEMUSTEXIST plus 0x4 for OFN_HIDEREADONLY: the record shows just the flags
  // the caller passed.
  EXPECT_EQ(log[0].flags, 0x1004u);
  EXPECT_EQ(log[0].result, IDOK);
  EXPECT_TRUE(log[0].scripted);
}

// A refused answer is noted in the record and the next one in the queue is tried; an empty queue
// ends in a cancel. In the first row "fehlt.xls" is refused, "Mappe.xls" is taken, and one refusal
// remains in a single record.
TEST_F(FileDialogTest, RefusedAnswersAreRecordedAndTheDialogTakesTheNext) {
  std::string missing = (dir / "fehlt.xls").string();
  // The folder "kein" is not created, so OFN_PATHMUSTEXIST refuses this path. The path in missing
  // passes that flag, because its folder exists even though the file does not.
  std::string noFolder = (dir / "kein" / "neu.asc").string();
  struct Case {
    const char* name;
    BOOL open;
    DWORD flags;
    std::vector<std::string> answers;  // "" queues a cancel
    INT_PTR result;
    std::string path;
    size_t refusals;
  };
  const std::vector<Case> cases = {
      {"missing then existing", TRUE, OFN_FILEMUSTEXIST, {missing, existing}, IDOK, existing, 1},
      {"missing only", TRUE, OFN_FILEMUSTEXIST, {missing}, IDCANCEL, "", 1},
      {"missing then cancel", TRUE, OFN_FILEMUSTEXIST, {missing, ""}, IDCANCEL, "", 1},
      {"missing allowed", TRUE, 0, {missing}, IDOK, missing, 0},
      {"no folder", FALSE, OFN_PATHMUSTEXIST, {noFolder, missing}, IDOK, missing, 1},
      {"cancel", FALSE, 0, {""}, IDCANCEL, "", 0},
      {"no answer", TRUE, 0, {}, IDCANCEL, "", 0},
  };
  for (const Case& c : cases) {
    winplat::ClearFileDialogLog();
    for (const std::string& a : c.answers) {
      if (a.empty()) {
        winplat::PushFileDialogCancel();
      } else {
        winplat::PushFileDialogAnswer(a);
      }
    }
    CFileDialog dlg(c.open, "ASC", nullptr, c.flags, "ASCII-Dateien (*.ASC)|*.ASC||");
    EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
    EXPECT_EQ(std::string(dlg.GetPathName()), c.path) << c.name;
    std::vector<winplat::FileDialogRecord> log = winplat::FileDialogLog();
    ASSERT_EQ(log.size(), 1u) << c.name;
    EXPECT_EQ(log[0].refusals.size(), c.refusals) << c.name;
    // A queued cancel counts as scripted, while a dialog that found no answer at all does not,
    // although both return IDCANCEL.
    EXPECT_EQ(log[0].scripted, !c.answers.empty()) << c.name;
    // Refused answers are used up too. One left over would be taken by the dialog of the next row.
    EXPECT_EQ(winplat::PendingFileDialogAnswers(), 0u) << c.name;
  }
  // Without this the record at index 0 would still be the one from the last row of the table.
  winplat::ClearFileDialogLog();
  winplat::PushFileDialogAnswer(missing);
  CFileDialog must(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
  must.DoModal();
  EXPECT_EQ(winplat::FileDialogLog()[0].refusals, (std::vector<std::string>{missing + ": file not found"}));
}

// "konfig" with the default extension "STP" becomes "konfig.STP", but the pattern "*.STP" adds
// nothing. The base name is queued a second time because the first dialog has used it up.
TEST_F(FileDialogTest, ANameWithoutExtensionGetsThePlainDefaultExtension) {
  std::string base = (dir / "konfig").string();
  winplat::PushFileDialogAnswer(base);
  CFileDialog save(FALSE, "STP", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(std::string(save.GetPathName()), base + ".STP");
  EXPECT_EQ(std::string(save.GetFileExt()), "STP");

  winplat::PushFileDialogAnswer(base);
  CFileDialog pattern(FALSE, "*.STP", nullptr, 0);
  ASSERT_EQ(pattern.DoModal(), IDOK);
  EXPECT_EQ(std::string(pattern.GetPathName()), base);
}

TEST_F(FileDialogTest, TextScriptsQueueFileAnswersInTheirOrder) {
  std::string error;
  ASSERT_TRUE(winplat::ParseDialogScript("file cancel\nfile " + existing + "\n", &error)) << error;
  // The "file" lines went to the queue of file answers, so no dialog script is waiting.
  EXPECT_EQ(winplat::PendingDialogScripts(), 0u);
  CFileDialog first(TRUE);
  EXPECT_EQ(first.DoModal(), IDCANCEL);
  CFileDialog second(TRUE);
  EXPECT_EQ(second.DoModal(), IDOK);
  EXPECT_EQ(std::string(second.GetPathName()), existing);
}

// A dialog whose button opens the channel menu and posts its command.
class CMenuDlg : public CDialog {
 public:
  CMenuDlg() : CDialog(IDD_MENU_DIALOG) {}
  std::vector<std::string> events;
  void OnMenuButton() {
    CMenu menu;
    menu.LoadMenu(IDM_CHANNEL);
    // Without TPM_RETURNCMD the choice is posted to the owner as a command. The call therefore
    // returns first, "tracked" is noted, and OnNumeric runs later from the message loop.
    menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 10, 20, this);
    events.push_back("tracked");
  }
  void OnNumeric() { events.push_back("command 1021"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuDlg, CDialog)
  ON_BN_CLICKED(1001, OnMenuButton)
  ON_COMMAND(1021, OnNumeric)
END_MESSAGE_MAP()

class PopupMenuTest : public ::testing::Test {
 protected:
  // Dialog scripts are cleared as well, since the last test drives the menu through a dialog.
  void SetUp() override {
    winplat::ClearPopupMenuAnswers();
    winplat::ClearPopupMenuLog();
    winplat::ClearDialogScripts();
  }
  void TearDown() override { winplat::ClearPopupMenuAnswers(); }
};

TEST_F(PopupMenuTest, LoadedMenusKeepTheirItemStates) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDM_CHANNEL));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetMenuItemCount(), 5u);
  EXPECT_EQ(popup->GetMenuState(1022, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  // EnableMenuItem and CheckMenuItem return the state from before the call, so the new state has
  // to be read separately.
  EXPECT_EQ(popup->EnableMenuItem(1022, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(popup->GetMenuState(1022, MF_BYCOMMAND), 0u);
  EXPECT_EQ(popup->CheckMenuItem(1024, MF_UNCHECKED), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(popup->GetMenuState(1024, MF_BYCOMMAND), 0u);
  EXPECT_EQ(popup->EnableMenuItem(40007, MF_GRAYED), 0u);  // found in the submenu
  // For an entry that opens a submenu the low byte holds the flags and the next byte the number of
  // its items, here one.
  EXPECT_EQ(popup->GetMenuState(4, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (1 << 8)));
  EXPECT_EQ(popup->GetMenuState(999, MF_BYCOMMAND), 0xFFFFFFFFu);
  CString text;
  popup->GetMenuString(1021, text, MF_BYCOMMAND);
  EXPECT_EQ(text, "Numerisch");
  CMenu none;
  EXPECT_FALSE(none.LoadMenu(999));

  // Removing keeps the popup's menu alive for its holder; deleting destroys it.
  HMENU goTo = ::GetSubMenu(*popup, 4);
  EXPECT_TRUE(popup->RemoveMenu(4, MF_BYPOSITION));
  EXPECT_EQ(::GetMenuItemCount(goTo), 1);
  EXPECT_TRUE(popup->DeleteMenu(1021, MF_BYCOMMAND));
  EXPECT_EQ(popup->GetMenuItemCount(), 3u);
  EXPECT_FALSE(popup->DeleteMenu(1021, MF_BYCOMMAND));
  // After RemoveMenu the submenu has no parent that would destroy it. Attaching it hands it to
  // holder, whose destructor does.
  CMenu holder;
  holder.Attach(goTo);
}

TEST_F(PopupMenuTest, TheAnswerMustBeAnEnabledItemOfThePopupOrItsSubmenus) {
  struct Case {
    // False leaves the queue empty, which differs from queueing 0, the answer for "nothing
    // chosen". Both return 0, and the scripted field of the record tells them apart.
    bool queued;
    UINT answer;
    UINT chosen;
    const char* refusal;
  };
  const Case cases[] = {
      {true, 1021, 1021, ""},
      {true, 40007, 40007, ""},
      {true, 1022, 0, "command 1022 is disabled"},
      {true, 999, 0, "command 999 is not in the menu"},
      {true, 0, 0, ""},
      {false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    winplat::ClearPopupMenuLog();
    if (c.queued) winplat::PushPopupMenuAnswer(c.answer);
    CMenu menu;
    menu.LoadMenu(IDM_CHANNEL);
    // TPM_RETURNCMD makes the call return the command itself, so no owner window is needed.
    EXPECT_EQ(static_cast<UINT>(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 3, 4, nullptr)), c.chosen)
        << c.answer;
    std::vector<winplat::PopupMenuRecord> log = winplat::PopupMenuLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].scripted, c.queued);
    EXPECT_EQ(log[0].chosen, c.chosen);
    EXPECT_EQ(log[0].refusal, c.refusal);
  }
  // The log was cleared in every round, so this is the record of the last row, the one without an
  // answer.
  std::vector<winplat::PopupMenuItemRecord> items = winplat::PopupMenuLog()[0].items;
  // Five entries of the popup plus "Name", which follows its parent directly and carries level 1.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[1].text, "Text");
  EXPECT_FALSE(items[1].enabled);
  EXPECT_TRUE(items[2].checked);
  EXPECT_TRUE(items[3].separator);
  EXPECT_TRUE(items[4].popup);
  EXPECT_EQ(items[5].level, 1);
  EXPECT_EQ(items[5].id, 40007u);
  EXPECT_EQ(winplat::FormatPopupMenuRecord(winplat::PopupMenuLog()[0]),
            "popup menu at 3,4 -> none (no answer)\n"
            "  Numerisch (1021)\n"
            "  Text (1022) disabled\n"
            "  Datum/Zeit (1024) checked\n"
            "  ----\n"
            "  > Gehe zu\n"
            "    Name (40007)\n");
}

TEST_F(PopupMenuTest, ThePostedCommandReachesTheOwnerAfterTheHandlerThatOpenedTheMenu) {
  std::string error;
  ASSERT_TRUE(winplat::ParseDialogScript("dialog 701\nmenu 1021\nclick 1001\nmenu none\nclick 1001\n", &error))
      << error;
  CMenuDlg dlg;
  dlg.DoModal();
  // The first click tracks the menu and then receives command 1021; the second is answered with
  // "none", so it adds just "tracked".
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"tracked", "command 1021", "tracked"}));
  EXPECT_EQ(winplat::PopupMenuLog().size(), 2u);
}

}  // namespace
