// Windows, dialogs and standard controls of the class library the plug-ins
// are written against, implemented headless by libwinmfc: every window is a
// model with its text, state and children; a modal dialog runs the script a
// test or the command-line host queued for it (winplat/dialogscript.h), or,
// with none, ends cancelled right after its initialisation. A Windows build
// uses the real class library and the real window manager in its place.
#pragma once

#include <afx.h>

#include <initializer_list>
#include <memory>
#include <winplat/user.h>

// ---------------------------------------------------------------------------
// Geometry

class CPoint : public tagPOINT {
 public:
  CPoint() : tagPOINT{0, 0} {}
  CPoint(int ix, int iy) : tagPOINT{ix, iy} {}
  CPoint(POINT p) : tagPOINT(p) {}
};

class CSize : public tagSIZE {
 public:
  CSize() : tagSIZE{0, 0} {}
  CSize(int x, int y) : tagSIZE{x, y} {}
};

class CRect : public tagRECT {
 public:
  CRect() : tagRECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
  CRect(const RECT& r) : tagRECT(r) {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
  void DeflateRect(int dx, int dy) { left += dx, right -= dx, top += dy, bottom -= dy; }
  void InflateRect(int dx, int dy) { DeflateRect(-dx, -dy); }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

#include <afxgdi.h>

// ---------------------------------------------------------------------------
// Message maps: a static table per class of (message, notification code,
// control id range, signature, member function), searched from the class of
// the object up through its base classes.

class CCmdTarget;
class CWnd;
class CScrollBar;
class CDataExchange;
class CWinApp;

typedef void (CCmdTarget::*AFX_PMSG)(void);

enum AfxSig {
  AfxSig_end = 0,
  AfxSig_vv,        // void ()
  AfxSig_vw,        // void (UINT id)                      command and control ranges
  AfxSig_vNMHDRpl,  // void (NMHDR*, LRESULT*)             notifications
  AfxSig_vwNMHDRpl, // void (UINT id, NMHDR*, LRESULT*)    notification ranges
  AfxSig_vwwW,      // void (UINT code, UINT pos, CScrollBar*)   scrolling
  AfxSig_vwww,      // void (UINT key, UINT repeat, UINT flags)  keys and characters
  AfxSig_lwl,       // LRESULT (WPARAM, LPARAM)            any message
  AfxSig_vW,        // void (CWnd*)                        focus changes
  AfxSig_vt,        // void (UINT_PTR)                     timers
  AfxSig_vbw,       // void (BOOL, UINT)                   show window
  AfxSig_is,        // int (LPCREATESTRUCT)                window creation
};

// What WM_CREATE carries: the window's creation parameters.
typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT_PTR nSig;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                                \
 protected:                                                  \
  static const AFX_MSGMAP* GetThisMessageMap();              \
  virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                              \
    using ThisClass [[maybe_unused]] = theClass;                                 \
    using TheBaseClass [[maybe_unused]] = baseClass;                             \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                         \
  {0, 0, 0, 0, AfxSig_end, static_cast<AFX_PMSG>(nullptr)}                        \
  };                                                                              \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                             \
  }

// Member-function pointers of other signatures travel in the AFX_PMSG slot
// and are taken out with the signature the entry names.
template <typename To, typename From>
inline To AfxPmsgCast(From from) {
  static_assert(sizeof(To) == sizeof(From), "member-function pointers differ in size");
  To to;
  std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof to);
  return to;
}
#define AFX_PMSG_CAST(sig, fn) AfxPmsgCast<AFX_PMSG>(static_cast<sig>(fn))

#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, static_cast<AFX_PMSG>(&ThisClass::memberFxn)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                  \
  {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_vw, \
   AFX_PMSG_CAST(void (CCmdTarget::*)(UINT), &ThisClass::memberFxn)},
