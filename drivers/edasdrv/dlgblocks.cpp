// The dialogs of the analog and digital I/O, rate generator and lock
// blocks, and the blocks' ShowDialog.
#include <host/hostplug.h>

#include <cmath>

#include "blocks.h"
#include "dlgblock.h"

namespace edas {

CWnd* HostMainWindow() { return CWnd::FromHandle(hKelMainWindowGet()); }

BEGIN_MESSAGE_MAP(TDlgBlock, CDialog)
ON_BN_CLICKED(IDC_BTN_EDAS, OnEdas)
ON_BN_CLICKED(IDC_HELPBTN, OnHelp)
END_MESSAGE_MAP()

BOOL TDlgBlock::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(Cs(EdasCaption(EdasText(m_nCaption))));
  SetDlgItemText(1900, Cs(EdasText(51)));
  SetDlgItemText(IDC_BTN_EDAS, Cs(EdasText(135)));
  SetDlgItemText(IDOK, Cs(EdasText(45)));
  SetDlgItemText(IDCANCEL, Cs(EdasText(46)));
  SetDlgItemText(IDC_HELPBTN, Cs(EdasText(47)));
  SetDlgItemText(IDC_LABEL_EDAS, Cs(m_sName.substr(0, 80)));
  m_bLabelRed = m_sName.empty();
  Show();
  return TRUE;
}

void TDlgBlock::OnOK() {
  if (!Take()) return;
  m_sName = Get(IDC_LABEL_EDAS).substr(0, 80);
  CDialog::OnOK();
}

void TDlgBlock::OnEdas() {
  std::string name = EdasListEdit(m_hWnd, Get(IDC_LABEL_EDAS));
  SetDlgItemText(IDC_LABEL_EDAS, Cs(name));
  m_bLabelRed = BlankStrip(name).empty();
}

void TDlgBlock::OnHelp() { EdasHelp(m_nHelp); }

void TDlgBlock::Put(int id, const std::string& text) {
  if (Get(id) != text) SetDlgItemText(id, Cs(text));
}

namespace {

using namespace afxdlg;

// The controls every block dialog has, from the top: the connection group,
// then the block's own items, then the buttons at y.
std::vector<AfxDialogItem> Items(std::vector<AfxDialogItem> own, int y) {
  std::vector<AfxDialogItem> items = {GroupBox("", 1900, 7, 7, 236, 30), LText("", IDC_LABEL_EDAS, 15, 20, 160, 8),
                                      PushButton("", IDC_BTN_EDAS, 185, 17, 50, 14)};
  items.insert(items.end(), own.begin(), own.end());
  items.push_back(DefPushButton("", IDOK, 7, y, 70, 14));
  items.push_back(PushButton("", IDCANCEL, 90, y, 70, 14));
  items.push_back(PushButton("", IDC_HELPBTN, 173, y, 70, 14));
  return items;
}

AfxDialogRegistrar g_tplAO(IDD_EDAS_AO, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 100,
    Items({GroupBox("", 1901, 7, 42, 236, 30),
           AutoRadioButton("", IDC_AO_CHANNEL0, 15, 55, 60, 10, WS_GROUP),
           AutoRadioButton("", IDC_AO_CHANNEL1, 90, 55, 60, 10)}, 80)});

std::vector<AfxDialogItem> DioItems(bool output) {
  std::vector<AfxDialogItem> own = {GroupBox("", 1901, 7, 42, 236, 30),
                                    AutoRadioButton("", IDC_DIO_PORT0, 15, 55, 60, 10, WS_GROUP),
                                    AutoRadioButton("", IDC_DIO_PORT1, 90, 55, 60, 10),
                                    GroupBox("", 1902, 7, 77, 236, 30),
                                    AutoRadioButton("", IDC_DIO_PORTWISE, 15, 90, 100, 10, WS_GROUP),
                                    AutoRadioButton("", IDC_DIO_BITWISE, 120, 90, 100, 10)};
  if (output) {
    own.push_back(LText("", 1903, 15, 117, 60, 8));
    own.push_back(EditText(IDC_DO_INIT, 90, 115, 50, 14, ES_AUTOHSCROLL));
  }
  return Items(own, output ? 140 : 115);
}
AfxDialogRegistrar g_tplDI(IDD_EDAS_DI, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 135, DioItems(false)});
AfxDialogRegistrar g_tplDO(IDD_EDAS_DO, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 160, DioItems(true)});

