// SPDX-License-Identifier: MIT
#include "screen/screen_effects.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"

namespace {

// Every row shows its own letter, so that a kept or a wrongly cleared row can be told.
void FillScreen() {
  for (int16_t row = 1; row <= 25; ++row) {
    HostGotoXY(1, row);
    // Row 25 gets only 79 letters, because filling its last cell could scroll the screen. Rows 1
    // to 25 show 'A' to 'Y'.
    HostPrintf("%s", std::string(row == 25 ? 79 : 80, static_cast<char>('A' + row - 1)).c_str());
  }
}

int RowOf(const std::string& gotoCall) {
  int column = 0;
  int row = 0;
  // A text of another form leaves the row at 0, which is no screen row and so fails the
  // comparison.
  std::sscanf(gotoCall.c_str(), "HostGotoXY(%d,%d)", &column, &row);
  return row;
}

TEST(ClearScreen, FormFeedBlanksTheScreenAndHomesTheCursor) {
  TestHost host;
  FillScreen();
  // A colour other than the default is set first, to show that the cleared cells get 0x07 and not
  // the current colour.
  HostSetColor(0x1E);
  ClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(host.textRow(row), std::string(80, ' ')) << row;
  EXPECT_EQ(host.screen().cell(40, 12).attribute, 0x07);
  EXPECT_EQ(host.screen().cursorColumn(), 1);
  EXPECT_EQ(host.screen().cursorRow(), 1);
}

TEST(WipeScreen, ClearsRowsInPairsFromTheEdgesAndKeepsRowTwentyFive) {
  TestHost host;
  FillScreen();
  host.clearCalls();
  const uint32_t start = host.now();

  WipeScreen();

  for (int row = 1; row <= 24; ++row) EXPECT_EQ(host.textRow(row), std::string(80, ' ')) << row;
  // Row 25 still holds its 79 letters, and the blank at the end is the cell FillScreen left out.
  EXPECT_EQ(host.textRow(25), std::string(79, 'Y') + " ");
  EXPECT_EQ(host.screen().cursorColumn(), 79);
  EXPECT_EQ(host.screen().cursorRow(), 25);
  // Twelve pauses of 30 and a last one of 500 make 860.
  EXPECT_EQ(host.now() - start, 860u);

  // the row of every clear, in order, and the pauses between the pairs
  std::vector<int> clearedRows;
  std::vector<std::string> pauses;
  const auto& calls = host.calls();
  for (size_t index = 0; index < calls.size(); ++index) {
    // A clear works from the cursor, so its row is read from the move logged just before it; the
    // index test keeps the first call from looking back.
    if (calls[index] == "HostClrEol()" && index > 0) clearedRows.push_back(RowOf(calls[index - 1]));
    if (calls[index].rfind("HostDelay(", 0) == 0) pauses.push_back(calls[index]);
  }
  // Each pair adds up to 25, and the two sides meet at rows 12 and 13.
  const std::vector<int> expectedRows = {1, 24, 2, 23, 3, 22, 4,  21, 5,  20, 6,  19,
                                         7, 18, 8, 17, 9, 16, 10, 15, 11, 14, 12, 13};
  EXPECT_EQ(clearedRows, expectedRows);
  std::vector<std::string> expectedPauses(12, "HostDelay(30)");
  expectedPauses.push_back("HostDelay(500)");
  EXPECT_EQ(pauses, expectedPauses);
}

TEST(WipeScreen, EachPairIsFollowedByItsPauseAndTheCornerMove) {
  TestHost host;
  WipeScreen();
  const std::vector<std::string> firstPair = {"HostGotoXY(1,1)", "HostClrEol()",  "HostGotoXY(1,24)",
                                              "HostClrEol()",    "HostDelay(30)", "HostGotoXY(79,25)"};
  // ASSERT stops the test here if there are fewer than six calls, since the range below would run
  // past the end of the log.
  ASSERT_GE(host.calls().size(), firstPair.size());
  EXPECT_EQ(std::vector<std::string>(host.calls().begin(), host.calls().begin() + 6), firstPair);
}

TEST(ParkCursor, BlockInBlackOnLightGreyWithTheCursorOnIt) {
  TestHost host;
  ParkCursor(79, 24);
  EXPECT_EQ(static_cast<uint8_t>(host.textRow(24)[78]), 0xDB);
  EXPECT_EQ(host.screen().cell(79, 24).attribute, 0x70);
  // Printing the block moves the cursor on to column 80, so it has to be set back to 79 to stand
  // on the block.
  EXPECT_EQ(host.screen().cursorColumn(), 79);
  EXPECT_EQ(host.screen().cursorRow(), 24);
  EXPECT_EQ(host.screen().attribute(), 0x70);
  EXPECT_EQ(host.textRow(24).substr(77, 3), " \xDB ");
}

struct CursorCase {
  int16_t column;
  int16_t row;
};

TEST(CursorPosition, ReportsOneBasedColumnAndRow) {
  const CursorCase cases[] = {{.column = 1, .row = 10},
                              {.column = 1, .row = 1},
                              {.column = 80, .row = 25},
                              {.column = 37, .row = 11},
                              {.column = 1, .row = 25}};
  for (const CursorCase& cursorCase : cases) {
    TestHost host;
    // The corners are among the cases, so an offset of one in either direction would show.
    HostGotoXY(cursorCase.column, cursorCase.row);
    EXPECT_EQ(CursorColumn(), cursorCase.column) << cursorCase.column << "," << cursorCase.row;
    EXPECT_EQ(CursorRow(), cursorCase.row) << cursorCase.column << "," << cursorCase.row;
  }
}

TEST(CursorPosition, FollowsLineBreaksOfPrintedText) {
  TestHost host;
  HostGotoXY(20, 9);
  // The line break alone takes the cursor to column 1 as well as down a row, without a carriage
  // return in the text.
  HostPrintf("%s\n", "city");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 10);
}

}  // namespace
