// The dialog of the sound output block (resource 101) and the block's
// EditParameters.
#include <cstdint>

#include "sounddlg.h"

namespace sound {

namespace {

enum : int {
  IDC_OUT_8BIT = 1001,
  IDC_OUT_16BIT = 1002,
  IDC_OUT_DEVICE = 1005,
  IDC_OUT_MINIMUM = 1010,
  IDC_OUT_CHANNELS = 1019,
  IDC_OUT_EXTENDED = 1023,
  IDC_OUT_MAXIMUM = 1043,
  IDC_OUT_RATE = 1182,
  IDC_OUT_HELP = 1187,
  IDC_OUT_RATE_SPIN = 1195,
  IDC_OUT_CHANNELS_SPIN = 1196,
  IDC_OUT_MINIMUM_SPIN = 1198,
  IDC_OUT_MAXIMUM_SPIN = 1199,
};

class TOAnalogOutDlg : public TOSoundDlg {
 public:
  explicit TOAnalogOutDlg(TOAnalogOutBlock& block) : TOSoundDlg(101), m_block(block) {}

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnDevice();
  afx_msg void OnMaximum();
  afx_msg void OnMinimum();
  afx_msg void OnChannels();
  afx_msg void OnRate();
  afx_msg void On8Bit();
  afx_msg void On16Bit();
  afx_msg void OnExtendedBuffer();
  afx_msg void OnHelpButton();
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

 private:
  TOAnalogOutBlock& m_block;
};

}  // namespace

BEGIN_MESSAGE_MAP(TOAnalogOutDlg, CDialog)
ON_CBN_SELENDOK(IDC_OUT_DEVICE, OnDevice)
ON_EN_CHANGE(IDC_OUT_MAXIMUM, OnMaximum)
ON_EN_CHANGE(IDC_OUT_MINIMUM, OnMinimum)
ON_EN_CHANGE(IDC_OUT_CHANNELS, OnChannels)
ON_EN_CHANGE(IDC_OUT_RATE, OnRate)
ON_BN_CLICKED(IDC_OUT_8BIT, On8Bit)
ON_BN_CLICKED(IDC_OUT_16BIT, On16Bit)
ON_BN_CLICKED(IDC_OUT_EXTENDED, OnExtendedBuffer)
ON_BN_CLICKED(IDC_OUT_HELP, OnHelpButton)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

BOOL TOAnalogOutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TOSoundFormat& f = m_block.m_fmt;
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_OUT_DEVICE));
  for (const TOSoundDevice& d : Devices()) list->AddString(d.sOutputName.c_str());
  list->SetCurSel(f.nDevice);
  ShowLong(IDC_OUT_RATE, "%lu", static_cast<unsigned long>(f.lRate));
  ShowLong(IDC_OUT_CHANNELS, "%lu", static_cast<unsigned long>(f.lChannels));
  ShowDouble(IDC_OUT_MINIMUM, "%lg", f.dMinimum);
  ShowDouble(IDC_OUT_MAXIMUM, "%lg", f.dMaximum);
  CheckRadioButton(IDC_OUT_8BIT, IDC_OUT_16BIT, f.nResolution == 16 ? IDC_OUT_16BIT : IDC_OUT_8BIT);
  return TRUE;
}

void TOAnalogOutDlg::OnDevice() {
  int sel = static_cast<CComboBox*>(GetDlgItem(IDC_OUT_DEVICE))->GetCurSel();
  if (sel >= 0) m_block.m_fmt.nDevice = static_cast<WORD>(sel);
}

void TOAnalogOutDlg::OnMaximum() {
  TOSoundFormat& f = m_block.m_fmt;
  f.dMaximum = FieldDouble(IDC_OUT_MAXIMUM);
  f.dRange = f.dMaximum - f.dMinimum;
}

void TOAnalogOutDlg::OnMinimum() {
  TOSoundFormat& f = m_block.m_fmt;
  f.dMinimum = FieldDouble(IDC_OUT_MINIMUM);
  f.dRange = f.dMaximum - f.dMinimum;
}

void TOAnalogOutDlg::OnChannels() { m_block.m_fmt.SetChannels(FieldLong(IDC_OUT_CHANNELS)); }
void TOAnalogOutDlg::OnRate() { m_block.m_fmt.lRate = FieldLong(IDC_OUT_RATE); }
void TOAnalogOutDlg::On8Bit() { m_block.m_fmt.SetResolution(8); }
void TOAnalogOutDlg::On16Bit() { m_block.m_fmt.SetResolution(16); }

void TOAnalogOutDlg::OnExtendedBuffer() {
  TOExtendedBufferDlg dlg(m_block.m_fmt.lExtBufferSize, m_block.m_fmt.nExtBuffer, m_block.m_lSavedExtSize,
                          m_block.m_nSavedExt);
  dlg.DoModal();
}

void TOAnalogOutDlg::OnHelpButton() { Help(3); }

void TOAnalogOutDlg::OnVScroll(UINT code, UINT, CScrollBar* bar) {
  int dir = SpinDirection(code);
  if (dir == 0) return;
  TOSoundFormat& f = m_block.m_fmt;
  switch (SpinId(bar)) {
    case IDC_OUT_RATE_SPIN:
      ShowLong(IDC_OUT_RATE, "%.0lu", static_cast<unsigned long>(StepRate(f.lRate, dir)));
      break;
    case IDC_OUT_CHANNELS_SPIN:
      ShowLong(IDC_OUT_CHANNELS, "%lu", static_cast<unsigned long>(StepChannels(f.lChannels, dir)));
      break;
    case IDC_OUT_MINIMUM_SPIN:
      ShowDouble(IDC_OUT_MINIMUM, "%lg", StepLevel(f.dMinimum, dir));
      break;
    case IDC_OUT_MAXIMUM_SPIN:
      ShowDouble(IDC_OUT_MAXIMUM, "%lg", StepLevel(f.dMaximum, dir));
      break;
    default:
      break;
  }
}

void TOAnalogOutDlg::OnOK() {
  if (RangeOk(m_block.m_fmt.dMinimum, m_block.m_fmt.dMaximum, IDS_OUT_ERROR, IDC_OUT_MINIMUM)) CDialog::OnOK();
}

void TOAnalogOutBlock::EditParameters() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  EnumerateDevices();
  const TOSoundFormat fmt = m_fmt;
  TOAnalogOutDlg dlg(*this);
  if (dlg.DoModal() == IDCANCEL) m_fmt = fmt;
}

}  // namespace sound
