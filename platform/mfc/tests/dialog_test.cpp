// The headless dialogs: a test dialog with every kind of control, driven by
// scripts as a user would drive it.
#include <afxcmn.h>
#include <afxwin.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "winplat/dialogscript.h"
#include "winplat/hooks.h"

namespace {

// Drives modal dialogs without a screen. A test queues one script per expected dialog, DoModal
// creates the windows, runs OnInitDialog and hands the dialog to the next script, and the test
// then checks the members, the handler traces and the dialog log. CTestDlg ties this together: its
// data exchange moves values between controls and members, its message map records what reached
// the handlers, and a few switches change how it reacts. Scripts, logs and host handlers are
// shared by the whole process, so the fixture resets them around each test.
constexpr UINT IDD_TEST = 500;
// Registered twice with different captions, once for this program and once for a second module, to
// show which of the two a dialog picks.
constexpr UINT IDD_TWO_MODULES = 501;
constexpr UINT IDD_OTHER_MODULE_ONLY = 502;
constexpr UINT IDD_INNER = 503;

// The text scripts and the expected error texts spell these numbers out, such as "set 1001 42", so
// a changed value must be changed there too. The three radio buttons must stay consecutive,
// because the message map covers them as a range.
enum {
  IDC_COUNT = 1001,
  IDC_FACTOR = 1002,
  IDC_NAME = 1003,
  IDC_FLAG = 1004,
  IDC_RADIO1 = 1005,
  IDC_RADIO2 = 1006,
  IDC_RADIO3 = 1007,
  IDC_LEVEL = 1008,
  IDC_LIST = 1009,
  IDC_SPIN = 1010,
  IDC_SPIN_EDIT = 1011,
  IDC_SCROLL = 1012,
  IDC_COUNT_BUTTON = 1013,
  IDC_KEY_EDIT = 1014,
  IDC_SHORT = 1015,
  IDC_HIDDEN = 1016,
};

// AfxGetApp returns this object, and its name is the caption the validation notices are expected
// to show.
CWinApp theApp("Testanwendung");

// The order of the items matters. WS_GROUP on "Eins" opens the radio group and on the counting
// button closes it. UDS_AUTOBUDDY pairs the spin with the control just before it, so its edit has
// to stay there. The first two edits are also neighbours in the tab order, which the Tab test
// relies on.
AfxDialogRegistrar testTemplate(
    IDD_TEST,
    AfxDialogTemplate{
        "Test mit \xc4nderung", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 300, 220,
        {
            afxdlg::EditText(IDC_COUNT, 10, 10, 40, 14),
            afxdlg::EditText(IDC_FACTOR, 60, 10, 40, 14),
            afxdlg::EditText(IDC_NAME, 110, 10, 60, 14, ES_AUTOHSCROLL),
            afxdlg::AutoCheckBox("&Ein", IDC_FLAG, 10, 30, 60, 10),
            afxdlg::AutoRadioButton("Eins", IDC_RADIO1, 10, 45, 40, 10, WS_GROUP | WS_TABSTOP),
            afxdlg::AutoRadioButton("Zwei", IDC_RADIO2, 50, 45, 40, 10),
            afxdlg::AutoRadioButton("Drei", IDC_RADIO3, 90, 45, 40, 10),
            afxdlg::PushButton("Z\xe4hlen", IDC_COUNT_BUTTON, 140, 45, 50, 14, WS_GROUP),
            afxdlg::ComboBox(IDC_LEVEL, 10, 60, 80, 60, CBS_DROPDOWNLIST),
            afxdlg::ListView(IDC_LIST, 10, 80, 220, 60, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER),
            afxdlg::EditText(IDC_SPIN_EDIT, 10, 150, 40, 14, ES_NUMBER),
            afxdlg::UpDown(IDC_SPIN, 50, 150, 11, 14,
                           UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_AUTOBUDDY | UDS_ALIGNRIGHT),
            afxdlg::ScrollBar(IDC_SCROLL, 240, 80, 10, 60, SBS_VERT),
            afxdlg::EditText(IDC_KEY_EDIT, 10, 170, 100, 14),
            afxdlg::EditText(IDC_SHORT, 120, 170, 40, 14),
            AfxDialogItem{WC_BUTTONA, IDC_HIDDEN, "&Reduziert", BS_PUSHBUTTON, 170, 170, 50, 14, WS_VISIBLE},
            afxdlg::DefPushButton("OK", IDOK, 240, 10, 50, 14),
            afxdlg::PushButton("Abbrechen", IDCANCEL, 240, 27, 50, 14),
            afxdlg::PushButton("Hilfe", IDHELP, 240, 44, 50, 14),
        }});

// The edit comes first, so it is the control at index 0 in the dialog's record.
AfxDialogRegistrar innerTemplate(IDD_INNER, AfxDialogTemplate{"Innen", WS_POPUP | WS_CAPTION, 0, 0, 100, 50,
                                                             {afxdlg::EditText(100, 5, 5, 80, 14),
                                                              afxdlg::DefPushButton("OK", IDOK, 5, 25, 40, 14)}});

AfxDialogRegistrar ownTwin(IDD_TWO_MODULES,
                           AfxDialogTemplate{"Eigen", WS_POPUP | WS_CAPTION, 0, 0, 100, 50, {}});

// An edit control that reacts to Ctrl+A like the plug-ins' script-assignment
// fields: it puts "name:=\"text\";" into the clipboard and keeps its text.
class CKeyEdit : public CEdit {
 public:
  CString m_variable = "Var";
  // Whether A and Ctrl are held right now. They are members because the two keys arrive in
  // separate messages.
  bool m_a = false;
  bool m_ctrl = false;
  std::vector<UINT> m_flagsSeen;

