// SPDX-License-Identifier: MIT
// Golden screens of the compose and show screens: text rows as pictures, attribute rows
// through a legend (see the fixture). Each screen is checked whole, in three bands: the head
// (rows 1-7) and the foot (rows 19-24) that screens share, and the window (rows 8-18).

#include <gtest/gtest.h>

#include "message/compose_and_send.hpp"
#include "message/receive_and_show.hpp"
#include "tests/message/message_screen_fixture.hpp"

namespace {

// Legend: . grey on black  W white on blue  k black on blue  Y yellow on blue  M light
// magenta on blue  R light red on blue  c cyan on blue  C light cyan on blue  b light blue
// on blue  n brown on blue  g light grey on blue  G light green on blue  + white on cyan
// - black on cyan  q blue on cyan  # black on light grey (the parking mark)

// Rows of the screen as pictures, each literal beginning with a newline.
struct Band {
  // Box-drawing characters and the parking block take several bytes each in UTF-8, so a byte
  // offset in this string is not a screen column. Rows end at their last visible character, and
  // the comparison holds only if rows() returns them without trailing blanks too.
  const char* text;
  // One legend letter for each of the 80 columns, blank cells included. This catches what the text
  // cannot show, such as the black shadow cells (k) to the right of a box and below it.
  const char* attributes;
};

constexpr const char* HeadAttributes = R"(
MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM
................................................................................
..WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...
................................................................................
)";

// The title and the box of the recipient and subject.
constexpr Band ComposeHead = {R"(
  Veldrin V1.00 - online messages between the lines - (C) 2026 The Veldrin Team

   ┌───────────────────────────────────────────────────────────────────────┐
   │To / Node........: Carl Dorn on Line 03                                │
   │Subject..........: Lunch?                                              │
   └───────────────────────────────────────────────────────────────────────┘

)",
                              HeadAttributes};

// The title and the box of the sender and subject.
constexpr Band ShowHead = {R"(
  Veldrin V1.00 - online messages between the lines - (C) 2026 The Veldrin Team

   ┌───────────────────────────────────────────────────────────────────────┐
   │From / Node......: Carl Dorn on Line 03                                │
   │Subject..........: Lunch?                                              │
   └───────────────────────────────────────────────────────────────────────┘

)",
                           HeadAttributes};

// The Esc hint of the writing screen.
constexpr Band WritingFoot = {R"(

 ┌────────────────────────────────────────────────────────────────────────────┐
 │    Press <ESC> for menu options                                            │
 └────────────────────────────────────────────────────────────────────────────┘


)",
                              R"(
................................................................................
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
................................................................................
................................................................................
)"};

// A page waiting for any key: the status row asks for it, the cursor parked on row 19.
constexpr Band KeyWaitFoot = {R"(
                                                                              █
 ┌────────────────────────────────────────────────────────────────────────────┐
 │ Press any Key to continue...                                               │
 └────────────────────────────────────────────────────────────────────────────┘


)",
                              R"(
..............................................................................#.
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWWYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYWWkk
WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
................................................................................
................................................................................
)"};

// Rows 19-24 for both feet of the show screen. The status text stays white on blue here, while the
// key-wait foot turns it yellow. The parking mark is in column 79 of row 24, so it must line up
// with the block that ends the last text row of both feet.
constexpr const char* ShowFootAttributes = R"(
................................................................................
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
................................................................................
..............................................................................#.
)";

// The announcement's status row, the cursor parked on row 24.
constexpr Band AnnouncementFoot = {R"(

 ┌────────────────────────────────────────────────────────────────────────────┐
 │  Oh, here is a Online Message for you !!                                   │
 └────────────────────────────────────────────────────────────────────────────┘

                                                                              █
)",
                                   ShowFootAttributes};

