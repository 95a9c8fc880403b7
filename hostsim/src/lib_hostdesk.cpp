// hostdesk.so: help topics, forwarding to the stand-in host.
#include <host/hostdesk.h>
#include <winplat/exports.h>

#include <cstring>

#include "internal.h"

using namespace hostsim;

extern "C" {

// The host keeps the topic in a 52-byte buffer: a longer topic is cut.
DLLEXPORT SHORT WINAPI DeskHelpShow(const char* szTopic, LONG) {
  char topic[52] = {};
  if (szTopic != nullptr) std::strncpy(topic, szTopic, sizeof topic - 1);
  impl::HelpShow("hostdesk", szTopic != nullptr ? topic : nullptr, 0);
  return 0;
}

static const WinExportOrdinal kOrdinals[] = {{80, "DeskHelpShow"}, {0, nullptr}};
DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void) { return kOrdinals; }

}  // extern "C"