 protected:
  // Ctrl is accepted only if the flags contain the bits of scan code 0x1D. As both keys must be
  // held, Ctrl followed by A fires on the A. With "Wert" in the field the clipboard gets
  // Var:="Wert"; and the field shows "Wert" again.
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    m_flagsSeen.push_back(nFlags);
    if (nChar == 'A') m_a = true;
    if (nChar == VK_CONTROL && (nFlags & 0x1D) == 0x1D) m_ctrl = true;
    if (m_a && m_ctrl) {
      CString saved;
      GetWindowText(saved);
      CString assignment;
      // The casts are needed because Format takes variable arguments, where a CString is not
      // converted to a character pointer by itself.
      assignment.Format("%s:=\"%s\";", (LPCSTR)m_variable, (LPCSTR)saved);
      // Copy works on the selection, so the assignment has to stand in the field for a moment.
      // Selecting 0 to -1 covers the whole text before each replacement; otherwise the new text
      // would be inserted beside the old.
      SetSel(0, -1);
      ReplaceSel(assignment);
      SetSel(0, -1);
      Copy();
      SetSel(0, -1);
      ReplaceSel(saved);
      SetSel(0, -1);
    }
    // Hands the key on to the normal edit handling, which also runs after the assignment was
    // copied.
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
  }
  // Clears what OnKeyDown has set. If m_ctrl stayed true, a later A without Ctrl would copy the
  // assignment again.
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == 'A') m_a = false;
    if (nChar == VK_CONTROL && (nFlags & 0x1D) == 0x1D) m_ctrl = false;
    CEdit::OnKeyUp(nChar, nRepCnt, nFlags);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyEdit, CEdit)
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
END_MESSAGE_MAP()

class CTestDlg : public CDialog {
 public:
  CTestDlg() : CDialog(IDD_TEST) {}

  // Data
  int m_count = 5;
  double m_factor = 1.5;
  CString m_name = "abc";
  int m_flag = 1;
  // Index within the radio group counted from 0, so 1 means IDC_RADIO2.
  int m_radio = 1;
  int m_level = 0;
  CKeyEdit m_keyEdit;
  CListCtrl m_list;
  // A member rather than a local in OnInitDialog, since the list goes on using the images after
  // that method has returned.
  CImageList m_images;

  // What the handlers saw
  int m_initCalls = 0;
  int m_cancelCalls = 0;
  int m_buttonClicks = 0;
  int m_countChanges = 0;
  std::vector<int> m_radioClicks;
  std::vector<int> m_levelChanges;
  // Pairs of row and selected bit; other state bits are masked out, so a change that concerns only
  // those can repeat the pair before it.
  std::vector<std::pair<int, UINT>> m_itemChanges;
  std::vector<int> m_listClicks;
  std::vector<UINT> m_vscrollCodes;
  // Makes OnSpinDelta refuse the step, so a test can switch refusal on in the middle of a script.
  bool m_refuseSpin = false;
  bool m_openInner = false;
  INT_PTR m_innerResult = 0;

 protected:
  // Runs in both directions: at the start it fills the controls, on OK it reads them back. Each
  // DDV call must directly follow the DDX call of its field, because a failed check puts the focus
  // on the control exchanged last. A failure also ends the exchange: with 101 in IDC_COUNT the
  // notice appears and the fields after it are not read.
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_KEY_EDIT, m_keyEdit);
    DDX_Control(pDX, IDC_LIST, m_list);
    DDX_Text(pDX, IDC_COUNT, m_count);
    DDV_MinMaxInt(pDX, m_count, 0, 100);
    DDX_Text(pDX, IDC_FACTOR, m_factor);
    DDV_MinMaxDouble(pDX, m_factor, 0.5, 2.5);
    DDX_Text(pDX, IDC_NAME, m_name);
    DDV_MaxChars(pDX, m_name, 5);
    DDX_Check(pDX, IDC_FLAG, m_flag);
    DDX_Radio(pDX, IDC_RADIO1, m_radio);
    DDX_CBIndex(pDX, IDC_LEVEL, m_level);
  }

  // The combo box is filled before the base call, because that call runs the data exchange and
  // m_level = 0 needs an item to select. The list and the key edit are used after it, because the
  // same exchange binds m_list and m_keyEdit to their windows.
  BOOL OnInitDialog() override {
    ++m_initCalls;
    CComboBox* level = static_cast<CComboBox*>(GetDlgItem(IDC_LEVEL));
    level->AddString("Aus");
    level->AddString("Mittel");
    level->AddString("Max");
    CDialog::OnInitDialog();
    m_images.Create(16, 16, ILC_MASK, 2, 0);
    m_images.Add(AfxGetApp()->LoadIcon(103));
    m_images.Add(AfxGetApp()->LoadIcon(104));
    m_list.SetImageList(&m_images, LVSIL_SMALL);
    CRect r;
    m_list.GetWindowRect(&r);
    // With a width of 330 pixels the integer divisions give 82 + 10 = 92, 330 - 155 - 20 = 155 and
    // 82 - 4 = 78.
    m_list.InsertColumn(0, "Name", LVCFMT_LEFT, r.Width() / 4 + 10);
    m_list.InsertColumn(1, "Kommentar", LVCFMT_LEFT, r.Width() * 2 / 4 - 10);
    m_list.InsertColumn(2, "Einheit", LVCFMT_LEFT, r.Width() / 4 - 1 - 3);
    const char* names[] = {"U1", "U2", "I1"};
    for (int i = 0; i < 3; ++i) {
      m_list.InsertItem(i, names[i], i == 1 ? 1 : 0);
      m_list.SetItemText(i, 1, "Kanal");
      m_list.SetItemText(i, 2, i == 2 ? "A" : "V");
    }
    CSpinButtonCtrl* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN));
    spin->SetRange(0, 10);
    // UDS_SETBUDDYINT writes the position into the paired edit, which therefore opens with "3".
    spin->SetPos(3);
    CScrollBar* scroll = static_cast<CScrollBar*>(GetDlgItem(IDC_SCROLL));
    // The range starts at 1, so the first position equals the lower end.
    scroll->SetScrollRange(1, 20);
    scroll->SetScrollPos(1);
    static_cast<CEdit*>(GetDlgItem(IDC_SHORT))->LimitText(4);
    m_keyEdit.SetWindowText("Wert");
    GetDlgItem(IDC_HIDDEN)->ShowWindow(SW_HIDE);
    // TRUE leaves the initial focus to the dialog; a handler that set the focus itself would
    // return FALSE.
    return TRUE;
  }

  // Counts the cancels of the user and also those made for a dialog whose script is missing or
  // ended early.
  void OnCancel() override {
    ++m_cancelCalls;
    CDialog::OnCancel();
  }

  // The inner DoModal runs inside this handler, so the outer dialog's script is stopped at its
  // click until the inner dialog has closed.
  afx_msg void OnCountButton() {
    ++m_buttonClicks;
    if (m_openInner) {
      CDialog inner(IDD_INNER, this);
      m_innerResult = inner.DoModal();
    }
  }
  afx_msg void OnCountChange() { ++m_countChanges; }
  afx_msg void OnRadio(UINT id) { m_radioClicks.push_back(static_cast<int>(id)); }
  afx_msg void OnLevelChange() { m_levelChanges.push_back(static_cast<CComboBox*>(GetDlgItem(IDC_LEVEL))->GetCurSel()); }
  // NMLISTVIEW begins with the NMHDR, so the pointer can be cast once the map has matched the
  // LVN_ITEMCHANGED code.
  afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    NMLISTVIEW* nm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    m_itemChanges.emplace_back(nm->iItem, nm->uNewState & LVIS_SELECTED);
    *pResult = 0;
  }
  afx_msg void OnListClick(NMHDR* pNMHDR, LRESULT* pResult) {
    m_listClicks.push_back(reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem);
    *pResult = 0;
  }
  // A nonzero result tells the spin control to drop the step.
  afx_msg void OnSpinDelta(NMHDR*, LRESULT* pResult) { *pResult = m_refuseSpin ? 1 : 0; }
  // A scroll bar only reports; its owner has to move the thumb. Line codes move by one from the
  // current position, thumb codes carry the target in nPos, and other codes such as SB_PAGEDOWN
  // are recorded without a move. The last call still passes the old position then.
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    // Other controls may send the same message, and the pointer is null for a window's own scroll
    // bar.
    if (pScrollBar == nullptr || pScrollBar->GetDlgCtrlID() != IDC_SCROLL) return;
    m_vscrollCodes.push_back(nSBCode);
    int pos = pScrollBar->GetScrollPos();
    if (nSBCode == SB_LINEDOWN) ++pos;
    if (nSBCode == SB_LINEUP) --pos;
    if (nSBCode == SB_THUMBTRACK || nSBCode == SB_THUMBPOSITION) pos = static_cast<int>(nPos);
    pScrollBar->SetScrollPos(pos);
  }
  // The help data is a pointer to a literal, which lives as long as the program, so a test can
  // still read it from the request after the dialog is gone.
  afx_msg void OnHelpButton() { AfxGetApp()->WinHelp(reinterpret_cast<DWORD_PTR>("DADISP"), HELP_FORCEFILE); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
  ON_BN_CLICKED(IDC_COUNT_BUTTON, OnCountButton)
  ON_EN_CHANGE(IDC_COUNT, OnCountChange)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_RADIO1, IDC_RADIO3, OnRadio)
  ON_CBN_SELCHANGE(IDC_LEVEL, OnLevelChange)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, OnItemChanged)
  ON_NOTIFY(NM_CLICK, IDC_LIST, OnListClick)
  ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, OnSpinDelta)
  ON_WM_VSCROLL()
  ON_BN_CLICKED(IDHELP, OnHelpButton)
