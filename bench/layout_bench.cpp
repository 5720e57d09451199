// SPDX-License-Identifier: MIT
// Cost of one layout and row rendering of a message window with the cursor in the middle
// of the text: it must not grow with the length of the text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "editor/row_layout.hpp"
#include "editor/window_text.hpp"
#include "editor/window_view.hpp"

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

// The parts of the message window that a drawing lays out and renders with: its text, rows
// and view, 61 columns by 9 rows.
void LayoutAndRenderRows(benchmark::State& state) {
  std::string characters = MessageText(static_cast<size_t>(state.range(0)));
  WindowText text;
  RowLayout rows;
  TerminalOutput output;
  WindowView view(output);
  if (!text.create(characters.c_str()) || !text.setCursor(TextOffset(characters.size() / 2)) ||
      !rows.createIndex(text.bufferSize() / 10u) || !view.place(10, 9, 70, 17)) {
    state.SkipWithError("no window");
    return;
  }
  rows.setSize(view.width(), view.height());
  rows.setScrollValuesFromHeight();
  rows.layout(text);  // the first layout scans from the top; later ones from near the cursor
  for (auto _ : state) {
    rows.layout(text);
    view.render(rows, text);
    benchmark::DoNotOptimize(view.rowImage(WindowRow{})[0]);
  }
  state.SetLabel("lastRow " + std::to_string(rows.lastRow().value()));
}

}  // namespace

BENCHMARK(LayoutAndRenderRows)->Arg(1024)->Arg(16 * 1024)->Arg(64000);
