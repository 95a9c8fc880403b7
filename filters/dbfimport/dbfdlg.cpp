#include "dbfdlg.h"

#include <host/hostdesk.h>
#include <kelframe/frame.h>
#include <kelframe/helpers.h>

#include <cstring>
#include <optional>
#include <string>

ToDataFile theApp;

namespace {

// Dialog template 101 (dialog units; font "MS Sans Serif" 8 on Windows).
AfxDialogRegistrar g_dlgLoadOptions(
    IDD_DBASE_LOAD,
    AfxDialogTemplate{"dBase-Daten",
                      DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                      0,
                      0,
                      323,
                      84,
                      {afxdlg::DefPushButton("OK", IDOK, 256, 10, 60, 14),
                       afxdlg::PushButton("Abbruch", IDCANCEL, 256, 27, 60, 14),
                       afxdlg::PushButton("Hilfe", IDC_DBASE_HELP, 256, 63, 60, 14),
                       afxdlg::GroupBox("Zus\xE4tzliche Angaben", IDC_DBASE_GROUP, 7, 7, 241, 70),
                       afxdlg::LText("Allgemeiner Kommentar:", IDC_DBASE_COMMENT_LABEL, 15, 21, 76, 8),
                       afxdlg::EditText(IDC_DBASE_COMMENT, 100, 19, 140, 14, ES_AUTOHSCROLL),
                       afxdlg::LText("Bezeichnung:", IDC_DBASE_NAME_LABEL, 15, 39, 44, 8),
                       afxdlg::EditText(IDC_DBASE_NAME, 100, 37, 140, 14, ES_AUTOHSCROLL),
                       afxdlg::LText("Sachbearbeiter:", IDC_DBASE_OWNER_LABEL, 15, 57, 51, 8),
                       afxdlg::EditText(IDC_DBASE_OWNER, 100, 55, 140, 14, ES_AUTOHSCROLL)}});

constexpr const char* kHelpTopic = "DlgDBaseDataLoad_Dialog";
// Scan-code bits of the Ctrl key in the flags of a key message.
constexpr UINT kCtrlScanMask = 0x1D;

bool IsCtrlKey(UINT nChar, UINT nFlags) { return nChar == VK_CONTROL && (nFlags & kCtrlScanMask) == kCtrlScanMask; }

void CopyEditText(CEdit& edit, char* slot) {
  CString text;
  edit.GetWindowText(text);
  KelStrCopy(slot, kDbfSlotSize, text.Left(kDbfEditChars));
}

}  // namespace

// ---------------------------------------------------------------------------
// CEditEx

BEGIN_MESSAGE_MAP(CEditEx, CEdit)
ON_WM_KEYDOWN()
ON_WM_KEYUP()
END_MESSAGE_MAP()

void CEditEx::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == 'A') m_fKeyA = true;
  if (IsCtrlKey(nChar, nFlags)) m_fKeyCtrl = true;
  if (m_fKeyA && m_fKeyCtrl) CopyAssignment();
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CEditEx::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == 'A') m_fKeyA = false;
  if (IsCtrlKey(nChar, nFlags)) m_fKeyCtrl = false;
  CEdit::OnKeyUp(nChar, nRepCnt, nFlags);
}

// Puts "<variable>:="<text>";" into the clipboard and leaves the field
// showing its text, all selected.
void CEditEx::CopyAssignment() {
  CString text;
  GetWindowText(text);
  const CString saved = text.Left(kDbfEditChars);
  CString assignment;
  assignment.Format("%s:=\"%s\";", static_cast<LPCTSTR>(m_strVariable), static_cast<LPCTSTR>(saved));
  SetSel(0, -1);
  SendMessage(EM_SCROLLCARET);
  ReplaceSel(assignment);
  SetSel(0, -1);
  Copy();
  SetSel(0, -1);
  ReplaceSel(saved);
  SetSel(0, -1);
}

// ---------------------------------------------------------------------------
// ToUserDlg

BEGIN_MESSAGE_MAP(ToUserDlg, CDialog)
ON_BN_CLICKED(IDC_DBASE_HELP, OnHelpButton)
END_MESSAGE_MAP()

void ToUserDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DBASE_COMMENT, m_editComment);
  DDX_Control(pDX, IDC_DBASE_NAME, m_editName);
  DDX_Control(pDX, IDC_DBASE_OWNER, m_editOwnerName);
}

BOOL ToUserDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  struct Text {
    int id;  // 0: the caption
    LONG message;
  };
  static const Text kTexts[] = {{0, 4},
                                {IDOK, 1},
                                {IDCANCEL, 2},
                                {IDC_DBASE_HELP, 3},
                                {IDC_DBASE_GROUP, 5},
                                {IDC_DBASE_COMMENT_LABEL, 6},
                                {IDC_DBASE_NAME_LABEL, 7},
                                {IDC_DBASE_OWNER_LABEL, 8}};
  for (const Text& t : kTexts) {
    // Without the module's text the template's own stands.
    const std::string text = g_pDbfMessages != nullptr ? g_pDbfMessages->Text(kDbfDialogGroup, t.message) : "";
    if (text.empty()) continue;
    if (t.id == 0)
      SetWindowText(text.c_str());
    else
      SetDlgItemText(t.id, text.c_str());
  }
  struct Field {
    CEditEx* edit;
    const char* value;
    const char* variable;
  };
  const Field fields[] = {{&m_editComment, m_pszComment, "CommentInDBASE"},
                          {&m_editName, m_pszName, "NameInDBASE"},
                          {&m_editOwnerName, m_pszOwnerName, "OwnerNameInDBASE"}};
  for (const Field& f : fields) {
    f.edit->LimitText(kDbfEditChars);
    f.edit->SetWindowText(f.value != nullptr ? f.value : "");
    f.edit->SetVariableName(f.variable);
  }
  return TRUE;
}

void ToUserDlg::OnOK() {
  if (m_pszComment != nullptr) CopyEditText(m_editComment, m_pszComment);
  if (m_pszName != nullptr) CopyEditText(m_editName, m_pszName);
  if (m_pszOwnerName != nullptr) CopyEditText(m_editOwnerName, m_pszOwnerName);
  EndDialog(IDOK);
}

void ToUserDlg::OnHelpButton() { kelframe::DeskHelpShow(kHelpTopic); }

// ---------------------------------------------------------------------------

LONG ShowLoadOptionsDialog() {
  // Inside a load the dialog uses the load's message module.
  std::optional<kelframe::MessageSession> own;
  if (!g_fDbfInsideLoad) {
    own.emplace(kDbfMessageModule, kDbfMessageGroup);
    g_pDbfMessages = &*own;
  }
  ToUserDlg dlg;
  dlg.m_pszComment = g_aDbfVarSlots[eDbfVarComment].szValue;
  dlg.m_pszName = g_aDbfVarSlots[eDbfVarName].szValue;
  dlg.m_pszOwnerName = g_aDbfVarSlots[eDbfVarOwnerName].szValue;
  const INT_PTR result = dlg.DoModal();
  if (own) g_pDbfMessages = nullptr;
  return result == IDOK ? IDOK : IDCANCEL;
}