END_MESSAGE_MAP()

// A derived dialog whose own entry for the button comes before the base
// class's, while the base class's other entries still apply.
class CDerivedDlg : public CTestDlg {
 public:
  int m_derivedClicks = 0;

 protected:
  afx_msg void OnDerivedButton() { ++m_derivedClicks; }
  DECLARE_MESSAGE_MAP()
};

// Naming CTestDlg as the base lets a message without an entry here go on to that class's map. The
// button has an entry here, so OnCountButton is not reached.
BEGIN_MESSAGE_MAP(CDerivedDlg, CTestDlg)
  ON_BN_CLICKED(IDC_COUNT_BUTTON, OnDerivedButton)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    winplat::ClearHelpRequests();
    winplat::SetHelpHandler(nullptr);
    boxes_.clear();
    // Answers each message box at once with IDOK and keeps the request. The function holds a
    // pointer to the fixture, so TearDown must remove it before the fixture is destroyed.
    winplat::SetMessageBoxHandler([this](const winplat::MessageBoxRequest& r) {
      boxes_.push_back(r);
      return IDOK;
    });
  }
  void TearDown() override {
    winplat::SetMessageBoxHandler(nullptr);
    winplat::ClearDialogScripts();
  }

  std::vector<winplat::MessageBoxRequest> boxes_;
};

// With an empty queue the dialog still goes through its full start, so OnInitDialog runs once, and
// then OnCancel ends it without reading the fields.
TEST_F(DialogTest, WithoutAScriptTheDialogIsCancelledRightAfterItsInitialisation) {
  CTestDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_initCalls, 1);
  EXPECT_EQ(dlg.m_cancelCalls, 1);
  EXPECT_EQ(dlg.m_count, 5);  // nothing taken over
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.m_keyEdit.m_hWnd, nullptr);  // members are released with the windows
  std::vector<winplat::DialogRecord> log = winplat::DialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].templateId, IDD_TEST);
  EXPECT_FALSE(log[0].scripted);
  EXPECT_EQ(log[0].result, IDCANCEL);
  EXPECT_EQ(log[0].caption, "Test mit \xc3\x84nderung");  // UTF-8 at the host side
}

TEST_F(DialogTest, DataExchangeShowsTheMembersAndTakesTheEditsBackOnOk) {
  CTestDlg dlg;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_EQ(s.text(IDC_COUNT), "5");
    EXPECT_EQ(s.text(IDC_FACTOR), "1.5");
    EXPECT_EQ(s.text(IDC_NAME), "abc");
    EXPECT_TRUE(s.isChecked(IDC_FLAG));
    // m_radio is 1, the second button of the group.
    EXPECT_TRUE(s.isChecked(IDC_RADIO2));
    EXPECT_EQ(s.comboSelection(IDC_LEVEL), 0);
    EXPECT_EQ(s.text(IDC_LEVEL), "Aus");
    s.setText(IDC_COUNT, "42");
    // Blanks around a number are accepted.
    s.setText(IDC_FACTOR, " 2.25 ");
    s.setText(IDC_NAME, "xy");
    s.setChecked(IDC_FLAG, false);
    s.click(IDC_RADIO3);
    // The item is found although its case differs; "Max" is item 2, which m_level receives on OK.
    s.selectCombo(IDC_LEVEL, "max");
    s.click(IDOK);
    // A script keeps running after the dialog has closed, so it can still ask about the state.
    EXPECT_FALSE(s.isOpen());
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_count, 42);
  EXPECT_DOUBLE_EQ(dlg.m_factor, 2.25);
  EXPECT_STREQ(dlg.m_name, "xy");
  EXPECT_EQ(dlg.m_flag, 0);
  EXPECT_EQ(dlg.m_radio, 2);
  EXPECT_EQ(dlg.m_level, 2);
  EXPECT_EQ(dlg.m_cancelCalls, 0);
  std::vector<winplat::DialogRecord> log = winplat::DialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].scripted);
  EXPECT_EQ(log[0].result, IDOK);
  EXPECT_TRUE(log[0].scriptError.empty()) << log[0].scriptError;
}

