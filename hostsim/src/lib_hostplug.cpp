// hostplug.so: the host side of the plug-in interface, forwarding to the
// stand-in host.
#include <host/hostplug.h>
#include <winplat/exports.h>

#include "internal.h"

using namespace hostsim;

extern "C" {

// Exports the host calls of the plug-in interface and hands them to the impl functions, which hold
// the state. Arguments go through unchanged, apart from a few that are dropped and the version
// buffers, which are packed into an array. The ordinal table at the end offers the same functions
// by number.
DLLEXPORT HANDLE WINAPI hKelInstanceGet(HINSTANCE hModule) { return impl::InstanceGet(hModule); }
DLLEXPORT BOOL WINAPI fKelBreakGet(void) { return impl::BreakGet(); }
DLLEXPORT void WINAPI KelProgressStart(void) { impl::ProgressStart(); }
DLLEXPORT void WINAPI KelProgressSet(LONG lPercent) { impl::ProgressSet(lPercent); }
DLLEXPORT void WINAPI KelProgressEnd(void) { impl::ProgressEnd(); }
DLLEXPORT BOOL WINAPI fKelSilentModeGet(void) { return impl::SilentModeGet(); }
DLLEXPORT HWND WINAPI hKelMainWindowGet(void) { return impl::MainWindow(); }

DLLEXPORT void WINAPI KelDirectoryGet(char* szBuffer, LONG lBufferSize, LONG lKind) {
  impl::DirectoryGet(szBuffer, lBufferSize, lKind);
}

DLLEXPORT SHORT WINAPI nKelDynVarRegister(HANDLE hHost, const char* szName, LONG lId, const TVarDescr* pDescr) {
  return impl::DynVarRegister(hHost, szName, lId, pDescr);
}

DLLEXPORT SHORT WINAPI nKelDynVarUnRegister(const char* szName) { return impl::DynVarUnRegister(szName); }

DLLEXPORT void WINAPI KelVersionInfoGet(const char* szFile, char* sz1, char* sz2, char* sz3, char* sz4, char* sz5,
                                        char* sz6, char* sz7, char* sz8, char* sz9, char* sz10, char* sz11,
                                        char* sz12, LONG, LONG) {
  // The position in the array is all that tells impl::VersionInfoGet which buffer is which, so the
  // order must stay that of the parameters. The two trailing LONG arguments are not passed on.
  char* const buffers[12] = {sz1, sz2, sz3, sz4, sz5, sz6, sz7, sz8, sz9, sz10, sz11, sz12};
  impl::VersionInfoGet(szFile, buffers);
}

DLLEXPORT SHORT WINAPI nKelVarValueGet(char* szBuffer, LONG lBufferSize) {
  return impl::VarValueGet(szBuffer, lBufferSize);
}

DLLEXPORT SHORT WINAPI nKelVarValueSet(const char* szTarget, LONG lTargetSize, const char* szValue) {
  return impl::VarValueSet(szTarget, lTargetSize, szValue);
}

// Only the context and the module reach the host; the fixed text "hostplug" marks the library
// through which the request came.
DLLEXPORT LONG WINAPI nKelHelpShow(HWND, LONG, LONG lContext, const char* szModule, LONG) {
  return impl::HelpShow("hostplug", szModule, lContext);
}

// The numbers have gaps, so an ordinal cannot be worked out from a position in the table. A null
// name closes the list.
static const WinExportOrdinal kOrdinals[] = {
    {10, "hKelInstanceGet"},     {11, "fKelBreakGet"},      {12, "KelProgressStart"},
    {13, "KelProgressSet"},      {14, "KelProgressEnd"},    {16, "fKelSilentModeGet"},
    {17, "hKelMainWindowGet"},   {18, "KelDirectoryGet"},   {22, "nKelDynVarRegister"},
    {23, "nKelDynVarUnRegister"}, {28, "KelVersionInfoGet"}, {998, "nKelVarValueGet"},
    {999, "nKelVarValueSet"},    {1034, "nKelHelpShow"},    {0, nullptr}};
DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void) { return kOrdinals; }

}  // extern "C"
