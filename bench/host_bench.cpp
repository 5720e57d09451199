// SPDX-License-Identifier: MIT
// Costs of the host's core: drawing into the screen model, decoding keys, and the test
// host's virtual clock (door tests poll hundreds of thousands of times).
#include <benchmark/benchmark.h>

#include <string>

#include "host/terminal/screen_model.hpp"
#include "host/testing/test_host.hpp"
#include "term/key_decoder.hpp"

namespace {

// A full screen of text rows, written and scrolled line by line.
void ScreenModelWritesRows(benchmark::State& state) {
  ScreenModel model;
  const std::string row = std::string(79, 'x') + "\r\n";
  for (auto _ : state) {
    for (int line = 0; line < 25; ++line) model.write(row.data(), static_cast<int>(row.size()));
    benchmark::DoNotOptimize(model.changeCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 25 * static_cast<int64_t>(row.size()));
}
BENCHMARK(ScreenModelWritesRows);

// Typing mixed with cursor keys in several terminals' forms.
void KeyDecoderDecodesTyping(benchmark::State& state) {
  const std::string bytes = "Hello world\x1b[A\x1bOB\x1b[3~\x1b[11~\r\n\x7f";
  KeyDecoder decoder;
  KeyDecoder::Time now{};
  for (auto _ : state) {
    for (const char byte : bytes) decoder.feed(static_cast<uint8_t>(byte), now += KeyDecoder::Time(10));
    while (decoder.keyReady()) benchmark::DoNotOptimize(decoder.takeKey());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(KeyDecoderDecodesTyping);

// One second of virtual time of an idle door's polling (10 000 empty polls).
void TestHostIdleSecond(benchmark::State& state) {
  for (auto _ : state) {
    TestHost host;
    host.addRemoteBytes("x", 1000);
    host.run([] {
      while (HostRemoteGetChar() < 0) {
      }
    });
    benchmark::DoNotOptimize(host.now());
  }
}
BENCHMARK(TestHostIdleSecond);

}  // namespace
