// SPDX-License-Identifier: MIT
#include "app/online_list.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "screen/screen_effects.hpp"
#include "tests/app/fixture_bbs.hpp"
#include "tests/screen/screen_picture.hpp"

namespace {

using screen_picture::Attributes;
using screen_picture::Picture;
using screen_picture::Text;

// One row asks for a single line and names the three strings expected back. The recipient is kept
// apart from the shown name because the two differ on an unoccupied line: the list shows "No User
// Online..." while a message goes to "Next User". The expected values are std::string so that a
// row can hold computed text such as std::string(35, 'N').
struct RecordCase {
  const char* name;
  int16_t line;
  std::string onlineName;
  std::string onlineCity;
  std::string recipientName;
};

// Line 1 online, line 2 empty name, line 3 online without a city, line 4 a control-laden
// name, line 5 fields filled to the end without terminators, line 6 a name of control
// characters only, line 7 cut short in the file.
class ReadOnlineRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ReadOnlineRecordTest, FillsTheThreeHolders) {
  const RecordCase& recordCase = GetParam();
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 8);
  // The name of 36 characters and the city of 28 fill the 64 bytes of a record exactly, so no room
  // is left for a terminator in either field.
  const std::string fullName(36, 'N');
  const std::string fullCity(28, 'C');
  std::string bytes;
  for (const OnlineEntry& entry : std::vector<OnlineEntry>{{"Anna Berger", "Wien"},
                                                           {"", "Leftover City"},
                                                           {"Bob", ""},
                                                           {"Eve\n\x0C\x1B[2J", "Ro\rme"},
                                                           {fullName, fullCity},
                                                           {"\x01\x1B\x07", "Nowhere"}}) {
    bytes += FixtureBbs::Record(entry);
  }
  bytes += FixtureBbs::Record({"Short", "Cut"}).substr(0, 63);
  bbs.writeRaw("ONLINE.PRO", bytes);

  const OnlineListing entry = ReadOnlineRecord(recordCase.line);
  EXPECT_EQ(entry.name, recordCase.onlineName);
  EXPECT_EQ(entry.city, recordCase.onlineCity);
  EXPECT_EQ(entry.recipientName, recordCase.recipientName);
}

const RecordCase RecordCases[] = {
    {"Online", 1, "Anna Berger", "Wien", "Anna Berger"},
    {"EmptyNameIsNobody", 2, "No User Online...", ".", "Next User"},
    {"EmptyCityStaysEmpty", 3, "Bob", "", "Bob"},
    {"ControlCharactersDropped", 4, "Eve[2J", "Rome", "Eve[2J"},
    // The name holder takes 35 characters: a name that fills its field ends where the city begins.
    {"FieldsWithoutTerminator", 5, std::string(35, 'N'), std::string(28, 'C'), std::string(35, 'N')},
    {"ControlCharactersOnlyIsNobody", 6, "No User Online...", ".", "Next User"},
    {"RecordCutShort", 7, "No User Online...", ".", "Next User"},
    {"BeyondTheFile", 8, "No User Online...", ".", "Next User"},
    {"AllLinesRecord", 999, "No User Online...", ".", "Next User"},
    {"LineZero", 0, "No User Online...", ".", "Next User"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlineRecordTest, ::testing::ValuesIn(RecordCases),
                         [](const ::testing::TestParamInfo<RecordCase>& testInfo) {
                           // GoogleTest builds the test's name from this, so each row needs a name
                           // of its own made of letters and digits, without blanks.
                           return testInfo.param.name;
                         });

// ONLINE.PRO is not written here, and the result must be the same as for an empty record.
TEST(ReadOnlineRecord, MissingFileIsNobodyOnline) {
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 2);
  const OnlineListing entry = ReadOnlineRecord(1);
  EXPECT_EQ(entry.name, "No User Online...");
  EXPECT_EQ(entry.city, ".");
  EXPECT_EQ(entry.recipientName, "Next User");
}

