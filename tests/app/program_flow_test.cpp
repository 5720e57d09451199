// SPDX-License-Identifier: MIT
#include "app/program_flow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "tests/app/fixture_bbs.hpp"
#include "tests/app/flow_run.hpp"
#include "tests/app/message_screens_double.hpp"
#include "tests/screen/screen_picture.hpp"

namespace {

using screen_picture::Picture;
using screen_picture::Text;
using screen_picture::TrimRight;

// Compares the whole recorded text, arguments included, so a call with other arguments is not
// counted.
long CountCalls(const TestHost& host, const std::string& call) {
  return std::count(host.calls().begin(), host.calls().end(), call);
}

// rfind with position 0 can only match at the start of the row, which makes this a prefix test on
// the column titles. It looks at the screen as it stands now: a menu that was drawn and then
// cleared does not count.
bool MenuShown(const TestHost& host) { return host.textRow(2).rfind("Line    Name", 0) == 0; }

// ---- start of a run ----

TEST(BuildStamp, DateWithSingleBlanksAndTime) {
  struct StampCase {
    const char* date;
    const char* time;
    const char* stamp;
  };
  // The compiler's date pads a day below 10 with a blank, as in "Dec  2 2026", and the stamp must
  // reduce the two blanks to one.
  const StampCase cases[] = {
      {"Aug 18 1996", "14:03:59", "        Compiled on Aug 18 1996,  14:03:59         "},
      {"Dec  2 2026", "09:05:01", "        Compiled on Dec 2 2026,  09:05:01         "},
  };
  for (const StampCase& stampCase : cases) {
    EXPECT_EQ(FormatBuildStamp(stampCase.date, stampCase.time), stampCase.stamp);
  }
  // 8 blanks, "Compiled on " with 12 characters, the date with 11, a comma, 2 blanks, the time
  // with 8 and 9 blanks make 51. A one-digit day gives 50, as the stamp is not padded to make up
  // for it.
  EXPECT_EQ(FormatBuildStamp("Aug 18 1996", "14:03:59").size(), 51u);
}

// firstEntry is handed over separately from the arguments, so a row can place the switch where the
// program's own name normally stands.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string firstEntry;
  bool showPath;
};

class ArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

// A message waits for the caller's own line 3, so the show path reaches ShowWaitingMessage.
TEST_P(ArgumentTest, ShowSwitchChoosesThePath) {
  const ArgumentCase& argumentCase = GetParam();
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 4, 3);
  // Selects the plain clear, so the run does not go through the screen wipe first.
  bbs.writeSettings("ScrollMode=0\n");
  bbs.writeRaw("VELDRIN/VELDRIN.3", "waiting");
  // Serves the rows that reach the menu: an empty entry at the prompt leaves the program. Without
  // it those runs would end with ScriptExhausted instead of Exited.
  host.addLocalKeys("\r");

  const TestHost::Outcome outcome = RunEntry(host, argumentCase.arguments, argumentCase.firstEntry);

  if (argumentCase.showPath) {
    // The show path returns to its caller, while leaving from the menu ends through the host's
    // exit. The outcome alone therefore tells the two paths apart.
    EXPECT_EQ(outcome, TestHost::Outcome::Returned);
    EXPECT_EQ(MessageScreens().showCalls, 1);
    ASSERT_TRUE(MessageScreens().handed);
    EXPECT_FALSE(MenuShown(host));
  } else {
    EXPECT_EQ(outcome, TestHost::Outcome::Exited);
    EXPECT_EQ(MessageScreens().showCalls, 0);
    EXPECT_TRUE(MenuShown(host));
  }
  EXPECT_EQ(MessageScreens().composeCalls, 0);
}

