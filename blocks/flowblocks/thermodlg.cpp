// The thermo linearisation's dialog (resource 114): unit, sensor type and
// the reference temperature or its input.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "thermo.h"
#include "flowdlg.h"

namespace flow {

namespace {

// Lets the user edit the thermo parameters and writes them back only on OK. OnInitDialog fills the
// controls, OnConstant and OnReferenceLeft keep the reference field consistent while the dialog is
// open, and OnOK reads everything back. List positions stand for the stored constants, so filling
// and reading must keep the same order.
enum { IDC_UNIT = 1500, IDC_TYPE = 1501, IDC_CONSTANT = 1502, IDC_REFERENCE = 1503, IDC_HELP_THERMO = 1504 };

// Registered under the number that the dialog's constructor passes on. The degree literal is split
// before the C because a hex escape takes every hex digit after it and would swallow that letter.
AfxDialogRegistrar dlg114(114, AfxDialogTemplate{
    "Thermo Linearisierung", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 240, 130,
    {afxdlg::GroupBox("Einheit", -1, 7, 7, 160, 30),
     afxdlg::LText("&Einheit:", -1, 12, 20, 40, 8),
     afxdlg::ComboBox(IDC_UNIT, 60, 19, 60, 60),
     afxdlg::GroupBox("Linearisierungsfunktion", -1, 7, 42, 160, 70),
     afxdlg::LText("&Thermopaar:", -1, 12, 55, 45, 8),
     afxdlg::ComboBox(IDC_TYPE, 60, 54, 60, 100),
     afxdlg::AutoCheckBox("&Konstante Referenztemperatur:", IDC_CONSTANT, 12, 72, 140, 10),
     afxdlg::LText("&Referenztemperatur (\xb0" "C):", -1, 12, 90, 80, 8),
     afxdlg::EditText(IDC_REFERENCE, 95, 89, 60, 12, ES_AUTOHSCROLL),
     afxdlg::DefPushButton("OK", IDOK, 180, 7, 50, 14, WS_GROUP),
     afxdlg::PushButton("Abbrechen", IDCANCEL, 180, 25, 50, 14),
     afxdlg::PushButton("&Hilfe", IDC_HELP_THERMO, 180, 43, 50, 14)}});

class TOThermalScaleDlg : public TOFlowDlg {
 public:
  explicit TOThermalScaleDlg(TOThermoParams& p) : TOFlowDlg(114), m_p(p), m_dShown(p.reference) {}

 protected:
  BOOL OnInitDialog() override {
    TOFlowDlg::OnInitDialog();
    auto* unit = static_cast<CComboBox*>(GetDlgItem(IDC_UNIT));
    for (UINT id : {101u, 102u}) unit->AddString(StringText(id).c_str());
    unit->SetCurSel(m_p.unit == kKelvin ? 1 : 0);
    auto* type = static_cast<CComboBox*>(GetDlgItem(IDC_TYPE));
    // Text ids and sensor type constants are the same numbers, so position 3 holds text 108 and
    // stands for kTypeJ.
    for (UINT id = 105; id <= 113; ++id) type->AddString(StringText(id).c_str());
    type->SetCurSel(m_p.type >= kTypeR && m_p.type <= kTypePt100 ? m_p.type - kTypeR : kTypeJ - kTypeR);
    if (auto* e = static_cast<CEdit*>(GetDlgItem(IDC_REFERENCE))) e->LimitText(31);
    CheckDlgButton(IDC_CONSTANT, m_p.constant ? BST_CHECKED : BST_UNCHECKED);
    ShowDouble(IDC_REFERENCE, m_p.reference, "%g");
    Enable(IDC_REFERENCE, m_p.constant != 0);
    return TRUE;
  }
  void OnOK() override {
    m_p.unit = static_cast<CComboBox*>(GetDlgItem(IDC_UNIT))->GetCurSel() == 1 ? kKelvin : kCelsius;
    // With no selection GetCurSel gives -1, which is raised to 0 and so stored as kTypeR.
    m_p.type = static_cast<WORD>(kTypeR + std::max(static_cast<CComboBox*>(GetDlgItem(IDC_TYPE))->GetCurSel(), 0));
    m_p.constant = Checked(IDC_CONSTANT) ? 1 : 0;
    const double v = FieldDouble(IDC_REFERENCE);
    // Enter can trigger OK without the field losing the focus, so the infinity check of
    // OnReferenceLeft is repeated here.
    m_p.reference = std::isinf(v) ? m_dShown : v;
    TOFlowDlg::OnOK();
  }
  afx_msg void OnConstant() { Enable(IDC_REFERENCE, Checked(IDC_CONSTANT)); }
  // Infinity puts the previous value back.
  afx_msg void OnReferenceLeft() {
    const double v = FieldDouble(IDC_REFERENCE);
    if (!std::isinf(v)) m_dShown = v;
    ShowDouble(IDC_REFERENCE, m_dShown, "%g");
  }
  DECLARE_MESSAGE_MAP()

 private:
  TOThermoParams& m_p;
  // The last reference value that was not infinite, starting with the caller's.
  double m_dShown;
};

BEGIN_MESSAGE_MAP(TOThermalScaleDlg, TOFlowDlg)
ON_BN_CLICKED(IDC_CONSTANT, OnConstant)
ON_EN_KILLFOCUS(IDC_REFERENCE, OnReferenceLeft)
ON_BN_CLICKED(IDC_HELP_THERMO, OnHelp)
END_MESSAGE_MAP()

}  // namespace

bool RunThermoDialog(TOThermoParams& p) {
  TOThermalScaleDlg dialog(p);
  return dialog.DoModal() == IDOK;
}

}  // namespace flow
