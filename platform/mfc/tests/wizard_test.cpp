// Property sheets in wizard mode: a wizard of three pages over registered
// templates, driven by scripts as a user drives it.
#include <afxdlgs.h>
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winplat/dialogscript.h"
#include "winplat/hooks.h"
#include "winplat/modalanswers.h"

namespace {

// Runs property sheets in wizard mode without a user: a test queues a script, calls DoModal, and
// the script works the controls and buttons from inside that call. CTestWizard owns three pages
// whose overrides decide which buttons show, whether Finish or Cancel is accepted and where Back
// leads. Pages and sheets append what happens to them to g_events, and the dialog log of the
// platform layer keeps the pages visited, the notices and any script error. WizardTest empties
// these shared places before each test, so scripts have to be queued inside the test and results
// read after DoModal.
constexpr UINT IDD_PAGE1 = 601;
constexpr UINT IDD_PAGE2 = 602;
constexpr UINT IDD_PAGE3 = 603;
// No template is registered under this id; the last test depends on that.
constexpr UINT IDD_MISSING = 699;
constexpr UINT UM_POSTED = WM_USER + 1;
constexpr UINT UM_SENT = WM_USER + 2;

// The text scripts write 1001, 1003 and 1005 as plain numbers, so a changed value here has to be
// changed there as well.
enum {
  IDC_NAME = 1001,
  IDC_POST = 1002,
  IDC_COUNT = 1003,
  IDC_BACK_TO_START = 1004,
  IDC_AGREE = 1005,
  IDC_NOTE = 1006,
};

AfxDialogRegistrar page1Template(IDD_PAGE1, AfxDialogTemplate{"Schritt 1", WS_CHILD | WS_CAPTION, 0, 0, 200, 100,
                                                              {afxdlg::LText("Name:", -1, 5, 7, 40, 8),
                                                               afxdlg::EditText(IDC_NAME, 50, 5, 100, 14),
                                                               afxdlg::PushButton("Post", IDC_POST, 50, 25, 50, 14),
                                                               afxdlg::EditText(IDC_NOTE, 50, 45, 100, 14)}});
// The largest page in both directions. Its 220 units fix the sheet's width and so the pixel
// positions the button test expects.
AfxDialogRegistrar page2Template(IDD_PAGE2, AfxDialogTemplate{"Schritt 2", WS_CHILD | WS_CAPTION, 0, 0, 220, 120,
                                                              {afxdlg::EditText(IDC_COUNT, 50, 5, 40, 14)}});
AfxDialogRegistrar page3Template(
    IDD_PAGE3, AfxDialogTemplate{"Schritt 3", WS_CHILD | WS_CAPTION, 0, 0, 180, 80,
                                 {afxdlg::AutoCheckBox("Zum Anfang", IDC_BACK_TO_START, 5, 5, 80, 10),
                                  afxdlg::AutoCheckBox("Einverstanden", IDC_AGREE, 5, 20, 80, 10)}});

// Shared by all pages and sheets, in order of occurrence; SetUp empties it.
std::vector<std::string> g_events;

class CPage1 : public CPropertyPage {
 public:
  // Enables the Help button while this page is active. The other two pages leave the flag out, and
  // the help test relies on the difference.
  CPage1() : CPropertyPage(IDD_PAGE1) { m_psp.dwFlags |= PSP_HASHELP; }
  CString m_name = "Start";
  int m_helpCount = 0;

  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NAME, m_name); }
  BOOL OnSetActive() override {
    // The parent of a page is its sheet. Without PSWIZB_BACK the Back button is disabled on this
    // page.
    static_cast<CPropertySheet*>(GetParent())->SetWizardButtons(PSWIZB_NEXT);
    g_events.push_back("active 1");
    return CPropertyPage::OnSetActive();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // -205 is PSN_HELP. The code field is unsigned, hence the cast before comparing.
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(-205)) ++m_helpCount;
    return CPropertyPage::WindowProc(message, wParam, lParam);
  }
  void OnPost() {
    // Posted first yet handled last: the message waits in the queue until this handler has
    // returned, whereas SendMessage runs OnSent before the next line.
    PostMessage(UM_POSTED, 7, 0);
    SendMessage(UM_SENT, 8, 0);
    g_events.push_back("handler done");
  }
  LRESULT OnPosted(WPARAM w, LPARAM) {
    g_events.push_back("posted " + std::to_string(w));
    return 0;
  }
  LRESULT OnSent(WPARAM w, LPARAM) {
    g_events.push_back("sent " + std::to_string(w));
    return 0;
  }
  void OnNoteFocus() { g_events.push_back("note focus"); }
  void OnNameKillFocus() { g_events.push_back("name kill focus"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPage1, CPropertyPage)
  ON_BN_CLICKED(IDC_POST, OnPost)
  ON_MESSAGE(UM_POSTED, OnPosted)
  ON_MESSAGE(UM_SENT, OnSent)
  ON_EN_SETFOCUS(IDC_NOTE, OnNoteFocus)
  ON_EN_KILLFOCUS(IDC_NAME, OnNameKillFocus)
END_MESSAGE_MAP()

class CPage2 : public CPropertyPage {
 public:
  CPage2() : CPropertyPage(IDD_PAGE2) {}
  int m_count = 3;
  void DoDataExchange(CDataExchange* pDX) override {
    // The exchange has to come directly before its check, which refers to the control just
    // exchanged. It stores the field first, so after a refused 50 the member holds 50 until a
    // later exchange replaces it.
    DDX_Text(pDX, IDC_COUNT, m_count);
    DDV_MinMaxInt(pDX, m_count, 1, 10);
  }
  BOOL OnSetActive() override {
    auto* sheet = static_cast<CPropertySheet*>(GetParent());
    sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // The sheet already counts this page as the active one when it is told so.
    EXPECT_EQ(sheet->GetActivePage(), this);
    g_events.push_back("active 2");
    return CPropertyPage::OnSetActive();
  }
};

class CPage3 : public CPropertyPage {
 public:
  CPage3() : CPropertyPage(IDD_PAGE3) {}
  BOOL m_cancelRefused = FALSE;
  int m_queries = 0;
  BOOL OnSetActive() override {
    // Finish takes the place of Next on the last page.
    static_cast<CPropertySheet*>(GetParent())->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    g_events.push_back("active 3");
    return CPropertyPage::OnSetActive();
  }
  // 0 means the page before this one; a template id makes the sheet jump to the page with that
  // template.
  LRESULT OnWizardBack() override { return IsDlgButtonChecked(IDC_BACK_TO_START) ? IDD_PAGE1 : 0; }
  // FALSE keeps the sheet open on this page.
  BOOL OnWizardFinish() override { return IsDlgButtonChecked(IDC_AGREE) == BST_CHECKED; }
  BOOL OnQueryCancel() override {
    // The first cancel is refused, the second allowed.
    return ++m_queries > 1;
  }
};

class CTestWizard : public CPropertySheet {
 public:
  CTestWizard() : CPropertySheet("Assistent") {
    // Gives the sheet its Help button; whether it is enabled depends on the flag of the active
    // page.
    m_psh.dwFlags |= PSH_HASHELP;
    // The sheet keeps pointers to the pages. They are its own members, so they exist by the time
    // this body runs and last as long as the wizard.
    AddPage(&page1);
    AddPage(&page2);
    AddPage(&page3);
    SetWizardMode();
  }
  BOOL OnInitDialog() override {
    // The base call comes first, because the loop below needs the buttons to exist and
    // activeAtInit needs an active page.
    BOOL result = CPropertySheet::OnInitDialog();
    // Record where the buttons stand, as the wizards arrange them.
    for (int id : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL, IDHELP}) {
      CRect r;
      GetDlgItem(id)->GetWindowRect(&r);
      // GetWindowRect gives screen coordinates; relative to the sheet they no longer depend on
      // where the window stands.
      ScreenToClient(&r);
      // The button test reads these by index, in the order of the loop: Back, Next, Finish,
      // Cancel, Help.
      rects.push_back(r);
    }
    activeAtInit = GetActiveIndex();
    return result;
  }
  CPage1 page1;
  CPage2 page2;
  CPage3 page3;
  std::vector<CRect> rects;
  // Not a page index, so a test can tell that OnInitDialog did not run.
  int activeAtInit = -2;
};

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    // A script left in the queue would drive the next dialog instead of the one it was written
    // for.
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    // Answers each box with OK and keeps its text, so that no box waits for a user.
    winplat::SetMessageBoxHandler([this](const winplat::MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The handler holds a pointer to this fixture and must be gone before the fixture is.
    winplat::SetMessageBoxHandler(nullptr);
    winplat::ClearDialogScripts();
  }
  std::vector<std::string> boxes;
};

