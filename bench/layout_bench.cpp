// SPDX-License-Identifier: MIT
// Cost of one layout and row rendering of a message window with the cursor in the middle
// of the text: it must not grow with the length of the text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "editor/edit_window.hpp"
#include "host/testing/test_host.hpp"

namespace {

// Words of 1 to 12 letters, a line break every few dozen words, as a typed message has.
std::string MessageText(size_t length) {
  std::mt19937 random(7);
  std::string text;
  while (text.size() < length) {
    text += std::string(1 + random() % 12, static_cast<char>('a' + random() % 26));
    text += random() % 40 == 0 ? '\n' : ' ';
  }
  text.resize(length);
  return text;
}

void LayoutAndRenderRows(benchmark::State& state) {
  TestHost host;
  std::string text = MessageText(static_cast<size_t>(state.range(0)));
  EditWindow window(10, 9, 70, 17, text.c_str());
  window.setCursor(TextOffset(text.size() / 2));
  window.renderRows();  // the first layout scans from the top; later ones from near the cursor
  for (auto _ : state) {
    window.renderRows();
    benchmark::DoNotOptimize(window.view().rowImage(WindowRow{})[0]);
  }
  state.SetLabel("lastRow " + std::to_string(window.rows().lastRow().value()));
}

}  // namespace

BENCHMARK(LayoutAndRenderRows)->Arg(1024)->Arg(16 * 1024)->Arg(64000);
