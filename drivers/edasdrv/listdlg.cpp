// The list editor of EDAS units (TDlgEdasConf), the information box
// (TAboutForm), the error list after a run (TDlgErrorList) and the menu.
#include <afxcmn.h>
#include <afxwin.h>
#include <host/hostplug.h>

#include "blockdlg.h"
#include "edasentry.h"

namespace edas {
namespace {

using namespace afxdlg;

constexpr DWORD kDialogStyle = kBlockDialogStyle;
// Sizes the list editor accepts: one read fills the shared buffer at most.
constexpr LONG kMinPacket = 1;
constexpr LONG kMaxPacket = kMaxPaketSizeAI;

AfxDialogRegistrar g_tplList(IDD_EDAS_LIST, AfxDialogTemplate{"", kDialogStyle, 0, 0, 330, 200, {
    ListView(IDC_SG, 7, 7, 150, 160, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
    PushButton("", IDC_NEW, 7, 175, 45, 14),
    PushButton("", IDC_DEL, 57, 175, 45, 14),
    GroupBox("", 1901, 165, 7, 158, 32),
    LText("", 1902, 172, 21, 50, 8),
    EditText(IDC_NAME, 225, 19, 90, 14, ES_AUTOHSCROLL),
    GroupBox("", 1903, 165, 44, 158, 50),
    LText("", 1904, 172, 58, 60, 8),
    EditText(IDC_EDASIP, 235, 56, 80, 14, ES_AUTOHSCROLL),
    LText("", 1905, 172, 76, 60, 8),
    EditText(IDC_CLIENTIP, 235, 74, 80, 14, ES_AUTOHSCROLL),
    GroupBox("", 1906, 165, 99, 158, 50),
    LText("", 1907, 172, 113, 80, 8),
    EditText(IDC_SIZEHS, 260, 111, 55, 14, ES_AUTOHSCROLL | ES_NUMBER),
    LText("", 1908, 172, 131, 80, 8),
    EditText(IDC_SIZEAI, 260, 129, 55, 14, ES_AUTOHSCROLL | ES_NUMBER),
    PushButton("", IDC_PING, 165, 155, 45, 14),
    DefPushButton("OK", IDOK, 165, 175, 45, 14),
    PushButton("", IDCANCEL, 215, 175, 50, 14),
    PushButton("", IDC_HELPBTN, 270, 175, 45, 14)}});

AfxDialogRegistrar g_tplAbout(IDD_EDAS_ABOUT, AfxDialogTemplate{"", kDialogStyle, 0, 0, 250, 150, {
    EditText(IDC_MEMO, 7, 7, 236, 115, ES_MULTILINE | ES_READONLY | WS_VSCROLL),
    DefPushButton("OK", IDOK, 100, 128, 50, 14)}});

AfxDialogRegistrar g_tplErrors(IDD_EDAS_ERRORS, AfxDialogTemplate{"", kDialogStyle, 0, 0, 300, 180, {
    LText("", IDC_ERR_LABEL, 7, 7, 286, 8),
    EditText(IDC_MEMO, 7, 20, 286, 130, ES_MULTILINE | ES_READONLY | WS_VSCROLL),
    DefPushButton("OK", IDOK, 125, 158, 50, 14)}});

std::string Text(const CWnd* w) { return WndText(w); }

class TDlgEdasConf : public CDialog {
 public:
  explicit TDlgEdasConf(CWnd* parent) : CDialog(IDD_EDAS_LIST, parent) {}
  TEdasList LocalEdasList;
  TEdas* CurEdas = nullptr;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetWindowText(Cs(EdasCaption(EdasText(60))));
    SetDlgItemText(IDC_NEW, Cs(EdasText(57)));
    SetDlgItemText(IDC_DEL, Cs(EdasText(58)));
    SetDlgItemText(IDC_PING, Cs(EdasText(101)));
    SetDlgItemText(IDC_HELPBTN, Cs(EdasText(47)));
    SetDlgItemText(IDCANCEL, Cs(EdasText(46)));
    SetDlgItemText(IDOK, Cs(EdasText(45)));
    SetDlgItemText(1901, Cs(" " + EdasText(135) + " "));
    SetDlgItemText(1902, Cs(EdasText(100)));
    SetDlgItemText(1903, Cs(EdasText(102)));
    SetDlgItemText(1904, Cs(EdasText(103)));
    SetDlgItemText(1905, Cs(EdasText(104)));
    SetDlgItemText(1906, Cs(EdasText(105)));
    SetDlgItemText(1907, Cs(EdasText(106)));
    SetDlgItemText(1908, Cs(EdasText(107)));
    // Names and addresses take 15 characters.
    for (int id : std::initializer_list<int>{IDC_NAME, IDC_EDASIP, IDC_CLIENTIP}) static_cast<CEdit*>(GetDlgItem(id))->LimitText(15);
    if (auto* grid = Grid()) {
      grid->InsertColumn(0, "", LVCFMT_LEFT, 30);
      grid->InsertColumn(1, Cs(EdasText(152)), LVCFMT_LEFT, 180);
    }
    Refresh();
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override { return HelpKey(pMsg, kHelpList) || CDialog::PreTranslateMessage(pMsg); }

  afx_msg void OnNew() {
    auto unit = std::make_unique<TEdas>();
    unit->Initialize();
    unit->sgName.Set("...");
    LocalEdasList.Add("...", std::move(unit));
    Refresh();
  }
  afx_msg void OnDelete() {
    int i = IndexOfCur();
    if (LocalEdasList.Count() <= 1 || i < 0) return;
    LocalEdasList.Delete(i);
    CurEdas = LocalEdasList.Unit(i < LocalEdasList.Count() ? i : LocalEdasList.Count() - 1);
    Refresh();
  }
  afx_msg void OnPing() {
    if (CurEdas == nullptr) return;
    EnableAll(FALSE);
    EdasProbe(m_hWnd, CurEdas->sgEdasIPNummer.Get(), CurEdas->sgClientIPNummer.Get());
    EnableAll(TRUE);
  }
  afx_msg void OnHelp() { EdasHelp(kHelpList); }
  afx_msg void OnGridChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    if (m_bRefreshing) return;
    CListCtrl* grid = Grid();
    POSITION pos = grid->GetFirstSelectedItemPosition();
    int row = pos ? grid->GetNextSelectedItem(pos) : -1;
    if (row >= 0 && row < LocalEdasList.Count() && LocalEdasList.Unit(row) != CurEdas) {
      CurEdas = LocalEdasList.Unit(row);
      Refresh();
    }
  }
  afx_msg void OnNameChanged() {
    if (m_bRefreshing || CurEdas == nullptr) return;
    CurEdas->sgName.Set(Text(GetDlgItem(IDC_NAME)));
    int i = IndexOfCur();
    if (i >= 0) LocalEdasList.SetName(i, CurEdas->sgName.Get());
    Typed(IDC_NAME);
  }
  afx_msg void OnIpChanged(UINT id) {
    if (m_bRefreshing || CurEdas == nullptr) return;
    (id == IDC_EDASIP ? CurEdas->sgEdasIPNummer : CurEdas->sgClientIPNummer).Set(Text(GetDlgItem(id)));
    Typed(id);
  }
  afx_msg void OnSizeChanged(UINT id) {
    if (m_bRefreshing || CurEdas == nullptr) return;
    LONG v = 0;
    std::string t = Text(GetDlgItem(id));
    if (t.empty() || t.size() > 9) return;
    v = std::atol(t.c_str());
    if (v < kMinPacket) v = kMinPacket;
    if (v > kMaxPacket) v = kMaxPacket;
    (id == IDC_SIZEHS ? CurEdas->nPaketSizeAIHS : CurEdas->nPaketSizeAI) = v;
    Typed(id);
  }
  DECLARE_MESSAGE_MAP()

 private:
  CListCtrl* Grid() { return static_cast<CListCtrl*>(GetDlgItem(IDC_SG)); }
  int IndexOfCur() const {
    for (int i = 0; i < LocalEdasList.Count(); ++i) {
      if (LocalEdasList.Unit(i) == CurEdas) return i;
    }
    return -1;
  }
  void SetIfDiffers(int id, const std::string& text) {
    // The edit being typed into keeps its text and caret.
    if (id != m_nTyping && Text(GetDlgItem(id)) != text) SetDlgItemText(id, Cs(text));
  }
  void Refresh() {
    m_bRefreshing = true;
    CListCtrl* grid = Grid();
    grid->DeleteAllItems();
    for (int r = 0; r < LocalEdasList.Count(); ++r) {
      grid->InsertItem(r, Cs(IntText(r + 1)));
      grid->SetItemText(r, 1, Cs(LocalEdasList.Unit(r)->sgName.Get()));
    }
    int cur = IndexOfCur();
    if (cur >= 0) grid->SetItemState(cur, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (CurEdas) {
      SetIfDiffers(IDC_NAME, CurEdas->sgName.Get());
      SetIfDiffers(IDC_EDASIP, CurEdas->sgEdasIPNummer.Get());
      SetIfDiffers(IDC_CLIENTIP, CurEdas->sgClientIPNummer.Get());
      SetIfDiffers(IDC_SIZEHS, IntText(CurEdas->nPaketSizeAIHS));
      SetIfDiffers(IDC_SIZEAI, IntText(CurEdas->nPaketSizeAI));
    }
    m_bRefreshing = false;
  }
  void EnableAll(BOOL on) {
    for (int id : std::initializer_list<int>{IDC_SG, IDC_NEW, IDC_DEL, IDC_PING, IDC_NAME, IDC_EDASIP, IDC_CLIENTIP, IDC_SIZEHS, IDC_SIZEAI, IDOK,
                   IDCANCEL, IDC_HELPBTN}) {
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    }
  }
  void Typed(int id) {
    m_nTyping = id;
    Refresh();
    m_nTyping = 0;
  }
  bool m_bRefreshing = false;
  int m_nTyping = 0;
};

BEGIN_MESSAGE_MAP(TDlgEdasConf, CDialog)
ON_BN_CLICKED(IDC_NEW, OnNew)
ON_BN_CLICKED(IDC_DEL, OnDelete)
ON_BN_CLICKED(IDC_PING, OnPing)
ON_BN_CLICKED(IDC_HELPBTN, OnHelp)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_SG, OnGridChanged)
ON_EN_CHANGE(IDC_NAME, OnNameChanged)
ON_CONTROL_RANGE(EN_CHANGE, IDC_EDASIP, IDC_CLIENTIP, OnIpChanged)
ON_CONTROL_RANGE(EN_CHANGE, IDC_SIZEHS, IDC_SIZEAI, OnSizeChanged)
END_MESSAGE_MAP()

class TTextDialog : public CDialog {
 public:
  TTextDialog(UINT id, std::string caption, std::string label, std::vector<std::string> lines)
      : CDialog(id, CWnd::FromHandle(hKelMainWindowGet())),
        m_nTemplate(id),
        m_caption(std::move(caption)),
        m_label(std::move(label)),
        m_lines(std::move(lines)) {}

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetWindowText(Cs(m_caption));
    SetDlgItemText(IDOK, Cs(EdasText(45)));
    if (GetDlgItem(IDC_ERR_LABEL)) SetDlgItemText(IDC_ERR_LABEL, Cs(m_label));
    std::string memo;
    for (size_t i = 0; i < m_lines.size(); ++i) memo += (i ? "\r\n" : "") + m_lines[i];
    SetDlgItemText(IDC_MEMO, Cs(memo));
    GotoDlgCtrl(GetDlgItem(IDOK));
    return FALSE;
  }
  // The information box keeps the focus on OK: a click into its text
  // hands it back.
  afx_msg void OnMemoFocus() {
    if (m_nTemplate == IDD_EDAS_ABOUT) GotoDlgCtrl(GetDlgItem(IDOK));
  }
  DECLARE_MESSAGE_MAP()

