// The channel distributor's dialog (resource 112): the list of channels
// and whether it is fixed or comes at the control input.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "distributor.h"
#include "flowblocks.h"
#include "flowdlg.h"

namespace flow {

namespace {

enum { IDC_FIXED = 1400, IDC_CONTROL = 1401, IDC_LIST = 1402, IDC_HELP_EXTRACT = 1403 };

AfxDialogRegistrar dlg112(112, AfxDialogTemplate{
    "Kanalverteiler", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 240, 90,
    {afxdlg::GroupBox(" Auszukoppelnde Kan\xe4le ", -1, 7, 7, 160, 70),
     afxdlg::AutoRadioButton("Kan\xe4le &fest vorgeben", IDC_FIXED, 12, 20, 100, 10, WS_GROUP | WS_TABSTOP),
     afxdlg::AutoRadioButton("Kan\xe4le \xfc" "ber &Steuereingang", IDC_CONTROL, 12, 33, 120, 10),
     afxdlg::LText("&Kanalnummern:", -1, 12, 50, 50, 8),
     afxdlg::EditText(IDC_LIST, 65, 49, 95, 12, ES_AUTOHSCROLL | WS_GROUP),
     afxdlg::DefPushButton("OK", IDOK, 180, 7, 50, 14, WS_GROUP),
     afxdlg::PushButton("Abbrechen", IDCANCEL, 180, 25, 50, 14),
     afxdlg::PushButton("Hilfe", IDC_HELP_EXTRACT, 180, 43, 50, 14)}});

class TOChannelExtractDlg : public TOFlowDlg {
 public:
  TOChannelExtractDlg(std::vector<DWORD>& list, DWORD& fixed) : TOFlowDlg(112), m_list(list), m_fixed(fixed) {}

 protected:
  BOOL OnInitDialog() override {
    TOFlowDlg::OnInitDialog();
    CheckRadioButton(IDC_FIXED, IDC_CONTROL, m_fixed ? IDC_FIXED : IDC_CONTROL);
    ShowText(IDC_LIST, ListText(m_list));
    Enable(IDC_LIST, m_fixed != 0);
    return TRUE;
  }
  void OnOK() override {
    m_fixed = Checked(IDC_FIXED) ? 1 : 0;
    CString text;
    GetDlgItemText(IDC_LIST, text);
    std::vector<DWORD> list;
    size_t at = 0;
    std::string examined;
    if (!ParseListText(static_cast<const char*>(text), &list, &at, &examined)) {
      const size_t from = at >= 5 ? at - 5 : 0;
      std::string excerpt = examined.substr(from, at - from) + ">>" + examined.substr(at, 1) + "<<";
      const size_t shown = at - from + 1;
      if (shown < 10 && at + 1 < examined.size()) excerpt += examined.substr(at + 1, 10 - shown);
      MessageBox((StringText(98) + " " + std::to_string(at + 1) + ": \n..." + excerpt).c_str(), StringText(97).c_str(),
                 MB_OK);
      return;
    }
    m_list = list;
    TOFlowDlg::OnOK();
  }
  afx_msg void OnMode() { Enable(IDC_LIST, Checked(IDC_FIXED)); }
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<DWORD>& m_list;
  DWORD& m_fixed;
};

BEGIN_MESSAGE_MAP(TOChannelExtractDlg, TOFlowDlg)
ON_BN_CLICKED(IDC_FIXED, OnMode)
ON_BN_CLICKED(IDC_CONTROL, OnMode)
ON_BN_CLICKED(IDC_HELP_EXTRACT, OnHelp)
END_MESSAGE_MAP()

}  // namespace

bool RunDistributorDialog(std::vector<DWORD>& list, DWORD& fixed) {
  TOChannelExtractDlg dialog(list, fixed);
  return dialog.DoModal() == IDOK;
}

}  // namespace flow
