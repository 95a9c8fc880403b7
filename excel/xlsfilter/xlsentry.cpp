// xlsfilter: Excel workbooks into the data store and back. The library's
// application object and its exports; the work is done in front/.
#include <afxwin.h>
#include <gxall.h>

#include "xlscallback.h"
#include "xlscommands.h"
#include "xlsdynvars.h"
#include "xlsvars.h"

namespace {

// The application object: the grid kit is started with the library and
// ended with it.
class ToExcel : public CWinApp {
 public:
  // The null name leaves it to MFC to work out the application name itself.
  ToExcel() : CWinApp(nullptr) {}
  BOOL InitInstance() override {
    // The grid kit is started before the base class runs. The base's result goes back to MFC,
    // where FALSE makes loading the library fail.
    GXInit(2560, nullptr, nullptr);
    return CWinApp::InitInstance();
  }
  int ExitInstance() override {
    // Teardown runs in the reverse order of InitInstance: the grid kit ends while the MFC
    // application is still up.
    GXForceTerminate();
    return CWinApp::ExitInstance();
  }
};

// Constructing this global registers it with MFC, whose DllMain then calls InitInstance and
// ExitInstance on it, so the library needs exactly one.
ToExcel theApp;

}  // namespace

extern "C" DLLEXPORT LONG WINAPI KelCallBack(HANDLE hKelInstV, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  // Makes this library's MFC state current, so that resources are looked up here and not in the
  // host. The macro declares a local object that restores the previous state on return, so it must
  // stand before any work.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  (void)hKelInstV;
  // No C++ exception may leave through the C interface. The host gets 1 in its place.
  try {
    return xls::KelCallBackImpl(uCommandV, InParaV, OutParaV);
  } catch (...) {
    return 1;
  }
}

// Runs in the module state of the caller, unlike the Excel exports below, so code reached from
// here cannot count on MFC finding this library's resources.
extern "C" DLLEXPORT LONG WINAPI fVariableDo(HANDLE hKelInstP, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                                             LONG lColumnV, LPVOID ValueP) {
  (void)hKelInstP;
  return xls::fVariableDoImpl(hVarNumberV, uActionV, lRowV, lColumnV, ValueP);
}

// DynVariables::Descr writes this function's name as text into each descriptor, so a rename has to
// be made in both places.
extern "C" DLLEXPORT LONG WINAPI fDynVariableDo(HANDLE hKelInstP, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                                                LONG lColumnV, LPVOID ValueP) {
  (void)hKelInstP;
  return xls::fDynVariableDoImpl(hVarNumberV, uActionV, lRowV, lColumnV, ValueP);
}

extern "C" DLLEXPORT void WINAPI ExcelImport(const char* file, const char* sheet, LONG flag, const char* config) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  xls::ExcelImportImpl(file, sheet, flag, config);
}
extern "C" DLLEXPORT void WINAPI ExcelLoad(const char* file, const char* sheet, LONG flag) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  xls::ExcelLoadImpl(file, sheet, flag);
}
extern "C" DLLEXPORT void WINAPI ExcelExport(const char* file, const char* sheet, LONG flag, const char* config) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  xls::ExcelExportImpl(file, sheet, flag, config);
}
extern "C" DLLEXPORT void WINAPI ExcelReadConfig(const char* config, LONG flag) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  xls::ExcelReadConfigImpl(config, flag);
}
extern "C" DLLEXPORT void WINAPI ExcelSaveConfig(const char* config, LONG flag) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  xls::ExcelSaveConfigImpl(config, flag);
}
extern "C" DLLEXPORT void WINAPI ExcelReset() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  xls::ExcelResetImpl();
}
extern "C" DLLEXPORT void WINAPI ExcelCountSheets(const char* file) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  xls::ExcelCountSheetsImpl(file);
}
extern "C" DLLEXPORT void WINAPI ExcelGaugeSheet(const char* file, const char* sheet, LONG order) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  xls::ExcelGaugeSheetImpl(file, sheet, order);
}
// The only Excel export with a return value; the others are void and give their caller no result
// directly.
extern "C" DLLEXPORT LONG WINAPI ExcelFct(UINT code, TFileFctParams* params) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return xls::ExcelFctImpl(code, params);
}
