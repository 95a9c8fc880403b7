// The analog output block's dialog: which of the unit's two outputs.
#include "blockdlg.h"

namespace edas {
namespace {

using namespace afxdlg;

// The captions stay empty here because Show fills them from the text table. WS_GROUP on the first
// radio button opens the group that the second one joins, and the button row at 80 clears the
// group box, which ends at 42 + 30 = 72.
AfxDialogRegistrar g_tplAO(IDD_EDAS_AO, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 100,
    BlockDialogItems({GroupBox("", 1901, 7, 42, 236, 30),
           AutoRadioButton("", IDC_AO_CHANNEL0, 15, 55, 60, 10, WS_GROUP),
           AutoRadioButton("", IDC_AO_CHANNEL1, 90, 55, 60, 10)}, 80)});

class TDlgAO : public TDlgBlock {
 public:
  TDlgAO() : TDlgBlock(IDD_EDAS_AO, HostMainWindow(), 56, kHelpAO) {}
  SHORT m_nChannel = 0;

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(EdasText(53)));
    SetDlgItemText(IDC_AO_CHANNEL0, Cs(EdasText(54)));
    SetDlgItemText(IDC_AO_CHANNEL1, Cs(EdasText(55)));
    // A stored channel other than 1 shows as the first output, so one button is checked even for
    // an odd record.
    CheckRadioButton(IDC_AO_CHANNEL0, IDC_AO_CHANNEL1, m_nChannel == 1 ? IDC_AO_CHANNEL1 : IDC_AO_CHANNEL0);
  }
  bool Take() override {
    m_nChannel = IsDlgButtonChecked(IDC_AO_CHANNEL1) ? 1 : 0;
    return true;
  }
};

}  // namespace

bool TAOBlock::ShowDialog() {
  TDlgAO dlg;
  dlg.m_sName = sgConnectedEdas.Get();
  dlg.m_nChannel = Parameters.nAktiverKanal;
  // Cancel returns before the block is touched. After OK both names are emptied and both ranges
  // set to 4, whatever a loaded record held.
  if (dlg.DoModal() != IDOK) return false;
  sgConnectedEdas.Set(dlg.m_sName);
  Parameters.aAOName[0].Set("");
  Parameters.aAOName[1].Set("");
  Parameters.aAORange[0] = Parameters.aAORange[1] = 4;
  Parameters.nAktiverKanal = dlg.m_nChannel;
  return true;
}

}  // namespace edas
