// SPDX-License-Identifier: MIT
#include "message/compose_and_send.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>

#include "tests/message/message_screen_fixture.hpp"

namespace fs = std::filesystem;

namespace {

// Runs ComposeAndSend on a scripted TestHost and checks the message files it leaves and the screen
// it draws. The outcome tells where a run stopped: Returned means it finished, ScriptExhausted
// that it still waited for a key, Exited that the door was ended from within. Tests with several
// runs make a new TestHost for each and copy host.data() into it, so keys and screen start afresh
// while run and the message directory are shared. The tests at the end cover answers, from
// ReplyTo's reading of a message to the saved reply.
const uint16_t Escape = Key::Escape;

class ComposeAndSendTest : public MessageScreenTest {
 protected:
  ComposeAndSendTest() { toLine(3, "Carl Dorn"); }

  void toLine(int16_t line, const char* recipient) {
    run.targetLine = line;
    run.allLines = false;
    run.recipientName = recipient;
  }
  // The 999 is no line to write to: with allLines set the files go to the lines from 1 to
  // highestLine, and the recipient row shows a fixed label instead of this name.
  void toAllLines() {
    run.targetLine = 999;
    run.allLines = true;
    run.recipientName = "Next User";
  }

  // Subject and text typed, then Esc and the menu keys.
  void script(const std::string& subject, const std::string& text, const std::string& menuKeys) {
    // The Enter belongs to the subject prompt. The text gets none of its own, so one that is
    // wanted in the message must be part of the argument.
    host.addLocalKeys(subject + "\r");
    host.addLocalKeys(text);
    host.addLocalKey(Escape);
    host.addLocalKeys(menuKeys);
  }
  TestHost::Outcome compose() {
    return host.run([this] { ComposeAndSend(run); });
  }
  int16_t statusRow() { return static_cast<int16_t>(host.data().user.screenLines - 3); }
};

// ---- what is written ----------------------------------------------------------------------

TEST_F(ComposeAndSendTest, SaveToOneLineWritesSenderSubjectAndTheWrappedText) {
  host.data().lineNumber = 2;
  // Long enough to wrap in the window. The file must still hold it as one row, because a wrap on
  // the screen is no line break; the typed Enter is.
  const std::string text = "This is a longer text that wraps over the end of the first row of the window";
  script("Greetings", text + "\rSecond line", "S");
  ASSERT_EQ(compose(), TestHost::Outcome::Returned);
  EXPECT_EQ(ReadBytes(pathOf(3)), "Anna Berg on Line 02\r\nGreetings\r\n" + text + "\r\nSecond line");
  // Exactly one name also shows that the save leaves no helper file behind in the message
  // directory.
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.3"});
}

TEST_F(ComposeAndSendTest, SaveToAllLinesWritesEveryLineTheSendersOwnIncluded) {
  host.data().config.highestLine = 8;
  host.data().lineNumber = 5;
  toAllLines();
  script("News", "Hello all", "S");
  ASSERT_EQ(compose(), TestHost::Outcome::Returned);
  const std::string expected = "Anna Berg on Line 05\r\nNews (MESSAGE TO ALL)\r\nHello all";
  for (int line = 1; line <= 8; ++line) EXPECT_EQ(ReadBytes(pathOf(line)), expected) << line;
  EXPECT_FALSE(fs::exists(pathOf(9)));
  EXPECT_FALSE(fs::exists(pathOf(999)));
}

struct EmptyCase {
  bool allLines;
  int16_t language;
  const char* expected;
};

TEST_F(ComposeAndSendTest, EmptySubjectAndEmptyBodyAreAccepted) {
  // The mark for a message to all is added even to an empty subject. Language 3 has no such text,
  // so its subject row stays empty.
  const EmptyCase cases[] = {
      {false, 1, "Anna Berg on Line 01\r\n\r\n"},
      {true, 1, "Anna Berg on Line 01\r\n (MESSAGE TO ALL)\r\n"},
      {true, 2, "Anna Berg on Line 01\r\n (NACHRICHT AN ALLE)\r\n"},
      {true, 3, "Anna Berg on Line 01\r\n\r\n"},
  };
  for (const EmptyCase& c : cases) {
    TestHost fresh;
    fresh.data() = host.data();
    run.language = c.language;
    if (c.allLines)
      toAllLines();
    else
      toLine(3, "Carl Dorn");
    fresh.addLocalKeys("\r");
    fresh.addLocalKey(Escape);
    fresh.addLocalKeys("S");
    ASSERT_EQ(fresh.run([this] { ComposeAndSend(run); }), TestHost::Outcome::Returned);
    EXPECT_EQ(ReadBytes(pathOf(3)), c.expected) << c.language << c.allLines;
  }
}

TEST_F(ComposeAndSendTest, AbortWritesNothingAndWipesTheScreen) {
  script("Subject", "text", "A");
  ASSERT_EQ(compose(), TestHost::Outcome::Returned);
  EXPECT_TRUE(system.messageDirectoryNames().empty());
  // A blank row comes back as a bare newline, so 24 newlines mean 24 wiped rows.
  EXPECT_EQ(rows(1, 24), std::string(24, '\n'));
}

TEST_F(ComposeAndSendTest, ListedWordIsReplacedWhileTyping) {
  // The list is read in pairs of rows, the word and then its replacement: teh becomes the, and bbs
  // becomes Bulletin Board. The comma typed after bbs is kept.
  WriteBytes(system.directory() + "VELDRIN.LST", "teh\r\nthe\r\nbbs\r\nBulletin Board\r\n");
  script("", "teh bbs, done", "S");
  ASSERT_EQ(compose(), TestHost::Outcome::Returned);
  EXPECT_EQ(ReadBytes(pathOf(3)), "Anna Berg on Line 01\r\n\r\nthe Bulletin Board, done");
}

TEST_F(ComposeAndSendTest, WithoutAListTheTextStaysAsTyped) {
  script("", "teh bbs, done", "S");
  ASSERT_EQ(compose(), TestHost::Outcome::Returned);
  EXPECT_EQ(ReadBytes(pathOf(3)), "Anna Berg on Line 01\r\n\r\nteh bbs, done");
}

// ---- the menu -----------------------------------------------------------------------------

TEST_F(ComposeAndSendTest, MenuAcceptsOnlyItsKeysAndEnterGoesOnWritingWhereItWas) {
  host.addLocalKeys("Menu\r");
  host.addLocalKeys("abc");
  host.addLocalKey(Key::Left);
  host.addLocalKey(Escape);
  host.addLocalKeys("xQ\r");  // x and Q are not menu keys; Enter goes back to writing
  host.addLocalKeys("X");     // typed at the cursor, which stood before the c
  host.addLocalKey(Escape);
  host.addLocalKeys("I\r");  // information page, Enter closes it
  // Closing a page leads back to the text and not to the menu, so Y is typed right after X. This
  // is also why Esc is sent again before the next menu key.
  host.addLocalKeys("Y");
  host.addLocalKey(Escape);
  host.addLocalKeys("h\r");  // help page (either case), Enter closes it
  host.addLocalKey(Escape);
  host.addLocalKeys("s");
  ASSERT_EQ(compose(), TestHost::Outcome::Returned);
  EXPECT_EQ(ReadBytes(pathOf(3)), "Anna Berg on Line 01\r\nMenu\r\nabXYc");
}

TEST_F(ComposeAndSendTest, EnterInTheMenuPrintsTheEscapeHintAgain) {
  // Enter leaves the menu unsaved. The run is then back in the text with no keys left, hence
  // ScriptExhausted.
  script("S", "text", "\r");
  EXPECT_EQ(compose(), TestHost::Outcome::ScriptExhausted);
  EXPECT_TRUE(statusRowShows(21, "Press <ESC> for menu options"));
}

struct LanguageCase {
  int16_t language;
  const char* prompt;
  const char* recipient;
  const char* hint;  // nullptr: the status row stays blank
};

TEST_F(ComposeAndSendTest, PromptLabelsAndHintFollowTheLanguage) {
  const LanguageCase cases[] = {
      {1, " Please enter Msg Subject: ", "To / Node........: Carl Dorn on Line 03",
       "   Press <ESC> for menu options"},
      {2, " Geben Sie ein Subject an: ", "Empfaenger.......: Carl Dorn auf Line 03",
       "   Druecke <ESC> fuer die Menue Optionen"},
      {3, " Geben Sie ein Subject an: ", "Empfaenger.......: Carl Dorn auf Line 03", nullptr},
  };
  for (const LanguageCase& c : cases) {
    run.language = c.language;
    // Two runs per language: this one has no keys and stops at the subject prompt, the second
    // enters a subject and stops in the text, where the labels and the hint are shown.
    TestHost fresh;
    fresh.data() = host.data();
    EXPECT_EQ(fresh.run([this] { ComposeAndSend(run); }), TestHost::Outcome::ScriptExhausted);
    EXPECT_EQ(fresh.textRow(12).substr(14, 27), c.prompt) << c.language;
    TestHost writing;
    writing.data() = host.data();
    writing.addLocalKeys("Sub\r");
    EXPECT_EQ(writing.run([this] { ComposeAndSend(run); }), TestHost::Outcome::ScriptExhausted);
    EXPECT_EQ(writing.textRow(4).substr(4, std::strlen(c.recipient)), c.recipient) << c.language;
    EXPECT_EQ(writing.textRow(5).substr(4, 22), "Subject..........: Sub");
    const std::string status = writing.textRow(21).substr(3, 73);
    // The hint is padded to the full 73 columns, so leftovers of another text on the status row
    // fail the test. Without a hint all 73 must be blank.
    EXPECT_EQ(status, std::string(c.hint ? c.hint : "").append(73 - (c.hint ? std::strlen(c.hint) : 0), ' '))
        << c.language;
  }
}

TEST_F(ComposeAndSendTest, AllLinesShowsMessageToAllInTheRecipientLine) {
  toAllLines();
  for (int16_t language : {1, 2}) {
    run.language = language;
    TestHost writing;
    writing.data() = host.data();
    writing.addLocalKeys("x\r");
    EXPECT_EQ(writing.run([this] { ComposeAndSend(run); }), TestHost::Outcome::ScriptExhausted);
    EXPECT_EQ(writing.textRow(4).substr(4, 37), language == 1 ? "To / Node........: Message to ALL    "
                                                              : "Empfaenger.......: Nachricht an ALLE ");
  }
}

// The help panel ends 5 rows above the status row; its frame runs one row lower.
TEST_F(ComposeAndSendTest, HelpPanelEndsFiveRowsAboveTheStatusRow) {
  for (int16_t lines : {24, 25}) {
    TestHost paging;
    paging.data() = host.data();
    paging.data().user.screenLines = lines;
    paging.addLocalKeys("S\r");
    paging.addLocalKey(Escape);
    // No key follows to close the page, so the panel is still on the screen when the run stops.
    paging.addLocalKeys("H");
    EXPECT_EQ(paging.run([this] { ComposeAndSend(run); }), TestHost::Outcome::ScriptExhausted);
    // With 24 lines the status row is 21, the last panel row 16 and the panel's lower frame 17,
    // while the status box spans rows 20 to 22. With 25 lines all of these are one lower.
    const int statusRow = lines - 3;
    const int lastPanelRow = statusRow - 5;
    EXPECT_EQ(paging.screen().cell(11, lastPanelRow + 1).character, 0xC0) << lines;  // └
    EXPECT_EQ(paging.screen().cell(11, lastPanelRow).character, 0xB3) << lines;      // │
    EXPECT_EQ(paging.screen().cell(2, statusRow - 1).character, 0xDA) << lines;      // status box ┌
    EXPECT_EQ(paging.screen().cell(2, statusRow + 1).character, 0xC0) << lines;      // status box └
  }
}

// ---- the pages ----------------------------------------------------------------------------

// Columns 7-73 of rows 8-18 (the message frame with its margins and the window inside it),
// characters and attributes, as one text.
std::string MessageFrameArea(const TestHost& host) {
  // Two bytes per cell, character then attribute, so a cell that kept its letter but changed its
  // colour also makes two areas differ.
  std::string area;
  for (int16_t row = 8; row <= 18; ++row) {
    for (int16_t column = 7; column <= 73; ++column) {
      const auto& cell = host.screen().cell(column, row);
      area += static_cast<char>(cell.character);
      area += static_cast<char>(cell.attribute);
    }
  }
  return area;
}

struct PageCase {
  const char* name;
  char page;          // menu key of the page
  // Wider than a char because cursor keys such as Key::Left are among the keys tried.
  uint16_t closeKey;  // any key closes it
};

// After a page closes, the message frame and the window are as they were before the menu,
// on every screen size, and the key that closed the page is not in the text.
TEST_F(ComposeAndSendTest, ClosedPageLeavesFrameAndWindowWholeAndItsKeyOutOfTheText) {
  const PageCase cases[] = {
      {"InformationByLetter", 'I', 'q'}, {"InformationByEnter", 'I', '\r'},   {"HelpByEnter", 'H', '\r'},
      {"HelpByBlank", 'H', ' '},         {"HelpByCursorKey", 'H', Key::Left}, {"HelpByEscape", 'H', Escape},
  };
  for (int16_t lines : {23, 24, 25}) {
    for (const PageCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(lines) + " lines");
      TestHost writing;
      writing.data() = host.data();
      writing.data().user.screenLines = lines;
      // The reference run types the same text and does not open the menu. It stops in the text, as
      // the paging run does after its page has closed, so the two frames can be compared cell by
      // cell.
      writing.addLocalKeys("S\rSome text");
      ASSERT_EQ(writing.run([this] { ComposeAndSend(run); }), TestHost::Outcome::ScriptExhausted);

      TestHost paging;
      paging.data() = writing.data();
      paging.addLocalKeys("S\rSome text");
      paging.addLocalKey(Escape);
      paging.addLocalKey(static_cast<uint16_t>(c.page));
      paging.addLocalKey(c.closeKey);
      ASSERT_EQ(paging.run([this] { ComposeAndSend(run); }), TestHost::Outcome::ScriptExhausted);
      EXPECT_EQ(MessageFrameArea(paging), MessageFrameArea(writing));
      // Back in the text, the hint must have replaced whatever the menu had put on the status row.
      EXPECT_NE(paging.textRow(lines - 3).find("Press <ESC> for menu options"), std::string::npos);
    }
  }
  // The screen cannot prove that the closing key is gone from the text itself, so this run saves:
  // the x must not turn up after abc.
  host.addLocalKeys("S\rabc");
  host.addLocalKey(Escape);
  host.addLocalKeys("Hx");  // x closes the help page
  host.addLocalKey(Escape);
  host.addLocalKeys("S");
  ASSERT_EQ(compose(), TestHost::Outcome::Returned);
  EXPECT_EQ(ReadBytes(pathOf(3)), "Anna Berg on Line 01\r\nS\r\nabc");
}