// The reading screen's Esc hint, the cursor parked on row 24.
constexpr Band ReadingFoot = {R"(

 ┌────────────────────────────────────────────────────────────────────────────┐
 │    Press <ESC> to leave...                                                 │
 └────────────────────────────────────────────────────────────────────────────┘

                                                                              █
)",
                              ShowFootAttributes};

// A message from Carl Dorn on line 3 waits for line 1, which writes back to him.
class GoldenScreenTest : public MessageScreenTest {
 protected:
  // GoogleTest builds a new fixture for every test, so each one starts from this setup and from an
  // unused key script. The compose tests get the waiting file as well, though their pictures show
  // nothing of it.
  GoldenScreenTest() {
    run.targetLine = 3;
    run.recipientName = "Carl Dorn";
    // The first line is the sender as the header shows it, the second the subject, and the rest
    // the body, which fills rows 9 to 11 of the window. The row starting with ">" is there to get
    // the quote colour. The last row has no line end, so the pictures also cover a body that stops
    // without one.
    WriteBytes(pathOf(1), "Carl Dorn on Line 03\r\nLunch?\r\nAt noon\r\n> in the hall\r\nBring a friend");
  }
  // Types the keys into the compose screen and leaves the host showing whatever was there when the
  // script ran out. A failed ASSERT leaves just this helper, not the test, so the expectScreen
  // call after it still runs and reports the screen as well.
  void compose(const std::string& keys) {
    // The whole script has to be queued before the run, because nothing feeds keys while the
    // screen code is running.
    host.addLocalKeys(keys);
    // ScriptExhausted means the code was still asking for a key, so the picture under test is
    // still up. Returned would mean that the keys had closed the screen, and the comparison would
    // then look at something else.
    ASSERT_EQ(host.run([this] { ComposeAndSend(run); }), TestHost::Outcome::ScriptExhausted);
  }
  // The counterpart of compose() for the waiting message, with the same rule: the script must stop
  // one key short of leaving the screen. An empty script is valid and stops at the first wait.
  void show(const std::string& keys) {
    host.addLocalKeys(keys);
    ASSERT_EQ(host.run([this] { ShowWaitingMessage(run); }), TestHost::Outcome::ScriptExhausted);
  }
  // Skips exactly one byte, so each literal must open its first row on a new line; otherwise that
  // row loses its first character. The newline after the last row stays, so rows() and
  // attributes() must end every row with one. Returning a std::string makes EXPECT_EQ compare
  // contents rather than pointers.
  static std::string picture(const char* text) { return text + 1; }  // drops the first newline

  // Rows 1-24, text and attributes: the head, the window's rows 8-18 and the foot.
  void expectScreen(const Band& head, const char* windowText, const char* windowAttributes,
                    const Band& foot) {
    // The bands have 7, 11 and 6 rows, together the 24 of the screen. EXPECT rather than ASSERT
    // lets one run report each band that differs, and text apart from colour.
    EXPECT_EQ(rows(1, 7), picture(head.text));
    EXPECT_EQ(attributes(1, 7), picture(head.attributes));
    // Row 8 is the window's top border and row 18 its bottom border, which leaves nine rows, 9 to
    // 17, for the body or for a panel laid over it.
    EXPECT_EQ(rows(8, 18), picture(windowText));
    EXPECT_EQ(attributes(8, 18), picture(windowAttributes));
    EXPECT_EQ(rows(19, 24), picture(foot.text));
    EXPECT_EQ(attributes(19, 24), picture(foot.attributes));
  }
};

