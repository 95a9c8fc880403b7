// The dialog base of the sound blocks, the spin steps and the
// extended-buffer dialog.
#include "sounddlg.h"

#include <blockfw/spin.h>

#include <cstdlib>

namespace sound {

namespace {

// Controls of the extended-buffer dialog.
enum : int {
  IDC_EXT_LABEL = 1175,
  IDC_EXT_SIZE = 1176,
  IDC_EXT_ACTIVE = 1177,
  IDC_EXT_SPIN = 1195,
};

// The result of HelpShow on which Help turns to WinHelp instead.
constexpr LONG kHelpMissing = -10;
constexpr const char* kHelpBase = "sounddrv";

}  // namespace

// Scroll codes other than the two line steps, such as the end of scrolling, give 0, and callers
// then do nothing.
int SpinDirection(UINT code) { return code == SB_LINEUP ? 1 : code == SB_LINEDOWN ? -1 : 0; }

// Without a bar the result is 0, which matches none of the spin ids.
int SpinId(CScrollBar* bar) { return bar != nullptr ? bar->GetDlgCtrlID() : 0; }

// Holds the result at 1 or 2: a step up from 2 stays at 2, a step down from 1 stays at 1.
LONG StepChannels(LONG channels, int direction) {
  LONG c = channels + direction;
  if (c <= 0) c = 1;
  if (c > 2) c = 2;
  return c;
}

// A result of 0 becomes 1, because the rate is a divisor when Start works out the time step.
LONG StepRate(LONG rate, int direction) {
  LONG r = direction > 0 ? lSpinRateUp(rate) : lSpinRateDown(rate);
  return r == 0 ? 1 : r;
}

// The fraction is cut off toward zero before the step, so 2.7 steps from 2 and -0.5 steps from 0.
double StepLevel(double value, int direction) {
  auto v = static_cast<int32_t>(value);
  return direction > 0 ? nSpinLevelUp(v) : nSpinLevelDown(v);
}

// Never returns less than 1, so stepping down cannot reach an empty packet or buffer.
LONG StepPower(LONG value, int direction) {
  LONG v = direction > 0 ? lSpinPowerUp(value, 2) : lSpinPowerDown(value, 2);
  return v <= 0 ? 1 : v;
}

// ---------------------------------------------------------------------------

LONG TOSoundDlg::FieldLong(int id) const {
  // Room for 20 characters; longer text is cut. Text without a leading number reads as 0.
  char text[21] = "";
  GetDlgItemText(id, text, sizeof text);
  return static_cast<LONG>(std::strtol(text, nullptr, 10));
}

double TOSoundDlg::FieldDouble(int id) const {
  char text[21] = "";
  GetDlgItemText(id, text, sizeof text);
  // The C locale keeps the point as decimal separator whatever the user's settings, so what
  // ShowDouble writes is read back alike.
  return _strtod_l(text, nullptr, _get_c_numeric_locale());
}

// The format must take exactly one value of the size of a long.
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
  // A control that the dialog does not have is passed over.
  if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}

void TOSoundDlg::Help(LONG context) {
  if (HelpShow(GetSafeHwnd(), context, kHelpBase) == kHelpMissing) WinHelp(static_cast<DWORD_PTR>(context), 1);
}

// Accepts only a minimum below the maximum. Equal limits get a different message from reversed
// ones, and in both cases the focus goes to the minimum field.
bool TOSoundDlg::RangeOk(double minimum, double maximum, UINT captionId, int minimumField) {
  if (minimum < maximum) return true;
  std::string text = LoadText(IDS_WRONG_RANGE) + "\n\n" +
                     LoadText(minimum > maximum ? IDS_MAX_BELOW_MIN : IDS_RANGE_NOT_POSITIVE);
  MessageBox(text.c_str(), LoadText(captionId).c_str(), MB_ICONERROR);
  GotoDlgCtrl(GetDlgItem(minimumField));
  return false;
}

// ---------------------------------------------------------------------------
// The shared parameters of a block's dialog

void TOFormatDlg::ShowFormat() {
  auto* list = static_cast<CComboBox*>(GetDlgItem(m_ids.device));
  // Names are added in table order, so that a list index is also a device number. ReadDevice and
  // the selection below rely on this, and a sorted list would break it.
  for (const TOSoundDevice& d : Devices()) list->AddString((m_ids.input ? d.sInputName : d.sOutputName).c_str());
  list->SetCurSel(m_fmt.nDevice);
  ShowLong(m_ids.rate, "%lu", static_cast<unsigned long>(m_fmt.lRate));
  ShowLong(m_ids.channels, "%lu", static_cast<unsigned long>(m_fmt.lChannels));
  ShowDouble(m_ids.minimum, "%lg", m_fmt.dMinimum);
  ShowDouble(m_ids.maximum, "%lg", m_fmt.dMaximum);
}