#define ON_CONTROL(code, id, memberFxn) \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, \
   static_cast<AFX_PMSG>(&ThisClass::memberFxn)},
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                                               \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_vw, \
   AFX_PMSG_CAST(void (CCmdTarget::*)(UINT), &ThisClass::memberFxn)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                    \
  {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vNMHDRpl, \
   AFX_PMSG_CAST(void (CCmdTarget::*)(NMHDR*, LRESULT*), &ThisClass::memberFxn)},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                            \
  {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_vwNMHDRpl, \
   AFX_PMSG_CAST(void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), &ThisClass::memberFxn)},
#define ON_MESSAGE(message, memberFxn) \
  {static_cast<UINT>(message), 0, 0, 0, AfxSig_lwl, AFX_PMSG_CAST(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), &ThisClass::memberFxn)},
#define ON_WM_HSCROLL() \
  {WM_HSCROLL, 0, 0, 0, AfxSig_vwwW, AFX_PMSG_CAST(void (CCmdTarget::*)(UINT, UINT, CScrollBar*), &ThisClass::OnHScroll)},
#define ON_WM_VSCROLL() \
  {WM_VSCROLL, 0, 0, 0, AfxSig_vwwW, AFX_PMSG_CAST(void (CCmdTarget::*)(UINT, UINT, CScrollBar*), &ThisClass::OnVScroll)},
#define ON_WM_KEYDOWN() \
  {WM_KEYDOWN, 0, 0, 0, AfxSig_vwww, AFX_PMSG_CAST(void (CCmdTarget::*)(UINT, UINT, UINT), &ThisClass::OnKeyDown)},
#define ON_WM_KEYUP() \
  {WM_KEYUP, 0, 0, 0, AfxSig_vwww, AFX_PMSG_CAST(void (CCmdTarget::*)(UINT, UINT, UINT), &ThisClass::OnKeyUp)},
#define ON_WM_CHAR() \
  {WM_CHAR, 0, 0, 0, AfxSig_vwww, AFX_PMSG_CAST(void (CCmdTarget::*)(UINT, UINT, UINT), &ThisClass::OnChar)},
#define ON_WM_SETFOCUS() \
  {WM_SETFOCUS, 0, 0, 0, AfxSig_vW, AFX_PMSG_CAST(void (CCmdTarget::*)(CWnd*), &ThisClass::OnSetFocus)},
#define ON_WM_KILLFOCUS() \
  {WM_KILLFOCUS, 0, 0, 0, AfxSig_vW, AFX_PMSG_CAST(void (CCmdTarget::*)(CWnd*), &ThisClass::OnKillFocus)},
#define ON_WM_TIMER() \
  {WM_TIMER, 0, 0, 0, AfxSig_vt, AFX_PMSG_CAST(void (CCmdTarget::*)(UINT_PTR), &ThisClass::OnTimer)},
#define ON_WM_DESTROY() \
  {WM_DESTROY, 0, 0, 0, AfxSig_vv, static_cast<AFX_PMSG>(&ThisClass::OnDestroy)},
#define ON_WM_CLOSE() \
  {WM_CLOSE, 0, 0, 0, AfxSig_vv, static_cast<AFX_PMSG>(&ThisClass::OnClose)},
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, AfxSig_is, AFX_PMSG_CAST(int (CCmdTarget::*)(LPCREATESTRUCT), &ThisClass::OnCreate)},
#define ON_WM_SHOWWINDOW() \
  {WM_SHOWWINDOW, 0, 0, 0, AfxSig_vbw, AFX_PMSG_CAST(void (CCmdTarget::*)(BOOL, UINT), &ThisClass::OnShowWindow)},

class AFX_API CCmdTarget : public CObject {
 public:
  // Runs the handler of the message map for a command or control
  // notification (nCode) of the control nID; TRUE when one ran.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The entry for (message, code, id) in the map chain, or null.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;
};

// ---------------------------------------------------------------------------
// Windows. A CWnd is bound to a window model (m_hWnd); the controls of a
// dialog get their CWnd either from DDX_Control / SubclassDlgItem (the
// member then receives the control's messages) or as a wrapper object of the
// control's class, owned by the window, from GetDlgItem / FromHandle.

