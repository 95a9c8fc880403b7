// The channel selection dialog of the TEAC filter on template 101: the
// series list with check images, the reduction settings and the
// recomputation of the derived quantity.
#include "teacdlg.h"

#include <host/hostmsg.h>

#include <algorithm>
#include <cstdlib>

#include "teacimport.h"

ToDataFile theApp;

namespace {

constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;

// Dialog template 101 (dialog units; font "MS Sans Serif" 8 on Windows).
// Every text comes from the message module.
AfxDialogRegistrar g_dlgSelect(
    IDD_TEAC_SELECT,
    AfxDialogTemplate{
        "",
        DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        0,
        0,
        296,
        243,
        {afxdlg::DefPushButton("", IDOK, 231, 5, 60, 14),
         afxdlg::PushButton("", IDCANCEL, 231, 24, 60, 14),
         afxdlg::PushButton("", IDC_TEAC_ALL, 231, 59, 60, 14),
         afxdlg::PushButton("", IDC_TEAC_NONE, 231, 77, 60, 14),
         afxdlg::PushButton("", IDC_TEAC_HELP, 231, 224, 60, 14),
         afxdlg::LText("", IDC_TEAC_LIST_LABEL, 5, 5, 220, 8),
         afxdlg::ListView(IDC_TEAC_LIST, 5, 18, 220, 118, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER),
         afxdlg::AutoCheckBox("", IDC_TEAC_REDUCE, 5, 143, 220, 10),
         afxdlg::GroupBox("", IDC_TEAC_GROUP, 5, 155, 197, 82),
         afxdlg::LText("", IDC_TEAC_TYPE_LABEL, 13, 168, 86, 8),
         afxdlg::ComboBox(IDC_TEAC_TYPE, 110, 166, 87, 81, CBS_DROPDOWNLIST),
         afxdlg::LText("", IDC_TEAC_MODE_LABEL, 13, 184, 86, 8),
         afxdlg::ComboBox(IDC_TEAC_MODE, 110, 182, 87, 46, CBS_DROPDOWNLIST),
         afxdlg::LText("", IDC_TEAC_START_LABEL, 13, 200, 32, 8),
         afxdlg::EditText(IDC_TEAC_START, 50, 198, 40, 14),
         afxdlg::UpDown(IDC_TEAC_START_SPIN, 90, 198, 11, 14, kSpinStyle),
         afxdlg::LText("", IDC_TEAC_NUMBER_LABEL, 14, 215, 34, 8),
         afxdlg::EditText(IDC_TEAC_NUMBER, 50, 216, 40, 14),
         afxdlg::UpDown(IDC_TEAC_NUMBER_SPIN, 90, 216, 11, 14, kSpinStyle),
         afxdlg::LText("", IDC_TEAC_END_LABEL, 110, 200, 32, 8),
         afxdlg::EditText(IDC_TEAC_END, 146, 198, 40, 14),
         afxdlg::UpDown(IDC_TEAC_END_SPIN, 186, 198, 11, 14, kSpinStyle),
         afxdlg::LText("", IDC_TEAC_LENGTH_LABEL, 110, 215, 32, 8),
         afxdlg::EditText(IDC_TEAC_LENGTH, 146, 216, 40, 14),
         afxdlg::UpDown(IDC_TEAC_LENGTH_SPIN, 186, 216, 11, 14, kSpinStyle),
         afxdlg::LText("", IDC_TEAC_NUMBER_UNIT, 14, 223, 34, 8),
         afxdlg::LText("", IDC_TEAC_LENGTH_UNIT, 110, 223, 34, 8)}});

constexpr char kHelpKey[] = "DADISP";
constexpr char kOneChannelOnly[] = "Must be selected ONLY one channel for this type of reduction.";
constexpr char kBadParameters[] = "Incorrect reduction parameters.";

constexpr int kReductionEdits[] = {IDC_TEAC_START, IDC_TEAC_END, IDC_TEAC_NUMBER, IDC_TEAC_LENGTH,
                                   IDC_TEAC_START_SPIN, IDC_TEAC_END_SPIN, IDC_TEAC_NUMBER_SPIN,
                                   IDC_TEAC_LENGTH_SPIN};

LONG Clamp(LONG v, LONG lo, LONG hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

BEGIN_MESSAGE_MAP(CUserDialog, CDialog)
ON_BN_CLICKED(IDC_TEAC_ALL, OnSelectAll)
ON_BN_CLICKED(IDC_TEAC_NONE, OnSelectNone)
ON_BN_CLICKED(IDC_TEAC_HELP, OnHelpButton)
ON_NOTIFY(NM_CLICK, IDC_TEAC_LIST, OnClickList)
ON_BN_CLICKED(IDC_TEAC_REDUCE, OnReduceCheck)
ON_CBN_SELENDOK(IDC_TEAC_TYPE, OnTypeSelected)
ON_CBN_SELENDOK(IDC_TEAC_MODE, OnModeSelected)
ON_EN_CHANGE(IDC_TEAC_START, OnChangeStart)
ON_EN_CHANGE(IDC_TEAC_END, OnChangeEnd)
ON_EN_CHANGE(IDC_TEAC_NUMBER, OnChangeNumber)
ON_EN_CHANGE(IDC_TEAC_LENGTH, OnChangeLength)
END_MESSAGE_MAP()

INT_PTR CUserDialog::Run(TeacReduce* reduce, TeacHeader* header) {
  m_pReduce = reduce;
  m_pHeader = header;
  m_fReady = false;
  return DoModal() == IDOK ? 1 : 2;
}

void CUserDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TEAC_LIST, m_list);
  DDX_Control(pDX, IDC_TEAC_REDUCE, m_reduce);
  DDX_Control(pDX, IDC_TEAC_TYPE, m_type);
  DDX_Control(pDX, IDC_TEAC_MODE, m_mode);
  DDX_Control(pDX, IDC_TEAC_START_SPIN, m_spinStart);
  DDX_Control(pDX, IDC_TEAC_END_SPIN, m_spinEnd);
  DDX_Control(pDX, IDC_TEAC_NUMBER_SPIN, m_spinNumber);
  DDX_Control(pDX, IDC_TEAC_LENGTH_SPIN, m_spinLength);
}

