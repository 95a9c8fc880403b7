// The common controls of the class library: list view, up-down (spin),
// progress bar and image list, implemented headless by libwinmfc.
#pragma once

#include <afxwin.h>

#ifndef WINPLAT_COMMCTRL_DEFINED
// This guard wraps only the constants, handle and structs, not the classes below. If the macro is
// already defined, those declarations are skipped while CImageList and the control classes are
// still declared, so the definitions then in force must fit them.
#define WINPLAT_COMMCTRL_DEFINED 1

WINPLAT_DECLARE_HANDLE(HIMAGELIST);

// Notifications of all common controls
#define NM_FIRST (0U - 0U)
// The codes count down from an unsigned zero and wrap: NM_CLICK is 0U - 2, which is 0xFFFFFFFE.
// Compare them as UINT, not with a wider signed type.
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// List view
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The four view styles are values of a two-bit field, not flags. LVS_LIST (3) contains the bit of
// LVS_REPORT (1), so test a view with (style & LVS_TYPEMASK) == LVS_REPORT.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_NOSORTHEADER 0x8000
// Extended styles are a separate set for SetExtendedStyle and must not be mixed into the window
// style: LVS_EX_CHECKBOXES and LVS_SINGLESEL are both 4.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVIF_TEXT 0x00000001
#define LVIF_IMAGE 0x00000002
#define LVIF_PARAM 0x00000004
#define LVIF_STATE 0x00000008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
// Bits 12 to 15 hold a state image index, not four flags; index 0 means no state image.
#define LVIS_STATEIMAGEMASK 0xF000
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2
// Negative column widths are requests to compute the width, not sizes.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_KEYDOWN (LVN_FIRST - 55)

typedef struct tagLVCOLUMNA {
  // LVCF_* bits that tell which of the other fields are valid; a field whose bit is missing is
  // ignored.
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
} LVCOLUMNA, LVCOLUMN, *LPLVCOLUMN;

typedef struct tagLVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  // Selects the bits of state that count. With state 0 and stateMask LVIS_SELECTED the item is
  // deselected and its focus bit stays as it was.
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} LVITEMA, LVITEM, *LPLVITEM;

typedef struct tagNMLISTVIEW {
  // Must stay the first member: a WM_NOTIFY handler gets a pointer to NMHDR and casts it to the
  // full struct.
  NMHDR hdr;
  int iItem;
  int iSubItem;
  // Compare with uOldState to find what changed: an item has just become selected when
  // LVIS_SELECTED is set here and clear there.
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;

typedef struct tagNMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  // The fields before this one repeat NMLISTVIEW in the same order; keep both structs in step.
  UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

// Up-down controls
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
// The limit of the 16-bit range messages. The minimum is its negation, -32767, so -32768 lies
// outside.
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

typedef struct _NM_UPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
} NMUPDOWN, *LPNMUPDOWN;

// Progress bars
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
// Moves an index into the bits of LVIS_STATEIMAGEMASK: 2 becomes 0x2000. Only 0 to 15 fit in the
// mask.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

// Image lists
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
// The colour values equal the bits per pixel (0x18 is 24). All are multiples of four, so ILC_MASK
// in bit 0 can be combined with them.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#endif  // WINPLAT_COMMCTRL_DEFINED

// An image list only counts its images: the headless list view shows an
// item's image index, not its pixels.
class AFX_API CImageList : public CObject {
 public:
  CImageList();
  ~CImageList() override;
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  BOOL DeleteImageList();
  int Add(HICON hIcon);
  int GetImageCount() const;
  HIMAGELIST GetSafeHandle() const;
  operator HIMAGELIST() const { return GetSafeHandle(); }
  HIMAGELIST m_hImageList;

 private:
  int m_count = 0;
  int m_cx = 0;
  int m_cy = 0;
};

// A list view in report style: columns, rows of texts with an image index,
// item states. State changes (also programmatic ones) send LVN_ITEMCHANGING
// and LVN_ITEMCHANGED to the parent, as the Windows control does.
class AFX_API CListCtrl : public CWnd {
 public:
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  int InsertColumn(int nCol, const LVCOLUMN* pColumn);
  BOOL DeleteColumn(int nCol);
  BOOL SetColumnWidth(int nCol, int cx);
  int GetColumnWidth(int nCol) const;