// The switch is a slash followed by l in either case, and text after it does not matter, so
// "/Lxyz" counts. It may come after other arguments, as "/l" does in third place. A dash or a bare
// letter does not count, and neither does "/L" as the first entry.
const ArgumentCase ArgumentCases[] = {
    {"LowerL", {"/l"}, "VELDRIN", true},
    {"UpperL", {"/L"}, "VELDRIN", true},
    {"UpperLWithTail", {"/Lxyz"}, "VELDRIN", true},
    {"SwitchAfterOtherArguments", {"/X", "hello", "/l"}, "VELDRIN", true},
    {"DashL", {"-L"}, "VELDRIN", false},
    {"BareL", {"L"}, "VELDRIN", false},
    {"SlashX", {"/X"}, "VELDRIN", false},
    {"SlashAlone", {"/"}, "VELDRIN", false},
    {"NoArguments", {}, "VELDRIN", false},
    {"FirstEntryNotExamined", {}, "/L", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ArgumentTest, ::testing::ValuesIn(ArgumentCases),
                         [](const ::testing::TestParamInfo<ArgumentCase>& testInfo) {
                           return testInfo.param.name;
                         });

TEST(ShowPath, HandsTheSettingsAndTheBuildStamp) {
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 4, 7);
  // Language 2 and ScrollMode 0 both differ from the defaults of 1, so the checks below cannot
  // pass on settings that were never read.
  bbs.writeSettings("Language=2\nScrollMode=0\nUserLevel=5\n");
  bbs.writeRaw("VELDRIN/VELDRIN.7", "waiting");
  ASSERT_EQ(RunEntry(host, {"/L"}), TestHost::Outcome::Returned);
  // An assertion that stops the test, because the next line dereferences the optional.
  ASSERT_TRUE(MessageScreens().handed);
  const MessageRun& run = *MessageScreens().handed;
  EXPECT_EQ(run.language, 2);
  EXPECT_EQ(run.scrollMode, 0);
  EXPECT_FALSE(run.allLines);
  // The real stamp changes with each build, so only its form can be checked. regex_match must
  // cover the whole string, and the single blank before [1-9] rejects a day that kept its padding.
  EXPECT_TRUE(std::regex_match(run.buildStamp,
                               std::regex("        Compiled on [A-Z][a-z][a-z] [1-9][0-9]? [0-9]{4},  "
                                          "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]         ")))
      << run.buildStamp;
}

struct OpeningCase {
  const char* settings;
  bool wiped;
};

// No message for the own line: the screen is only cleared, and the run ends without text.
TEST(ShowPath, NoMessageEndsAfterTheScreenClear) {
  // An empty settings file wipes just like ScrollMode=1, since that is the default.
  const OpeningCase cases[] = {{"ScrollMode=1\n", true}, {"", true}, {"ScrollMode=0\n", false}};
  for (const OpeningCase& openingCase : cases) {
    SCOPED_TRACE(openingCase.settings);
    FixtureBbs bbs;
    TestHost host;
    bbs.install(host, 4, 2);
    bbs.writeSettings(openingCase.settings);
    // Marks all 25 rows before the run, so that afterwards each row shows whether the clear
    // reached it.
    for (int16_t row = 1; row <= 25; ++row) {
      HostGotoXY(1, row);
      HostPrintf("%s", "before");
    }
    const uint32_t start = host.now();

    EXPECT_EQ(RunEntry(host, {"/L"}), TestHost::Outcome::Exited);

    EXPECT_EQ(MessageScreens().showCalls, 0);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(TrimRight(host.textRow(row)), "") << row;
    // The wipe stops at row 24 and leaves the last row alone, while the plain clear empties that
    // one as well.
    EXPECT_EQ(TrimRight(host.textRow(25)), openingCase.wiped ? "before" : "");
    // Measured on the host's own clock: the wipe takes exactly 860 units and the plain clear takes
    // none.
    EXPECT_EQ(host.now() - start, openingCase.wiped ? 860u : 0u);
    EXPECT_EQ(host.calls().back(), "HostExit()");
  }
}

// ---- the menu loop ----

TEST(LineChoice, ValidityWithHighestLineEight) {
  struct ValidityCase {
    int16_t choice;
    bool valid;
  };
  // 1 to 8 are real lines, and 998 and 999 are accepted above them as the numbers for leaving and
  // for all lines. Their neighbours 997 and 1000 are refused, and so are 0 and the negative
  // numbers down to the smallest int16_t.
  const ValidityCase cases[] = {{8, true},   {9, false}, {0, false},   {-1, false},   {998, true},
                                {999, true}, {1, true},  {997, false}, {1000, false}, {-32768, false}};
  for (const ValidityCase& validityCase : cases) {
    EXPECT_EQ(IsValidLineChoice(validityCase.choice, 8), validityCase.valid) << validityCase.choice;
  }
  EXPECT_FALSE(IsValidLineChoice(1, 0));
  EXPECT_TRUE(IsValidLineChoice(998, 0));
}

