// The tab window: panes with a beam of labels; one pane shown at a time.

#include <winplat/gxtab.h>

#include <algorithm>
#include <cstring>

namespace {

// Keeps pane windows with a label each and shows the current one while the others stay hidden.
// AttachWnd appends a record to the beam's list; the beam measures labels and finds records, while
// the tab window does the showing and hiding. Both work on the same m_tabs and m_cur, and m_cur
// drops to -1 when the last tab is removed. UserSwitchTab asks the parent first and then goes
// through SwitchTab, which program code can call directly.
LOGFONT BeamFont(bool bold) {
  LOGFONT lf{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  if (bold) lf.lfWeight = FW_BOLD;
  return lf;
}

}  // namespace

// ---------------------------------------------------------------------------
// CGXTabBeam

CGXTabBeam::CGXTabBeam() {
  LOGFONT normal = BeamFont(false);
  LOGFONT bold = BeamFont(true);
  m_fontNormal.CreateFontIndirect(&normal);
  m_fontBold.CreateFontIndirect(&bold);
}

CGXTabBeam::~CGXTabBeam() = default;

CGXTabInfo& CGXTabBeam::GetTab(int nTab) {
  // Bad indexes share this one static record. It is cleared on each such call, so what one caller
  // wrote into it does not reach the next.
  static CGXTabInfo none;
  if (nTab < 0 || nTab >= GetCount()) {
    none = CGXTabInfo();
    return none;
  }
  return m_tabs[static_cast<size_t>(nTab)];
}

CString CGXTabBeam::GetTabLabel(int nTab) const {
  return nTab >= 0 && nTab < GetCount() ? m_tabs[static_cast<size_t>(nTab)].sLabel : CString();
}

void CGXTabBeam::SetTabLabel(int nTab, LPCTSTR label) {
  if (nTab < 0 || nTab >= GetCount()) return;
  m_tabs[static_cast<size_t>(nTab)].sLabel = label != nullptr ? label : "";
  AdjustTabSize(nTab);
}

void CGXTabBeam::AdjustTabSize(int nTab) {
  if (nTab < 0 || nTab >= GetCount()) return;
  HDC dc = ::GetDC(nullptr);
  ::SelectObject(dc, m_fontBold.m_hObject != nullptr ? m_fontBold.m_hObject : GetStockObject(DEFAULT_GUI_FONT));
  CGXTabInfo& tab = m_tabs[static_cast<size_t>(nTab)];
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, tab.sLabel, tab.sLabel.GetLength(), &size);
  ::ReleaseDC(nullptr, dc);
  // The text was measured in the bold font, with 12 pixels added: 42 pixels of text give a tab of
  // 54.
  tab.nWidth = static_cast<int>(size.cx) + 12;
}

int CGXTabBeam::FindTab(const CWnd* pExtra) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (m_tabs[static_cast<size_t>(i)].pExtra == pExtra) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// CGXTabWnd

CGXTabWnd::CGXTabWnd(CRuntimeClass*) {}

CGXTabWnd::~CGXTabWnd() = default;

BOOL CGXTabWnd::Create(CWnd* pParentWnd, const RECT& rect, UINT nID, DWORD dwStyle) {
  return CWnd::Create("GXTABWND", "", dwStyle, rect, pParentWnd, nID, nullptr);
}

int CGXTabWnd::AttachWnd(CWnd* pWnd, LPCTSTR szLabel) {
  if (pWnd == nullptr) return -1;
  CGXTabInfo tab;
  tab.sLabel = szLabel != nullptr ? szLabel : "";
  tab.pExtra = pWnd;
  m_beam.m_tabs.push_back(tab);
  int index = m_beam.GetCount() - 1;
  m_beam.AdjustTabSize(index);
  UINT id = static_cast<UINT>(pWnd->GetDlgCtrlID());
  if (id >= m_nextId) m_nextId = id + 1;
  if (m_beam.m_cur < 0) {
    m_beam.m_cur = index;
    m_beam.m_tabs[static_cast<size_t>(index)].bSel = TRUE;
    pWnd->ShowWindow(SW_SHOW);
  } else {
    pWnd->ShowWindow(SW_HIDE);
  }
  return index;
}