// Another line's or user's file: a symlink or a FIFO in its place is no file, and never waits.
TEST(ReadOnlineRecord, AnOnlineFileThatIsNoPlainFileIsNobodyOnline) {
  // Each function puts something other than a plain file at the first path and returns 0 on
  // success, as symlink and mkfifo do. The second path is the real list, which only the symlink
  // needs; the FIFO takes it to fit the common signature.
  const std::vector<std::pair<const char*, std::function<int(const std::string&, const std::string&)>>>
      planted = {
          {"a symlink to a list of callers",
           [](const std::string& path, const std::string& other) {
             return symlink(other.c_str(), path.c_str());
           }},
          {"a FIFO", [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0600); }},
      };
  for (const auto& [kind, plant] : planted) {
    SCOPED_TRACE(kind);
    FixtureBbs bbs;
    TestHost host;
    bbs.install(host, 2);
    // This record is valid, so a reader that followed the symlink would return "Anna Berger" and
    // fail the check below.
    bbs.writeRaw("OTHER.PRO", FixtureBbs::Record({"Anna Berger", "Wien"}));
    const std::string path = bbs.directory() + "ONLINE.PRO";
    // symlink and mkfifo both fail when the path already exists. The result is ignored because a
    // file that was not there is just as good.
    std::remove(path.c_str());
    // Without this stop, a failed plant would leave no file at all, which also gives "Next User",
    // and the test would pass without having tried anything.
    ASSERT_EQ(plant(path, bbs.directory() + "OTHER.PRO"), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that lacks
    // the check would hang here instead of reporting a failure.
    EXPECT_EQ(ReadOnlineRecord(1).recipientName, "Next User");
  }
}

// The highest line is 2, yet record 999 must still be read: the reader goes by the number it is
// given.
TEST(ReadOnlineRecord, LineNineHundredNinetyNineReadsItsOwnOffset) {
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 2);
  // 998 empty records come first, so the one that counts starts at byte 63872. That is more than
  // an int16_t can hold, although the line number itself is one, so the offset has to be computed
  // in a wider type.
  std::string bytes(998 * 64, '\0');
  bytes += FixtureBbs::Record({"Far Away", "Oslo"});
  bbs.writeRaw("ONLINE.PRO", bytes);
  const OnlineListing entry = ReadOnlineRecord(999);
  EXPECT_EQ(entry.recipientName, "Far Away");
  EXPECT_EQ(entry.city, "Oslo");
}

TEST(MenuHead, TitleColumnTitlesAndRule) {
  TestHost host;
  // Leaves something on the screen, so that the head has to clear it and not merely draw over part
  // of it.
  HostPrintf("%s", "old text");
  DrawMenuHead();
  EXPECT_EQ(host.screen().clearCount(), 1u);
  const std::string title = host.textRow(1);
  EXPECT_EQ(title.substr(0, 9), std::string(9, '\xC4'));
  EXPECT_NE(title.find("Veldrin V1.00"), std::string::npos);
  EXPECT_NE(title.find("(C)"), std::string::npos);
  // String positions count from 0 and screen columns from 1, so this covers columns 68 to 78.
  // Columns 79 and 80 stay blank, as in the rule on row 3.
  EXPECT_EQ(title.substr(67, 11), std::string(10, '\xC4') + "-");
  EXPECT_EQ(title.substr(78), "  ");
  // The 12 characters of "Line    Name" and 35 blanks put "City" in column 48, the column where
  // the list prints its cities.
  EXPECT_EQ(host.textRow(2).substr(0, 51), "Line    Name" + std::string(35, ' ') + "City");
  EXPECT_EQ(host.textRow(3), std::string(78, '\xC4') + "  ");
  // Each cell of rows 1 to 3 is turned into the letter of its attribute, so the picture shows
  // colours and not text. Attribute 0x07 maps to a blank.
  EXPECT_EQ(Attributes(host, {{0x08, 'g'}, {0x09, 'b'}, {0x0B, 'c'}, {0x07, ' '}}, 1, 3), Picture(R"(
gggggggggbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbgggggggggggg
ccccccccccccccccccccccccccccccccccccccccccccccccccc
gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg
)"));
}

TEST(OnlineList, TenLinesWithLeadingZerosAndCities) {
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 10);
  bbs.writeOnline({{"Anna Berger", "Wien"},
                   {"", "Ghost"},
                   {"Bob", ""},
                   {"", ""},
                   {"", ""},
                   {"", ""},
                   {"", ""},
                   {"", ""},
                   {"Clara", "Graz"},
                   {"Dieter Lang", "Linz"}});
  DrawMenuHead();
  ListOnlineLines(1);
  DrawSeparator();

  EXPECT_EQ(Text(host, 4, 15), Picture(R"(
  01    Anna Berger                            Wien
  02    No User Online...                      .
  03    Bob
  04    No User Online...                      .
  05    No User Online...                      .
  06    No User Online...                      .
  07    No User Online...                      .
  08    No User Online...                      .
  09    Clara                                  Graz
  10    Dieter Lang                            Linz
──────────────────────────────────────────────────────────────────────────────

)"));
  EXPECT_EQ(host.screen().cell(1, 4).attribute, 0x0F);
  EXPECT_EQ(host.screen().cell(48, 13).attribute, 0x0F);
  EXPECT_EQ(host.screen().cell(78, 14).attribute, 0x08);
  EXPECT_EQ(CursorColumn(), 1);
  // Ten lines fill rows 4 to 13 and the separator takes row 14, which leaves the cursor at the
  // start of row 15.
  EXPECT_EQ(CursorRow(), 15);
}

TEST(OnlineList, ShortFileListsTheRestAsNobody) {
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 3);
  bbs.writeOnline({{"Anna Berger", "Wien"}});
  ListOnlineLines(1);
  EXPECT_EQ(Text(host, 4, 6), Picture(R"(
  01    Anna Berger                            Wien
  02    No User Online...                      .
  03    No User Online...                      .
)"));
}

TEST(OnlineList, NothingListedBelowLineOne) {
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 0);
  // Drops whatever was recorded before this point, so the check below sees only what the listing
  // itself calls. With 0 as the highest line it must not touch the host at all, not even to move
  // the cursor.
  host.clearCalls();
  ListOnlineLines(1);
  EXPECT_TRUE(host.calls().empty());
}

