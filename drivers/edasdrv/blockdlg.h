// The pattern every block dialog shares: the unit's name in a label with
// the "EDAS" button that opens the list editor, OK, Cancel and Help.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <string>
#include <vector>

#include "blocks.h"
#include "edas.h"
#include "edasdlg.h"

namespace edas {

inline CString Cs(const std::string& s) { return CString(s.c_str()); }
inline std::string WndText(const CWnd* w) {
  CString s;
  if (w) w->GetWindowText(s);
  return std::string(static_cast<LPCSTR>(s));
}

constexpr DWORD kBlockDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// F1 released in any control of a dialog asks for its help (Escape cancels
// through the dialog's own keys).
inline BOOL HelpKey(const MSG* m, int context) {
  if (m == nullptr || m->message != WM_KEYUP || m->wParam != VK_F1) return FALSE;
  EdasHelp(context);
  return TRUE;
}

class TDlgBlock : public CDialog {
 public:
  TDlgBlock(UINT id, CWnd* owner, int captionText, int helpContext)
      : CDialog(id, owner), m_nCaption(captionText), m_nHelp(helpContext) {}
  // The name shown and taken back on OK (at most 80 characters).
  std::string m_sName;
  // The label is red while it names no unit.
  bool m_bLabelRed = false;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override {
    return HelpKey(pMsg, m_nHelp) || CDialog::PreTranslateMessage(pMsg);
  }
  // The block's own controls, shown and read back.
  virtual void Show() {}
  virtual bool Take() { return true; }
  afx_msg void OnEdas();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
  // Sets the text of a control when it differs.
  void Put(int id, const std::string& text);
  std::string Get(int id) const { return WndText(GetDlgItem(id)); }

 private:
  int m_nCaption;
  int m_nHelp;
};

// Runs a block dialog whose m_p is the block's record: on OK the unit's
// name and the record go back into the block.
template <class D, class P>
bool RunRecordDialog(D& dlg, TEdasName& name, P& record) {
  dlg.m_sName = name.Get();
  dlg.m_p = record;
  if (dlg.DoModal() != IDOK) return false;
  name.Set(dlg.m_sName);
  record = dlg.m_p;
  return true;
}

// The main window of the host, the owner of the block dialogs.
CWnd* HostMainWindow();
// The controls every block dialog has, from the top: the connection group,
// then the block's own items, then the buttons at y.
std::vector<AfxDialogItem> BlockDialogItems(std::vector<AfxDialogItem> own, int y);

}  // namespace edas
