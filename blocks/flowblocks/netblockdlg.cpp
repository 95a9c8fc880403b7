// The dialogs of the network blocks: the server's (port, address shown,
// slow-transfer mode, log switch, event log) and the client's (server
// port and address, log switch, event log). Both work on copies of the
// block's values; OK hands them back, Cancel drops them.
#include <algorithm>

#include "flowblocks.h"
#include "flowdlg.h"
#include "netblock.h"

namespace flow::net {

namespace {

// Both dialogs use this one set, so the shared base can reach its controls in either;
// IDC_NET_ADDRESS is a plain text in the server's dialog and an edit field in the client's.
// IDC_NET_SKIP and IDC_NET_BLOCK must stay adjacent, since CheckRadioButton clears the whole range
// between them.
enum {
  IDC_NET_OFFSET = 1000,
  IDC_NET_ADDRESS = 1001,
  IDC_NET_SKIP = 1002,
  IDC_NET_BLOCK = 1003,
  IDC_NET_LOG = 1004,
  IDC_NET_LOGLIST = 1005,
  IDC_NET_HELP = 1006,
  IDC_NET_HELP2 = 1007,
  IDC_NET_SPIN = 1100
};

// The title of the group box is split after \xdc because the b and e that follow are hex digits
// and would be read as part of the escape. WS_GROUP on the first radio button and again on the
// check box keeps the radio group to its two buttons.
AfxDialogRegistrar dlg10103(10103, AfxDialogTemplate{
    "Netz-Server", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 300, 200,
    {afxdlg::LText("Port :", -1, 7, 9, 40, 8),
     afxdlg::EditText(IDC_NET_OFFSET, 50, 7, 40, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP),
     afxdlg::UpDown(IDC_NET_SPIN, 90, 7, 10, 12, 0),
     afxdlg::LText("(Offset 1025)", -1, 104, 9, 60, 8),
     afxdlg::LText("Adresse :", -1, 7, 25, 40, 8),
     afxdlg::LText("", IDC_NET_ADDRESS, 50, 25, 110, 8),
     afxdlg::GroupBox(" Bei langsamer \xdc" "bertragung ", -1, 7, 40, 180, 40),
     afxdlg::AutoRadioButton("Datenfelder eventuell auslassen", IDC_NET_SKIP, 12, 51, 170, 10, WS_GROUP | WS_TABSTOP),
     afxdlg::AutoRadioButton("Applikation eventuell blockieren", IDC_NET_BLOCK, 12, 64, 170, 10),
     afxdlg::AutoCheckBox("Protokoll mitschreiben :", IDC_NET_LOG, 7, 86, 120, 10, WS_GROUP | WS_TABSTOP),
     afxdlg::ListBox(IDC_NET_LOGLIST, 7, 98, 230, 95, WS_VSCROLL | WS_TABSTOP),
     afxdlg::DefPushButton("OK", IDOK, 243, 7, 50, 14, WS_GROUP),
     afxdlg::PushButton("Abbrechen", IDCANCEL, 243, 25, 50, 14),
     afxdlg::PushButton("Hilfe", IDC_NET_HELP, 243, 43, 50, 14),
     afxdlg::PushButton("Help", IDC_NET_HELP2, 243, 61, 50, 14)}});

AfxDialogRegistrar dlg10102(10102, AfxDialogTemplate{
    "Netz-Client", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 300, 200,
    {afxdlg::GroupBox(" Server-Block ", -1, 7, 3, 230, 44),
     afxdlg::LText("Port :", -1, 12, 15, 40, 8),
     afxdlg::EditText(IDC_NET_OFFSET, 60, 13, 40, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP),
     afxdlg::UpDown(IDC_NET_SPIN, 100, 13, 10, 12, 0),
     afxdlg::LText("(Offset 1025)", -1, 114, 15, 60, 8),
     afxdlg::LText("Rechner-Adresse :", -1, 12, 31, 60, 8),
     afxdlg::EditText(IDC_NET_ADDRESS, 75, 29, 155, 12, ES_AUTOHSCROLL | WS_TABSTOP),
     afxdlg::AutoCheckBox("Protokoll mitschreiben", IDC_NET_LOG, 7, 54, 120, 10, WS_GROUP | WS_TABSTOP),
     afxdlg::ListBox(IDC_NET_LOGLIST, 7, 66, 230, 127, WS_VSCROLL | WS_TABSTOP),
     afxdlg::DefPushButton("OK", IDOK, 243, 7, 50, 14, WS_GROUP),
     afxdlg::PushButton("Abbrechen", IDCANCEL, 243, 25, 50, 14),
     afxdlg::PushButton("Hilfe", IDC_NET_HELP, 243, 43, 50, 14),
     afxdlg::PushButton("Help", IDC_NET_HELP2, 243, 61, 50, 14)}});

// What both dialogs share: the port offset with its spin arrows, the log
// switch and the event log.
class TONetDlg : public TOFlowDlg {
 public:
  // The port is held as its distance from kBasePort, so kBasePort + 7 shows as 7. The log is held
  // by reference and must outlive the dialog.
  TONetDlg(UINT id, DWORD port, DWORD flags, const std::deque<std::string>& log, LONG spinFloor)
      : TOFlowDlg(id), m_nOffset(static_cast<LONG>(port - kBasePort)), m_nFlags(flags), m_log(log),
        m_nSpinFloor(spinFloor) {}

