// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "tests/editor/editor_test_support.hpp"

namespace {

using Calls = std::vector<std::string>;

// The row images the view renders from a layout, on their own: no window, no host.
struct RenderCase {
  // Each image is padded with blanks to the full 5 columns, and rows below the text are images of
  // blanks, so a case lists three strings of five characters.
  const char* name;
  const char* text;
  uint16_t cursor;
  std::vector<std::string> images;  // a view 5 wide and 3 high
};

TEST(WindowViewRendering, TheRowImagesShowTheLaidOutRowsFromTheTopRow) {
  // In the first case "ab cd" fills the row before the word proves too long, so columns 3 and 4
  // must turn blank again when "cdef" moves down. In the last, offset 11 is the end of the text on
  // row 5, and a view of three rows that includes it starts at row 3, the "4".
  const RenderCase cases[] = {
      {.name = "a moved word leaves blanks behind it",
       .text = "ab cdef",
       .cursor = 0,
       .images = {"ab   ", "cdef ", "     "}},
      {.name = "controls that would move the terminal's cursor show as blanks",
       .text = "a\rb\fc",
       .cursor = 0,
       .images = {"a b c", "     ", "     "}},
      {.name = "a cursor below the window scrolls the rows up",
       .text = "1\n2\n3\n4\n5\n6",
       .cursor = 11,
       .images = {"4    ", "5    ", "6    "}},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowText text;
    ASSERT_TRUE(text.create(c.text));
    ASSERT_TRUE(text.setCursor(TextOffset(c.cursor)));
    RowLayout rows;
    ASSERT_TRUE(rows.createIndex(64));
    // The layout and the view are sized separately and must agree: the corners given to place
    // below are inclusive, so 1 to 5 and 1 to 3 make the same 5 by 3.
    rows.setSize(Column(5), WindowRow(3));
    rows.setScrollValuesFromHeight();
    rows.layout(text);
    TerminalOutput output;
    WindowView view(output);
    ASSERT_TRUE(view.place(1, 1, 5, 3));
    // Rendering fills the row images without writing them out, which lets this test do without a
    // host.
    view.render(rows, text);
    std::vector<std::string> images;
    for (WindowRow row; row < view.height(); ++row) images.emplace_back(view.rowImage(row));
    EXPECT_EQ(images, c.images);
    EXPECT_EQ(view.invariantViolation(), "");
  }
}

class WindowViewTest : public ::testing::Test {
 protected:
  // The fixture is built anew for every test, so each one starts with its own call list and
  // screen.
  TestHost host;
};

TEST_F(WindowViewTest, TheFirstRefreshWritesEveryRowInFullAndAnUnchangedOneOnlyTheCursor) {
  // Columns 3 to 8 make rows of 6. "abc def" needs 7, so "def" moves down, and "ghi" after it in
  // the same way, which fills the three rows exactly.
  EditWindow window(3, 2, 8, 4, "abc def ghi");
  window.handleKey(Key::F1);  // a key without an operation: the refresh alone
  const Calls first = {"HostSetColor(0x75)",     "HostGotoXY(3,2)",        "HostPrintf(\"abc   \")",
                       "HostGotoXY(3,3)",        "HostPrintf(\"def   \")", "HostGotoXY(3,4)",
                       "HostPrintf(\"ghi   \")", "HostGotoXY(3,2)"};
  EXPECT_EQ(host.calls(), first);
  host.clearCalls();
  window.handleKey(Key::F1);
  EXPECT_EQ(host.calls(), (Calls{"HostSetColor(0x75)", "HostGotoXY(3,2)"}));
}

// What one typed character costs a remote caller: one cursor move and one string per
// changed row, covering only the changed columns.
TEST_F(WindowViewTest, ARefreshAfterOneCharacterChangesWritesOnlyTheChangedSpans) {
  // The window's left column is 10, so a right column of 29 gives 20 columns and one of 17 gives
  // 8.
  struct Case {
    const char* name;
    const char* text;
    int16_t right;
    uint8_t insertMode;
    uint16_t at;
    char typed;
    Calls calls;
  };
  // A span runs from the first changed column to the last. Inserting at offset 3 shifts the rest
  // of "hello world", so columns 13 to 21 are sent; overwriting at 4 changes column 14 alone. In
  // the wrapping case "abc defg" fills all 8 columns, the extra letter pushes "defg" down, and the
  // blanks after "Xabc" are sent to wipe out the old word.
  const Case cases[] = {
      {"inserted in the middle of a row",
       "hello world",
       29,
       1,
       3,
       'X',
       {"HostSetColor(0x75)", "HostGotoXY(13,5)", "HostPrintf(\"Xlo world\")", "HostGotoXY(14,5)"}},
      {"overwritten in the middle of a row",
       "hello world",
       29,
       0,
       4,
       'O',
       {"HostSetColor(0x75)", "HostGotoXY(14,5)", "HostPrintf(\"O\")", "HostGotoXY(15,5)"}},
      {"inserted so that a word wraps",
       "abc defg",
       17,
       1,
       0,
       'X',
       {"HostSetColor(0x75)", "HostGotoXY(10,5)", "HostPrintf(\"Xabc    \")", "HostGotoXY(10,6)",
        "HostPrintf(\"defg\")", "HostGotoXY(11,5)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditWindow window(10, 5, c.right, 7, c.text);
    // This puts the starting text on the terminal, so that the later refresh has rows to compare
    // with and sends differences only.
    window.redraw();
    // The Insert key toggles, so it is pressed only when the window is not yet in the mode the
    // case wants.
    if (c.insertMode != window.text().insertMode()) window.handleKey(Key::Insert);
    window.setCursor(TextOffset(c.at));
    host.clearCalls();
    // The cast keeps a char above 127 from being sign-extended into a different 16-bit key code
    // where char is signed.
    window.handleKey(static_cast<uint8_t>(c.typed));
    EXPECT_EQ(host.calls(), c.calls);
  }
}

// A message written elsewhere may hold bytes the screen acts on; they must not move the
// cursor out of the window or clear the screen.
TEST_F(WindowViewTest, CarriageReturnsAndFormFeedsInTheTextShowAsBlanks) {
  // The header lies outside the window as a witness: a form feed acted on by the screen would wipe
  // it out.
  HostGotoXY(1, 1);
  HostPrintf("%s", "header");
  EditWindow window(10, 5, 29, 6, "ab\rcd\fef\x1b[2J");
  window.redraw();
  EXPECT_EQ(host.textRow(1).substr(0, 6), "header");
  // The row's 20 columns are 8 for "ab cd ef", 4 for the escape sequence, which stays in the text
  // as characters, and 8 blanks.
  EXPECT_EQ(host.textRow(5).substr(9, 20), "ab cd ef\x1b[2J        ");
  EXPECT_EQ(window.invariantViolation(), "");
}

// The text area is columns 4 to 8 of rows 3 and 4. The word "cdefgh" is longer than 5 columns, so
// it moves down and is then cut, leaving its "h" on a third row that the window does not show.
TEST_F(WindowViewTest, RedrawDrawsFrameRowsAndCursorInTheirColours) {
  EditWindow window(4, 3, 8, 4, "ab cdefgh");
  window.setFrameStyle(0);
  window.setCursor(TextOffset(4));
  window.redraw();
  // These are columns 2 to 10 of screen rows 2 to 5: a blank border column, the frame line, five
  // text columns, the frame line and a blank again. L and S are the frame's two colours, T is the
  // text's.
  const std::vector<std::string> colours = {
      "LLLLLLLSS",
      "LLTTTTTSS",
      "LLTTTTTSS",
      "LLSSSSSSS",
  };
  std::vector<std::string> attributes = host.attributeRows({{0x78, 'L'}, {0x7F, 'S'}, {0x75, 'T'}});
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(attributes[1 + row].substr(1, 9), colours[row]) << "row " << row + 2;
  }
  std::vector<std::string> cp437 = host.textRows();
  EXPECT_EQ(cp437[1].substr(1, 9), " \xC9\xCD\xCD\xCD\xCD\xCD\xBB ");
  EXPECT_EQ(cp437[2].substr(1, 9),
            " \xBA"
            "ab   \xBA ");
  EXPECT_EQ(cp437[3].substr(1, 9),
            " \xBA"
            "cdefg\xBA ");
  EXPECT_EQ(cp437[4].substr(1, 9), " \xC8\xCD\xCD\xCD\xCD\xCD\xBC ");
  EXPECT_EQ(host.calls().back(), "HostGotoXY(5,4)");  // "d" of the moved word, row 1 column 1
}

TEST_F(WindowViewTest, TheFrameCornersAndItsBlankBorderLieAtTheirCells) {
  EditWindow window(10, 9, 70, 17, "");
  window.setFrameStyle(1);
  window.setFrameColorTopLeft(0x1E);
  window.setFrameColorBottomRight(0x13);
  window.drawFrame();
  struct Cell {
    int column, row;
    char character;
    uint8_t attribute;
  };
  // The frame surrounds the text area of columns 10 to 70 and rows 9 to 17 by one cell, with a
  // blank column further out on either side. Corners take the colour of their vertical side: the
  // top right one is 0x13 although the line beside it is 0x1E, and the bottom left one is 0x1E
  // beside a line of 0x13.
  const Cell cells[] = {
      {9, 8, '\xDA', 0x1E},  {71, 8, '\xBF', 0x13}, {9, 18, '\xC0', 0x1E},  {71, 18, '\xD9', 0x13},
      {10, 8, '\xC4', 0x1E}, {70, 8, '\xC4', 0x1E}, {10, 18, '\xC4', 0x13}, {70, 18, '\xC4', 0x13},
      {9, 9, '\xB3', 0x1E},  {9, 17, '\xB3', 0x1E}, {71, 9, '\xB3', 0x13},  {71, 17, '\xB3', 0x13},
      {8, 8, ' ', 0x1E},     {72, 8, ' ', 0x13},    {8, 13, ' ', 0x1E},     {72, 13, ' ', 0x13},
      {8, 18, ' ', 0x1E},    {72, 18, ' ', 0x13},
  };
  std::vector<std::string> screen = host.textRows();
  std::vector<std::string> attributes = host.attributeRowsHex();
  for (const Cell& cell : cells) {
    EXPECT_EQ(screen[cell.row - 1][cell.column - 1], cell.character) << cell.column << "," << cell.row;
    // Each cell is two hex digits, so column 71 starts at index 140 of its row.
    EXPECT_EQ(std::stoi(attributes[cell.row - 1].substr(2 * (cell.column - 1), 2), nullptr, 16),
              cell.attribute)
        << cell.column << "," << cell.row;
  }
  for (int row = 8; row <= 18; ++row) {
    EXPECT_EQ(screen[row - 1][7], ' ') << row;
    EXPECT_EQ(screen[row - 1][71], ' ') << row;
  }
  EXPECT_EQ(screen[8].substr(9, 61), std::string(61, ' '));  // the text area is not touched
}

TEST_F(WindowViewTest, OnlyStylesZeroToSixDrawAFrame) {
  // The two values just outside the range, one on each side.
  for (int16_t style : {-1, 7}) {
    EditWindow window(10, 9, 20, 10, "");
    window.setFrameStyle(style);
    host.clearCalls();
    window.drawFrame();
    EXPECT_TRUE(host.calls().empty()) << style;
  }
  EditWindow window(10, 9, 20, 10, "");
  window.setFrameStyle(6);
  window.drawFrame();
  std::vector<std::string> screen = host.textRows();
  // The text area is columns 10 to 20 and rows 9 and 10, so the frame lies on columns 9 and 21 and
  // rows 8 and 11. Style 6 still writes its cells, with zero characters where an untouched cell
  // would read as a blank.
  for (int column = 9; column <= 21; ++column) {
    EXPECT_EQ(screen[7][column - 1], '\0') << column;
    EXPECT_EQ(screen[10][column - 1], '\0') << column;
  }
  EXPECT_EQ(screen[8][8], '\0');
  EXPECT_EQ(screen[8][20], '\0');
  EXPECT_EQ(screen[8][7], ' ');
}

// The view on its own: the blanks go over the text area in the current colour, and what the
// terminal was last shown stays, for the next refresh to compare with.
TEST_F(WindowViewTest, ClearAreaBlanksTheTextAreaWithoutSettingAColourAndKeepsTheShownRows) {
  WindowText text;
  ASSERT_TRUE(text.create("abcdefgh"));
  RowLayout rows;
  ASSERT_TRUE(rows.createIndex(64));
  // Four columns cut the eight letters into two full rows, so every cell that clearArea blanks
  // held a letter before.
  rows.setSize(Column(4), WindowRow(2));
  rows.setScrollValuesFromHeight();
  rows.layout(text);
  TerminalOutput output;
  output.setMode(TerminalStream::HostMode);
  output.setFlags(TerminalOutput::ToTerminal);
  WindowView view(output);
  ASSERT_TRUE(view.place(3, 2, 6, 3));
  // The rows are rendered, written and committed before the clearing, so that shownRow has
  // contents to keep. Clearing the call list afterwards leaves only what clearArea itself sends.
  view.render(rows, text);
  view.writeRows(true);
  view.commitRows();
  host.clearCalls();
  view.clearArea();
  EXPECT_EQ(host.calls(),
            (Calls{"HostGotoXY(3,2)", "HostPrintf(\"    \")", "HostGotoXY(3,3)", "HostPrintf(\"    \")"}));
  EXPECT_EQ(view.shownRow(WindowRow{}), "abcd");
  EXPECT_EQ(view.shownRow(OneRow), "efgh");
}

TEST_F(WindowViewTest, TheCursorAfterAFullRowIsShownOnItsLastColumn) {
  EditWindow window(10, 5, 17, 7, "abcdefghij");
  // Columns 10 to 17 hold 8 letters, and offset 8 still belongs to the first row, one past its
  // last letter. Its column of 8 would be screen column 18, outside the window, so only the
  // displayed position is held at 17.
  window.setCursor(TextOffset(8));
  window.redraw();
  EXPECT_EQ(window.rows().cursorCol().value(), 8);
  EXPECT_EQ(host.calls().back(), "HostGotoXY(17,5)");
}

}  // namespace