class AFX_API CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;

  HWND m_hWnd;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd);
  BOOL Attach(HWND hWnd);
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();
  virtual BOOL DestroyWindow();

  CWnd* GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND* phWnd) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  CWnd* GetParent() const;
  // The next (previous) control with WS_TABSTOP after pWndCtl in the tab
  // order of this dialog, wrapping round; in a property sheet the order
  // runs through the active page's controls and the sheet's buttons.
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;

  void SetWindowText(LPCTSTR lpszString);
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

  // Client and window rectangles in pixels: dialog units of the template at
  // 1.5 pixels horizontally and 1.625 vertically (base units 6 x 13).
  void GetClientRect(LPRECT lpRect) const;
  void GetWindowRect(LPRECT lpRect) const;
  void ScreenToClient(LPRECT lpRect) const;
  void ClientToScreen(LPRECT lpRect) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void Invalidate(BOOL bErase = TRUE);
  void UpdateWindow();
  void SetRedraw(BOOL bRedraw = TRUE);
  void CenterWindow(CWnd* pAlternateOwner = nullptr);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Delivered after the current message, before the next scripted step.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);

  // A child window made by code (the grid kit's windows, a progress bar a
  // page places): a window of the class with the style, the rectangle in
  // pixels of the parent's client area and the id, bound to this object.
  // FALSE without a parent window.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, struct CCreateContext* pContext = nullptr);
  // Nothing is painted headless.
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  // A device context of the window (measuring only); give it back with
  // ReleaseDC, which deletes the object.
  CDC* GetDC();
  int ReleaseDC(CDC* pDC);
  // The font of the window (WM_SETFONT); a dialog's controls have the
  // dialog font "MS Sans Serif" 8 (13 pixels high).
  CFont* GetFont() const;
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CWnd* SetCapture();
  static CWnd* GetCapture();

  // A message box owned by this window (MessageBoxA of the platform).
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

  // Data exchange between the controls and the members (DoDataExchange);
  // FALSE when a field failed validation (its notice was shown).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // The default processing of the message being handled.
  LRESULT Default();

  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  // WM_CREATE: 0 to go on, -1 to refuse the window (default processing: 0).
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);

  DECLARE_MESSAGE_MAP()

 public:
  // The module the window's code belongs to (for help, message-box
  // captions and templates).
  HINSTANCE m_hModuleOwner = nullptr;
};

// ---------------------------------------------------------------------------
// Standard controls

class AFX_API CStatic : public CWnd {
 public:
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
};

class AFX_API CButton : public CWnd {
 public:
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetState() const;
  void SetState(BOOL bHighlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
};

// Typing honours the text limit, ES_NUMBER and ES_READONLY; SetWindowText
// and ReplaceSel do not, as with the Windows edit control. The clipboard
// commands use the platform's clipboard (CF_TEXT).
class AFX_API CEdit : public CWnd {
 public:
  void LimitText(int nChars = 0);
  void SetLimitText(UINT nMax);
  UINT GetLimitText() const;
  DWORD GetSel() const;
  void GetSel(int& nStartChar, int& nEndChar) const;
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
  void Clear();
  void Copy();
  void Cut();
  void Paste();
  BOOL Undo();
  BOOL CanUndo() const;
  void EmptyUndoBuffer();
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  int GetLineCount() const;
};

class AFX_API CComboBox : public CWnd {
 public:
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int AddString(LPCTSTR lpszString);
  int InsertString(int nIndex, LPCTSTR lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetLBText(int nIndex, LPTSTR lpszText) const;
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const;
  int FindString(int nStartAfter, LPCTSTR lpszString) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCTSTR lpszString);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  BOOL LimitText(int nMaxChars);
  void ShowDropDown(BOOL bShowIt = TRUE);
  BOOL GetDroppedState() const;
};

class AFX_API CListBox : public CWnd {
 public:
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetSel(int nIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetSelCount() const;
  int GetSelItems(int nMaxItems, LPINT rgIndex) const;
  int AddString(LPCTSTR lpszItem);
  int InsertString(int nIndex, LPCTSTR lpszItem);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetText(int nIndex, LPTSTR lpszBuffer) const;
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const;
  int FindString(int nStartAfter, LPCTSTR lpszItem) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCTSTR lpszItem);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
};

// Scroll bars do not move by themselves: the owner sets the position in its
// WM_HSCROLL / WM_VSCROLL handler, as with Windows scroll bar controls.
class AFX_API CScrollBar : public CWnd {
 public:
  int GetScrollPos() const;
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  int GetScrollLimit();
  void ShowScrollBar(BOOL bShow = TRUE);
  BOOL EnableScrollBar(UINT nArrowFlags = 0);
};

// ---------------------------------------------------------------------------
// Dialogs

class AFX_API CDialog : public CWnd {
 public:
  CDialog();
  AFX_MODULE_LOCAL explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
      : CDialog(nIDTemplate, pParentWnd, AfxModuleAddress()) {}
  CDialog(UINT nIDTemplate, CWnd* pParentWnd, const void* moduleAddress);
  ~CDialog() override;

