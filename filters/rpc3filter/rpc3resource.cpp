// The template of the save-options dialog "Time channel".
#include <afxwin.h>

#include "rpc3host.h"

namespace rpc3filter {
namespace {

using namespace afxdlg;

// Registers the template for IDD_TIME_CHANNEL during static initialization, with no call from
// elsewhere. WS_GROUP on the first radio button opens a group and WS_GROUP on the second group box
// ends it, so the two radio buttons exclude each other. A single edit field takes the input for
// either choice, whichever radio button is selected.
AfxDialogRegistrar g_timeChannelDialog(
    IDD_TIME_CHANNEL,
    AfxDialogTemplate{"Time channel",
                      DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                      0,
                      0,
                      186,
                      118,
                      {GroupBox("Zeiteingabe", IDC_TIME_INPUT_BOX, 7, 7, 112, 46),
                       AutoRadioButton("&Vorlan-Zeitkanal", IDC_RADIO_TIME_CHANNEL, 15, 20, 96, 10,
                                       WS_GROUP | WS_TABSTOP),
                       AutoRadioButton("&Zeitinkrement", IDC_RADIO_TIME_INCREMENT, 15, 35, 96, 10),
                       GroupBox("Nummer des Vorlan-Kanals", IDC_CHANNEL_NUMBER_BOX, 7, 60, 112, 34, WS_GROUP),
                       EditText(IDC_EDIT_TIME, 15, 73, 96, 14, ES_AUTOHSCROLL),
                       DefPushButton("&OK", IDOK, 129, 7, 50, 14, WS_GROUP),
                       PushButton("&Abbrechen", IDCANCEL, 129, 24, 50, 14)}});

}  // namespace
}  // namespace rpc3filter
