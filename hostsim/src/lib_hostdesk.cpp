// hostdesk.so: help topics, forwarding to the stand-in host.
#include <host/hostdesk.h>
#include <winplat/exports.h>

#include "internal.h"

using namespace hostsim;

extern "C" {

DLLEXPORT SHORT WINAPI DeskHelpShow(const char* szTopic, LONG) {
  impl::HelpShow("hostdesk", szTopic, 0);
  return 0;
}

DLLEXPORT const WinExportOrdinal WinExportOrdinals[] = {{80, "DeskHelpShow"}, {0, nullptr}};

}  // extern "C"
