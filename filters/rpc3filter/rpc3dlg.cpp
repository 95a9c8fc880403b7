// The save-options dialog "Time channel": how the export gives the time
// axis, by a host time channel or by a fixed increment. The choice goes
// into the plug-in variables that the next export reads.
#include <afxwin.h>

#include <host/hostdata.h>
#include <host/hostmsg.h>

#include <cstdlib>
#include <string>

#include "rpc3filter.h"
#include "rpc3host.h"

namespace rpc3filter {

namespace {

// A whole text that is a number, blanks around it allowed.
bool ParseWhole(const char* text, bool integer, double& value) {
  char* end = nullptr;
  if (integer) {
    long v = _strtol_l(text, &end, 10, _get_c_numeric_locale());
    value = static_cast<double>(v);
  } else {
    value = _strtod_l(text, &end, _get_c_numeric_locale());
  }
  if (end == text) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0';
}

class CTimeChannelDlg : public CDialog {
 public:
  explicit CTimeChannelDlg(const MessageModule& messages) : CDialog(IDD_TIME_CHANNEL), m_messages(messages) {}

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetText(0, kTxtDialogTitle);
    SetText(IDC_TIME_INPUT_BOX, kTxtTimeInputBox);
    SetText(IDC_RADIO_TIME_CHANNEL, kTxtTimeChannelRadio);
    SetText(IDC_RADIO_TIME_INCREMENT, kTxtTimeIncrementRadio);
    SetText(IDC_CHANNEL_NUMBER_BOX, kTxtChannelNumberBox);
    SetText(IDOK, kTxtOk);
    SetText(IDCANCEL, kTxtCancel);
    if (CEdit* edit = static_cast<CEdit*>(GetDlgItem(IDC_EDIT_TIME))) edit->LimitText(kTimeEditLimit);

    LONG type = kTimeFromChannel;
    Frame().lVariableGet(kVarTimeType, &type);
    const bool byChannel = type != kTimeFromIncrement;
    CheckRadioButton(IDC_RADIO_TIME_CHANNEL, IDC_RADIO_TIME_INCREMENT,
                     byChannel ? IDC_RADIO_TIME_CHANNEL : IDC_RADIO_TIME_INCREMENT);
    FillEdit(byChannel);
    return TRUE;
  }

  void OnOK() override {
    CString text;
    GetDlgItemText(IDC_EDIT_TIME, text);
    double value = 0;
    if (IsDlgButtonChecked(IDC_RADIO_TIME_CHANNEL) == BST_CHECKED) {
      // A channel number the store has and the variable can hold.
      LONG number = 0;
      bool ok = ParseWhole(text, true, value) && value > 0 && value <= lChnCountGet();
      if (ok) {
        number = static_cast<LONG>(value);
        ok = Frame().lVariableSet(kVarChannelNo, &number) == kelframe::eVarOK;
      }
      if (!ok) {
        Refuse("Invalid channel index.");
        return;
      }
      const LONG type = kTimeFromChannel;
      Frame().lVariableSet(kVarTimeType, &type);
    } else {
      bool ok = ParseWhole(text, false, value) && value != 0;
      if (ok) ok = Frame().lVariableSet(kVarTimeInc, &value) == kelframe::eVarOK;
      if (!ok) {
        Refuse("Invalid time incremental value.");
        return;
      }
      const LONG type = kTimeFromIncrement;
      Frame().lVariableSet(kVarTimeType, &type);
    }
    CDialog::OnOK();
  }

  afx_msg void OnTimeChannel() { Switch(true); }
  afx_msg void OnTimeIncrement() { Switch(false); }
  afx_msg void OnEditChange() {
    if (!m_filling) m_typed = true;
  }

  DECLARE_MESSAGE_MAP()

 private:
  // Replaces a control's text (0: the caption) by a text of the module.
  void SetText(int id, LONG number) {
    const std::string text = m_messages.Text(number);
    if (text.empty()) return;
    if (id == 0) {
      SetWindowText(text.c_str());
    } else {
      SetDlgItemText(id, text.c_str());
    }
  }

  // A click on a radio names the field for it (the channel number, or the
  // increment).
  void Switch(bool byChannel) {
    SetText(IDC_CHANNEL_NUMBER_BOX, byChannel ? kTxtChannelNumberBox : kTxtTimeIncrementRadio);
    if (!m_typed) FillEdit(byChannel);
  }

  void FillEdit(bool byChannel) {
    char text[64] = {};
    if (byChannel) {
      LONG number = 1;
      Frame().lVariableGet(kVarChannelNo, &number);
      _snprintf_l(text, sizeof text, "%ld", _get_c_numeric_locale(), static_cast<long>(number));
    } else {
      double increment = 1;
      Frame().lVariableGet(kVarTimeInc, &increment);
      _snprintf_l(text, sizeof text, "%lf", _get_c_numeric_locale(), increment);
    }
    m_filling = true;
    SetDlgItemText(IDC_EDIT_TIME, text);
    m_filling = false;
  }

  void Refuse(const char* text) {
    MessageBox(text, StringText(IDS_ERROR_TITLE).c_str(), MB_OK | MB_ICONERROR);
    GotoDlgCtrl(GetDlgItem(IDC_EDIT_TIME));
  }

  const MessageModule& m_messages;
  bool m_typed = false;
  bool m_filling = false;
};

BEGIN_MESSAGE_MAP(CTimeChannelDlg, CDialog)
ON_BN_CLICKED(IDC_RADIO_TIME_CHANNEL, OnTimeChannel)
ON_BN_CLICKED(IDC_RADIO_TIME_INCREMENT, OnTimeIncrement)
ON_EN_CHANGE(IDC_EDIT_TIME, OnEditChange)
END_MESSAGE_MAP()

}  // namespace

LONG SaveOptionsDialog() {
  MessageModule messages;
  if (!messages.IsOpen()) {
    ShowInitError();
    return 2;
  }
  CTimeChannelDlg dialog(messages);
  return dialog.DoModal() == IDCANCEL ? 1 : 0;
}

}  // namespace rpc3filter