// The target line, the flag for all lines and the recipient are compared only when composeCalls is
// 1. In the other rows they are mere fillers.
struct EntryCase {
  const char* name;
  const char* keys;
  TestHost::Outcome outcome;
  int composeCalls;
  int16_t targetLine;
  bool allLines;
  const char* recipient;
  bool wrongEntryShown;
};

class EntryTest : public ::testing::TestWithParam<EntryCase> {};

// Highest line 8, the caller on line 2; line 8 is online, 999 has no record.
TEST_P(EntryTest, EntryAtThePrompt) {
  const EntryCase& entryCase = GetParam();
  FixtureBbs bbs;
  TestHost host;
  // Eight lines take rows 4 to 11 and the separator row 12, so the part below the list is measured
  // from row 13.
  bbs.install(host, 8, 2);
  bbs.writeSettings("ScrollMode=0\n");
  std::vector<OnlineEntry> entries(8);
  entries[1] = {"Caller Two", "Here"};
  entries[7] = {"Eighth Caller", "Salzburg"};
  bbs.writeOnline(entries);
  // The keys are queued before the run, because RunEntry goes on until the program ends or asks
  // for a key that is not there.
  host.addLocalKeys(entryCase.keys);

  EXPECT_EQ(RunEntry(host, {}), entryCase.outcome);

  EXPECT_EQ(MessageScreens().composeCalls, entryCase.composeCalls);
  if (entryCase.composeCalls == 1) {
    // The handed run is an optional that the next line dereferences, so the test has to stop here
    // if it is empty.
    ASSERT_TRUE(MessageScreens().handed);
    const MessageRun& run = *MessageScreens().handed;
    EXPECT_EQ(run.targetLine, entryCase.targetLine);
    EXPECT_EQ(run.allLines, entryCase.allLines);
    EXPECT_EQ(run.recipientName, entryCase.recipient);
  }
  // The prompt's row is 13, below the eight lines; the wrong-entry text stands three rows below it
  EXPECT_EQ(TrimRight(host.textRow(16)),
            entryCase.wrongEntryShown ? "Wrong Entry !! - Press Enter to continue" : "");
}

const EntryCase EntryCases[] = {
    {"HighestLine", "8\r", TestHost::Outcome::Returned, 1, 8, false, "Eighth Caller", false},
    {"LineWithLeadingZeros", "002\r", TestHost::Outcome::Returned, 1, 2, false, "Caller Two", false},
    {"LineNobodyOnline", "5\r", TestHost::Outcome::Returned, 1, 5, false, "Next User", false},
    {"AllLines", "999\r", TestHost::Outcome::Returned, 1, 999, true, "Next User", false},
    {"LeaveNumber", "998\r", TestHost::Outcome::Exited, 0, 0, false, "", false},
    {"EmptyEntryLeaves", "\r", TestHost::Outcome::Exited, 0, 0, false, "", false},
    // a wrong entry waits for one key, which the script never gives
    {"AboveHighestLine", "9\r", TestHost::Outcome::ScriptExhausted, 0, 0, false, "", true},
    {"LineZero", "0\r", TestHost::Outcome::ScriptExhausted, 0, 0, false, "", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, EntryTest, ::testing::ValuesIn(EntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& testInfo) {
                           return testInfo.param.name;
                         });

// The user level is given as a line of settings text, so an empty string stands for a file without
// that entry. The caller's level is a uint16_t and can go up to 65535.
struct AccessCase {
  const char* name;
  const char* userLevelSetting;
  uint16_t callerLevel;
  bool refused;
};

class AccessTest : public ::testing::TestWithParam<AccessCase> {};

// Four lines, so R is row 9: the refusal stands on rows 10 and 12 from column 27.
TEST_P(AccessTest, CallersBelowUserLevelSeeTheListThenTheRefusal) {
  const AccessCase& accessCase = GetParam();
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 4, 1, accessCase.callerLevel);
  bbs.writeSettings(std::string("ScrollMode=0\n") + accessCase.userLevelSetting);
  bbs.writeOnline({{"Anna Berger", "Wien"}});
  // One Enter ends both kinds of run. A refused caller uses it to answer the refusal, an admitted
  // one to make an empty entry that leaves. That is why the outcome is the same for every row and
  // the screen has to tell them apart.
  host.addLocalKeys("\r");

  EXPECT_EQ(RunEntry(host, {}), TestHost::Outcome::Exited);

  EXPECT_TRUE(MenuShown(host));
  // Checked for refused callers too: the list is drawn before the access check takes effect.
  EXPECT_EQ(host.textRow(4).substr(0, 19), "  01    Anna Berger");
  if (accessCase.refused) {
    EXPECT_EQ(TrimRight(host.textRow(10)), std::string(26, ' ') + "  ! Write Access denied !");
    EXPECT_EQ(TrimRight(host.textRow(12)), std::string(26, ' ') + "Press Enter to continue....");
    // The 26 blanks and the two that open the text put the first exclamation mark in column 29.
    EXPECT_EQ(host.screen().cell(29, 10).attribute, 0x0C);
    EXPECT_EQ(host.screen().cell(27, 12).attribute, 0x0F);
    // Column 79 of row 24, where the cursor is parked during the wait. The cast is needed because
    // char may be signed, and 0xDB would then compare as a negative number.
    EXPECT_EQ(static_cast<uint8_t>(host.textRow(24)[78]), 0xDB);
    EXPECT_EQ(TrimRight(host.textRow(13)), "");  // no instruction lines
    EXPECT_EQ(CountCalls(host, "HostWaitEnter()"), 1);
  } else {
    // The first 36 characters are the whole prompt, including the blank after the colon.
    EXPECT_EQ(host.textRow(10).substr(0, 36), "Please Enter Linenumber to write..: ");
    EXPECT_EQ(CountCalls(host, "HostWaitEnter()"), 0);
  }
  EXPECT_EQ(host.calls().back(), "HostExit()");
}