CString CUserDialog::Text(LONG message, LONG field) const {
  char buffer[2048] = {};
  nMsgrTextGet(m_language, m_hMessages + kTeacDialogGroup, message, field, buffer, 1023);
  return CString(buffer);
}

// N: the sample count of the reference series (series 1).
LONG CUserDialog::SampleCount() const {
  LONG n = m_pHeader->channels.empty() ? 1 : m_pHeader->channels[0].lSamples;
  return std::max<LONG>(1, n);
}

BOOL CUserDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(Text(11));
  struct Label {
    int id;
    LONG message;
  };
  static const Label kFirst[] = {{IDOK, 1},          {IDCANCEL, 2},       {IDC_TEAC_ALL, 3},
                                 {IDC_TEAC_NONE, 4}, {IDC_TEAC_HELP, 5},  {IDC_TEAC_LIST_LABEL, 6},
                                 {IDC_TEAC_REDUCE, 7}, {IDC_TEAC_GROUP, 8}, {IDC_TEAC_TYPE_LABEL, 9}};
  for (const Label& l : kFirst) SetDlgItemText(l.id, Text(l.message));
  for (LONG f = 0; f < 6; ++f) m_type.AddString(Text(10, f));
  m_type.SetCurSel(m_pReduce->lType);
  SetDlgItemText(IDC_TEAC_MODE_LABEL, Text(13));
  for (LONG f = 0; f < 3; ++f) m_mode.AddString(Text(14, f));
  m_mode.SetCurSel(m_pReduce->lMode);
  static const Label kLast[] = {{IDC_TEAC_START_LABEL, 15},  {IDC_TEAC_END_LABEL, 16},
                                {IDC_TEAC_NUMBER_LABEL, 17}, {IDC_TEAC_NUMBER_UNIT, 18},
                                {IDC_TEAC_LENGTH_LABEL, 19}, {IDC_TEAC_LENGTH_UNIT, 20}};
  for (const Label& l : kLast) SetDlgItemText(l.id, Text(l.message));
  // The reduction needs one rate for all series.
  if (m_pHeader->bMultiRate) m_reduce.EnableWindow(FALSE);

  m_reduce.SetCheck(m_pReduce->bReduce ? BST_CHECKED : BST_UNCHECKED);
  EnableReductionControls();

  const LONG n = SampleCount();
  m_spinStart.SetBuddy(GetDlgItem(IDC_TEAC_START));
  m_spinEnd.SetBuddy(GetDlgItem(IDC_TEAC_END));
  m_spinNumber.SetBuddy(GetDlgItem(IDC_TEAC_NUMBER));
  m_spinLength.SetBuddy(GetDlgItem(IDC_TEAC_LENGTH));
  m_spinStart.SetRange32(1, n - 1);
  m_spinEnd.SetRange32(1, n);
  m_spinNumber.SetRange32(1, n);
  m_spinLength.SetRange32(1, n);

  SetDlgItemInt(IDC_TEAC_START, static_cast<UINT>(m_pReduce->lStart + 1));
  SetDlgItemInt(IDC_TEAC_END, static_cast<UINT>(m_pReduce->lEnd + 1));
  SetDlgItemInt(IDC_TEAC_NUMBER, static_cast<UINT>(m_pReduce->lNumber));
  SetDlgItemInt(IDC_TEAC_LENGTH, static_cast<UINT>(m_pReduce->lLength));

  m_images.Create(16, 16, ILC_MASK, 2, 0);
  m_images.Add(AfxGetApp()->LoadIcon(IDI_TEAC_UNSELECTED));
  m_images.Add(AfxGetApp()->LoadIcon(IDI_TEAC_SELECTED));
  m_list.SetImageList(&m_images, LVSIL_SMALL);

  CRect rect;
  m_list.GetWindowRect(&rect);
  const int w = rect.Width();
  const int a = m_pHeader->lNumSeries > 10 ? GetSystemMetrics(SM_CXVSCROLL) + 1 : 1;
  m_list.InsertColumn(0, Text(12, 0), LVCFMT_LEFT, w / 4 + 10);
  m_list.InsertColumn(1, Text(12, 1), LVCFMT_LEFT, w * 2 / 4 - 10);
  m_list.InsertColumn(2, Text(12, 2), LVCFMT_LEFT, w / 4 - a - 3);
  for (LONG k = 0; k < m_pHeader->lNumSeries; ++k) {
    const TeacChannelDescr& c = m_pHeader->channels[static_cast<size_t>(k)];
    m_list.InsertItem(static_cast<int>(k), c.szName, c.bSelected ? 1 : 0);
    m_list.SetItemText(static_cast<int>(k), 1, m_pHeader->szComment);
    m_list.SetItemText(static_cast<int>(k), 2, c.szUnit);
  }
  m_fReady = true;
  return TRUE;
}

