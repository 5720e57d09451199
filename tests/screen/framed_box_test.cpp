// SPDX-License-Identifier: MIT
#include "screen/framed_box.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/testing/test_host.hpp"
#include "tests/screen/screen_picture.hpp"

namespace {

using screen_picture::Attributes;
using screen_picture::Picture;
using screen_picture::Text;

// Draws framed boxes and the screen header on a simulated host, then compares text rows, colour
// attributes and the recorded host calls. Box coordinates name the inside area: the frame lies one
// cell outside it, and the margin adds one more column on the left and right but no row above or
// below. Text and Attributes turn screen rows into pictures that are compared with raw strings,
// while call counts, matched by the start of each recorded call, pin down the cost of drawing.
long CountCalls(const TestHost& host, const std::string& prefix) {
  return std::count_if(host.calls().begin(), host.calls().end(),
                       [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

TEST(FramedBox, ConstructionSetsFieldsAndDrawsNothing) {
  TestHost host;
  const FramedBox box(9, 9, 71, 17);
  EXPECT_EQ(box.left, 9);
  EXPECT_EQ(box.top, 9);
  // Width and height are plain differences, 71 - 9 and 17 - 9, so each is one less than the 63
  // columns and 9 rows inside.
  EXPECT_EQ(box.width, 62);
  EXPECT_EQ(box.height, 8);
  EXPECT_EQ(box.style, 1);
  EXPECT_EQ(box.firstColor, 0x7F);
  EXPECT_EQ(box.secondColor, 0x78);
  EXPECT_EQ(box.margin, 1);
  EXPECT_TRUE(host.calls().empty());
}

// The status box of the message screens: it reaches both screen edges with its margin.
TEST(FramedBox, OneRowBoxWithMarginSpansTheWholeWidth) {
  TestHost host;
  // Inside columns 3 to 78 put the frame in columns 2 and 79 and the margin in 1 and 80, the full
  // width of the screen.
  FramedBox box(3, 21, 78, 21);
  box.setFirstColor(0x1F);
  box.setSecondColor(0x10);
  box.draw();

  EXPECT_EQ(Text(host, 20, 22), Picture(R"(
 ┌────────────────────────────────────────────────────────────────────────────┐
 │                                                                            │
 └────────────────────────────────────────────────────────────────────────────┘
)"));
  // The first colour covers the top, the left and the inside. The second covers the right frame
  // and margin, and the bottom row except its two leftmost cells. Rows 19 and 23 are included to
  // show that nothing is drawn above or below.
  EXPECT_EQ(Attributes(host, {{0x1F, 'F'}, {0x10, 's'}, {0x07, ' '}}, 19, 23), Picture(R"(

FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFss
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFss
FFssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss

)"));
  // The second colour is still current after drawing, so a caller that prints next has to set its
  // own colour first.
  EXPECT_EQ(host.screen().attribute(), 0x10);
}

TEST(FramedBox, RaisedLookInTwoColors) {
  TestHost host;
  FramedBox box(9, 9, 71, 17);
  box.setFirstColor(0x3F);
  box.setSecondColor(0x30);
  box.draw();

  EXPECT_EQ(Attributes(host, {{0x3F, 'W'}, {0x30, 'k'}, {0x07, ' '}}, 7, 19), Picture(R"(

      WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
      WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
      WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
      WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
      WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
      WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
      WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
      WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
      WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
      WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
      WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk

)"));
  EXPECT_EQ(Text(host, 8, 8), Picture(R"(
       ┌───────────────────────────────────────────────────────────────┐
)"));
  EXPECT_EQ(Text(host, 18, 18), Picture(R"(
       └───────────────────────────────────────────────────────────────┘
)"));
  // Columns 7 to 73: margin, frame, 63 blank inside cells, frame, margin.
  EXPECT_EQ(host.textRow(12).substr(6, 67), " \xB3" + std::string(63, ' ') + "\xB3 ");
}

// n inside rows cost 2n + 4 cursor moves and as many colour changes.
TEST(FramedBox, CostOfDrawingFollowsTheRowCount) {
  // These bottoms give 1, 3 and 8 inside rows, and so 6, 10 and 20 calls of each kind.
  for (int16_t bottom : {5, 7, 12}) {
    TestHost host;
    FramedBox(10, 5, 20, bottom).draw();
    const long rows = bottom - 5 + 1;
    EXPECT_EQ(CountCalls(host, "HostGotoXY("), 2 * rows + 4) << bottom;
    EXPECT_EQ(CountCalls(host, "HostSetColor("), 2 * rows + 4) << bottom;
  }
}

TEST(FramedBox, WithoutMarginNothingIsDrawnOutsideTheFrame) {
  TestHost host;
  HostGotoXY(1, 4);
  // The row is filled first so that cells the box leaves alone can be told from cells it blanks.
  HostPrintf("%s", "abcdefghij");
  FramedBox box(3, 4, 7, 4);
  box.margin = 0;
  box.draw();
  EXPECT_EQ(host.textRow(3).substr(0, 10), " \xDA\xC4\xC4\xC4\xC4\xC4\xBF  ");
  // The frame stands in columns 2 and 8. With a margin, columns 1 and 9 would be blanked too; here
  // 'a' and 'i' survive with their old attribute.
  EXPECT_EQ(host.textRow(4).substr(0, 10), "a\xB3     \xB3ij");
  EXPECT_EQ(host.textRow(5).substr(0, 10), " \xC0\xC4\xC4\xC4\xC4\xC4\xD9  ");
  EXPECT_EQ(host.screen().cell(1, 4).attribute, 0x07);
  EXPECT_EQ(host.screen().cell(9, 4).attribute, 0x07);
}

struct StyleCase {
  int16_t style;
  std::string top, middle, bottom;  // CP437 rows of a box with a one-cell inside
};

TEST(FramedBox, FrameCharactersByStyle) {
  // Styles 0 and 1 have their own corner and edge characters, while styles 2 to 5 repeat a single
  // byte around the whole frame.
  const StyleCase cases[] = {
      {0, "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"}, {1, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {2, "\xB0\xB0\xB0", "\xB0 \xB0", "\xB0\xB0\xB0"}, {3, "\xB1\xB1\xB1", "\xB1 \xB1", "\xB1\xB1\xB1"},
      {4, "\xB2\xB2\xB2", "\xB2 \xB2", "\xB2\xB2\xB2"}, {5, "\xDB\xDB\xDB", "\xDB \xDB", "\xDB\xDB\xDB"},
  };
  for (const StyleCase& styleCase : cases) {
    TestHost host;
    // Equal corners still leave one inside cell, at column 10, so the box with its margin takes
    // columns 8 to 12, the five characters compared below.
    FramedBox box(10, 10, 10, 10);
    box.style = styleCase.style;
    box.draw();
    EXPECT_EQ(host.textRow(9).substr(7, 5), " " + styleCase.top + " ") << styleCase.style;
    EXPECT_EQ(host.textRow(10).substr(7, 5), " " + styleCase.middle + " ") << styleCase.style;
    EXPECT_EQ(host.textRow(11).substr(7, 5), " " + styleCase.bottom + " ") << styleCase.style;
  }
}

TEST(ScreenHeader, BannerAndHeaderBox) {
  TestHost host;
  DrawScreenHeader();

  const std::string banner = host.textRow(1);
  EXPECT_NE(banner.find("Veldrin"), std::string::npos);
  EXPECT_NE(banner.find("V1.00"), std::string::npos);
  EXPECT_NE(banner.find("(C)"), std::string::npos);
  // Blank cells count too: all 80 columns must carry the banner colour, not only those with
  // letters.
  for (int column = 1; column <= 80; ++column)
    EXPECT_EQ(host.screen().cell(column, 1).attribute, 0x1D) << column;
  // Rows 2 and 7 are part of the picture to show that the header box leaves the rows around it
  // empty.
  EXPECT_EQ(Text(host, 2, 7), Picture(R"(

   ┌───────────────────────────────────────────────────────────────────────┐
   │                                                                       │
   │                                                                       │
   └───────────────────────────────────────────────────────────────────────┘

)"));
  EXPECT_EQ(Attributes(host, {{0x1D, 'm'}, {0x1F, 'F'}, {0x10, 's'}, {0x07, ' '}}, 2, 7), Picture(R"(

  FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFss
  FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFss
  FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFss
  FFsssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss

)"));
}

// The banner fills exactly 80 columns: the printer's last cursor move is to column 81.
TEST(ScreenHeader, BannerIsEightyColumnsWide) {
  TestHost host;
  DrawScreenHeader();
  const auto& calls = host.calls();
  // The printer moves the cursor once more after the last character, so a text of 80 ends with a
  // move to column 81. A shorter banner would lack that move, and a longer one would also have
  // made the move to 82.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "HostGotoXY(81,1)"), calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "HostGotoXY(82,1)"), calls.end());
}

}  // namespace
