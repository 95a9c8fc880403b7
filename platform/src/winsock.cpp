// Windows Sockets over the system's sockets: the calls with the Windows
// error numbers. The notifications of WSAAsyncSelect are in
// winsock_notify.cpp.
#include <windows.h>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "winsock_internal.h"

#include <winplat/sockbinds.h>

#undef gethostname
#undef gethostbyname
#undef inet_addr
#undef inet_ntoa

namespace {

// Checks the start-up count and the arguments, makes the system call and translates a failure into
// a Windows error number. The start-up count belongs to the whole process, while the last error is
// kept per thread, and a successful socket call leaves it as it was. The calls on a socket check
// it with Usable, except that send and recv begin with the cheaper Started. Listen, accept,
// connect, send, receive and close also tell the notification registry what happened, so that it
// knows which events may be posted.
std::atomic<int> g_startups{0};
thread_local int t_lastError = 0;

// A value above the range of an int becomes -1 instead of being cut down to the number of some
// other descriptor.
int Fd(SOCKET s) { return s == INVALID_SOCKET || s > 0x7FFFFFFF ? -1 : static_cast<int>(s); }

// Fails with WSANOTINITIALISED before a start-up, WSAENOTSOCK for a
// descriptor that is no socket.
bool Usable(SOCKET s) {
  if (g_startups.load() <= 0) {
    t_lastError = WSANOTINITIALISED;
    return false;
  }
  int fd = Fd(s);
  int type = 0;
  socklen_t len = sizeof type;
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) {
    t_lastError = WSAENOTSOCK;
    return false;
  }
  return true;
}

// Reads errno, so it has to run before anything else that could change it. Callers that return a
// SOCKET or a pointer use it for the error number alone and return their own failure value.
int Fail() {
  t_lastError = winplat::sock::WsaError(errno);
  return SOCKET_ERROR;
}

// The check of send and recv, which run once for every few kilobytes: a
// start-up and a descriptor in range, and the system's own answer for a
// descriptor that is no socket (Started, then FailTransfer), instead of a
// system call more on every transfer.
bool Started(SOCKET s) {
  if (g_startups.load() <= 0) {
    t_lastError = WSANOTINITIALISED;
    return false;
  }
  if (Fd(s) < 0) {
    t_lastError = WSAENOTSOCK;
    return false;
  }
  return true;
}

// EBADF becomes WSAENOTSOCK here, where WsaError would give WSAEBADF. That is the number Usable
// reports for a closed descriptor in the other calls.
int FailTransfer() {
  if (errno == ENOTSOCK || errno == EBADF) {
    t_lastError = WSAENOTSOCK;
    return SOCKET_ERROR;
  }
  return Fail();
}

// The binds that failed since the process started (the port, the error),
// for a host that tells why a server did not listen.
std::atomic<int> g_refusedBinds{0};
// In host byte order; 0 until a bind has failed.
std::atomic<unsigned> g_lastRefusedPort{0};
std::atomic<int> g_lastRefusedError{0};

}  // namespace

