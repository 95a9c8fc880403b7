// Windows Sockets over the system's own TCP/IP stack. Included through
// <windows.h>.
//
// Sockets are descriptors of the system; every call reports its failure
// through WSAGetLastError with the Windows error numbers (WSAEWOULDBLOCK,
// WSAECONNREFUSED, ...). The address records (sockaddr_in, in_addr,
// hostent, linger) and the byte-order helpers are the system's, which have
// the layout and names Windows code uses (s_addr, h_addr_list, l_onoff).
//
// The calls whose names the C library uses as well (socket, bind, connect,
// send, recv, ...) are reached as winplat_NAME with the Windows arguments;
// the class library's CAsyncSocket (<afxsock.h>) wraps them as Windows
// programs use them. gethostname, gethostbyname, inet_addr and inet_ntoa
// keep their names.
//
// Notifications (WSAAsyncSelect) are delivered as Windows delivers them,
// one message per event that re-arms when the program reads, accepts or
// sends again, but only on the thread that calls
// winplat_PumpSocketNotifications: the host calls it between its calls
// into a plug-in, as the message loop of a Windows host would run between
// them.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

typedef UINT_PTR SOCKET;
typedef struct sockaddr SOCKADDR, *PSOCKADDR, *LPSOCKADDR;
typedef struct sockaddr_in SOCKADDR_IN, *PSOCKADDR_IN, *LPSOCKADDR_IN;
typedef struct in_addr IN_ADDR;
typedef struct hostent HOSTENT, *LPHOSTENT;
typedef struct linger LINGER;
typedef unsigned long u_long;
typedef unsigned short u_short;

#define INVALID_SOCKET (static_cast<SOCKET>(~0))
#define SOCKET_ERROR (-1)
#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
} WSADATA, *LPWSADATA;

// ioctlsocket commands
#ifndef FIONREAD
#define FIONREAD 0x4004667F
#endif
#ifndef FIONBIO
#define FIONBIO 0x8004667E
#endif
#define WINPLAT_FIONREAD 0x4004667F
#define WINPLAT_FIONBIO 0x8004667E

// shutdown directions
#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

// Notification kinds of WSAAsyncSelect
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
#define WSAMAKESELECTREPLY(event, error) (static_cast<LPARAM>(MAKELONG(event, error)))
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)

// Error numbers
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

#ifndef MAKEWORD
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
#endif

extern "C" {

// Version 1.1 and 2.x; every other call fails with WSANOTINITIALISED until
// a start-up succeeded. Each start-up needs its clean-up.
WINPLAT_API int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
WINPLAT_API int WINAPI WSACleanup(void);
WINPLAT_API int WINAPI WSAGetLastError(void);
WINPLAT_API void WINAPI WSASetLastError(int iError);

// Every socket is non-blocking once WSAAsyncSelect named events for it (as
// on Windows); FIONBIO switches it by hand. hWnd and wMsg come back in each
// notification; lEvent 0 ends the notifications.
WINPLAT_API int WINAPI WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, LONG lEvent);
WINPLAT_API int WINAPI closesocket(SOCKET s);
WINPLAT_API int WINAPI ioctlsocket(SOCKET s, LONG cmd, u_long* argp);

WINPLAT_API SOCKET WINAPI winplat_socket(int af, int type, int protocol);
WINPLAT_API int WINAPI winplat_bind(SOCKET s, const struct sockaddr* name, int namelen);
WINPLAT_API int WINAPI winplat_listen(SOCKET s, int backlog);
WINPLAT_API SOCKET WINAPI winplat_accept(SOCKET s, struct sockaddr* addr, int* addrlen);
// On a non-blocking socket a connection under way fails with
// WSAEWOULDBLOCK; FD_CONNECT reports how it ended.
WINPLAT_API int WINAPI winplat_connect(SOCKET s, const struct sockaddr* name, int namelen);
WINPLAT_API int WINAPI winplat_send(SOCKET s, const char* buf, int len, int flags);
WINPLAT_API int WINAPI winplat_recv(SOCKET s, char* buf, int len, int flags);
WINPLAT_API int WINAPI winplat_shutdown(SOCKET s, int how);
WINPLAT_API int WINAPI winplat_setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
WINPLAT_API int WINAPI winplat_getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
WINPLAT_API int WINAPI winplat_getpeername(SOCKET s, struct sockaddr* name, int* namelen);
WINPLAT_API int WINAPI winplat_getsockname(SOCKET s, struct sockaddr* name, int* namelen);
WINPLAT_API int WINAPI winplat_gethostname(char* name, int namelen);
// IPv4 only. The record belongs to the calling thread until its next call.
WINPLAT_API struct hostent* WINAPI winplat_gethostbyname(const char* name);
WINPLAT_API ULONG WINAPI winplat_inet_addr(const char* cp);
WINPLAT_API char* WINAPI winplat_inet_ntoa(struct in_addr in);

// The stand-in's socket window: hWnd of WSAAsyncSelect names a window whose
// procedure the class library (or a program) registered here; the pump
// calls it with (hWnd, wMsg, socket, WSAMAKESELECTREPLY(event, error)).
typedef LRESULT(CALLBACK* WINPLAT_SOCKETWNDPROC)(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINPLAT_API void WINAPI winplat_RegisterSocketWindow(HWND hWnd, WINPLAT_SOCKETWNDPROC proc);
WINPLAT_API void WINAPI winplat_UnregisterSocketWindow(HWND hWnd);
// Delivers the notifications that are due, waiting up to timeoutMs for the
// first when none is; the number delivered.
WINPLAT_API int WINAPI winplat_PumpSocketNotifications(DWORD timeoutMs);

}  // extern "C"

#define gethostname winplat_gethostname
#define gethostbyname winplat_gethostbyname
#define inet_addr winplat_inet_addr
#define inet_ntoa winplat_inet_ntoa
