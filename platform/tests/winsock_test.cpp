// Windows Sockets over the system's sockets: the Windows error numbers and
// the notifications of WSAAsyncSelect, delivered only by the pump. Every
// socket is on 127.0.0.1 with a port the system chooses.
#include <windows.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs real loopback connections and checks the error numbers and notices that come back. Record
// appends each delivered notice to g_notices, which the fixture clears before a test and searches
// through Await and Count. Notices are added only while a test pumps, so a test decides when they
// may arrive. The fixture starts the library and registers the window before a test, and closes
// the sockets it has listed before it undoes both.
struct Notice {
  SOCKET socket;
  int event;
  int error;
};
std::vector<Notice> g_notices;

LRESULT CALLBACK Record(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The message number that the tests here give to WSAAsyncSelect; the socket comes in wParam, the
  // event and error packed in lParam.
  EXPECT_EQ(msg, 0x500u);
  g_notices.push_back({static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam)});
  return 0;
}

HWND Window() {
  // The address of a static serves as a window handle that is not null and the same on each call.
  static int token;
  return reinterpret_cast<HWND>(&token);
}

class Winsock : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    winplat_RegisterSocketWindow(Window(), &Record);
    g_notices.clear();
  }
  void TearDown() override {
    // Sockets go first, while their window is still registered and the library is still started.
    for (SOCKET s : open_) closesocket(s);
    winplat_UnregisterSocketWindow(Window());
    WSACleanup();
  }
  SOCKET Socket() {
    SOCKET s = winplat_socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    open_.push_back(s);
    return s;
  }
  // Takes a socket the test has closed itself off the list, so that TearDown does not close the
  // same number again, which may belong to another descriptor by then.
  void Forget(SOCKET s) { open_.erase(std::remove(open_.begin(), open_.end(), s), open_.end()); }
  // A listening socket on a port of the system's choice.
  SOCKET Listener(sockaddr_in* where) {
    SOCKET s = Socket();
    // The port stays 0, which lets the system choose; getsockname then overwrites the address with
    // the real port, which callers connect to.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    EXPECT_EQ(winplat_bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    int len = sizeof a;
    EXPECT_EQ(winplat_getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
    EXPECT_EQ(winplat_listen(s, 5), 0);
    *where = a;
    return s;
  }
  // Pumps until a notice of the kind came for the socket (bounded).
  bool Await(SOCKET s, int event, Notice* got = nullptr) {
    // Notices already recorded are looked at before the first pump and are never removed. Awaiting
    // the same kind twice therefore returns the old notice at once; use Count to see a repeat.
    for (int i = 0; i < 2000; ++i) {
      for (const Notice& n : g_notices) {
        if (n.socket == s && n.event == event) {
          if (got) *got = n;
          return true;
        }
      }
      winplat_PumpSocketNotifications(5);
    }
    return false;
  }
  static int Count(SOCKET s, int event) {
    int n = 0;
    for (const Notice& x : g_notices) n += x.socket == s && x.event == event ? 1 : 0;
    return n;
  }
  std::vector<SOCKET> open_;
};

// Uses no fixture, since it needs the library not started; this holds in any test order because
// TearDown calls WSACleanup.
TEST(WinsockStart, CallsBeforeStartUpFail) {
  EXPECT_EQ(winplat_socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  // The low byte is the major version, so this asks for 1.0; the version error is expected
  // although the data pointer is null.
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), nullptr), WSAVERNOTSUPPORTED);
}