  DWORD Port() const { return kBasePort + static_cast<DWORD>(m_nOffset); }
  DWORD Flags() const { return m_nFlags; }

 protected:
  BOOL OnInitDialog() override {
    TOFlowDlg::OnInitDialog();
    // Four digits still let 9999 through, so OnOK checks the range again.
    if (auto* e = static_cast<CEdit*>(GetDlgItem(IDC_NET_OFFSET))) e->LimitText(4);
    ShowLong(IDC_NET_OFFSET, m_nOffset);
    // Bit 0 of the flags is the log switch.
    CheckDlgButton(IDC_NET_LOG, (m_nFlags & 1) != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_NET_LOGLIST))) {
      for (const std::string& line : m_log) list->AddString(line.c_str());
    }
    return TRUE;
  }
  // Steps from what the field shows now, not from m_nOffset, and clamps the result: at 1 the
  // server's down arrow stays at 1, while the client's goes on to 0. The floor binds only the
  // arrows; OnOK also takes a typed 0.
  void Spin(UINT id, bool up) override {
    if (id != IDC_NET_SPIN) return;
    LONG offset = std::clamp<LONG>(FieldLong(IDC_NET_OFFSET) + (up ? 1 : -1), m_nSpinFloor,
                                   static_cast<LONG>(kMaxPortOffset));
    ShowLong(IDC_NET_OFFSET, offset);
  }
  // Runs the derived class's TakeFields before the base class's OnOK, so the fields are read while
  // the dialog is still up.
  void OnOK() override {
    // An offset outside 0 to 1024 keeps the port the block had.
    LONG offset = FieldLong(IDC_NET_OFFSET);
    if (offset >= 0 && offset <= static_cast<LONG>(kMaxPortOffset)) m_nOffset = offset;
    // Replaces bit 0 alone and carries the other bits through: flags 6 become 7 with the box
    // checked, and 7 become 6 without it.
    m_nFlags = (m_nFlags & ~1u) | (Checked(IDC_NET_LOG) ? 1u : 0u);
    TakeFields();
    TOFlowDlg::OnOK();
  }
  // Called only from OnOK, so after a cancel the derived class's members still hold the values
  // they were built with.
  virtual void TakeFields() {}

 private:
  LONG m_nOffset;
  DWORD m_nFlags;
  const std::deque<std::string>& m_log;
  LONG m_nSpinFloor;
};

// The address is only shown here: it has no accessor, and CServer::EditParameters takes back port,
// mode and flags.
class CServerDlg : public TONetDlg {
 public:
  CServerDlg(DWORD port, DWORD mode, DWORD flags, const std::string& address, const std::deque<std::string>& log)
      : TONetDlg(10103, port, flags, log, 1), m_nMode(mode), m_address(address) {}
  DWORD Mode() const { return m_nMode; }

 protected:
  BOOL OnInitDialog() override {
    TONetDlg::OnInitDialog();
    SetDlgItemText(IDC_NET_ADDRESS, m_address.c_str());
    // Any mode other than 1 shows as skipping, and OK then stores it as 0.
    CheckRadioButton(IDC_NET_SKIP, IDC_NET_BLOCK, m_nMode == 1 ? IDC_NET_BLOCK : IDC_NET_SKIP);
    return TRUE;
  }
  // With 1, CServer::SendPacket refuses a new packet while a connection is still busy, so it stays
  // at the input; with 0, the busy connection misses that packet and the log notes the loss.
  void TakeFields() override { m_nMode = Checked(IDC_NET_BLOCK) ? 1 : 0; }
  DECLARE_MESSAGE_MAP()