AfxDialogRegistrar g_tplRG(IDD_EDAS_RG, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 115,
    Items({LText("", 1901, 15, 47, 60, 8), EditText(IDC_RG_FREQ, 90, 45, 80, 14, ES_AUTOHSCROLL),
           GroupBox("", 1902, 7, 64, 236, 28),
           AutoRadioButton("", IDC_RG_PULSE, 15, 76, 60, 10, WS_GROUP),
           AutoRadioButton("", IDC_RG_SQUARE, 90, 76, 60, 10)}, 97)});

std::vector<AfxDialogItem> LockItems() {
  std::vector<AfxDialogItem> own = {GroupBox("", 1901, 7, 42, 236, 62)};
  for (int i = 0; i < 16; ++i)
    own.push_back(AutoCheckBox("", IDC_LOCK_AI1 + i, 15 + 56 * (i % 4), 54 + 12 * (i / 4), 50, 10));
  own.push_back(GroupBox("", 1902, 7, 108, 116, 28));
  own.push_back(AutoCheckBox("", IDC_LOCK_AO1, 15, 120, 50, 10));
  own.push_back(AutoCheckBox("", IDC_LOCK_AO1 + 1, 65, 120, 50, 10));
  own.push_back(GroupBox("", 1903, 127, 108, 116, 28));
  own.push_back(AutoCheckBox("", IDC_LOCK_DIO0, 135, 120, 50, 10));
  own.push_back(AutoCheckBox("", IDC_LOCK_DIO0 + 1, 185, 120, 50, 10));
  return Items(own, 142);
}
AfxDialogRegistrar g_tplLock(IDD_EDAS_LOCK, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 160, LockItems()});

// --- analog output ---

class TDlgAO : public TDlgBlock {
 public:
  TDlgAO() : TDlgBlock(IDD_EDAS_AO, HostMainWindow(), 56, kHelpAO) {}
  SHORT m_nChannel = 0;

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(EdasText(53)));
    SetDlgItemText(IDC_AO_CHANNEL0, Cs(EdasText(54)));
    SetDlgItemText(IDC_AO_CHANNEL1, Cs(EdasText(55)));
    CheckRadioButton(IDC_AO_CHANNEL0, IDC_AO_CHANNEL1, m_nChannel == 1 ? IDC_AO_CHANNEL1 : IDC_AO_CHANNEL0);
  }
  bool Take() override {
    m_nChannel = IsDlgButtonChecked(IDC_AO_CHANNEL1) ? 1 : 0;
    return true;
  }
};

// --- digital input and output ---