// The compose screen while writing: header box, a wrapped row and a quoted row, the Esc hint.
TEST_F(GoldenScreenTest, ComposeScreen) {
  // Enter after "Lunch?" ends the subject, and what follows goes into the window. The body is 61
  // cells wide, columns 10 to 70. The words up to "of" take 58 cells and " the" would make 62, so
  // "the" moves to the next row. No Enter follows the quoted line, so its colour has to appear
  // while the row is still being typed.
  compose("Lunch?\rThis is a text that is long enough to wrap over the end of the first row.\r> quoted line");
  // Row 11 is blue on cyan over all 61 cells, not just under the typed text. The window's left and
  // top edges are white and its right and bottom edges black.
  expectScreen(ComposeHead,
               R"(
       ┌───────────────────────────────────────────────────────────────┐
       │ This is a text that is long enough to wrap over the end of    │
       │ the first row.                                                │
       │ > quoted line                                                 │
       │                                                               │
       │                                                               │
       │                                                               │
       │                                                               │
       │                                                               │
       │                                                               │
       └───────────────────────────────────────────────────────────────┘
)",
               R"(
......+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......+++qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......++-----------------------------------------------------------------.......
)",
               WritingFoot);
}

// The information page over the compose window, the status row asking for a key.
TEST_F(GoldenScreenTest, InformationPage) {
  compose("Lunch?\rHello\x1bI");
  expectScreen(ComposeHead,
               R"(
       ┌───────────────────────────────────────────────────────────────┐
       │ Hel ┌───────────────────────────────────────────────────┐     │
       │     │      ╖   ╓ ╓─── ╓    ╓──╖  ╓──╖ ╓ ╓╖  ╓           │     │
       │     │      ║   ║ ╟─   ║    ║  ║  ╟─╥╜ ║ ║╙╖ ║           │     │
       │     │      ╙╖ ╓╜ ║    ║    ║  ║  ║ ╙╖ ║ ║ ╙╖║           │     │
       │     │       ╙─╜  ╙─── ╙─── ╙──╜  ╙  ╙ ╙ ╙  ╙╜  V1.00    │     │
       │     │        Copyright (c) 2026 The Veldrin Authors     │     │
       │     │   Online messages between the lines of a BBS      │     │
       │     │        Compiled on Dec 22 2026,  12:00:00         │     │
       │     └───────────────────────────────────────────────────┘     │
       └───────────────────────────────────────────────────────────────┘
)",
               R"(
......+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++--.......
......+++---bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk---+--.......
......+++---bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk---+--.......
......+++---bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk---+--.......
......+++---bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk---+--.......
......+++---bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk---+--.......
......+++---bbRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRkk---+--.......
......+++---bbcccccccccccccccccccccccccccccccccccccccccccccccCCCCkk---+--.......
......+++---bbCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCkk---+--.......
......+++---bbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk---+--.......
......++-----------------------------------------------------------------.......
)",
               KeyWaitFoot);
}

// The help page on a 24-line screen: its panel ends on row 16.
TEST_F(GoldenScreenTest, HelpPage) {
  // The script ends with the page open, since one more key would answer its "Press any Key"
  // prompt.
  compose("Lunch?\rHello\x1bH");
  // This panel starts in column 10, so it hides the typed "Hello" completely. The double-lined
  // table ends on row 16 and the panel's own bottom border follows on row 17, the last row inside
  // the window. In the title, light magenta marks the program name and version between light cyan
  // text.
  expectScreen(ComposeHead,
               R"(
       ┌───────────────────────────────────────────────────────────────┐
       │  ┌─────────────────────────────────────────────────────────┐  │
       │  │  Help page for Veldrin V1.00  Copyright (c) 2026 Veldrin│  │
       │  │╔═════════════════════════════╦═════════════════════════╗│  │
       │  │║ CursorKeys Cursor position  ║  Ctrl T  Delete word    ║│  │
       │  │║ BackSpace  Del Char To Left ║  Ctrl Y  Delete line    ║│  │
       │  │║ Del        Delete Current   ║  Ctrl V  Toggle Insert  ║│  │
       │  │║ Home       Cursor HOME      ║  End     Cursor END     ║│  │
       │  │╚═════════════════════════════╩═════════════════════════╝│  │
       │  └─────────────────────────────────────────────────────────┘  │
       └───────────────────────────────────────────────────────────────┘
)",
               R"(
......+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++--.......
......+++bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk+--.......
......+++bbCCCCCCCCCCCCCCCCMMMMMMMMMMMMMMCCCCCCCCCCCCCCCCCCCCCCCCCCCkk+--.......
......+++bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk+--.......
......+++bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk+--.......
......+++bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk+--.......
......+++bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk+--.......
......+++bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk+--.......
......+++bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk+--.......
......+++bbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk+--.......
......++-----------------------------------------------------------------.......
)",
               KeyWaitFoot);
}

