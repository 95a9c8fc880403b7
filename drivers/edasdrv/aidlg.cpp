// The analog-input block's dialog: a table of the 16 channels with one
// editor per column that writes into every selected row.
#include <cstdlib>

#include "blocks.h"
#include "blockdlg.h"

namespace edas {
namespace {

using namespace afxdlg;

// Edits the analog-input parameters through a table whose cell texts are the working copy. Show
// turns the parameters into texts, the editors below the table write their text into the selected
// rows, and Take turns the texts back into numbers. Selecting rows loads the editors from the
// first of them, and a flag keeps that loading from being taken for user input. The same text
// numbers serve display, choice lists and reading back, so they must agree in all three places.
constexpr int kColumns = 7;  // number, name, status, range, gain, connection, null reference

std::vector<AfxDialogItem> AiItems() {
  return {GroupBox("", 1900, 7, 7, 376, 30), LText("", IDC_LABEL_EDAS, 15, 20, 250, 8),
          PushButton("", IDC_BTN_EDAS, 325, 17, 50, 14),
          ListView(IDC_AI_GRID, 7, 42, 376, 180, LVS_REPORT | LVS_SHOWSELALWAYS),
          EditText(IDC_AI_NAME, 7, 227, 90, 14, ES_AUTOHSCROLL),
          ComboBox(IDC_AI_ACTIVE, 100, 227, 45, 60, CBS_DROPDOWNLIST),
          ComboBox(IDC_AI_RANGE, 148, 227, 50, 60, CBS_DROPDOWNLIST),
          ComboBox(IDC_AI_GAIN, 201, 227, 40, 60, CBS_DROPDOWNLIST),
          ComboBox(IDC_AI_CONNECTION, 244, 227, 40, 60, CBS_DROPDOWNLIST),
          ComboBox(IDC_AI_ZCHANNEL, 287, 227, 55, 120, CBS_DROPDOWNLIST),
          PushButton("", IDC_AI_RESET, 7, 250, 70, 14),
          DefPushButton("", IDOK, 150, 250, 70, 14),
          PushButton("", IDCANCEL, 230, 250, 70, 14),
          PushButton("", IDC_HELPBTN, 310, 250, 70, 14)};
}
AfxDialogRegistrar g_tplAI(IDD_EDAS_AI, AfxDialogTemplate{"", kBlockDialogStyle, 0, 0, 390, 270, AiItems()});

// Turns -2 and 1 to 16 into their own texts; all other values share the dashes.
std::string ZText(SHORT z) {
  if (z == -2) return EdasText(25);
  if (z >= 1 && z <= 16) return EdasText(96) + " " + IntText(z);
  return "---";
}

// The reverse of ZText. Dashes, foreign text and numbers outside 1 to 16 give -1, so a stored 0
// comes back as -1.
SHORT ZValue(const std::string& t) {
  if (t == EdasText(25)) return -2;
  std::string prefix = EdasText(96) + " ";
  if (t.compare(0, prefix.size(), prefix) == 0) {
    int n = std::atoi(t.c_str() + prefix.size());
    if (n >= 1 && n <= 16) return static_cast<SHORT>(n);
  }
  return -1;
}

// Works on its own copy of the parameters, m_p, which Show reads and Take fills.
class TDlgAI : public TDlgBlock {
 public:
  TDlgAI() : TDlgBlock(IDD_EDAS_AI, HostMainWindow(), 50, kHelpAI) {}
  TAIParameters m_p{};