TEST_F(WizardTest, NextBackAndFinishWalkThePagesAndFinishEndsWithItsId) {
  CTestWizard wizard;
  std::vector<std::string> trail;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    // Back is judged by being enabled, Next and Finish by being visible, since those two replace
    // each other. On page 1 this gives "601 next".
    trail.push_back(std::to_string(s.activePageTemplate()) + (s.isEnabled(ID_WIZBACK) ? " back" : "") +
                    (s.isVisible(ID_WIZNEXT) ? " next" : "") + (s.isVisible(ID_WIZFINISH) ? " finish" : ""));
    s.setText(IDC_NAME, "Anna");
    s.wizardNext();
    // The field shows 3, the starting value of m_count. After the way to page 3 and back it shows
    // the 5 that leaving the page stored.
    trail.push_back(std::to_string(s.activePageTemplate()) + " " + s.text(IDC_COUNT));
    s.setText(IDC_COUNT, "5");
    s.wizardNext();
    trail.push_back(std::to_string(s.activePageTemplate()) + (s.isEnabled(ID_WIZBACK) ? " back" : "") +
                    (s.isVisible(ID_WIZNEXT) ? " next" : "") + (s.isVisible(ID_WIZFINISH) ? " finish" : ""));
    s.wizardBack();
    trail.push_back(std::to_string(s.activePageTemplate()) + " " + s.text(IDC_COUNT));
    s.wizardNext();
    s.wizardFinish();  // refused: not agreed yet
    trail.push_back(std::to_string(s.activePageIndex()) + (s.isOpen() ? " open" : " closed"));
    s.setChecked(IDC_AGREE, true);
    s.wizardFinish();
  });
  // The value of ID_WIZFINISH: a wizard ends with the id of its Finish button, not with IDOK.
  EXPECT_EQ(wizard.DoModal(), 12325);
  EXPECT_EQ(trail, (std::vector<std::string>{"601 next", "602 3", "603 back finish", "602 5", "2 open"}));
  EXPECT_EQ(wizard.page1.m_name, "Anna");
  EXPECT_EQ(wizard.page2.m_count, 5);
  EXPECT_EQ(wizard.activeAtInit, 0);
  std::vector<winplat::DialogRecord> log = winplat::DialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].sheet);
  EXPECT_EQ(log[0].caption, "Assistent");
  EXPECT_EQ(log[0].result, 12325);
  // One entry for each activation. The refused Finish leaves page 3 active and adds none.
  EXPECT_EQ(log[0].pagesVisited, (std::vector<UINT>{601, 602, 603, 602, 603}));
  EXPECT_EQ(log[0].templateId, 603u);
  EXPECT_EQ(log[0].scriptError, "");
}