// The park mark never covers a frame: the status box keeps its corners on every screen size.
TEST_F(ComposeAndSendTest, ParkMarkStandsOutsideEveryFrame) {
  for (int16_t lines : {23, 24, 25}) {
    SCOPED_TRACE(lines);
    TestHost menu;
    menu.data() = host.data();
    menu.data().user.screenLines = lines;
    menu.addLocalKeys("S\r");
    menu.addLocalKey(Escape);
    ASSERT_EQ(menu.run([this] { ComposeAndSend(run); }), TestHost::Outcome::ScriptExhausted);
    const int16_t statusRow = static_cast<int16_t>(lines - 3);
    EXPECT_EQ(menu.screen().cell(79, statusRow - 1).character, 0xBF);  // ┐
    EXPECT_EQ(menu.screen().cell(79, statusRow + 1).character, 0xD9);  // ┘
    int marks = 0;
    // All 25 rows are searched even when the screen has 23 lines, so a mark drawn below the lines
    // in use would be counted as well.
    for (int16_t row = 1; row <= 25; ++row) {
      if (menu.screen().cell(79, row).character != 0xDB) continue;
      ++marks;
      // The row statusRow - 1 is the top of the status box, so the mark must stand above it: with
      // 24 lines in row 19 or higher up.
      EXPECT_LT(row, statusRow - 1);
      EXPECT_EQ(menu.screen().cell(79, row).attribute, 0x70);
    }
    EXPECT_EQ(marks, 1);
  }
}

