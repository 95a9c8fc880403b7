// The network blocks' common part: parameters, record, event log, named
// parameter and socket error texts, and the server's and client's records
// and port texts. The transfer is in nettransfer.cpp, the dispatcher and
// the exports in netdispatch.cpp.
#include "netblock.h"

#include <blockfw/paramproto.h>

#include <cstdio>
#include <cstring>

#include "flowblocks.h"

namespace flow::net {

namespace {

// The address a block shows until the local host's address is known.
constexpr const char* kPlaceholderAddress = "127.0.0.1";

void PutDword(std::vector<BYTE>& buffer, DWORD value) {
  const size_t at = buffer.size();
  buffer.resize(at + 4);
  std::memcpy(buffer.data() + at, &value, 4);
}

// A field of the record when it is there whole.
bool GetDword(const BYTE* bytes, DWORD count, DWORD at, DWORD& value) {
  if (bytes == nullptr || at + 4 > count) return false;
  std::memcpy(&value, bytes + at, 4);
  return true;
}

// The texts of the socket errors the log names; any other code in decimal.
const char* ErrorText(int code) {
  switch (code) {
    case kBrokenMessage: return "DATENFORMAT";
    case WSAEINVAL: return "INVALID ADDRESS";
    case WSAEAFNOSUPPORT: return "NO TCP/IP";
    case WSAEADDRINUSE: return "PORT IN USE";
    case WSAENETDOWN: return "NET DOWN";
    case WSAENOTCONN: return "NOT CONNECTED";
    case WSAETIMEDOUT: return "TIME OUT";
    case WSAECONNREFUSED: return "NO CONNECTION";
    case WSANO_DATA: return "NO TCP/IP-DATA";
    default: return nullptr;
  }
}

}  // namespace

CPkBlock::CPkBlock(LONG type) : m_nType(type), m_address(kPlaceholderAddress) {
  if (!SocketServices()) return;
  char name[256] = {};
  hostent* host = gethostname(name, sizeof name) == 0 ? gethostbyname(name) : nullptr;
  if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr) {
    ReportSocketError(0);
    return;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(host->h_addr_list[0]);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  m_address = text;
}

CPkBlock::~CPkBlock() = default;

DWORD CPkBlock::SaveRecord(std::vector<BYTE>& buffer) {
  buffer.clear();
  PutDword(buffer, m_nVersion);
  PutDword(buffer, m_nPort);
  PutDword(buffer, m_nFlags);
  PutDword(buffer, 0);
  return 16;
}

DWORD CPkBlock::LoadRecord(const BYTE* bytes, DWORD count) {
  GetDword(bytes, count, 0, m_nVersion);
  DWORD port = 0;
  // A port the dialog cannot give keeps the default.
  if (GetDword(bytes, count, 4, port) && port >= kBasePort && port <= kBasePort + kMaxPortOffset) m_nPort = port;
  DWORD flags = 0;
  if (GetDword(bytes, count, 8, flags)) m_nFlags = flags & 1;
  return 16;
}

LONG CPkBlock::InitRun() {
  m_nRunning = 1;
  m_nLastMessage = 0;
  m_log.clear();
  if (!SocketServices()) AddLogLine(kMsgNoSockets);
  AddLogLine(kMsgInit);
  return 1;
}

LONG CPkBlock::StopRun() {
  m_nRunning = 0;
  Terminate();
  return 1;
}

void CPkBlock::Terminate() { AddLogLine(kMsgTerminate); }

void CPkBlock::ReportSocketError(int code) {
  if (code < 1) code = WSAGetLastError();
  char detail[128];
  const char* text = ErrorText(code);
  if (text != nullptr) {
    std::snprintf(detail, sizeof detail, "%s", text);
  } else {
    std::snprintf(detail, sizeof detail, "%d", code);
  }
  AddLogLine(kMsgSocketError, detail);
}

void CPkBlock::AddLogLine(UINT message, const char* detail) {
  if ((m_nFlags & 1) == 0) return;
  if (message == kMsgDataLoss && m_nLastMessage == kMsgDataLoss) return;
  m_nLastMessage = message;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
  std::string line = std::string(stamp) + " - " + StringText(message);
  if (detail != nullptr) line += std::string(" (") + detail + ")";
  m_log.push_back(line);
  while (m_log.size() > kLogLines) m_log.pop_front();
}

LONG CPkBlock::RemoteControl(HGLOBAL request, HGLOBAL value, WORD code) {
  // The one parameter, named case-sensitively; codes beyond count,
  // describe, get and set do nothing.
  if (code != eACQPARAMCOUNT && code != eACQPARAMDESCRIBE && code != eACQPARAMGET && code != eACQPARAMSET) return 0;
  TOParamList params(true);
  params.AddLong("PKLAYER", [this] { return static_cast<LONG>(m_nLayer); },
                 [this](LONG v) { return v >= 0 && v <= 2 && (SetLayer(static_cast<DWORD>(v)), true); });
  TOCommandList commands;
  return AnswerRemoteRequest(params, commands, request, value, code);
}

// ---------------------------------------------------------------------------

DWORD CServer::SaveRecord(std::vector<BYTE>& buffer) {
  CPkBlock::SaveRecord(buffer);
  PutDword(buffer, m_nMode);
  PutDword(buffer, m_nLayer);
  PutDword(buffer, 0);
  return 28;
}

DWORD CServer::LoadRecord(const BYTE* bytes, DWORD count) {
  CPkBlock::LoadRecord(bytes, count);
  DWORD v = 0;
  if (GetDword(bytes, count, 16, v) && v <= 1) m_nMode = v;
  if (GetDword(bytes, count, 20, v)) SetLayer(v);
  return 28;
}

std::string CServer::GetLayerPorts() const {
  static const char* const kPorts[] = {"DATA,;", "ALARM,;", "TEXT,;"};
  return m_nLayer <= 2 ? kPorts[m_nLayer] : "";
}

DWORD CClient::SaveRecord(std::vector<BYTE>& buffer) {
  CPkBlock::SaveRecord(buffer);
  PutDword(buffer, m_nLayer);
  PutDword(buffer, 0);
  buffer.insert(buffer.end(), m_address.begin(), m_address.end());
  buffer.push_back(0);
  return static_cast<DWORD>(25 + m_address.size());
}

DWORD CClient::LoadRecord(const BYTE* bytes, DWORD count) {
  CPkBlock::LoadRecord(bytes, count);
  DWORD v = 0;
  if (GetDword(bytes, count, 16, v)) SetLayer(v);
  if (bytes != nullptr && count > 24) {
    // Up to the zero byte or the end of the record, and never longer than
    // the dialog takes.
    const char* text = reinterpret_cast<const char*>(bytes + 24);
    size_t n = 0;
    while (n < count - 24 && n < kMaxAddress && text[n] != '\0') ++n;
    m_address.assign(text, n);
  }
  return static_cast<DWORD>(25 + m_address.size());
}

std::string CClient::GetLayerPorts() const {
  static const char* const kPorts[] = {";DATA,", ";ALARM,", ";TEXT,"};
  return m_nLayer <= 2 ? kPorts[m_nLayer] : "";
}

}  // namespace flow::net
