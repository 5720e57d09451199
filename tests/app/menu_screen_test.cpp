#include <gtest/gtest.h>

#include "host/test_host.hpp"
#include "tests/app/fixture_bbs.hpp"
#include "tests/app/flow_run.hpp"
#include "tests/screen/screen_picture.hpp"

namespace {

using screen_picture::Attributes;
using screen_picture::Picture;
using screen_picture::Text;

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

}  // namespace
