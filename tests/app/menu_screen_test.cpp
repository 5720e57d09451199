// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/testing/test_host.hpp"
#include "tests/app/fixture_bbs.hpp"
#include "tests/app/flow_run.hpp"
#include "tests/screen/screen_picture.hpp"

namespace {

using screen_picture::Attributes;
using screen_picture::Picture;
using screen_picture::Text;
using screen_picture::TrimRight;

// The whole menu screen of a BBS with four lines (line 4 has no record), as the caller sees
// it while the door waits at the prompt.
TEST(MenuScreen, GoldenScreenOfAFourLineBbs) {
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 4, 2);
  bbs.writeSettings("Language=1\nScrollMode=0\n");
  bbs.writeOnline({{"Anna Berger", "Wien"}, {"", "Ghost"}, {"Sysop Karl", "Hamburg"}});

  EXPECT_EQ(RunEntry(host, {}), TestHost::Outcome::ScriptExhausted);

  EXPECT_EQ(Text(host, 1, 25), Picture(R"(
───────── Veldrin V1.00 - Online Messages - (C) 2026 Veldrin Team  ──────────-
Line    Name                                   City
──────────────────────────────────────────────────────────────────────────────
  01    Anna Berger                            Wien
  02    No User Online...                      .
  03    Sysop Karl                             Hamburg
  04    No User Online...                      .
──────────────────────────────────────────────────────────────────────────────

Please Enter Linenumber to write..:


──────────────────────────────────────────────────────────────────────────────
  ENTER without entry or 998 - Leave Veldrin       999 - Message to ALL
──────────────────────────────────────────────────────────────────────────────










)"));
  // g dark grey, b light blue, c light cyan, W white, r light red, blank light grey
  EXPECT_EQ(
      Attributes(host, {{0x08, 'g'}, {0x09, 'b'}, {0x0B, 'c'}, {0x0F, 'W'}, {0x0C, 'r'}, {0x07, ' '}}, 1, 25),
      Picture(R"(
gggggggggbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbgggggggggggg
ccccccccccccccccccccccccccccccccccccccccccccccccccc
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW   WWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW    WWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg

WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW


bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
rrrrrrrrrrrrrrrrrrrrrr  rrrr   WWWWWWWWWWWWWWWWWWWWrrrr  WWWWWWWWWWWWWW
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb










)"));
  EXPECT_EQ(host.screen().cursorColumn(), 37);
  EXPECT_EQ(host.screen().cursorRow(), 10);
  EXPECT_EQ(host.screen().attribute(), 0x1F);
}

struct BigBoardCase {
  const char* name;
  int16_t highestLine;
  int16_t ownLine;
  int callersOnline;  // on every third line from line 2
  int namesShown;     // the rest are counted in the list's last place
  int16_t screenLines = 25;
};

// A board with more lines than the menu has rows keeps the title on row 1 and the prompt and
// the hint on the screen, and lists every caller online (and the caller's own line); from 85
// callers on the list's last place counts those left out.
TEST(MenuScreen, BigBoardsKeepTitlePromptAndHintAndListEveryCallerOnline) {
  const BigBoardCase cases[] = {
      {.name = "FifteenLinesTwoOnline", .highestLine = 15, .ownLine = 1, .callersOnline = 2, .namesShown = 2},
      {.name = "TwentyLinesFiveOnline", .highestLine = 20, .ownLine = 3, .callersOnline = 5, .namesShown = 5},
      {.name = "FortyLinesFourteenOnline",
       .highestLine = 40,
       .ownLine = 40,
       .callersOnline = 13,
       .namesShown = 13},
      {.name = "FortyLinesThirteenOnline",
       .highestLine = 40,
       .ownLine = 2,
       .callersOnline = 13,
       .namesShown = 13},
      {.name = "SixtyLinesTwentyOnline",
       .highestLine = 60,
       .ownLine = 1,
       .callersOnline = 20,
       .namesShown = 20},
      {.name = "NinetyLinesThirtyOnline",
       .highestLine = 90,
       .ownLine = 90,
       .callersOnline = 30,
       .namesShown = 30},
      {.name = "AllLinesHundredOnline",
       .highestLine = 997,
       .ownLine = 5,
       .callersOnline = 100,
       .namesShown = 83},
      {.name = "AllLinesHundredOnlineOn24Lines",
       .highestLine = 997,
       .ownLine = 5,
       .callersOnline = 100,
       .namesShown = 77,
       .screenLines = 24},  // six columns of 13 rows
      {.name = "AllLinesHundredOnlineOn23Lines",
       .highestLine = 997,
       .ownLine = 5,
       .callersOnline = 100,
       .namesShown = 71,
       .screenLines = 23},
  };
  for (const BigBoardCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureBbs bbs;
    TestHost host;
    bbs.install(host, c.highestLine, c.ownLine);
    host.data().user.screenLines = c.screenLines;
    bbs.writeSettings("Language=1\nScrollMode=0\n");
    std::vector<OnlineEntry> entries(static_cast<size_t>(c.highestLine));
    std::vector<std::pair<int, std::string>> online;
    for (int caller = 0; caller < c.callersOnline; ++caller) {
      const int line = 2 + 3 * caller;
      online.emplace_back(line, "Caller" + std::to_string(line) + " Smith");
      entries[static_cast<size_t>(line - 1)] = {online.back().second, "Town"};
    }
    bbs.writeOnline(entries);
    ASSERT_EQ(RunEntry(host, {}), TestHost::Outcome::ScriptExhausted);

    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += host.textRow(row) + "\n";
    EXPECT_EQ(host.textRow(1).substr(10, 13), "Veldrin V1.00");
    const int promptRow = host.screen().cursorRow();
    EXPECT_EQ(host.textRow(promptRow).substr(0, 35), "Please Enter Linenumber to write..:");
    EXPECT_EQ(host.textRow(promptRow + 4).substr(0, 22), "  ENTER without entry ");
    EXPECT_EQ(host.textRow(promptRow - 2), std::string(78, '\xC4') + "  ");  // the separator
    int shown = 0;
    for (const auto& [line, name] : online) {
      // The narrowest column holds the number and eight letters of the name.
      const std::string number = std::to_string(line);
      if (screen.find(number + " " + name.substr(0, 8)) != std::string::npos ||
          screen.find(number + "    " + name) != std::string::npos)
        ++shown;
    }
    EXPECT_EQ(shown, c.namesShown);
    if (shown < c.callersOnline) {
      EXPECT_NE(screen.find(std::to_string(c.callersOnline - shown) + " more"), std::string::npos);
    }
    EXPECT_EQ(screen.find("No User Online...") != std::string::npos,
              entries[static_cast<size_t>(c.ownLine - 1)].name.empty());
  }
}

// While the callers online and the caller's own line fit the rows, each keeps the small
// board's row, city included; lines nobody is on are left out.
TEST(MenuScreen, BigBoardListsTheOccupiedLinesAndTheOwnOneRowEach) {
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 30, 7);
  bbs.writeSettings("Language=1\nScrollMode=0\n");
  std::vector<OnlineEntry> entries(30);
  entries[0] = {"Anna Berger", "Wien"};
  entries[11] = {"Bob", ""};
  entries[29] = {"Cy", "Graz"};
  bbs.writeOnline(entries);
  ASSERT_EQ(RunEntry(host, {}), TestHost::Outcome::ScriptExhausted);
  EXPECT_EQ(Text(host, 1, 13), Picture(R"(
───────── Veldrin V1.00 - Online Messages - (C) 2026 Veldrin Team  ──────────-
Line    Name                                   City
──────────────────────────────────────────────────────────────────────────────
  01    Anna Berger                            Wien
  07    No User Online...                      .
  12    Bob
  30    Cy                                     Graz
──────────────────────────────────────────────────────────────────────────────

Please Enter Linenumber to write..:


──────────────────────────────────────────────────────────────────────────────
)"));
}

// Fourteen lines still fit a 25-line screen: every line keeps its row, empty ones too, and
// the hint stands on row 24.
TEST(MenuScreen, FourteenLinesAreTheLargestBoardListedWhole) {
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 14, 3);
  host.data().user.screenLines = 25;
  bbs.writeSettings("Language=1\nScrollMode=0\n");
  std::vector<OnlineEntry> entries(14);
  entries[13] = {"Last Line", "Oslo"};
  bbs.writeOnline(entries);
  ASSERT_EQ(RunEntry(host, {}), TestHost::Outcome::ScriptExhausted);
  for (int line = 1; line <= 13; ++line) {
    EXPECT_EQ(host.textRow(line + 3).substr(0, 25),
              (line < 10 ? "  0" : "  ") + std::to_string(line) + "    No User Online...")
        << line;
  }
  EXPECT_EQ(host.textRow(17).substr(0, 19), "  14    Last Line  ");
  EXPECT_EQ(host.textRow(20).substr(0, 35), "Please Enter Linenumber to write..:");
  EXPECT_EQ(host.textRow(24).substr(0, 22), "  ENTER without entry ");
}

struct ShortScreenCase {
  const char* name;
  int16_t screenLines;
  int16_t highestLine;
  bool listedWhole;  // every line on a row of its own, else only the occupied ones
};

// On 23 and 24 lines the whole menu stays on the caller's screen: the title on row 1, the
// list, the prompt with the cursor in its field, the instructions on the last rows, and the
// wrong-entry text between the prompt and them; nothing below the last line.
TEST(MenuScreen, FitsShortScreens) {
  const ShortScreenCase cases[] = {
      {.name = "ThirteenLinesOn24", .screenLines = 24, .highestLine = 13, .listedWhole = true},
      {.name = "FourteenLinesOn24", .screenLines = 24, .highestLine = 14, .listedWhole = false},
      {.name = "FifteenLinesOn24", .screenLines = 24, .highestLine = 15, .listedWhole = false},
      {.name = "TwelveLinesOn23", .screenLines = 23, .highestLine = 12, .listedWhole = true},
      {.name = "ThirteenLinesOn23", .screenLines = 23, .highestLine = 13, .listedWhole = false},
      {.name = "FourteenLinesOn23", .screenLines = 23, .highestLine = 14, .listedWhole = false},
      {.name = "FifteenLinesOn23", .screenLines = 23, .highestLine = 15, .listedWhole = false},
      {.name = "FourteenLinesOn25", .screenLines = 25, .highestLine = 14, .listedWhole = true},
      {.name = "FifteenLinesOn25", .screenLines = 25, .highestLine = 15, .listedWhole = false},
  };
  for (const ShortScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureBbs bbs;
    TestHost host;
    bbs.install(host, c.highestLine, 2);
    host.data().user.screenLines = c.screenLines;
    bbs.writeSettings("Language=1\nScrollMode=0\n");
    std::vector<OnlineEntry> entries(static_cast<size_t>(c.highestLine));
    entries[0] = {"First Caller", "Bern"};
    entries[static_cast<size_t>(c.highestLine - 1)] = {"Last Caller", "Oslo"};
    bbs.writeOnline(entries);
    host.addLocalKeys("777\r");
    ASSERT_EQ(RunEntry(host, {}), TestHost::Outcome::ScriptExhausted);

    EXPECT_EQ(host.textRow(1).substr(10, 13), "Veldrin V1.00");
    const int listed = c.listedWhole ? c.highestLine : 3;  // lines 1, 2 (the caller's) and the last
    EXPECT_EQ(host.textRow(3 + listed).substr(0, 19),
              "  " + std::to_string(c.highestLine) + "    Last Caller");
    const int promptRow = 6 + listed;
    EXPECT_EQ(host.textRow(promptRow).substr(0, 35), "Please Enter Linenumber to write..:");
    EXPECT_EQ(host.textRow(promptRow + 2).substr(0, 40), "Wrong Entry !! - Press Enter to continue");
    EXPECT_EQ(host.textRow(promptRow + 3), std::string(78, '\xC4') + "  ") << "the rule above the hint";
    EXPECT_EQ(host.textRow(promptRow + 4).substr(0, 22), "  ENTER without entry ");
    EXPECT_LE(promptRow + 5, c.screenLines) << "the rule below the hint";
    // (The cursor's park mark stays in column 79 of row 24.)
    for (int row = c.screenLines + 1; row <= 25; ++row) {
      EXPECT_EQ(TrimRight(host.textRow(row).substr(0, 78)), "")
          << "row " << row << " is below the caller's screen";
    }
  }
}

}  // namespace
