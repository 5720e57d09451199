// SPDX-License-Identifier: MIT
// Random key sequences into message windows of several shapes: after every key the window
// keeps its invariants (text length, cursor within the text and its display row within the
// window, row starts, row images), Up and Down move by exactly one row, and from the state
// each key leaves Home and End keep the row while PgDn and PgUp move by one window, and a
// letter typed after Home starts the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "editor/message_window.hpp"
#include "host/testing/test_host.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

// Keys weighted towards typing, so that texts get long enough to wrap and scroll.
const uint16_t KeyPool[] = {
    'a',           'b',         'c',        'd',         'e',
    'T',           'e',         'h',        ' ',         ' ',
    ' ',           '.',         ',',        '!',         '>',
    'u',           'm',         Key::Enter, Key::Enter,  Key::Backspace,
    Key::Delete,   0x14,        0x19,       Key::Left,   Key::Right,
    Key::Up,       Key::Down,   Key::Home,  Key::End,    Key::PageUp,
    Key::PageDown, Key::Insert, Key::F1,    Key::Escape, 0x16,
};

struct Shape {
  int16_t left, top, right, bottom;
};

// The message screens' window, a narrow one, and small ones down to one row.
const Shape Shapes[] = {{10, 9, 70, 17}, {2, 2, 9, 10}, {5, 5, 7, 7}, {1, 3, 20, 7},
                        {1, 3, 20, 4},   {1, 3, 20, 6}, {1, 3, 12, 3}};

// The row that each of Home, End, PgDn and PgUp must reach from the window's state.
uint16_t RowAfter(uint16_t key, const MessageWindow& window) {
  const uint32_t row = window.rows().cursorTextRow().value();
  if (key == Key::PageDown)
    return static_cast<uint16_t>(
        std::min<uint32_t>(window.rows().lastRow().value(), row + window.view().height().value()));
  if (key == Key::PageUp)
    return static_cast<uint16_t>(row > window.view().height().value() ? row - window.view().height().value()
                                                                      : 0);
  return static_cast<uint16_t>(row);
}

// Tries each row move from the current state, then puts the cursor back where it was.
void CheckRowMoves(MessageWindow& window, const std::string& keys) {
  for (uint16_t move : {Key::Home, Key::End, Key::PageDown, Key::PageUp}) {
    const uint16_t cursor = window.text().cursor().value();
    const uint16_t expected = RowAfter(move, window);
    window.handleKey(move);
    ASSERT_EQ(window.rows().cursorTextRow().value(), expected) << "move " << move << " after keys " << keys;
    ASSERT_EQ(window.invariantViolation(), "") << "move " << move << " after keys " << keys;
    window.setCursor(TextOffset(cursor));
    window.handleKey(Key::F1);  // laid out again: a key without an operation refreshes only
  }
}

// On the first row of a line, Home and a typed letter: the letter is the row's first shown
// character, followed by what the row showed (overwriting: in place of its first). Then the
// text and cursor are put back.
void CheckTypingAfterHome(MessageWindow& window, const std::string& keys) {
  const uint16_t width = window.view().width().value();
  if (width < 3) return;
  const std::string text = window.getText();
  const uint16_t cursor = window.text().cursor().value();
  const std::string before(window.view().rowImage(window.rows().cursorWindowRow()));
  window.handleKey(Key::Home);
  const uint16_t home = window.text().cursor().value();
  const uint16_t line = window.rows().cursorTextRow().value();
  // The line starts at most one blank before Home: the blank a row after a newline drops.
  const size_t lineStart = home == 0 ? 0 : text.rfind('\n', home - 1u) + 1;
  const bool firstRowOfALine = home == lineStart || (home == lineStart + 1 && text[lineStart] == ' ');
  const bool inserting = window.text().insertMode();
  const bool joinsTheNextLine = !inserting && (home == text.size() || text[home] == '\n');
  window.handleKey('Q');
  if (firstRowOfALine && !joinsTheNextLine && window.rows().cursorTextRow().value() == line) {
    const std::string expected = "Q" + before.substr(inserting ? 0 : 1);
    const std::string after(window.view().rowImage(window.rows().cursorWindowRow()));
    ASSERT_EQ(after.substr(0, 2), expected.substr(0, 2))
        << "row «" << before << "» after keys " << keys << (inserting ? "" : " (overwriting)");
  }
  ASSERT_EQ(window.setText(text.c_str()), 0);
  window.setCursor(TextOffset(cursor));
  window.handleKey(Key::F1);
}

TEST(MessageWindowProperty, RandomKeysKeepTheInvariants) {
  TestHost host;
  ScratchDirectory directory;
  const std::string list = directory.path("VELDRIN.LST");
  WriteBytes(list, "teh\r\nthe\r\num\r\n\r\nTe\r\nabcdefghijklmnop\r\n");
  std::mt19937 random(20261222);
  std::uniform_int_distribution<size_t> pickKey(0, std::size(KeyPool) - 1);
  std::uniform_int_distribution<int> pickLength(1, 120);
  for (int sequence = 0; sequence < 2000; ++sequence) {
    const Shape& shape = Shapes[sequence % std::size(Shapes)];
    MessageWindow window(shape.left, shape.top, shape.right, shape.bottom,
                         sequence % 3 == 0 ? "> quoted\n\nabc def ghi jkl mno" : "");
    window.loadReplacements(list.c_str());
    window.redraw();
    const int length = pickLength(random);
    std::string keys;
    for (int i = 0; i < length; ++i) {
      const uint16_t key = KeyPool[pickKey(random)];
      const uint16_t rowBefore = window.rows().cursorTextRow().value();
      const bool rowBelow = window.rows().lastRow().value() > rowBefore;
      window.handleKey(key);
      keys += std::to_string(key) + ' ';
      const std::string violation = window.invariantViolation();
      ASSERT_EQ(violation, "") << "sequence " << sequence << " keys " << keys;
      ASSERT_LT(window.rows().cursorWindowRow().value(), window.view().height().value())
          << "sequence " << sequence << " keys " << keys;
      // Up and Down always reach the neighbouring row when there is one.
      if (key == Key::Down && rowBelow) {
        ASSERT_EQ(window.rows().cursorTextRow().value(), rowBefore + 1) << keys;
      }
      if (key == Key::Up && rowBefore > 0) {
        ASSERT_EQ(window.rows().cursorTextRow().value(), rowBefore - 1) << keys;
      }
      CheckRowMoves(window, keys);
      CheckTypingAfterHome(window, keys);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
