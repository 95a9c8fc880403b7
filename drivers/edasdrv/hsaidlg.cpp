// The high-speed input block's dialog (TDlgHSAI) and its sub-dialogs: start
// mode and trigger, measuring mode, measurement parameters with the
// previews of the unit's clock and buffer, and the buffer display.
#include <cmath>
#include <cstdlib>

#include "blocks.h"
#include "blockdlg.h"

namespace edas {
namespace {

using namespace afxdlg;

// Takes the items by value and adds OK, Cancel and Help at height y. The captions stay empty
// because the dialogs set their texts at run time.
std::vector<AfxDialogItem> Buttons(std::vector<AfxDialogItem> items, int y) {
  items.push_back(DefPushButton("", IDOK, 7, y, 60, 14));
  items.push_back(PushButton("", IDCANCEL, 72, y, 60, 14));
  items.push_back(PushButton("", IDC_HELPBTN, 137, y, 60, 14));
  return items;
}

// Each WS_GROUP opens a new set of radio buttons, so range, wiring and gain are chosen
// independently of each other.
AfxDialogRegistrar g_tplHSAI(IDD_EDAS_HSAI, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 330, 250, Buttons({
    GroupBox("", 1900, 7, 7, 316, 30), LText("", IDC_LABEL_EDAS, 15, 20, 230, 8),
    PushButton("", IDC_BTN_EDAS, 265, 17, 50, 14),
    GroupBox("", 1901, 7, 42, 160, 180),
    ListView(IDC_HS_GRID, 12, 54, 150, 145, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
    EditText(IDC_HS_NAME, 12, 203, 150, 14, ES_AUTOHSCROLL),
    GroupBox("", 1902, 172, 42, 151, 28),
    AutoRadioButton("+/- 10 V", IDC_HS_RANGE10, 178, 54, 60, 10, WS_GROUP),
    AutoRadioButton("0 - 10 V", IDC_HS_RANGE0, 245, 54, 60, 10),
    GroupBox("", 1903, 172, 74, 151, 28),
    AutoRadioButton("single ended", IDC_HS_SINGLE, 178, 86, 65, 10, WS_GROUP),
    AutoRadioButton("differential", IDC_HS_DIFF, 245, 86, 65, 10),
    GroupBox("", 1904, 172, 106, 151, 28),
    AutoRadioButton("1", IDC_HS_GAIN1, 178, 118, 35, 10, WS_GROUP),
    AutoRadioButton("10", IDC_HS_GAIN10, 220, 118, 35, 10),
    AutoRadioButton("100", IDC_HS_GAIN100, 262, 118, 35, 10),
    PushButton("", IDC_HS_START, 172, 140, 73, 14), PushButton("", IDC_HS_MEAS, 250, 140, 73, 14),
    PushButton("", IDC_HS_STOP, 172, 158, 73, 14), PushButton("", IDC_HS_SPANNER, 250, 158, 73, 14)}, 228)});

AfxDialogRegistrar g_tplTR(IDD_EDAS_TR, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 210, 130, Buttons({
    GroupBox("", 1901, 7, 7, 196, 28),
    AutoRadioButton("", IDC_TR_HOST, 15, 19, 80, 10, WS_GROUP),
    AutoRadioButton("", IDC_TR_TRIGGER, 100, 19, 80, 10),
    GroupBox("", IDC_TR_GROUP, 7, 40, 196, 64),
    LText("", IDC_TR_LABEL, 15, 54, 60, 8), EditText(IDC_TR_THRESHOLD, 80, 52, 60, 14, ES_AUTOHSCROLL),
    GroupBox("", IDC_TR_EDGEGROUP, 15, 72, 180, 26),
    AutoRadioButton("", IDC_TR_RISING, 22, 84, 70, 10, WS_GROUP),
    AutoRadioButton("", IDC_TR_FALLING, 100, 84, 70, 10)}, 110)});

// TDlgStop reaches the three buttons as IDC_STOP_SINGLE plus 0 to 2, so their identifiers must
// stay consecutive and in this order.
AfxDialogRegistrar g_tplStop(IDD_EDAS_STOP, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 210, 90, Buttons({
    GroupBox("", 1901, 7, 7, 196, 56),
    AutoRadioButton("", IDC_STOP_SINGLE, 15, 19, 100, 10, WS_GROUP),
    AutoRadioButton("", IDC_STOP_SEQUENCE, 15, 33, 100, 10),
    AutoRadioButton("", IDC_STOP_CONTINUOUS, 15, 47, 100, 10)}, 70)});