void CUserDialog::SetRowImage(int row) {
  const bool selected = m_pHeader->channels[static_cast<size_t>(row)].bSelected;
  m_list.SetItem(row, 0, LVIF_IMAGE, nullptr, selected ? 1 : 0, 0, 0, 0);
}

void CUserDialog::OnSelectAll() {
  for (LONG k = 0; k < m_pHeader->lNumSeries; ++k) {
    m_pHeader->channels[static_cast<size_t>(k)].bSelected = true;
    SetRowImage(static_cast<int>(k));
  }
}

void CUserDialog::OnSelectNone() {
  for (LONG k = 0; k < m_pHeader->lNumSeries; ++k) {
    m_pHeader->channels[static_cast<size_t>(k)].bSelected = false;
    SetRowImage(static_cast<int>(k));
  }
}

void CUserDialog::OnHelpButton() { AfxGetApp()->WinHelp(reinterpret_cast<DWORD_PTR>(kHelpKey), HELP_FORCEFILE); }

void CUserDialog::OnClickList(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (row >= 0 && row < m_pHeader->lNumSeries) {
    TeacChannelDescr& c = m_pHeader->channels[static_cast<size_t>(row)];
    c.bSelected = !c.bSelected;
    SetRowImage(row);
  }
  if (pResult != nullptr) *pResult = 0;
}

void CUserDialog::EnableReductionControls() {
  const bool on = m_reduce.GetCheck() == BST_CHECKED;
  m_pReduce->bReduce = on;
  m_type.EnableWindow(on);
  m_mode.EnableWindow(on);
  if (on) {
    ApplyMode();
  } else {
    for (int id : kReductionEdits) GetDlgItem(id)->EnableWindow(FALSE);
  }
}

void CUserDialog::OnReduceCheck() { EnableReductionControls(); }

void CUserDialog::OnTypeSelected() { m_pReduce->lType = m_type.GetCurSel(); }

// Start is always given; the derived quantity's edit and spin are disabled.
void CUserDialog::ApplyMode() {
  const LONG mode = m_pReduce->lMode;
  GetDlgItem(IDC_TEAC_START)->EnableWindow(TRUE);
  GetDlgItem(IDC_TEAC_START_SPIN)->EnableWindow(TRUE);
  GetDlgItem(IDC_TEAC_END)->EnableWindow(mode != eTeacDeriveEnd);
  GetDlgItem(IDC_TEAC_END_SPIN)->EnableWindow(mode != eTeacDeriveEnd);
  GetDlgItem(IDC_TEAC_NUMBER)->EnableWindow(mode != eTeacDeriveNumber);
  GetDlgItem(IDC_TEAC_NUMBER_SPIN)->EnableWindow(mode != eTeacDeriveNumber);
  GetDlgItem(IDC_TEAC_LENGTH)->EnableWindow(mode != eTeacDeriveLength);
  GetDlgItem(IDC_TEAC_LENGTH_SPIN)->EnableWindow(mode != eTeacDeriveLength);
}

