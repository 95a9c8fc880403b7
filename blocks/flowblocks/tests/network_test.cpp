// The network blocks: ids, records, named parameter and exports, then
// packets between a server and a client block over loopback, a peer that
// breaks the message format, a server that goes away, and slow clients.
#include <winplat/lfile.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "netfixture.h"

namespace {

using nettest::Message;
using nettest::Peer;

class NetBlocks : public NetDiagram {
 protected:
  void SetUp() override {
    NetDiagram::SetUp();
    hostsim::HostSettings settings;
    settings.socketWaitMs = 1;
    NewDiagram(settings);
  }
  ACQBLOCK Id(int node) { return diagram_->Handle(node); }
  // A client block with a sink at its output, set to the test's own server
  // listening at a free port of 127.0.0.1; -1 when no port is free.
  int ClientOf(Peer& server, bool log) {
    int c = Block(5006, "c");
    int out = Sink("out");
    Connect(c, 0, out, 0);
    offset_ = server.Listen("127.0.0.1");
    if (offset_ < 0) return -1;
    SetClient(c, offset_, "127.0.0.1", log);
    return c;
  }
  // A client block without log, the run begun in r and the block connected
  // to the test's own server.
  bool ConnectedClient(Peer& server, hostsim::RunResult& r) {
    if (ClientOf(server, false) < 0) return false;
    r = diagram_->Begin();
    return CycleUntil(r, [&] { return server.Accept(); });
  }
  // A source into a server block (node in *server) and a client block of it
  // into a sink, both at a free port of the server's address (in
  // *address), the server in blocking mode; both keep their event log or
  // neither does.
  void SourceToServerToClient(const hostsim::SourceSpec& spec, bool log, int* server, std::string* address) {
    int src = diagram_->AddSource("src", spec);
    int s = Block(5005, "s");
    int c = Block(5006, "c");
    int out = Sink("out");
    Connect(src, 0, s, 0);
    Connect(c, 0, out, 0);
    diagram_->Settings().socketWaitMs = 0;
    *server = s;
    *address = AddressOf(s);
    Peer probe;
    int offset = probe.Listen(*address);
    ASSERT_GE(offset, 0);
    probe.Close();
    SetServer(s, offset, 1, log);
    SetClient(c, offset, *address, log);
  }
  // The bytes SaveParameters writes for the handle (count word and record).
  LONG SavedBytes(ACQBLOCK handle) {
    testutil::TempDir dir;
    HFILE f = _lcreat((dir.path() + "/layout.bin").c_str(), 0);
    EXPECT_EQ(plugin_->SaveParameters(nullptr, 5005, handle, f), 1);
    LONG size = _llseek(f, 0, FILE_END);
    _lclose(f);
    return size;
  }
  int offset_ = -1;
};

TEST_F(NetBlocks, IdsStartAt1000AndAFreedIdIsTakenAgain) {
  int a = Block(5005, "a");
  int b = Block(5006, "b");
  EXPECT_EQ(Id(a), 1000u);
  EXPECT_EQ(Id(b), 1001u);
  EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5005, 1000), 1);
  EXPECT_EQ(plugin_->GetParameters(nullptr, 5006, 0, 0), 1000u);
  // A handle opens the dialog (none queued: cancelled) and comes back.
  EXPECT_EQ(plugin_->GetParameters(nullptr, 5006, 1000, 0), 1000u);
  plugin_->DestroyBlock(nullptr, 5006, 1000);
}

