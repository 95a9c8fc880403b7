// The TCP transfer of the network blocks. The server sends each packet to
// every client as one message (a 16-byte header: kind 3, two reserved
// words, the packet's byte count; then the packet); the client only ever
// sends a 4-byte close notice. Every socket is non-blocking: a send or
// receive that would block ends the step, and the rest goes in the next
// cycle, at most 8192 bytes per call. The server sends from the host's
// packet and copies into its message buffer only the first chunk (behind
// the header) and what the system did not take; the client receives
// straight into the host's packet it puts at its output.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <blockfw/block.h>

#include "netblock.h"

namespace flow::net {

namespace {

DWORD Word(const BYTE* p) {
  DWORD v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

// Reads and throws away what still arrives, 512 bytes at a time, until the
// peer has nothing more (a read gives 0 or fails); bounded so a peer that
// keeps sending cannot hold the host.
void Drain(CAsyncSocket& socket) {
  char scrap[512];
  for (int i = 0; i < 4096; ++i) {
    int n = socket.Receive(scrap, sizeof scrap);
    if (n <= 0) break;
  }
}

// Whether a received packet's header fits the bytes that came with it: at
// least one channel, a value count that is a multiple of the channel count,
// and no more values than the bytes hold.
bool PacketFits(const BYTE* bytes, size_t size) {
  if (size < kMinPacket) return false;
  TAcqPacketHeader h;
  std::memcpy(&h, bytes, sizeof h);
  if (h.nChannels < 1 || h.nValues < 0 || h.nValues % h.nChannels != 0) return false;
  return AcqPacketBytes(static_cast<SIZE_T>(h.nValues)) <= size;
}

}  // namespace

CMySocket::~CMySocket() {
  if (m_hSocket != INVALID_SOCKET) {
    // Closing resets the connection at once instead of lingering.
    LINGER l{};
    l.l_onoff = 1;
    l.l_linger = 0;
    SetSockOpt(SO_LINGER, &l, sizeof l);
    Close();
  }
}

// ---------------------------------------------------------------------------
// Server

void CListeningSocket::OnAccept(int nErrorCode) { m_pOwner->Accept(this, nErrorCode); }

void CServerSocket::OnClose(int) { m_pOwner->CloseConnection(this); }

int CServerSocket::Start(const BYTE* bytes, DWORD count) {
  const size_t size = static_cast<size_t>(count) + kHeaderBytes;
  if (m_buffer.size() != size) {
    std::vector<BYTE>().swap(m_buffer);
    m_buffer.resize(size);
  }
  const DWORD header[4] = {kMessageKind, 0, 0, count};
  std::memcpy(m_buffer.data(), header, sizeof header);
  // The header goes out together with the packet's first bytes, as one
  // chunk from the buffer; the rest of the chunks come straight from the
  // packet while this call has it.
  m_nFilled = std::min<size_t>(size, kChunk);
  std::memcpy(m_buffer.data() + kHeaderBytes, bytes, m_nFilled - kHeaderBytes);
  m_nLeft = size;
  m_nPos = 0;
  if (SendStep(bytes) == 0) {
    // The connection is closed; nothing of this message goes out later.
    m_nLeft = 0;
    m_nFilled = size;
    return 0;
  }
  // What the socket did not take goes behind the header in the buffer, so
  // the packet can be given back to the host now.
  if (m_nLeft > 0) {
    const size_t from = std::max(m_nPos, m_nFilled);
    std::memcpy(m_buffer.data() + from, bytes + (from - kHeaderBytes), size - from);
  }
  m_nFilled = size;
  return 1;
}

int CServerSocket::SendStep(const BYTE* packet) {
  if (m_nLeft == 0) return 1;
  if (m_buffer.empty()) return 0;
  DWORD waiting = 0;
  if (IOCtl(FIONREAD, &waiting) && waiting >= 4) {
    // The client's close notice.
    char notice[4];
    Receive(notice, sizeof notice);
    return 0;
  }
  while (m_nLeft > 0) {
    // Up to m_nFilled the message is in the buffer, beyond it in the packet.
    const bool buffered = m_nPos < m_nFilled;
    const BYTE* from = buffered ? m_buffer.data() + m_nPos : packet + (m_nPos - kHeaderBytes);
    const size_t most = buffered ? m_nFilled - m_nPos : m_nLeft;
    int n = Send(from, static_cast<int>(std::min<size_t>(most, kChunk)));
    if (n == SOCKET_ERROR) return GetLastError() == WSAEWOULDBLOCK ? 1 : 0;
    if (n == 0) return 1;
    m_nLeft -= static_cast<size_t>(n);
    m_nPos += static_cast<size_t>(n);
  }
  return 1;
}

LONG CServer::InitRun() {
  CPkBlock::InitRun();
  if (!SocketServices()) return 1;
  auto* socket = new CListeningSocket(this);
  // Only the address and port of the block, not every local interface.
  if (!socket->Create(m_nPort, SOCK_STREAM, FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
                      m_address.c_str()) ||
      !socket->Listen(5)) {
    ReportSocketError(0);
    delete socket;
    return 1;
  }
  m_pListening = socket;
  return 1;
}

void CServer::Accept(CListeningSocket* socket, int error) {
  if (error != 0) {
    ReportSocketError(error);
    return;
  }
  if (socket != m_pListening) return;
  auto* connection = new CServerSocket(this);
  sockaddr_in peer{};
  int len = 16;
  if (!socket->Accept(*connection, reinterpret_cast<SOCKADDR*>(&peer), &len)) {
    delete connection;
    return;
  }
  m_connections.push_back(connection);
  int room = kSendRoom;
  connection->SetSockOpt(SO_SNDBUF, &room, sizeof room);
  const auto* b = reinterpret_cast<const unsigned char*>(&peer.sin_addr.s_addr);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  AddLogLine(kMsgConnected, text);
}

void CServer::CloseConnection(CServerSocket* socket) {
  auto it = std::find(m_connections.begin(), m_connections.end(), socket);
  if (it == m_connections.end()) return;
  m_connections.erase(it);
  socket->ShutDown(CAsyncSocket::sends);
  Drain(*socket);
  CString address;
  UINT port = 0;
  socket->GetPeerName(address, port);
  AddLogLine(kMsgDisconnected, static_cast<LPCSTR>(address));
  delete socket;
}

LONG CServer::SendPacket(const BYTE* bytes, DWORD count) {
  bool busy = false;
  for (auto it = m_connections.begin(); it != m_connections.end();) {
    CServerSocket* c = *it++;
    if (c->SendStep() == 0) {
      CloseConnection(c);
    } else if (c->Busy()) {
      busy = true;
    }
  }
  if (busy && m_nMode == 1) return 0;
  if (count == 0 || bytes == nullptr) return 0;
  if (count > kMaxPacket) {
    // No client would take it: the packet is taken and dropped.
    ReportSocketError(kBrokenMessage);
    return 1;
  }
  for (auto it = m_connections.begin(); it != m_connections.end();) {
    CServerSocket* c = *it++;
    if (c->Busy()) {
      AddLogLine(kMsgDataLoss);
      continue;
    }
    if (c->Start(bytes, count) == 0) CloseConnection(c);
  }
  return 1;
}

void CServer::Terminate() {
  CPkBlock::Terminate();
  delete m_pListening;
  m_pListening = nullptr;
  while (!m_connections.empty()) CloseConnection(m_connections.front());
}

CServer::CServer() : CPkBlock(kServerType) {}

CServer::~CServer() {
  m_nRunning = 0;
  Terminate();
}

// ---------------------------------------------------------------------------
// Client

void CClientSocket::OnConnect(int nErrorCode) {
  if (m_pOwner != nullptr) {
    m_pOwner->Connected(this, nErrorCode);
  } else {
    delete this;
  }
}

void CClientSocket::OnClose(int) {
  if (m_pOwner != nullptr) m_pOwner->Closed(this);
}

CClientSocket::~CClientSocket() { TOBlock::FreePacket(std::exchange(m_hPacket, nullptr)); }

int CClientSocket::ReceiveStep() {
  if (m_bComplete) return 1;
  if (m_nLeft == 0) {
    if (ReceiveHeader() == 0) return 0;
    if (m_nLeft == 0) return 1;
  }
  return ReceiveBody();
}

int CClientSocket::ReceiveHeader() {
  // The header is taken as its bytes come, not only once all 16 are
  // waiting: a few header bytes left in the system's queue can hold its
  // receive window shut, and then the rest never arrives.
  DWORD waiting = 0;
  if (!IOCtl(FIONREAD, &waiting) || waiting == 0) return 1;
  for (int i = 0; i < 3 && m_nHeaderGot < kHeaderBytes; ++i) {
    int n = Receive(m_header + m_nHeaderGot, static_cast<int>(kHeaderBytes - m_nHeaderGot));
    if (n == SOCKET_ERROR && GetLastError() == WSAEWOULDBLOCK) break;
    if (n == SOCKET_ERROR || n == 0) return 0;
    m_nHeaderGot += static_cast<size_t>(n);
  }
  if (m_nHeaderGot < kHeaderBytes) return 1;
  m_nHeaderGot = 0;
  if (Word(m_header) != kMessageKind) return 0;
  DWORD length = Word(m_header + 12);
  // Too short for a packet, or longer than any server sends.
  if (length < kMinPacket || length > kMaxPacket) return 0;
  m_nSize = length;
  m_nLeft = length;
  m_nPos = 0;
  return 1;
}

int CClientSocket::ReceiveBody() {
  if (m_hPacket == nullptr) {
    // The host's packet for the whole message; while the host has none,
    // the message waits in the system's queue.
    m_hPacket = TOBlock::AllocPacket(std::max<DWORD>(1, (m_nSize - kMinPacket) / 4));
    if (m_hPacket == nullptr) return 1;
  }
  auto* bytes = static_cast<BYTE*>(GlobalLock(m_hPacket));
  if (bytes == nullptr) return 1;
  // Bytes past the last whole value the packet holds are read and dropped.
  const size_t room = std::min<size_t>(GlobalSize(m_hPacket), m_nSize);
  BYTE scrap[512];
  int result = 1;
  while (m_nLeft > 0) {
    const bool inside = m_nPos < room;
    BYTE* to = inside ? bytes + m_nPos : scrap;
    const size_t most = std::min(inside ? room - m_nPos : sizeof scrap, m_nLeft);
    int n = Receive(to, static_cast<int>(std::min<size_t>(most, kChunk)));
    if (n == SOCKET_ERROR || n == 0) {
      result = n == SOCKET_ERROR && GetLastError() == WSAEWOULDBLOCK ? 1 : 0;
      break;
    }
    m_nLeft -= static_cast<size_t>(n);
    m_nPos += static_cast<size_t>(n);
  }
  if (result == 1 && m_nLeft == 0) {
    result = PacketFits(bytes, room) ? 1 : 0;
    // A pointer-sized field that means nothing in another process.
    std::memset(bytes + 72, 0, 8);
    m_bComplete = result == 1;
  }
  GlobalUnlock(m_hPacket);
  return result;
}

HGLOBAL CClientSocket::Take() {
  m_bComplete = false;
  return std::exchange(m_hPacket, nullptr);
}

void CClient::Connect() {
  auto* socket = new CClientSocket(this);
  if (!socket->Create(0, SOCK_STREAM, FD_CONNECT | FD_CLOSE)) {
    ReportSocketError(0);
    delete socket;
    return;
  }
  AddLogLine(kMsgConnecting);
  if (socket->CAsyncSocket::Connect(m_address.c_str(), m_nPort)) {
    m_pConnected = socket;
    AddLogLine(kMsgConnected);
    return;
  }
  if (CAsyncSocket::GetLastError() == WSAEWOULDBLOCK) {
    m_pPending = socket;
    return;
  }
  ReportSocketError(0);
  delete socket;
}

void CClient::Connected(CClientSocket* socket, int error) {
  if (socket == m_pConnected) return;  // a connection made at once has nothing to complete
  if (socket != m_pPending) {
    if (error != 0) ReportSocketError(error);
    delete socket;
    return;
  }
  m_pPending = nullptr;
  if (Running() && error == 0) {
    m_pConnected = socket;
    AddLogLine(kMsgConnected);
    return;
  }
  if (error != 0) ReportSocketError(error);
  delete socket;
  AddLogLine(kMsgConnectAborted);
}

void CClient::Closed(CClientSocket* socket) {
  if (socket == m_pConnected) Terminate();
}

DWORD CClient::PollPacket() {
  if (m_pConnected == nullptr && m_pPending == nullptr && SocketServices()) Connect();
  if (m_pConnected == nullptr) return 0;
  if (m_pConnected->ReceiveStep() == 0) {
    ReportSocketError(kBrokenMessage);
    Terminate();
    return 0;
  }
  return m_pConnected->Complete() ? m_pConnected->Size() : 0;
}

LONG CClient::FetchPacket(HGLOBAL* packet) {
  if (m_pConnected == nullptr) return 1;
  if (m_pConnected->ReceiveStep() == 0) {
    ReportSocketError(0);
    Terminate();
    return 1;
  }
  if (!m_pConnected->Complete()) return 0;
  *packet = m_pConnected->Take();
  return 1;
}

void CClient::Terminate() {
  CPkBlock::Terminate();
  CClientSocket* socket = m_pConnected;
  if (socket == nullptr) return;
  char scrap[512];
  if (socket->Receive(scrap, sizeof scrap) > 0) {
    const DWORD notice = kCloseNotice;
    socket->Send(&notice, sizeof notice);
  }
  if (!socket->ShutDown(CAsyncSocket::sends)) ReportSocketError(0);
  Drain(*socket);
  AddLogLine(kMsgDisconnected);
  m_pConnected = nullptr;
  delete socket;
}

CClient::CClient() : CPkBlock(kClientType) {}

CClient::~CClient() {
  m_nRunning = 0;
  Terminate();
  delete m_pPending;
  m_pPending = nullptr;
}

}  // namespace flow::net
