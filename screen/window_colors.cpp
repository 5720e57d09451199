// SPDX-License-Identifier: MIT
#include "screen/window_colors.hpp"

WindowColors InitWindowColors() {
  WindowColors colors;
  colors.boxColorFirst = 0x1F;          // white on blue
  colors.boxColorSecond = 0x10;         // black on blue
  colors.textColor = 0x30;              // black on cyan
  colors.quoteColor = 0x31;             // blue on cyan
  colors.frameColorTopLeft = 0x19;      // light blue on blue
  colors.frameColorBottomRight = 0x10;  // black on blue
  return colors;
}
