// The dialogs of the sound blocks and the blocks' EditParameters.
#include "sounddlg.h"

#include <blockfw/spin.h>

#include <cstdlib>

namespace sound {

namespace {

enum : int {
  // Input dialog (102)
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
  // Output dialog (101)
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
  // Extended-buffer dialog (103)
  IDC_EXT_LABEL = 1175,
  IDC_EXT_SIZE = 1176,
  IDC_EXT_ACTIVE = 1177,
  IDC_EXT_SPIN = 1195,
};

constexpr LONG kHelpMissing = -10;
constexpr const char* kHelpBase = "sounddrv";

// A spin arrow: +1 up (line-up), -1 down (line-down), 0 any other code.
int Direction(UINT code) { return code == SB_LINEUP ? 1 : code == SB_LINEDOWN ? -1 : 0; }

int SpinId(CScrollBar* bar) { return bar != nullptr ? bar->GetDlgCtrlID() : 0; }

// The channel spin stays within 1..2.
LONG StepChannels(LONG channels, int direction) {
  LONG c = channels + direction;
  if (c <= 0) c = 1;
  if (c > 2) c = 2;
  return c;
}

LONG StepRate(LONG rate, int direction) {
  LONG r = direction > 0 ? lSpinRateUp(rate) : lSpinRateDown(rate);
  return r == 0 ? 1 : r;
}

double StepLevel(double value, int direction) {
  auto v = static_cast<int32_t>(value);
  return direction > 0 ? nSpinLevelUp(v) : nSpinLevelDown(v);
}

LONG StepPower(LONG value, int direction) {
  LONG v = direction > 0 ? lSpinPowerUp(value, 2) : lSpinPowerDown(value, 2);
  return v <= 0 ? 1 : v;
}

}  // namespace

// ---------------------------------------------------------------------------

LONG TOSoundDlg::FieldLong(int id) const {
  char text[21] = "";
  GetDlgItemText(id, text, sizeof text);
  return static_cast<LONG>(std::strtol(text, nullptr, 10));
}

double TOSoundDlg::FieldDouble(int id) const {
  char text[21] = "";
  GetDlgItemText(id, text, sizeof text);
  return _strtod_l(text, nullptr, _get_c_numeric_locale());
}

void TOSoundDlg::ShowLong(int id, const char* format, unsigned long value) {
  char text[64];
  _snprintf_l(text, sizeof text, format, _get_c_numeric_locale(), value);
  SetDlgItemText(id, text);
}

void TOSoundDlg::ShowDouble(int id, const char* format, double value) {
  char text[64];
  _snprintf_l(text, sizeof text, format, _get_c_numeric_locale(), value);
  SetDlgItemText(id, text);
}

void TOSoundDlg::Enable(int id, bool on) {
  if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}

void TOSoundDlg::Help(LONG context) {
  if (HelpShow(GetSafeHwnd(), context, kHelpBase) == kHelpMissing) WinHelp(static_cast<DWORD_PTR>(context), 1);
}

bool TOSoundDlg::RangeOk(double minimum, double maximum, UINT captionId, int minimumField) {
  if (minimum < maximum) return true;
  std::string text = LoadText(IDS_WRONG_RANGE) + "\n\n" +
                     LoadText(minimum > maximum ? IDS_MAX_BELOW_MIN : IDS_RANGE_NOT_POSITIVE);
  MessageBox(text.c_str(), LoadText(captionId).c_str(), MB_ICONERROR);
  GotoDlgCtrl(GetDlgItem(minimumField));
  return false;
}

// ---------------------------------------------------------------------------
// Input dialog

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
  for (const TOSoundDevice& d : SoundApp().Devices()) list->AddString(d.sInputName.c_str());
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
  int dir = Direction(code);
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

LONG TOAnalogInBlock::EditParameters() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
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
  return 0;
}

// ---------------------------------------------------------------------------
// Output dialog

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
  for (const TOSoundDevice& d : SoundApp().Devices()) list->AddString(d.sOutputName.c_str());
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
  int dir = Direction(code);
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

LONG TOAnalogOutBlock::EditParameters() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const TOSoundFormat fmt = m_fmt;
  TOAnalogOutDlg dlg(*this);
  if (dlg.DoModal() == IDCANCEL) m_fmt = fmt;
  return 0;
}

// ---------------------------------------------------------------------------
// Extended-buffer dialog

BEGIN_MESSAGE_MAP(TOExtendedBufferDlg, CDialog)
ON_BN_CLICKED(IDC_EXT_ACTIVE, OnActive)
ON_EN_CHANGE(IDC_EXT_SIZE, OnSize)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

BOOL TOExtendedBufferDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_savedFlag = m_flag;
  m_savedSize = m_size;
  CheckDlgButton(IDC_EXT_ACTIVE, m_flag != 0 ? BST_CHECKED : BST_UNCHECKED);
  ShowDouble(IDC_EXT_SIZE, "%.0f", static_cast<double>(m_size));
  EnableSize();
  return TRUE;
}

void TOExtendedBufferDlg::EnableSize() {
  bool on = m_flag != 0;
  Enable(IDC_EXT_SIZE, on);
  Enable(IDC_EXT_LABEL, on);
  Enable(IDC_EXT_SPIN, on);
}

void TOExtendedBufferDlg::OnActive() {
  m_flag = static_cast<SHORT>(IsDlgButtonChecked(IDC_EXT_ACTIVE) == BST_CHECKED ? 1 : 0);
  EnableSize();
}

void TOExtendedBufferDlg::OnSize() { m_size = FieldLong(IDC_EXT_SIZE); }

void TOExtendedBufferDlg::OnVScroll(UINT code, UINT, CScrollBar* bar) {
  int dir = Direction(code);
  if (dir == 0 || SpinId(bar) != IDC_EXT_SPIN) return;
  ShowDouble(IDC_EXT_SIZE, "%.0f", static_cast<double>(StepPower(m_size, dir)));
}

void TOExtendedBufferDlg::OnCancel() {
  m_flag = m_savedFlag;
  m_size = m_savedSize;
  CDialog::OnCancel();
}

}  // namespace sound