TEST_F(WizardTest, TheButtonsStandInAWizardRowAndFinishSharesNextsPlace) {
  CTestWizard wizard;
  // No script is queued, so the sheet opens, records its rectangles in OnInitDialog and is closed
  // again without input.
  wizard.DoModal();
  ASSERT_EQ(wizard.rects.size(), 5u);
  const CRect& back = wizard.rects[0];
  const CRect& next = wizard.rects[1];
  const CRect& finish = wizard.rects[2];
  const CRect& cancel = wizard.rects[3];
  const CRect& help = wizard.rects[4];
  // 50 x 14 dialog units: 75 x 23 pixels; 4 units apart are 6 pixels.
  EXPECT_EQ(next.Width(), 75);
  EXPECT_EQ(next.Height(), 23);
  // Back and Next touch, while Cancel and Help each keep a gap of 6 pixels to the button before
  // them.
  EXPECT_EQ(back.right, next.left);
  EXPECT_EQ(finish.left, next.left);
  EXPECT_EQ(cancel.left - next.right, 6);
  EXPECT_EQ(help.left - cancel.right, 6);
  // The largest page is 220 x 120 units: the sheet is 234 units (351
  // pixels) wide and its help button ends 7 units before the right edge.
  EXPECT_EQ(help.right, 341);
  EXPECT_EQ(back.top, next.top);
}