AfxDialogRegistrar g_tplMeas(IDD_EDAS_MEAS, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 250, 200, Buttons({
    GroupBox("", 1901, 7, 7, 236, 70),
    LText("", 1902, 15, 20, 80, 8), EditText(IDC_MEAS_CHANNELS, 100, 18, 50, 14, ES_AUTOHSCROLL),
    LText("", 1903, 15, 36, 80, 8), EditText(IDC_MEAS_PACKETS, 100, 34, 50, 14, ES_AUTOHSCROLL),
    LText("", 1904, 15, 52, 80, 8), LText("", IDC_MEAS_BUFFERSIZE, 100, 52, 100, 8),
    LText("", 1905, 15, 64, 80, 8), LText("", IDC_MEAS_PACKETSIZE, 100, 64, 100, 8),
    GroupBox("", 1906, 7, 82, 236, 60),
    LText("", IDC_MEAS_FREQLABEL, 15, 96, 80, 8), EditText(IDC_MEAS_FREQ, 100, 94, 80, 14, ES_AUTOHSCROLL),
    LText("", 1907, 15, 112, 80, 8), LText("", IDC_MEAS_CLOCK, 100, 112, 100, 8),
    LText("", 1908, 15, 126, 80, 8), LText("", IDC_MEAS_PERCHANNEL, 100, 126, 100, 8),
    GroupBox("", 1909, 7, 146, 236, 28),
    AutoRadioButton("", IDC_MEAS_INTERNAL, 15, 158, 100, 10, WS_GROUP),
    AutoRadioButton("", IDC_MEAS_EXTERNAL, 120, 158, 100, 10)}, 180)});

// The CBS_DROPDOWN style lets the user type into the box, so its text need not be one of the
// entries; OnKindLeft and Take deal with that.
AfxDialogRegistrar g_tplSpanner(IDD_EDAS_SPANNER, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 210, 70, Buttons({
    LText("", 1901, 7, 9, 50, 8), ComboBox(IDC_SP_KIND, 60, 7, 100, 80, CBS_DROPDOWN),
    AutoCheckBox("", IDC_SP_ACTIVE, 7, 28, 60, 10)}, 50)});

// Held values of the open high-speed dialog, shared with its sub-dialogs.
struct THeld {
  double rSchwelle = 0;
  // TDlgHSAI::Show fills the structure by position, so the order of the fields here must match the
  // braces there. The defaults equal those of the block's constructor.
  SHORT nMode = 2, nStart = 0, nTrigger = 107, nStop = 0, nSchuesse = 2;
};

std::string SubCaption(int text) { return EdasCaption(EdasText(85) + " - " + EdasText(text)); }

// The frame of the sub-dialogs: caption, OK, Cancel, Help (context 7).
class TDlgSub : public CDialog {
 public:
  TDlgSub(UINT id, CWnd* owner, int caption) : CDialog(id, owner), m_nCaption(caption) {}

 protected:
  // The base call comes first; after it the derived dialog's Show fills the controls, and a
  // derived dialog need not override this method itself.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetWindowText(Cs(SubCaption(m_nCaption)));
    SetDlgItemText(IDOK, Cs(EdasText(45)));
    SetDlgItemText(IDCANCEL, Cs(EdasText(46)));
    SetDlgItemText(IDC_HELPBTN, Cs(EdasText(47)));
    Show();
    return TRUE;
  }
  // A Take that returns false keeps the dialog open. On Cancel Take is not called, so the members
  // keep the values the caller put in.
  void OnOK() override {
    if (Take()) CDialog::OnOK();
  }
  BOOL PreTranslateMessage(MSG* pMsg) override { return HelpKey(pMsg, kHelpHSAI) || CDialog::PreTranslateMessage(pMsg); }
  virtual void Show() {}
  virtual bool Take() { return true; }
  afx_msg void OnHelp() { EdasHelp(kHelpHSAI); }
  std::string Get(int id) const { return WndText(GetDlgItem(id)); }
  // Unchanged text is not written again, because writing to an edit field raises EN_CHANGE. This
  // ends the chain when a change handler corrects its own field.
  void Put(int id, const std::string& t) {
    if (Get(id) != t) SetDlgItemText(id, Cs(t));
  }
  // An identifier without a control is passed over.
  void Enable(int id, bool on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
  }
  DECLARE_MESSAGE_MAP()

 private:
  int m_nCaption;
};

