// The lock block's dialog: the analog inputs, analog outputs and digital
// ports to lock during a measurement.
#include "blockdlg.h"

namespace edas {
namespace {

using namespace afxdlg;

std::vector<AfxDialogItem> LockItems() {
  std::vector<AfxDialogItem> own = {GroupBox("", 1901, 7, 42, 236, 62)};
  for (int i = 0; i < 16; ++i)
    own.push_back(AutoCheckBox("", IDC_LOCK_AI1 + i, 15 + 56 * (i % 4), 54 + 12 * (i / 4), 50, 10));
  own.push_back(GroupBox("", 1902, 7, 108, 116, 28));
  own.push_back(AutoCheckBox("", IDC_LOCK_AO1, 15, 120, 50, 10));
  own.push_back(AutoCheckBox("", IDC_LOCK_AO1 + 1, 65, 120, 50, 10));
  own.push_back(GroupBox("", 1903, 127, 108, 116, 28));
  own.push_back(AutoCheckBox("", IDC_LOCK_DIO0, 135, 120, 50, 10));
  own.push_back(AutoCheckBox("", IDC_LOCK_DIO0 + 1, 185, 120, 50, 10));
  return BlockDialogItems(own, 142);
}
AfxDialogRegistrar g_tplLock(IDD_EDAS_LOCK, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 160, LockItems()});

class TDlgLock : public TDlgBlock {
 public:
  TDlgLock() : TDlgBlock(IDD_EDAS_LOCK, HostMainWindow(), 98, kHelpLock) {}
  TLockParameters m_p{};

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(EdasText(93)));
    SetDlgItemText(1902, Cs(EdasText(94)));
    SetDlgItemText(1903, Cs(EdasText(95)));
    for (int i = 0; i < 16; ++i) {
      SetDlgItemText(IDC_LOCK_AI1 + i, Cs(EdasText(96) + " " + IntText(i + 1)));
      CheckDlgButton(IDC_LOCK_AI1 + i, m_p.aLockAI[i] ? BST_CHECKED : BST_UNCHECKED);
    }
    for (int i = 0; i < 2; ++i) {
      SetDlgItemText(IDC_LOCK_AO1 + i, Cs(EdasText(96) + " " + IntText(i + 1)));
      CheckDlgButton(IDC_LOCK_AO1 + i, m_p.aLockAO[i] ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemText(IDC_LOCK_DIO0 + i, Cs(EdasText(97) + " " + IntText(i)));
      CheckDlgButton(IDC_LOCK_DIO0 + i, m_p.aLockDIO[i] ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  bool Take() override {
    for (int i = 0; i < 16; ++i) m_p.aLockAI[i] = IsDlgButtonChecked(IDC_LOCK_AI1 + i) ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
      m_p.aLockAO[i] = IsDlgButtonChecked(IDC_LOCK_AO1 + i) ? 1 : 0;
      m_p.aLockDIO[i] = IsDlgButtonChecked(IDC_LOCK_DIO0 + i) ? 1 : 0;
    }
    return true;
  }
};

}  // namespace

bool TLockBlock::ShowDialog() {
  TDlgLock dlg;
  return RunRecordDialog(dlg, sgConnectedEdas, Parameters);
}

}  // namespace edas
