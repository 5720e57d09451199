// The real host's empty polls on a caller's socket: a thousand empty HostRemoteGetChar calls
// after a byte arrived (the brief waits that let a lone ESC through and keep a slow escape
// sequence together), and the empty polls once the line has been quiet for long, whose waits
// double up to the longest (1 s): the first ten of them.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/core/real_host.hpp"

namespace {

// A real host whose caller is the other end of a socket pair.
struct SocketCaller {
  SocketCaller() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    RealHost::Connections connections;
    connections.remote = RemoteLine::Settings{ends[1], ends[1], false, KeyDialect::AnsiBbs};
    host = std::make_unique<RealHost>(connections);
    host->data().remoteIndicator = 1;
  }
  ~SocketCaller() {
    host.reset();
    close(ends[0]);
    close(ends[1]);
  }
  // A byte from the caller starts the count of empty polls again.
  void typeOneKey() {
    write(ends[0], "k", 1);
    while (host->remoteGetChar() < 0) {
    }
  }
  int ends[2] = {-1, -1};
  std::unique_ptr<RealHost> host;
};

void ThousandEmptyPollsAfterAKey(benchmark::State& state) {
  SocketCaller caller;
  for (auto _ : state) {
    state.PauseTiming();
    caller.typeOneKey();
    state.ResumeTiming();
    for (int poll = 0; poll < 1000; ++poll) benchmark::DoNotOptimize(caller.host->remoteGetChar());
  }
}
BENCHMARK(ThousandEmptyPollsAfterAKey)->Unit(benchmark::kMillisecond)->Iterations(20);

void EmptyPollOfAQuietLine(benchmark::State& state) {
  SocketCaller caller;
  caller.typeOneKey();
  for (int poll = 0; poll < 3000; ++poll) caller.host->remoteGetChar();
  for (auto _ : state) benchmark::DoNotOptimize(caller.host->remoteGetChar());
}
BENCHMARK(EmptyPollOfAQuietLine)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
