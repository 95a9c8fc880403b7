// The notifications of WSAAsyncSelect: per socket the events asked for and
// which of them may be posted now (each kind is posted once and re-armed by
// the call that consumes it, as Windows does), delivered by the pump to the
// procedure of the socket window named in WSAAsyncSelect.
#include <windows.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "winsock_internal.h"

namespace {

// Keeps for each socket the events asked for, those that may be posted now and the state of its
// connection, and turns poll results into calls of a window's procedure. The socket calls report
// state changes and consumed events through winplat::sock, but nothing is delivered until the host
// runs winplat_PumpSocketNotifications. A pump copies what to wait for, polls, collects the due
// events and delivers them one by one. One lock guards the registry; it is held neither during the
// poll nor while a procedure runs.
struct Entry {
  HWND hwnd = nullptr;
  UINT msg = 0;
  LONG events = 0;     // asked for
  LONG armed = 0;      // may be posted
  bool listening = false;
  bool connecting = false;
  bool connected = false;
  unsigned long generation = 0;
};

struct Registry {
  std::mutex lock;
  std::map<SOCKET, Entry> sockets;
  std::map<HWND, WINPLAT_SOCKETWNDPROC> windows;
  unsigned long generation = 0;
};

Registry& Reg() {
  static Registry r;
  return r;
}

int Fd(SOCKET s) { return static_cast<int>(s); }

// The caller must hold the lock. A new entry gets a fresh generation, which tells it from an
// earlier socket that had the same number.
Entry& At(Registry& r, SOCKET s) {
  auto it = r.sockets.find(s);
  if (it == r.sockets.end()) {
    it = r.sockets.emplace(s, Entry{}).first;
    it->second.generation = ++r.generation;
  }
  return it->second;
}

// Holds copies and no reference to an Entry, because a procedure called earlier in the round may
// close the socket and erase its entry.
struct Due {
  SOCKET s;
  unsigned long generation;
  LONG event;
  int error;
};

// The socket error of the connection (0 = none), as a Windows number.
int PendingError(SOCKET s) {
  int e = 0;
  socklen_t len = sizeof e;
  if (::getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &e, &len) != 0) e = errno;
  return winplat::sock::WsaError(e);
}

// The notifications due for the sockets polled, in the order Windows
// posts them for one socket: connect, accept, read, write, close.
void Collect(Registry& r, const std::vector<pollfd>& fds, const std::vector<SOCKET>& ids, std::vector<Due>& due) {
  for (size_t i = 0; i < fds.size(); ++i) {
    short re = fds[i].revents;
    if (re == 0) continue;
    // Looked up again because the lock was free during the poll and the socket may have been
    // forgotten meanwhile.
    auto it = r.sockets.find(ids[i]);
    if (it == r.sockets.end()) continue;
    Entry& e = it->second;
    SOCKET s = ids[i];
    if (e.connecting) {
      if ((re & (POLLOUT | POLLERR | POLLHUP)) == 0) continue;
      e.connecting = false;
      // Read once and kept, since reading SO_ERROR clears it in the system. On failure connecting
      // and connected are both false, so Wanted returns 0 and the socket is no longer polled.
      int err = PendingError(s);
      if (err == 0) e.connected = true;
      if ((e.events & FD_CONNECT) != 0) due.push_back({s, e.generation, FD_CONNECT, err});
      continue;
    }
    if (e.listening) {
      if ((re & POLLIN) != 0 && (e.armed & FD_ACCEPT) != 0) {
        e.armed &= ~FD_ACCEPT;
        due.push_back({s, e.generation, FD_ACCEPT, 0});
      }
      continue;
    }
    if (!e.connected) continue;
    if ((re & POLLIN) != 0 && (e.armed & FD_READ) != 0) {
      // POLLIN is also set at the end of the stream, where no bytes wait. The count keeps that
      // from being posted as FD_READ; it is left to FD_CLOSE.
      int n = 0;
      if (::ioctl(Fd(s), FIONREAD, &n) == 0 && n > 0) {
        e.armed &= ~FD_READ;
        due.push_back({s, e.generation, FD_READ, 0});
      }
    }
    if ((re & POLLOUT) != 0 && (e.armed & FD_WRITE) != 0) {
      e.armed &= ~FD_WRITE;
      due.push_back({s, e.generation, FD_WRITE, 0});
    }
    if ((re & (POLLRDHUP | POLLHUP | POLLERR)) != 0 && (e.armed & FD_CLOSE) != 0) {
      e.armed &= ~FD_CLOSE;
      int err = PendingError(s);
      due.push_back({s, e.generation, FD_CLOSE, err});
    }
  }
}

// What the socket waits for now; 0 when nothing can be posted.
short Wanted(const Entry& e) {
  short w = 0;
  if (e.connecting) return POLLOUT;
  if (e.listening) return (e.armed & FD_ACCEPT) != 0 ? POLLIN : 0;
  if (!e.connected) return 0;
  if ((e.armed & FD_READ) != 0) w |= POLLIN;
  // Asked for only while armed: an idle connection is nearly always writable, so a standing
  // POLLOUT would make every poll return at once.
  if ((e.armed & FD_WRITE) != 0) w |= POLLOUT;
  if ((e.armed & FD_CLOSE) != 0) w |= POLLRDHUP;
  return w;
}

}  // namespace

namespace winplat::sock {

void Forget(SOCKET s) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  r.sockets.erase(s);
}

bool Selected(SOCKET s) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.sockets.find(s);
  return it != r.sockets.end() && it->second.events != 0;
}