// The windows go away when DoModal returns, but the object keeps its data. The second run opens
// with the "6" taken over in the first.
TEST_F(DialogTest, ADialogObjectRunsAgainWithItsMembersBoundAfresh) {
  CTestDlg dlg;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    winplat::PushDialogScript([&](winplat::DialogSession& s) {
      EXPECT_EQ(s.text(IDC_COUNT), run == 0 ? "5" : "6");
      EXPECT_EQ(dlg.m_list.GetItemCount(), 3);
      s.keyDown(IDC_KEY_EDIT, 'A', true);
      s.keyUp(IDC_KEY_EDIT, 'A', true);
      // This text comes from CKeyEdit's handler, so it proves in the second run that the member
      // was bound to the new window.
      EXPECT_EQ(winplat::ClipboardText(), "Var:=\"Wert\";");
      s.setText(IDC_COUNT, run == 0 ? "6" : "7");
      s.ok();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_list.m_hWnd, nullptr);
  }
  EXPECT_EQ(dlg.m_count, 7);
  EXPECT_EQ(dlg.m_initCalls, 2);
}

// A failed check shows one notice, moves the focus to the field and leaves the dialog open. Text
// that is not a number, such as "1,5" or a value too large for an int, gets the general notice. A
// number out of range, such as 101, gets the one that names the limits.
TEST_F(DialogTest, AFieldThatFailsValidationKeepsTheDialogOpenWithTheStandardNotice) {
  struct Case {
    int control;
    const char* typed;
    const char* notice;
    bool byProgram;  // the field's limit stops typing past 5 characters
  } cases[] = {
      {IDC_COUNT, "zwölf", "Please enter an integer.", false},
      {IDC_COUNT, "", "Please enter an integer.", false},
      {IDC_COUNT, "12abc", "Please enter an integer.", false},
      {IDC_COUNT, "99999999999", "Please enter an integer.", false},
      {IDC_COUNT, "101", "Please enter an integer between 0 and 100.", false},
      {IDC_COUNT, "-1", "Please enter an integer between 0 and 100.", false},
      {IDC_FACTOR, "1,5", "Please enter a number.", false},
      {IDC_FACTOR, "3", "Please enter a number between 0.5 and 2.5.", false},
      {IDC_NAME, "abcdef", "Please enter no more than 5 characters.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes_.clear();
    CTestDlg dlg;
    // Filled inside the script and checked after DoModal, when the dialog has already been
    // cancelled and could no longer be asked.
    bool openAfterOk = false;
    int focus = 0;
    std::vector<winplat::DialogNotice> notices;
    winplat::PushDialogScript([&](winplat::DialogSession& s) {
      // DDV_MaxChars has also set the limit of 5 on the edit, so typing could not produce the
      // sixth character. Text set by the program is not limited and reaches the check.
      if (c.byProgram) {
        dlg.SetDlgItemText(c.control, c.typed);
      } else {
        s.setText(c.control, c.typed);
      }
      s.click(IDOK);
      openAfterOk = s.isOpen();
      focus = s.focusId();
      notices = s.notices();
      s.click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(focus, c.control);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, c.notice);
    EXPECT_EQ(notices[0].caption, "Testanwendung");
    EXPECT_EQ(notices[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    ASSERT_EQ(boxes_.size(), 1u);  // the host's message-box handler saw it too
    EXPECT_EQ(boxes_[0].text, c.notice);
  }
}

TEST_F(DialogTest, AFixedFieldAfterAFailedOkClosesTheDialog) {
  CTestDlg dlg;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setText(IDC_COUNT, "x");
    s.ok();
    // Inside a lambda a failed ASSERT leaves just the lambda; DoModal then cancels the dialog, and
    // the test goes on to the next line.
    ASSERT_TRUE(s.isOpen());
    s.setText(IDC_COUNT, "7");
    s.ok();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_count, 7);
}

// Closing the dialog is the script's job. The typed "9" is lost because a cancel does not run the
// exchange back into the members.
TEST_F(DialogTest, AScriptThatLeavesTheDialogOpenCancelsIt) {
  CTestDlg dlg;
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.setText(IDC_COUNT, "9"); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_cancelCalls, 1);
  EXPECT_EQ(dlg.m_count, 5);
}

TEST_F(DialogTest, MessageMapsDispatchNotificationsToTheirHandlers) {
  CTestDlg dlg;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    // Filling the field at the start may already have been counted, so just the difference is
    // compared.
    int changesAfterInit = dlg.m_countChanges;
    s.setText(IDC_COUNT, "12");  // typed: one change per character
    EXPECT_EQ(dlg.m_countChanges - changesAfterInit, 2);
    s.click(IDC_COUNT_BUTTON);
    s.click(IDC_COUNT_BUTTON);
    s.click(IDC_RADIO1);
    s.click(IDC_RADIO3);
    s.selectCombo(IDC_LEVEL, 1);
    s.ok();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_buttonClicks, 2);
  // Clicking the third button also unchecks the first, but that gives no click of its own.
  EXPECT_EQ(dlg.m_radioClicks, (std::vector<int>{IDC_RADIO1, IDC_RADIO3}));
  // One entry means that the initial selection, made by the data exchange, sent no notification.
  EXPECT_EQ(dlg.m_levelChanges, (std::vector<int>{1}));
  EXPECT_EQ(dlg.m_level, 1);
}

TEST_F(DialogTest, ADerivedMapComesFirstAndTheBaseMapStillApplies) {
  CDerivedDlg dlg;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(IDC_COUNT_BUTTON);
    s.selectCombo(IDC_LEVEL, 2);
    s.ok();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_derivedClicks, 1);
  EXPECT_EQ(dlg.m_buttonClicks, 0);
  EXPECT_EQ(dlg.m_levelChanges, (std::vector<int>{2}));
}