class TDlgDIO : public TDlgBlock {
 public:
  explicit TDlgDIO(bool output)
      : TDlgBlock(output ? IDD_EDAS_DO : IDD_EDAS_DI, HostMainWindow(), output ? 69 : 67, output ? kHelpDO : kHelpDI),
        m_bOutput(output) {}
  SHORT m_nPort = 0;
  bool m_bBitwise = false;
  SHORT m_nInit = 0;

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(EdasText(64)));
    SetDlgItemText(IDC_DIO_PORT0, Cs(EdasText(65)));
    SetDlgItemText(IDC_DIO_PORT1, Cs(EdasText(66)));
    SetDlgItemText(1902, Cs(EdasText(61)));
    SetDlgItemText(IDC_DIO_PORTWISE, Cs(EdasText(62)));
    SetDlgItemText(IDC_DIO_BITWISE, Cs(EdasText(63)));
    CheckRadioButton(IDC_DIO_PORT0, IDC_DIO_PORT1, m_nPort == 1 ? IDC_DIO_PORT1 : IDC_DIO_PORT0);
    CheckRadioButton(IDC_DIO_PORTWISE, IDC_DIO_BITWISE, m_bBitwise ? IDC_DIO_BITWISE : IDC_DIO_PORTWISE);
    if (m_bOutput) {
      SetDlgItemText(1903, Cs(EdasText(68)));
      Put(IDC_DO_INIT, IntText(m_nInit));
    }
  }
  bool Take() override {
    LONG init = 0;
    if (m_bOutput) {
      OnInitLeft();
      if (!nStr2Int(Get(IDC_DO_INIT), &init)) return false;
    }
    m_nPort = IsDlgButtonChecked(IDC_DIO_PORT1) ? 1 : 0;
    m_bBitwise = IsDlgButtonChecked(IDC_DIO_BITWISE) != 0;
    m_nInit = static_cast<SHORT>(init);
    return true;
  }
  // Leaving the initial value: blank counts as 0, the value stays a byte.
  afx_msg void OnInitLeft() {
    std::string t = Get(IDC_DO_INIT);
    if (BlankStrip(t).empty()) t = "0";
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (end != t.c_str() && *end == '\0') {
      if (v >= 256) t = "255";
      if (v < 0) t = "0";
    }
    Put(IDC_DO_INIT, t);
  }
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bOutput;
};

BEGIN_MESSAGE_MAP(TDlgDIO, TDlgBlock)
ON_EN_KILLFOCUS(IDC_DO_INIT, OnInitLeft)
END_MESSAGE_MAP()

// --- rate generator ---

class TDlgRG : public TDlgBlock {
 public:
  TDlgRG() : TDlgBlock(IDD_EDAS_RG, HostMainWindow(), 109, kHelpRG) {}
  double m_rFrequency = 0;
  SHORT m_nMode = 0;

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(EdasText(110)));
    SetDlgItemText(1902, Cs(EdasText(111)));
    SetDlgItemText(IDC_RG_PULSE, Cs(EdasText(112)));
    SetDlgItemText(IDC_RG_SQUARE, Cs(EdasText(113)));
    Put(IDC_RG_FREQ, FloatText(3, m_rFrequency));
    CheckRadioButton(IDC_RG_PULSE, IDC_RG_SQUARE, m_nMode == 1 ? IDC_RG_SQUARE : IDC_RG_PULSE);
  }
  bool Take() override {
    double f = rStr2Doub(BlankStrip(Get(IDC_RG_FREQ)).empty() ? "0" : Get(IDC_RG_FREQ));
    if (f < 0.0009 || f > 1000000.0) {
      EdasErrorShow(EdasText(35));
      SetDlgItemText(IDC_RG_FREQ, "1");
    } else {
      m_rFrequency = f;
    }
    m_nMode = IsDlgButtonChecked(IDC_RG_SQUARE) ? 1 : 0;
    return true;
  }
  afx_msg void OnFrequencyLeft() {
    std::string t = Get(IDC_RG_FREQ);
    double f = BlankStrip(t).empty() ? 0.0 : std::atof(t.c_str());
    if (f > 1000000.0) Put(IDC_RG_FREQ, "1000000");
    if (f < 0.001) Put(IDC_RG_FREQ, "0.001");
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TDlgRG, TDlgBlock)
ON_EN_KILLFOCUS(IDC_RG_FREQ, OnFrequencyLeft)
END_MESSAGE_MAP()

// --- lock ---

