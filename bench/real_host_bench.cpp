// SPDX-License-Identifier: MIT
// The real host's empty polls on a caller's socket: the thousand HostRemoteGetChar calls that
// the door's input stream counts for the rest of a sequence after a lone ESC, which the host
// answers at once, since the line has already waited for that rest.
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
  // A lone ESC from the caller, taken once the line has held it for its wait.
  void typeLoneEscape() {
    write(ends[0], "\x1b", 1);
    while (host->remoteGetChar() != 0x1B) {
    }
  }
  int ends[2] = {-1, -1};
  std::unique_ptr<RealHost> host;
};

void ThousandPollsAfterALoneEscape(benchmark::State& state) {
  SocketCaller caller;
  for (auto _ : state) {
    state.PauseTiming();
    caller.typeLoneEscape();
    state.ResumeTiming();
    for (int poll = 0; poll < 1000; ++poll) benchmark::DoNotOptimize(caller.host->remoteGetChar());
  }
}
BENCHMARK(ThousandPollsAfterALoneEscape)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
