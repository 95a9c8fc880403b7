// Dialogs with dialog procedures, as plain Windows code writes them
// (DialogBoxParamA, EndDialog and the dialog-item functions of USER), over
// the headless dialog layer: the dialog is made from a template registered
// under its resource name, the procedure gets WM_INITDIALOG and every
// WM_COMMAND, and the queued dialog script plays the user (see
// winplat/dialogscript.h). Implemented in libwinmfc.
#pragma once

#include <afxwin.h>

#include <cstdarg>

#ifndef SWP_NOREDRAW
#define SWP_NOREDRAW 0x0008
#endif

typedef INT_PTR(CALLBACK* DLGPROC)(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

extern "C" {
// Runs the dialog of the module's template `templateName` (looked up
// without regard to case) modally: the EndDialog value, -1 when the module
// has no such template.
AFX_API INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR templateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam);
AFX_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
AFX_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
AFX_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
AFX_API BOOL WINAPI IsWindowEnabled(HWND hWnd);
AFX_API BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
AFX_API UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
AFX_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
AFX_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
AFX_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
AFX_API LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
AFX_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
AFX_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// Help of a help file (recorded like the class library's help calls, see
// winplat/dialogscript.h); FALSE when the help handler refused it.
AFX_API BOOL WINAPI WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
// Formats as USER does: at most 1024 characters with the terminator.
AFX_API int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments);
}
// (No unsuffixed macros: they would rename the class library's CWnd members.)

// Registers a dialog template under a resource name (a resource script's
// "ARITHMETIK DIALOG ..."), for the module's DialogBoxParamA.
AFX_API void AfxRegisterNamedDialogTemplate(HINSTANCE hInstance, LPCSTR name, const AfxDialogTemplate& dialogTemplate);

class AfxNamedDialogRegistrar {
 public:
  AFX_MODULE_LOCAL AfxNamedDialogRegistrar(LPCSTR name, const AfxDialogTemplate& dialogTemplate) {
    AfxRegisterNamedDialogTemplate(AfxModuleInstance(AfxModuleAddress()), name, dialogTemplate);
  }
};