// A handle is exactly the id the package gave out: one whose bits above
// the id's 16 are set names no block, however its low 16 bits read, and
// every export answers it as a null handle without touching block 1000.
TEST_F(NetBlocks, HandleWithBitsAboveTheIdIsRefused) {
  int s = Block(5005, "s");
  ASSERT_EQ(Id(s), 1000u);
  const ACQBLOCK handles[] = {0x103E8, 0x1000003E8, -64536 /* low 16 bits 0x03E8 */, 0x7FFFFFFF000003E8};
  for (ACQBLOCK h : handles) {
    SCOPED_TRACE(h);
    EXPECT_EQ(plugin_->GetParameters(nullptr, 5005, h, 0), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(plugin_->GetInfo(nullptr, 5005, eACQINFOLAYERPORTS, h, 0, 0)), "");
    EXPECT_EQ(SavedBytes(h), 4);
    HGLOBAL request = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    HGLOBAL value = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    EXPECT_EQ(plugin_->RemoteControl(nullptr, h, value, eACQPARAMCOUNT, request), 0);
    const auto* v = static_cast<const BYTE*>(GlobalLock(value));
    EXPECT_TRUE(std::all_of(v, v + 64, [](BYTE b) { return b == 0; })) << "the count was written";
    GlobalUnlock(value);
    GlobalFree(request);
    GlobalFree(value);
    EXPECT_EQ(plugin_->DestroyBlock(nullptr, 5005, h), 1);
  }
  // Block 1000 is still there, whole: its layer, its record, its id taken.
  EXPECT_STREQ(reinterpret_cast<const char*>(plugin_->GetInfo(nullptr, 5005, eACQINFOLAYERPORTS, 1000, 0, 0)),
               "DATA,;");
  EXPECT_EQ(SavedBytes(1000), 4 + 28);
  EXPECT_EQ(plugin_->GetParameters(nullptr, 5006, 0, 0), 1001);
}

TEST_F(NetBlocks, InfoNamesAndPortTexts) {
  struct Case {
    LONG type;
    LONG item;
    const char* text;
  } cases[] = {{5005, 2, "Netz-Server"}, {5005, 3, "Server"}, {5005, 4, "E,;"},
               {5006, 2, "Netz-Client"}, {5006, 3, "Client"}, {5006, 4, ";A,"}};
  for (const Case& c : cases) {
    auto text = reinterpret_cast<const char*>(plugin_->GetInfo(nullptr, c.type, c.item, 0, 0, 0));
    EXPECT_STREQ(text, c.text) << c.type << " item " << c.item;
  }
  EXPECT_EQ(plugin_->GetInfo(nullptr, 5005, 1, 0, 0, 0), 17);
  EXPECT_EQ(plugin_->GetInfo(nullptr, 5006, 5, 0, 0, 0), 404);
  EXPECT_EQ(plugin_->GetInfo(nullptr, 5006, 6, 0, 0, 0), 1);
  EXPECT_EQ(plugin_->GetInfo(nullptr, 5006, 9, 0, 0, 0), -1);
  int c = Block(5006, "c");
  EXPECT_STREQ(reinterpret_cast<const char*>(plugin_->GetInfo(nullptr, 5006, 8, Id(c), 0, 0)), ";DATA,");
  EXPECT_STREQ(reinterpret_cast<const char*>(plugin_->GetInfo(nullptr, 5006, 8, 4242, 0, 0)), "");
}

TEST_F(NetBlocks, ClientRecordCarriesItsAddress) {
  int c = Block(5006, "c");
  SetClient(c, 7, "10.0.0.1", true);
  std::vector<char> bytes = FirstRecord();
  ASSERT_EQ(bytes.size(), 4u + 33u);
  DWORD count = 0, version = 0, port = 0, flags = 0;
  std::memcpy(&count, bytes.data(), 4);
  std::memcpy(&version, bytes.data() + 4, 4);
  std::memcpy(&port, bytes.data() + 8, 4);
  std::memcpy(&flags, bytes.data() + 12, 4);
  EXPECT_EQ(count, 33u);
  EXPECT_EQ(version, 110u);
  EXPECT_EQ(port, 1032u);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(std::string(bytes.data() + 28, 9), std::string("10.0.0.1\0", 9));
  Restore();
  winplat::PushDialogScript([](winplat::DialogSession& s) {
    EXPECT_EQ(s.text(1001), "10.0.0.1");
    EXPECT_EQ(s.text(1000), "7");
    s.cancel();
  });
  EXPECT_TRUE(restored_->EditBlock(0));
}

