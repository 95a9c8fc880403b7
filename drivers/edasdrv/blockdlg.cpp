// The frame every block dialog shares: the unit's name with the button that
// opens the list editor, OK, Cancel and Help.
#include <host/hostplug.h>

#include "blockdlg.h"

namespace edas {

using namespace afxdlg;

CWnd* HostMainWindow() { return CWnd::FromHandle(hKelMainWindowGet()); }

BEGIN_MESSAGE_MAP(TDlgBlock, CDialog)
ON_BN_CLICKED(IDC_BTN_EDAS, OnEdas)
ON_BN_CLICKED(IDC_HELPBTN, OnHelp)
END_MESSAGE_MAP()

BOOL TDlgBlock::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(Cs(EdasCaption(EdasText(m_nCaption))));
  SetDlgItemText(1900, Cs(EdasText(51)));
  SetDlgItemText(IDC_BTN_EDAS, Cs(EdasText(135)));
  SetDlgItemText(IDOK, Cs(EdasText(45)));
  SetDlgItemText(IDCANCEL, Cs(EdasText(46)));
  SetDlgItemText(IDC_HELPBTN, Cs(EdasText(47)));
  SetDlgItemText(IDC_LABEL_EDAS, Cs(m_sName.substr(0, 80)));
  m_bLabelRed = m_sName.empty();
  Show();
  return TRUE;
}

void TDlgBlock::OnOK() {
  if (!Take()) return;
  m_sName = Get(IDC_LABEL_EDAS).substr(0, 80);
  CDialog::OnOK();
}

void TDlgBlock::OnEdas() {
  std::string name = EdasListEdit(m_hWnd, Get(IDC_LABEL_EDAS));
  SetDlgItemText(IDC_LABEL_EDAS, Cs(name));
  m_bLabelRed = BlankStrip(name).empty();
}

void TDlgBlock::OnHelp() { EdasHelp(m_nHelp); }

void TDlgBlock::Put(int id, const std::string& text) {
  if (Get(id) != text) SetDlgItemText(id, Cs(text));
}

// The controls every block dialog has, from the top: the connection group,
// then the block's own items, then the buttons at y.
std::vector<AfxDialogItem> BlockDialogItems(std::vector<AfxDialogItem> own, int y) {
  std::vector<AfxDialogItem> items = {GroupBox("", 1900, 7, 7, 236, 30), LText("", IDC_LABEL_EDAS, 15, 20, 160, 8),
                                      PushButton("", IDC_BTN_EDAS, 185, 17, 50, 14)};
  items.insert(items.end(), own.begin(), own.end());
  items.push_back(DefPushButton("", IDOK, 7, y, 70, 14));
  items.push_back(PushButton("", IDCANCEL, 90, y, 70, 14));
  items.push_back(PushButton("", IDC_HELPBTN, 173, y, 70, 14));
  return items;
}

}  // namespace edas