 private:
  UINT m_nTemplate = 0;
  std::string m_caption, m_label;
  std::vector<std::string> m_lines;
};

BEGIN_MESSAGE_MAP(TTextDialog, CDialog)
ON_EN_SETFOCUS(IDC_MEMO, OnMemoFocus)
END_MESSAGE_MAP()

}  // namespace

std::string EdasListEdit(HWND parent, const std::string& currentName) {
  std::string result = currentName;
  TEdasList* list = Driver().EdasList.get();
  if (list == nullptr) return result;
  TDlgEdasConf form(CWnd::FromHandle(parent));
  form.LocalEdasList.Assign(*list);
  form.CurEdas = form.LocalEdasList.Find(currentName);
  if (form.CurEdas == nullptr) {
    if (form.LocalEdasList.Count() == 0) {
      auto unit = std::make_unique<TEdas>();
      unit->Initialize();
      unit->sgName.Set("...");
      form.LocalEdasList.Add("...", std::move(unit));
    }
    form.CurEdas = form.LocalEdasList.Unit(0);
  }
  if (form.DoModal() == IDOK) {
    result = form.CurEdas ? form.CurEdas->sgName.Get() : std::string();
    list->Clear();
    list->Assign(form.LocalEdasList);
  }
  return result;
}

void InfoBoxShow(const std::string& line1, const std::string& line2, const std::string& line3) {
  TTextDialog box(IDD_EDAS_ABOUT, EdasCaption(EdasText(49)), "",
                  {"", line1, line2, line3, "", EdasText(146), kMakerWebAddress, EdasText(148)});
  box.DoModal();
}

void ShowErrorList(const std::vector<std::string>& lines) {
  TTextDialog box(IDD_EDAS_ERRORS, EdasCaption(EdasText(145)), EdasText(144) + ":", lines);
  box.DoModal();
}

void MenuInsert(HWND window, WORD base, WORD position) {
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return;
  AppendMenuA(popup, MF_STRING, base, EdasText(2).c_str());
  AppendMenuA(popup, MF_STRING, base + 1, EdasText(3).c_str());
  // Before the host's item of that command; a window without a menu bar
  // takes no popup.
  if (!InsertMenuA(GetMenu(window), position, MF_BYCOMMAND | MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                   EdasText(4).c_str())) {
    DestroyMenu(popup);
    return;
  }
  DrawMenuBar(window);
}

}  // namespace edas