BEGIN_MESSAGE_MAP(TDlgSub, CDialog)
ON_BN_CLICKED(IDC_HELPBTN, OnHelp)
END_MESSAGE_MAP()

// --- start mode and trigger ---

class TDlgTR : public TDlgSub {
 public:
  explicit TDlgTR(CWnd* owner) : TDlgSub(IDD_EDAS_TR, owner, 115) {}
  THeld m_h;

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(EdasText(71)));
    SetDlgItemText(IDC_TR_HOST, Cs(EdasText(72)));
    SetDlgItemText(IDC_TR_TRIGGER, Cs(EdasText(73)));
    SetDlgItemText(IDC_TR_GROUP, Cs(EdasText(73)));
    SetDlgItemText(IDC_TR_LABEL, Cs(EdasText(116)));
    SetDlgItemText(IDC_TR_EDGEGROUP, Cs(EdasText(117)));
    SetDlgItemText(IDC_TR_RISING, Cs(EdasText(118)));
    SetDlgItemText(IDC_TR_FALLING, Cs(EdasText(119)));
    Put(IDC_TR_THRESHOLD, FloatText(2, m_h.rSchwelle));
    // Mode 3 is the falling edge; other values show as rising.
    CheckRadioButton(IDC_TR_RISING, IDC_TR_FALLING, m_h.nMode == 3 ? IDC_TR_FALLING : IDC_TR_RISING);
    CheckRadioButton(IDC_TR_HOST, IDC_TR_TRIGGER, m_h.nTrigger == 116 ? IDC_TR_TRIGGER : IDC_TR_HOST);
    // CheckRadioButton sends no click message, so the enabling of the trigger fields has to be
    // brought up to date by hand.
    OnSource();
  }
  // The source sets two values together, 116 with start 1 or 107 with start 0. THSAIBlock::Start
  // sets up the threshold only for the pair 1 and 116, so they must not drift apart.
  bool Take() override {
    m_h.rSchwelle = rStr2Doub(Get(IDC_TR_THRESHOLD));
    m_h.nMode = IsDlgButtonChecked(IDC_TR_FALLING) ? 3 : 2;
    bool trigger = IsDlgButtonChecked(IDC_TR_TRIGGER) != 0;
    m_h.nTrigger = trigger ? 116 : 107;
    m_h.nStart = trigger ? 1 : 0;
    return true;
  }
  afx_msg void OnSource() {
    bool on = IsDlgButtonChecked(IDC_TR_TRIGGER) != 0;
    for (int id : {IDC_TR_GROUP, IDC_TR_LABEL, IDC_TR_THRESHOLD, IDC_TR_EDGEGROUP, IDC_TR_RISING, IDC_TR_FALLING})
      Enable(id, on);
  }
  // The limits are applied when the field loses the focus, not while typing: 12.5 becomes 10, -11
  // becomes -10 and an empty field 0. A text within the limits stays as it was typed.
  afx_msg void OnThresholdLeft() {
    std::string t = Get(IDC_TR_THRESHOLD);
    if (BlankStrip(t).empty()) t = "0";
    double v = std::atof(t.c_str());
    if (v > 10) t = "10";
    if (v < -10) t = "-10";
    Put(IDC_TR_THRESHOLD, t);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TDlgTR, TDlgSub)
ON_BN_CLICKED(IDC_TR_HOST, OnSource)
ON_BN_CLICKED(IDC_TR_TRIGGER, OnSource)
ON_EN_KILLFOCUS(IDC_TR_THRESHOLD, OnThresholdLeft)
END_MESSAGE_MAP()

