// SPDX-License-Identifier: MIT
#include "host/terminal/screen_size.hpp"

#include <gtest/gtest.h>

namespace {

// Checks by table that under 80 columns or under 23 rows is too small, each dimension judged on
// its own and 0 passing as unknown, and that the refusal names the actual size.
struct SizeCase {
  int columns;
  int rows;
  bool tooSmall;
};

TEST(ScreenSize, EightyByTwentyThreeIsTheSmallestAndAnUnknownSizePasses) {
  const SizeCase cases[] = {
      {80, 23, false}, {80, 25, false}, {132, 60, false}, {79, 25, true}, {80, 22, true},
      {40, 20, true},  {0, 0, false},   {0, 24, false},   {0, 20, true},  {70, 0, true},
  };
  for (const SizeCase& size : cases)
    EXPECT_EQ(ScreenTooSmall(size.columns, size.rows), size.tooSmall) << size.columns << " x " << size.rows;
  EXPECT_EQ(ScreenTooSmallLine(40, 20), "Veldrin needs a terminal of at least 80 x 23; this one is 40 x 20.");
}

}  // namespace