// ---- carrier loss -------------------------------------------------------------------------

struct CarrierCase {
  const char* where;
  // Leaves the run waiting at the place named in where; the carrier is lost after that.
  std::string keysBeforeLoss;
};

// On a remote login a lost carrier ends the door wherever it waits, and nothing is written.
TEST_F(ComposeAndSendTest, LostCarrierOnARemoteLoginEndsTheRunWithoutWriting) {
  const CarrierCase cases[] = {
      {"subject prompt", "Sub"},       {"writing", "Sub\rtext typed"},
      {"menu", "Sub\rtext\x1b"},       {"information page", "Sub\rtext\x1bI"},
      {"help page", "Sub\rtext\x1bH"},
  };
  for (const CarrierCase& c : cases) {
    TestHost remote;
    remote.data() = host.data();
    remote.data().remoteIndicator = 1;
    remote.addLocalKeys(c.keysBeforeLoss);
    remote.setCarrier(false, 1000);
    // These come after the loss, at 2000 against 1000. From a page, for example, Enter would close
    // it, Esc open the menu and S save, so a run that missed the loss would leave a file.
    remote.addLocalKeys("\r\x1bS\r\x1bS", 2000);  // would save, if the run went on
    // Exited and not Returned: the run does not come back from ComposeAndSend as it does after a
    // save or an abort.
    EXPECT_EQ(remote.run([this] { ComposeAndSend(run); }), TestHost::Outcome::Exited) << c.where;
    EXPECT_TRUE(system.messageDirectoryNames().empty()) << c.where;
  }
}

