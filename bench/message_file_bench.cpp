// SPDX-License-Identifier: MIT
// The message file on a real disk (or where $VELDRIN_BENCH_DIRECTORY says): a whole-file write renamed into
// place (flushed to disk first), the same to many lines, a reader's open and removal, and a delivery
// to a caller's mailbox and its reading there.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <string>

#include "message/mailbox.hpp"
#include "message/message_store.hpp"

namespace {

// A system directory with its VELDRIN folder under the temporary directory, or under
// $VELDRIN_BENCH_DIRECTORY (a network mount, say).
class BenchSystem {
 public:
  BenchSystem() {
    const char* where = std::getenv("VELDRIN_BENCH_DIRECTORY");
    const std::filesystem::path base =
        where != nullptr ? std::filesystem::path(where) : std::filesystem::temp_directory_path();
    std::string pattern = (base / "veldrin-bench-XXXXXX").string();
    root = std::string(mkdtemp(pattern.data())) + "/";
    std::filesystem::create_directory(root + "VELDRIN");
  }
  ~BenchSystem() { std::filesystem::remove_all(root); }
  std::string root;
};

std::string Body(size_t length) {
  std::string body;
  for (size_t i = 0; i < length; ++i) body += (i % 61 == 60) ? '\n' : static_cast<char>('a' + i % 26);
  return body;
}

void WriteOneLine(benchmark::State& state) {
  BenchSystem system;
  const std::string bytes =
      MessageFileBytes("Anna Berg", 1, "Subject", Body(static_cast<size_t>(state.range(0))).c_str());
  const std::string path = *MessageFilePath(system.root, 3);
  for (auto _ : state) {
    if (WriteMessageFile(path, bytes) != 0) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(WriteOneLine)->Arg(100)->Arg(4000)->Arg(60000)->Unit(benchmark::kMillisecond);

void WriteAllLines(benchmark::State& state) {
  BenchSystem system;
  const std::string bytes = MessageFileBytes("Anna Berg", 1, "Subject (MESSAGE TO ALL)", Body(500).c_str());
  for (auto _ : state) {
    if (WriteMessageToAllLines(system.root, static_cast<int16_t>(state.range(0)), bytes) != 0) {
      state.SkipWithError("write failed");
    }
  }
}
BENCHMARK(WriteAllLines)->Arg(8)->Arg(64)->Arg(250)->Unit(benchmark::kMillisecond);

void OpenAndRemove(benchmark::State& state) {
  BenchSystem system;
  const std::string bytes = MessageFileBytes("Anna Berg", 1, "Subject", Body(4000).c_str());
  const std::string path = *MessageFilePath(system.root, 3);
  for (auto _ : state) {
    state.PauseTiming();
    WriteMessageFile(path, bytes);
    state.ResumeTiming();
    WaitingMessage message;
    message.open(path);
    benchmark::DoNotOptimize(message.removeIfShown());
  }
}
BENCHMARK(OpenAndRemove)->Unit(benchmark::kMicrosecond);

// One message delivered by name, then claimed, read and removed by its caller.
void MailboxDeliverAndRead(benchmark::State& state) {
  BenchSystem system;
  const std::string bytes = MessageFileBytes("Anna Berg", 1, "Subject", Body(4000).c_str());
  for (auto _ : state) {
    if (DeliverToMailbox(system.root, "Carl Dorn", bytes) != Delivery::Delivered)
      state.SkipWithError("failed");
    ClaimedMessage message;
    if (!message.claimOldest(system.root, "Carl Dorn")) state.SkipWithError("nothing to read");
    message.remove();
  }
}
BENCHMARK(MailboxDeliverAndRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