TEST_F(NetBlocks, ServerRecordRestoresModeAndLayer) {
  int s = Block(5005, "s");
  Set(s, "PKLAYER", "1");
  SetServer(s, 3, 1, false);
  std::vector<char> bytes = FirstRecord();
  ASSERT_EQ(bytes.size(), 4u + 28u);
  const DWORD expected[] = {28, 110, 1028, 0, 0, 1, 1, 0};
  for (size_t i = 0; i < 8; ++i) {
    DWORD v = 0;
    std::memcpy(&v, bytes.data() + 4 * i, 4);
    EXPECT_EQ(v, expected[i]) << "word " << i;
  }
  Restore();
  EXPECT_STREQ(reinterpret_cast<const char*>(plugin_->GetInfo(nullptr, 5005, 8, restored_->Handle(0), 0, 0)),
               "ALARM,;");
  winplat::PushDialogScript([](winplat::DialogSession& d) {
    EXPECT_EQ(d.text(1000), "3");
    d.cancel();
  });
  EXPECT_TRUE(restored_->EditBlock(0));
}

TEST_F(NetBlocks, LayerIsTheOneNamedParameterCaseSensitive) {
  int s = Block(5005, "s");
  ASSERT_EQ(diagram_->DescribeParameters(s).size(), 1u);
  EXPECT_STREQ(diagram_->DescribeParameters(s)[0].szName, "PKLAYER");
  Set(s, "PKLAYER", "2");
  EXPECT_EQ(Get(s, "PKLAYER"), "2");
  Refuse(s, "PKLAYER", "3");  // not a layer: nothing changes
  EXPECT_EQ(Get(s, "PKLAYER"), "2");
  // Another spelling names nothing: the block writes no value.
  std::string value;
  diagram_->GetParameter(s, "pklayer", &value, &error_);
  EXPECT_NE(value, "2");
}

TEST_F(NetBlocks, RunControlWithoutBlockOrPins) {
  EXPECT_EQ(plugin_->InitSim(nullptr, 5005, 0, 0, 0), 1);
  EXPECT_EQ(plugin_->Stoppen(nullptr, 5006, 0, 0, 0), 1);
  int s = Block(5005, "s");
  int c = Block(5006, "c");
  hostsim::RunResult r = diagram_->Run(2);
  // Neither pin is connected.
  EXPECT_EQ(r.blocks[static_cast<size_t>(s)].simulation[ACQR_UNCONNECTED], 2);
  EXPECT_EQ(r.blocks[static_cast<size_t>(c)].simulation[ACQR_UNCONNECTED], 2);
  EXPECT_TRUE(r.violations.empty());
}

TEST_F(NetBlocks, EventLogKeepsSixteenLinesWithOneDataLossPerRun) {
  // A client with nothing to connect to: every cycle tries again and logs
  // the attempt and its end.
  Peer probe;
  int offset = probe.Listen("127.0.0.1");
  ASSERT_GE(offset, 0);
  probe.Close();
  int c = Block(5006, "c");
  int out = Sink("out");
  Connect(c, 0, out, 0);
  SetClient(c, offset, "127.0.0.1", true);
  hostsim::RunResult r = diagram_->Begin();
  for (int i = 0; i < 40; ++i) diagram_->Cycle(r);
  diagram_->End(r);
  std::vector<std::string> log = LogOf(c);
  EXPECT_EQ(log.size(), 16u);
  EXPECT_TRUE(Logged(log, "Verbindungsaufbau abgebrochen"));
  EXPECT_TRUE(Logged(log, " - Netzwerk-Socket-Fehler (NO CONNECTION)"));
  EXPECT_EQ(log.back().substr(8), " - Terminierung");
  EXPECT_TRUE(r.violations.empty());
}

TEST_F(NetBlocks, UnresolvableAddressIsLogged) {
  int c = Block(5006, "c");
  int out = Sink("out");
  Connect(c, 0, out, 0);
  SetClient(c, 0, "no such host.invalid", true);
  diagram_->Run(2);
  EXPECT_TRUE(Logged(LogOf(c), "Netzwerk-Socket-Fehler (INVALID ADDRESS)"));
}

