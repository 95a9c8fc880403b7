// The replicator's dialog (resource 107): what happens to incoming packets
// and how often the held packet is repeated.
#include <algorithm>
#include <cstring>

#include "replicator.h"
#include "flowdlg.h"

namespace flow {

namespace {

enum { IDC_ENDLESS = 1006, IDC_NTIMES = 1097, IDC_N = 1098, IDC_N_SPIN = 1102, IDC_CURRENT = 1118,
       IDC_HOLD = 1120, IDC_DELETE = 1121, IDC_HELP_REPLICATE = 1140 };

AfxDialogRegistrar dlg107(107, AfxDialogTemplate{
    "Duplizierer", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 240, 130,
    {afxdlg::GroupBox(" Wiederholen ", -1, 7, 7, 150, 60),
     afxdlg::AutoRadioButton("&Endlos", IDC_ENDLESS, 12, 18, 60, 10, WS_GROUP | WS_TABSTOP),
     afxdlg::AutoRadioButton("&n mal:", IDC_NTIMES, 12, 32, 60, 10),
     afxdlg::AutoRadioButton("&Aktuelles Paket endlos wiederholen", IDC_CURRENT, 12, 46, 140, 10),
     afxdlg::EditText(IDC_N, 75, 31, 40, 12, ES_AUTOHSCROLL | WS_GROUP),
     afxdlg::UpDown(IDC_N_SPIN, 115, 31, 10, 12, 0),
     afxdlg::GroupBox(" Ankommende Pakete ", -1, 7, 72, 150, 40),
     afxdlg::AutoRadioButton("werden auf&gehalten", IDC_HOLD, 12, 83, 100, 10, WS_GROUP | WS_TABSTOP),
     afxdlg::AutoRadioButton("werden ge&l\xf6scht", IDC_DELETE, 12, 96, 100, 10),
     afxdlg::DefPushButton("OK", IDOK, 180, 7, 50, 14, WS_GROUP),
     afxdlg::PushButton("Abbrechen", IDCANCEL, 180, 25, 50, 14),
     afxdlg::PushButton("Hilfe", IDC_HELP_REPLICATE, 180, 43, 50, 14)}});

class TOReplicateDlg : public TOFlowDlg {
 public:
  explicit TOReplicateDlg(TOReplicateParams& p) : TOFlowDlg(107), m_p(p) {}

 protected:
  BOOL OnInitDialog() override {
    TOFlowDlg::OnInitDialog();
    CheckRadioButton(IDC_HOLD, IDC_DELETE, m_p.incoming == 1 ? IDC_HOLD : IDC_DELETE);
    const int repeat[] = {IDC_ENDLESS, IDC_NTIMES, IDC_CURRENT};
    for (int id : repeat) CheckDlgButton(id, id == repeat[m_p.repeat] ? BST_CHECKED : BST_UNCHECKED);
    if (auto* e = static_cast<CEdit*>(GetDlgItem(IDC_N))) e->LimitText(20);
    ShowLong(IDC_N, std::max<LONG>(m_p.n, 0));
    EnableN();
    return TRUE;
  }
  void Spin(UINT id, bool up) override {
    if (id != IDC_N_SPIN) return;
    m_p.n = std::max<LONG>(m_p.n + (up ? 1 : -1), 1);
    ShowLong(IDC_N, m_p.n);
  }
  afx_msg void OnEndless() { m_p.repeat = kEndless; EnableN(); }
  afx_msg void OnNTimes() { m_p.repeat = kNTimes; EnableN(); }
  afx_msg void OnCurrent() { m_p.repeat = kCurrent; EnableN(); }
  afx_msg void OnHold() { m_p.incoming = 1; }
  afx_msg void OnDelete() { m_p.incoming = 0; }
  // A negative count puts the previous one back.
  afx_msg void OnNChange() {
    if (m_bFilling) return;
    LONG v = FieldLong(IDC_N);
    if (v >= 0) {
      m_p.n = v;
    } else {
      ShowLong(IDC_N, std::max<LONG>(m_p.n, 0));
    }
  }
  DECLARE_MESSAGE_MAP()

 private:
  void EnableN() {
    Enable(IDC_N, m_p.repeat == kNTimes);
    Enable(IDC_N_SPIN, m_p.repeat == kNTimes);
  }
  TOReplicateParams& m_p;
};

BEGIN_MESSAGE_MAP(TOReplicateDlg, TOFlowDlg)
ON_BN_CLICKED(IDC_ENDLESS, OnEndless)
ON_BN_CLICKED(IDC_NTIMES, OnNTimes)
ON_BN_CLICKED(IDC_CURRENT, OnCurrent)
ON_BN_CLICKED(IDC_HOLD, OnHold)
ON_BN_CLICKED(IDC_DELETE, OnDelete)
ON_EN_CHANGE(IDC_N, OnNChange)
ON_BN_CLICKED(IDC_HELP_REPLICATE, OnHelp)
END_MESSAGE_MAP()

}  // namespace

bool RunReplicateDialog(TOReplicateParams& p) {
  TOReplicateDlg dialog(p);
  return dialog.DoModal() == IDOK;
}

}  // namespace flow
