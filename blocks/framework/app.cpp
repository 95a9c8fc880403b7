// The application object of a framework plug-in.
#include <afxwin.h>
#include <blockfw/package.h>

// Fails the start on a null module handle, then keeps one zeroed 256-byte global block locked
// until exit; a failed allocation leaves both members untouched and startup continues.
BOOL TOBlock_DevExpl::InitInstance() {
  if (!BlockEnv().SetInstance(m_hInstance)) return FALSE;
  m_hShared = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 256);
  if (m_hShared != nullptr) m_pShared = GlobalLock(m_hShared);
  return CWinApp::InitInstance();
}

int TOBlock_DevExpl::ExitInstance() {
  if (m_hShared != nullptr) {
    GlobalUnlock(m_hShared);
    GlobalFree(m_hShared);
    m_hShared = nullptr;
    m_pShared = nullptr;
  }
  return CWinApp::ExitInstance();
}
