// Packets through a network server block to one or four client blocks in
// one host, over loopback, for packets of 100,000 bytes and of 4 MiB; the
// floor (netcopy_floor.cpp) copies the same bytes over plain blocking
// sockets in the same run. The host's sinks count what arrives and keep
// no values, so that the timing holds the blocks and the sockets, not the
// stand-in host's scan of the values. Five runs of each, interleaved at
// random; the fastest (`_min`) compares.
#include <benchutil.h>

#include <hostsim/diagram.h>
#include <hostsim/host.h>
#include <winplat/dialogscript.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A port offset (from 1025) that is free on the address, or -1.
int FreeOffset(const std::string& address) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  int found = -1;
  for (int offset = static_cast<int>(GetTickCount() % 1025), i = 0; i < 1025 && found < 0; ++i) {
    offset = (offset + 7) % 1025;
    SOCKET s = winplat_socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(1025 + offset));
    a.sin_addr.s_addr = inet_addr(address.c_str());
    if (winplat_bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) found = offset;
    closesocket(s);
  }
  WSACleanup();
  return found;
}

void BM_NetBlocks(benchmark::State& state) {
  const LONG bytes = static_cast<LONG>(state.range(0));
  const int clients = static_cast<int>(state.range(1));
  const long packets = bytes > 1000000 ? 4 : 40;
  hostsim::Reset();
  std::string error;
  auto plugin = hostsim::BlockPlugin::Load("flowblocks.DLL", &error);
  if (!plugin) {
    state.SkipWithError(error.c_str());
    return;
  }
  hostsim::HostSettings settings;
  settings.checkLocks = false;
  settings.sinkKeepsValues = false;
  auto d = std::make_unique<hostsim::Diagram>(*plugin, settings);
  int src = d->AddSource("src", hostsim::SourceSpec{1, (bytes - 84) / 4, 1000.0, hostsim::Wave::Constant});
  int srv = d->AddBlock(5005, "srv");
  d->Connect(src, 0, srv, 0, &error);
  std::string address;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    address = s.text(1001);
    s.cancel();
  });
  d->EditBlock(srv);
  const int offset = FreeOffset(address);
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    s.setText(1000, std::to_string(offset));
    s.setChecked(1003, true);
    s.ok();
  });
  d->EditBlock(srv);
  for (int c = 0; c < clients; ++c) {
    int cli = d->AddBlock(5006, "cli" + std::to_string(c));
    int out = d->AddSink("out" + std::to_string(c));
    d->Connect(cli, 0, out, 0, &error);
    winplat::PushDialogScript([&](winplat::DialogSession& s) {
      s.setText(1000, std::to_string(offset));
      s.setText(1001, address);
      s.ok();
    });
    d->EditBlock(cli);
  }
  hostsim::RunResult r = d->Begin();
  auto least = [&] {
    long n = -1;
    for (const auto& s : d->Sinks()) n = n < 0 || s.packets < n ? s.packets : n;
    return n;
  };
  for (int i = 0; i < 100000 && least() < 1; ++i) d->Cycle(r);
  if (least() < 1) {
    state.SkipWithError("the clients got no connection");
    d->End(r);
    return;
  }
  for (auto _ : state) {
    long goal = least() + packets;
    for (long i = 0; i < 10000000 && least() < goal; ++i) d->Cycle(r);
  }
  d->End(r);
  state.SetItemsProcessed(state.iterations() * packets * clients);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * packets * clients * bytes);
}

}  // namespace

BENCHMARK(BM_NetBlocks)->Args({100000, 1})->Args({100000, 4})->Args({4 << 20, 1})->Args({4 << 20, 4})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(benchutil::Repeated);

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const std::filesystem::path&) { return true; });
}
