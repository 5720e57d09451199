// SPDX-License-Identifier: MIT
// PrintMarkup on any text at any position: the cursor stays on the screen, and a text
// without line breaks or form feeds (the bytes the screen acts on) changes only its own row.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "host/testing/test_host.hpp"
#include "screen/markup_printer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const auto column = input.ConsumeIntegralInRange<int16_t>(-5, 90);
  const auto row = input.ConsumeIntegralInRange<int16_t>(1, 25);
  const std::string text = input.ConsumeRemainingBytesAsString();
  TestHost host;
  host.run([&] { PrintMarkup(column, row, text.c_str()); });
  const ScreenModel& screen = host.screen();
  if (screen.cursorColumn() < 1 || screen.cursorColumn() > 80 || screen.cursorRow() < 1 ||
      screen.cursorRow() > 25)
    FuzzFailure("cursor off the screen");
  const std::string shown(text.c_str());
  if (shown.find_first_of("\n\r\f") != std::string::npos) return 0;
  if (screen.cursorRow() != row) FuzzFailure("cursor left the row");
  const ScreenModel::Cell blank;
  for (int otherRow = 1; otherRow <= 25; ++otherRow) {
    if (otherRow == row) continue;
    for (int cellColumn = 1; cellColumn <= 80; ++cellColumn)
      if (!(screen.cell(cellColumn, otherRow) == blank)) FuzzFailure("a cell of another row changed");
  }
  return 0;
}