// --- measuring mode ---

class TDlgStop : public TDlgSub {
 public:
  explicit TDlgStop(CWnd* owner) : TDlgSub(IDD_EDAS_STOP, owner, 136) {}
  // Also the index of the radio button: 0 single, 1 sequence, 2 continuous.
  SHORT m_nSchuesse = 2;

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(" " + EdasText(136) + " "));
    for (int i = 0; i < 3; ++i) SetDlgItemText(IDC_STOP_SINGLE + i, Cs(EdasText(137 + i)));
    // A value outside 0 to 2 is shown as single, so no identifier beyond the three buttons is
    // addressed.
    int item = m_nSchuesse >= 0 && m_nSchuesse <= 2 ? m_nSchuesse : 0;
    CheckRadioButton(IDC_STOP_SINGLE, IDC_STOP_CONTINUOUS, IDC_STOP_SINGLE + item);
  }
  // If no button is checked, the value stays as it came in.
  bool Take() override {
    for (int i = 0; i < 3; ++i) {
      if (IsDlgButtonChecked(IDC_STOP_SINGLE + i)) m_nSchuesse = static_cast<SHORT>(i);
    }
    return true;
  }
};

// --- measurement parameters ---

class TDlgMeas : public TDlgSub {
 public:
  TDlgMeas(CWnd* owner, const std::string& name) : TDlgSub(IDD_EDAS_MEAS, owner, 140), m_sName(name) {}
  // A full copy of the block's parameters; Take changes just the channels, packets, pacer and
  // rate, and the rest goes back to the caller untouched.
  THSAIParameters m_p{};
  bool m_bBufferRed = false;
  bool m_bClockRed = false;

 protected:
  void Show() override {
    const int labels[][2] = {{1901, 75}, {1902, 76}, {1903, 77}, {1904, 132}, {1905, 143}, {IDC_MEAS_FREQLABEL, 81},
                             {1907, 133}, {1908, 134}, {1909, 78}, {IDC_MEAS_INTERNAL, 79}, {IDC_MEAS_EXTERNAL, 80}};
    for (const auto& l : labels) SetDlgItemText(l[0], Cs(EdasText(l[1])));
    SetDlgItemText(1906, Cs(" " + EdasText(79) + " "));
    // The unit may be unknown, for instance when no list exists. Then the buffer preview stays
    // empty and Take leaves out the size check.
    m_pUnit = Driver().EdasList ? Driver().EdasList->Find(m_sName) : nullptr;
    // Each Put below raises EN_CHANGE. The flag keeps the handlers from correcting fields and
    // computing previews while some are still empty; both previews run once at the end instead.
    m_bShowing = true;
    Put(IDC_MEAS_FREQ, FloatText(3, m_p.rRGFrequenz));
    Put(IDC_MEAS_PACKETS, IntText(m_p.nPaketeGesamt));
    // The field shows the real number of channels, one more than is stored; Take subtracts it
    // again.
    Put(IDC_MEAS_CHANNELS, IntText(m_p.nChannelCount + 1));
    m_bShowing = false;
    bool external = m_p.nPacer == 104;
    CheckRadioButton(IDC_MEAS_INTERNAL, IDC_MEAS_EXTERNAL, external ? IDC_MEAS_EXTERNAL : IDC_MEAS_INTERNAL);
    Enable(IDC_MEAS_FREQ, !external);
    Enable(IDC_MEAS_FREQLABEL, !external);
    BufferPreview();
    ClockPreview();
  }
  bool Take() override {
    LONG channels = std::atol(Get(IDC_MEAS_CHANNELS).c_str());
    LONG packets = std::atol(Get(IDC_MEAS_PACKETS).c_str());
    m_p.nChannelCount = static_cast<SHORT>(channels - 1);
    m_p.nPaketeGesamt = static_cast<SHORT>(packets);
    // The product is formed in 64 bits. 16 channels, 2 packets and a packet size of 1000 make
    // exactly 32000 and pass; 3 packets make 48000 and bring the message. It only informs: the
    // values are kept and Take goes on.
    if (m_pUnit && static_cast<long long>(channels) * packets * m_pUnit->nPaketSizeAIHS > 32000)
      EdasErrorShow("EDAS-Buffer kann nur bis 32000 Werte allockiert werden");
    m_p.nPacer = IsDlgButtonChecked(IDC_MEAS_EXTERNAL) ? 104 : 101;
    double f = rStr2Doub(Get(IDC_MEAS_FREQ));
    // These limits lie inside those of THSAIBlock::RecordUsable, 0.0009 to 1000000, so a rate
    // taken here is not refused there.
    if (f < 0.001) f = 0.001;
    if (f > 100000) f = 100000;
    m_p.rRGFrequenz = f;
    return true;
  }
  // Corrects the field while the user types: 17 becomes 16, and an empty field or 0 becomes 1. The
  // correcting Put calls this handler again with the valid number, which then changes nothing
  // further.
  afx_msg void OnChannels() {
    if (m_bShowing) return;
    std::string t = Get(IDC_MEAS_CHANNELS);
    long v = BlankStrip(t).empty() ? 0 : std::atol(t.c_str());
    if (v > 16) Put(IDC_MEAS_CHANNELS, "16");
    if (v <= 0) Put(IDC_MEAS_CHANNELS, "1");
    BufferPreview();
    ClockPreview();
  }
  // An empty field or 0 becomes 1. The clock does not depend on the packets, so only the buffer
  // preview is renewed.
  afx_msg void OnPackets() {
    if (m_bShowing) return;
    if (std::atol(Get(IDC_MEAS_PACKETS).c_str()) <= 0) Put(IDC_MEAS_PACKETS, "1");
    BufferPreview();
  }
  // The rate is not corrected here, so that half-typed numbers remain possible; Take applies the
  // limits.
  afx_msg void OnFrequency() {
    if (!m_bShowing) ClockPreview();
  }
  // With the external clock the rate and the clock previews do not apply, so the whole group is
  // disabled.
  afx_msg void OnPacer() {
    bool on = IsDlgButtonChecked(IDC_MEAS_INTERNAL) != 0;
    for (int id : std::initializer_list<int>{1906, IDC_MEAS_FREQ, IDC_MEAS_FREQLABEL, 1907, IDC_MEAS_CLOCK, 1908, IDC_MEAS_PERCHANNEL}) Enable(id, on);
  }
  DECLARE_MESSAGE_MAP()

