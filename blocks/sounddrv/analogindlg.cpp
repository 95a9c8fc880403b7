// The dialog of the sound input block (resource 102) and the block's
// EditParameters.
#include <cstdint>

#include "sounddlg.h"

namespace sound {

namespace {

enum : int {
  IDC_IN_DEVICE = 1004,
  IDC_IN_RATE = 1005,
  IDC_IN_RATE_SPIN = 1007,
  IDC_IN_CHANNELS = 1008,
  IDC_IN_CHANNELS_SPIN = 1011,
  IDC_IN_MAXIMUM = 1012,
  IDC_IN_HELP = 1014,
  IDC_IN_8BIT = 1015,
  IDC_IN_16BIT = 1017,
  IDC_IN_MINIMUM = 1019,
  IDC_IN_MINIMUM_SPIN = 1021,
  IDC_IN_MAXIMUM_SPIN = 1022,
  IDC_IN_FLOAT = 1026,
  IDC_IN_PACKET = 1061,
  IDC_IN_EXTENDED = 1172,
  IDC_IN_PACKET_SPIN = 1195,
};

class TOAnalogInDlg : public TOSoundDlg {
 public:
  explicit TOAnalogInDlg(TOAnalogInBlock& block) : TOSoundDlg(102), m_block(block) {}

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnDevice();
  afx_msg void OnMaximum();
  afx_msg void OnMinimum();
  afx_msg void OnChannels();
  afx_msg void OnRate();
  afx_msg void OnPacketSize();
  afx_msg void On16Bit();
  afx_msg void On8Bit();
  afx_msg void OnFloat();
  afx_msg void OnExtendedBuffer();
  afx_msg void OnHelpButton();
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

