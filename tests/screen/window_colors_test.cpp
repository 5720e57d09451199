// SPDX-License-Identifier: MIT
#include "screen/window_colors.hpp"

#include <gtest/gtest.h>

namespace {

// Calls InitWindowColors twice and expects the same six colours each time, so the second result
// must not depend on the first call.
TEST(WindowColors, TheSchemeOnEveryCall) {
  for (int call = 0; call < 2; ++call) {
    const WindowColors colors = InitWindowColors();
    EXPECT_EQ(colors.boxColorFirst, 0x1F);
    EXPECT_EQ(colors.boxColorSecond, 0x10);
    EXPECT_EQ(colors.textColor, 0x30);
    EXPECT_EQ(colors.quoteColor, 0x31);
    EXPECT_EQ(colors.frameColorTopLeft, 0x19);
    EXPECT_EQ(colors.frameColorBottomRight, 0x10);
  }
}

}  // namespace