// Checking the first button clears the others of its group, so DDX_Radio stores index 0 on OK. The
// check box lies before the WS_GROUP mark and keeps its state.
TEST_F(DialogTest, AutoRadioButtonsUncheckTheirGroupAndNothingBeyondIt) {
  CTestDlg dlg;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.setChecked(IDC_RADIO1, true);
    EXPECT_TRUE(s.isChecked(IDC_RADIO1));
    EXPECT_FALSE(s.isChecked(IDC_RADIO2));
    EXPECT_FALSE(s.isChecked(IDC_RADIO3));
    EXPECT_TRUE(s.isChecked(IDC_FLAG));  // another group
    s.ok();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_radio, 0);
}

TEST_F(DialogTest, ListViewRowsSelectionAndNotifications) {
  CTestDlg dlg;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    EXPECT_EQ(s.listColumns(IDC_LIST), (std::vector<std::string>{"Name", "Kommentar", "Einheit"}));
    // The columns follow the window width: 220 dialog units are 330 pixels.
    EXPECT_EQ(s.listColumnWidths(IDC_LIST), (std::vector<int>{92, 155, 78}));
    EXPECT_EQ(s.listRowTexts(IDC_LIST),
              (std::vector<std::vector<std::string>>{{"U1", "Kanal", "V"}, {"U2", "Kanal", "V"}, {"I1", "Kanal", "A"}}));
    EXPECT_EQ(s.listRowImage(IDC_LIST, 1), 1);
    // Drops what the list reported while OnInitDialog filled it.
    dlg.m_itemChanges.clear();
    s.clickListRow(IDC_LIST, 1);
    s.clickListRow(IDC_LIST, 2);  // single selection: row 1 gives it up
    EXPECT_FALSE(s.isListRowSelected(IDC_LIST, 1));
    EXPECT_TRUE(s.isListRowSelected(IDC_LIST, 2));
    POSITION pos = dlg.m_list.GetFirstSelectedItemPosition();
    // The call returns the row and moves pos on; null afterwards means no further row is selected.
    EXPECT_EQ(dlg.m_list.GetNextSelectedItem(pos), 2);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(dlg.m_list.GetNextItem(-1, LVNI_SELECTED), 2);
    s.selectListRow(IDC_LIST, 2, false);
    EXPECT_EQ(dlg.m_list.GetSelectedCount(), 0u);
    s.ok();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_listClicks, (std::vector<int>{1, 2}));
  std::vector<std::pair<int, UINT>> selectionChanges;
  // Collapses equal neighbours, which leaves the real selection steps: row 1 on, row 1 off and row
  // 2 on from the second click, and row 2 off from the last call.
  for (const auto& change : dlg.m_itemChanges) {
    if (selectionChanges.empty() || selectionChanges.back() != change) selectionChanges.push_back(change);
  }
  EXPECT_EQ(selectionChanges, (std::vector<std::pair<int, UINT>>{
                                  {1, LVIS_SELECTED}, {1, 0}, {2, LVIS_SELECTED}, {2, 0}}));
}

TEST_F(DialogTest, SpinMovesWithinItsRangeUpdatesItsBuddyAndCanBeRefused) {
  CTestDlg dlg;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    EXPECT_EQ(s.text(IDC_SPIN_EDIT), "3");
    s.spin(IDC_SPIN, 2);
    EXPECT_EQ(s.spinPos(IDC_SPIN), 5);
    EXPECT_EQ(s.text(IDC_SPIN_EDIT), "5");
    // 5 + 20 is cut to the upper end of the range, 10.
    s.spin(IDC_SPIN, 20);
    EXPECT_EQ(s.text(IDC_SPIN_EDIT), "10");
    s.setText(IDC_SPIN_EDIT, "7");  // the spin reads its buddy first
    s.spin(IDC_SPIN, -1);
    EXPECT_EQ(s.text(IDC_SPIN_EDIT), "6");
    s.keyPress(IDC_SPIN_EDIT, VK_UP);  // arrow keys in the buddy
    EXPECT_EQ(s.text(IDC_SPIN_EDIT), "7");
    // From here OnSpinDelta answers 1, so the position and the edit keep 7.
    dlg.m_refuseSpin = true;
    s.spin(IDC_SPIN, 1);
    EXPECT_EQ(s.text(IDC_SPIN_EDIT), "7");
    s.setText(IDC_SPIN_EDIT, "4x");  // ES_NUMBER refuses the letter
    EXPECT_EQ(s.text(IDC_SPIN_EDIT), "4");
    CSpinButtonCtrl* spin = static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(IDC_SPIN));
    // GetPos reads the edit as well: the spin did not move, yet it reports the typed 4.
    EXPECT_EQ(spin->GetPos(), 4);
    s.ok();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
}