  // Creates the controls of the template, runs OnInitDialog and then the
  // next queued dialog script; IDOK, IDCANCEL or the EndDialog value; -1
  // when the module has no such template.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  void EndDialog(int nResult);
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT lpRect) const;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  UINT m_nIDHelp;
  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 protected:
  virtual void OnOK();
  virtual void OnCancel();
  // Handles the dialog keys (Enter, Escape, Tab) and dispatches the others
  // to their control, as IsDialogMessage does; TRUE when it took the message.
  BOOL PreTranslateInput(MSG* pMsg);

  DECLARE_MESSAGE_MAP()

 private:
  UINT m_nDefID = IDOK;
};

// ---------------------------------------------------------------------------
// Dialog data exchange and validation

// Thrown by CDataExchange::Fail after the user was told what is wrong.
class AFX_API CUserException : public CException {
 public:
  CUserException() : CException(FALSE) {}
};

class AFX_API CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The control handles of the field being exchanged, remembered so that a
  // failed validation can move the focus there.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Moves the focus to the last prepared control (an edit gets its text
  // selected) and ends the exchange: UpdateData then returns FALSE.
  [[noreturn]] void Fail();

  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
  int m_idLastControl = 0;
};

AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value);
AFX_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, LPTSTR value, int nMaxLen);
AFX_API void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
AFX_API void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
AFX_API void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
AFX_API void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
AFX_API void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
AFX_API void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
AFX_API void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
AFX_API void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
AFX_API void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);

AFX_API void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
AFX_API void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
AFX_API void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
AFX_API void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
AFX_API void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
AFX_API void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
AFX_API void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
AFX_API void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
AFX_API void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal);

// ---------------------------------------------------------------------------
// The application object: one per module, constructed with the module's
// static objects. InitInstance runs when the module is attached (the
// module entry below), ExitInstance when it is detached.

class AFX_API CWinApp : public CCmdTarget {
 public:
  AFX_MODULE_LOCAL explicit CWinApp(LPCTSTR lpszAppName = nullptr) : CWinApp(lpszAppName, AfxModuleAddress()) {}
  CWinApp(LPCTSTR lpszAppName, const void* moduleAddress);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // Recorded (winplat::HelpRequests); when the host's help handler refuses,
  // the standard notice "Failed to launch help." is shown.
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
  void BeginWaitCursor();
  void EndWaitCursor();

  HINSTANCE m_hInstance;
  LPCTSTR m_pszAppName;
  LPCTSTR m_pszHelpFilePath;
  LPCTSTR m_pszExeName;
  CWnd* m_pMainWnd;

 private:
  std::string m_appName;
  std::string m_helpPath;
  std::string m_exeName;
};