TEST_F(NetBlocks, TenThousandPacketsBetweenTwoBlocksNothingLostOrReordered) {
  int s = 0;
  std::string address;
  ASSERT_NO_FATAL_FAILURE(SourceToServerToClient(hostsim::SourceSpec{2, 16, 1000.0}, true, &s, &address));
  hostsim::RunResult r = diagram_->Begin();
  const auto& sink = diagram_->Sinks()[0];
  ASSERT_TRUE(CycleUntil(r, [&] { return sink.packets >= 10000; }, 40000)) << sink.packets;
  diagram_->End(r);
  EXPECT_TRUE(r.violations.empty()) << r.violations[0];
  // The ramp goes on without a gap from the first packet that came.
  const std::vector<float>& first = sink.values[0];
  ASSERT_EQ(first.size(), 160000u);
  for (size_t k = 1; k < first.size(); ++k) ASSERT_EQ(first[k], first[k - 1] + 1) << k;
  EXPECT_EQ(sink.values[1][0], first[0] + 1000);
  EXPECT_EQ(diagram_->PacketsAllocated(), diagram_->PacketsFreed());
  std::vector<std::string> log = LogOf(s);
  EXPECT_TRUE(Logged(log, "Verbindung aufgebaut (" + address + ")"));
  EXPECT_TRUE(Logged(log, "Verbindung beendet (" + address + ")"));
  EXPECT_FALSE(Logged(log, "Datenverlust"));
}

// Packets of up to 1.6 MB, far more than one send or receive call moves, and of
// sizes that change from packet to packet (so the server's message buffer
// changes with them): each arrives whole, in order, with its own size.
TEST_F(NetBlocks, PacketsLargerThanOneCallArriveWholeWhateverTheirSize) {
  // Six packets of these stay below the values a sink keeps of a channel,
  // so the ramp shows every value that came.
  const std::vector<LONG> sizes = {200000, 1, 50000, 200000};
  int s = 0;
  std::string address;
  ASSERT_NO_FATAL_FAILURE(SourceToServerToClient(
      hostsim::SourceSpec{2, 0, 1000.0, hostsim::Wave::Ramp, 1.0, 10.0, {}, sizes}, false, &s, &address));
  hostsim::RunResult r = diagram_->Begin();
  const auto& sink = diagram_->Sinks()[0];
  ASSERT_TRUE(CycleUntil(r, [&] { return sink.packets >= 6; }, 200000)) << sink.packets;
  diagram_->End(r);
  EXPECT_TRUE(r.violations.empty()) << r.violations[0];
  // The first packet that came may be any of the four sizes; the others
  // follow it in the source's order.
  const auto first = std::find(sizes.begin(), sizes.end(), sink.packetValues[0]);
  ASSERT_NE(first, sizes.end()) << sink.packetValues[0];
  for (size_t k = 0; k < sink.packetValues.size(); ++k) {
    const size_t at = (static_cast<size_t>(first - sizes.begin()) + k) % sizes.size();
    EXPECT_EQ(sink.packetValues[k], sizes[at]) << "packet " << k;
  }
  const std::vector<float>& ramp = sink.values[0];
  size_t came = 0;
  for (long n : sink.packetValues) came += static_cast<size_t>(n);
  ASSERT_EQ(ramp.size(), came);
  for (size_t k = 1; k < ramp.size(); ++k) ASSERT_EQ(ramp[k], ramp[k - 1] + 1) << k;
  ASSERT_EQ(sink.values[1].size(), ramp.size());
  for (size_t k = 0; k < ramp.size(); k += 49991) ASSERT_EQ(sink.values[1][k], ramp[k] + 1000) << k;
  EXPECT_EQ(diagram_->PacketsAllocated(), diagram_->PacketsFreed());
}

// Broken messages from a server: the client logs the broken format, frees
// the connection and connects again, and the next good message arrives.
struct BrokenCase {
  const char* name;
  std::vector<BYTE> bytes;
  bool closeAfter;
  const char* logged;
};

