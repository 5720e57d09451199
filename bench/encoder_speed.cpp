// SPDX-License-Identifier: MIT
// How long the host's per-poll work takes: a flush with nothing changed (done at every poll),
// a flush after one typed character, a full repaint, and the input filters per byte.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "host/line/key_dialect.hpp"
#include "host/line/telnet_filter.hpp"
#include "host/terminal/terminal_encoder.hpp"

namespace {

// Times the encoder's flush over a filled screen and two input filters over a fixed string.
// Models, encoders and filters are built before the timed loops, so their setup is not measured.
// Results go to DoNotOptimize, which keeps the compiler from dropping the calls, and the filter
// benchmarks also report their throughput in bytes.
void FillScreen(ScreenModel& model) {
  for (int row = 1; row <= ScreenModel::Rows; ++row) {
    model.gotoXY(1, row);
    // Neighbouring rows differ in attribute, 0x11 in row 1 and 0x12 in row 2, so a full drawing
    // meets colour changes.
    model.setAttribute(static_cast<uint8_t>(0x10 + row % 7));
    for (int column = 1; column < ScreenModel::Columns; ++column)
      model.putByte(static_cast<uint8_t>('a' + (row + column) % 26));
  }
}

void FlushUnchanged(benchmark::State& state) {
  ScreenModel model;
  FillScreen(model);
  TerminalEncoder encoder;
  // Brings the encoder level with the model first, so that the first full drawing stays out of the
  // timing.
  encoder.flush(model);
  for (auto _ : state) benchmark::DoNotOptimize(encoder.flush(model));
}
BENCHMARK(FlushUnchanged);

void FlushOneTypedCharacter(benchmark::State& state) {
  ScreenModel model;
  FillScreen(model);
  TerminalEncoder encoder;
  encoder.flush(model);
  int column = 1;
  for (auto _ : state) {
    model.gotoXY(column, 12);
    model.putByte(static_cast<uint8_t>('A' + column % 26));
    column = column % 79 + 1;
    benchmark::DoNotOptimize(encoder.flush(model));
  }
}
BENCHMARK(FlushOneTypedCharacter);

void FlushFullRepaint(benchmark::State& state) {
  ScreenModel model;
  FillScreen(model);
  TerminalEncoder encoder;
  for (auto _ : state) {
    // Without this each flush after the first would find nothing changed, as in FlushUnchanged;
    // its own cost is timed too.
    encoder.forget();
    benchmark::DoNotOptimize(encoder.flush(model));
  }
}
BENCHMARK(FlushFullRepaint);

void RewriteXtermKeys(benchmark::State& state) {
  KeyDialectRewriter rewriter(KeyDialect::Xterm);
  const std::string keys = "typing some text\x7f\x1b[3~\x1bOA\x1b[1~\x1b[4~";
  HostTime now{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(rewriter.rewrite(keys, now));
    // Gives each call a later time than the one before, as on a live line.
    now += std::chrono::milliseconds(1);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}
BENCHMARK(RewriteXtermKeys);

void FilterTelnetInput(benchmark::State& state) {
  TelnetFilter filter;
  // The NUL is added as a separate string because one inside the literal would end the text there.
  const std::string input = "typing some text\r\n\xff\xff\xff\xfb\x1f\r" + std::string(1, '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(filter.receive(input));
    // Taken inside the timed loop, so its cost counts together with that of receive().
    filter.takeAnswer();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(FilterTelnetInput);

}  // namespace

BENCHMARK_MAIN();
