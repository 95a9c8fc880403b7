// The floor of the network blocks' benchmark: the same bytes copied over
// blocking loopback sockets, one sending thread per client, with nothing
// around them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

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
          for (size_t at = 0; at < out.size();) {
            ssize_t n = send(senders[c], out.data() + at, out.size() - at, 0);
            if (n <= 0) return;
            at += static_cast<size_t>(n);
          }
        }
      });
    }
    for (int c = 0; c < clients; ++c) {
      for (size_t left = (bytes + 16) * packets; left > 0;) {
        ssize_t n = recv(receivers[c], in.data(), std::min(left, in.size()), 0);
        if (n <= 0) break;
        left -= static_cast<size_t>(n);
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

BENCHMARK(BM_PlainSocketCopy)->Args({100000, 1})->Args({100000, 4})->Args({4 << 20, 1})->Args({4 << 20, 4})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
