// A small plug-in on the dialog layer, loaded by the tests like a host loads
// a plug-in: its own application object, its own dialog template under an
// id the test program uses as well.
#include <afxwin.h>

namespace {

class CPluginApp : public CWinApp {
 public:
  CPluginApp() : CWinApp("Plugin") {}
  BOOL InitInstance() override {
    m_initialised = true;
    return TRUE;
  }
  bool m_initialised = false;
};

CPluginApp theApp;

AfxDialogRegistrar dialog500(500, AfxDialogTemplate{"Plugin-Dialog", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 120, 60,
                                                    {afxdlg::EditText(1001, 5, 5, 60, 14),
                                                     afxdlg::DefPushButton("OK", IDOK, 70, 5, 40, 14),
                                                     afxdlg::PushButton("Abbruch", IDCANCEL, 70, 22, 40, 14)}});

class CPluginDlg : public CDialog {
 public:
  CPluginDlg() : CDialog(500) {}
  int m_value = 3;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 1001, m_value);
    DDV_MinMaxInt(pDX, m_value, 1, 9);
  }
};

}  // namespace

extern "C" DLLEXPORT LONG WINAPI RunPluginDialog(LONG* value) {
  CPluginDlg dlg;
  INT_PTR result = dlg.DoModal();
  *value = dlg.m_value;
  return static_cast<LONG>(result);
}

// Bit 0: InitInstance ran; bit 1: AfxGetApp is this module's application;
// bit 2: the instance handle is the module's.
extern "C" DLLEXPORT LONG WINAPI PluginState() {
  return (theApp.m_initialised ? 1 : 0) | (AfxGetApp() == &theApp ? 2 : 0) |
         (AfxGetInstanceHandle() == theApp.m_hInstance && theApp.m_hInstance != nullptr ? 4 : 0);
}