// Esc and S in one packet, as a fast typist or a paste sends them: the S is the menu's key
// and the text is saved without it.
TEST_F(ComposeAndSendTest, EscapeAndAMenuKeyInOnePacketSave) {
  host.data().remoteIndicator = 1;
  host.addRemoteBytes("Sub\rHello");
  // Remote terminals also send cursor keys as sequences that begin with Esc, so an S arriving
  // right behind it must still count as a key of its own.
  host.addRemoteBytes("\x1bS", 500);
  ASSERT_EQ(compose(), TestHost::Outcome::Returned);
  EXPECT_EQ(ReadBytes(pathOf(3)), "Anna Berg on Line 01\r\nSub\r\nHello");
}

TEST_F(ComposeAndSendTest, LocalLoginNeverLooksAtTheCarrier) {
  host.setCarrier(false);
  script("Sub", "text", "S");
  ASSERT_EQ(compose(), TestHost::Outcome::Returned);
  EXPECT_EQ(ReadBytes(pathOf(3)), "Anna Berg on Line 01\r\nSub\r\ntext");
  // The call log holds results too. With the carrier off from the start, a look at it would be
  // logged with =0.
  for (const std::string& call : host.calls()) EXPECT_NE(call, "HostCarrierDetect()=0");
}

// ---- a failed save ------------------------------------------------------------------------