void CUserDialog::OnModeSelected() {
  m_pReduce->lMode = m_mode.GetCurSel();
  ApplyMode();
}

// The edit's text (at most 10 characters) as a decimal number.
LONG CUserDialog::ReadNumber(int id) const {
  char text[11] = {};
  GetDlgItemText(id, text, sizeof text);
  return static_cast<LONG>(_strtol_l(text, nullptr, 10, _get_c_numeric_locale()));
}

void CUserDialog::OnChangeStart() {
  if (!m_fReady) return;
  m_pReduce->lStart = ReadNumber(IDC_TEAC_START) - 1;
  RecomputeDerived();
}

void CUserDialog::OnChangeEnd() {
  if (!m_fReady || m_pReduce->lMode == eTeacDeriveEnd) return;
  m_pReduce->lEnd = ReadNumber(IDC_TEAC_END) - 1;
  RecomputeDerived();
}

void CUserDialog::OnChangeNumber() {
  if (!m_fReady || m_pReduce->lMode == eTeacDeriveNumber) return;
  m_pReduce->lNumber = ReadNumber(IDC_TEAC_NUMBER);
  RecomputeDerived();
}

void CUserDialog::OnChangeLength() {
  if (!m_fReady || m_pReduce->lMode == eTeacDeriveLength) return;
  m_pReduce->lLength = ReadNumber(IDC_TEAC_LENGTH);
  RecomputeDerived();
}

void CUserDialog::RecomputeDerived() {
  switch (m_pReduce->lMode) {
    case eTeacDeriveEnd:
      RecomputeEnd();
      break;
    case eTeacDeriveNumber:
      RecomputeNumber();
      break;
    case eTeacDeriveLength:
      RecomputeLength();
      break;
    default:
      break;
  }
}

// The end: the last sample of number blocks of length samples from start,
// at most the last sample of the recording. The edit counts from 1.
void CUserDialog::RecomputeEnd() {
  const LONG n = SampleCount();
  const LONG s = Clamp(m_pReduce->lStart, 0, n - 1);
  const LONG l = Clamp(m_pReduce->lLength, 1, n);
  const LONG k = Clamp(m_pReduce->lNumber, 1, n);
  const LONG past = static_cast<LONG>(std::min<long long>(n, 1LL * s + 1LL * l * k));
  m_pReduce->lEnd = past - 1;
  SetDlgItemInt(IDC_TEAC_END, static_cast<UINT>(past));
}

void CUserDialog::RecomputeNumber() {
  const LONG n = SampleCount();
  const LONG s = Clamp(m_pReduce->lStart, 0, n - 1);
  const LONG e = Clamp(m_pReduce->lEnd, s, n - 1);
  const LONG f = e - s + 1;
  const LONG l = std::min(Clamp(m_pReduce->lLength, 1, n), f);
  m_pReduce->lNumber = f / l;
  SetDlgItemInt(IDC_TEAC_NUMBER, static_cast<UINT>(m_pReduce->lNumber));
}

void CUserDialog::RecomputeLength() {
  const LONG n = SampleCount();
  const LONG s = Clamp(m_pReduce->lStart, 0, n - 1);
  const LONG e = Clamp(m_pReduce->lEnd, s, n - 1);
  const LONG f = e - s + 1;
  const LONG k = std::min(Clamp(m_pReduce->lNumber, 1, n), f);
  m_pReduce->lLength = f / k;
  SetDlgItemInt(IDC_TEAC_LENGTH, static_cast<UINT>(m_pReduce->lLength));
}

void CUserDialog::OnOK() {
  const TeacReduce& r = *m_pReduce;
  if (r.bReduce && (r.lType == eTeacRedMaxTime || r.lType == eTeacRedMinTime)) {
    LONG selected = 0;
    for (const TeacChannelDescr& c : m_pHeader->channels) selected += c.bSelected ? 1 : 0;
    if (selected != 1) {
      MessageBox(kOneChannelOnly, "Error", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  if (r.lStart < 0 || r.lEnd < r.lStart || r.lEnd < 0 || r.lNumber < 0 || r.lLength < 0) {
    MessageBox(kBadParameters, "Error", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CDialog::OnOK();
}
