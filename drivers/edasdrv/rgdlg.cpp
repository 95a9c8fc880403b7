// The rate generator block's dialog: frequency and mode.
#include "blockdlg.h"
#include <cstdlib>

namespace edas {
namespace {

using namespace afxdlg;

AfxDialogRegistrar g_tplRG(IDD_EDAS_RG, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 115,
    BlockDialogItems({LText("", 1901, 15, 47, 60, 8), EditText(IDC_RG_FREQ, 90, 45, 80, 14, ES_AUTOHSCROLL),
           GroupBox("", 1902, 7, 64, 236, 28),
           AutoRadioButton("", IDC_RG_PULSE, 15, 76, 60, 10, WS_GROUP),
           AutoRadioButton("", IDC_RG_SQUARE, 90, 76, 60, 10)}, 97)});

class TDlgRG : public TDlgBlock {
 public:
  TDlgRG() : TDlgBlock(IDD_EDAS_RG, HostMainWindow(), 109, kHelpRG) {}
  double m_rFrequency = 0;
  SHORT m_nMode = 0;

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(EdasText(110)));
    SetDlgItemText(1902, Cs(EdasText(111)));
    SetDlgItemText(IDC_RG_PULSE, Cs(EdasText(112)));
    SetDlgItemText(IDC_RG_SQUARE, Cs(EdasText(113)));
    Put(IDC_RG_FREQ, FloatText(3, m_rFrequency));
    CheckRadioButton(IDC_RG_PULSE, IDC_RG_SQUARE, m_nMode == 1 ? IDC_RG_SQUARE : IDC_RG_PULSE);
  }
  bool Take() override {
    double f = rStr2Doub(BlankStrip(Get(IDC_RG_FREQ)).empty() ? "0" : Get(IDC_RG_FREQ));
    if (f < 0.0009 || f > 1000000.0) {
      EdasErrorShow(EdasText(35));
      SetDlgItemText(IDC_RG_FREQ, "1");
    } else {
      m_rFrequency = f;
    }
    m_nMode = IsDlgButtonChecked(IDC_RG_SQUARE) ? 1 : 0;
    return true;
  }
  afx_msg void OnFrequencyLeft() {
    std::string t = Get(IDC_RG_FREQ);
    double f = BlankStrip(t).empty() ? 0.0 : std::atof(t.c_str());
    if (f > 1000000.0) Put(IDC_RG_FREQ, "1000000");
    if (f < 0.001) Put(IDC_RG_FREQ, "0.001");
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TDlgRG, TDlgBlock)
ON_EN_KILLFOCUS(IDC_RG_FREQ, OnFrequencyLeft)
END_MESSAGE_MAP()

}  // namespace

bool TRGBlock::ShowDialog() {
  TDlgRG dlg;
  dlg.m_sName = sgConnectedEdas.Get();
  dlg.m_rFrequency = Parameters.rRGFrequenz;
  dlg.m_nMode = Parameters.nRGMode;
  if (dlg.DoModal() != IDOK) return false;
  sgConnectedEdas.Set(dlg.m_sName);
  Parameters.rRGFrequenz = dlg.m_rFrequency;
  Parameters.nRGMode = dlg.m_nMode;
  return true;
}

}  // namespace edas