void CGXTabWnd::RemoveTab(int nTab) {
  int n = m_beam.GetCount();
  if (nTab < 0 || nTab >= n) return;
  // The active pane is remembered by pointer because erasing an earlier tab shifts its index: with
  // tab 2 active, removing tab 0 makes it tab 1.
  CWnd* current = GetActivePane();
  m_beam.m_tabs.erase(m_beam.m_tabs.begin() + nTab);
  if (m_beam.m_tabs.empty()) {
    m_beam.m_cur = -1;
    return;
  }
  int cur = m_beam.FindTab(current);
  if (cur < 0) cur = std::max(0, nTab - 1);
  // With -1 SwitchTab neither returns early nor sends a deactivation to whichever pane now has the
  // old index. The chosen pane is told it is active even if it was so before.
  m_beam.m_cur = -1;
  SwitchTab(cur);
}

void CGXTabWnd::RemoveTab(CWnd* pWnd) { RemoveTab(m_beam.FindTab(pWnd)); }

void CGXTabWnd::SwitchTab(int nTab) {
  if (nTab < 0 || nTab >= m_beam.GetCount()) return;
  int old = m_beam.m_cur;
  for (int i = 0; i < m_beam.GetCount(); ++i) {
    CGXTabInfo& t = m_beam.m_tabs[static_cast<size_t>(i)];
    t.bSel = i == nTab ? TRUE : FALSE;
    if (t.pExtra != nullptr && t.pExtra->m_hWnd != nullptr) t.pExtra->ShowWindow(i == nTab ? SW_SHOW : SW_HIDE);
  }
  // Set before the messages go out, so a handler that calls GetActivePane already gets the new
  // pane.
  m_beam.m_cur = nTab;
  if (old == nTab) return;
  if (old >= 0 && old < m_beam.GetCount()) {
    CWnd* was = m_beam.m_tabs[static_cast<size_t>(old)].pExtra;
    if (was != nullptr && was->m_hWnd != nullptr) was->SendMessage(WM_GX_TABACTIVATED, FALSE, 0);
  }
  CWnd* now = m_beam.m_tabs[static_cast<size_t>(nTab)].pExtra;
  if (now != nullptr && now->m_hWnd != nullptr) now->SendMessage(WM_GX_TABACTIVATED, TRUE, 0);
}

CWnd* CGXTabWnd::GetActivePane() {
  int cur = m_beam.GetCurSel();
  return cur >= 0 && cur < m_beam.GetCount() ? m_beam.m_tabs[static_cast<size_t>(cur)].pExtra : nullptr;
}

CWnd* CGXTabWnd::GetTabWnd(int nTab) {
  return nTab >= 0 && nTab < m_beam.GetCount() ? m_beam.m_tabs[static_cast<size_t>(nTab)].pExtra : nullptr;
}

UINT CGXTabWnd::GetNextID() {
  for (;;) {
    // The counter moves on with every try: starting at 5 with panes using 5 and 6, this call
    // returns 7 and the next one starts at 8.
    UINT id = m_nextId++;
    bool used = false;
    for (const CGXTabInfo& t : m_beam.m_tabs) {
      used = used || (t.pExtra != nullptr && t.pExtra->m_hWnd != nullptr &&
                      static_cast<UINT>(t.pExtra->GetDlgCtrlID()) == id);
    }
    if (!used) return id;
  }
}

void CGXTabWnd::RecalcLayout() {
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  int height = std::max(0, client.Height() - kBeamHeight);
  // Hidden panes are sized too, so SwitchTab can show one without a new layout.
  for (CGXTabInfo& t : m_beam.m_tabs) {
    if (t.pExtra != nullptr && t.pExtra->m_hWnd != nullptr) t.pExtra->MoveWindow(0, 0, client.Width(), height, FALSE);
  }
}

BOOL CGXTabWnd::UserSwitchTab(int nTab) {
  if (nTab < 0 || nTab >= m_beam.GetCount()) return FALSE;
  if (nTab == m_beam.GetCurSel()) return TRUE;
  CWnd* parent = GetParent();
  // The parent can refuse by answering 0; nothing has changed by then. SwitchTab called directly
  // skips this question.
  if (parent != nullptr &&
      parent->SendMessage(WM_GX_CANACTIVATETAB, static_cast<WPARAM>(nTab), reinterpret_cast<LPARAM>(m_hWnd)) == 0)
    return FALSE;
  SwitchTab(nTab);
  if (parent != nullptr) {
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), GXTN_TABCHANGED), reinterpret_cast<LPARAM>(m_hWnd));
  }
  // Read again instead of using nTab, since the parent's command handler may have switched or
  // removed tabs.
  CWnd* pane = GetActivePane();
  if (pane != nullptr && pane->m_hWnd != nullptr) pane->SetFocus();
  return TRUE;
}