 private:
  TOAnalogInBlock& m_block;
};

}  // namespace

BEGIN_MESSAGE_MAP(TOAnalogInDlg, CDialog)
ON_CBN_SELCHANGE(IDC_IN_DEVICE, OnDevice)
ON_EN_CHANGE(IDC_IN_MAXIMUM, OnMaximum)
ON_EN_CHANGE(IDC_IN_MINIMUM, OnMinimum)
ON_EN_CHANGE(IDC_IN_CHANNELS, OnChannels)
ON_EN_CHANGE(IDC_IN_RATE, OnRate)
ON_EN_CHANGE(IDC_IN_PACKET, OnPacketSize)
ON_BN_CLICKED(IDC_IN_16BIT, On16Bit)
ON_BN_CLICKED(IDC_IN_8BIT, On8Bit)
ON_BN_CLICKED(IDC_IN_FLOAT, OnFloat)
ON_BN_CLICKED(IDC_IN_EXTENDED, OnExtendedBuffer)
ON_BN_CLICKED(IDC_IN_HELP, OnHelpButton)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

BOOL TOAnalogInDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TOSoundFormat& f = m_block.m_fmt;
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_IN_DEVICE));
  for (const TOSoundDevice& d : Devices()) list->AddString(d.sInputName.c_str());
  list->SetCurSel(f.nDevice);
  // Minimum before maximum: each field's change notice recomputes the range.
  ShowLong(IDC_IN_RATE, "%lu", static_cast<unsigned long>(f.lRate));
  ShowLong(IDC_IN_CHANNELS, "%lu", static_cast<unsigned long>(f.lChannels));
  ShowDouble(IDC_IN_MINIMUM, "%lg", f.dMinimum);
  ShowDouble(IDC_IN_MAXIMUM, "%lg", f.dMaximum);
  ShowLong(IDC_IN_PACKET, "%ld", static_cast<unsigned long>(m_block.m_lPacketSize));
  CheckRadioButton(IDC_IN_8BIT, IDC_IN_16BIT, f.nResolution == 16 ? IDC_IN_16BIT : IDC_IN_8BIT);
  CheckDlgButton(IDC_IN_FLOAT, m_block.m_nIntegerMode == 0 ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void TOAnalogInDlg::OnDevice() {
  int sel = static_cast<CComboBox*>(GetDlgItem(IDC_IN_DEVICE))->GetCurSel();
  if (sel >= 0) m_block.m_fmt.nDevice = static_cast<WORD>(sel);
}

void TOAnalogInDlg::OnMaximum() {
  TOSoundFormat& f = m_block.m_fmt;
  f.dMaximum = FieldDouble(IDC_IN_MAXIMUM);
  f.dRange = f.dMaximum - f.dMinimum;
}

void TOAnalogInDlg::OnMinimum() {
  TOSoundFormat& f = m_block.m_fmt;
  f.dMinimum = FieldDouble(IDC_IN_MINIMUM);
  f.dRange = f.dMaximum - f.dMinimum;
}

void TOAnalogInDlg::OnChannels() { m_block.m_fmt.SetChannels(FieldLong(IDC_IN_CHANNELS)); }
void TOAnalogInDlg::OnRate() { m_block.m_fmt.lRate = FieldLong(IDC_IN_RATE); }
void TOAnalogInDlg::OnPacketSize() { m_block.m_lPacketSize = FieldLong(IDC_IN_PACKET); }

void TOAnalogInDlg::On16Bit() {
  m_block.m_fmt.SetResolution(16);
  m_block.m_nIntegerMode = IsDlgButtonChecked(IDC_IN_FLOAT) == BST_CHECKED ? 0 : 1;
}

void TOAnalogInDlg::On8Bit() {
  m_block.m_fmt.SetResolution(8);
  m_block.m_nIntegerMode = IsDlgButtonChecked(IDC_IN_FLOAT) == BST_CHECKED ? 0 : 1;
}

void TOAnalogInDlg::OnFloat() { m_block.m_nIntegerMode = IsDlgButtonChecked(IDC_IN_FLOAT) == BST_CHECKED ? 0 : 1; }

void TOAnalogInDlg::OnExtendedBuffer() {
  TOExtendedBufferDlg dlg(m_block.m_fmt.lExtBufferSize, m_block.m_fmt.nExtBuffer, m_block.m_lSavedExtSize,
                          m_block.m_nSavedExt);
  dlg.DoModal();
}

void TOAnalogInDlg::OnHelpButton() { Help(2); }

void TOAnalogInDlg::OnVScroll(UINT code, UINT, CScrollBar* bar) {
  int dir = SpinDirection(code);
  if (dir == 0) return;
  TOSoundFormat& f = m_block.m_fmt;
  switch (SpinId(bar)) {
    case IDC_IN_RATE_SPIN:
      ShowLong(IDC_IN_RATE, "%.0lu", static_cast<unsigned long>(StepRate(f.lRate, dir)));
      break;
    case IDC_IN_CHANNELS_SPIN:
      ShowLong(IDC_IN_CHANNELS, "%lu", static_cast<unsigned long>(StepChannels(f.lChannels, dir)));
      break;
    case IDC_IN_MINIMUM_SPIN:
      ShowDouble(IDC_IN_MINIMUM, "%lg", StepLevel(f.dMinimum, dir));
      break;
    case IDC_IN_MAXIMUM_SPIN:
      ShowDouble(IDC_IN_MAXIMUM, "%lg  ", StepLevel(f.dMaximum, dir));
      break;
    case IDC_IN_PACKET_SPIN:
      ShowLong(IDC_IN_PACKET, "%.0lu", static_cast<unsigned long>(StepPower(m_block.m_lPacketSize, dir)));
      break;
    default:
      break;
  }
}

void TOAnalogInDlg::OnOK() {
  if (RangeOk(m_block.m_fmt.dMinimum, m_block.m_fmt.dMaximum, IDS_IN_ERROR, IDC_IN_MINIMUM)) CDialog::OnOK();
}

void TOAnalogInBlock::EditParameters() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  EnumerateDevices();
  const TOSoundFormat fmt = m_fmt;
  const LONG packetSize = m_lPacketSize;
  const LONG buffers = m_lBuffers;
  const SHORT integerMode = m_nIntegerMode;
  TOAnalogInDlg dlg(*this);
  if (dlg.DoModal() == IDCANCEL) {
    m_fmt = fmt;
    m_lPacketSize = packetSize;
    m_lBuffers = buffers;
    m_nIntegerMode = integerMode;
  }
}

}  // namespace sound
