// The dialog of the sound output block (resource 101) and the block's
// EditParameters.
#include "sounddlg.h"

namespace sound {

namespace {

// These numbers must match the controls in dialog template 101. They differ from the input
// dialog's numbers even where the control has the same role.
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

// The `false` makes ShowFormat list the devices by their output names.
const TOFormatControls kOutputControls{IDC_OUT_DEVICE,        IDC_OUT_RATE,    IDC_OUT_RATE_SPIN,    IDC_OUT_CHANNELS,
                                       IDC_OUT_CHANNELS_SPIN, IDC_OUT_MINIMUM, IDC_OUT_MINIMUM_SPIN, IDC_OUT_MAXIMUM,
                                       IDC_OUT_MAXIMUM_SPIN,  "%lg",           false,                IDS_OUT_ERROR};

// Works on the block's own format, as the input dialog does, so edits take effect at once and
// EditParameters has to take them back on cancel. Packet size and integer mode have no controls
// here.
class TOAnalogOutDlg : public TOFormatDlg {
 public:
  explicit TOAnalogOutDlg(TOAnalogOutBlock& block)
      : TOFormatDlg(101, block.m_fmt, kOutputControls), m_block(block) {}

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnDevice() { ReadDevice(); }
  afx_msg void OnMaximum() { ReadMaximum(); }
  afx_msg void OnMinimum() { ReadMinimum(); }
  afx_msg void OnChannels() { ReadChannels(); }
  afx_msg void OnRate() { ReadRate(); }
  afx_msg void On8Bit() { m_fmt.SetResolution(8); }
  afx_msg void On16Bit() { m_fmt.SetResolution(16); }
  afx_msg void OnExtendedBuffer() { OpenExtendedBuffer(m_block.m_lSavedExtSize, m_block.m_nSavedExt); }
  afx_msg void OnHelpButton() { Help(3); }
  // All spins of this dialog belong to the shared format, so the result of SpinFormat needs no
  // look. The new value is stored when the edit field reports its change.
  afx_msg void OnVScroll(UINT code, UINT, CScrollBar* bar) {
    if (int dir = SpinDirection(code); dir != 0) SpinFormat(SpinId(bar), dir);
  }
  DECLARE_MESSAGE_MAP()

 private:
  TOAnalogOutBlock& m_block;
};

}  // namespace

// The device is taken when a choice in the list is confirmed.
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
  ShowFormat();
  // Any resolution other than 16 is shown as 8 bits.
  CheckRadioButton(IDC_OUT_8BIT, IDC_OUT_16BIT, m_fmt.nResolution == 16 ? IDC_OUT_16BIT : IDC_OUT_8BIT);
  return TRUE;
}

void TOAnalogOutBlock::EditParameters() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // Refreshes the table from which ShowFormat fills the device list.
  EnumerateDevices();
  // The format is all this dialog changes that a cancel must restore, the extended-buffer settings
  // included.
  const TOSoundFormat fmt = m_fmt;
  TOAnalogOutDlg dlg(*this);
  if (dlg.DoModal() == IDCANCEL) m_fmt = fmt;
}

}  // namespace sound