namespace winplat::sock {

// Errors without a counterpart fall to WSAEINVAL, so 0 comes back for err 0 alone. Code that
// translates a socket's pending error relies on this to tell success from an unknown failure.
int WsaError(int err) {
  switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    // A non-blocking connect under way is EINPROGRESS to the system but WSAEWOULDBLOCK to a
    // Windows program, the same answer as for a transfer that would have to wait.
    case EAGAIN: case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // EPIPE, the system's answer to a send on a broken connection, has no Windows Sockets number
    // and is reported as a reset.
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

}  // namespace winplat::sock

extern "C" {

int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  // The major version is the low byte: 0x0002 asks for 2.0, while 0x0001 asks for 1.0 and is
  // refused below. The refusal is the return value itself; the last error and the count do not
  // change.
  BYTE major = LOBYTE(wVersionRequested);
  BYTE minor = static_cast<BYTE>(wVersionRequested >> 8);
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  if (lpWSAData != nullptr) {
    std::memset(lpWSAData, 0, sizeof *lpWSAData);
    // A request for 2.0 or above is answered with 2.2 and a request for 1.1 or another 1.x with
    // 1.1, whatever the minor number.
    lpWSAData->wVersion = major >= 2 ? MAKEWORD(2, 2) : MAKEWORD(1, 1);
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(lpWSAData->szDescription, "WinSock 2.0");
    std::strcpy(lpWSAData->szSystemStatus, "Running");
    lpWSAData->iMaxSockets = 32767;
  }
  // Counted rather than flagged: after two start-ups, one WSACleanup leaves the count at 1 and the
  // calls still work.
  ++g_startups;
  return 0;
}

int WINAPI WSACleanup(void) {
  if (g_startups.load() <= 0) {
    t_lastError = WSANOTINITIALISED;
    return SOCKET_ERROR;
  }
  --g_startups;
  return 0;
}

int WINAPI WSAGetLastError(void) { return t_lastError; }
void WINAPI WSASetLastError(int iError) { t_lastError = iError; }

SOCKET WINAPI winplat_socket(int af, int type, int protocol) {
  if (g_startups.load() <= 0) {
    t_lastError = WSANOTINITIALISED;
    return INVALID_SOCKET;
  }
  // Close-on-exec keeps the descriptor out of programs that this process starts.
  int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    Fail();
    return INVALID_SOCKET;
  }
  return static_cast<SOCKET>(fd);
}

int WINAPI closesocket(SOCKET s) {
  if (!Usable(s)) return SOCKET_ERROR;
  // Must come before the close. Once closed, the number can be given to a new socket on another
  // thread, and forgetting it then would erase the new socket's entry.
  winplat::sock::Forget(s);
  return ::close(Fd(s)) == 0 ? 0 : Fail();
}

int WINAPI ioctlsocket(SOCKET s, LONG cmd, u_long* argp) {
  if (!Usable(s)) return SOCKET_ERROR;
  if (argp == nullptr) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  // Compared unsigned, because a command code with its top bit set is negative as a LONG. The
  // Windows code and the system's own are both accepted for each command.
  ULONG ucmd = static_cast<ULONG>(cmd);
  if (ucmd == WINPLAT_FIONREAD || ucmd == static_cast<ULONG>(FIONREAD)) {
    int n = 0;
    if (::ioctl(Fd(s), FIONREAD, &n) != 0) return Fail();
    *argp = static_cast<u_long>(n < 0 ? 0 : n);
    return 0;
  }
  if (ucmd == WINPLAT_FIONBIO || ucmd == static_cast<ULONG>(FIONBIO)) {
    if (*argp == 0 && winplat::sock::Selected(s)) {
      // As on Windows: a socket with notifications stays non-blocking.
      t_lastError = WSAEINVAL;
      return SOCKET_ERROR;
    }
    return winplat::sock::SetNonBlocking(s, *argp != 0) ? 0 : Fail();
  }
  t_lastError = WSAEINVAL;
  return SOCKET_ERROR;
}

int WINAPI winplat_bind(SOCKET s, const struct sockaddr* name, int namelen) {
  if (!Usable(s)) return SOCKET_ERROR;
  // Refusing anything shorter than an IPv4 address also keeps the read of sin_port after a failed
  // bind inside the caller's buffer.
  if (name == nullptr || namelen < static_cast<int>(sizeof(sockaddr_in))) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  // Windows lets a listening port be taken again at once after its
  // connections closed (the state after a close does not hold it).
  int on = 1;
  ::setsockopt(Fd(s), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(Fd(s), name, static_cast<socklen_t>(namelen)) == 0) return 0;
  // Comes before the lines that record the refusal, since they copy the number it puts in
  // t_lastError.
  Fail();
  // The port is in network order: 8080 lies in memory as the bytes 1F 90, and ntohs makes 8080 of
  // them again on a little-endian machine too.
  g_lastRefusedPort = ntohs(reinterpret_cast<const sockaddr_in*>(name)->sin_port);
  g_lastRefusedError = t_lastError;
  ++g_refusedBinds;
  return SOCKET_ERROR;
}