// A hundred lines do not fit the menu: the occupied ones and the caller's own are listed,
// with three-digit numbers where they have them, and nothing scrolls.
TEST(OnlineList, HundredLinesListTheOccupiedOnesWithThreeDigitNumbers) {
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 100);
  std::vector<OnlineEntry> entries(100);
  entries[98] = {"Ninety Nine", "Bern"};
  entries[99] = {"Hundred", "Basel"};
  bbs.writeOnline(entries);
  DrawMenuHead();
  ListOnlineLines(1);
  DrawSeparator();
  EXPECT_EQ(Text(host, 3, 8), Picture(R"(
──────────────────────────────────────────────────────────────────────────────
  01    No User Online...                      .
  99    Ninety Nine                            Bern
  100    Hundred                               Basel
──────────────────────────────────────────────────────────────────────────────

)"));
  // Three listed lines on rows 4 to 6 and the separator on row 7 leave the cursor on row 8,
  // however many lines there are in total.
  EXPECT_EQ(CursorRow(), 8);
}

struct InstructionCase {
  int16_t language;
  const char* hint;
};

TEST(Instructions, HintLineEnglishUnlessGerman) {
  const char* english = "  ENTER without entry or 998 - Leave Veldrin       999 - Message to ALL";
  const char* german = "ENTER ohne Eingabe oder 998 - Programm verlassen       999 - Nachricht an ALLE";
  // Only 2 selects German. The values 3 and 0 show that everything else tried here falls back to
  // English.
  const InstructionCase cases[] = {{1, english}, {2, german}, {3, english}, {0, english}};
  for (const InstructionCase& instructionCase : cases) {
    SCOPED_TRACE(instructionCase.language);
    TestHost host;
    HostGotoXY(1, 9);
    DrawInstructions(instructionCase.language, 9);
    // The second argument is the row the block is measured from: with 9, the rules stand on rows
    // 13 and 15 and the hint between them on row 14.
    EXPECT_EQ(host.textRow(13), std::string(78, '\xC4') + "  ");
    // Only the padding on the right is removed. The two blanks that open the English hint are part
    // of the text and must match.
    EXPECT_EQ(screen_picture::TrimRight(host.textRow(14)), instructionCase.hint);
    EXPECT_EQ(host.textRow(15), std::string(78, '\xC4') + "  ");
    // These rules are drawn in 0x09, unlike the separator below the list, which uses 0x08.
    EXPECT_EQ(host.screen().cell(1, 13).attribute, 0x09);
    EXPECT_EQ(host.screen().cell(78, 15).attribute, 0x09);
  }
}

TEST(Instructions, ColoursOfTheEnglishHint) {
  TestHost host;
  HostGotoXY(1, 9);
  DrawInstructions(1, 9);
  // Blanks carry the colour of the text they were printed with, so they show up as letters too.
  // The legend knows 0x09 as 'b', but the picture has none: the colour of the rules must not spill
  // into the hint row.
  EXPECT_EQ(Attributes(host, {{0x0C, 'r'}, {0x07, 'g'}, {0x0F, 'W'}, {0x09, 'b'}}, 14, 14), Picture(R"(
rrrrrrrrrrrrrrrrrrrrrrggrrrrgggWWWWWWWWWWWWWWWWWWWWrrrrggWWWWWWWWWWWWWWggggggggg
)"));
}

}  // namespace