// Changes one bit and keeps the other status flags. It must not take the registry's lock, because
// Inherit calls it while holding that lock.
bool SetNonBlocking(SOCKET s, bool on) {
  int flags = ::fcntl(Fd(s), F_GETFL, 0);
  if (flags < 0) return false;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(Fd(s), F_SETFL, flags) == 0;
}

void MarkListening(SOCKET s) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  Entry& e = At(r, s);
  e.listening = true;
  // Armed even if FD_ACCEPT was not asked for; the events are checked again before delivery.
  e.armed |= FD_ACCEPT;
}

void Rearm(SOCKET s, LONG event) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.sockets.find(s);
  // The mask keeps a kind that was not asked for from being armed.
  if (it != r.sockets.end()) it->second.armed |= event & it->second.events;
}

void Inherit(SOCKET listening, SOCKET accepted) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  // Drops any entry left under this number, so the accepted socket starts with clean state and a
  // new generation.
  r.sockets.erase(accepted);
  auto it = r.sockets.find(listening);
  Entry& e = At(r, accepted);
  // Set before the early return, so a later WSAAsyncSelect on this socket finds it connected and
  // the pump will poll it.
  e.connected = true;
  if (it == r.sockets.end() || it->second.events == 0) return;
  e.hwnd = it->second.hwnd;
  e.msg = it->second.msg;
  e.events = it->second.events;
  // FD_ACCEPT and FD_CONNECT stay unarmed, since they do not apply to an accepted connection.
  e.armed = e.events & (FD_READ | FD_WRITE | FD_OOB | FD_CLOSE);
  SetNonBlocking(accepted, true);
}

void ConnectPending(SOCKET s) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  // Recorded even when no events are selected yet, so a later WSAAsyncSelect can still report the
  // outcome.
  Entry& e = At(r, s);
  e.connecting = true;
}

void Connected(SOCKET s) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  Entry& e = At(r, s);
  e.connecting = false;
  e.connected = true;
}

}  // namespace winplat::sock

extern "C" {

int WINAPI WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, LONG lEvent) {
  int type = 0;
  socklen_t len = sizeof type;
  if (s == INVALID_SOCKET || ::getsockopt(Fd(s), SOL_SOCKET, SO_TYPE, &type, &len) != 0) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  if (lEvent != 0 && hWnd == nullptr) {
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  Registry& r = Reg();
  {
    std::lock_guard<std::mutex> g(r.lock);
    Entry& e = At(r, s);
    e.hwnd = hWnd;
    e.msg = wMsg;
    e.events = lEvent;
    // Arms everything asked for afresh, so data already waiting is announced by the next pump.
    // With lEvent 0 notifications stop, but the connection state is kept and the socket's blocking
    // mode is not changed.
    e.armed = lEvent;
  }
  if (lEvent != 0) winplat::sock::SetNonBlocking(s, true);
  return 0;
}

void WINAPI winplat_RegisterSocketWindow(HWND hWnd, WINPLAT_SOCKETWNDPROC proc) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  r.windows[hWnd] = proc;
}

void WINAPI winplat_UnregisterSocketWindow(HWND hWnd) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  r.windows.erase(hWnd);
}

int WINAPI winplat_PumpSocketNotifications(DWORD timeoutMs) {
  Registry& r = Reg();
  std::vector<pollfd> fds;
  std::vector<SOCKET> ids;
  {
    std::lock_guard<std::mutex> g(r.lock);
    for (auto& [s, e] : r.sockets) {
      short w = e.events != 0 ? Wanted(e) : 0;
      if (w == 0) continue;
      fds.push_back(pollfd{Fd(s), w, 0});
      ids.push_back(s);
    }
  }
  if (fds.empty()) {
    // Sleeps at most 50 ms even for a longer timeout, so the caller can soon pump again and pick
    // up a socket selected meanwhile.
    if (timeoutMs > 0) Sleep(timeoutMs > 50 ? 50 : timeoutMs);
    return 0;
  }
  // The limit matters for INFINITE: 0xFFFFFFFF as an int would be -1, an endless wait for poll. It
  // becomes 0x7FFFFFFF ms, about 24.8 days.
  int ready = ::poll(fds.data(), fds.size(), static_cast<int>(timeoutMs > 0x7FFFFFFF ? 0x7FFFFFFF : timeoutMs));
  if (ready <= 0) return 0;
  std::vector<Due> due;
  {
    std::lock_guard<std::mutex> g(r.lock);
    Collect(r, fds, ids, due);
  }
  int delivered = 0;
  for (const Due& d : due) {
    WINPLAT_SOCKETWNDPROC proc = nullptr;
    HWND hwnd = nullptr;
    UINT msg = 0;
    {
      // A socket closed by an earlier notification of this round gets none.
      std::lock_guard<std::mutex> g(r.lock);
      auto it = r.sockets.find(d.s);
      // If a procedure closes socket 7 and a new socket gets the number 7, the generations differ
      // and the old event is dropped. An event deselected meanwhile is dropped too.
      if (it == r.sockets.end() || it->second.generation != d.generation || (it->second.events & d.event) == 0)
        continue;
      hwnd = it->second.hwnd;
      msg = it->second.msg;
      auto w = r.windows.find(hwnd);
      if (w != r.windows.end()) proc = w->second;
    }
    if (proc == nullptr) continue;
    // Called without the lock, so the procedure may itself receive, close or select. The last
    // argument has the event in its low word and the error in its high word: FD_CONNECT (0x10)
    // with 10061 (0x274D) gives 0x274D0010.
    proc(hwnd, msg, static_cast<WPARAM>(d.s), WSAMAKESELECTREPLY(d.event, d.error));
    ++delivered;
  }
  return delivered;
}

}  // extern "C"