// The announcement of a waiting message over the show window.
TEST_F(GoldenScreenTest, Announcement) {
  // With no keys at all the run stops at the first wait, which is the announcement.
  show("");
  // The message is already drawn beneath the panel: "At", "> i" and "Bri" show to its left, and
  // the quoted row keeps its colour on both sides. The lettering on rows 10 to 12 is coloured in
  // vertical stripes, so shifting it by a column breaks the attribute rows. On row 15 yellow
  // covers just the two letters of OK.
  expectScreen(ShowHead,
               R"(
       ┌───────────────────────────────────────────────────────────────┐
       │ At  ┌───────────────────────────────────────────────────┐     │
       │ > i │          ┌─┬┬─┐ ┌┐ ┌┬──┐ ┌┐ ┌─ ┌┬──┐ ┌┬──┐        │     │
       │ Bri │            ├┤   ├┤ ├┤    ├┼─┴┐ ├┼─   ├┼─┬┘        │     │
       │     │            └┘   └┘ └┴──┘ └┘  └ └┴──┘ └┘ └         │     │
       │     │                                                   │     │
       │     │                      ┌────┐                       │     │
       │     │                      │ OK │                       │     │
       │     │                      └────┘                       │     │
       │     └───────────────────────────────────────────────────┘     │
       └───────────────────────────────────────────────────────────────┘
)",
               R"(
......+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++--.......
......+++---bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk---+--.......
......+++qqqbbWWWWWWWWWWWWWWWWWnnnggggggbbbbbbGGGGGGMMMMMMMMMMMMMkkqqq+--.......
......+++---bbWWWWWWWWWWWWWWWWWnnnggggggbbbbbbGGGGGGMMMMMMMMMMMMMkk---+--.......
......+++---bbWWWWWWWWWWWWWWWWWnnnggggggbbbbbbGGGGGGMMMMMMMMMMMMMkk---+--.......
......+++---bbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk---+--.......
......+++---bbWWWWWWWWWWWWWWWWWWWWWWbbbbbkkkkkkkkkkkkkkkkkkkkkkkkkk---+--.......
......+++---bbkkkkkkkkkkkkkkkkkkkkkkbbYYkkkkkkkkkkkkkkkkkkkkkkkkkkk---+--.......
......+++---bbkkkkkkkkkkkkkkkkkkkkkkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk---+--.......
......+++---bbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk---+--.......
......++-----------------------------------------------------------------.......
)",
               AnnouncementFoot);
}

// The reading screen: sender, subject and the body with its quoted row.
TEST_F(GoldenScreenTest, ReadingScreen) {
  // Enter answers the announcement, and the run then stops where the reading screen waits for Esc.
  show("\r");
  // The panel must be gone without a trace: the cells it covered show the body rows or plain
  // window colour again. Row 10 carries the quote colour across its full width, as in the compose
  // window.
  expectScreen(ShowHead,
               R"(
       ┌───────────────────────────────────────────────────────────────┐
       │ At noon                                                       │
       │ > in the hall                                                 │
       │ Bring a friend                                                │
       │                                                               │
       │                                                               │
       │                                                               │
       │                                                               │
       │                                                               │
       │                                                               │
       └───────────────────────────────────────────────────────────────┘
)",
               R"(
......+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++--.......
......+++-------------------------------------------------------------+--.......
......+++qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......+++-------------------------------------------------------------+--.......
......++-----------------------------------------------------------------.......
)",
               ReadingFoot);
}

}  // namespace
