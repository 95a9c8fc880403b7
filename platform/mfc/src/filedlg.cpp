// The file dialog: answers queued by the host, a record of every dialog.
#include <winplat/modalanswers.h>

#include "wndmodel.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR, LPCTSTR, DWORD dwFlags, LPCTSTR, CWnd*, DWORD, BOOL)
    : m_ofn{}, m_bOpenFileDialog(bOpenFileDialog) {
  m_ofn.Flags = dwFlags;
}
CFileDialog::~CFileDialog() = default;
INT_PTR CFileDialog::DoModal() { return IDCANCEL; }
CString CFileDialog::GetPathName() const { return CString(m_path.c_str()); }
CString CFileDialog::GetFileName() const { return CString(); }
CString CFileDialog::GetFileExt() const { return CString(); }
CString CFileDialog::GetFileTitle() const { return CString(); }
BOOL CFileDialog::GetReadOnlyPref() const { return FALSE; }
