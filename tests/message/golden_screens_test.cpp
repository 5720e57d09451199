// Golden screens of the compose and show screens: text rows as pictures, attribute rows
// through a legend (see the fixture).

#include <gtest/gtest.h>

#include "message/compose_and_send.hpp"
#include "message/receive_and_show.hpp"
#include "tests/message/message_screen_fixture.hpp"

namespace {

// Legend: . grey on black  W white on blue  k black on blue  Y yellow on blue  M light
// magenta on blue  R light red on blue  c cyan on blue  C light cyan on blue  b light blue
// on blue  n brown on blue  g light grey on blue  G light green on blue  + white on cyan
// - black on cyan  q blue on cyan  # black on light grey (the parking mark)
class GoldenScreenTest : public MessageScreenTest {
 protected:
  GoldenScreenTest() {
    run.TargetLine = 3;
    run.MessagePath = pathOf(3);
    run.RecipientName = "Carl Dorn";
    WriteWholeFile(pathOf(1), "Carl Dorn on Line 03\r\nLunch?\r\nAt noon\r\n> in the hall\r\nBring a friend");
  }
  void compose(const std::string& keys) {
    host.addLocalKeys(keys);
    ASSERT_EQ(host.run([this] { ComposeAndSend(run); }), TestHost::Outcome::ScriptExhausted);
  }
  void show(const std::string& keys) {
    host.addLocalKeys(keys);
    ASSERT_EQ(host.run([this] { ShowWaitingMessage(run); }), TestHost::Outcome::ScriptExhausted);
  }
  static std::string picture(const char* text) { return text + 1; }  // drops the first newline
};

// The compose screen while writing: header box, a wrapped row and a quoted row, the Esc hint.
TEST_F(GoldenScreenTest, ComposeScreen) {
  compose("Lunch?\rThis is a text that is long enough to wrap over the end of the first row.\r> quoted line");
  EXPECT_EQ(rows(1, 24), picture(R"(
  Veldrin V1.00 - online messages between the lines - (C) 2026 The Veldrin Team

   ┌───────────────────────────────────────────────────────────────────────┐
   │To / Node........: Carl Dorn on Line 03                                │
   │Subject..........: Lunch?                                              │
   └───────────────────────────────────────────────────────────────────────┘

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

 ┌────────────────────────────────────────────────────────────────────────────┐
 │    Press <ESC> for menu options                                            │
 └────────────────────────────────────────────────────────────────────────────┘


)"));
  EXPECT_EQ(attributes(1, 24), picture(R"(
MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM
................................................................................
..WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...
................................................................................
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
................................................................................
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
................................................................................
................................................................................
)"));
}

// The information page over the compose window, the status row asking for a key.
TEST_F(GoldenScreenTest, InformationPage) {
  compose("Lunch?\rHello\x1bI");
  EXPECT_EQ(rows(1, 24), picture(R"(
  Veldrin V1.00 - online messages between the lines - (C) 2026 The Veldrin Team

   ┌───────────────────────────────────────────────────────────────────────┐
   │To / Node........: Carl Dorn on Line 03                                │
   │Subject..........: Lunch?                                              │
   └───────────────────────────────────────────────────────────────────────┘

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
                                                                              █
 ┌────────────────────────────────────────────────────────────────────────────┐
 │ Press any Key to continue...                                               │
 └────────────────────────────────────────────────────────────────────────────┘


)"));
  EXPECT_EQ(attributes(1, 24), picture(R"(
MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM
................................................................................
..WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...
................................................................................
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
..............................................................................#.
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWWYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYWWkk
WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
................................................................................
................................................................................
)"));
}

// The help page on a 24-line screen: its panel ends on row 16.
TEST_F(GoldenScreenTest, HelpPage) {
  compose("Lunch?\rHello\x1bH");
  EXPECT_EQ(rows(1, 24), picture(R"(
  Veldrin V1.00 - online messages between the lines - (C) 2026 The Veldrin Team

   ┌───────────────────────────────────────────────────────────────────────┐
   │To / Node........: Carl Dorn on Line 03                                │
   │Subject..........: Lunch?                                              │
   └───────────────────────────────────────────────────────────────────────┘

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
                                                                              █
 ┌────────────────────────────────────────────────────────────────────────────┐
 │ Press any Key to continue...                                               │
 └────────────────────────────────────────────────────────────────────────────┘


)"));
  EXPECT_EQ(attributes(1, 24), picture(R"(
MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM
................................................................................
..WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...
................................................................................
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
..............................................................................#.
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWWYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYWWkk
WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
................................................................................
................................................................................
)"));
}

// The announcement of a waiting message over the show window.
TEST_F(GoldenScreenTest, Announcement) {
  show("");
  EXPECT_EQ(rows(1, 24), picture(R"(
  Veldrin V1.00 - online messages between the lines - (C) 2026 The Veldrin Team

   ┌───────────────────────────────────────────────────────────────────────┐
   │From / Node......: Carl Dorn on Line 03                                │
   │Subject..........: Lunch?                                              │
   └───────────────────────────────────────────────────────────────────────┘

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

 ┌────────────────────────────────────────────────────────────────────────────┐
 │  Oh, here is a Online Message for you !!                                   │
 └────────────────────────────────────────────────────────────────────────────┘

                                                                              █
)"));
  EXPECT_EQ(attributes(1, 24), picture(R"(
MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM
................................................................................
..WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...
................................................................................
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
................................................................................
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
................................................................................
..............................................................................#.
)"));
}

// The reading screen: sender, subject and the body with its quoted row.
TEST_F(GoldenScreenTest, ReadingScreen) {
  show("\r");
  EXPECT_EQ(rows(1, 24), picture(R"(
  Veldrin V1.00 - online messages between the lines - (C) 2026 The Veldrin Team

   ┌───────────────────────────────────────────────────────────────────────┐
   │From / Node......: Carl Dorn on Line 03                                │
   │Subject..........: Lunch?                                              │
   └───────────────────────────────────────────────────────────────────────┘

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

 ┌────────────────────────────────────────────────────────────────────────────┐
 │    Press <ESC> to leave...                                                 │
 └────────────────────────────────────────────────────────────────────────────┘

                                                                              █
)"));
  EXPECT_EQ(attributes(1, 24), picture(R"(
MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM
................................................................................
..WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWWWWWWWWWWWWWWWWWWWWYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk...
..WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...
................................................................................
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
................................................................................
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkk
WWkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
................................................................................
..............................................................................#.
)"));
}

}  // namespace
