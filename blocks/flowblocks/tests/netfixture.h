// The network blocks in diagrams of the runner, with a peer of the test's
// own on the far side of a socket (a server that sends what a test wants,
// a client that reads only when told). Every wait is bounded.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "flowfixture.h"

namespace nettest {

// A socket of the test's peer, closed with the object.
class Peer {
 public:
  Peer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~Peer() {
    Close();
    WSACleanup();
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Listens on the address at a free port of the blocks' range (1025 to
  // 2049); the port's offset from 1025, or -1.
  int Listen(const std::string& address) {
    int start = static_cast<int>((GetTickCount() + static_cast<DWORD>(getpid()) * 131u) % 1025);
    for (int i = 0; i < 1025; ++i) {
      int offset = (start + i * 7) % 1025;
      if (ListenAt(address, offset)) return offset;
    }
    return -1;
  }
  bool ListenAt(const std::string& address, int offset) {
    Close();
    SOCKET s = winplat_socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Address(address, 1025 + offset);
    if (winplat_bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && winplat_listen(s, 5) == 0) {
      u_long on = 1;
      ioctlsocket(s, FIONBIO, &on);
      listening_ = s;
      return true;
    }
    closesocket(s);
    return false;
  }
  void StopListening() {
    if (listening_ != INVALID_SOCKET) closesocket(listening_);
    listening_ = INVALID_SOCKET;
  }
  // A waiting connection into the peer's connection (non-blocking).
  bool Accept() {
    SOCKET s = winplat_accept(listening_, nullptr, nullptr);
    if (s == INVALID_SOCKET) return false;
    Drop();
    connection_ = s;
    return true;
  }
  // receiveBuffer > 0: a small receive buffer, so a peer that does not
  // read is soon full.
  bool Connect(const std::string& address, int port, int receiveBuffer = 0) {
    Drop();
    SOCKET s = winplat_socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
      winplat_setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof receiveBuffer);
    sockaddr_in a = Address(address, port);
    if (winplat_connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      closesocket(s);
      return false;
    }
    connection_ = s;
    return true;
  }
  void Send(const std::vector<BYTE>& bytes) {
    size_t at = 0;
    for (int i = 0; i < 100000 && at < bytes.size(); ++i) {
      int n = winplat_send(connection_, reinterpret_cast<const char*>(bytes.data() + at),
                           static_cast<int>(bytes.size() - at), 0);
      if (n > 0) at += static_cast<size_t>(n);
      if (n <= 0) Sleep(1);
    }
  }
  // What has arrived, without waiting.
  std::vector<BYTE> ReadAvailable() {
    std::vector<BYTE> out;
    u_long on = 1;
    ioctlsocket(connection_, FIONBIO, &on);
    char buffer[65536];
    for (;;) {
      int n = winplat_recv(connection_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
    }
    return out;
  }
  // Closes the connection, with a reset when asked.
  void Drop(bool reset = false) {
    if (connection_ == INVALID_SOCKET) return;
    if (reset) {
      LINGER l{};
      l.l_onoff = 1;
      l.l_linger = 0;
      winplat_setsockopt(connection_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    }
    closesocket(connection_);
    connection_ = INVALID_SOCKET;
  }
  void Close() {
    Drop();
    StopListening();
  }
  bool Connected() const { return connection_ != INVALID_SOCKET; }

  static sockaddr_in Address(const std::string& address, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = inet_addr(address.c_str());
    return a;
  }

 private:
  SOCKET listening_ = INVALID_SOCKET;
  SOCKET connection_ = INVALID_SOCKET;
};

inline void PutWord(std::vector<BYTE>& bytes, DWORD v) {
  BYTE b[4];
  std::memcpy(b, &v, 4);
  bytes.insert(bytes.end(), b, b + 4);
}

// A message as a server sends it: kind, two zero words, the length, then a
// packet of `values` float values 0, 1, 2, ... in `channels` channels
// (the header's count and channels as given).
inline std::vector<BYTE> Message(DWORD kind, LONG nValues, LONG nChannels, size_t valueBytes, DWORD length = 0) {
  TAcqPacketHeader h{};
  h.nValues = nValues;
  h.nChannels = nChannels;
  h.dXDelta = 0.001;
  h.uReserved = 0x1122334455667788u;
  std::vector<BYTE> packet(sizeof h + valueBytes);
  std::memcpy(packet.data(), &h, sizeof h);
  for (size_t k = 0; k * 4 + 4 <= valueBytes; ++k) {
    float v = static_cast<float>(k);
    std::memcpy(packet.data() + sizeof h + 4 * k, &v, 4);
  }
  std::vector<BYTE> m;
  PutWord(m, kind);
  PutWord(m, 0);
  PutWord(m, 0);
  PutWord(m, length != 0 ? length : static_cast<DWORD>(packet.size()));
  m.insert(m.end(), packet.begin(), packet.end());
  return m;
}

// The messages of a server's stream, as far as they are whole: the x start
// of each packet; false in *ok when one is not a message of kind 3 with a
// packet that fits its length.
inline std::vector<double> PacketStarts(const std::vector<BYTE>& stream, bool* ok) {
  std::vector<double> starts;
  *ok = true;
  size_t at = 0;
  while (stream.size() - at >= 16) {
    DWORD kind = 0, length = 0;
    std::memcpy(&kind, stream.data() + at, 4);
    std::memcpy(&length, stream.data() + at + 12, 4);
    if (kind != 3 || length < sizeof(TAcqPacketHeader)) {
      *ok = false;
      break;
    }
    if (stream.size() - at - 16 < length) break;
    TAcqPacketHeader h;
    std::memcpy(&h, stream.data() + at + 16, sizeof h);
    if (AcqPacketBytes(static_cast<SIZE_T>(h.nValues)) > length) *ok = false;
    starts.push_back(h.dXStart);
    at += 16 + length;
  }
  return starts;
}

// Whether every whole message of a server's stream carries the ramp of a
// one-channel source at the rate: value k of a packet that starts at x is
// x * rate + k.
inline bool RampsIntact(const std::vector<BYTE>& stream, double rate) {
  for (size_t at = 0; stream.size() - at >= 16;) {
    DWORD length = 0;
    std::memcpy(&length, stream.data() + at + 12, 4);
    if (length < sizeof(TAcqPacketHeader) || stream.size() - at - 16 < length) break;
    TAcqPacketHeader h;
    std::memcpy(&h, stream.data() + at + 16, sizeof h);
    if (h.nValues < 0 || AcqPacketBytes(static_cast<SIZE_T>(h.nValues)) > length) return false;
    const double first = h.dXStart * rate;
    for (LONG k = 0; k < h.nValues; ++k) {
      float v = 0;
      std::memcpy(&v, stream.data() + at + 16 + sizeof h + 4 * static_cast<size_t>(k), 4);
      if (v != static_cast<float>(first + k)) return false;
    }
    at += 16 + length;
  }
  return true;
}

// Whether the starts follow each other by step, without a gap.
inline bool Consecutive(const std::vector<double>& starts, double step) {
  for (size_t i = 1; i < starts.size(); ++i) {
    if (starts[i] - starts[i - 1] < step * 0.5 || starts[i] - starts[i - 1] > step * 1.5) return false;
  }
  return true;
}

}  // namespace nettest

// The package's diagram with helpers for the network blocks.
class NetDiagram : public FlowDiagram {
 protected:
  // The block's address as its dialog shows it.
  std::string AddressOf(int node) {
    std::string address;
    Edit(node, [&](winplat::DialogSession& s) {
      address = s.text(1001);
      s.cancel();
    });
    return address;
  }
  // The event log as the block's dialog lists it.
  std::vector<std::string> LogOf(int node) {
    winplat::ClearDialogLog();
    Edit(node, [](winplat::DialogSession& s) { s.cancel(); });
    for (const auto& record : winplat::DialogLog()) {
      for (const auto& c : record.controls) {
        if (c.id == 1005) return c.items;
      }
    }
    return {};
  }
  static bool Logged(const std::vector<std::string>& log, const std::string& text) {
    for (const auto& line : log) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  void SetServer(int node, int offset, int mode, bool log) {
    Edit(node, [=](winplat::DialogSession& s) {
      s.setText(1000, std::to_string(offset));
      s.setChecked(mode == 1 ? 1003 : 1002, true);
      s.setChecked(1004, log);
      s.ok();
    });
  }
  void SetClient(int node, int offset, const std::string& address, bool log) {
    Edit(node, [=](winplat::DialogSession& s) {
      s.setText(1000, std::to_string(offset));
      s.setText(1001, address);
      s.setChecked(1004, log);
      s.ok();
    });
  }
  // Cycles (each after up to 1 ms of socket notifications) until done()
  // or the bound.
  template <class Done>
  bool CycleUntil(hostsim::RunResult& r, Done done, int bound = 20000) {
    for (int i = 0; i < bound; ++i) {
      if (done()) return true;
      diagram_->Cycle(r);
    }
    return done();
  }
};
