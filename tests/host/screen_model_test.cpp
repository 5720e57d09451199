// SPDX-License-Identifier: MIT
#include "host/terminal/screen_model.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives ScreenModel from outside: a fresh model is fed bytes through `write` or `putByte`, and
// the cells, cursor and counters it then reports are compared with literal values. Columns and
// rows count from 1, up to 80 and 25. A glyph in column 80 leaves the cursor there with a wrap
// pending, so several tests check where the glyph after it lands. RowText joins the 80 characters
// of one row, blanks included, so a whole row can be compared at once.
std::string RowText(const ScreenModel& model, int row) {
  std::string text;
  for (int column = 1; column <= ScreenModel::Columns; ++column)
    text += static_cast<char>(model.cell(column, row).character);
  return text;
}

// The size goes along with the pointer, so a NUL inside `text` is handed over as one more byte and
// does not cut the text short.
void Write(ScreenModel& model, const std::string& text) {
  model.write(text.data(), static_cast<int>(text.size()));
}

TEST(ScreenModel, WritesAtTheCursorInTheCurrentAttribute) {
  ScreenModel model;
  model.gotoXY(5, 3);
  model.setAttribute(0x1F);
  Write(model, "Hi");
  EXPECT_EQ((ScreenModel::Cell{'H', 0x1F}), model.cell(5, 3));
  EXPECT_EQ((ScreenModel::Cell{'i', 0x1F}), model.cell(6, 3));
  // A cell nothing was written to stays blank in 0x07: setting the attribute colours later glyphs,
  // not what is on the screen.
  EXPECT_EQ((ScreenModel::Cell{' ', 0x07}), model.cell(7, 3));
  EXPECT_EQ(7, model.cursorColumn());
  EXPECT_EQ(3, model.cursorRow());
  EXPECT_EQ(0x1F, model.attribute());
}

TEST(ScreenModel, WritingColumn80LeavesAPendingWrapThatTheNextGlyphTakes) {
  ScreenModel model;
  Write(model, std::string(80, 'a'));
  EXPECT_EQ(80, model.cursorColumn());
  EXPECT_EQ(1, model.cursorRow());
  EXPECT_TRUE(model.wrapPending());
  Write(model, "b");
  EXPECT_FALSE(model.wrapPending());
  EXPECT_EQ('b', model.cell(1, 2).character);
  EXPECT_EQ('a', model.cell(80, 1).character);
  EXPECT_EQ(2, model.cursorColumn());
  EXPECT_EQ(2, model.cursorRow());
}

TEST(ScreenModel, CarriageReturnLineFeedAndMovesClearThePendingWrap) {
  struct Case {
    const char* name;
    void (*clear)(ScreenModel&);
    int column, row;  // where the next glyph lands
  };
  // After 80 glyphs the cursor waits on column 80 of row 1. CR returns to column 1, so the x
  // replaces the first a. LF alone also goes to column 1, one row down. gotoXY(80, 1) keeps the
  // position but drops the wrap, so the x replaces the last a.
  const Case cases[] = {
      {"CR", [](ScreenModel& m) { Write(m, "\r"); }, 1, 1},
      {"LF", [](ScreenModel& m) { Write(m, "\n"); }, 1, 2},
      {"CR LF", [](ScreenModel& m) { Write(m, "\r\n"); }, 1, 2},
      {"gotoXY", [](ScreenModel& m) { m.gotoXY(80, 1); }, 80, 1},
  };
  for (const Case& testCase : cases) {
    ScreenModel model;
    Write(model, std::string(80, 'a'));
    testCase.clear(model);
    EXPECT_FALSE(model.wrapPending()) << testCase.name;
    Write(model, "x");
    EXPECT_EQ('x', model.cell(testCase.column, testCase.row).character) << testCase.name;
    // Had LF taken the pending wrap first and then moved down, the x would be here in row 3.
    EXPECT_EQ(' ', model.cell(1, 3).character) << testCase.name;
  }
}

TEST(ScreenModel, LineFeedOnRow25ScrollsWithTheNewRowInTheCurrentAttribute) {
  ScreenModel model;
  // Each row carries its own number, so that after the scroll the text tells which row went where.
  // The last write leaves the cursor in column 6 of row 25 with no wrap pending.
  for (int row = 1; row <= 25; ++row) {
    model.gotoXY(1, row);
    Write(model, "row" + std::to_string(row));
  }
  model.setAttribute(0x4E);
  Write(model, "\n");
  EXPECT_EQ(1, model.scrollCount());
  EXPECT_EQ("row2", RowText(model, 1).substr(0, 4));
  EXPECT_EQ("row25", RowText(model, 24).substr(0, 5));
  EXPECT_EQ(std::string(80, ' '), RowText(model, 25));
  EXPECT_EQ(0x4E, model.cell(1, 25).attribute);
  EXPECT_EQ(0x4E, model.cell(80, 25).attribute);
  EXPECT_EQ(1, model.cursorColumn());
  EXPECT_EQ(25, model.cursorRow());
}