TEST_F(ComposeAndSendTest, MissingVeldrinDirectoryShowsTheErrorAndWaitsForEnter) {
  // The loop can use this one removal for both languages because a failed save does not make the
  // directory again, as the last check confirms.
  fs::remove_all(system.messageDirectory());
  for (int16_t language : {1, 2}) {
    run.language = language;
    TestHost failing;
    failing.data() = host.data();
    failing.addLocalKeys("Sub\rtext\x1bS");
    // There is no Enter after the S, so the run stops while the error is showing. The run below
    // adds that Enter and returns.
    EXPECT_EQ(failing.run([this] { ComposeAndSend(run); }), TestHost::Outcome::ScriptExhausted);
    EXPECT_EQ(failing.textRow(21).substr(3, 41), language == 1 ? "   ERROR: Message could not be saved !   "
                                                               : "   FEHLER: Nachricht nicht gespeichert ! ");
  }
  host.addLocalKeys("Sub\rtext\x1bS\r");
  EXPECT_EQ(compose(), TestHost::Outcome::Returned);
  EXPECT_FALSE(fs::exists(system.messageDirectory()));
}

TEST_F(ComposeAndSendTest, AllLinesReportsTheErrorWhenAnyLineFailed) {
  toAllLines();
  fs::create_directory(pathOf(2));  // line 2's file cannot be replaced
  host.addLocalKeys("Sub\rtext\x1bS");
  EXPECT_EQ(compose(), TestHost::Outcome::ScriptExhausted);
  EXPECT_TRUE(statusRowShows(21, "ERROR: Message could not be saved !"));
  EXPECT_EQ(ReadBytes(pathOf(4)), "Anna Berg on Line 01\r\nSub (MESSAGE TO ALL)\r\ntext");
}

