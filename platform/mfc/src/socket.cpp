// The class library's asynchronous sockets: a map from socket handle to
// object and the socket window that turns the notifications of Windows
// Sockets into the objects' On... calls.
#include <afxsock.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// AsyncSelect asks for this message and SocketWndProc drops every other one, so both must use the
// same constant.
constexpr UINT kSocketNotify = 0x0373;

struct SocketWindow {
  int unused = 0;
};
// Only the address of this object matters: it serves as a unique window handle for the life of the
// process. No real window stands behind it, and its field is not read.
SocketWindow g_window;
HWND Window() { return reinterpret_cast<HWND>(&g_window); }

// Guards the map alone. It is not recursive, so no code that holds it may call FromHandle,
// AttachHandle or DetachHandle.
std::mutex& MapLock() {
  static std::mutex m;
  return m;
}
std::map<SOCKET, CAsyncSocket*>& Map() {
  static std::map<SOCKET, CAsyncSocket*> m;
  return m;
}

// wParam carries the socket handle; lParam has the event in its low word and the error in its high
// word. For example, 0x274D0010 is FD_CONNECT with error 10061, a refused connection, and becomes
// OnConnect(10061).
LRESULT CALLBACK SocketWndProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kSocketNotify) return 0;
  CAsyncSocket* socket = CAsyncSocket::FromHandle(static_cast<SOCKET>(wParam));
  // A notification can still arrive after Close or Detach has removed the map entry; it is dropped
  // here.
  if (socket == nullptr) return 0;
  int error = WSAGETSELECTERROR(lParam);
  switch (WSAGETSELECTEVENT(lParam)) {
    // The map lock is already released when a handler runs, so the handler can close this socket
    // or create others without a deadlock. The object is not touched after the handler returns.
    case FD_READ: socket->OnReceive(error); break;
    case FD_WRITE: socket->OnSend(error); break;
    case FD_OOB: socket->OnOutOfBandData(error); break;
    case FD_ACCEPT: socket->OnAccept(error); break;
    case FD_CONNECT: socket->OnConnect(error); break;
    case FD_CLOSE: socket->OnClose(error); break;
    default: break;
  }
  return 0;
}

bool Fails(int rc) { return rc == SOCKET_ERROR; }

}  // namespace

// Must succeed before any socket is created. The notification procedure is registered only once
// Windows Sockets has started, and a null argument sends the startup data to a local buffer.
BOOL AfxSocketInit(WSADATA* lpwsaData) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), lpwsaData != nullptr ? lpwsaData : &data) != 0) return FALSE;
  winplat_RegisterSocketWindow(Window(), &SocketWndProc);
  return TRUE;
}

CAsyncSocket::CAsyncSocket() : m_hSocket(INVALID_SOCKET) {}

// The object owns its handle; call Detach first if the socket has to outlive it.
CAsyncSocket::~CAsyncSocket() {
  if (m_hSocket != INVALID_SOCKET) Close();
}

CAsyncSocket* CAsyncSocket::FromHandle(SOCKET hSocket) {
  std::lock_guard<std::mutex> g(MapLock());
  auto it = Map().find(hSocket);
  return it == Map().end() ? nullptr : it->second;
}

// Sets the member and the map entry under one lock. An existing entry for the same handle is
// redirected to this object.
void CAsyncSocket::AttachHandle(SOCKET hSocket) {
  std::lock_guard<std::mutex> g(MapLock());
  m_hSocket = hSocket;
  Map()[hSocket] = this;
}

void CAsyncSocket::DetachHandle() {
  std::lock_guard<std::mutex> g(MapLock());
  auto it = Map().find(m_hSocket);
  // The entry goes only if it still points here. If another object has since attached the same
  // handle, its entry stays.
  if (it != Map().end() && it->second == this) Map().erase(it);
}