// send and recv of a descriptor that is no socket: closed, a pipe's end,
// out of range; with a buffer and with none. Each answers WSAENOTSOCK.
TEST_F(Winsock, SendAndReceiveRefuseWhatIsNoSocket) {
  int ends[2];
  // The pipe is opened before the socket is closed. The system hands out the lowest free
  // descriptor, so a pipe opened later could take the closed number and spoil that case.
  ASSERT_EQ(::pipe(ends), 0);
  SOCKET closed = Socket();
  ASSERT_EQ(closesocket(closed), 0);
  const struct {
    const char* what;
    SOCKET s;
  } cases[] = {
      {"closed", closed},
      {"pipe", static_cast<SOCKET>(ends[1])},
      {"out of range", static_cast<SOCKET>(987654)},
  };
  char b[4] = {1, 2, 3, 4};
  for (const auto& c : cases) {
    // A null buffer with length 4 must still give WSAENOTSOCK, so the descriptor has to be judged
    // before the buffer.
    for (char* buffer : {b, static_cast<char*>(nullptr)}) {
      SCOPED_TRACE(std::string(c.what) + (buffer ? " with a buffer" : " without one"));
      // Cleared before each call, or the same error left by the call before would satisfy the
      // check.
      WSASetLastError(0);
      EXPECT_EQ(winplat_send(c.s, buffer, sizeof b, 0), SOCKET_ERROR);
      EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
      WSASetLastError(0);
      EXPECT_EQ(winplat_recv(c.s, buffer, sizeof b, 0), SOCKET_ERROR);
      EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    }
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST_F(Winsock, ErrorNumbersAreTheWindowsOnes) {
  sockaddr_in a{};
  SOCKET l = Listener(&a);
  // The port is taken.
  SOCKET second = Socket();
  EXPECT_EQ(winplat_bind(second, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
  // Nothing to accept on a non-blocking socket.
  u_long on = 1;
  ASSERT_EQ(ioctlsocket(l, FIONBIO, &on), 0);
  EXPECT_EQ(winplat_accept(l, nullptr, nullptr), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  // Not a socket; not connected.
  EXPECT_EQ(closesocket(static_cast<SOCKET>(987654)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  char b[4];
  // The failed bind left this socket open but unconnected, so the call fails at once instead of
  // waiting.
  EXPECT_EQ(winplat_recv(second, b, sizeof b, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  EXPECT_EQ(inet_addr("1.2.3"), INADDR_NONE);
  EXPECT_EQ(inet_addr("no.such.address"), INADDR_NONE);
  // Names under .invalid are reserved never to resolve.
  EXPECT_EQ(gethostbyname("no such host.invalid"), nullptr);
}

TEST_F(Winsock, RefusedConnectionEndsWithItsConnectNotice) {
  sockaddr_in a{};
  SOCKET l = Listener(&a);
  // Closing the listener leaves a port that was just free and has no one listening, so the
  // connection is refused.
  closesocket(l);
  Forget(l);
  SOCKET c = Socket();
  // WSAAsyncSelect also makes the socket non-blocking, which is why connect answers WSAEWOULDBLOCK
  // and the refusal comes as a notice.
  ASSERT_EQ(WSAAsyncSelect(c, Window(), 0x500, FD_CONNECT | FD_CLOSE), 0);
  EXPECT_EQ(winplat_connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  // Nothing arrives without the pump.
  Sleep(20);
  EXPECT_TRUE(g_notices.empty());
  Notice n{};
  ASSERT_TRUE(Await(c, FD_CONNECT, &n));
  EXPECT_EQ(n.error, WSAECONNREFUSED);
  // FD_CLOSE was asked for too, but a connection that never stood has nothing to close.
  EXPECT_EQ(Count(c, FD_CLOSE), 0);
}

TEST_F(Winsock, AcceptReadAndCloseNoticesComeOnceAndRearm) {
  sockaddr_in a{};
  SOCKET l = Listener(&a);
  // FD_READ and FD_CLOSE are meant for the accepted socket, which takes over the listener's
  // selection; no WSAAsyncSelect is called for it below.
  ASSERT_EQ(WSAAsyncSelect(l, Window(), 0x500, FD_ACCEPT | FD_READ | FD_CLOSE), 0);
  SOCKET c = Socket();
  ASSERT_EQ(WSAAsyncSelect(c, Window(), 0x500, FD_CONNECT | FD_CLOSE), 0);
  winplat_connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ASSERT_TRUE(Await(l, FD_ACCEPT));
  Notice n{};
  ASSERT_TRUE(Await(c, FD_CONNECT, &n));
  EXPECT_EQ(n.error, 0);
  SOCKET s = winplat_accept(l, nullptr, nullptr);
  ASSERT_NE(s, INVALID_SOCKET);
  // This socket did not come from Socket(), so it is listed by hand for TearDown.
  open_.push_back(s);
  ASSERT_EQ(winplat_send(c, "abcdef", 6, 0), 6);
  ASSERT_TRUE(Await(s, FD_READ));
  // Once, until the program reads.
  for (int i = 0; i < 5; ++i) winplat_PumpSocketNotifications(2);
  EXPECT_EQ(Count(s, FD_READ), 1);
  u_long waiting = 0;
  ASSERT_EQ(ioctlsocket(s, FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 6u);
  char b[4];
  // Reading 4 of the 6 bytes leaves 2 waiting, and the read arms the notice again, so a second
  // FD_READ follows without new data.
  EXPECT_EQ(winplat_recv(s, b, 4, 0), 4);
  for (int i = 0; i < 50 && Count(s, FD_READ) < 2; ++i) winplat_PumpSocketNotifications(2);
  EXPECT_EQ(Count(s, FD_READ), 2);
  EXPECT_EQ(winplat_recv(s, b, 4, 0), 2);
  // The data is used up while the peer is still connected: an error, unlike the 0 that marks the
  // end of the stream after the peer has closed.
  EXPECT_EQ(winplat_recv(s, b, 4, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  // The peer goes: one close notice, without an error.
  closesocket(c);
  Forget(c);
  ASSERT_TRUE(Await(s, FD_CLOSE, &n));
  EXPECT_EQ(n.error, 0);
  for (int i = 0; i < 5; ++i) winplat_PumpSocketNotifications(2);
  EXPECT_EQ(Count(s, FD_CLOSE), 1);
  EXPECT_EQ(winplat_recv(s, b, 4, 0), 0);
}

}  // namespace