 private:
  void BufferPreview() {
    if (m_pUnit == nullptr) return;
    long long packets = std::atol(Get(IDC_MEAS_PACKETS).c_str());
    // Two bytes for each 16-bit value: 2 packets, 16 channels and a packet size of 100 give 6400.
    // The 64-bit packets make the whole product 64 bits wide.
    long long b = 2 * packets * std::atol(Get(IDC_MEAS_CHANNELS).c_str()) * m_pUnit->nPaketSizeAIHS;
    Put(IDC_MEAS_BUFFERSIZE, std::to_string(b) + " Byte");
    long long per = packets > 0 ? std::llround(static_cast<double>(b) / packets) : 0;
    Put(IDC_MEAS_PACKETSIZE, std::to_string(4 * per) + " Byte");
    // 64000 bytes are the 32000 values that Take still accepts without a message.
    m_bBufferRed = b >= 64001;
  }
  // Shows the rate the unit can really make, not the one typed in: the counters are whole numbers,
  // so the wanted rate is turned into counts and these back into a rate.
  void ClockPreview() {
    long channels = std::atol(Get(IDC_MEAS_CHANNELS).c_str());
    std::string text = Get(IDC_MEAS_FREQ);
    m_bClockRed = false;
    if (channels <= 0 || BlankStrip(text).empty()) {
      Put(IDC_MEAS_CLOCK, "");
      return;
    }
    // The same total as in THSAIBlock::Start: the rate per channel times the number of channels.
    double f = std::atof(text.c_str()) * channels;
    // The library is opened just for this one call and closed again before the result is judged,
    // so the early return below leaves nothing open.
    NpciInit();
    WORD c1 = 0, c2 = 0;
    Npci().nFrequencyToRGCounts(f, 1, &c1, &c2);
    NpciDeinit();
    // The counts start at 0, so a call that does not set them ends up here as well; going on would
    // divide by zero.
    if (c1 == 0 || c2 == 0) {
      Put(IDC_MEAS_CLOCK, "");
      Put(IDC_MEAS_PERCHANNEL, "");
      return;
    }
    // Counts of 40 and 100 give 1000 Hz in all, which is 62.5 Hz for each of 16 channels.
    double clock = 4000000.0 / c1 / c2;
    Put(IDC_MEAS_CLOCK, FloatText(3, clock) + " Hz");
    m_bClockRed = clock > 100000 || clock < 0.001;
    Put(IDC_MEAS_PERCHANNEL, FloatText(3, clock / channels) + " Hz");
  }
  std::string m_sName;
  TEdas* m_pUnit = nullptr;
  // True only while Show fills the fields; the change handlers then do nothing.
  bool m_bShowing = false;
};