TEST_F(NetBlocks, BrokenMessagesEndTheConnectionAndTheClientComesBack) {
  std::vector<BYTE> garbage(64);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<BYTE>(i * 37 + 5);
  std::vector<BYTE> truncated = Message(3, 64, 1, 256);
  truncated.resize(16 + 100);
  const BrokenCase cases[] = {
      {"kind 4", Message(4, 4, 1, 16), false, "(DATENFORMAT)"},
      {"length 80", Message(3, 0, 1, 0, 80), false, "(DATENFORMAT)"},
      {"length beyond any packet", Message(3, 4, 1, 16, 0x7FFFFFF0), false, "(DATENFORMAT)"},
      {"more values than bytes", Message(3, 1000, 1, 16), false, "(DATENFORMAT)"},
      {"no channel", Message(3, 4, 0, 16), false, "(DATENFORMAT)"},
      {"values not whole rows", Message(3, 5, 2, 20), false, "(DATENFORMAT)"},
      {"garbage", garbage, false, "(DATENFORMAT)"},
      {"closed in the middle", truncated, true, "Verbindung beendet"},
  };
  Peer server;
  int c = ClientOf(server, true);
  ASSERT_GE(c, 0);
  hostsim::RunResult r = diagram_->Begin();
  const auto& sink = diagram_->Sinks()[0];
  for (const BrokenCase& k : cases) {
    ASSERT_TRUE(CycleUntil(r, [&] { return server.Accept(); })) << k.name;
    CycleUntil(r, [] { return false; }, 3);
    server.Send(k.bytes);
    if (k.closeAfter) {
      CycleUntil(r, [] { return false; }, 3);
      server.Drop();
    }
    CycleUntil(r, [] { return false; }, 20);
    EXPECT_TRUE(Logged(LogOf(c), k.logged)) << k.name;
    EXPECT_EQ(sink.packets, 0) << k.name;
  }
  // A good message still comes through whole, its in-process field cleared.
  ASSERT_TRUE(CycleUntil(r, [&] { return server.Accept(); }));
  server.Send(Message(3, 6, 2, 24));
  ASSERT_TRUE(CycleUntil(r, [&] { return sink.packets == 1; }, 2000));
  diagram_->End(r);
  EXPECT_EQ(sink.channels, 2);
  EXPECT_EQ(sink.valuesPerChannel, 3);
  EXPECT_EQ(sink.values[0], (std::vector<float>{0, 2, 4}));
  EXPECT_EQ(sink.values[1], (std::vector<float>{1, 3, 5}));
  EXPECT_TRUE(r.violations.empty());
  EXPECT_EQ(diagram_->PacketsAllocated(), diagram_->PacketsFreed());
}

TEST_F(NetBlocks, MessageSpreadOverManyCyclesArrivesOnceWhole) {
  Peer server;
  hostsim::RunResult r;
  ASSERT_TRUE(ConnectedClient(server, r));
  std::vector<BYTE> m = Message(3, 100000, 1, 400000);
  const auto& sink = diagram_->Sinks()[0];
  // The header in two parts, then the body in pieces, a cycle between.
  size_t cuts[] = {0, 7, 16, 9000, 150000, 399000, m.size()};
  for (size_t i = 1; i < sizeof cuts / sizeof cuts[0]; ++i) {
    server.Send(std::vector<BYTE>(m.begin() + static_cast<long>(cuts[i - 1]), m.begin() + static_cast<long>(cuts[i])));
    CycleUntil(r, [] { return false; }, 3);
    if (i + 1 < sizeof cuts / sizeof cuts[0]) {
      EXPECT_EQ(sink.packets, 0) << i;
    }
  }
  ASSERT_TRUE(CycleUntil(r, [&] { return sink.packets == 1; }, 2000));
  CycleUntil(r, [] { return false; }, 5);
  diagram_->End(r);
  EXPECT_EQ(sink.packets, 1);
  ASSERT_EQ(sink.values[0].size(), 100000u);
  EXPECT_EQ(sink.values[0][99999], 99999.0f);
}