TEST_F(WizardTest, APageThatFailsValidationKeepsTheWizardOnItWithTheNotice) {
  CTestWizard wizard;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.wizardNext();
    // Above the limit of 10: Next runs the page's data exchange, the check fails, and the page
    // stays with the focus on the field at fault.
    s.setText(IDC_COUNT, "50");
    s.wizardNext();
    EXPECT_EQ(s.activePageTemplate(), IDD_PAGE2);
    EXPECT_EQ(s.focusId(), IDC_COUNT);
    s.setText(IDC_COUNT, "9");
    s.wizardNext();
    EXPECT_EQ(s.activePageTemplate(), IDD_PAGE3);
  });
  // The script left it open: cancelled (page 3 refuses, the sheet ends cancelled all the same).
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Please enter an integer between 1 and 10."}));
  std::vector<winplat::DialogRecord> log = winplat::DialogLog();
  ASSERT_EQ(log.size(), 1u);
  // The notice is kept in the log as well as passed to the handler, and only the refused step made
  // one.
  ASSERT_EQ(log[0].notices.size(), 1u);
  EXPECT_EQ(log[0].notices[0].text, "Please enter an integer between 1 and 10.");
  EXPECT_EQ(wizard.page2.m_count, 9);
}

TEST_F(WizardTest, BackJumpsToThePageWhoseTemplateThePageNames) {
  CTestWizard wizard;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.wizardNext();
    s.wizardNext();
    // Makes OnWizardBack return the id of page 1, so Back passes over page 2.
    s.setChecked(IDC_BACK_TO_START, true);
    s.wizardBack();
    EXPECT_EQ(s.activePageTemplate(), IDD_PAGE1);
    EXPECT_EQ(s.activePageIndex(), 0);
    EXPECT_FALSE(s.isEnabled(ID_WIZBACK));
    // Caught inside the script, so the script goes on to cancel; an error that leaves the script
    // ends it and is put in the log.
    EXPECT_THROW(s.wizardBack(), winplat::DialogScriptError);
    s.cancel();
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
}

TEST_F(WizardTest, CancelAsksTheActivePageAndLeavesTheMembersAlone) {
  CTestWizard wizard;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setText(IDC_NAME, "Bert");
    s.wizardNext();
    s.wizardNext();
    s.click(IDCANCEL);
    EXPECT_TRUE(s.isOpen());  // page 3 refused the first time
    s.click(IDCANCEL);
    EXPECT_FALSE(s.isOpen());
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  // One query for each click: the first was refused, the second closed the sheet.
  EXPECT_EQ(wizard.page3.m_queries, 2);
  // Leaving page 1 took its field: the member holds it, as in the class
  // library; a sheet never ran OnOK.
  EXPECT_EQ(wizard.page1.m_name, "Bert");
}