BEGIN_MESSAGE_MAP(TDlgMeas, TDlgSub)
ON_EN_CHANGE(IDC_MEAS_CHANNELS, OnChannels)
ON_EN_CHANGE(IDC_MEAS_PACKETS, OnPackets)
ON_EN_CHANGE(IDC_MEAS_FREQ, OnFrequency)
ON_BN_CLICKED(IDC_MEAS_INTERNAL, OnPacer)
ON_BN_CLICKED(IDC_MEAS_EXTERNAL, OnPacer)
END_MESSAGE_MAP()

// --- buffer display ---

// Display kinds and their texts, in the order of the pairs.
const int kKindTexts[5] = {130, 127, 126, 128, 129};  // 0 text, 1 horizontal, 2 vertical, 3 pie, 4 needle

class TDlgSpanner : public TDlgSub {
 public:
  explicit TDlgSpanner(CWnd* owner) : TDlgSub(IDD_EDAS_SPANNER, owner, 131) {}
  // An index into kKindTexts, 0 to 4.
  BYTE m_nKind = 3;
  SHORT m_bOn = 1;

 protected:
  void Show() override {
    SetDlgItemText(1901, Cs(EdasText(142) + ":"));
    SetDlgItemText(IDC_SP_ACTIVE, Cs(EdasText(141)));
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SP_KIND));
    // The entries are added in the order of the text numbers, which differs from the order of the
    // kinds. So a kind is selected and read back by its text, not by its position: kind 3 is text
    // 128.
    for (int t = 126; t <= 130; ++t) combo->AddString(Cs(EdasText(t)));
    int kind = m_nKind <= 4 ? m_nKind : 3;
    combo->SelectString(-1, Cs(EdasText(kKindTexts[kind])));
    CheckDlgButton(IDC_SP_ACTIVE, m_bOn == 1 ? BST_CHECKED : BST_UNCHECKED);
    Enable(IDC_SP_KIND, m_bOn == 1);
  }
  bool Take() override {
    std::string t = Get(IDC_SP_KIND);
    // Kind 3 stays if the text in the box matches none of the five.
    m_nKind = 3;
    for (BYTE k = 0; k < 5; ++k) {
      if (t == EdasText(kKindTexts[k])) m_nKind = k;
    }
    m_bOn = IsDlgButtonChecked(IDC_SP_ACTIVE) ? 1 : 0;
    return true;
  }
  afx_msg void OnActive() { Enable(IDC_SP_KIND, IsDlgButtonChecked(IDC_SP_ACTIVE) != 0); }
  // Typed text that is not an entry is replaced by the first entry when the box loses the focus.
  afx_msg void OnKindLeft() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SP_KIND));
    if (combo->FindStringExact(-1, Cs(Get(IDC_SP_KIND))) < 0) combo->SetCurSel(0);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TDlgSpanner, TDlgSub)
ON_BN_CLICKED(IDC_SP_ACTIVE, OnActive)
ON_CBN_KILLFOCUS(IDC_SP_KIND, OnKindLeft)
END_MESSAGE_MAP()

// --- the main dialog ---

