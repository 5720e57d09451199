#include "screen/window_colors.hpp"

void InitWindowColors(WindowColors& colors) {
  colors.BoxColorFirst = 0x1F;          // white on blue
  colors.BoxColorSecond = 0x10;         // black on blue
  colors.TextColor = 0x30;              // black on cyan
  colors.QuoteColor = 0x31;             // blue on cyan
  colors.FrameColorTopLeft = 0x19;      // light blue on blue
  colors.FrameColorBottomRight = 0x10;  // black on blue
}
