// The load-options dialog of the dBase filter: three edits for the comment,
// title and author field selections. Each edit puts a ready-made script
// assignment of its variable into the clipboard on Ctrl+A.
#pragma once

#include <afxwin.h>

#include "dbfload.h"

// Application object of the plug-in; no behaviour of its own.
class ToDataFile : public CWinApp {};

constexpr UINT IDD_DBASE_LOAD = 101;
constexpr int IDC_DBASE_HELP = 1000;
constexpr int IDC_DBASE_COMMENT = 1001;
constexpr int IDC_DBASE_NAME = 1002;
constexpr int IDC_DBASE_OWNER = 1003;
constexpr int IDC_DBASE_GROUP = 1004;
constexpr int IDC_DBASE_COMMENT_LABEL = 1005;
constexpr int IDC_DBASE_NAME_LABEL = 1006;
constexpr int IDC_DBASE_OWNER_LABEL = 1007;

// Message group of the dialog texts in the module "dbfimport".
constexpr LONG kDbfDialogGroup = 3;
// The edits take at most this many characters: what a value slot holds.
constexpr int kDbfEditChars = kDbfSlotSize - 1;

class CEditEx : public CEdit {
 public:
  void SetVariableName(LPCTSTR name) { m_strVariable = name; }

 protected:
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 private:
  void CopyAssignment();

  bool m_fKeyA = false;
  bool m_fKeyCtrl = false;
  CString m_strVariable;
};

class ToUserDlg : public CDialog {
 public:
  ToUserDlg() : CDialog(IDD_DBASE_LOAD, nullptr) {}

  // The value slots the dialog edits, set before it runs.
  char* m_pszComment = nullptr;
  char* m_pszName = nullptr;
  char* m_pszOwnerName = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnHelpButton();
  DECLARE_MESSAGE_MAP()

 private:
  CEditEx m_editComment;
  CEditEx m_editName;
  CEditEx m_editOwnerName;
};

// Shows a help topic through hostdesk, bound at run time: -1 when the
// library does not load, 1 otherwise (also when it lacks the entry).