// The client receives into the host's packet that it delivers: a packet
// whose length ends between two values keeps its whole values and the
// next message follows; while the host gives no packet the message waits;
// a run stopped in the middle of a message gives that packet back.
TEST_F(NetBlocks, ClientReceivesIntoTheHostsPacket) {
  Peer server;
  hostsim::RunResult r;
  ASSERT_TRUE(ConnectedClient(server, r));
  const auto& sink = diagram_->Sinks()[0];
  server.Send(Message(3, 4, 1, 18));
  server.Send(Message(3, 3, 1, 12));
  ASSERT_TRUE(CycleUntil(r, [&] { return sink.packets == 2; }, 2000));
  EXPECT_EQ(sink.packetValues, (std::vector<long>{4, 3}));
  EXPECT_EQ(sink.values[0], (std::vector<float>{0, 1, 2, 3, 0, 1, 2}));
  diagram_->Settings().failAllocationAt = diagram_->PacketsAllocated();
  server.Send(Message(3, 5, 1, 20));
  CycleUntil(r, [] { return false; }, 20);
  EXPECT_EQ(sink.packets, 2);
  diagram_->Settings().failAllocationAt = -1;
  ASSERT_TRUE(CycleUntil(r, [&] { return sink.packets == 3; }, 2000));
  EXPECT_EQ(sink.values[0], (std::vector<float>{0, 1, 2, 3, 0, 1, 2, 0, 1, 2, 3, 4}));
  std::vector<BYTE> m = Message(3, 1000, 1, 4000);
  server.Send(std::vector<BYTE>(m.begin(), m.begin() + 2000));
  CycleUntil(r, [] { return false; }, 20);
  diagram_->End(r);
  EXPECT_EQ(sink.packets, 3);
  EXPECT_TRUE(r.violations.empty()) << r.violations[0];
  EXPECT_EQ(diagram_->PacketsAllocated(), diagram_->PacketsFreed());
}

// The bytes waiting in the receive queue of the established connection
// to the port (from the system's table of TCP sockets), or -1.
long WaitingTowards(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    const size_t colon = remote.find(':'), split = queues.find(':');
    if (colon == std::string::npos || split == std::string::npos || state != "01") continue;
    if (std::stol(remote.substr(colon + 1), nullptr, 16) != port) continue;
    return std::stol(queues.substr(split + 1), nullptr, 16);
  }
  return -1;
}

// The first bytes of a header are taken from the socket as they come: left
// there, a few bytes can hold the receive window shut, and the rest of the
// message never arrives.
TEST_F(NetBlocks, ClientTakesTheFirstBytesOfAHeaderAtOnce) {
  Peer server;
  hostsim::RunResult r;
  ASSERT_TRUE(ConnectedClient(server, r));
  const auto& sink = diagram_->Sinks()[0];
  std::vector<BYTE> m = Message(3, 4, 1, 16);
  server.Send(std::vector<BYTE>(m.begin(), m.begin() + 4));
  ASSERT_TRUE(CycleUntil(r, [&] { return WaitingTowards(1025 + offset_) == 0; }, 200));
  EXPECT_EQ(sink.packets, 0);
  server.Send(std::vector<BYTE>(m.begin() + 4, m.end()));
  ASSERT_TRUE(CycleUntil(r, [&] { return sink.packets == 1; }, 2000));
  diagram_->End(r);
  ASSERT_EQ(sink.values[0].size(), 4u);
  EXPECT_EQ(sink.values[0][3], 3.0f);
}

TEST_F(NetBlocks, ClientConnectsAgainAfterTheServerWentAway) {
  Peer server;
  int c = ClientOf(server, true);
  ASSERT_GE(c, 0);
  hostsim::RunResult r = diagram_->Begin();
  const auto& sink = diagram_->Sinks()[0];
  ASSERT_TRUE(CycleUntil(r, [&] { return server.Accept(); }));
  server.Send(Message(3, 4, 1, 16));
  ASSERT_TRUE(CycleUntil(r, [&] { return sink.packets == 1; }, 2000));
  // The server goes: its connection and its port.
  server.Close();
  CycleUntil(r, [] { return false; }, 4);
  std::vector<std::string> log = LogOf(c);
  EXPECT_TRUE(Logged(log, "Verbindung beendet"));
  EXPECT_TRUE(Logged(log, "(NO CONNECTION)"));
  // Back on the same port: the client finds it by itself.
  Peer restarted;
  ASSERT_TRUE(restarted.ListenAt("127.0.0.1", offset_));
  ASSERT_TRUE(CycleUntil(r, [&] { return restarted.Accept(); }));
  restarted.Send(Message(3, 4, 1, 16));
  ASSERT_TRUE(CycleUntil(r, [&] { return sink.packets == 2; }, 2000));
  diagram_->End(r);
  EXPECT_TRUE(r.violations.empty());
}

