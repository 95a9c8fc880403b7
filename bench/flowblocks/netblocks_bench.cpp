// Packets through a network server block to one or four client blocks
// over loopback, for packets of 100,000 bytes and of 4 MiB: both blocks in
// one host (one thread makes the source's packets, sends and receives), and
// the server in a second host, a command-line host of its own (sending
// while the clients receive, as the floor's threads do). The floor
// (netcopy_floor.cpp) copies the same bytes over plain blocking sockets in
// the same run. The host's sinks count what arrives and keep no values, so
// that the timing holds the blocks and the sockets, not the stand-in
// host's scan of the values. Five runs of each, interleaved at random; the
// fastest (`_min`) compares.
#include <benchutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <hostsim/diagram.h>
#include <hostsim/host.h>
#include <hostsim/testdirs.h>
#include <winplat/dialogscript.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::filesystem::path g_dir;

// The server's host: a command-line host running a source into a server
// block at the port offset, holding each packet until every client has
// it; ended by its process id.
class ServerHost {
 public:
  ServerHost(LONG bytes, int offset) {
    const std::string diagram = (g_dir / "server.diagram").string();
    const std::string dialog = (g_dir / "server.dialog").string();
    std::ofstream(diagram) << "cycles 1000000000\nsource src channels=1 values=" << (bytes - 84) / 4
                           << " wave=const\nblock srv 5005\nedit srv\nconnect src srv\n";
    std::ofstream(dialog) << "dialog 10103\nset 1000 " << offset << "\ncheck 1003 1\nok\n";
    const std::string bin = hostsim::testdirs::ProgramDir();
    std::vector<std::string> args = {bin + "/hostsim", "diagram", bin + "/flowblocks.so", diagram,
                                     "--dialog-script", dialog, "--time-limit", "600", "--socket-wait", "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ServerHost() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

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

// The block's address as its dialog shows it.
std::string AddressOf(hostsim::Diagram& d, int block) {
  std::string address;
  winplat::PushDialogScript([&](winplat::DialogSession& s) {
    address = s.text(1001);
    s.cancel();
  });
  d.EditBlock(block);
  return address;
}

template <bool kTwoHosts>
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
  std::unique_ptr<ServerHost> host;
  std::string address;
  int offset = -1;
  if (kTwoHosts) {
    address = AddressOf(*d, d->AddBlock(5006, "probe"));
    offset = FreeOffset(address);
    host = std::make_unique<ServerHost>(bytes, offset);
    if (!host->Started()) {
      state.SkipWithError("the server's host did not start");
      return;
    }
    d = std::make_unique<hostsim::Diagram>(*plugin, settings);
  } else {
    int src = d->AddSource("src", hostsim::SourceSpec{1, (bytes - 84) / 4, 1000.0, hostsim::Wave::Constant});
    int srv = d->AddBlock(5005, "srv");
    d->Connect(src, 0, srv, 0, &error);
    address = AddressOf(*d, srv);
    offset = FreeOffset(address);
    winplat::PushDialogScript([&](winplat::DialogSession& s) {
      s.setText(1000, std::to_string(offset));
      s.setChecked(1003, true);
      s.ok();
    });
    d->EditBlock(srv);
  }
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
  for (int i = 0; i < 10000000 && least() < 1; ++i) d->Cycle(r);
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

BENCHMARK(BM_NetBlocks<false>)->Name("BM_NetBlocks")
    ->Args({100000, 1})->Args({100000, 4})->Args({4 << 20, 1})->Args({4 << 20, 4})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(benchutil::Repeated);
BENCHMARK(BM_NetBlocks<true>)->Name("BM_NetBlocksTwoHosts")
    ->Args({100000, 1})->Args({100000, 4})->Args({4 << 20, 1})->Args({4 << 20, 4})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(benchutil::Repeated);

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const std::filesystem::path& dir) {
    g_dir = dir;
    return true;
  });
}
