// The digital input and output blocks' dialog: port, port-wise or bitwise,
// the output's initial value.
#include "blockdlg.h"
#include <cstdlib>

namespace edas {
namespace {

using namespace afxdlg;

std::vector<AfxDialogItem> DioItems(bool output) {
  std::vector<AfxDialogItem> own = {GroupBox("", 1901, 7, 42, 236, 30),
                                    AutoRadioButton("", IDC_DIO_PORT0, 15, 55, 60, 10, WS_GROUP),
                                    AutoRadioButton("", IDC_DIO_PORT1, 90, 55, 60, 10),
                                    GroupBox("", 1902, 7, 77, 236, 30),
                                    AutoRadioButton("", IDC_DIO_PORTWISE, 15, 90, 100, 10, WS_GROUP),
                                    AutoRadioButton("", IDC_DIO_BITWISE, 120, 90, 100, 10)};
  if (output) {
    own.push_back(LText("", 1903, 15, 117, 60, 8));
    own.push_back(EditText(IDC_DO_INIT, 90, 115, 50, 14, ES_AUTOHSCROLL));
  }
  return BlockDialogItems(own, output ? 140 : 115);
}
AfxDialogRegistrar g_tplDI(IDD_EDAS_DI, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 135, DioItems(false)});
AfxDialogRegistrar g_tplDO(IDD_EDAS_DO, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 160, DioItems(true)});

class TDlgDIO : public TDlgBlock {
 public:
  explicit TDlgDIO(bool output)
      : TDlgBlock(output ? IDD_EDAS_DO : IDD_EDAS_DI, HostMainWindow(), output ? 69 : 67, output ? kHelpDO : kHelpDI),
        m_bOutput(output) {}
  SHORT m_nPort = 0;
  bool m_bBitwise = false;
  SHORT m_nInit = 0;

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(EdasText(64)));
    SetDlgItemText(IDC_DIO_PORT0, Cs(EdasText(65)));
    SetDlgItemText(IDC_DIO_PORT1, Cs(EdasText(66)));
    SetDlgItemText(1902, Cs(EdasText(61)));
    SetDlgItemText(IDC_DIO_PORTWISE, Cs(EdasText(62)));
    SetDlgItemText(IDC_DIO_BITWISE, Cs(EdasText(63)));
    CheckRadioButton(IDC_DIO_PORT0, IDC_DIO_PORT1, m_nPort == 1 ? IDC_DIO_PORT1 : IDC_DIO_PORT0);
    CheckRadioButton(IDC_DIO_PORTWISE, IDC_DIO_BITWISE, m_bBitwise ? IDC_DIO_BITWISE : IDC_DIO_PORTWISE);
    if (m_bOutput) {
      SetDlgItemText(1903, Cs(EdasText(68)));
      Put(IDC_DO_INIT, IntText(m_nInit));
    }
  }
  bool Take() override {
    LONG init = 0;
    if (m_bOutput) {
      OnInitLeft();
      if (!nStr2Int(Get(IDC_DO_INIT), &init)) return false;
    }
    m_nPort = IsDlgButtonChecked(IDC_DIO_PORT1) ? 1 : 0;
    m_bBitwise = IsDlgButtonChecked(IDC_DIO_BITWISE) != 0;
    m_nInit = static_cast<SHORT>(init);
    return true;
  }
  // Leaving the initial value: blank counts as 0, the value stays a byte.
  afx_msg void OnInitLeft() {
    std::string t = Get(IDC_DO_INIT);
    if (BlankStrip(t).empty()) t = "0";
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (end != t.c_str() && *end == '\0') {
      if (v >= 256) t = "255";
      if (v < 0) t = "0";
    }
    Put(IDC_DO_INIT, t);
  }
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bOutput;
};

BEGIN_MESSAGE_MAP(TDlgDIO, TDlgBlock)
ON_EN_KILLFOCUS(IDC_DO_INIT, OnInitLeft)
END_MESSAGE_MAP()

}  // namespace

bool TDIBlock::ShowDialog() {
  TDlgDIO dlg(false);
  dlg.m_sName = sgConnectedEdas.Get();
  dlg.m_nPort = DIParameters.nPortNummer;
  dlg.m_bBitwise = DIParameters.fBitWeise != 0;
  if (dlg.DoModal() != IDOK) return false;
  sgConnectedEdas.Set(dlg.m_sName);
  DIParameters.nPortNummer = dlg.m_nPort;
  DIParameters.fBitWeise = dlg.m_bBitwise ? 1 : 0;
  return true;
}

bool TDOBlock::ShowDialog() {
  TDlgDIO dlg(true);
  dlg.m_sName = sgConnectedEdas.Get();
  dlg.m_nPort = DOParameters.nPortNummer;
  dlg.m_bBitwise = DOParameters.fBitWeise != 0;
  dlg.m_nInit = DOParameters.nInitWert;
  if (dlg.DoModal() != IDOK) return false;
  sgConnectedEdas.Set(dlg.m_sName);
  DOParameters.nPortNummer = dlg.m_nPort;
  DOParameters.fBitWeise = dlg.m_bBitwise ? 1 : 0;
  DOParameters.nInitWert = dlg.m_nInit;
  return true;
}

}  // namespace edas
