// SPDX-License-Identifier: MIT
// The cost of one typed key in a message window (the key's operation and its refresh), for
// a short and a nearly full text, typing at the start, in the middle and at the end.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/message_window.hpp"
#include "host/testing/test_host.hpp"

namespace {

// Words of three to eight letters, a line break after every tenth word.
std::string MessageText(size_t length) {
  std::string text;
  size_t word = 0;
  while (text.size() < length) {
    text.append(3 + word % 6, static_cast<char>('a' + word % 26));
    text += ++word % 10 == 0 ? '\n' : ' ';
  }
  text.resize(length);
  return text;
}

enum Where { Start, Middle, End };

void TypeOneKey(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  const std::string text = MessageText(length);
  TestHost host;
  MessageWindow window(10, 9, 70, 17, text.c_str());
  const Where where = static_cast<Where>(state.range(1));
  window.setCursor(TextOffset(where == Start ? 0 : where == Middle ? length / 2 : length));
  window.redraw();
  for (auto _ : state) {
    window.handleKey('x');
    state.PauseTiming();
    window.handleKey(Key::Backspace);  // back to the same text, drawn as it was
    host.clearCalls();
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(window.text().length().value()) + " characters");
}

BENCHMARK(TypeOneKey)
    ->ArgsProduct({{1024, 65000}, {Start, Middle, End}})
    ->ArgNames({"length", "where"})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