TEST_F(WizardTest, HelpSendsPsnHelpToTheActivePageAndIsDisabledWithoutPageHelp) {
  CTestWizard wizard;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_TRUE(s.isVisible(IDHELP));
    s.help();
    s.wizardNext();
    // Page 2 does not set PSP_HASHELP. The button stays on the sheet but is disabled.
    EXPECT_FALSE(s.isEnabled(IDHELP));
    // This step fails and its error leaves the script. DoModal still returns, and the text is
    // found in the log.
    s.help();
  });
  wizard.DoModal();
  EXPECT_EQ(wizard.page1.m_helpCount, 1);
  EXPECT_EQ(winplat::DialogLog()[0].scriptError, "help: the button is disabled");
}

TEST_F(WizardTest, APostedMessageArrivesAfterTheHandlerAndASentOneAtOnce) {
  CTestWizard wizard;
  // The click moves the focus off the name field, then OnPost runs with the sent message handled
  // inside it, and the posted one follows when the handler is done.
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.click(IDC_POST); });
  wizard.DoModal();
  // The click took the focus from the name field first.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"active 1", "name kill focus", "sent 8", "handler done", "posted 7"}));
}

TEST_F(WizardTest, FocusMovesSendEditNotificationsAndKeysWorkThroughTheSheet) {
  CTestWizard wizard;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    // The tab order runs through the page's controls, then the sheet's
    // buttons (Back is disabled on the first page), and round.
    CPage1& page = wizard.page1;
    EXPECT_EQ(page.GetNextDlgTabItem(page.GetDlgItem(IDC_NOTE))->GetDlgCtrlID(), ID_WIZNEXT);
    // TRUE asks for the previous control. The name field is the first tab stop of the page, so the
    // search wraps round to the last button of the sheet.
    EXPECT_EQ(page.GetNextDlgTabItem(page.GetDlgItem(IDC_NAME), TRUE)->GetDlgCtrlID(), IDHELP);
    EXPECT_EQ(wizard.GetNextDlgTabItem(wizard.GetDlgItem(IDHELP))->GetDlgCtrlID(), IDC_NAME);
    s.focus(IDC_NAME);
    s.focus(IDC_NOTE);
    s.tab();  // from the last page control to the sheet's buttons: Next
    EXPECT_EQ(s.focusId(), ID_WIZNEXT);
    s.keyPress(IDC_NAME, VK_RETURN);  // Enter: the default button, Next
    EXPECT_EQ(s.activePageTemplate(), IDD_PAGE2);
    s.keyPress(IDC_COUNT, VK_ESCAPE);  // Escape: Cancel
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  // The second loss of focus comes from Enter in the name field: page 2 is activated first, and
  // only then does the old page's field give up the focus.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"active 1", "name kill focus", "note focus", "active 2", "name kill focus"}));
}

TEST_F(WizardTest, SetActivePageAndPressButtonFromCode) {
  CTestWizard wizard;
  // Called before DoModal, it chooses the page the wizard opens with; the index counts from 0, so
  // this is page 2.
  wizard.SetActivePage(1);
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    EXPECT_EQ(s.activePageTemplate(), IDD_PAGE2);
    EXPECT_EQ(wizard.GetActivePage(), &wizard.page2);
    EXPECT_EQ(wizard.GetPageCount(), 3);
    EXPECT_EQ(wizard.GetPage(2), &wizard.page3);
    EXPECT_THROW(
        {
          try {
            // Valid indexes are 0 to 2. The exception is a pointer that has to be deleted, so it
            // is caught here and turned into a standard one for EXPECT_THROW to match.
            wizard.GetPage(3);
          } catch (CInvalidArgException* e) {
            e->Delete();
            throw std::runtime_error("invalid argument");
          }
        },
        std::runtime_error);
    EXPECT_TRUE(wizard.PressButton(PSBTN_NEXT));
    // Posted: the press acts after this step.
    EXPECT_EQ(s.activePageTemplate(), IDD_PAGE2);
  });
  wizard.DoModal();
  // The posted press was carried out after the script had returned and before the sheet closed,
  // hence page 3 in the list.
  EXPECT_EQ(winplat::DialogLog()[0].pagesVisited, (std::vector<UINT>{602, 603}));
}