// A server with a fast client block and a slow client of the test's own
// that reads only when told.
class SlowClient : public NetBlocks {
 protected:
  void Build(int mode) {
    int src = diagram_->AddSource("src", hostsim::SourceSpec{1, 100000, 1000.0});
    server_ = Block(5005, "s");
    int c = Block(5006, "c");
    int out = Sink("out");
    Connect(src, 0, server_, 0);
    Connect(c, 0, out, 0);
    address_ = AddressOf(server_);
    Peer probe;
    offset_ = probe.Listen(address_);
    ASSERT_GE(offset_, 0);
    probe.Close();
    SetServer(server_, offset_, mode, true);
    SetClient(c, offset_, address_, false);
    r_ = diagram_->Begin();
    ASSERT_TRUE(slow_.Connect(address_, 1025 + offset_, 4096));
    // Both connections made and the fast client fed.
    ASSERT_TRUE(CycleUntil(r_, [&] { return Fast().packets >= 2; }, 2000));
  }
  const hostsim::SinkResult& Fast() { return diagram_->Sinks()[0]; }
  int server_ = -1;
  std::string address_;
  Peer slow_;
  hostsim::RunResult r_;
};

TEST_F(SlowClient, SkipModeFeedsTheFastClientAndSkipsForTheSlowOne) {
  Build(0);
  CycleUntil(r_, [] { return false; }, 150);
  long fast = Fast().packets;
  std::vector<BYTE> stream = slow_.ReadAvailable();
  for (int i = 0; i < 200; ++i) {
    diagram_->Cycle(r_);
    std::vector<BYTE> more = slow_.ReadAvailable();
    stream.insert(stream.end(), more.begin(), more.end());
  }
  diagram_->End(r_);
  EXPECT_EQ(Fast().packets, fast + 200);
  EXPECT_TRUE(nettest::Consecutive(Fast().xStarts, 100.0));
  bool ok = false;
  std::vector<double> slow = nettest::PacketStarts(stream, &ok);
  EXPECT_TRUE(ok);
  EXPECT_GT(slow.size(), 0u);
  EXPECT_LT(slow.size(), static_cast<size_t>(Fast().packets));
  EXPECT_FALSE(nettest::Consecutive(slow, 100.0));
  std::vector<std::string> log = LogOf(server_);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("Datenverlust") != std::string::npos; }),
            1);
  EXPECT_TRUE(r_.violations.empty());
}

TEST_F(SlowClient, BlockModeHoldsThePacketUntilEveryClientIsFree) {
  Build(1);
  CycleUntil(r_, [] { return false; }, 150);
  long held = Fast().packets;
  // The slow client's buffers are full long before 150 packets of 400 kB.
  EXPECT_LT(held, 100);
  std::vector<BYTE> stream;
  for (int i = 0; i < 5000 && Fast().packets < held + 200; ++i) {
    diagram_->Cycle(r_);
    std::vector<BYTE> more = slow_.ReadAvailable();
    stream.insert(stream.end(), more.begin(), more.end());
  }
  EXPECT_GE(Fast().packets, held + 200);
  for (int i = 0; i < 50; ++i) {
    diagram_->Cycle(r_);
    std::vector<BYTE> more = slow_.ReadAvailable();
    stream.insert(stream.end(), more.begin(), more.end());
  }
  diagram_->End(r_);
  bool ok = false;
  std::vector<double> slow = nettest::PacketStarts(stream, &ok);
  EXPECT_TRUE(ok);
  // Both got every packet, nothing skipped.
  EXPECT_TRUE(nettest::Consecutive(Fast().xStarts, 100.0));
  EXPECT_TRUE(nettest::Consecutive(slow, 100.0));
  EXPECT_GE(slow.size() + 2, static_cast<size_t>(Fast().packets));
  // What the system did not take at once went out later from the server's
  // own copy, the host's packet long given back.
  EXPECT_TRUE(nettest::RampsIntact(stream, 1000.0));
  EXPECT_FALSE(Logged(LogOf(server_), "Datenverlust"));
  EXPECT_TRUE(r_.violations.empty());
}

}  // namespace