BOOL CAsyncSocket::Socket(int nSocketType, LONG lEvent) {
  SOCKET s = winplat_socket(AF_INET, nSocketType, 0);
  if (s == INVALID_SOCKET) return FALSE;
  // The map entry comes before AsyncSelect, so that the first notification already finds its
  // object.
  AttachHandle(s);
  if (AsyncSelect(lEvent)) return TRUE;
  // Closing can overwrite the thread's last error, so the code is saved and put back for the
  // caller to read.
  int error = WSAGetLastError();
  Close();
  WSASetLastError(error);
  return FALSE;
}

BOOL CAsyncSocket::Create(UINT nSocketPort, int nSocketType, LONG lEvent, LPCSTR lpszSocketAddress) {
  if (!Socket(nSocketType, lEvent)) return FALSE;
  if (Bind(nSocketPort, lpszSocketAddress)) return TRUE;
  int error = WSAGetLastError();
  // Leaves the object without a handle after a failed bind, so Create can be called again.
  Close();
  WSASetLastError(error);
  return FALSE;
}

BOOL CAsyncSocket::Bind(UINT nSocketPort, LPCSTR lpszSocketAddress) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Port and address go in network byte order. The port is cut to 16 bits, and port 0 lets the
  // system choose one.
  a.sin_port = htons(static_cast<u_short>(nSocketPort));
  if (lpszSocketAddress == nullptr) {
    a.sin_addr.s_addr = htonl(INADDR_ANY);
  } else {
    ULONG addr = inet_addr(lpszSocketAddress);
    if (addr == INADDR_NONE) {
      WSASetLastError(WSAEINVAL);
      return FALSE;
    }
    a.sin_addr.s_addr = addr;
  }
  return !Fails(winplat_bind(m_hSocket, reinterpret_cast<const SOCKADDR*>(&a), sizeof a));
}

BOOL CAsyncSocket::AsyncSelect(LONG lEvent) {
  // Each selection replaces the previous event mask for the socket and also makes the socket
  // non-blocking.
  return !Fails(WSAAsyncSelect(m_hSocket, Window(), kSocketNotify, lEvent));
}

BOOL CAsyncSocket::Listen(int nConnectionBacklog) { return !Fails(winplat_listen(m_hSocket, nConnectionBacklog)); }

BOOL CAsyncSocket::Accept(CAsyncSocket& rConnectedSocket, SOCKADDR* lpSockAddr, int* lpSockAddrLen) {
  // The target must be empty, since attaching over an open handle would lose the only reference to
  // it.
  if (rConnectedSocket.m_hSocket != INVALID_SOCKET) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  SOCKET s = winplat_accept(m_hSocket, lpSockAddr, lpSockAddrLen);
  if (s == INVALID_SOCKET) return FALSE;
  rConnectedSocket.AttachHandle(s);
  return TRUE;
}

BOOL CAsyncSocket::Connect(LPCSTR lpszHostAddress, UINT nHostPort) {
  if (lpszHostAddress == nullptr) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(nHostPort));
  a.sin_addr.s_addr = inet_addr(lpszHostAddress);
  // Text that is not a numeric address is looked up as a host name; that call blocks until it is
  // answered.
  if (a.sin_addr.s_addr == INADDR_NONE) {
    hostent* host = gethostbyname(lpszHostAddress);
    if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr) {
      WSASetLastError(WSAEINVAL);
      return FALSE;
    }
    // Takes the first address of the host. It is already in network order, so it is copied without
    // conversion.
    std::memcpy(&a.sin_addr.s_addr, host->h_addr_list[0], 4);
  }
  return Connect(reinterpret_cast<const SOCKADDR*>(&a), sizeof a);
}

BOOL CAsyncSocket::Connect(const SOCKADDR* lpSockAddr, int nSockAddrLen) {
  // On a non-blocking socket, FALSE with WSAEWOULDBLOCK means the connection is still in progress;
  // its outcome comes through OnConnect.
  return !Fails(winplat_connect(m_hSocket, lpSockAddr, nSockAddrLen));
}

int CAsyncSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
  // The result is passed on as it is, not turned into a BOOL. By the sockets convention it is a
  // byte count, possibly below nBufLen, or SOCKET_ERROR.
  return winplat_send(m_hSocket, static_cast<const char*>(lpBuf), nBufLen, nFlags);
}

int CAsyncSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
  return winplat_recv(m_hSocket, static_cast<char*>(lpBuf), nBufLen, nFlags);
}

BOOL CAsyncSocket::IOCtl(LONG lCommand, DWORD* lpArgument) {
  if (lpArgument == nullptr) {
    WSASetLastError(WSAEFAULT);
    return FALSE;
  }
  // The call works on a u_long copy, so the caller's value changes only on success.
  u_long v = *lpArgument;
  if (Fails(ioctlsocket(m_hSocket, lCommand, &v))) return FALSE;
  *lpArgument = static_cast<DWORD>(v);
  return TRUE;
}

BOOL CAsyncSocket::ShutDown(int nHow) { return !Fails(winplat_shutdown(m_hSocket, nHow)); }

BOOL CAsyncSocket::SetSockOpt(int nOptionName, const void* lpOptionValue, int nOptionLen, int nLevel) {
  return !Fails(winplat_setsockopt(m_hSocket, nLevel, nOptionName, static_cast<const char*>(lpOptionValue), nOptionLen));
}

BOOL CAsyncSocket::GetSockOpt(int nOptionName, void* lpOptionValue, int* lpOptionLen, int nLevel) {
  return !Fails(winplat_getsockopt(m_hSocket, nLevel, nOptionName, static_cast<char*>(lpOptionValue), lpOptionLen));
}

namespace {
void AddressText(const sockaddr_in& a, CString& text, UINT& port) {
  // inet_ntoa returns a buffer that later calls reuse; the assignment to the CString keeps a copy.
  text = inet_ntoa(a.sin_addr);
  port = ntohs(a.sin_port);
}
}  // namespace

BOOL CAsyncSocket::GetPeerName(CString& rPeerAddress, UINT& rPeerPort) {
  sockaddr_in a{};
  int len = sizeof a;
  // The outputs are written only after the query succeeds, so a failure leaves the caller's
  // variables alone.
  if (!GetPeerName(reinterpret_cast<SOCKADDR*>(&a), &len)) return FALSE;
  AddressText(a, rPeerAddress, rPeerPort);
  return TRUE;
}

BOOL CAsyncSocket::GetPeerName(SOCKADDR* lpSockAddr, int* lpSockAddrLen) {
  return !Fails(winplat_getpeername(m_hSocket, lpSockAddr, lpSockAddrLen));
}

BOOL CAsyncSocket::GetSockName(CString& rSocketAddress, UINT& rSocketPort) {
  sockaddr_in a{};
  int len = sizeof a;
  if (!GetSockName(reinterpret_cast<SOCKADDR*>(&a), &len)) return FALSE;
  AddressText(a, rSocketAddress, rSocketPort);
  return TRUE;
}

BOOL CAsyncSocket::GetSockName(SOCKADDR* lpSockAddr, int* lpSockAddrLen) {
  return !Fails(winplat_getsockname(m_hSocket, lpSockAddr, lpSockAddrLen));
}

void CAsyncSocket::Close() {
  if (m_hSocket == INVALID_SOCKET) return;
  // The entry is removed before the handle is closed, because the system may give the same handle
  // value to a new socket straight away. A second Close does nothing.
  DetachHandle();
  closesocket(m_hSocket);
  m_hSocket = INVALID_SOCKET;
}

BOOL CAsyncSocket::Attach(SOCKET hSocket, LONG lEvent) {
  if (hSocket == INVALID_SOCKET) return FALSE;
  // From here on the object owns the handle and will close it, even when the event selection below
  // fails.
  AttachHandle(hSocket);
  return AsyncSelect(lEvent);
}

SOCKET CAsyncSocket::Detach() {
  SOCKET s = m_hSocket;
  if (s != INVALID_SOCKET) {
    // An empty event mask stops the notifications before the entry is removed. The socket stays
    // open and the caller becomes responsible for closing it.
    WSAAsyncSelect(s, Window(), 0, 0);
    DetachHandle();
  }
  m_hSocket = INVALID_SOCKET;
  return s;
}

// The default handlers ignore their events; derived classes override the ones they need.
void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}