// This spin lacks UDS_NOTHOUSANDS, so its edit shows separators: 1234567 appears as "1,234,567".
// Positions outside the range go to the nearer end, as -9000 becomes "-5,000". Reading accepts the
// separators and reports text that is no number through the error flag.
TEST_F(DialogTest, SpinBuddyTextsAndProgressPositionsFollowTheWindowsControls) {
  constexpr UINT IDD_SPIN_ONLY = 504;
  // Registered here, at run time, under the program's own module, where CDialog looks when it is
  // given just a number.
  AfxRegisterDialogTemplate(AfxGetInstanceHandle(), IDD_SPIN_ONLY,
                            AfxDialogTemplate{"Spin", WS_POPUP, 0, 0, 100, 60,
                                              {afxdlg::EditText(10, 5, 5, 50, 14),
                                               afxdlg::UpDown(11, 55, 5, 11, 14, UDS_SETBUDDYINT | UDS_AUTOBUDDY),
                                               afxdlg::Progress(12, 5, 25, 80, 10)}});
  CDialog dlg(IDD_SPIN_ONLY);
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    CSpinButtonCtrl* spin = static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(11));
    int lower = 0;
    int upper = 0;
    spin->GetRange32(lower, upper);
    EXPECT_EQ(lower, 100);  // the Windows default range runs downwards
    EXPECT_EQ(upper, 0);
    spin->SetRange32(-5000, 2000000);
    struct Case {
      int pos;
      const char* shown;
    } cases[] = {{1234567, "1,234,567"}, {999, "999"}, {-1500, "-1,500"}, {-9000, "-5,000"}, {3000000, "2,000,000"}};
    for (const Case& c : cases) {
      spin->SetPos32(c.pos);
      EXPECT_EQ(s.text(10), c.shown) << c.pos;
    }
    BOOL error = FALSE;
    dlg.SetDlgItemText(10, "12,345");
    EXPECT_EQ(spin->GetPos32(&error), 12345);
    EXPECT_FALSE(error);
    dlg.SetDlgItemText(10, "zwei");
    spin->GetPos32(&error);
    EXPECT_TRUE(error);
    CProgressCtrl* progress = static_cast<CProgressCtrl*>(dlg.GetDlgItem(12));
    progress->SetRange(0, 50);
    progress->SetPos(60);
    EXPECT_EQ(progress->GetPos(), 50);
    progress->SetPos(10);
    progress->SetStep(15);
    // StepIt adds the step to the position, 10 + 15 = 25, and the session reads it with the same
    // call as a scroll bar.
    progress->StepIt();
    EXPECT_EQ(s.scrollPos(12), 25);
  });
  // The script never closes the dialog, so it ends with a cancel.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, ScrollBarCodesReachTheOwnerWhichMovesTheThumb) {
  CTestDlg dlg;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    s.scroll(IDC_SCROLL, SB_LINEDOWN);
    s.scroll(IDC_SCROLL, SB_LINEDOWN);
    EXPECT_EQ(s.scrollPos(IDC_SCROLL), 3);
    s.scroll(IDC_SCROLL, SB_LINEUP);
    s.scroll(IDC_SCROLL, SB_PAGEDOWN);
    // From 3 the line up leads to 2; the page code reaches OnVScroll but moves nothing.
    EXPECT_EQ(s.scrollPos(IDC_SCROLL), 2);
    s.scroll(IDC_SCROLL, SB_THUMBTRACK, 15);
    EXPECT_EQ(s.scrollPos(IDC_SCROLL), 15);
    s.scroll(IDC_SCROLL, SB_THUMBPOSITION, 99);  // the bar keeps to its range
    EXPECT_EQ(s.scrollPos(IDC_SCROLL), 20);
    s.ok();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_vscrollCodes, (std::vector<UINT>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEUP, SB_PAGEDOWN, SB_THUMBTRACK,
                                                   SB_THUMBPOSITION}));
}