class TDlgHSAI : public TDlgBlock {
 public:
  TDlgHSAI() : TDlgBlock(IDD_EDAS_HSAI, HostMainWindow(), 85, kHelpHSAI) {}
  // The dialog's own copy. Changes from the sub-dialogs gather here and in m_h, and reach the
  // block only when ShowDialog sees IDOK.
  THSAIParameters Parameters{};
  THeld m_h;

 protected:
  void Show() override {
    const int labels[][2] = {{1901, 84}, {1902, 82}, {1903, 86}, {1904, 89}, {IDC_HS_SINGLE, 87}, {IDC_HS_DIFF, 88},
                             {IDC_HS_START, 115}, {IDC_HS_MEAS, 140}, {IDC_HS_STOP, 136}, {IDC_HS_SPANNER, 131}};
    for (const auto& l : labels) SetDlgItemText(l[0], Cs(EdasText(l[1])));
    CListCtrl* g = Grid();
    g->InsertColumn(0, "", LVCFMT_LEFT, 30);
    g->InsertColumn(1, Cs(EdasText(13)), LVCFMT_LEFT, 110);
    m_asNames.clear();
    // The names are edited in m_asNames and go back in Take. They must be filled before Rows,
    // which reads them.
    for (const auto& n : Parameters.aHSAIName) m_asNames.push_back(n.Get());
    // One setting serves all channels, so the first entry stands for the whole list; Take writes
    // it to all of them. Ranges other than 1 show as +/- 10 V and gains other than 10 and 100 as
    // 1.
    const TAIListItem& first = Parameters.HSAIList[0];
    CheckRadioButton(IDC_HS_RANGE10, IDC_HS_RANGE0, first.nRange == 1 ? IDC_HS_RANGE0 : IDC_HS_RANGE10);
    CheckRadioButton(IDC_HS_GAIN1, IDC_HS_GAIN100,
                     first.nGain == 10 ? IDC_HS_GAIN10 : first.nGain == 100 ? IDC_HS_GAIN100 : IDC_HS_GAIN1);
    CheckRadioButton(IDC_HS_SINGLE, IDC_HS_DIFF, first.nDifferential == 1 ? IDC_HS_DIFF : IDC_HS_SINGLE);
    m_h = THeld{Parameters.rSchwelle, Parameters.nMode, Parameters.nStart, Parameters.nTrigger, Parameters.nStop,
                Parameters.nSchuesse};
    Rows();
  }
  bool Take() override {
    SHORT gain = IsDlgButtonChecked(IDC_HS_GAIN100) ? 100 : IsDlgButtonChecked(IDC_HS_GAIN10) ? 10 : 1;
    SHORT range = IsDlgButtonChecked(IDC_HS_RANGE0) ? 1 : 4;
    SHORT diff = IsDlgButtonChecked(IDC_HS_DIFF) ? 1 : 0;
    // All 16 entries are written, also those above the chosen channel count, so a later increase
    // finds valid settings.
    for (SHORT i = 0; i < 16; ++i) {
      // 30 characters is also the limit that LoadRecord puts on a name.
      Parameters.aHSAIName[i].Set(m_asNames[i].substr(0, 30));
      Parameters.HSAIList[i] = TAIListItem{i, gain, range, diff, -1};
    }
    Parameters.rSchwelle = m_h.rSchwelle;
    Parameters.nMode = m_h.nMode;
    Parameters.nStart = m_h.nStart;
    Parameters.nTrigger = m_h.nTrigger;
    Parameters.nStop = m_h.nStop;
    Parameters.nSchuesse = m_h.nSchuesse;
    return true;
  }
  // The sub-dialog works on a copy of m_h, so Cancel there changes nothing. Its values enter
  // Parameters in Take.
  afx_msg void OnStart() {
    TDlgTR dlg(this);
    dlg.m_h = m_h;
    if (dlg.DoModal() == IDOK) m_h = dlg.m_h;
  }
  afx_msg void OnStop() {
    TDlgStop dlg(this);
    dlg.m_nSchuesse = m_h.nSchuesse;
    if (dlg.DoModal() == IDOK) m_h.nSchuesse = dlg.m_nSchuesse;
  }
  // Unlike the other values, these go straight into Parameters. Edited names and the trigger
  // values survive the assignment because they are held in m_asNames and m_h. The grid is rebuilt
  // as the number of channels may have changed.
  afx_msg void OnMeas() {
    TDlgMeas dlg(this, Get(IDC_LABEL_EDAS));
    dlg.m_p = Parameters;
    if (dlg.DoModal() == IDOK) {
      Parameters = dlg.m_p;
      Rows();
    }
  }
  afx_msg void OnSpanner() {
    TDlgSpanner dlg(this);
    dlg.m_nKind = Parameters.nVoyeurType;
    dlg.m_bOn = Parameters.bSpannerOn;
    if (dlg.DoModal() == IDOK) {
      Parameters.nVoyeurType = dlg.m_nKind;
      Parameters.bSpannerOn = dlg.m_bOn;
    }
  }
  // The name editor shows the selected channel's name and writes it back.
  afx_msg void OnGridChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    // Filling the grid raises this message too; the rows are then still being built.
    if (m_bFilling) return;
    POSITION pos = Grid()->GetFirstSelectedItemPosition();
    m_nRow = pos ? Grid()->GetNextSelectedItem(pos) : -1;
    // m_nRow must already be the new row here: the Put raises EN_CHANGE, and OnNameChanged writes
    // the text to m_nRow. With the old row still set, the old channel would get the new one's
    // name.
    if (m_nRow >= 0) Put(IDC_HS_NAME, m_asNames[m_nRow]);
  }
  afx_msg void OnNameChanged() {
    // Without a selected row the typed text belongs to no channel and is dropped.
    if (m_bFilling || m_nRow < 0) return;
    m_asNames[m_nRow] = Get(IDC_HS_NAME).substr(0, 30);
    Grid()->SetItemText(m_nRow, 1, Cs(m_asNames[m_nRow]));
  }
  DECLARE_MESSAGE_MAP()

 private:
  CListCtrl* Grid() { return static_cast<CListCtrl*>(GetDlgItem(IDC_HS_GRID)); }
  // Shows one row per channel, held between 1 and 16 so that the index into m_asNames stays in
  // range. Deleting the items loses the selection, so m_nRow goes back to -1.
  void Rows() {
    m_bFilling = true;
    CListCtrl* g = Grid();
    g->DeleteAllItems();
    int rows = Parameters.nChannelCount + 1;
    if (rows < 1) rows = 1;
    if (rows > 16) rows = 16;
    for (int r = 0; r < rows; ++r) {
      g->InsertItem(r, Cs(IntText(r)));
      g->SetItemText(r, 1, Cs(m_asNames[r]));
    }
    m_nRow = -1;
    m_bFilling = false;
  }
  std::vector<std::string> m_asNames;
  // The selected row, equal to the channel's index in m_asNames, or -1 for none.
  int m_nRow = -1;
  bool m_bFilling = false;
};

