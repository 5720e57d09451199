// SPDX-License-Identifier: MIT
// The text's measures: positions and distances as their kinds, and a value made outside 16
// bits caught in a debug build wherever it is made, from a number or by a step or a
// difference that leaves the range.
#include "editor/text_units.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TextUnits, PositionsAndDistancesComeOutAsTheirKind) {
  const TextOffset entry(10);
  const TextOffset cursor = entry + Column(7);
  EXPECT_EQ(cursor.value(), 17u);
  EXPECT_EQ(cursor - entry, Column(7));
  EXPECT_EQ(TextRow(12) - TextRow(8), WindowRow(4));
  EXPECT_EQ(TextRow(8) + WindowRow(4), TextRow(12));
  EXPECT_EQ(RowAbove(TextRow(12), WindowRow(9)), TextRow(3));
  EXPECT_EQ(RowAbove(TextRow(3), WindowRow(9)), TextRow{});
  EXPECT_EQ(TextOffset(UINT16_MAX).narrow(), UINT16_MAX);
}

TEST(TextUnitsDeathTest, AValueOutside16BitsIsCaughtWhereItIsMade) {
  EXPECT_DEBUG_DEATH(TextOffset(65536), "in_range");
  EXPECT_DEBUG_DEATH(TextOffset(-1), "in_range");
  EXPECT_DEBUG_DEATH(
      {
        TextRow top;
        --top;
      },
      "in_range");
  EXPECT_DEBUG_DEATH(TextOffset(3) - Column(4), "in_range");  // a cursor moved before the text
  EXPECT_DEBUG_DEATH(TextRow(2) - TextRow(5), "in_range");    // a row above the window's top
  EXPECT_DEBUG_DEATH(Column(2) - Column(3), "in_range");
}

}  // namespace