  int InsertItem(int nItem, LPCTSTR lpszItem);
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  int InsertItem(const LVITEM* pItem);
  int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  BOOL SetItem(const LVITEM* pItem);
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  BOOL GetItem(LVITEM* pItem) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  // Changes only the bits in nMask: SetItemState(3, 0, LVIS_SELECTED) deselects row 3 and keeps
  // its focus. Since this notifies the parent too, a handler of LVN_ITEMCHANGED that calls it can
  // be entered again.
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  UINT GetItemState(int nItem, UINT nMask) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  // The search starts after nItem, so -1 begins at the first row, and -1 is returned at the end.
  // With rows 2 and 5 selected, LVNI_SELECTED yields 2, then 5, then -1.
  int GetNextItem(int nItem, int nFlags) const;
  POSITION GetFirstSelectedItemPosition() const;
  // Advances pos, which becomes null after the last selected row; check it before each call.
  int GetNextSelectedItem(POSITION& pos) const;
  UINT GetSelectedCount() const;
  int GetSelectionMark() const;
  int SetSelectionMark(int iIndex);
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageListType) const;
  // Replaces the whole set and returns the old one. To add a style, combine it with
  // GetExtendedStyle().
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  DWORD GetExtendedStyle() const;
  BOOL SetCheck(int nItem, BOOL fCheck = TRUE);
  BOOL GetCheck(int nItem) const;
};

// An up-down control. Its buddy shows the position as a decimal number when
// it has UDS_SETBUDDYINT (with thousands separators unless UDS_NOTHOUSANDS);
// GetPos reads the buddy's number back first.
class AFX_API CSpinButtonCtrl : public CWnd {
 public:
  // The limits are 16 bits wide: 40000 would arrive as -25536. Use SetRange32 for larger values.
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  // Packs both limits, the upper in the low word and the lower in the high word: 1 to 10 gives
  // 0x0001000A.
  DWORD GetRange() const;
  void GetRange(int& lower, int& upper) const;
  void GetRange32(int& lower, int& upper) const;
  int SetPos(int nPos);
  int GetPos() const;
  int SetPos32(int nPos);
  int GetPos32(LPBOOL lpbError = nullptr) const;
  CWnd* SetBuddy(CWnd* pWndBuddy);
  CWnd* GetBuddy() const;
  int SetBase(int nBase);
  UINT GetBase() const;
};

class AFX_API CProgressCtrl : public CWnd {
 public:
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper) const;
  int SetPos(int nPos);
  int GetPos() const;
  int OffsetPos(int nPos);
  // Sets the increment that StepIt applies; OffsetPos takes its own distance instead.
  int SetStep(int nStep);
  int StepIt();
};

namespace afxdlg {
// A style argument replaces LVS_REPORT rather than adding to it. LVS_SINGLESEL alone leaves the
// view bits at 0, which is LVS_ICON, so pass LVS_REPORT | LVS_SINGLESEL for a report.
inline AfxDialogItem ListView(int id, int x, int y, int cx, int cy, DWORD style = LVS_REPORT) {
  return AfxDialogItem{WC_LISTVIEWA, id, "", WS_BORDER | WS_TABSTOP | style, x, y, cx, cy};
}
// Passing a style drops both defaults: UDS_WRAP alone no longer writes the position into the
// buddy. No border or tab stop is added here.
inline AfxDialogItem UpDown(int id, int x, int y, int cx, int cy, DWORD style = UDS_SETBUDDYINT | UDS_ARROWKEYS) {
  return AfxDialogItem{UPDOWN_CLASSA, id, "", style, x, y, cx, cy};
}
// Gets a border but no WS_TABSTOP, so keyboard navigation passes over it unless the caller adds
// that style.
inline AfxDialogItem Progress(int id, int x, int y, int cx, int cy, DWORD style = 0) {
  return AfxDialogItem{PROGRESS_CLASSA, id, "", WS_BORDER | style, x, y, cx, cy};
}
}  // namespace afxdlg
