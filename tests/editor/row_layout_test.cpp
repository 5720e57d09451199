// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "tests/editor/editor_test_support.hpp"

namespace {

constexpr uint32_t NoRow = RowLayout::NoRow.value();

struct LayoutCase {
  const char* name;
  std::string text;
  uint16_t width;
  uint16_t cursor;
  std::vector<std::string> rows;    // the first row images, blanks at the end left out
  std::vector<uint32_t> rowStarts;  // 0 .. lastRow + 2
  uint16_t cursorLine;
  uint16_t cursorCol;
};

std::string Padded(const std::string& row, uint16_t width) {
  return row + std::string(width - row.size(), ' ');
}

class RowLayoutTest : public ::testing::Test {
 protected:
  TestHost host;
};

TEST_F(RowLayoutTest, RowsRowStartsAndTheCursorFollowTheWrappingRules) {
  const LayoutCase cases[] = {
      {.name = "blanks stay at the end of the rows they end",
       .text = "hello world foo",
       .width = 8,
       .cursor = 0,
       .rows = {"hello ", "world ", "foo"},
       .rowStarts = {0, 6, 12, NoRow, NoRow},
       .cursorLine = 0,
       .cursorCol = 0},
      {.name = "a word longer than the row is cut",
       .text = "abcdefghij",
       .width = 8,
       .cursor = 8,
       .rows = {"abcdefgh", "ij"},
       .rowStarts = {0, 8, NoRow, NoRow},
       .cursorLine = 0,
       .cursorCol = 8},
      {.name = "the end of the text is on the last row",
       .text = "abcdefghij",
       .width = 8,
       .cursor = 10,
       .rows = {"abcdefgh", "ij"},
       .rowStarts = {0, 8, NoRow, NoRow},
       .cursorLine = 1,
       .cursorCol = 2},
      {.name = "an empty line starts at the newline above it",
       .text = "ab\n\ncd",
       .width = 10,
       .cursor = 2,
       .rows = {"ab", "", "cd"},
       .rowStarts = {0, 2, 4, NoRow, NoRow},
       .cursorLine = 0,
       .cursorCol = 2},
      {.name = "the cursor on the newline of an empty line",
       .text = "ab\n\ncd",
       .width = 10,
       .cursor = 3,
       .rows = {"ab", "", "cd"},
       .rowStarts = {0, 2, 4, NoRow, NoRow},
       .cursorLine = 1,
       .cursorCol = 0},
      {.name = "the cursor after an empty line",
       .text = "ab\n\ncd",
       .width = 10,
       .cursor = 4,
       .rows = {"ab", "", "cd"},
       .rowStarts = {0, 2, 4, NoRow, NoRow},
       .cursorLine = 2,
       .cursorCol = 0},
      {.name = "a text that begins with a newline",
       .text = "\nabc",
       .width = 10,
       .cursor = 0,
       .rows = {"", "abc"},
       .rowStarts = {0, 1, NoRow, NoRow},
       .cursorLine = 0,
       .cursorCol = 0},
      {.name = "one leading blank after a newline is dropped",
       .text = "ab\n cd",
       .width = 10,
       .cursor = 6,
       .rows = {"ab", "cd"},
       .rowStarts = {0, 4, NoRow, NoRow},
       .cursorLine = 1,
       .cursorCol = 2},
      {.name = "of two leading blanks one is shown",
       .text = "ab\n  cd",
       .width = 10,
       .cursor = 7,
       .rows = {"ab", " cd"},
       .rowStarts = {0, 4, NoRow, NoRow},
       .cursorLine = 1,
       .cursorCol = 3},
      {.name = "a leading blank of the text stays",
       .text = " ab",
       .width = 10,
       .cursor = 0,
       .rows = {" ab"},
       .rowStarts = {0, NoRow, NoRow},
       .cursorLine = 0,
       .cursorCol = 0},
      {.name = "the wrap blank is dropped",
       .text = "hello world",
       .width = 5,
       .cursor = 11,
       .rows = {"hello", "world"},
       .rowStarts = {0, 6, NoRow, NoRow},
       .cursorLine = 1,
       .cursorCol = 5},
      {.name = "a cursor on a moved word moves with it",
       .text = "ab cdefgh",
       .width = 5,
       .cursor = 4,
       .rows = {"ab", "cdefg", "h"},
       .rowStarts = {0, 3, 8, NoRow, NoRow},
       .cursorLine = 1,
       .cursorCol = 1},
      {.name = "a cursor on the wrap blank stays above",
       .text = "ab cdefgh",
       .width = 5,
       .cursor = 2,
       .rows = {"ab", "cdefg", "h"},
       .rowStarts = {0, 3, 8, NoRow, NoRow},
       .cursorLine = 0,
       .cursorCol = 2},
      {.name = "a newline arriving at a full row ends it once",
       .text = "hello\nx",
       .width = 5,
       .cursor = 7,
       .rows = {"hello", "x"},
       .rowStarts = {0, 6, NoRow, NoRow},
       .cursorLine = 1,
       .cursorCol = 1},
      // A row opened by a dropped blank and ended at once starts at that blank.
      {.name = "a dropped blank before a newline",
       .text = "hello \nx",
       .width = 5,
       .cursor = 8,
       .rows = {"hello", "", "x"},
       .rowStarts = {0, 5, 7, NoRow, NoRow},
       .cursorLine = 2,
       .cursorCol = 1},
      {.name = "a dropped blank at the end of the text",
       .text = "hello ",
       .width = 5,
       .cursor = 6,
       .rows = {"hello", ""},
       .rowStarts = {0, 5, NoRow, NoRow},
       .cursorLine = 1,
       .cursorCol = 1},
      {.name = "width 1 cuts every character",
       .text = "ab c",
       .width = 1,
       .cursor = 4,
       .rows = {"a", "b", "c"},
       .rowStarts = {0, 1, 3, NoRow, NoRow},
       .cursorLine = 2,
       .cursorCol = 1},
      {.name = "an empty text",
       .text = "",
       .width = 10,
       .cursor = 0,
       .rows = {""},
       .rowStarts = {0, NoRow, NoRow},
       .cursorLine = 0,
       .cursorCol = 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditWindow window(1, 1, static_cast<int16_t>(c.width), 6, c.text.c_str());
    ASSERT_EQ(window.setCursor(TextOffset(c.cursor)), 0);
    window.redraw();
    std::vector<std::string> rows = RowImages(window);
    for (size_t row = 0; row < c.rows.size(); ++row)
      EXPECT_EQ(rows[row], Padded(c.rows[row], c.width)) << row;
    for (size_t row = c.rows.size(); row < rows.size(); ++row)
      EXPECT_EQ(rows[row], Padded("", c.width)) << row;
    EXPECT_EQ(RowStarts(window), c.rowStarts);
    EXPECT_EQ(window.rows().lastRow().value(), c.rowStarts.size() - 3);
    EXPECT_EQ(window.rows().cursorTextRow().value(), c.cursorLine);
    EXPECT_EQ(window.rows().cursorCol().value(), c.cursorCol);
    EXPECT_EQ(window.invariantViolation(), "");
  }
}

// 30 one-word lines in a 9-row window: the cursor moves freely down to display row 7; the
// next step scrolls so that it shows on row 6, and every second step scrolls by 2 again.
TEST_F(RowLayoutTest, PressingDownScrollsWithTheMargins) {
  std::string text;
  for (int line = 0; line < 30; ++line) text += "word" + std::to_string(line) + "\n";
  EditWindow window(10, 9, 70, 17, text.c_str());
  window.redraw();
  struct Step {
    int presses;
    uint16_t topRow;  // the text row shown on the window's top display row
    uint16_t cursorRow;
  };
  const Step steps[] = {
      {.presses = 1, .topRow = 0, .cursorRow = 1},  {.presses = 7, .topRow = 0, .cursorRow = 7},
      {.presses = 8, .topRow = 2, .cursorRow = 6},  {.presses = 9, .topRow = 2, .cursorRow = 7},
      {.presses = 10, .topRow = 4, .cursorRow = 6}, {.presses = 12, .topRow = 6, .cursorRow = 6},
      {.presses = 20, .topRow = 14, .cursorRow = 6}};
  int pressed = 0;
  for (const Step& step : steps) {
    while (pressed < step.presses) {
      window.handleKey(Key::Down);
      ++pressed;
    }
    EXPECT_EQ(window.rows().cursorTextRow().value(), step.presses);
    EXPECT_EQ(window.rows().topRowStart().value(), window.rows().entry(step.topRow).value())
        << step.presses << " presses";
    EXPECT_EQ(window.rows().cursorWindowRow().value(), step.cursorRow) << step.presses << " presses";
  }
  // Up: stepping onto display row 1 scrolls so that the cursor shows on row 3.
  const Step upSteps[] = {{.presses = 1, .topRow = 14, .cursorRow = 5},
                          {.presses = 4, .topRow = 14, .cursorRow = 2},
                          {.presses = 5, .topRow = 12, .cursorRow = 3}};
  for (const Step& step : upSteps) {
    while (pressed > 20 - step.presses) {
      window.handleKey(Key::Up);
      --pressed;
    }
    EXPECT_EQ(window.rows().topRowStart().value(), window.rows().entry(step.topRow).value())
        << step.presses << " up";
    EXPECT_EQ(window.rows().cursorWindowRow().value(), step.cursorRow) << step.presses << " up";
  }
}

// Every second row is empty, so the layout starts at a row whose start is the newline of
// the row above; it must build the same rows as a layout from the top of the text.
TEST_F(RowLayoutTest, ALayoutStartedAtAnEmptyRowBuildsTheSameRows) {
  std::string text;
  for (int line = 0; line < 40; ++line) text += "line " + std::to_string(line) + "\n\n";
  EditWindow moved(10, 9, 70, 17, text.c_str());
  moved.setCursor(moved.rows().entry(0));
  moved.redraw();
  while (moved.rows().cursorTextRow().value() < 20) {
    moved.handleKey(Key::Down);
  }
  uint16_t startRow =
      static_cast<uint16_t>(moved.rows().cursorTextRow().value() - moved.view().height().value());
  ASSERT_EQ(moved.getText()[moved.rows().entry(startRow).value()],
            '\n');  // the next layout starts at an empty row
  moved.redraw();

  EditWindow fresh(10, 9, 70, 17, text.c_str());
  fresh.setCursor(moved.text().cursor());
  fresh.redraw();
  EXPECT_EQ(RowStarts(moved), RowStarts(fresh));
  EXPECT_EQ(moved.rows().cursorTextRow().value(), fresh.rows().cursorTextRow().value());
  EXPECT_EQ(moved.rows().cursorCol().value(), fresh.rows().cursorCol().value());

  uint16_t line = moved.rows().cursorTextRow().value();
  uint16_t lastRow = moved.rows().lastRow().value();
  for (int again = 0; again < 3; ++again) {
    moved.redraw();
    EXPECT_EQ(moved.rows().cursorTextRow().value(), line);
    EXPECT_EQ(moved.rows().lastRow().value(), lastRow);
  }
}

// Regression: the scan limit cursor + height × width wrapped in 16 bits when the cursor
// stood within 549 characters of 65,536, so the scan stopped at once.
TEST_F(RowLayoutTest, TheCursorNearTheEndOfTheLargestTextsGetsItsRowAndColumn) {
  std::string line = std::string(60, 'x') + "\n";  // 61 characters, one row each
  std::string text;
  for (int row = 0; row < 1065; ++row) text += line;
  text += std::string(35, 'x');
  ASSERT_EQ(text.size(), 65000u);
  struct Case {
    uint16_t cursor;
    uint16_t cursorLine;
    uint16_t cursorCol;
  };
  const Case cases[] = {{.cursor = 64400, .cursorLine = 1055, .cursorCol = 45},
                        {.cursor = 64987, .cursorLine = 1065, .cursorCol = 22},
                        {.cursor = 64990, .cursorLine = 1065, .cursorCol = 25},
                        {.cursor = 65000, .cursorLine = 1065, .cursorCol = 35}};
  for (const Case& c : cases) {
    EditWindow window(10, 9, 70, 17, text.c_str());
    window.setCursor(TextOffset(c.cursor));
    window.redraw();
    EXPECT_EQ(window.rows().cursorTextRow().value(), c.cursorLine) << c.cursor;
    EXPECT_EQ(window.rows().cursorCol().value(), c.cursorCol) << c.cursor;
    EXPECT_EQ(window.rows().cursorWindowRow().value(), 6) << c.cursor;  // scrolled down onto display row 6
    EXPECT_EQ(window.invariantViolation(), "");
  }
}

// Regression: with the marker 0x7FFF a text longer than 32,767 characters had real rows
// starting past the marker value, and Down from the last row walked into them.
TEST_F(RowLayoutTest, TheRowMarkerLiesAboveEveryRealRowStart) {
  std::string text;
  while (text.size() < 40000) text += "abcdefghi ";
  EditWindow window(10, 9, 70, 17, text.c_str());
  window.setCursor(window.text().length());
  window.redraw();
  ASSERT_GT(window.rows().entry(window.rows().lastRow().value()).value(), 0x7FFFu);
  EXPECT_EQ(window.rows().entry(window.rows().lastRow().value() + 1).value(), NoRow);
  uint16_t cursorBefore = window.text().cursor().value();
  window.handleKey(Key::Down);
  EXPECT_EQ(window.text().cursor().value(), cursorBefore);
}

// Regression: one row per character needs more entries than a 16-bit capacity counts, and
// the wrapped capacity made the index far too small.
TEST_F(RowLayoutTest, TheLongestTextOfEmptyRowsFitsTheIndex) {
  std::string newlines(EditWindow::MaximumBufferSize - 1, '\n');
  EditWindow window(1, 1, 20, 9, newlines.c_str());
  window.setCursor(window.text().length());
  window.redraw();
  EXPECT_EQ(window.rows().lastRow().value(), 65534);
  EXPECT_EQ(window.rows().cursorTextRow().value(), 65534);
  EXPECT_EQ(window.rows().entry(65535).value(), NoRow);
  EXPECT_EQ(window.rows().entry(65536).value(), NoRow);
  EXPECT_EQ(window.invariantViolation(), "");
}

// The layout starts `height` rows above the cursor's last row; a cursor set far before
// that start is still found, by a scan from the top.
TEST_F(RowLayoutTest, ACursorSetFarBackIsFoundOnItsRow) {
  std::string text;
  for (int line = 0; line < 60; ++line) text += "line " + std::to_string(line) + "\n";
  EditWindow window(10, 9, 70, 17, text.c_str());
  window.setCursor(window.text().length());
  window.redraw();
  ASSERT_EQ(window.rows().cursorTextRow().value(), 60);
  struct Case {
    uint16_t cursor;
    uint16_t cursorLine;
    uint16_t cursorCol;
  };
  const Case cases[] = {{.cursor = 0, .cursorLine = 0, .cursorCol = 0},
                        {.cursor = 9, .cursorLine = 1, .cursorCol = 2},
                        {.cursor = 233, .cursorLine = 30, .cursorCol = 3}};
  for (const Case& c : cases) {
    window.setCursor(window.text().length());
    window.redraw();
    window.setCursor(TextOffset(c.cursor));
    window.redraw();
    EXPECT_EQ(window.rows().cursorTextRow().value(), c.cursorLine) << c.cursor;
    EXPECT_EQ(window.rows().cursorCol().value(), c.cursorCol) << c.cursor;
    EXPECT_LT(window.rows().cursorWindowRow().value(), window.view().height().value()) << c.cursor;
    EXPECT_EQ(window.invariantViolation(), "");
  }
}

TEST_F(RowLayoutTest, AnIndexThatCannotGrowEndsTheDoorWithItsText) {
  // A text of newlines only has a row per newline: 200 rows pass the 122 entries during the
  // scan; 112 rows leave no room for the markers. Both end the door with the same text.
  for (int newlines : {200, 112}) {
    EditWindow window(1, 1, 20, 9, std::string(newlines, '\n').c_str());
    ASSERT_LT(window.rows().rowCapacity(), newlines + 3u);
    AllocationFailure failure([](size_t) { return true; });
    EXPECT_EQ(host.run([&] { window.redraw(); }), TestHost::Outcome::Exited);
    ASSERT_GE(host.calls().size(), 2u);
    EXPECT_EQ(host.calls()[host.calls().size() - 2],
              "HostPrintf(\"out of memory allocating index array\\n\")");
    EXPECT_EQ(host.calls().back(), "HostExit()");
    host.clearCalls();
  }
}

TEST_F(RowLayoutTest, TheIndexGrowsInStepsOf32) {
  EditWindow window(1, 1, 20, 9, std::string(200, '\n').c_str());
  ASSERT_EQ(window.rows().rowCapacity(), 122);
  window.redraw();
  EXPECT_EQ(window.rows().lastRow().value(), 180);  // the scan stops one window of characters past the cursor
  EXPECT_EQ(window.rows().rowCapacity(), 122 + 2 * 32);
}

// A text that shrank under the window (another text with the same rows up to the top row)
// leaves the top row the last one: the window then scrolls as from the text's top, the
// cursor onto display row 6 of 9, not as from that row.
TEST(RowLayoutOnItsOwn, ATopRowThatBecameTheLastScrollsAsFromTheTop) {
  std::string rows;
  for (int row = 0; row < 20; ++row) rows += "rr\n";
  WindowText text;
  ASSERT_TRUE(text.create(rows.c_str()));
  ASSERT_TRUE(text.setCursor(text.length()));
  RowLayout layout;
  ASSERT_TRUE(layout.createIndex(64));
  layout.setSize(Column(10), WindowRow(9));
  layout.setScrollValuesFromHeight();
  layout.layout(text);
  ASSERT_EQ(layout.topTextRow().value(), 14u);
  const std::string shrunk = rows.substr(0, 14 * 3) + "rr";
  ASSERT_TRUE(text.replace(shrunk.c_str()));
  ASSERT_TRUE(text.setCursor(text.length()));
  layout.layout(text);
  EXPECT_EQ(layout.cursorTextRow().value(), 14u);
  EXPECT_EQ(layout.cursorWindowRow().value(), 6u);
  EXPECT_EQ(layout.topTextRow().value(), 8u);
}

}  // namespace