class TDlgLock : public TDlgBlock {
 public:
  TDlgLock() : TDlgBlock(IDD_EDAS_LOCK, HostMainWindow(), 98, kHelpLock) {}
  TLockParameters m_p{};

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(EdasText(93)));
    SetDlgItemText(1902, Cs(EdasText(94)));
    SetDlgItemText(1903, Cs(EdasText(95)));
    for (int i = 0; i < 16; ++i) {
      SetDlgItemText(IDC_LOCK_AI1 + i, Cs(EdasText(96) + " " + IntText(i + 1)));
      CheckDlgButton(IDC_LOCK_AI1 + i, m_p.aLockAI[i] ? BST_CHECKED : BST_UNCHECKED);
    }
    for (int i = 0; i < 2; ++i) {
      SetDlgItemText(IDC_LOCK_AO1 + i, Cs(EdasText(96) + " " + IntText(i + 1)));
      CheckDlgButton(IDC_LOCK_AO1 + i, m_p.aLockAO[i] ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemText(IDC_LOCK_DIO0 + i, Cs(EdasText(97) + " " + IntText(i)));
      CheckDlgButton(IDC_LOCK_DIO0 + i, m_p.aLockDIO[i] ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  bool Take() override {
    for (int i = 0; i < 16; ++i) m_p.aLockAI[i] = IsDlgButtonChecked(IDC_LOCK_AI1 + i) ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
      m_p.aLockAO[i] = IsDlgButtonChecked(IDC_LOCK_AO1 + i) ? 1 : 0;
      m_p.aLockDIO[i] = IsDlgButtonChecked(IDC_LOCK_DIO0 + i) ? 1 : 0;
    }
    return true;
  }
};

}  // namespace

// --- the blocks' dialogs ---

bool TAOBlock::ShowDialog() {
  TDlgAO dlg;
  dlg.m_sName = sgConnectedEdas.Get();
  dlg.m_nChannel = Parameters.nAktiverKanal;
  if (dlg.DoModal() != IDOK) return false;
  sgConnectedEdas.Set(dlg.m_sName);
  Parameters.aAOName[0].Set("");
  Parameters.aAOName[1].Set("");
  Parameters.aAORange[0] = Parameters.aAORange[1] = 4;
  Parameters.nAktiverKanal = dlg.m_nChannel;
  return true;
}

bool TDIBlock::ShowDialog() {
  TDlgDIO dlg(false);
  dlg.m_sName = sgConnectedEdas.Get();
  dlg.m_nPort = DIParameters.nPortNummer;
  dlg.m_bBitwise = DIParameters.fBitWeise != 0;
  if (dlg.DoModal() != IDOK) return false;
  sgConnectedEdas.Set(dlg.m_sName);
  DIParameters.nPortNummer = dlg.m_nPort;
  DIParameters.fBitWeise = dlg.m_bBitwise ? 1 : 0;
  return true;
}

bool TDOBlock::ShowDialog() {
  TDlgDIO dlg(true);
  dlg.m_sName = sgConnectedEdas.Get();
  dlg.m_nPort = DOParameters.nPortNummer;
  dlg.m_bBitwise = DOParameters.fBitWeise != 0;
  dlg.m_nInit = DOParameters.nInitWert;
  if (dlg.DoModal() != IDOK) return false;
  sgConnectedEdas.Set(dlg.m_sName);
  DOParameters.nPortNummer = dlg.m_nPort;
  DOParameters.fBitWeise = dlg.m_bBitwise ? 1 : 0;
  DOParameters.nInitWert = dlg.m_nInit;
  return true;
}

bool TRGBlock::ShowDialog() {
  TDlgRG dlg;
  dlg.m_sName = sgConnectedEdas.Get();
  dlg.m_rFrequency = Parameters.rRGFrequenz;
  dlg.m_nMode = Parameters.nRGMode;
  if (dlg.DoModal() != IDOK) return false;
  sgConnectedEdas.Set(dlg.m_sName);
  Parameters.rRGFrequenz = dlg.m_rFrequency;
  Parameters.nRGMode = dlg.m_nMode;
  return true;
}

bool TLockBlock::ShowDialog() {
  TDlgLock dlg;
  return RunRecordDialog(dlg, sgConnectedEdas, Parameters);
}

}  // namespace edas
