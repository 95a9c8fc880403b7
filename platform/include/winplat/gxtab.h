// The grid kit's tab window, headless: a window (subclassed onto a dialog's
// custom control or created) holding panes, one per tab, with a beam of tab
// labels below them; one pane (the current tab's) is shown at a time.
// Implemented by libwingrid.
#pragma once

#include <winplat/gxgrid.h>

#include <vector>

// Run-time class information of the class library; the tab window takes the
// beam's class and always builds a CGXTabBeam.
struct CRuntimeClass;
#ifndef RUNTIME_CLASS
#define RUNTIME_CLASS(class_name) (static_cast<CRuntimeClass*>(nullptr))
#endif

// Sent to the tab window's parent before the user switches to another tab
// (wParam the new tab, lParam the tab window's handle): 0 refuses the
// switch, any other answer (a page answers -1) lets it happen.
constexpr UINT WM_GX_CANACTIVATETAB = 0x0786;
// Sent to a pane when its tab became (wParam TRUE) or stopped being (FALSE)
// the current one; the answer is not used (a grid answers 0).
constexpr UINT WM_GX_TABACTIVATED = 0x0790;
// Notifications to the parent (WM_COMMAND, the tab window's id): the user
// switched the tab.
constexpr UINT GXTN_TABCHANGED = 1;

constexpr UINT GX_IDW_FIRST_TAB = 0xE900;  // the id GetNextID gives first

struct GX_API CGXTabInfo {
  CString sLabel;
  CWnd* pExtra = nullptr;  // the pane
  BOOL bSel = FALSE;
  int nWidth = 0;          // the tab's width in pixels (AdjustTabSize)
  BOOL bDeleteOnClose = FALSE;
};

// The row of tab labels: two fonts (normal and the current tab's bold),
// the tabs with their labels and widths, the current tab.
class GX_API CGXTabBeam : public CWnd {
 public:
  CGXTabBeam();
  ~CGXTabBeam() override;

  int GetCount() const { return static_cast<int>(m_tabs.size()); }
  // The current tab, -1 when there is none.
  int GetCurSel() const { return m_cur; }
  CGXTabInfo& GetTab(int nTab);
  // The label (empty for a tab that does not exist).
  CString GetTabLabel(int nTab) const;
  void SetTabLabel(int nTab, LPCTSTR label);
  // The tab's width from its label measured with the bold font plus 12
  // pixels of margin.
  void AdjustTabSize(int nTab);
  int FindTab(const CWnd* pExtra) const;

  // The fonts of the labels: "MS Sans Serif" 8 (13 pixels), bold for the
  // current tab. A page may replace them (delete and create again).
  CFont m_fontNormal;
  CFont m_fontBold;

 private:
  friend class CGXTabWnd;
  std::vector<CGXTabInfo> m_tabs;
  int m_cur = -1;
};

class GX_API CGXTabWnd : public CWnd {
 public:
  explicit CGXTabWnd(CRuntimeClass* pBeamClass = nullptr);
  ~CGXTabWnd() override;

  BOOL Create(CWnd* pParentWnd, const RECT& rect, UINT nID = GX_IDW_FIRST_TAB, DWORD dwStyle = WS_CHILD | WS_VISIBLE);
  // Adds a tab labelled szLabel showing the window (which should be a child
  // of this tab window); the new tab becomes current when it is the first.
  // Its index.
  int AttachWnd(CWnd* pWnd, LPCTSTR szLabel);
  // Removes the tab (the pane is not destroyed); the current tab stays on
  // the same pane, or the one before when that was removed.
  void RemoveTab(int nTab);
  void RemoveTab(CWnd* pWnd);
  // Makes the tab current (its pane shown, the others hidden; the panes get
  // WM_GX_TABACTIVATED). Out of range: nothing.
  void SwitchTab(int nTab);
  // The pane of the current tab, null without tabs.
  CWnd* GetActivePane();
  CWnd* GetTabWnd(int nTab);
  // A child id no pane has yet.
  UINT GetNextID();
  int GetTabCount() { return m_beam.GetCount(); }
  int GetCurrentTab() { return m_beam.GetCurSel(); }
  CString GetTabName(int nTab) { return m_beam.GetTabLabel(nTab); }
  void SetTabName(int nTab, LPCTSTR name) { m_beam.SetTabLabel(nTab, name); }
  CGXTabBeam& GetBeam() { return m_beam; }
  // The panes take the window's area above the beam (client height less
  // the beam's 20 pixels).
  void RecalcLayout();
  // The user clicking a tab: asks the parent (WM_GX_CANACTIVATETAB), then
  // switches and notifies it (WM_COMMAND GXTN_TABCHANGED). FALSE when
  // refused or out of range.
  BOOL UserSwitchTab(int nTab);

  static constexpr int kBeamHeight = 20;

 private:
  CGXTabBeam m_beam;
  UINT m_nextId = GX_IDW_FIRST_TAB;
};