TEST_F(DialogTest, TypingStopsAtTheTextLimitButProgramTextDoesNot) {
  CTestDlg dlg;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    s.setText(IDC_SHORT, "abcdefg");
    EXPECT_EQ(s.text(IDC_SHORT), "abcd");
    s.typeChars(IDC_SHORT, "z");
    EXPECT_EQ(s.text(IDC_SHORT), "abcd");
    dlg.SetDlgItemText(IDC_SHORT, "123456");
    EXPECT_EQ(s.text(IDC_SHORT), "123456");
    s.ok();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(DialogTest, EditCopyCutAndPasteGoThroughTheClipboard) {
  CTestDlg dlg;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    CEdit* name = static_cast<CEdit*>(dlg.GetDlgItem(IDC_NAME));
    // The selection runs from 1 up to but not including 3, which is "bc" in "abc".
    name->SetSel(1, 3);
    name->Copy();
    EXPECT_EQ(winplat::ClipboardText(), "bc");
    s.setText(IDC_NAME, "hallo");
    name->SetSel(0, 2);
    s.keyPress(IDC_NAME, 'X', true);  // Ctrl+X
    EXPECT_EQ(winplat::ClipboardText(), "ha");
    EXPECT_EQ(s.text(IDC_NAME), "llo");
    s.setText(IDC_SHORT, "");
    s.keyPress(IDC_SHORT, 'V', true);
    s.keyPress(IDC_SHORT, 'V', true);
    s.keyPress(IDC_SHORT, 'V', true);  // pasting stops at the limit of 4
    // "ha" fits twice; the third paste finds no room left.
    EXPECT_EQ(s.text(IDC_SHORT), "haha");
    s.ok();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_STREQ(dlg.m_name, "llo");
}

TEST_F(DialogTest, AnEditSubclassSeesCtrlWithItsScanCodeAndCopiesAnAssignment) {
  CTestDlg dlg;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    // The last argument holds Ctrl. Its key-down arrives before the one for A, so m_ctrl is
    // already set when A comes.
    s.keyDown(IDC_KEY_EDIT, 'A', true);
    EXPECT_EQ(winplat::ClipboardText(), "Var:=\"Wert\";");
    EXPECT_EQ(s.text(IDC_KEY_EDIT), "Wert");
    int start = -1;
    int end = -1;
    dlg.m_keyEdit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
    // A negative value has the top bit set, which means the key is down.
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    s.keyUp(IDC_KEY_EDIT, 'A', true);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    EXPECT_FALSE(dlg.m_keyEdit.m_ctrl);
    // 'A' alone types the letter and copies nothing.
    s.setText(IDC_KEY_EDIT, "Wert");
    s.keyPress(IDC_KEY_EDIT, 'A');
    // Without Ctrl and Shift the key types a small "a" at the end of the text, and m_ctrl is
    // false, so nothing is copied.
    EXPECT_EQ(s.text(IDC_KEY_EDIT), "Werta");
    EXPECT_EQ(winplat::ClipboardText(), "Var:=\"Wert\";");
    s.ok();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_FALSE(dlg.m_keyEdit.m_flagsSeen.empty());
  EXPECT_EQ(dlg.m_keyEdit.m_flagsSeen[0] & 0xFF, 0x1Du);  // Ctrl's scan code
}

TEST_F(DialogTest, DialogKeysPressTheDefaultButtonCancelAndMoveTheFocus) {
  struct Case {
    const char* name;
    std::function<void(winplat::DialogSession&)> keys;
    INT_PTR result;
    int count;
    // Rows that press no button leave this out and get 0.
    int buttonClicks = 0;
  } cases[] = {
      {"EnterInAnEditIsOk",
       [](winplat::DialogSession& s) {
         s.setText(IDC_COUNT, "8");
         s.keyPress(IDC_COUNT, VK_RETURN);
       },
       IDOK, 8},
      {"EnterWithABadFieldStaysOpen",
       [](winplat::DialogSession& s) {
         s.setText(IDC_COUNT, "x");
         s.keyPress(IDC_COUNT, VK_RETURN);
         EXPECT_TRUE(s.isOpen());
         EXPECT_EQ(s.notices().size(), 1u);
         s.keyPress(IDC_COUNT, VK_ESCAPE);
       },
       IDCANCEL, 5},
      {"EnterOnAPushButtonPressesIt",
       [](winplat::DialogSession& s) {
         // The focused push button takes the Enter key instead of the default button OK, so the
         // dialog stays open and the click counter goes to 1.
         s.keyPress(IDC_COUNT_BUTTON, VK_RETURN);
         EXPECT_TRUE(s.isOpen());
         s.cancel();
       },
       IDCANCEL, 5, 1},
      {"TabMovesToTheNextTabStop",
       [](winplat::DialogSession& s) {
         s.keyPress(IDC_COUNT, VK_TAB);
         EXPECT_EQ(s.focusId(), IDC_FACTOR);
         s.cancel();
       },
       IDCANCEL, 5},
  };
  for (const Case& c : cases) {
    CTestDlg dlg;
    winplat::PushDialogScript(c.keys);
    EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
    EXPECT_EQ(dlg.m_count, c.count) << c.name;
    EXPECT_EQ(dlg.m_buttonClicks, c.buttonClicks) << c.name;
  }
}

TEST_F(DialogTest, ComboAndListBoxesKeepTheirItemsAndSelectionConsistent) {
  CTestDlg test;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    CComboBox* combo = static_cast<CComboBox*>(test.GetDlgItem(IDC_LEVEL));
    EXPECT_EQ(combo->GetCount(), 3);
    // Exact search compares the whole text and ignores case, while FindString and SelectString
    // take a beginning, so "Mit" fails here and "mi" selects item 1.
    EXPECT_EQ(combo->FindStringExact(-1, "MITTEL"), 1);
    EXPECT_EQ(combo->FindString(-1, "Ma"), 2);
    EXPECT_EQ(combo->FindStringExact(-1, "Mit"), CB_ERR);
    EXPECT_EQ(combo->SelectString(-1, "mi"), 1);
    EXPECT_EQ(s.text(IDC_LEVEL), "Mittel");
    EXPECT_EQ(combo->InsertString(0, "Null"), 0);
    // "Null" went in at the front, so the selected "Mittel" moved from 1 to 2.
    EXPECT_EQ(combo->GetCurSel(), 2);  // the selection moves with its item
    CString text;
    combo->GetLBText(combo->GetCurSel(), text);
    EXPECT_STREQ(text, "Mittel");
    // DeleteString returns the number of items left, not the index.
    EXPECT_EQ(combo->DeleteString(2), 3);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);  // its item is gone
    EXPECT_EQ(combo->SetCurSel(7), CB_ERR);
    EXPECT_EQ(combo->InsertString(9, "x"), CB_ERR);
    EXPECT_EQ(s.comboItems(IDC_LEVEL), (std::vector<std::string>{"Null", "Aus", "Max"}));
    combo->ResetContent();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(test.GetDlgItemInt(IDC_COUNT), 5u);
    BOOL ok = TRUE;
    test.SetDlgItemText(IDC_COUNT, "  -12");
    EXPECT_EQ(static_cast<int>(test.GetDlgItemInt(IDC_COUNT, &ok, TRUE)), -12);
    EXPECT_TRUE(ok);
    test.GetDlgItemInt(IDC_COUNT, &ok, FALSE);
    // Read as unsigned, a minus sign makes the text invalid, though the signed reading just before
    // accepted it.
    EXPECT_FALSE(ok);
    s.cancel();
  });
  EXPECT_EQ(test.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, HiddenAndDisabledControlsCannotBeUsedByAScript) {
  CTestDlg dlg;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    EXPECT_FALSE(s.isVisible(IDC_HIDDEN));
    dlg.GetDlgItem(IDC_COUNT_BUTTON)->EnableWindow(FALSE);
    EXPECT_FALSE(s.isEnabled(IDC_COUNT_BUTTON));
    // The exception leaves the script here, and its text becomes the scriptError of the record.
    // The line after it is reached only if the click was let through.
    s.click(IDC_COUNT_BUTTON);  // throws: the dialog is cancelled
    ADD_FAILURE() << "click on a disabled button went through";
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_buttonClicks, 0);
  std::vector<winplat::DialogRecord> log = winplat::DialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].scriptError, "click 1013: the control is disabled");
}

TEST_F(DialogTest, ADialogOpenedFromADialogTakesTheNextScript) {
  CTestDlg dlg;
  dlg.m_openInner = true;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    // The click returns after the inner dialog has closed. That dialog took the second script from
    // the queue, while the first was still running.
    s.click(IDC_COUNT_BUTTON);
    EXPECT_TRUE(s.isOpen());
    s.ok();
  });
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_EQ(s.caption(), "Innen");
    s.setText(100, "innen");
    s.ok();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_innerResult, IDOK);
  std::vector<winplat::DialogRecord> log = winplat::DialogLog();
  ASSERT_EQ(log.size(), 2u);
  // The inner dialog ends first, so its record stands before that of the dialog that opened it.
  EXPECT_EQ(log[0].templateId, IDD_INNER);
  EXPECT_EQ(log[0].controls[0].text, "innen");
  EXPECT_EQ(log[1].templateId, IDD_TEST);
  EXPECT_EQ(winplat::PendingDialogScripts(), 0u);
}