AFX_API CWinApp* AfxModuleApp(const void* moduleAddress);
AFX_API void AfxModuleSetResourceHandle(const void* moduleAddress, HINSTANCE hInstResource);
AFX_API int AfxModuleMessageBox(const void* moduleAddress, LPCTSTR lpszText, UINT nType, UINT nIDHelp);
AFX_API LPCTSTR AfxModuleAppName(const void* moduleAddress);
// Called by the module entry (DllMain) of a module that has an application
// object: runs InitInstance on attach (FALSE: the module refuses to load)
// and ExitInstance on detach.
AFX_API BOOL AfxModuleEntry(HINSTANCE hInstance, DWORD dwReason);

AFX_MODULE_LOCAL CWinApp* AfxGetApp() { return AfxModuleApp(AfxModuleAddress()); }
AFX_MODULE_LOCAL HINSTANCE AfxGetInstanceHandle() { return AfxModuleInstance(AfxModuleAddress()); }
AFX_MODULE_LOCAL HINSTANCE AfxGetResourceHandle() { return AfxModuleResourceHandle(AfxModuleAddress()); }
AFX_MODULE_LOCAL void AfxSetResourceHandle(HINSTANCE hInstResource) {
  AfxModuleSetResourceHandle(AfxModuleAddress(), hInstResource);
}
AFX_MODULE_LOCAL LPCTSTR AfxGetAppName() { return AfxModuleAppName(AfxModuleAddress()); }
AFX_MODULE_LOCAL CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->m_pMainWnd : nullptr;
}
// MessageBoxA with the application name as caption; the answer.
AFX_MODULE_LOCAL int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0) {
  return AfxModuleMessageBox(AfxModuleAddress(), lpszText, nType, nIDHelp);
}
AFX_MODULE_LOCAL int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1) {
  CString text;
  text.LoadString(nIDPrompt);
  return AfxModuleMessageBox(AfxModuleAddress(), text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

// The module state of a library that shares the class library: nothing to
// switch here, every module keeps its own state.
struct AFX_MODULE_STATE {};
AFX_API AFX_MODULE_STATE* AfxGetStaticModuleState();
AFX_API AFX_MODULE_STATE* AfxGetModuleState();
#define AFX_MANAGE_STATE(p) ((void)(p))

class AFX_API CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  void Restore();
};

// The module entry of a library with an application object: it runs the
// application's InitInstance / ExitInstance. A module that needs its own
// DllMain defines _AFX_NO_DLLMAIN before including this header and calls
// AfxModuleEntry from it.
#if !defined(_AFX_NO_DLLMAIN)
extern "C" __attribute__((weak)) BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason,
                                                                           LPVOID) {
  return AfxModuleEntry(hInstance, dwReason);
}
#endif

// ---------------------------------------------------------------------------
// Dialog templates and string resources, compiled into the module in place
// of a resource script: a static registrar object in the module's resource
// source registers them under the module's instance handle.
//
//   static AfxDialogRegistrar dlg101(101, AfxDialogTemplate{
//       "dBase-Daten", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 323, 84,
//       {afxdlg::DefPushButton("OK", IDOK, 256, 10, 60, 14),
//        afxdlg::EditText(1001, 100, 19, 140, 14, ES_AUTOHSCROLL), ...}});
//
// Controls are created in this order, which is also the tab and group
// order; each item is a child, visible unless its notStyle holds WS_VISIBLE.

// Window classes of the controls
#define WC_BUTTONA "Button"
#define WC_STATICA "Static"
#define WC_EDITA "Edit"
#define WC_COMBOBOXA "ComboBox"
#define WC_LISTBOXA "ListBox"
#define WC_SCROLLBARA "ScrollBar"
#define WC_LISTVIEWA "SysListView32"
#define UPDOWN_CLASSA "msctls_updown32"
#define PROGRESS_CLASSA "msctls_progress32"

