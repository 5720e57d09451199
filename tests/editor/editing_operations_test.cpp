// SPDX-License-Identifier: MIT
// The editing operations as the caller reaches them: keys into a drawn window, then the
// text and the cursor.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/message_window.hpp"
#include "editor/panel_window.hpp"
#include "editor/window_memory.hpp"
#include "host/testing/test_host.hpp"

namespace {

// Runs key presses through real windows and checks the resulting text, cursor offset and buffer
// size. Most cases are rows of one table, each giving a window size, a text and cursor before, the
// keys, and the text and cursor after; one parameterised test plays them all and checks the
// window's invariants after each key. Separate tests cover movement over wrapped rows, the point
// at which the buffer grows, a text at its size limit, a refused growth and a read-only window.
// Offsets count characters from the start of the text, newlines included, so expected positions
// can be worked out by hand.
constexpr uint16_t CtrlT = 0x14;
constexpr uint16_t CtrlY = 0x19;
constexpr int16_t Top = 2;
constexpr int16_t Bottom = 10;  // nine rows, as on the message screens

// The fields are filled by position in the table, so their order matters. rows stands last because
// it alone has a default, 10 - 2 + 1 = 9, and most cases leave it out.
struct Scenario {
  const char* name;
  uint16_t width;
  std::string before;
  uint16_t cursorBefore;
  // A new window inserts, so true means one press of Insert before the keys are played.
  bool overwrite;
  std::vector<uint16_t> keys;
  std::string after;
  uint16_t cursorAfter;
  int16_t rows = Bottom - Top + 1;
};

// GoogleTest finds this by its name and argument type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const Scenario& testCase, std::ostream* out) { *out << testCase.name; }

// Line n starts at offset 4n, since three characters and a newline make four. No newline follows
// the last line, so 30 lines are 119 characters. The two digits hold for counts up to 100.
std::string Lines(int count) {  // "w00\nw01\n…", four characters a row
  std::string text;
  for (int line = 0; line < count; ++line) {
    if (line > 0) text += '\n';
    text += 'w';
    text += static_cast<char>('0' + line / 10);
    text += static_cast<char>('0' + line % 10);
  }
  return text;
}

// Rows at width 10: «abcdefgh », «xy », «abcdefghi », «klmnop».
const std::string Wrapped = "abcdefgh xy abcdefghi klmnop";
// The empty row is the single offset 3, between the newline that ends "ab" at 2 and the "c" at 4.
// The text is 6 long.
const std::string EmptyRow = "ab\n\ncd";
const std::string Thirty = Lines(30);
// Rows at width 12: « a», «b  b b  abbb», and a row opened by the blank dropped at offset 16.
const std::string DroppedBlankRow = " a\n b  b b  abbb ";
// The first 17 characters fill three rows, the third one opened by the dropped blank, and each
// digit adds another. The "9" is at offset 34 on row 11, so a page of nine rows up lands on row 2,
// whose cursor position is 17, just past the dropped blank.
const std::string RowsAfterTheDroppedBlank = DroppedBlankRow + "\n1\n2\n3\n4\n5\n6\n7\n8\n9";
// Line n starts at offset 2n, so offset 8 is the "e" on the last row.
const std::string FiveLines = "a\nb\nc\nd\ne";

// Vertical moves keep the column and stop at the end of a shorter row. In the wrapped text, Down
// from offset 7 wants column 7 of "xy " and stops on its blank at 11; a second Down keeps column 2
// and reaches 12 + 2 = 14. Page Down in the thirty lines goes nine rows on: offset 2 becomes 4 * 9
// + 2 = 38. From 101, row 25 and column 1, it stops on row 29 at 116 + 1 = 117. Ctrl-Y on the
// wrapped "world " removes those six characters and leaves the cursor at 6.
const Scenario Scenarios[] = {
    {"InsertInTheMiddle", 40, "abc", 1, false, {'X'}, "aXbc", 2},
    {"OverwriteInTheMiddle", 40, "abc", 1, true, {'X'}, "aXc", 2},
    {"OverwriteAtTheEndAppends", 40, "abc", 3, true, {'X', 'Y'}, "abcXY", 5},
    {"OverwriteOverANewlineJoinsLines", 40, "ab\ncd", 2, true, {'X'}, "abXcd", 3},
    {"BackspaceInInsertMode", 40, "abc", 2, false, {Key::Backspace}, "ac", 1},
    {"BackspaceInOverwriteModeBlanks", 40, "abc", 2, true, {Key::Backspace}, "a c", 1},
    {"BackspaceInOverwriteModeBlanksANewline", 40, "ab\ncd", 3, true, {Key::Backspace}, "ab cd", 2},
    {"BackspaceAtTheStartDoesNothing", 40, "abc", 0, false, {Key::Backspace}, "abc", 0},
    {"DeleteAtTheEndDoesNothing", 40, "abc", 3, false, {Key::Delete}, "abc", 3},
    {"DeleteInOverwriteModeRemoves", 40, "abc", 1, true, {Key::Delete}, "ac", 1},
    {"RightOnANewlineInsertsABlank", 40, "ab\ncd", 2, false, {Key::Right}, "ab \ncd", 3},
    {"RightOnANewlineInOverwriteModeJoins", 40, "ab\ncd", 2, true, {Key::Right}, "ab cd", 3},
    {"RightAtTheEndStays", 40, "ab", 2, false, {Key::Right}, "ab", 2},
    {"LeftAtTheStartStays", 40, "ab", 0, false, {Key::Left}, "ab", 0},
    {"DownLandsOnTheEmptyRow", 40, EmptyRow, 0, false, {Key::Down}, EmptyRow, 3},
    {"DownTwiceLeavesTheEmptyRow", 40, EmptyRow, 0, false, {Key::Down, Key::Down}, EmptyRow, 4},
    {"UpReturnsToTheEmptyRow", 40, EmptyRow, 0, false, {Key::Down, Key::Down, Key::Up}, EmptyRow, 3},
    {"EndOnARowEndedByANewline", 40, EmptyRow, 0, false, {Key::End}, EmptyRow, 2},
    {"EndOnTheLastRow", 40, EmptyRow, 4, false, {Key::End}, EmptyRow, 6},
    {"DownKeepsTheColumn", 40, "abcd\nefgh", 2, false, {Key::Down}, "abcd\nefgh", 7},
    {"DownOntoAShorterLineStopsAtItsEnd", 40, "abcd\nef\ngh", 3, false, {Key::Down}, "abcd\nef\ngh", 7},
    {"DownOnTheLastRowStays", 40, "ab\ncd", 4, false, {Key::Down}, "ab\ncd", 4},
    {"DownReachesAnEmptyLastRow", 40, "ab\n", 1, false, {Key::Down}, "ab\n", 3},
    {"UpOnTheFirstRowStays", 40, "ab\ncd", 1, false, {Key::Up}, "ab\ncd", 1},
    {"DownOntoAShortWrappedRow", 10, Wrapped, 7, false, {Key::Down}, Wrapped, 11},
    {"UpOntoAShortWrappedRow", 10, Wrapped, 19, false, {Key::Up}, Wrapped, 11},
    {"DownTwiceOverWrappedRows", 10, Wrapped, 7, false, {Key::Down, Key::Down}, Wrapped, 14},
    {"UpFromTheLastWrappedRow", 10, Wrapped, 27, false, {Key::Up}, Wrapped, 17},
    {"EndOnAWrappedRowStopsOnItsBlank", 10, Wrapped, 2, false, {Key::End}, Wrapped, 8},
    {"HomeOnAWrappedRow", 10, Wrapped, 17, false, {Key::Home}, Wrapped, 12},
    {"HomeOnAnEmptyRowStaysOnIt",
     40,
     "",
     0,
     false,
     {'a', 'b', Key::Enter, Key::Enter, 'c', 'd', Key::Up, Key::Home, 'x'},
     "ab\nx\ncd",
     4},
    // The row shows «h»: the blank after the newline is dropped, and Home goes past it.
    {"HomeOnARowLedByADroppedBlankGoesToItsFirstShownCharacter",
     40,
     "",
     0,
     false,
     {' ', 'c', Key::Enter, ' ', 'h', Key::Home, 'X'},
     " c\n Xh",
     5},
    {"HomeOnARowLedByADroppedBlankThenOverwriting",
     40,
     "",
     0,
     false,
     {' ', 'c', Key::Enter, ' ', 'h', Key::Insert, Key::Home, 'X'},
     " c\n X",
     5},
    {"HomeOnARowLedByTwoBlanksStopsBeforeTheShownOne",
     40,
     "",
     0,
     false,
     {' ', 'c', Key::Enter, ' ', ' ', 'h', Key::Home, 'X'},
     " c\n X h",
     5},
    {"EndBeforeARowThatStartsWithABlankStopsOnTheNewline",
     40,
     "",
     0,
     false,
     {'c', 'd', Key::Enter, ' ', 'e', 'f', Key::Up, Key::End, 'y'},
     "cdy\n ef",
     3},
    {"DownOntoTheRestOfACutWord", 8, "abcdefghij", 2, false, {Key::Down}, "abcdefghij", 10},
    {"CtrlTInsideAWord", 40, "ab cd", 1, false, {CtrlT}, "acd", 1},
    {"CtrlTOnTheLastWord", 40, "ab cd", 3, false, {CtrlT}, "ab ", 3},
    {"CtrlTTakesTheNewlineAfterTheWord", 40, "ab\ncd", 0, false, {CtrlT}, "cd", 0},
    {"CtrlYRemovesTheFirstOfTwoRows", 40, "ab\ncd", 0, false, {CtrlY}, "cd", 0},
    {"CtrlYAfterTheLastCharacterDeletesTheLastRow", 40, "ab\ncd", 5, false, {CtrlY}, "ab\n", 3},
    {"CtrlYAfterTheLastCharacterDeletesAnEmptyLastRow", 40, "ab\n", 3, false, {CtrlY}, "ab", 2},
    {"CtrlYInAnEmptyTextDoesNothing", 40, "", 0, false, {CtrlY}, "", 0},
    {"CtrlYOnAnEmptyFirstRowStaysOnTheFirstRow", 40, "\n\nab", 0, false, {CtrlY}, "\nab", 0},
    {"CtrlYOnTheLastRow", 40, "ab\ncd", 4, false, {CtrlY}, "ab\n", 3},
    {"CtrlYOnAWrappedRow", 8, "hello world foo", 7, false, {CtrlY}, "hello foo", 6},
    {"CtrlYOnAnEmptyRowKeepsTheRowsApart", 40, EmptyRow, 3, false, {CtrlY}, "ab\ncd", 3},
    {"CtrlYOnAnEmptyRowBeforeAnother", 40, "ab\n\n\ncd", 3, false, {CtrlY}, "ab\n\ncd", 3},
    {"EnterHomeCtrlYDeleteInAnEmptyWindow",
     40,
     "",
     0,
     false,
     {Key::Enter, Key::Home, CtrlY, Key::Delete},
     "",
     0},
    {"TypingAfterCtrlYInAnEmptyWindowLandsInTheText",
     40,
     "",
     0,
     false,
     {Key::Enter, Key::Home, CtrlY, 'x', 'y'},
     "xy",
     2},
    {"PageDownMovesNineRowsKeepingTheColumn", 20, Thirty, 2, false, {Key::PageDown}, Thirty, 38},
    {"PageDownStopsAtTheLastRow", 20, Thirty, 101, false, {Key::PageDown}, Thirty, 117},
    {"PageDownOntoAShortLastRowStopsAtItsEnd",
     20,
     Thirty + "\nab",
     4 * 29 + 3,
     false,
     {Key::PageDown},
     Thirty + "\nab",
     4 * 30 + 2},
    {"PageDownOntoAnEmptyLastRow", 40, "ab\n\n", 0, false, {Key::PageDown}, "ab\n\n", 4},
    {"PageUpOntoAnEmptyRow", 20, "ab\n\n" + Lines(12), 36, false, {Key::PageUp}, "ab\n\n" + Lines(12), 3},
    {"PageUpMovesNineRowsBack", 20, Thirty, 82, false, {Key::PageUp}, Thirty, 46},
    {"PageUpStopsAtTheFirstRow", 20, Thirty, 13, false, {Key::PageUp}, Thirty, 1},
    {"PageDownOntoARowOpenedByADroppedBlank",
     12,
     DroppedBlankRow,
     0,
     false,
     {Key::PageDown},
     DroppedBlankRow,
     17},
    {"PageUpOntoARowOpenedByADroppedBlank",
     12,
     RowsAfterTheDroppedBlank,
     34,
     false,
     {Key::PageUp},
     RowsAfterTheDroppedBlank,
     17},
    {"PageDownOntoTheRestOfACutWord", 8, "abcdefghij", 0, false, {Key::PageDown}, "abcdefghij", 9},
    // Windows of one to four rows have scroll margins of 0; the cursor stays inside anyway.
    {"DownInAOneRowWindow", 40, FiveLines, 0, false, {Key::Down, Key::Down}, FiveLines, 4, 1},
    {"DownInATwoRowWindow", 40, FiveLines, 0, false, {Key::Down, Key::Down, Key::Down}, FiveLines, 6, 2},
    {"DownInAThreeRowWindow", 40, FiveLines, 0, false, {Key::Down, Key::Down, Key::Down}, FiveLines, 6, 3},
    {"DownInAFourRowWindow",
     40,
     FiveLines,
     0,
     false,
     {Key::Down, Key::Down, Key::Down, Key::Down},
     FiveLines,
     8,
     4},
    {"UpInAOneRowWindow", 40, FiveLines, 8, false, {Key::Up, Key::Up}, FiveLines, 4, 1},
    {"InsertTogglesToOverwrite", 40, "abc", 0, false, {Key::Insert, 'X'}, "Xbc", 1},
    {"EnterInsertsANewline", 40, "abcd", 2, false, {Key::Enter}, "ab\ncd", 3},
};

class EditingScenario : public testing::TestWithParam<Scenario> {
 protected:
  TestHost host;
};

TEST_P(EditingScenario, GivesTheTextAndCursor) {
  const Scenario& scenario = GetParam();
  // The window starts in column 1, so its right corner equals its width. The bottom corner is
  // inclusive, hence the - 1: nine rows from row 2 end at row 10.
  PanelWindow window(1, Top, static_cast<int16_t>(scenario.width),
                     static_cast<int16_t>(Top + scenario.rows - 1), scenario.before.c_str());
  ASSERT_EQ(window.setCursor(TextOffset(scenario.cursorBefore)), 0);
  if (scenario.overwrite) window.handleKey(Key::Insert);
  // Drawn once before the first key, since the cases describe keys typed into a window already on
  // the screen.
  window.redraw();
  for (uint16_t key : scenario.keys) {
    window.handleKey(key);
    // Checked after each key and not only at the end, so the test stops at the key that broke the
    // window. A later key could repair the state and hide it.
    ASSERT_EQ(window.invariantViolation(), "");
    // This row is counted from the top of the window, not of the text, so it must stay below the
    // height however far the text has scrolled.
    ASSERT_LT(window.rows().cursorWindowRow().value(), window.view().height().value())
        << "the cursor left the window";
  }
  EXPECT_EQ(std::string(window.getText()), scenario.after);
  EXPECT_EQ(window.text().cursor().value(), scenario.cursorAfter);
}

// The case's name becomes the end of the test's name. GoogleTest requires these to be unique and
// to hold only letters, digits and underscores, which is why the names in the table have no
// blanks.
INSTANTIATE_TEST_SUITE_P(Keys, EditingScenario, testing::ValuesIn(Scenarios),
                         [](const testing::TestParamInfo<Scenario>& testCase) {
                           return testCase.param.name;
                         });

// The rows of the wrapped text: Up and Down reach the row next to the cursor's.
TEST(CursorRows, UpAndDownReachTheNeighbouringRowOfWrappedText) {
  TestHost host;
  PanelWindow window(1, Top, 10, Bottom, Wrapped.c_str());
  window.redraw();
  // The text has four rows, 0 to 3. The repeated 3 is a Down on the last row, which must stay
  // there; the repeated 0 below does the same for Up on the first.
  const uint16_t downRows[] = {1, 2, 3, 3};
  for (uint16_t expected : downRows) {
    window.handleKey(Key::Down);
    EXPECT_EQ(window.rows().cursorTextRow().value(), expected);
  }
  const uint16_t upRows[] = {2, 1, 0, 0};
  for (uint16_t expected : upRows) {
    window.handleKey(Key::Up);
    EXPECT_EQ(window.rows().cursorTextRow().value(), expected);
  }
}

struct GrowthCase {
  int typed;
  uint16_t bufferSize;
};

class BufferGrowth : public testing::TestWithParam<GrowthCase> {
 protected:
  TestHost host;
};

// The 514th character still fits 1,025 bytes; the 515th (typed into 514) grows the buffer.
TEST_P(BufferGrowth, GrowsWhenFewerThan512BytesWouldBeFree) {
  PanelWindow window(1, Top, 40, Bottom, "");
  window.redraw();
  // Cycles through the alphabet by i % 26, so the keys are all plain letters and each one adds
  // exactly one character.
  for (int i = 0; i < GetParam().typed; ++i) window.handleKey(static_cast<uint16_t>('a' + i % 26));
  EXPECT_EQ(window.text().length().value(), GetParam().typed);
  // The room is judged before the character goes in. Typing into 513 leaves 1025 - 513 = 512 bytes
  // free, which is enough; typing into 514 leaves 511, so the buffer first grows by 1024 to 2049.
  EXPECT_EQ(window.text().bufferSize(), GetParam().bufferSize);
  EXPECT_EQ(window.invariantViolation(), "");
}

// The two cases sit on either side of the limit, so a shift by one character in either direction
// fails one of them.
INSTANTIATE_TEST_SUITE_P(Threshold, BufferGrowth,
                         testing::Values(GrowthCase{514, 1025}, GrowthCase{515, 2049}));

class FullText : public testing::Test {
 protected:
  // The hook is set through a free function and would outlive the test, so it is taken out here
  // even when a test ends early.
  void TearDown() override { SetWindowAllocationFailure(nullptr); }
  TestHost host;
};

TEST_F(FullText, RefusesTheNextCharacterAndStillTakesEscapeAndCursorKeys) {
  MessageWindow window(1, Top, 61, Bottom, "");
  // 65024 is the most a window takes: the last character is typed into 65023, with 65535 - 65023 =
  // 512 bytes free. One more would find 511 free and a buffer already at its largest size.
  for (int i = 0; i < 65024; ++i) window.handleKey('a');
  ASSERT_EQ(window.text().length().value(), 65024);
  EXPECT_EQ(window.text().bufferSize(), 65535);
  window.redraw();
  // The refused "x" must not move the cursor. Two Lefts then take it from 65024 to 65022, where
  // "y" is refused in the middle of the text as well, and Escape still ends the loop.
  host.addLocalKeys("x");
  host.addLocalKey(Key::Left);
  host.addLocalKey(Key::Left);
  host.addLocalKeys("y");
  host.addLocalKey(Key::Escape);
  EXPECT_EQ(host.run([&] { window.runUntilEscape(); }), TestHost::Outcome::Returned);
  EXPECT_FALSE(window.isFailed());
  EXPECT_EQ(window.text().length().value(), 65024);
  EXPECT_EQ(window.text().cursor().value(), 65022);
  EXPECT_EQ(std::string(window.getText()), std::string(65024, 'a'));
  EXPECT_EQ(window.invariantViolation(), "");
}

TEST_F(FullText, AFailedGrowthDropsTheCharacterAndKeepsReadingKeys) {
  PanelWindow window(1, Top, 40, Bottom, "");
  window.redraw();
  for (int i = 0; i < 514; ++i) window.handleKey('a');
  // Refuses only a request of exactly 2049 bytes, the size the buffer wants when it grows from
  // 1025; other requests go through.
  SetWindowAllocationFailure([](size_t bytes) { return bytes == 2049; });
  window.handleKey('b');
  // Unlike a failed setText, a failed growth does not mark the window failed: the old buffer is
  // still whole, and only the typed character is lost.
  EXPECT_FALSE(window.isFailed());
  EXPECT_EQ(window.text().length().value(), 514);
  EXPECT_EQ(window.text().bufferSize(), 1025);
  host.addLocalKeys("c");
  // 0 stands for no key yet, so the loop polls until the queued "c" arrives.
  uint16_t key = 0;
  host.run([&] {
    while (key == 0) key = window.pollKey();
  });
  EXPECT_EQ(key, 'c');
  SetWindowAllocationFailure(nullptr);
  // The text is still 514 long, so this key asks for the same growth again. With the hook gone it
  // succeeds, and "c" follows the last "a" with no trace of the lost "b".
  window.handleKey(key);
  EXPECT_EQ(std::string(window.getText()), std::string(514, 'a') + "c");
  EXPECT_EQ(window.text().bufferSize(), 2049);
  EXPECT_EQ(window.invariantViolation(), "");
}

// A window that is not editable still moves its cursor but never changes its text.
TEST(ReadOnlyWindow, MovesTheCursorAndChangesNothing) {
  TestHost host;
  PanelWindow window(1, Top, 40, Bottom, "ab\ncd");
  window.setEditable(false);
  window.redraw();
  // Enter comes last because it is the one key here that moves the cursor. From offset 0 it goes
  // down to the start of "cd" at offset 3, so any other result means an earlier key had an effect.
  for (uint16_t key : {uint16_t{'x'}, Key::Backspace, Key::Delete, CtrlT, CtrlY, Key::Enter}) {
    window.handleKey(key);
  }
  EXPECT_EQ(std::string(window.getText()), "ab\ncd");
  EXPECT_EQ(window.text().cursor().value(), 3);  // Enter moved it down instead
}

}  // namespace
