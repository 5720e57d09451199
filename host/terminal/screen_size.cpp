// SPDX-License-Identifier: MIT
#include "host/terminal/screen_size.hpp"

// Each side is judged alone, so 0 x 20 still fails on its rows, while 80 x 23 passes because both
// limits are inclusive.
bool ScreenTooSmall(int columns, int rows) {
  return (columns > 0 && columns < NeededColumns) || (rows > 0 && rows < NeededRows);
}

std::string ScreenTooSmallLine(int columns, int rows) {
  return "Veldrin needs a terminal of at least " + std::to_string(NeededColumns) + " x " +
         std::to_string(NeededRows) + "; this one is " + std::to_string(columns) + " x " +
         std::to_string(rows) + ".";
}