struct AfxDialogItem {
  LPCSTR className;
  int id;
  LPCSTR text;
  DWORD style;
  int x, y, cx, cy;
  DWORD notStyle = 0;  // style bits a resource script would remove with NOT
};

struct AfxDialogTemplate {
  LPCSTR caption;
  DWORD style;
  int x, y, cx, cy;
  std::vector<AfxDialogItem> items;
};

AFX_API void AfxRegisterDialogTemplate(HINSTANCE hInstance, UINT nIDTemplate, const AfxDialogTemplate& dialogTemplate);
AFX_API void AfxRegisterStringResource(HINSTANCE hInstance, UINT nID, LPCSTR text);

class AfxDialogRegistrar {
 public:
  AFX_MODULE_LOCAL AfxDialogRegistrar(UINT nIDTemplate, const AfxDialogTemplate& dialogTemplate) {
    AfxRegisterDialogTemplate(AfxModuleInstance(AfxModuleAddress()), nIDTemplate, dialogTemplate);
  }
};

class AfxStringRegistrar {
 public:
  struct Entry {
    UINT id;
    LPCSTR text;
  };
  AFX_MODULE_LOCAL AfxStringRegistrar(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) AfxRegisterStringResource(AfxModuleInstance(AfxModuleAddress()), e.id, e.text);
  }
};

// The statements of a resource script, with their default styles.
namespace afxdlg {
inline AfxDialogItem Control(LPCSTR text, int id, LPCSTR className, DWORD style, int x, int y, int cx, int cy) {
  return AfxDialogItem{className, id, text, style, x, y, cx, cy};
}
inline AfxDialogItem LText(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_STATICA, id, text, SS_LEFT | WS_GROUP | style, x, y, cx, cy};
}
inline AfxDialogItem RText(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_STATICA, id, text, SS_RIGHT | WS_GROUP | style, x, y, cx, cy};
}
inline AfxDialogItem CText(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_STATICA, id, text, SS_CENTER | WS_GROUP | style, x, y, cx, cy};
}
inline AfxDialogItem PushButton(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_BUTTONA, id, text, BS_PUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy};
}
inline AfxDialogItem DefPushButton(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_BUTTONA, id, text, BS_DEFPUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy};
}
inline AfxDialogItem GroupBox(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_BUTTONA, id, text, BS_GROUPBOX | style, x, y, cx, cy};
}
inline AfxDialogItem CheckBox(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_BUTTONA, id, text, BS_CHECKBOX | WS_TABSTOP | style, x, y, cx, cy};
}
inline AfxDialogItem AutoCheckBox(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_BUTTONA, id, text, BS_AUTOCHECKBOX | WS_TABSTOP | style, x, y, cx, cy};
}
inline AfxDialogItem RadioButton(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_BUTTONA, id, text, BS_RADIOBUTTON | style, x, y, cx, cy};
}
inline AfxDialogItem AutoRadioButton(LPCSTR text, int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_BUTTONA, id, text, BS_AUTORADIOBUTTON | style, x, y, cx, cy};
}
inline AfxDialogItem EditText(int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_EDITA, id, "", ES_LEFT | WS_BORDER | WS_TABSTOP | style, x, y, cx, cy};
}
inline AfxDialogItem ComboBox(int id, int x, int y, int cx, int cy, DWORD style = CBS_DROPDOWNLIST) {
  return AfxDialogItem{WC_COMBOBOXA, id, "", WS_TABSTOP | style, x, y, cx, cy};
}
inline AfxDialogItem ListBox(int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{WC_LISTBOXA, id, "", LBS_NOTIFY | WS_BORDER | style, x, y, cx, cy};
}
inline AfxDialogItem ScrollBar(int id, int x, int y, int cx, int cy, DWORD style = SBS_HORZ) {
  return AfxDialogItem{WC_SCROLLBARA, id, "", style, x, y, cx, cy};
}
}  // namespace afxdlg

// Menus, property sheets and the file dialog.
#include <afxmenu.h>
#include <afxdlgs.h>
#include <afxmouse.h>
