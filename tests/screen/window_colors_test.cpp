#include "screen/window_colors.hpp"

#include <gtest/gtest.h>

namespace {

TEST(WindowColors, SetsTheSchemeWhateverItHeldBefore) {
  WindowColors colors;
  colors.BoxColorFirst = 0x42;
  colors.TextColor = 0x99;
  for (int call = 0; call < 2; ++call) {
    InitWindowColors(colors);
    EXPECT_EQ(colors.BoxColorFirst, 0x1F);
    EXPECT_EQ(colors.BoxColorSecond, 0x10);
    EXPECT_EQ(colors.TextColor, 0x30);
    EXPECT_EQ(colors.QuoteColor, 0x31);
    EXPECT_EQ(colors.FrameColorTopLeft, 0x19);
    EXPECT_EQ(colors.FrameColorBottomRight, 0x10);
  }
}

}  // namespace