 protected:
  void Show() override {
    SetDlgItemText(IDC_AI_RESET, Cs(EdasText(52)));
    CListCtrl* g = Grid();
    // Text numbers of the headings; 0 leaves the channel number column without one.
    const int headings[kColumns] = {0, 13, 14, 15, 16, 17, 18};
    const SHORT widths[kColumns] = {m_p.nBreiteColChannels, m_p.nBreiteColName, m_p.nBreiteColAktiv,
                                    m_p.nBreiteColRange, m_p.nBreiteColGain, m_p.nBreiteColDifferential,
                                    m_p.nBreiteColZChannel};
    for (int c = 0; c < kColumns; ++c) g->InsertColumn(c, Cs(headings[c] ? EdasText(headings[c]) : ""), LVCFMT_LEFT, widths[c]);
    for (int r = 0; r < 16; ++r) {
      g->InsertItem(r, Cs(IntText(r + 1)));
      g->SetItemText(r, 1, Cs(m_p.aAIName[r].Get()));
      g->SetItemText(r, 2, Cs(EdasText(m_p.aAIAktiv[r] ? 19 : 20)));
      g->SetItemText(r, 3, Cs(EdasText(m_p.aAIRange[r] == 1 ? 21 : 22)));
      // Only range 1 has its own text. Any other value shows as text 22, which Take reads back as
      // 4.
      g->SetItemText(r, 4, Cs(IntText(m_p.aAIGain[r])));
      g->SetItemText(r, 5, Cs(EdasText(m_p.aAIDifferential[r] == 1 ? 24 : 23)));
      g->SetItemText(r, 6, Cs(ZText(m_p.aAIZChannel[r])));
    }
    Fill(IDC_AI_ACTIVE, {EdasText(19), EdasText(20)});
    Fill(IDC_AI_RANGE, {EdasText(21), EdasText(22)});
    Fill(IDC_AI_GAIN, {"1", "10", "100"});
    Fill(IDC_AI_CONNECTION, {EdasText(23), EdasText(24)});
    // These entries must match what ZText produces, or the editor can't find the text of a cell.
    std::vector<std::string> z = {"---", EdasText(25)};
    for (int n = 1; n <= 16; ++n) z.push_back(EdasText(96) + " " + IntText(n));
    Fill(IDC_AI_ZCHANNEL, z);
  }
  bool Take() override {
    CListCtrl* g = Grid();
    // Widths the user dragged are kept with the block; that of the number column is not read back.
    m_p.nBreiteColName = static_cast<SHORT>(g->GetColumnWidth(1));
    m_p.nBreiteColAktiv = static_cast<SHORT>(g->GetColumnWidth(2));
    m_p.nBreiteColRange = static_cast<SHORT>(g->GetColumnWidth(3));
    m_p.nBreiteColGain = static_cast<SHORT>(g->GetColumnWidth(4));
    m_p.nBreiteColDifferential = static_cast<SHORT>(g->GetColumnWidth(5));
    m_p.nBreiteColZChannel = static_cast<SHORT>(g->GetColumnWidth(6));
    SHORT used = 0;
    for (int r = 0; r < 16; ++r) {
      auto cell = [&](int c) { return std::string(static_cast<LPCSTR>(g->GetItemText(r, c))); };
      // Names are cut to 30 characters.
      m_p.aAIName[r].Set(cell(1).substr(0, 30));
      m_p.aAIAktiv[r] = cell(2) == EdasText(19) ? 1 : 0;
      m_p.aAIRange[r] = cell(3) == EdasText(21) ? 1 : 4;
      // A gain other than 10 or 100 is stored as 1, even if the cell still shows an old value such
      // as 5.
      m_p.aAIGain[r] = cell(4) == "10" ? 10 : cell(4) == "100" ? 100 : 1;
      m_p.aAIDifferential[r] = cell(5) == EdasText(24) ? 1 : 0;
      m_p.aAIZChannel[r] = ZValue(cell(6));
      used += m_p.aAIAktiv[r];
    }
    // Kept in step with the flags just read: three active rows give 3.
    m_p.nAnzahlKanaele = used;
    return true;
  }
  // The editors show the first selected row.
  afx_msg void OnGridChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    if (m_bWriting) return;
    int row = FirstSelected();
    // With nothing selected the editors keep their last contents.
    if (row < 0) return;
    // Filling the name field raises a change notice. Without the flag, OnNameChanged would write
    // the first row's name into every selected row.
    m_bWriting = true;
    CListCtrl* g = Grid();
    Put(IDC_AI_NAME, std::string(static_cast<LPCSTR>(g->GetItemText(row, 1))));
    for (int c = 2; c < kColumns; ++c) {
      // Relies on consecutive control numbers: column 2 is the one after the name field, column 6
      // the fifth after it.
      auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_AI_NAME + c - 1));
      // A text missing from the list gives -1, which clears the editor's selection.
      combo->SetCurSel(combo->FindStringExact(-1, g->GetItemText(row, c)));
    }
    m_bWriting = false;
  }
  afx_msg void OnNameChanged() {
    if (!m_bWriting) WriteColumn(1, Get(IDC_AI_NAME));
  }
  afx_msg void OnComboChanged(UINT id) {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
    int sel = combo->GetCurSel();
    if (sel < 0 || m_bWriting) return;
    CString text;
    combo->GetLBText(sel, text);
    // Undoes the column-to-control arithmetic of OnGridChanged.
    WriteColumn(id - IDC_AI_NAME + 1, std::string(static_cast<LPCSTR>(text)));
  }
  afx_msg void OnReset() {
    CListCtrl* g = Grid();
    // Texts 120 to 125 hold the default widths of columns 1 to 6, the same ones a new block starts
    // with.
    for (int c = 1; c < kColumns; ++c) g->SetColumnWidth(c, std::atoi(EdasText(119 + c).c_str()));
  }
  DECLARE_MESSAGE_MAP()

 private:
  CListCtrl* Grid() { return static_cast<CListCtrl*>(GetDlgItem(IDC_AI_GRID)); }
  // Gives -1 when no row is selected.
  int FirstSelected() {
    POSITION pos = Grid()->GetFirstSelectedItemPosition();
    return pos ? Grid()->GetNextSelectedItem(pos) : -1;
  }
  // Changes every selected row, so one edit can set several channels at once.
  void WriteColumn(int column, const std::string& text) {
    CListCtrl* g = Grid();
    for (int r = 0; r < 16; ++r) {
      if (g->GetItemState(r, LVIS_SELECTED) & LVIS_SELECTED) g->SetItemText(r, column, Cs(text));
    }
  }
  void Fill(int id, const std::vector<std::string>& items) {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
    for (const auto& s : items) combo->AddString(Cs(s));
  }
  bool m_bWriting = false;
};

// One handler serves all five lists through a range of control numbers, so a control numbered
// between them would reach it too.
BEGIN_MESSAGE_MAP(TDlgAI, TDlgBlock)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_AI_GRID, OnGridChanged)
ON_EN_CHANGE(IDC_AI_NAME, OnNameChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_AI_ACTIVE, IDC_AI_ZCHANNEL, OnComboChanged)
ON_BN_CLICKED(IDC_AI_RESET, OnReset)
END_MESSAGE_MAP()

}  // namespace

bool TAIBlock::ShowDialog() {
  TDlgAI dlg;
  return RunRecordDialog(dlg, sgConnectedEdas, Parameters);
}

}  // namespace edas