// The caller sees the status row; the sysop gets one note naming the file and the cause.
TEST_F(ComposeAndSendTest, AFailedSaveIsOneNoteWithThePathAndTheSystemsReason) {
  // Ends in a slash because the note for all lines names the directory in that form.
  const std::string messages = system.messageDirectory() + "/";
  const struct {
    const char* what;
    std::function<void()> plant;
    bool allLines;
    std::vector<std::string> notes;
  } cases[] = {
      {"a save that works", [] {}, false, {}},
      {"no VELDRIN/",
       [&] { fs::remove_all(messages); },
       false,
       {"cannot save the message " + pathOf(3) + ": No such file or directory"}},
      {"a directory in line 2's place",
       [&] { fs::create_directories(pathOf(2)); },
       true,
       {"cannot save the message for every line in " + messages + ": Is a directory"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    testCase.plant();
    if (testCase.allLines) toAllLines();
    TestHost saving;
    saving.data() = host.data();
    // A failed save waits for Enter and a good one does not, so the Enter is scripted just where
    // notes are expected.
    saving.addLocalKeys(testCase.notes.empty() ? "Sub\rtext\x1bS" : "Sub\rtext\x1bS\r");
    EXPECT_EQ(saving.run([this] { ComposeAndSend(run); }), TestHost::Outcome::Returned);
    EXPECT_EQ(saving.sysopNotes(), testCase.notes);
    // Puts back the directory that the second case removed; where it still exists this changes
    // nothing.
    fs::create_directories(messages);
  }
}

TEST_F(ComposeAndSendTest, SuccessfulSaveShowsNoErrorAndDoesNotWait) {
  script("Sub", "text", "S");
  ASSERT_EQ(compose(), TestHost::Outcome::Returned);
  // Waiting for Enter would appear in the call log. The script holds no key for it either, so a
  // wait would also have spoiled the Returned above.
  for (const std::string& call : host.calls()) EXPECT_NE(call, "HostWaitEnter()");
}

// A write that fails part way (a file size limit) shows the error and keeps the message
// that waited before.
TEST_F(ComposeAndSendTest, WriteFailingPartWayShowsTheErrorAndKeepsTheEarlierMessage) {
  WriteBytes(pathOf(3), "earlier message");
  const std::string longText(8000, 'x');
  // A child process takes the limit and the signal setting with it when it ends, so later tests
  // can write files of normal size. Its result names the check that failed: 1 for the outcome, 2
  // for the status row.
  int result = RunInChild([&] {
    // By default this signal ends a process that writes past the limit. Ignored, it lets the write
    // fail with an error that the save can report.
    signal(SIGXFSZ, SIG_IGN);
    // Half of the 8000 characters would fit, so the write breaks off in the middle and not at the
    // start.
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    host.addLocalKeys("Sub\r" + longText + "\x1bS");
    if (compose() != TestHost::Outcome::ScriptExhausted) return 1;
    return statusRowShows(21, "ERROR: Message could not be saved !") ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(pathOf(3)), "earlier message");
  // The unfinished text must not remain under another name either.
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.3"});
}

}  // namespace

// ---- answers --------------------------------------------------------------------------------

namespace {

struct ReplyCase {
  const char* name;
  // Sender row, subject row and text; the first two still carry their newline.
  MessageParts message;
  // When false, ReplyTo must give nothing, and the fields below are not compared.
  bool answerable;
  const char* recipient;
  int16_t line;
  const char* subject;
  const char* text;
};

const ReplyCase ReplyCases[] = {
    {"Plain",
     {"Ann Walker on Line 01\n", "Lunch\n", "At noon?\nOr later"},
     true,
     "Ann Walker",
     1,
     "Re: Lunch",
     "> At noon?\n> Or later\n"},
    {"SubjectCutTo23",
     {"Bo on Line 123\n", "A subject of 23 letters\n", ""},
     true,
     "Bo",
     123,
     "Re: A subject of 23 let",
     "> \n"},
    {"NameHoldingTheWords",
     {"Ann on Line 5 on Line 07\n", "x\n", "y"},
     true,
     "Ann on Line 5",
     7,
     "Re: x",
     "> y\n"},
    {"LongRowsBrokenAfterABlank",
     {"Ann on Line 02\n", "s\n", "one two three four five six seven eight nine ten eleven twelve thirteen"},
     true,
     "Ann",
     2,
     "Re: s",
     "> one two three four five six seven eight nine ten eleven \n> twelve thirteen\n"},
    {"NoSenderLine", {"Ann Walker\n", "s\n", "b"}, false, "", 0, "", ""},
    {"LineZero", {"Ann on Line 00\n", "s\n", "b"}, false, "", 0, "", ""},
    {"LineNotANumber", {"Ann on Line 0x\n", "s\n", "b"}, false, "", 0, "", ""},
    {"NoName", {" on Line 03\n", "s\n", "b"}, false, "", 0, "", ""},
};

// Regression: the cursor went down one row per quoted row without the layout between the
// moves, so it stopped on the quote's second row and typing went into the quote.
TEST_F(ComposeAndSendTest, AnAnswerIsTypedOnTheRowAfterItsQuoteHoweverLong) {
  // Twelve rows are more than the 11 of the whole message frame, so the last round also covers a
  // quote that the window cannot show at once.
  for (int rows : {1, 3, 12}) {
    SCOPED_TRACE(rows);
    std::string quote;
    std::string saved;
    for (int row = 0; row < rows; ++row) {
      quote += "> row " + std::to_string(row) + "\n";
      saved += "> row " + std::to_string(row) + "\r\n";
    }
    // The reply brings its own subject, so no subject is asked for and the first key typed already
    // goes into the text.
    run.reply = ReplyStart{"Carl Dorn", 3, "Re: Lunch", quote};
    TestHost fresh;
    fresh.data() = host.data();
    fresh.addLocalKeys("ok");
    fresh.addLocalKey(Escape);
    fresh.addLocalKeys("S");
    ASSERT_EQ(fresh.run([this] { ComposeAndSend(run); }), TestHost::Outcome::Returned);
    EXPECT_EQ(ReadBytes(pathOf(3)), "Anna Berg on Line 01\r\nRe: Lunch\r\n" + saved + "ok");
    // Removed so that the next round cannot read the answer saved by this one.
    fs::remove(pathOf(3));
  }
}

TEST(Reply, AnAnswerGoesToTheSenderLineWithTheSubjectAndTheQuote) {
  for (const ReplyCase& test : ReplyCases) {
    SCOPED_TRACE(test.name);
    std::optional<ReplyStart> reply = ReplyTo(test.message);
    ASSERT_EQ(reply.has_value(), test.answerable);
    // Reached without a reply just for messages that must not have one, since the check above has
    // ended the test otherwise.
    if (!reply) continue;
    EXPECT_EQ(reply->recipientName, test.recipient);
    EXPECT_EQ(reply->line, test.line);
    EXPECT_EQ(reply->subject, test.subject);
    EXPECT_EQ(reply->text, test.text);
  }
}

}  // namespace