// Needs no start-up and leaves the last error alone; either pointer may be null. The count covers
// binds that the system refused, not those turned down earlier for a bad socket or address.
int WINAPI winplat_RefusedBinds(unsigned short* lastPort, int* lastError) {
  if (lastPort != nullptr) *lastPort = static_cast<unsigned short>(g_lastRefusedPort.load());
  if (lastError != nullptr) *lastError = g_lastRefusedError.load();
  return g_refusedBinds.load();
}

int WINAPI winplat_listen(SOCKET s, int backlog) {
  if (!Usable(s)) return SOCKET_ERROR;
  if (::listen(Fd(s), backlog) != 0) return Fail();
  // Marked only once the system has agreed to listen. From then on the pump waits for incoming
  // connections on this socket instead of for data.
  winplat::sock::MarkListening(s);
  return 0;
}

SOCKET WINAPI winplat_accept(SOCKET s, struct sockaddr* addr, int* addrlen) {
  if (!Usable(s)) return INVALID_SOCKET;
  // Done whether or not the accept succeeds, so a call that finds no connection waiting still lets
  // the next one be announced.
  winplat::sock::Rearm(s, FD_ACCEPT);
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  int fd = ::accept4(Fd(s), reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  if (fd < 0) {
    Fail();
    return INVALID_SOCKET;
  }
  if (addr != nullptr && addrlen != nullptr) {
    int n = *addrlen < static_cast<int>(len) ? *addrlen : static_cast<int>(len);
    if (n > 0) std::memcpy(addr, &peer, static_cast<size_t>(n));
    *addrlen = static_cast<int>(len);
  }
  SOCKET a = static_cast<SOCKET>(fd);
  // The accepted socket takes over the listening socket's notifications.
  winplat::sock::Inherit(s, a);
  return a;
}

int WINAPI winplat_connect(SOCKET s, const struct sockaddr* name, int namelen) {
  if (!Usable(s)) return SOCKET_ERROR;
  if (name == nullptr || namelen < static_cast<int>(sizeof(sockaddr_in))) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  if (::connect(Fd(s), name, static_cast<socklen_t>(namelen)) == 0) {
    winplat::sock::Connected(s);
    return 0;
  }
  // Saved at once, because ConnectPending takes a lock and may allocate, either of which could
  // change errno before it is translated.
  int err = errno;
  // Only a connection still under way is left to the pump, which learns its outcome later. One
  // that fails at once is reported by this call alone.
  if (err == EINPROGRESS) winplat::sock::ConnectPending(s);
  t_lastError = winplat::sock::WsaError(err);
  return SOCKET_ERROR;
}

int WINAPI winplat_send(SOCKET s, const char* buf, int len, int flags) {
  if (!Started(s)) return SOCKET_ERROR;
  if (len < 0 || (buf == nullptr && len > 0)) {
    // Settles which error wins: with a bad buffer and a descriptor that is no socket, the caller
    // gets WSAENOTSOCK and not WSAEFAULT.
    if (!Usable(s)) return SOCKET_ERROR;
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  // MSG_NOSIGNAL makes a send on a broken connection fail with EPIPE; without it the system would
  // raise SIGPIPE, which ends the process by default. Flags other than MSG_OOB are dropped.
  ssize_t n = ::send(Fd(s), buf, static_cast<size_t>(len), (flags & MSG_OOB) | MSG_NOSIGNAL);
  if (n < 0) {
    // After its first posting FD_WRITE waits for a refused send. A partial send, which returns a
    // count below len, does not arm it.
    if (errno == EAGAIN) winplat::sock::Rearm(s, FD_WRITE);
    return FailTransfer();
  }
  return static_cast<int>(n);
}

int WINAPI winplat_recv(SOCKET s, char* buf, int len, int flags) {
  if (!Started(s)) return SOCKET_ERROR;
  if (len < 0 || (buf == nullptr && len > 0)) {
    if (!Usable(s)) return SOCKET_ERROR;
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  // Armed before the read, so data left behind is announced again: with 4096 bytes queued and 1000
  // read, the next pump still finds 3096 and posts another FD_READ.
  winplat::sock::Rearm(s, FD_READ);
  ssize_t n = ::recv(Fd(s), buf, static_cast<size_t>(len), flags & (MSG_PEEK | MSG_OOB));
  if (n < 0) {
    // A socket whose connection is not made yet cannot receive.
    if (errno == ENOTCONN) {
      t_lastError = WSAENOTCONN;
      return SOCKET_ERROR;
    }
    return FailTransfer();
  }
  return static_cast<int>(n);
}

int WINAPI winplat_shutdown(SOCKET s, int how) {
  if (!Usable(s)) return SOCKET_ERROR;
  // -1 marks a value outside the three known ones; it is answered with WSAEINVAL and never reaches
  // the system.
  int h = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : how == SD_BOTH ? SHUT_RDWR : -1;
  if (h < 0) {
    t_lastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  return ::shutdown(Fd(s), h) == 0 ? 0 : Fail();
}

int WINAPI winplat_setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  if (!Usable(s)) return SOCKET_ERROR;
  if (optval == nullptr || optlen < 0) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  // A value shorter than the system's struct linger is turned down here, before the system call.
  if (level == SOL_SOCKET && optname == SO_LINGER && optlen < static_cast<int>(sizeof(struct linger))) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  return ::setsockopt(Fd(s), level, optname, optval, static_cast<socklen_t>(optlen)) == 0 ? 0 : Fail();
}

int WINAPI winplat_getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  if (!Usable(s)) return SOCKET_ERROR;
  if (optval == nullptr || optlen == nullptr || *optlen < 0) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  socklen_t len = static_cast<socklen_t>(*optlen);
  if (::getsockopt(Fd(s), level, optname, optval, &len) != 0) return Fail();
  // The value of SO_ERROR is itself an error number and needs translating: on Linux a refused
  // connection is 111 and the caller must see 10061. It is moved with memcpy because optval is a
  // char pointer and may not be aligned for an int.
  if (level == SOL_SOCKET && optname == SO_ERROR && len >= sizeof(int)) {
    int e = 0;
    std::memcpy(&e, optval, sizeof e);
    e = winplat::sock::WsaError(e);
    std::memcpy(optval, &e, sizeof e);
  }
  *optlen = static_cast<int>(len);
  return 0;
}

int WINAPI winplat_getpeername(SOCKET s, struct sockaddr* name, int* namelen) {
  if (!Usable(s)) return SOCKET_ERROR;
  if (name == nullptr || namelen == nullptr || *namelen < 0) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  // The buffer size goes in and the full address size comes out. For an IPv4 peer, a buffer of 8
  // bytes gets the first 8 and *namelen becomes 16.
  socklen_t len = static_cast<socklen_t>(*namelen);
  if (::getpeername(Fd(s), name, &len) != 0) return Fail();
  *namelen = static_cast<int>(len);
  return 0;
}

int WINAPI winplat_getsockname(SOCKET s, struct sockaddr* name, int* namelen) {
  if (!Usable(s)) return SOCKET_ERROR;
  if (name == nullptr || namelen == nullptr || *namelen < 0) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  // Works in both directions as in winplat_getpeername. After a bind to port 0, this is how a
  // program learns which port the system chose.
  socklen_t len = static_cast<socklen_t>(*namelen);
  if (::getsockname(Fd(s), name, &len) != 0) return Fail();
  *namelen = static_cast<int>(len);
  return 0;
}

int WINAPI winplat_gethostname(char* name, int namelen) {
  if (g_startups.load() <= 0) {
    t_lastError = WSANOTINITIALISED;
    return SOCKET_ERROR;
  }
  if (name == nullptr || namelen <= 0) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  char buffer[256] = {};
  // The last byte is held back and the buffer starts zeroed, so the name is terminated even if the
  // system cuts it off.
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return Fail();
  // The terminator has to fit as well: "server" needs a namelen of 7, and with 6 nothing is
  // written.
  if (std::strlen(buffer) + 1 > static_cast<size_t>(namelen)) {
    t_lastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  std::strcpy(name, buffer);
  return 0;
}

struct hostent* WINAPI winplat_gethostbyname(const char* name) {
  if (g_startups.load() <= 0) {
    t_lastError = WSANOTINITIALISED;
    return nullptr;
  }
  if (name == nullptr) {
    t_lastError = WSAEFAULT;
    return nullptr;
  }
  // The result points into these per-thread buffers. The caller must not free it, and the next
  // successful lookup on the same thread overwrites it.
  thread_local char t_name[256];
  thread_local in_addr t_addresses[8];
  // One slot more than there are addresses, for the null pointer that ends the list when all 8 are
  // in use.
  thread_local char* t_list[9];
  thread_local char* t_aliases[1];
  thread_local hostent t_host;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type stops getaddrinfo from listing each address again for every type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(name, nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    // rc is a getaddrinfo code and not an errno, so WsaError cannot translate it. Codes not named
    // here become WSANO_DATA.
    t_lastError = rc == EAI_AGAIN ? WSATRY_AGAIN : rc == EAI_FAIL ? WSANO_RECOVERY
                  : rc == EAI_NONAME ? WSAHOST_NOT_FOUND : WSANO_DATA;
    return nullptr;
  }
  int n = 0;
  for (addrinfo* a = found; a != nullptr && n < 8; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    // Copied by value, since freeaddrinfo releases the list before the result is built.
    in_addr addr = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    bool seen = false;
    for (int i = 0; i < n; ++i) seen = seen || t_addresses[i].s_addr == addr.s_addr;
    // Keeps the first of equal addresses in the resolver's order: A, A, B is stored as A, B with n
    // = 2.
    if (!seen) t_addresses[n++] = addr;
  }
  ::freeaddrinfo(found);
  if (n == 0) {
    t_lastError = WSANO_DATA;
    return nullptr;
  }
  // Copies at most 255 characters. The last byte of the buffer is zero from the start and is not
  // written, so a longer name is cut but still terminated.
  std::strncpy(t_name, name, sizeof t_name - 1);
  for (int i = 0; i < n; ++i) t_list[i] = reinterpret_cast<char*>(&t_addresses[i]);
  t_list[n] = nullptr;
  t_aliases[0] = nullptr;
  t_host.h_name = t_name;
  t_host.h_aliases = t_aliases;
  t_host.h_addrtype = AF_INET;
  t_host.h_length = 4;
  t_host.h_addr_list = t_list;
  return &t_host;
}

ULONG WINAPI winplat_inet_addr(const char* cp) {
  if (cp == nullptr) return INADDR_NONE;
  in_addr a{};
  // Only the four dotted decimal parts; anything else is no address.
  if (::inet_pton(AF_INET, cp, &a) != 1) return INADDR_NONE;
  // Already in network byte order, ready for sin_addr without htonl. The all-ones broadcast
  // address has the same value as INADDR_NONE, so a caller cannot tell it from a failure.
  return a.s_addr;
}

char* WINAPI winplat_inet_ntoa(struct in_addr in) {
  // Fits the longest text exactly: four parts of three digits, three dots and the terminator make
  // 16. The next call on the same thread overwrites it.
  thread_local char t_text[16];
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&in.s_addr);
  std::snprintf(t_text, sizeof t_text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return t_text;
}

}  // extern "C"