void TOFormatDlg::ReadDevice() {
  int sel = static_cast<CComboBox*>(GetDlgItem(m_ids.device))->GetCurSel();
  // Without a selection the index is negative, and the old device stays.
  if (sel >= 0) m_fmt.nDevice = static_cast<WORD>(sel);
}

void TOFormatDlg::ReadMaximum() {
  m_fmt.dMaximum = FieldDouble(m_ids.maximum);
  // The range is a stored field of its own, used for the scaling, so both limit handlers must work
  // it out again. A maximum of 5 with a minimum of -5 gives 10.
  m_fmt.dRange = m_fmt.dMaximum - m_fmt.dMinimum;
}

void TOFormatDlg::ReadMinimum() {
  m_fmt.dMinimum = FieldDouble(m_ids.minimum);
  m_fmt.dRange = m_fmt.dMaximum - m_fmt.dMinimum;
}

// Steps from the stored value and writes only the text; the field's change handler stores it.
// Returns false for a spin outside the shared format, so the caller can try its own.
bool TOFormatDlg::SpinFormat(int spin, int direction) {
  if (spin == m_ids.rateSpin) {
    ShowLong(m_ids.rate, "%.0lu", static_cast<unsigned long>(StepRate(m_fmt.lRate, direction)));
  } else if (spin == m_ids.channelsSpin) {
    ShowLong(m_ids.channels, "%lu", static_cast<unsigned long>(StepChannels(m_fmt.lChannels, direction)));
  } else if (spin == m_ids.minimumSpin) {
    ShowDouble(m_ids.minimum, "%lg", StepLevel(m_fmt.dMinimum, direction));
  } else if (spin == m_ids.maximumSpin) {
    ShowDouble(m_ids.maximum, m_ids.maximumSpinFormat, StepLevel(m_fmt.dMaximum, direction));
  } else {
    return false;
  }
  return true;
}

void TOFormatDlg::OpenExtendedBuffer(LONG& savedSize, SHORT& savedFlag) {
  // Nothing is copied back after DoModal, so changes reach the format only through the arguments
  // passed here.
  TOExtendedBufferDlg dlg(m_fmt.lExtBufferSize, m_fmt.nExtBuffer, savedSize, savedFlag);
  dlg.DoModal();
}

void TOFormatDlg::OnOK() {
  // With a wrong range the base call is left out, and the dialog stays open.
  if (RangeOk(m_fmt.dMinimum, m_fmt.dMaximum, m_ids.errorCaption, m_ids.minimum)) CDialog::OnOK();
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
  // Saved before the controls are filled, because setting the size text already triggers OnSize.
  // OnCancel returns to these values.
  m_savedFlag = m_flag;
  m_savedSize = m_size;
  CheckDlgButton(IDC_EXT_ACTIVE, m_flag != 0 ? BST_CHECKED : BST_UNCHECKED);
  // Written without point or exponent, since FieldLong stops reading at the first character that
  // is not a digit.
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

// The flag is stored before EnableSize, which decides from it whether the size controls can be
// used.
void TOExtendedBufferDlg::OnActive() {
  m_flag = static_cast<SHORT>(IsDlgButtonChecked(IDC_EXT_ACTIVE) == BST_CHECKED ? 1 : 0);
  EnableSize();
}

void TOExtendedBufferDlg::OnSize() { m_size = FieldLong(IDC_EXT_SIZE); }

// Like the other spins it changes only the text; OnSize then stores the number.
void TOExtendedBufferDlg::OnVScroll(UINT code, UINT, CScrollBar* bar) {
  int dir = SpinDirection(code);
  if (dir == 0 || SpinId(bar) != IDC_EXT_SPIN) return;
  ShowDouble(IDC_EXT_SIZE, "%.0f", static_cast<double>(StepPower(m_size, dir)));
}

// OnActive and OnSize have already written their changes, so the saved pair must be put back
// before the dialog closes.
void TOExtendedBufferDlg::OnCancel() {
  m_flag = m_savedFlag;
  m_size = m_savedSize;
  CDialog::OnCancel();
}

}  // namespace sound