TEST_F(WizardTest, TextScriptsDriveTheWizardAndNameTheLineOfAFailingStep) {
  CTestWizard wizard;
  std::string error;
  // Parsing also queues the script. A page line only checks which page is active, and the check
  // line ticks the box without which page 3 refuses Finish.
  ASSERT_TRUE(winplat::ParseDialogScript("dialog\n"
                                         "page 601\n"
                                         "set 1001 Carla\n"
                                         "next\n"
                                         "page 602\n"
                                         "set 1003 4\n"
                                         "next\n"
                                         "check 1005 1\n"
                                         "finish\n",
                                         &error))
      << error;
  EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(wizard.page1.m_name, "Carla");
  EXPECT_EQ(wizard.page2.m_count, 4);

  CTestWizard again;
  // One Next from page 1 reaches 602, so the second line fails, Finish is not reached and the
  // sheet ends cancelled.
  ASSERT_TRUE(winplat::ParseDialogScript("next\npage 603\nfinish\n", &error)) << error;
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_EQ(winplat::DialogLog().back().scriptError, "line 2: page 603 expected, page 602 is active");

  // Each of these has an argument missing, not understood or too many.
  for (const char* wrong : {"page\n", "page x\n", "next 2\n", "tab forward\n", "menu\n", "file\n", "menu abc\n"}) {
    EXPECT_FALSE(winplat::ParseDialogScript(wrong, &error)) << wrong;
    // Searching backwards from position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
  }
  // The good scripts were used up by their dialogs and the refused ones were not queued.
  EXPECT_EQ(winplat::PendingDialogScripts(), 0u);
}

// A sheet whose window creation runs first, and may refuse.
class CCreateSheet : public CPropertySheet {
 public:
  // The answer is what OnCreate returns: 0 lets the creation go on, -1 refuses it.
  explicit CCreateSheet(int answer) : CPropertySheet("Erstellt"), m_answer(answer) {
    AddPage(&page);
    SetWizardMode();
  }
  BOOL OnInitDialog() override {
    // Recorded before the base call, which activates the first page and so adds "active 2" behind
    // it.
    g_events.push_back("init");
    return CPropertySheet::OnInitDialog();
  }
  int OnCreate(LPCREATESTRUCT cs) {
    // lpszName carries the caption given to the constructor.
    g_events.push_back(std::string("create ") + cs->lpszName);
    return m_answer;
  }
  CPage2 page;
  int m_answer;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCreateSheet, CPropertySheet)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(WizardTest, TheSheetIsCreatedBeforeItsInitialisationAndMayRefuse) {
  CCreateSheet accepting(0);
  EXPECT_EQ(accepting.DoModal(), IDCANCEL);
  EXPECT_EQ(g_events, (std::vector<std::string>{"create Erstellt", "init", "active 2"}));
  g_events.clear();
  // Refusal ends the sheet before OnInitDialog, so neither "init" nor a page activation is
  // recorded and DoModal gives -1.
  CCreateSheet refusing(-1);
  EXPECT_EQ(refusing.DoModal(), -1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"create Erstellt"}));
  EXPECT_EQ(winplat::DialogLog().back().scriptError, "the sheet refused its creation (WM_CREATE)");
}

TEST_F(WizardTest, APageWithoutTemplateFailsTheSheet) {
  CPropertySheet sheet("Leer");
  CPropertyPage missing(IDD_MISSING);
  // Adding the page does not report the absent template; the failure appears in DoModal.
  sheet.AddPage(&missing);
  EXPECT_EQ(sheet.DoModal(), -1);
  EXPECT_EQ(winplat::DialogLog().back().scriptError, "no dialog template 699 in the module");
}

}  // namespace