// The caller is refused only when below the setting, so equal levels pass. The setting is compared
// as an unsigned 16-bit value: -1 becomes 65535, which 65535 meets and 65534 does not. Read as
// signed, a caller level of 40000 would be -25536 and fail against 100.
const AccessCase AccessCases[] = {
    {"LevelEqualsUserLevel", "UserLevel=10\n", 10, false},
    {"OneBelowUserLevel", "UserLevel=10\n", 9, true},
    {"UserLevelZeroRefusesNobody", "UserLevel=0\n", 0, false},
    {"NoUserLevelRefusesNobody", "", 0, false},
    {"MinusOneAdmitsOnlyTopLevel", "UserLevel=-1\n", 65535, false},
    {"MinusOneRefusesTheRest", "UserLevel=-1\n", 65534, true},
    {"HighLevelComparedUnsigned", "UserLevel=100\n", 40000, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, AccessTest, ::testing::ValuesIn(AccessCases),
                         [](const ::testing::TestParamInfo<AccessCase>& testInfo) {
                           return testInfo.param.name;
                         });

TEST(AccessCheck, GermanRefusal) {
  FixtureBbs bbs;
  TestHost host;
  // The caller's level 3 is one below the setting of 4, just enough to bring up the refusal.
  bbs.install(host, 4, 1, 3);
  bbs.writeSettings("Language=2\nScrollMode=0\nUserLevel=4\n");
  host.addLocalKeys("\r");
  EXPECT_EQ(RunEntry(host, {}), TestHost::Outcome::Exited);
  // The rows are those of the English refusal, but this text has no blanks of its own in front, so
  // it starts in column 27 and not in column 29.
  EXPECT_EQ(TrimRight(host.textRow(10)), std::string(26, ' ') + "! Schreib Zugriff verweigert !");
  EXPECT_EQ(TrimRight(host.textRow(12)), std::string(26, ' ') + " Mit ENTER geht's weiter.....");
}

// ---- wrong entries ----

struct WrongEntryFixture {
  // Members are destroyed in reverse order, so the host goes before the directory it was installed
  // on, as with the locals in the other tests.
  FixtureBbs bbs;
  TestHost host;
  // With four lines the list ends on row 7 and the separator takes row 8. The lower part is
  // measured from row 9: prompt on row 10, wrong-entry text on row 12 and hint on row 14.
  explicit WrongEntryFixture(const char* settings) {
    bbs.install(host, 4, 1);
    bbs.writeSettings(settings);
    bbs.writeOnline({{"Anna Berger", "Wien"}, {"", ""}, {"Sysop Karl", "Hamburg"}});
  }
};

// Code 31 after a wrong entry: the information stands beside the wrong-entry text while
// the door waits for Enter (the script ends there).
TEST(WrongEntry, CodeThirtyOneShowsTheInformationBesideTheText) {
  WrongEntryFixture fixture("ScrollMode=0\n");
  fixture.host.addLocalKeys("9\r");
  // Queued on its own as a named key, since code 31 is no printable character. It answers the
  // wrong-entry text, not the prompt.
  fixture.host.addLocalKey(Key::CtrlUnderscore);

  // Running out of keys freezes the screen while the program waits, which is what lets the picture
  // below be taken before the menu is redrawn.
  EXPECT_EQ(RunEntry(fixture.host, {}), TestHost::Outcome::ScriptExhausted);

  // Both information texts start in column 42. On row 10 that is after the 36 characters of the
  // prompt, the echoed 9 and four blanks; on row 12 after the 40 characters of the wrong-entry
  // text and one blank.
  EXPECT_EQ(Text(fixture.host, 10, 12), Picture(R"(
Please Enter Linenumber to write..: 9    Veldrin V1.00 (C) 2026 The Veldrin Team

Wrong Entry !! - Press Enter to continue System is running under : <Plain DOS>
)"));
  EXPECT_EQ(fixture.host.screen().cell(1, 12).attribute, 0x0C);
  EXPECT_EQ(fixture.host.screen().cell(42, 10).attribute, 0x09);
  // Column 50 is where "V1.00" begins, eight columns after the name, and the colour changes there
  // from 0x09 to 0x0F.
  EXPECT_EQ(fixture.host.screen().cell(50, 10).attribute, 0x0F);
  EXPECT_EQ(fixture.host.screen().cell(42, 12).attribute, 0x0F);
  // "System is running under : " takes 26 columns from column 42, so column 68 holds the opening
  // bracket of the system's name.
  EXPECT_EQ(fixture.host.screen().cell(68, 12).attribute, 0x0C);
  EXPECT_EQ(static_cast<uint8_t>(fixture.host.textRow(24)[78]), 0xDB);
  EXPECT_EQ(fixture.host.calls().back(), "HostGotoXY(79,24)");  // parked, then waiting for Enter
}

TEST(WrongEntry, AfterTheInformationEnterRedrawsTheMenu) {
  WrongEntryFixture fixture("ScrollMode=0\n");
  fixture.host.addLocalKeys("9\r");
  fixture.host.addLocalKey(Key::CtrlUnderscore);
  // The first Enter ends the wait after the information, the second is an empty entry at the
  // redrawn prompt and leaves the program.
  fixture.host.addLocalKeys("\r\r");

  EXPECT_EQ(RunEntry(fixture.host, {}), TestHost::Outcome::Exited);

  EXPECT_EQ(fixture.host.screen().clearCount(), 3u);  // the opening clear and two menu passes
  EXPECT_EQ(CountCalls(fixture.host, "HostWaitEnter()"), 1);
  EXPECT_EQ(TrimRight(fixture.host.textRow(12)), "");
}

// Any other key redraws the menu at once; the wrong entries are not counted.
TEST(WrongEntry, OtherKeyRedrawsTheMenuAtOnce) {
  WrongEntryFixture fixture("ScrollMode=0\n");
  // 9 is refused and x dismisses the text, then 0 is refused and the Enter queued below dismisses
  // it. The third menu finds no more keys, so the run ends at an empty prompt.
  fixture.host.addLocalKeys("9\rx0\r");
  fixture.host.addLocalKey(Key::Enter);

  EXPECT_EQ(RunEntry(fixture.host, {}), TestHost::Outcome::ScriptExhausted);

  EXPECT_EQ(fixture.host.screen().clearCount(), 4u);  // the opening clear and three passes
  // Enter counts as any other key here. It is read as the answer to the wrong-entry text, and only
  // the information screen waits through HostWaitEnter.
  EXPECT_EQ(CountCalls(fixture.host, "HostWaitEnter()"), 0);
  EXPECT_EQ(TrimRight(fixture.host.textRow(12)), "");
  // Nothing follows the colon, so neither x nor an earlier entry was carried over into the new
  // prompt.
  EXPECT_EQ(TrimRight(fixture.host.textRow(10)), "Please Enter Linenumber to write..:");
  EXPECT_EQ(MessageScreens().composeCalls, 0);
}

// Prompt, wrong-entry text and hint are separate fields because the language is not tested in the
// same way for all of them, so one run can mix English and German.
struct LanguageCase {
  const char* settings;
  const char* prompt;     // language-1 test
  const char* wrongText;  // language-1 test
  const char* hint;       // language-2 test
};

// Language 3 is German under the language-1 test and English under the language-2 test.
TEST(WrongEntry, TextsByLanguage) {
  const char* englishHint = "  ENTER without entry or 998 - Leave Veldrin       999 - Message to ALL";
  const char* germanHint = "ENTER ohne Eingabe oder 998 - Programm verlassen       999 - Nachricht an ALLE";
  const LanguageCase cases[] = {
      {"Language=1\nScrollMode=0\n", "Please Enter Linenumber to write..: 0",
       "Wrong Entry !! - Press Enter to continue", englishHint},
      {"Language=2\nScrollMode=0\n", "An welche Line willst Du schreiben: 0",
       "Falsche Eingabe !! - ENTER fuer Weiter", germanHint},
      {"Language=3\nScrollMode=0\n", "An welche Line willst Du schreiben: 0",
       "Falsche Eingabe !! - ENTER fuer Weiter", englishHint},
  };
  for (const LanguageCase& languageCase : cases) {
    SCOPED_TRACE(languageCase.settings);
    WrongEntryFixture fixture(languageCase.settings);
    // A refused entry without a further key leaves prompt, wrong-entry text and hint on the screen
    // together, so one run checks all three. The 0 itself shows up as the echo after the prompt.
    fixture.host.addLocalKeys("0\r");
    EXPECT_EQ(RunEntry(fixture.host, {}), TestHost::Outcome::ScriptExhausted);
    EXPECT_EQ(TrimRight(fixture.host.textRow(10)), languageCase.prompt);
    EXPECT_EQ(TrimRight(fixture.host.textRow(12)), languageCase.wrongText);
    EXPECT_EQ(TrimRight(fixture.host.textRow(14)), languageCase.hint);
  }
}

}  // namespace

namespace {

// Whether the entry 999 leads on to writing depends on the caller's level and on two settings,
// which a row passes together as one piece of settings text.
struct AllLinesCase {
  const char* name;
  const char* settings;
  uint16_t callerLevel;
  bool composes;  // else the wrong-entry text
};

// The first row has no AllLinesLevel, so UserLevel applies and 10 is enough for 999. With 50 set,
// 50 passes and 49 does not, although 49 is well above the general level of 10. The value -1 is
// compared as 65535, which 65534 misses.
const AllLinesCase AllLinesCases[] = {
    {"DefaultIsUserLevel", "UserLevel=10\n", 10, true},
    {"AtAllLinesLevel", "UserLevel=10\nAllLinesLevel=50\n", 50, true},
    {"BelowAllLinesLevel", "UserLevel=10\nAllLinesLevel=50\n", 49, false},
    {"ComparedUnsigned", "AllLinesLevel=-1\n", 65534, false},
};

// 999 below AllLinesLevel is a wrong entry; a single line stays open to the same caller.
TEST(AllLinesLevel, OnlyCallersAtTheLevelWriteToAllLines) {
  for (const AllLinesCase& test : AllLinesCases) {
    SCOPED_TRACE(test.name);
    FixtureBbs bbs;
    TestHost host;
    bbs.install(host, 8, 2, test.callerLevel);
    bbs.writeSettings(std::string("ScrollMode=0\n") + test.settings);
    host.addLocalKeys("999\r");
    RunEntry(host, {});
    // The count has to start afresh for each run: the first two rows both expect 1, not 1 and then
    // 2.
    EXPECT_EQ(MessageScreens().composeCalls, test.composes ? 1 : 0);
    // Eight lines again, so the wrong-entry text stands on row 16.
    EXPECT_EQ(TrimRight(host.textRow(16)), test.composes ? "" : "Wrong Entry !! - Press Enter to continue");
    if (!test.composes) {
      // A second host brings an empty screen and a new key script. The settings file is still in
      // place from the first run, so only the entry differs, and a refusal here would mean that
      // the caller was shut out altogether.
      TestHost single;
      bbs.install(single, 8, 2, test.callerLevel);
      single.addLocalKeys("5\r");
      RunEntry(single, {});
      EXPECT_EQ(MessageScreens().composeCalls, 1);
    }
  }
}

}  // namespace
