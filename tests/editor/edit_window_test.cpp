// SPDX-License-Identifier: MIT
#include "editor/edit_window.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/testing/test_host.hpp"
#include "tests/editor/editor_test_support.hpp"

namespace {

// Checks an edit window's layout, text storage and redrawing against a test host that records each
// drawing call and keeps the screen's characters. A test builds a window from its corners and a
// text, moves it, replaces its text or sends it keys, then compares the view, the row index, the
// text buffer and the host's calls. Building a window draws nothing, so tests that look at the
// screen redraw first or make a call that redraws. Failing allocations are simulated through a
// hook that is asked about each request, and the window's own invariant check closes many of the
// tests.
class EditWindowTest : public ::testing::Test {
 protected:
  TestHost host;
};

// Corners are inclusive, so columns 10 to 70 give a width of 61. The buffer is the text's length
// plus 1025 bytes, and the row capacity is a tenth of it rounded down: 50 characters give 1075
// bytes and 107 rows. The scroll row is (height - 1) / 2 in these cases, 4 for both 9 and 10 rows,
// and the margin is half of that, so a window one row high has 0 for both.
TEST_F(EditWindowTest, GeometryAndSizesFollowTheCornersAndTheText) {
  struct Case {
    int16_t left, top, right, bottom;
    std::string text;
    uint16_t width, height, scrollRow, margin, bufferSize, rowCapacity;
  };
  const Case cases[] = {
      {.left = 10,
       .top = 9,
       .right = 70,
       .bottom = 17,
       .text = "",
       .width = 61,
       .height = 9,
       .scrollRow = 4,
       .margin = 2,
       .bufferSize = 1025,
       .rowCapacity = 102},  // the message windows
      {.left = 1,
       .top = 1,
       .right = 80,
       .bottom = 1,
       .text = "abc",
       .width = 80,
       .height = 1,
       .scrollRow = 0,
       .margin = 0,
       .bufferSize = 1028,
       .rowCapacity = 102},
      {.left = 5,
       .top = 3,
       .right = 20,
       .bottom = 12,
       .text = std::string(50, 'x'),
       .width = 16,
       .height = 10,
       .scrollRow = 4,
       .margin = 2,
       .bufferSize = 1075,
       .rowCapacity = 107},
      {.left = 3,
       .top = 2,
       .right = 3,
       .bottom = 7,
       .text = "",
       .width = 1,
       .height = 6,
       .scrollRow = 2,
       .margin = 1,
       .bufferSize = 1025,
       .rowCapacity = 102},
  };
  for (const Case& c : cases) {
    EditWindow window(c.left, c.top, c.right, c.bottom, c.text.c_str());
    SCOPED_TRACE(c.left);
    EXPECT_EQ(window.view().width().value(), c.width);
    EXPECT_EQ(window.view().height().value(), c.height);
    EXPECT_EQ(window.rows().scrollUpRow().value(), c.scrollRow);
    EXPECT_EQ(window.rows().scrollDownRow().value(), c.scrollRow);
    EXPECT_EQ(window.rows().topMargin().value(), c.margin);
    EXPECT_EQ(window.rows().bottomMargin().value(), c.margin);
    EXPECT_EQ(window.text().bufferSize(), c.bufferSize);
    EXPECT_EQ(window.rows().rowCapacity(), c.rowCapacity);
    EXPECT_EQ(window.text().allocatedBytes(), c.bufferSize);
    EXPECT_EQ(window.getText(), c.text);
    EXPECT_EQ(window.text().length().value(), c.text.size());
  }
}

// Callers may build a window before they want it on the screen, so the host must have seen no call
// at all, not even one that sets a colour.
TEST_F(EditWindowTest, ANewWindowHasItsDefaultsAndDrawsNothing) {
  EditWindow window(10, 9, 70, 17, "hello");
  EXPECT_FALSE(window.isFailed());
  EXPECT_EQ(window.view().textColor(), 0x75);
  EXPECT_EQ(window.rows().topRowStart().value(), 0);
  EXPECT_EQ(window.text().cursor().value(), 0);
  EXPECT_EQ(window.rows().cursorTextRow().value(), 0);
  EXPECT_EQ(window.text().editable(), 1);
  EXPECT_EQ(window.text().insertMode(), 1);
  EXPECT_EQ(window.view().frameStyle(), -1);
  EXPECT_EQ(window.view().frameColorTopLeft(), 0x78);
  EXPECT_EQ(window.view().frameColorBottomRight(), 0x7F);
  EXPECT_EQ(window.view().framePadded(), 1);
  EXPECT_EQ(window.output().mode(), TerminalStream::HostMode);
  EXPECT_EQ(window.output().flags(), TerminalOutput::ToTerminal);
  EXPECT_EQ(window.input().mode(), TerminalStream::HostMode);
  EXPECT_EQ(window.input().flags(), TerminalInput::FromKeyboard);
  for (WindowRow row; row < window.view().height(); ++row) EXPECT_EQ(window.view().shownRow(row)[0], '\0');
  EXPECT_TRUE(host.calls().empty());
}

// An offset equal to the length is valid: it is the place after the last character, where typing
// appends. One past it returns 1 and leaves the cursor where it was.
TEST_F(EditWindowTest, SetCursorAcceptsOffsetsUpToTheTextLength) {
  EditWindow window(10, 9, 70, 17, "abc");
  EXPECT_EQ(window.setCursor(TextOffset(3)), 0);
  EXPECT_EQ(window.text().cursor().value(), 3);
  EXPECT_EQ(window.setCursor(TextOffset(4)), 1);
  EXPECT_EQ(window.text().cursor().value(), 3);
}

// A result of 1 means refused, with the old bounds kept and nothing drawn. A width of one column
// is refused here although the constructor takes it. The scroll row and margin stay those of the
// nine-row window, 4 and 2, even when the new height is 1 or 5; they are not worked out again from
// the new bounds.
TEST_F(EditWindowTest, SetBoundsRefusesImpossibleCornersAndKeepsTheScrollValues) {
  struct Case {
    int16_t left, top, right, bottom;
    uint16_t result;
  };
  const Case cases[] = {
      {.left = 20, .top = 5, .right = 20, .bottom = 9, .result = 1},   // one column wide
      {.left = 20, .top = 5, .right = 19, .bottom = 9, .result = 1},   // right before left
      {.left = -1, .top = 5, .right = 30, .bottom = 9, .result = 1},   // left off the screen
      {.left = 20, .top = -1, .right = 30, .bottom = 9, .result = 1},  // top off the screen
      {.left = 20, .top = 5, .right = 30, .bottom = 4, .result = 1},   // bottom above top
      {.left = 20, .top = 5, .right = 30, .bottom = 5, .result = 0},   // one row high
      {.left = 20, .top = 5, .right = 21, .bottom = 9, .result = 0},   // two columns wide
  };
  for (const Case& c : cases) {
    EditWindow window(10, 9, 70, 17, "text");
    host.clearCalls();
    EXPECT_EQ(window.setBounds(c.left, c.top, c.right, c.bottom, 0), c.result) << c.left << "," << c.right;
    if (c.result == 1) {
      EXPECT_EQ(window.view().left(), 10);
      EXPECT_EQ(window.view().width().value(), 61);
      EXPECT_EQ(window.view().height().value(), 9);
      EXPECT_TRUE(host.calls().empty());
    } else {
      EXPECT_EQ(window.view().width().value(), c.right - c.left + 1);
      EXPECT_EQ(window.view().height().value(), c.bottom - c.top + 1);
      EXPECT_EQ(window.rows().scrollUpRow().value(), 4);
      EXPECT_EQ(window.rows().topMargin().value(), 2);
      EXPECT_FALSE(host.calls().empty());  // redrawn
      EXPECT_EQ(window.invariantViolation(), "");
    }
  }
}

// Regression: the row index kept the old width's row numbers, so the next layout started
// from a row start of the old width.
TEST_F(EditWindowTest, SetBoundsLaysTheTextOutAgainForTheNewWidth) {
  // The loop ends at exactly 1200 characters, 240 words of five. At width 61 a row holds twelve
  // words, so the cursor at the end lies some twenty rows down in a window of nine; at width 10 a
  // row holds two, and the same text needs far more rows.
  std::string text;
  while (text.size() < 1200) text += "word ";
  EditWindow window(10, 9, 70, 17, text.c_str());
  window.setCursor(window.text().length());
  window.redraw();
  ASSERT_GT(window.rows().cursorTextRow().value(),
            window.view().height().value());  // the next layout starts below row 0
  ASSERT_EQ(window.setBounds(10, 9, 19, 12, 0), 0);

  // A window built at the new size has no older layout to carry over, so its row starts and cursor
  // position are the measure for the moved one.
  EditWindow fresh(10, 9, 19, 12, text.c_str());
  fresh.setCursor(fresh.text().length());
  fresh.redraw();
  EXPECT_EQ(RowStarts(window), RowStarts(fresh));
  EXPECT_EQ(window.rows().cursorTextRow().value(), fresh.rows().cursorTextRow().value());
  EXPECT_EQ(window.rows().cursorCol().value(), fresh.rows().cursorCol().value());
  EXPECT_EQ(window.invariantViolation(), "");
}

// Width 4 puts "abcd" on screen row 2 and "efgh" on row 3. Screen columns count from 1 and string
// positions from 0, so column 3 is position 2. The new window is a single row of five, which shows
// "abcde" only.
TEST_F(EditWindowTest, SetBoundsCanClearTheOldAreaFirst) {
  EditWindow window(3, 2, 6, 3, "abcdefgh");
  window.redraw();
  EXPECT_EQ(host.textRow(2).substr(2, 4), "abcd");
  EXPECT_EQ(window.setBounds(10, 10, 14, 10, 1), 0);
  EXPECT_EQ(host.textRow(2).substr(2, 4), "    ");
  EXPECT_EQ(host.textRow(3).substr(2, 4), "    ");
  EXPECT_EQ(host.textRow(10).substr(9, 5), "abcde");
}

TEST_F(EditWindowTest, SetBoundsClearsTheOldAreaWithoutSettingAColourBeforeItRedraws) {
  EditWindow window(3, 2, 6, 3, "abcdefgh");
  window.redraw();
  host.clearCalls();
  ASSERT_EQ(window.setBounds(10, 10, 13, 11, 1), 0);
  // Each old row is blanked by one move and one string of four blanks, the old width. The colour
  // call must come after both rows, as the start of the redraw.
  const std::vector<std::string> cleared = {"HostGotoXY(3,2)", "HostPrintf(\"    \")", "HostGotoXY(3,3)",
                                            "HostPrintf(\"    \")", "HostSetColor(0x75)"};
  ASSERT_GE(host.calls().size(), cleared.size());
  EXPECT_EQ(std::vector<std::string>(host.calls().begin(), host.calls().begin() + 5), cleared);
}

TEST_F(EditWindowTest, SetTextReplacesTheTextStartsAtItsTopAndRedraws) {
  EditWindow window(3, 2, 12, 3, "first text");
  window.setCursor(TextOffset(7));
  window.redraw();
  host.clearCalls();
  EXPECT_EQ(window.setText(""), 0);
  EXPECT_EQ(window.text().bufferSize(), 1025);
  // Here the allocation is larger than the size the window counts with, 2049 bytes against 1025.
  // After construction the two are equal, so code must not take one for the other.
  EXPECT_EQ(window.text().allocatedBytes(), 2049u);
  EXPECT_EQ(window.rows().rowCapacity(), 102);
  EXPECT_EQ(window.text().length().value(), 0);
  EXPECT_EQ(window.text().cursor().value(), 0);
  EXPECT_FALSE(host.calls().empty());
  EXPECT_EQ(window.setText("second"), 0);
  // The four blanks after "second" belong to the check: the redraw has to fill the ten-column row
  // to its end, or remains of a longer text would stay visible.
  EXPECT_EQ(host.textRow(2).substr(2, 10), "second    ");
  EXPECT_EQ(window.invariantViolation(), "");
}

// Regression: the 16-bit buffer size wrapped for a text of 64,511 characters or more, and
// the copy overran the much smaller buffer.
TEST_F(EditWindowTest, ATextNearTheCeilingGetsTheLargestBuffer) {
  // 65000 + 1025 is 66025, which does not fit 16 bits and would wrap to 489, so the size has to be
  // capped before it is stored.
  std::string longText(65000, 'x');
  EditWindow window(10, 9, 70, 17, longText.c_str());
  EXPECT_EQ(window.text().bufferSize(), EditWindow::MaximumBufferSize);
  EXPECT_EQ(window.text().length().value(), 65000);
  EXPECT_EQ(window.setText(longText.c_str()), 0);
  EXPECT_EQ(window.text().bufferSize(), EditWindow::MaximumBufferSize);
  EXPECT_EQ(std::strlen(window.getText()), 65000u);
}

// Every key the window has an operation for, a typed character and one without an operation.
void PressEveryKey(EditWindow& window) {
  // The braces give 'a' the same type as the Key constants; a list of mixed types would not
  // compile in this loop.
  for (uint16_t key :
       {uint16_t{'a'}, Key::Backspace, Key::Enter, Key::CtrlT, Key::CtrlY, Key::Home, Key::Up, Key::PageUp,
        Key::Left, Key::Right, Key::End, Key::Down, Key::PageDown, Key::Insert, Key::Delete, Key::F1})
    window.handleKey(key);
}

// Every allocation of the construction, made to fail one at a time: the window is failed,
// and drawing, every key, a move and text replacement never reach a buffer it does not have.
TEST_F(EditWindowTest, AFailedAllocationLeavesAFailedWindowThatStaysSafe) {
  // The first pass only counts: its hook returns false, which lets every request through. The
  // second pass builds one window for each counted request and refuses that one.
  int allocations = 0;
  {
    AllocationFailure counting([&](size_t) {
      ++allocations;
      return false;
    });
    EditWindow window(10, 9, 14, 11, "hello");
  }
  ASSERT_EQ(allocations, 4);  // text, index, row images, shown rows
  for (int failing = 0; failing < allocations; ++failing) {
    SCOPED_TRACE(failing);
    int seen = 0;
    // seen starts at 0 for each window and rises with every request, so exactly one fails: with
    // failing at 2 it is the third, the row images. Later requests, such as any made by setBounds,
    // succeed, and the window must still hold its invariants with one buffer missing from the
    // start.
    AllocationFailure failure([&](size_t) { return seen++ == failing; });
    EditWindow window(10, 9, 14, 11, "hello");
    EXPECT_TRUE(window.isFailed());
    window.redraw();
    PressEveryKey(window);
    window.setBounds(10, 9, 15, 12, 1);
    EXPECT_EQ(window.invariantViolation(), "");
  }
}

TEST_F(EditWindowTest, SetTextReportsAFailedAllocationAndRecoversOnTheNext) {
  struct Case {
    int failingAllocation;  // 0 the text buffer, 1 the row index
  };
  for (Case c : {Case{0}, Case{1}}) {
    EditWindow window(10, 9, 14, 11, "hello");
    int seen = 0;
    {
      AllocationFailure failure([&](size_t) { return seen++ == c.failingAllocation; });
      // The hook is installed after construction, so request 0 is the first one made by setText
      // itself. Either failure returns 1 and marks the window failed.
      EXPECT_EQ(window.setText("new"), 1);
    }
    EXPECT_TRUE(window.isFailed());
    window.redraw();
    PressEveryKey(window);
    EXPECT_EQ(window.invariantViolation(), "");
    // A failed window is not lost: the next setText that gets its memory clears the failure and
    // holds the new text.
    EXPECT_EQ(window.setText("again"), 0);
    EXPECT_FALSE(window.isFailed());
    EXPECT_STREQ(window.getText(), "again");
  }
}

}  // namespace