TEST(ScreenModel, PendingWrapInTheLastCellScrollsOnlyWhenTheNextGlyphComes) {
  ScreenModel model;
  model.gotoXY(80, 25);
  Write(model, "z");
  // Filling the last cell must not scroll by itself, or drawing a full screen would lose its top
  // row.
  EXPECT_EQ(0, model.scrollCount());
  EXPECT_EQ('z', model.cell(80, 25).character);
  Write(model, "y");
  EXPECT_EQ(1, model.scrollCount());
  // The wrap leaves row 25, so everything moves up one row: the z goes from row 25 to row 24, and
  // the y starts the new row.
  EXPECT_EQ('z', model.cell(80, 24).character);
  EXPECT_EQ('y', model.cell(1, 25).character);
}

TEST(ScreenModel, FormFeedBlanksIn07AndHomesButKeepsTheAttribute) {
  ScreenModel model;
  model.setAttribute(0x1F);
  model.gotoXY(10, 10);
  Write(model, "text");
  Write(model, "\f");
  EXPECT_EQ(1, model.cursorColumn());
  EXPECT_EQ(1, model.cursorRow());
  EXPECT_EQ(0x1F, model.attribute());
  // Form feed blanks in 0x07 even while 0x1F is current, unlike the row a line feed scrolls in and
  // clearToEndOfLine, which take the current attribute.
  EXPECT_EQ((ScreenModel::Cell{' ', 0x07}), model.cell(10, 10));
  EXPECT_EQ(1, model.clearCount());
  Write(model, "a");
  EXPECT_EQ((ScreenModel::Cell{'a', 0x1F}), model.cell(1, 1));
}

TEST(ScreenModel, ClearToEndOfLineBlanksFromTheCursorInTheCurrentAttribute) {
  ScreenModel model;
  model.gotoXY(1, 4);
  Write(model, std::string(80, 'q'));
  model.gotoXY(20, 4);
  model.setAttribute(0x30);
  model.clearToEndOfLine();
  // 19 kept and 61 blanked make 80: the cell under the cursor, column 20, is cleared too.
  EXPECT_EQ(std::string(19, 'q') + std::string(61, ' '), RowText(model, 4));
  EXPECT_EQ(0x07, model.cell(19, 4).attribute);
  EXPECT_EQ(0x30, model.cell(20, 4).attribute);
  EXPECT_EQ(0x30, model.cell(80, 4).attribute);
  EXPECT_EQ(20, model.cursorColumn());
  EXPECT_EQ(4, model.cursorRow());
}

TEST(ScreenModel, GotoXYClampsToTheScreen) {
  struct Case {
    int column, row, expectedColumn, expectedRow;
  };
  // Each coordinate is clamped by itself: (-3, 12) becomes (1, 12), the valid row untouched.
  const Case cases[] = {{.column = 0, .row = 0, .expectedColumn = 1, .expectedRow = 1},
                        {.column = -3, .row = 12, .expectedColumn = 1, .expectedRow = 12},
                        {.column = 81, .row = 26, .expectedColumn = 80, .expectedRow = 25},
                        {.column = 40, .row = 100, .expectedColumn = 40, .expectedRow = 25},
                        {.column = 80, .row = 25, .expectedColumn = 80, .expectedRow = 25}};
  for (const Case& c : cases) {
    ScreenModel model;
    model.gotoXY(c.column, c.row);
    EXPECT_EQ(c.expectedColumn, model.cursorColumn()) << c.column << "," << c.row;
    EXPECT_EQ(c.expectedRow, model.cursorRow()) << c.column << "," << c.row;
  }
}

TEST(ScreenModel, ControlBytesOtherThanCrLfAndFormFeedAreGlyphs) {
  const uint8_t glyphs[] = {0x00, 0x01, 0x07, 0x08, 0x09, 0x0B, 0x0E, 0x1B, 0x1F, 0x7F, 0xFF};
  ScreenModel model;
  for (const uint8_t byte : glyphs) model.putByte(byte);
  // The byte at index 0 is in column 1, so 11 glyphs leave the cursor in column 12; backspace and
  // tab take a cell like the rest.
  for (size_t index = 0; index < sizeof glyphs; ++index)
    EXPECT_EQ(glyphs[index], model.cell(static_cast<int>(index) + 1, 1).character) << index;
  EXPECT_EQ(static_cast<int>(sizeof glyphs) + 1, model.cursorColumn());
  EXPECT_EQ(1, model.cursorRow());
}

TEST(ScreenModel, ChangeCountRisesWithCellsAndCursorButNotWithTheAttributeAlone) {
  ScreenModel model;
  uint64_t before = model.changeCount();
  model.setAttribute(0x1E);
  EXPECT_EQ(before, model.changeCount());
  model.putByte('a');
  EXPECT_GT(model.changeCount(), before);
  before = model.changeCount();
  model.gotoXY(3, 3);
  EXPECT_GT(model.changeCount(), before);
  before = model.changeCount();
  // The cells from (3, 3) on are blank already, but in 0x07; clearing turns them to 0x1E.
  model.clearToEndOfLine();
  EXPECT_GT(model.changeCount(), before);
}

}  // namespace