 private:
  DWORD m_nMode;
  std::string m_address;
};

// The map chains straight to TOFlowDlg because TONetDlg declares no message map of its own; one
// added there would be bypassed until this line and the client's name TONetDlg.
BEGIN_MESSAGE_MAP(CServerDlg, TOFlowDlg)
ON_BN_CLICKED(IDC_NET_HELP, OnHelp)
ON_BN_CLICKED(IDC_NET_HELP2, OnHelp)
END_MESSAGE_MAP()

class CClientDlg : public TONetDlg {
 public:
  CClientDlg(DWORD port, const std::string& address, DWORD flags, const std::deque<std::string>& log)
      : TONetDlg(10102, port, flags, log, 0), m_address(address) {}
  const std::string& Address() const { return m_address; }

 protected:
  BOOL OnInitDialog() override {
    TONetDlg::OnInitDialog();
    // The limit holds for typing and matches the buffer in TakeFields.
    if (auto* e = static_cast<CEdit*>(GetDlgItem(IDC_NET_ADDRESS))) e->LimitText(static_cast<int>(kMaxAddress));
    SetDlgItemText(IDC_NET_ADDRESS, m_address.c_str());
    return TRUE;
  }
  void TakeFields() override {
    // One byte more than the limit, for the terminating zero; zeroed, so a failed read gives an
    // empty address.
    char text[kMaxAddress + 1] = {};
    GetDlgItemText(IDC_NET_ADDRESS, text, sizeof text);
    m_address = text;
  }
  DECLARE_MESSAGE_MAP()

 private:
  std::string m_address;
};

BEGIN_MESSAGE_MAP(CClientDlg, TOFlowDlg)
ON_BN_CLICKED(IDC_NET_HELP, OnHelp)
ON_BN_CLICKED(IDC_NET_HELP2, OnHelp)
END_MESSAGE_MAP()

AfxStringRegistrar netStrings{
    {10002, "\xc4nderungen werden teilweise erst nach einem Stop wirksam !"},
    {10004, "Netzwerk-Socket-Fehler"},
    {10005, "Verbindung aufgebaut"},
    {10006, "Verbindung beendet"},
    {10007, "NOT CONNECTED"},
    {10008, "TIME OUT"},
    {10009, "NET DOWN"},
    {10010, "Verbindungsaufbau abgebrochen"},
    {10011, "NO CONNECTION"},
    {10012, "Datenverlust"},
    {10013, "Verbindung aufbauen"},
    {10014, "NO TCP/IP-DATA"},
    {10015, "NO TCP/IP"},
    {10016, "INVALID ADDRESS"},
    {10017, "PORT IN USE"},
    {10018, "Initialisierung"},
    {10019, "Terminierung"},
    {10020, "DATENFORMAT"},
    {10021, "Socketfunktionen fehlen !"}};

void ChangesAfterStop() {
  std::string text = StringText(kMsgChangesAfterStop);
  // With a null caption, Windows puts its own default title on the box.
  MessageBoxA(BlockEnv().MainWindow(), text.c_str(), nullptr, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void CServer::EditParameters() {
  CServerDlg dialog(m_nPort, m_nMode, m_nFlags, m_address, m_log);
  if (dialog.DoModal() != IDOK) return;
  m_nPort = dialog.Port();
  m_nMode = dialog.Mode();
  m_nFlags = dialog.Flags();
  // A listening socket means the block is running. InitRun bound it to the old port, so a new port
  // waits for the next start, whereas SendPacket reads the mode on each call.
  if (m_pListening != nullptr) ChangesAfterStop();
}

void CClient::EditParameters() {
  CClientDlg dialog(m_nPort, m_address, m_nFlags, m_log);
  if (dialog.DoModal() != IDOK) return;
  m_nPort = dialog.Port();
  m_address = dialog.Address();
  m_nFlags = dialog.Flags();
  // Connect reads address and port only when it opens a socket, so the present connection keeps
  // its old peer.
  if (m_pConnected != nullptr) ChangesAfterStop();
}

}  // namespace flow::net
