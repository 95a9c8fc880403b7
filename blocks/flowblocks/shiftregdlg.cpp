// The shift register's dialog (resource 125): the offset in values or
// percent, the window length and the new-size switch.
#include <blockfw/spin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "shiftreg.h"
#include "flowdlg.h"

namespace flow {

namespace {

// Lets the user edit one TOShiftParams in a modal dialog. RunShiftRegisterDialog hands the
// caller's struct over by reference; OnInitDialog copies it to the controls and OnOK alone writes
// back, so a cancelled dialog leaves it unchanged. In between, the radio buttons decide how
// ShowOffset limits and formats the offset, and the check box decides whether the length can be
// edited.
enum { IDC_OFFSET = 1300, IDC_OFFSET_SPIN = 1160, IDC_VALUES = 1301, IDC_PERCENT = 1302, IDC_NEWSIZE = 1303,
       IDC_LENGTH = 1304, IDC_LENGTH_SPIN = 1161, IDC_HELP_SHIFT = 1305 };

// Registered during static initialisation under 125, the number the dialog's constructor passes to
// its base. WS_GROUP on the first radio button and on the check box bounds the radio group, so the
// two buttons switch only each other off.
AfxDialogRegistrar dlg125(125, AfxDialogTemplate{
    "Schieberegister", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 240, 130,
    {afxdlg::GroupBox("Offset Parameter", -1, 7, 7, 160, 60),
     afxdlg::LText("&Offset:", -1, 12, 20, 40, 8),
     afxdlg::EditText(IDC_OFFSET, 55, 19, 60, 12, ES_AUTOHSCROLL),
     afxdlg::UpDown(IDC_OFFSET_SPIN, 115, 19, 10, 12, 0),
     afxdlg::GroupBox(" Offset Eingabe ", -1, 12, 34, 150, 30),
     afxdlg::AutoRadioButton("&Werten", IDC_VALUES, 17, 46, 50, 10, WS_GROUP | WS_TABSTOP),
     afxdlg::AutoRadioButton("&Prozent der Paketgr\xf6sse", IDC_PERCENT, 70, 46, 90, 10),
     afxdlg::GroupBox(" Paketgr\xf6sse ", -1, 7, 70, 160, 40),
     afxdlg::AutoCheckBox("&neue Paketgr\xf6sse", IDC_NEWSIZE, 12, 82, 80, 10, WS_GROUP),
     afxdlg::LText("W&erte:", -1, 12, 96, 40, 8),
     afxdlg::EditText(IDC_LENGTH, 55, 95, 60, 12, ES_AUTOHSCROLL | ES_NUMBER),
     afxdlg::UpDown(IDC_LENGTH_SPIN, 115, 95, 10, 12, 0),
     afxdlg::DefPushButton("OK", IDOK, 180, 7, 50, 14, WS_GROUP),
     afxdlg::PushButton("Abbrechen", IDCANCEL, 180, 25, 50, 14),
     afxdlg::PushButton("&Hilfe", IDC_HELP_SHIFT, 180, 43, 50, 14)}});

class TOOffsetRegisterDlg : public TOFlowDlg {
 public:
  explicit TOOffsetRegisterDlg(TOShiftParams& p) : TOFlowDlg(125), m_p(p) {}

 protected:
  BOOL OnInitDialog() override {
    TOFlowDlg::OnInitDialog();
    // The radio buttons and the check box are set first because ShowOffset and EnableLength read
    // their state.
    CheckRadioButton(IDC_VALUES, IDC_PERCENT, m_p.unit == kInPercent ? IDC_PERCENT : IDC_VALUES);
    CheckDlgButton(IDC_NEWSIZE, m_p.newLength ? BST_CHECKED : BST_UNCHECKED);
    ShowOffset(m_p.offset);
    ShowLong(IDC_LENGTH, static_cast<LONG>(m_p.length));
    EnableLength();
    return TRUE;
  }
  void OnOK() override {
    m_p.newLength = Checked(IDC_NEWSIZE) ? 1 : 0;
    const LONG length = FieldLong(IDC_LENGTH);
    // A length below 1 keeps the old one; the field is read even when the new-size switch is off.
    if (length >= 1) m_p.length = static_cast<DWORD>(length);
    if (Checked(IDC_PERCENT)) {
      m_p.unit = kInPercent;
      m_p.offset = FieldDouble(IDC_OFFSET);
    } else {
      m_p.unit = kInValues;
      m_p.offset = FieldLong(IDC_OFFSET);
    }
    TOFlowDlg::OnOK();
  }
  void Spin(UINT id, bool up) override {
    if (id == IDC_OFFSET_SPIN) {
      // A step down from 0 stays at 0; a step up from 100 percent gives 101, which ShowOffset cuts
      // to 100.
      ShowOffset(std::max(FieldDouble(IDC_OFFSET) + (up ? 1.0 : -1.0), 0.0));
    } else if (id == IDC_LENGTH_SPIN) {
      const LONG v = FieldLong(IDC_LENGTH);
      ShowLong(IDC_LENGTH, std::max<LONG>(up ? lSpinPowerUp(v, 2) : lSpinPowerDown(v, 2), 1));
    }
  }
  afx_msg void OnOffsetLeft() { ShowOffset(FieldDouble(IDC_OFFSET)); }
  // Choosing percent with 250 in the field turns it into 100, and switching back leaves 100.
  afx_msg void OnMode() { ShowOffset(FieldDouble(IDC_OFFSET)); }
  afx_msg void OnNewSize() { EnableLength(); }
  DECLARE_MESSAGE_MAP()

 private:
  // Negative offsets become 0; a percentage is at most 100; values are
  // whole numbers.
  void ShowOffset(double v) {
    // The negated test also turns NaN into 0.
    if (!(v >= 0)) v = 0;
    if (Checked(IDC_PERCENT)) {
      ShowDouble(IDC_OFFSET, std::min(v, 100.0), "%g");
    } else {
      // The cap is the largest LONG, since OnOK reads values with FieldLong; trunc makes 12.7 show
      // as 12, where %.0f alone would round to 13.
      ShowDouble(IDC_OFFSET, std::trunc(std::min(v, 2147483647.0)), "%.0f");
    }
  }
  void EnableLength() {
    Enable(IDC_LENGTH, Checked(IDC_NEWSIZE));
    Enable(IDC_LENGTH_SPIN, Checked(IDC_NEWSIZE));
  }
  TOShiftParams& m_p;
};

BEGIN_MESSAGE_MAP(TOOffsetRegisterDlg, TOFlowDlg)
ON_EN_KILLFOCUS(IDC_OFFSET, OnOffsetLeft)
ON_BN_CLICKED(IDC_VALUES, OnMode)
ON_BN_CLICKED(IDC_PERCENT, OnMode)
ON_BN_CLICKED(IDC_NEWSIZE, OnNewSize)
ON_BN_CLICKED(IDC_HELP_SHIFT, OnHelp)
END_MESSAGE_MAP()

}  // namespace

bool RunShiftRegisterDialog(TOShiftParams& p) {
  TOOffsetRegisterDlg dialog(p);
  return dialog.DoModal() == IDOK;
}

}  // namespace flow
