// The dialog of the sound input block (resource 102) and the block's
// EditParameters.
#include "sounddlg.h"

namespace sound {

namespace {

// These numbers must match the controls in dialog template 102.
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

// A maximum stepped by its spin is shown with two blanks after it.
const TOFormatControls kInputControls{IDC_IN_DEVICE,        IDC_IN_RATE,    IDC_IN_RATE_SPIN,    IDC_IN_CHANNELS,
                                      IDC_IN_CHANNELS_SPIN, IDC_IN_MINIMUM, IDC_IN_MINIMUM_SPIN, IDC_IN_MAXIMUM,
                                      IDC_IN_MAXIMUM_SPIN,  "%lg  ",        true,                IDS_IN_ERROR};

// Edits the block directly: each handler writes its field into the block's members as soon as the
// control changes. Cancelling is therefore undone by EditParameters, which keeps copies, and not
// by the dialog.
class TOAnalogInDlg : public TOFormatDlg {
 public:
  explicit TOAnalogInDlg(TOAnalogInBlock& block) : TOFormatDlg(102, block.m_fmt, kInputControls), m_block(block) {}

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnDevice() { ReadDevice(); }
  afx_msg void OnMaximum() { ReadMaximum(); }
  afx_msg void OnMinimum() { ReadMinimum(); }
  afx_msg void OnChannels() { ReadChannels(); }
  afx_msg void OnRate() { ReadRate(); }
  // An empty or non-numeric field stores 0, a size InitRun refuses.
  afx_msg void OnPacketSize() { m_block.m_lPacketSize = FieldLong(IDC_IN_PACKET); }
  afx_msg void On16Bit() { SetResolution(16); }
  afx_msg void On8Bit() { SetResolution(8); }
  // Checked: float values; unchecked: the raw integers.
  afx_msg void OnFloat() { m_block.m_nIntegerMode = IsDlgButtonChecked(IDC_IN_FLOAT) == BST_CHECKED ? 0 : 1; }
  afx_msg void OnExtendedBuffer() { OpenExtendedBuffer(m_block.m_lSavedExtSize, m_block.m_nSavedExt); }
  afx_msg void OnHelpButton() { Help(2); }
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

 private:
  // The integer mode is taken again from the check box after each change of resolution, so that
  // the two stay in step.
  void SetResolution(SHORT bits) {
    m_fmt.SetResolution(bits);
    OnFloat();
  }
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
  // The base call comes first; the controls are filled after it.
  CDialog::OnInitDialog();
  ShowFormat();
  ShowLong(IDC_IN_PACKET, "%ld", static_cast<unsigned long>(m_block.m_lPacketSize));
  CheckRadioButton(IDC_IN_8BIT, IDC_IN_16BIT, m_fmt.nResolution == 16 ? IDC_IN_16BIT : IDC_IN_8BIT);
  CheckDlgButton(IDC_IN_FLOAT, m_block.m_nIntegerMode == 0 ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

// A spin only writes the stepped number into its edit field. The field's change notification then
// runs the matching Read handler or OnPacketSize, which stores the value.
void TOAnalogInDlg::OnVScroll(UINT code, UINT, CScrollBar* bar) {
  int dir = SpinDirection(code);
  // The shared spins get the first try; only a spin that SpinFormat does not know goes on to the
  // packet size.
  if (dir == 0 || SpinFormat(SpinId(bar), dir)) return;
  if (SpinId(bar) == IDC_IN_PACKET_SPIN) {
    ShowLong(IDC_IN_PACKET, "%.0lu", static_cast<unsigned long>(StepPower(m_block.m_lPacketSize, dir)));
  }
}

void TOAnalogInBlock::EditParameters() {
  // Makes MFC look for the dialog template in this module's resources instead of the host
  // program's.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The table must be current before the dialog opens, because ShowFormat fills the device list
  // from it.
  EnumerateDevices();
  // The copy includes the extended-buffer settings, so cancelling here also drops changes that
  // were confirmed in the extended-buffer dialog.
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
