// The class library's sockets over Windows Sockets (<winplat/winsock.h>):
// CAsyncSocket, whose notifications (OnAccept, OnConnect, OnClose, ...)
// arrive through the library's socket window on the thread that pumps the
// socket notifications, and CSocket.
#pragma once

#include <afx.h>
#include <windows.h>

// Starts Windows Sockets for the module (version 1.1); FALSE when it cannot.
AFX_API BOOL AfxSocketInit(WSADATA* lpwsaData = nullptr);

class AFX_API CAsyncSocket : public CObject {
 public:
  enum { receives = 0, sends = 1, both = 2 };

  CAsyncSocket();
  // Closes the socket when it is still open.
  ~CAsyncSocket() override;
  CAsyncSocket(const CAsyncSocket&) = delete;
  CAsyncSocket& operator=(const CAsyncSocket&) = delete;

  // A socket with the notifications lEvent, bound to the port and address
  // (null: every local address). When binding fails the socket is closed
  // again and the bind error is the last error.
  BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM,
              LONG lEvent = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
              LPCSTR lpszSocketAddress = nullptr);
  BOOL Socket(int nSocketType = SOCK_STREAM, LONG lEvent = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
  // A dotted address or null; anything else fails with WSAEINVAL.
  BOOL Bind(UINT nSocketPort, LPCSTR lpszSocketAddress = nullptr);
  BOOL AsyncSelect(LONG lEvent = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
  BOOL Listen(int nConnectionBacklog = 5);
  // The waiting connection into rConnectedSocket (which must not be open).
  virtual BOOL Accept(CAsyncSocket& rConnectedSocket, SOCKADDR* lpSockAddr = nullptr, int* lpSockAddrLen = nullptr);
  // A dotted address or a host name that resolves; a name that does not
  // fails with WSAEINVAL.
  BOOL Connect(LPCSTR lpszHostAddress, UINT nHostPort);
  BOOL Connect(const SOCKADDR* lpSockAddr, int nSockAddrLen);
  virtual int Send(const void* lpBuf, int nBufLen, int nFlags = 0);
  virtual int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
  BOOL IOCtl(LONG lCommand, DWORD* lpArgument);
  BOOL ShutDown(int nHow = sends);
  BOOL SetSockOpt(int nOptionName, const void* lpOptionValue, int nOptionLen, int nLevel = SOL_SOCKET);
  BOOL GetSockOpt(int nOptionName, void* lpOptionValue, int* lpOptionLen, int nLevel = SOL_SOCKET);
  BOOL GetPeerName(CString& rPeerAddress, UINT& rPeerPort);
  BOOL GetPeerName(SOCKADDR* lpSockAddr, int* lpSockAddrLen);
  BOOL GetSockName(CString& rSocketAddress, UINT& rSocketPort);
  BOOL GetSockName(SOCKADDR* lpSockAddr, int* lpSockAddrLen);
  virtual void Close();
  BOOL Attach(SOCKET hSocket, LONG lEvent = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
  SOCKET Detach();
  static int GetLastError() { return WSAGetLastError(); }
  // The socket object of an open handle of this thread's sockets, or null.
  static CAsyncSocket* FromHandle(SOCKET hSocket);

  SOCKET m_hSocket;

  // Notifications, each with the error of the event (0 = none).
  virtual void OnReceive(int nErrorCode);
  virtual void OnSend(int nErrorCode);
  virtual void OnOutOfBandData(int nErrorCode);
  virtual void OnAccept(int nErrorCode);
  virtual void OnConnect(int nErrorCode);
  virtual void OnClose(int nErrorCode);

 private:
  void AttachHandle(SOCKET hSocket);
  void DetachHandle();
};

// The blocking variant. Its calls complete at once when the socket is
// ready (an accept after OnAccept); one that would have to wait fails with
// WSAEWOULDBLOCK instead of waiting.
class AFX_API CSocket : public CAsyncSocket {
 public:
  CSocket() = default;
};