// A "dialog" line starts a block, and each block is one script. With a number it demands that
// template; without one it takes whichever dialog opens. "=Max" selects by text, a plain number by
// index, and "select" on the list acts like a click on the row.
TEST_F(DialogTest, TextScriptsDriveDialogsBlockByBlock) {
  std::string error;
  ASSERT_TRUE(winplat::ParseDialogScript("# the test dialog\n"
                                         "dialog 500\n"
                                         "set 1001 42\n"
                                         "check 1004 0\n"
                                         "click 1007\n"
                                         "select 1008 =Max\n"
                                         "select 1009 1\n"
                                         "spin 1010 2\n"
                                         "scroll 1012 thumbtrack 9\n"
                                         "set 1003 a b\n"
                                         "ok\n"
                                         "dialog\n"
                                         "click 4711\n",
                                         &error))
      << error;
  EXPECT_EQ(winplat::PendingDialogScripts(), 2u);
  CTestDlg first;
  ASSERT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(first.m_count, 42);
  EXPECT_EQ(first.m_flag, 0);
  EXPECT_EQ(first.m_radio, 2);
  EXPECT_EQ(first.m_level, 2);
  EXPECT_STREQ(first.m_name, "a b");
  EXPECT_EQ(first.m_listClicks, (std::vector<int>{1}));
  CTestDlg second;
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  std::vector<winplat::DialogRecord> log = winplat::DialogLog();
  ASSERT_EQ(log.size(), 2u);
  // Lines count through the whole text, comment included, not from the start of the block.
  EXPECT_EQ(log[1].scriptError, "line 13: control 4711 does not exist");
  std::string printed = winplat::FormatDialogRecord(log[0]);
  EXPECT_NE(printed.find("dialog 500 \"Test mit \xc3\x84nderung\" -> IDOK (scripted)"), std::string::npos) << printed;
  EXPECT_NE(printed.find("1001 Edit \"42\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("1008 ComboBox \"Max\" items: Aus|Mittel|Max selected 2"), std::string::npos) << printed;
  EXPECT_NE(printed.find("    [2] I1 | Kanal | A"), std::string::npos) << printed;
}

TEST_F(DialogTest, TextScriptErrorsNameTheLineAndQueueNothing) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"frob 1", "line 1: unknown command \"frob\""},
      {"ok\ncheck 1004 2", "line 2: use: check <control> 0|1"},
      {"scroll 1012 thumbtrack", "line 1: \"thumbtrack\" needs a position"},
      {"dialog x", "line 1: not a template number: x"},
      {"key 1001 ctrl+", "line 1: use: key <control> [ctrl+]<key>"},
      {"set abc", "line 1: \"set\" needs a control number"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(winplat::ParseDialogScript(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  EXPECT_EQ(winplat::PendingDialogScripts(), 0u);
}

// The block is used up by the wrong dialog: its number is compared first, and "ok" is not carried
// out.
TEST_F(DialogTest, AScriptForAnotherTemplateCancelsTheDialogThatOpened) {
  std::string error;
  ASSERT_TRUE(winplat::ParseDialogScript("dialog 102\nok\n", &error)) << error;
  CTestDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(winplat::DialogLog().back().scriptError, "line 1: dialog 102 expected, dialog 500 opened");
}

TEST_F(DialogTest, HelpIsRecordedAndAFailureShowsTheStandardNotice) {
  CTestDlg dlg;
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    s.click(IDHELP);
    EXPECT_EQ(s.notices().size(), 0u);
    // The handler reports failure, which brings up the notice. It stays installed after the test
    // and is removed by the next SetUp.
    winplat::SetHelpHandler([](const winplat::HelpRequest&) { return false; });
    s.click(IDHELP);
    ASSERT_EQ(s.notices().size(), 1u);
    EXPECT_EQ(s.notices()[0].text, "Failed to launch help.");
    s.cancel();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  std::vector<winplat::HelpRequest> help = winplat::HelpRequests();
  // The failed request is recorded as well as the first.
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_FORCEFILE));
  EXPECT_STREQ(reinterpret_cast<const char*>(help[0].data), "DADISP");
  EXPECT_NE(help[0].helpFile.find(".HLP"), std::string::npos);
}

TEST_F(DialogTest, TemplatesBelongToTheirModule) {
  // libwinmfc itself stands in for a second module.
  HINSTANCE other = AfxModuleInstance(reinterpret_cast<const void*>(&AfxModuleInstance));
  ASSERT_NE(other, AfxGetInstanceHandle());
  AfxRegisterDialogTemplate(other, IDD_TWO_MODULES, AfxDialogTemplate{"Fremd", WS_POPUP, 0, 0, 50, 50, {}});
  AfxRegisterDialogTemplate(other, IDD_OTHER_MODULE_ONLY, AfxDialogTemplate{"Nur fremd", WS_POPUP, 0, 0, 50, 50, {}});

  CDialog own(IDD_TWO_MODULES);
  // The address of a function in the second module tells the dialog where to look for its
  // template, so the same number gives "Fremd" instead of "Eigen".
  CDialog foreign(IDD_TWO_MODULES, nullptr, reinterpret_cast<const void*>(&AfxModuleInstance));
  CDialog missing(IDD_OTHER_MODULE_ONLY);
  std::vector<std::string> captions;
  auto record = [&](winplat::DialogSession& s) { captions.push_back(s.caption()); };
  winplat::PushDialogScript(record);
  winplat::PushDialogScript(record);
  EXPECT_EQ(own.DoModal(), IDCANCEL);
  EXPECT_EQ(foreign.DoModal(), IDCANCEL);
  EXPECT_EQ(captions, (std::vector<std::string>{"Eigen", "Fremd"}));
  // Without a template no window is created. DoModal returns -1 and the reason is left in the log.
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_EQ(winplat::DialogLog().back().scriptError, "no dialog template 502 in the module");
}

TEST_F(DialogTest, ForeignWindowHandlesAreNeverTouched) {
  // A made-up value that stands for a window of the host. No window of this library has it, so
  // calls on it must answer null or 0.
  HWND host = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234));
  CWnd main;
  ASSERT_TRUE(main.Attach(host));
  EXPECT_EQ(CWnd::FromHandlePermanent(host), &main);
  EXPECT_EQ(main.GetDlgItem(1), nullptr);
  EXPECT_EQ(main.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
  EXPECT_FALSE(IsWindow(host));
  CDialog child(IDD_INNER, &main);
  // A dialog can still have such a window as its parent, and GetParent returns the same CWnd
  // object.
  winplat::PushDialogScript([&](winplat::DialogSession&) { EXPECT_EQ(child.GetParent(), &main); });
  EXPECT_EQ(child.DoModal(), IDCANCEL);
  // Takes the handle out of the object, so main's destructor finds no window to destroy.
  EXPECT_EQ(main.Detach(), host);
}

}  // namespace