BEGIN_MESSAGE_MAP(TDlgHSAI, TDlgBlock)
ON_BN_CLICKED(IDC_HS_START, OnStart)
ON_BN_CLICKED(IDC_HS_STOP, OnStop)
ON_BN_CLICKED(IDC_HS_MEAS, OnMeas)
ON_BN_CLICKED(IDC_HS_SPANNER, OnSpanner)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_HS_GRID, OnGridChanged)
ON_EN_CHANGE(IDC_HS_NAME, OnNameChanged)
END_MESSAGE_MAP()

}  // namespace

// The dialog edits copies, and the block takes over the unit's name and the parameters only after
// OK.
bool THSAIBlock::ShowDialog() {
  TDlgHSAI dlg;
  dlg.m_sName = sgConnectedEdas.Get();
  dlg.Parameters = Parameters;
  bool ok = dlg.DoModal() == IDOK;
  if (ok) {
    sgConnectedEdas.Set(dlg.m_sName);
    Parameters = dlg.Parameters;
    // Only the kind is handed to the display. SpannerSet would also move the window back to the
    // stored position, which is not refreshed until SpannerGet runs.
    EdasSpanner.nKind = Parameters.nVoyeurType <= 4 ? Parameters.nVoyeurType : 3;
  }
  SpannerShow();
  return ok;
}

}  // namespace edas
