// The shift register block (type 5015): the input stream re-cut into
// windows of N values that advance by H values, through a ring buffer.
#include <blockfw/spin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "flowblocks.h"
#include "flowdlg.h"

namespace flow {

namespace {

constexpr WORD kInValues = 101, kInPercent = 102;
// The most values a window or the ring may hold.
constexpr long long kMostValues = 1LL << 28;

struct TOShiftParams {
  WORD unit = kInValues;
  double offset = 1.0;
  DWORD length = 256;  // per channel
  WORD newLength = 0;
};

enum { IDC_OFFSET = 1300, IDC_OFFSET_SPIN = 1160, IDC_VALUES = 1301, IDC_PERCENT = 1302, IDC_NEWSIZE = 1303,
       IDC_LENGTH = 1304, IDC_LENGTH_SPIN = 1161, IDC_HELP_SHIFT = 1305 };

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
      ShowOffset(std::max(FieldDouble(IDC_OFFSET) + (up ? 1.0 : -1.0), 0.0));
    } else if (id == IDC_LENGTH_SPIN) {
      const LONG v = FieldLong(IDC_LENGTH);
      ShowLong(IDC_LENGTH, std::max<LONG>(up ? lSpinPowerUp(v, 2) : lSpinPowerDown(v, 2), 1));
    }
  }
  afx_msg void OnOffsetLeft() { ShowOffset(FieldDouble(IDC_OFFSET)); }
  afx_msg void OnMode() { ShowOffset(FieldDouble(IDC_OFFSET)); }
  afx_msg void OnNewSize() { EnableLength(); }
  DECLARE_MESSAGE_MAP()

 private:
  // Negative offsets become 0; a percentage is at most 100; values are
  // whole numbers.
  void ShowOffset(double v) {
    if (!(v >= 0)) v = 0;
    if (Checked(IDC_PERCENT)) {
      ShowDouble(IDC_OFFSET, std::min(v, 100.0), "%g");
    } else {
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

class TOBlockOffsetRegister : public TOBlock {
 public:
  TOBlockOffsetRegister() {
    m_nType = 5015;
    m_p.length = static_cast<DWORD>(HostPacketSize(256));
  }
  void PortInfo(char* buffer) override {
    std::strcpy(buffer, "E,;A,");
    SetPortCounts(1, 1);
  }
  void EditParameters() override {
    TOShiftParams copy = m_p;
    TOOffsetRegisterDlg dialog(m_p);
    if (dialog.DoModal() != IDOK) m_p = copy;
  }
  LONG SaveRecord(HFILE file) override {
    TORecordWriter w(file);
    w.Head(8);
    w.Field(static_cast<DWORD>(m_llH));
    w.Field(static_cast<DWORD>(m_llN));
    w.Field(m_p.unit);
    w.Field(m_p.offset);
    w.Field(m_p.length);
    w.Field(m_p.newLength);
    return 1;
  }
  LONG LoadRecord(HFILE file) override {
    TORecordReader r(file);
    DWORD version = 0;
    if (!r.Head(nullptr, &version) || version < 402) return 1;
    DWORD derived = 0, length = 0;
    WORD unit = 0, newLength = 0;
    double offset = 0;
    r.Field(derived);
    r.Field(derived);
    if (r.Field(unit) && (unit == kInValues || unit == kInPercent)) m_p.unit = unit;
    if (r.Field(offset) && offset >= 0 && std::isfinite(offset)) m_p.offset = offset;
    if (r.Field(length) && length >= 1) m_p.length = length;
    if (r.Field(newLength)) m_p.newLength = newLength ? 1 : 0;
    return 1;
  }
  LONG InitRun() override {
    m_nStart = 1;
    return 1;
  }
  LONG_PTR Start() override { return 0; }
  LONG Stop() override {
    ReleaseHeld();
    return 1;
  }
  void ReleaseHeld() override {
    m_ring.clear();
    m_ring.shrink_to_fit();
    m_llFill = m_llN = 0;
  }
  // Connected pins are enough; the block looks at its slots itself.
  BOOL InputsReady(const TAcqSimFrame* frame) const override {
    return frame->anInputState[0] >= 0 && frame->anOutputState[0] >= 0;
  }

  LONG Process(TAcqSimFrame* frame) override {
    if (m_nStart && frame->ahInput[0] != nullptr) {
      LONG r = Begin(frame->ahInput[0]);
      if (r < 0) FreeInput(frame, 0);  // a header that does not fit its packet goes back
      if (r != 0) return ACQR_ERROR;
    }
    if (m_ring.empty()) return ACQR_NODATA;
    if (frame->ahInput[0] != nullptr) {
      bool refuse = false, taken = false;
      {
        TOPacketLock p(frame->ahInput[0]);
        if (!p.Valid() || p->header.nChannels != m_nChannels) {
          refuse = true;
        } else if (p->header.nValues <= static_cast<long long>(m_ring.size()) - m_llFill) {
          Append(p->afValues, p->header.nValues);
          taken = true;
        }
      }
      if (refuse || taken) FreeInput(frame, 0);
      if (refuse) return ACQR_NODATA;
    }
    if (frame->ahOutput[0] != nullptr || m_llFill < m_llN || m_llN == 0) return ACQR_NODATA;
    HGLOBAL handle = nullptr;
    TAcqPacket* out = NewLockedPacket(static_cast<LONG>(m_llN), &handle);
    if (out == nullptr) return ACQR_NODATA;
    out->header = m_template;
    out->header.nValues = static_cast<LONG>(m_llN);
    out->header.dXStart = m_dXStart;
    m_dXStart += static_cast<double>(m_llH / m_nChannels) * m_template.dXDelta;
    const size_t size = m_ring.size();
    for (long long i = 0; i < m_llN; ++i) out->afValues[i] = m_ring[(m_nRead + static_cast<size_t>(i)) % size];
    GlobalUnlock(handle);
    frame->ahOutput[0] = handle;
    m_nRead = (m_nRead + static_cast<size_t>(m_llH)) % size;
    m_llFill -= m_llH;
    return 0;
  }

  void DescribeParams(TOParamList& list) override {
    list.AddDouble("PkPckOffset", [this] { return m_p.offset; },
                   [this](double v) { return v > 0 && std::isfinite(v) && (m_p.offset = v, true); });
    list.AddLong("PkOffsetInMd", [this] { return static_cast<LONG>(m_p.unit); },
                 [this](LONG v) { return (v == kInValues || v == kInPercent) && (m_p.unit = static_cast<WORD>(v), true); });
    list.AddBool("PkChangeSz", [this] { return static_cast<LONG>(m_p.newLength); },
                 [this](LONG v) { return (v == 0 || v == 1) && (m_p.newLength = static_cast<WORD>(v), true); });
    list.AddLong("PkPckSz", [this] { return static_cast<LONG>(m_p.length); },
                 [this](LONG v) { return v > 0 && (m_p.length = static_cast<DWORD>(v), true); });
  }

 private:
  // The geometry of the run from its first packet.
  LONG Begin(HGLOBAL first) {
    TOPacketLock p(first);
    if (!p.Valid()) return -1;
    const LONG c = p->header.nChannels;
    const long long f = p->header.nValues;
    const long long n = m_p.newLength ? static_cast<long long>(m_p.length) * c : f;
    if (m_p.unit == kInPercent && m_p.offset > 100) m_p.offset = 100;
    // The hop counts whole samples of every channel, at least one.
    // An offset that is not a number counts as 0; converted, it stays within
    // what a 64-bit count holds.
    const double offset = std::isnan(m_p.offset) ? 0.0 : std::clamp(m_p.offset, 0.0, 1e15);
    long long h = m_p.unit == kInPercent ? static_cast<long long>(std::trunc(static_cast<double>(n / c) * 0.01 * offset)) * c
                                         : static_cast<long long>(std::trunc(offset)) * c;
    h = std::clamp<long long>(h, c, std::max<long long>(n, c));
    const long long ring = 2 * std::max(f, n);
    m_nStart = 0;
    if (n < 1 || ring > kMostValues) return ACQR_ERROR;
    try {
      m_ring.assign(static_cast<size_t>(ring), 0.0f);
    } catch (const std::bad_alloc&) {
      m_ring.clear();
      return ACQR_ERROR;
    }
    m_nChannels = c;
    m_llN = n;
    m_llH = h;
    m_template = p->header;
    m_dXStart = p->header.dXStart;
    m_llFill = 0;
    m_nRead = m_nWrite = 0;
    return 0;
  }
  void Append(const float* v, LONG count) {
    const size_t size = m_ring.size();
    for (LONG i = 0; i < count; ++i) {
      m_ring[m_nWrite] = v[i];
      m_nWrite = (m_nWrite + 1) % size;
    }
    m_llFill += count;
  }

  TOShiftParams m_p;
  std::vector<float> m_ring;
  size_t m_nRead = 0, m_nWrite = 0;
  long long m_llFill = 0, m_llN = 0, m_llH = 0;
  LONG m_nChannels = 0;
  TAcqPacketHeader m_template{};
  double m_dXStart = 0;
};

}  // namespace

TOBlock* NewShiftRegister() { return new TOBlockOffsetRegister(); }

}  // namespace flow
