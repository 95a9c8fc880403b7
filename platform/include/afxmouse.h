// Message-map entries of the mouse messages: the handler gets the key flags
// (MK_*) and the point in client coordinates, as with the class library.
// Included by <afxwin.h>.
#pragma once

// The signature of the mouse handlers, void (UINT nFlags, CPoint point),
// beside those of AfxSig.
constexpr UINT_PTR AfxSig_vwp = 100;

#ifndef MK_LBUTTON
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#endif
#ifndef WM_MOUSEWHEEL
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MOUSEWHEEL 0x020A
#endif

#define AFX_MOUSE_ENTRY(message, memberFxn) \
  {message, 0, 0, 0, AfxSig_vwp, AFX_PMSG_CAST(void (CCmdTarget::*)(UINT, CPoint), &ThisClass::memberFxn)},
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)

// The point of a mouse message's lParam (signed client coordinates).
inline CPoint AfxPointOfLParam(LPARAM lParam) {
  return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}
