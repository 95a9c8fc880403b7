// The floors of the network blocks' benchmark: the same bytes copied over
// blocking loopback sockets, one sending thread per client, with nothing
// around them; and the same with the host's packet calls of the diagram:
// each packet sent from a new host packet that was filled as the host's
// source fills it, and received into a new host packet, both given back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <windows.h>

#include <benchmark/benchmark.h>
#include <benchutil.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// A host packet of `bytes`, zeroed as the host's packets are, locked.
char* NewHostPacket(size_t bytes, HGLOBAL* handle) {
  *handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  return *handle != nullptr ? static_cast<char*>(GlobalLock(*handle)) : nullptr;
}

void FreeHostPacket(HGLOBAL handle) {
  GlobalUnlock(handle);
  GlobalFree(handle);
}

template <bool kPackets>
void BM_PlainSocketCopy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const int clients = static_cast<int>(state.range(1));
  const int packets = bytes > 1000000 ? 4 : 40;
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  listen(listener, 8);
  std::vector<int> senders, receivers;
  for (int c = 0; c < clients; ++c) {
    int r = socket(AF_INET, SOCK_STREAM, 0);
    connect(r, reinterpret_cast<sockaddr*>(&a), sizeof a);
    receivers.push_back(r);
    senders.push_back(accept(listener, nullptr, nullptr));
  }
  std::vector<char> out(bytes + 16, 1), in(65536);
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
      threads.emplace_back([&, c] {
        for (int p = 0; p < packets; ++p) {
          HGLOBAL handle = nullptr;
          char* from = out.data();
          if constexpr (kPackets) {
            from = NewHostPacket(out.size(), &handle);
            if (from == nullptr) return;
            std::fill_n(reinterpret_cast<float*>(from), out.size() / sizeof(float), 1.0f);
          }
          for (size_t at = 0; at < out.size();) {
            ssize_t n = send(senders[c], from + at, out.size() - at, 0);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
          }
          if constexpr (kPackets) FreeHostPacket(handle);
        }
      });
    }
    for (int c = 0; c < clients; ++c) {
      for (int p = 0; p < packets; ++p) {
        HGLOBAL handle = nullptr;
        char* to = nullptr;
        if constexpr (kPackets) to = NewHostPacket(bytes + 16, &handle);
        for (size_t at = 0; at < bytes + 16;) {
          ssize_t n = to != nullptr ? recv(receivers[c], to + at, bytes + 16 - at, 0)
                                    : recv(receivers[c], in.data(), std::min(bytes + 16 - at, in.size()), 0);
          if (n <= 0) break;
          at += static_cast<size_t>(n);
        }
        if constexpr (kPackets) FreeHostPacket(handle);
      }
    }
    for (auto& t : threads) t.join();
  }
  for (int s : senders) close(s);
  for (int r : receivers) close(r);
  close(listener);
  state.SetItemsProcessed(state.iterations() * packets * clients);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * packets * clients * static_cast<int64_t>(bytes));
}

}  // namespace

BENCHMARK(BM_PlainSocketCopy<false>)->Name("BM_PlainSocketCopy")
    ->Args({100000, 1})->Args({100000, 4})->Args({4 << 20, 1})->Args({4 << 20, 4})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainSocketCopy<true>)->Name("BM_PlainSocketCopyWithPackets")
    ->Args({100000, 1})->Args({100000, 4})->Args({4 << 20, 1})->Args({4 << 20, 4})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(benchutil::Repeated);
