// SPDX-License-Identifier: MIT
#include "message/receive_and_show.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "editor/window_memory.hpp"
#include "tests/message/message_screen_fixture.hpp"

namespace fs = std::filesystem;

namespace {

// Drives ShowWaitingMessage with scripted keys on a simulated host and checks what the screen
// shows, how the run ended and what is left at the message path. Tests plant a file, link or FIFO
// at pathOf(2), queue keys, run the reader and then compare. Keys have to be queued before the
// run, because it ends as ScriptExhausted when they run out, while Returned means the reader left
// by itself. Tests that run the reader more than once, or hook a key, build a separate host and
// copy host.data() into it, so that it reads the same line.
class ReceiveAndShowTest : public MessageScreenTest {
 protected:
  // The line number has to match pathOf(2), the path where the tests plant and look for the
  // message.
  ReceiveAndShowTest() { host.data().lineNumber = 2; }

  // The bytes go in unchanged, so a test decides on line breaks and control bytes itself: sender,
  // subject and body are parted by CR LF.
  void waiting(const std::string& bytes) { WriteBytes(pathOf(2), bytes); }
  TestHost::Outcome show() {
    return host.run([this] { ShowWaitingMessage(run); });
  }
  // The window's rows as the screen shows them, columns 10-70 of rows 9-17.
  std::string windowRows() const {
    std::string picture;
    for (int row = 9; row <= 17; ++row) {
      // Columns count from 1 and substr from 0, so index 9 is column 10, and 61 characters reach
      // column 70.
      std::string text = host.textRow(row).substr(9, 61);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // A blank row still adds its newline, so the picture holds nine of them, and an empty window
      // equals std::string(9, '\n').
      picture += text + "\n";
    }
    return picture;
  }
};

// A test host that runs a step when the window reads a given local key.
class HookedHost : public TestHost {
 public:
  std::function<void()> onKey;
  uint16_t hookKey = 0;
  int16_t localGetKey() override {
    int16_t key = TestHost::localGetKey();
    // The step runs after the key is taken from the script but before the window receives it, so
    // the file changes while the window is still open.
    if (key == hookKey && onKey) onKey();
    return key;
  }
};

// Sender, subject, then a body of two rows; the last row has no line break, so the end of the file
// has to end it.
const char* const Message = "Carl Dorn on Line 03\r\nLunch?\r\nAt noon\r\nin the hall";

TEST_F(ReceiveAndShowTest, EnterShowsSenderSubjectAndBodyAndEscapeDeletesTheFile) {
  waiting(Message);
  // Enter ends the announcement and opens the window; Escape then leaves the window, which is the
  // step that deletes the file.
  host.addLocalKeys("\r");
  host.addLocalKey(Key::Escape);
  ASSERT_EQ(show(), TestHost::Outcome::Returned);
  EXPECT_EQ(host.textRow(4).substr(4, 40), "From / Node......: Carl Dorn on Line 03 ");
  EXPECT_EQ(host.textRow(5).substr(4, 26), "Subject..........: Lunch? ");
  // Two body rows and seven empty ones make up the nine rows of the window.
  EXPECT_EQ(windowRows(), "At noon\nin the hall\n\n\n\n\n\n\n\n");
  EXPECT_FALSE(fs::exists(pathOf(2)));
}

// The header texts keep their line break: each is printed with it.
TEST_F(ReceiveAndShowTest, HeaderTextsArePrintedWithTheirLineBreak) {
  waiting(Message);
  // No key is queued, so the run stops at the announcement; the header has to be printed before
  // that wait.
  EXPECT_EQ(show(), TestHost::Outcome::ScriptExhausted);
  const std::vector<std::string>& calls = host.calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "HostPrintf(\"Carl Dorn on Line 03\\n\")"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "HostPrintf(\"Lunch?\\n\")"), calls.end());
}

// A sender or subject written elsewhere may hold bytes the screen acts on; they show as
// blanks and leave the screen's header where it is.
TEST_F(ReceiveAndShowTest, CarriageReturnsAndFormFeedsInTheHeaderShowAsBlanks) {
  // The lone carriage return does not end the subject, as only the CR LF after it does. Each such
  // byte turns into one blank, so "Lun\rch?" is printed as "Lun ch?".
  waiting("Carl\fDorn on Line 03\r\nLun\rch?\r\nbody");
  EXPECT_EQ(show(), TestHost::Outcome::ScriptExhausted);
  const std::vector<std::string>& calls = host.calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "HostPrintf(\"Carl Dorn on Line 03\\n\")"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "HostPrintf(\"Lun ch?\\n\")"), calls.end());
  // A form feed sent to the screen would have cleared it, so the sender still standing in row 4
  // shows that it was replaced before printing.
  EXPECT_EQ(host.textRow(4).substr(4, 40), "From / Node......: Carl Dorn on Line 03 ");
}

TEST_F(ReceiveAndShowTest, EmptyBodyShowsAnEmptyWindow) {
  // The file ends right after the subject's line break, which leaves a body of zero bytes. That
  // counts as a readable message: the window is empty and no error text appears.
  waiting("Carl Dorn on Line 03\r\nNothing more\r\n");
  host.addLocalKeys("\r");
  EXPECT_EQ(show(), TestHost::Outcome::ScriptExhausted);
  EXPECT_EQ(windowRows(), std::string(9, '\n'));
}

// A missing file is not treated as a broken one: the reader still announces, opens an empty window
// and returns on Escape, without the error text.
TEST_F(ReceiveAndShowTest, MissingFileLeavesTextsAndWindowEmpty) {
  host.addLocalKeys("\r");
  host.addLocalKey(Key::Escape);
  ASSERT_EQ(show(), TestHost::Outcome::Returned);
  EXPECT_EQ(host.textRow(4).substr(4, 30), "From / Node......:            ");
  EXPECT_EQ(windowRows(), std::string(9, '\n'));
  EXPECT_TRUE(system.messageDirectoryNames().empty());
}

// A body that cannot be loaded (no memory for it) shows the error text, in the reader's
// language, and the file is still deleted.
TEST_F(ReceiveAndShowTest, BodyThatCannotBeLoadedShowsTheErrorText) {
  // Language 3 is neither English nor German and gets the German text, the same choice
  // GermanUnlessEnglish makes.
  const std::pair<int16_t, const char*> cases[] = {{1, "ERROR: empty or broken Message !"},
                                                   {2, "FEHLER: Leere oder beschaedigte Nachricht !"},
                                                   {3, "FEHLER: Leere oder beschaedigte Nachricht !"}};
  for (const auto& [language, text] : cases) {
    // The file is written anew in each pass because the pass before deleted it.
    waiting("Carl Dorn on Line 03\r\nBig\r\n" + std::string(30000, 'b'));
    run.language = language;
    TestHost reading;
    reading.data() = host.data();
    reading.addLocalKeys("\r");
    reading.addLocalKey(Key::Escape);
    // Only requests above 20,000 bytes fail, so the body of 30,000 cannot be held while smaller
    // allocations of the window still succeed.
    SetWindowAllocationFailure([](size_t bytes) { return bytes > 20000; });
    TestHost::Outcome outcome = reading.run([this] { ShowWaitingMessage(run); });
    // The hook is reset before the ASSERT below, which leaves the test when it fails and would
    // otherwise carry the failing allocation into later tests.
    SetWindowAllocationFailure(nullptr);
    ASSERT_EQ(outcome, TestHost::Outcome::Returned);
    EXPECT_EQ(reading.textRow(9).substr(9, std::strlen(text)), text) << language;
    EXPECT_FALSE(fs::exists(pathOf(2)));
  }
}

// What another local user may plant at the message path, none of it a regular file: the
// reader shows its error text and nothing the thing points to, waits on nothing, and removes
// what it found once the caller has read the error; the planted target stays.
TEST_F(ReceiveAndShowTest, WhatIsNoRegularFileShowsTheErrorAndIsRemovedAfterReading) {
  const std::string secret = system.directory() + "private.cfg";
  // The bytes are laid out as sender, subject and body, so a reader that followed the link would
  // show them in the header and the window, and the checks below would fail.
  const std::string secretBytes = "password=swordfish\r\nsecond\r\nSECRET BODY";
  WriteBytes(secret, secretBytes);
  const std::pair<const char*, std::function<void(const std::string&)>> plants[] = {
      {"symlink to a private file", [&](const std::string& path) { fs::create_symlink(secret, path); }},
      {"dangling symlink", [&](const std::string& path) { fs::create_symlink(secret + ".gone", path); }},
      {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
  };
  for (const auto& [name, plant] : plants) {
    plant(pathOf(2));
    TestHost reading;
    reading.data() = host.data();
    reading.addLocalKeys("\r");
    reading.addLocalKey(Key::Escape);
    // Opening a FIFO for reading normally blocks until a writer comes. None ever does here, so
    // Returned also shows that the reader did not wait for one.
    ASSERT_EQ(reading.run([this] { ShowWaitingMessage(run); }), TestHost::Outcome::Returned) << name;
    EXPECT_EQ(reading.textRow(9).substr(9, 32), "ERROR: empty or broken Message !") << name;
    EXPECT_EQ(reading.textRow(4).substr(4, 30), "From / Node......:            ") << name;
    // symlink_status looks at the link itself; a plain exists(path) follows it and would report a
    // dangling link as gone while it is still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(pathOf(2)))) << name;
    EXPECT_EQ(ReadBytes(secret), secretBytes) << name;
  }
}

// The caller sees the error text; the sysop gets one note naming the file and the cause.
TEST_F(ReceiveAndShowTest, WhatCannotBeShownIsOneNoteWithThePathAndTheCause) {
  // The first cause is the system's text for ELOOP, which open gives for a symbolic link under
  // O_NOFOLLOW, so a single link that loops nowhere is reported this way too.
  const std::pair<const char*, std::function<void(const std::string&)>> plants[] = {
      {"Too many levels of symbolic links",
       [&](const std::string& path) { fs::create_symlink("elsewhere", path); }},
      {"not a plain file", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
  };
  for (const auto& [cause, plant] : plants) {
    plant(pathOf(2));
    TestHost reading;
    reading.data() = host.data();
    reading.addLocalKeys("\r");
    reading.addLocalKey(Key::Escape);
    ASSERT_EQ(reading.run([this] { ShowWaitingMessage(run); }), TestHost::Outcome::Returned) << cause;
    // The whole list is compared, so a second note for the same file would fail as well as a
    // missing one.
    EXPECT_EQ(reading.sysopNotes(), std::vector<std::string>{"cannot read the message " + pathOf(2) + ": " +
                                                             cause + "; the caller is shown it as broken"});
    // This clears the path for the next plant; when the reader has already removed it, remove just
    // returns false.
    fs::remove(pathOf(2));
  }
}

// The removal is of what was found: a real message that took its place while the error was
// shown waits for the next reader.
TEST_F(ReceiveAndShowTest, AMessageReplacingAnUnreadableFileWhileShownStays) {
  fs::create_symlink(system.directory() + "nowhere", pathOf(2));
  HookedHost reading;
  reading.data() = host.data();
  reading.hookKey = 'n';
  reading.onKey = [&] { ASSERT_EQ(WriteMessageFile(pathOf(2), Message), 0); };
  // Enter opens the window with the error text, 'n' makes the hook put a real message in place of
  // the link, and Escape then leaves.
  reading.addLocalKeys("\rn");
  reading.addLocalKey(Key::Escape);
  ASSERT_EQ(reading.run([this] { ShowWaitingMessage(run); }), TestHost::Outcome::Returned);
  EXPECT_EQ(ReadBytes(pathOf(2)), Message);
}

TEST_F(ReceiveAndShowTest, AnnouncementWaitsForEnterOrCtrlGOnly) {
  for (const char* keys : {"\r", "\x07"}) {
    waiting(Message);
    TestHost reading;
    reading.data() = host.data();
    // The first three keys must be ignored; only the last one, Enter or Ctrl-G, may change the
    // status row to the Escape text.
    reading.addLocalKeys(std::string("xq ") + keys);
    EXPECT_EQ(reading.run([this] { ShowWaitingMessage(run); }), TestHost::Outcome::ScriptExhausted);
    EXPECT_EQ(reading.textRow(21).substr(3, 30), "   Press <ESC> to leave...    ");
  }
  waiting(Message);
  // With only ignored keys the announcement is still up when the script ends, and the file has not
  // been touched.
  host.addLocalKeys("xq ");
  EXPECT_EQ(show(), TestHost::Outcome::ScriptExhausted);
  EXPECT_EQ(host.textRow(21).substr(3, 45), " Oh, here is a Online Message for you !!     ");
  EXPECT_TRUE(fs::exists(pathOf(2)));
}

TEST_F(ReceiveAndShowTest, StatusTextsFollowTheReadersLanguageAndTheSenderLineStaysEnglish) {
  waiting("Carl Dorn on Line 03\r\nNews (MESSAGE TO ALL)\r\nHallo");
  run.language = 2;
  host.addLocalKeys("\r");
  EXPECT_EQ(show(), TestHost::Outcome::ScriptExhausted);
  EXPECT_EQ(host.textRow(21).substr(3, 33), "   Mit <ESC> geht's weiter...    ");
  EXPECT_EQ(host.textRow(4).substr(4, 39), "From / Node......: Carl Dorn on Line 03");
  EXPECT_EQ(host.textRow(5).substr(4, 40), "Subject..........: News (MESSAGE TO ALL)");
}

// A reader whose carrier is lost does not delete: the message waits for the next /L.
TEST_F(ReceiveAndShowTest, LostCarrierWhileAnnouncingOrReadingKeepsTheMessage) {
  // The carrier is lost at three stages: during the announcement, in the window just opened, and
  // after some keys typed there.
  for (const char* keys : {"", "\r", "\rabc"}) {
    waiting(Message);
    TestHost remote;
    remote.data() = host.data();
    remote.data().remoteIndicator = 1;
    remote.addLocalKeys(keys);
    remote.setCarrier(false, 1000);
    // A reader that carried on after the loss would take these keys as Enter and Escape and delete
    // the file.
    remote.addLocalKeys("\r\x1b", 2000);
    EXPECT_EQ(remote.run([this] { ShowWaitingMessage(run); }), TestHost::Outcome::Exited) << keys;
    EXPECT_EQ(ReadBytes(pathOf(2)), Message) << keys;
  }
}

TEST_F(ReceiveAndShowTest, MessageArrivingWhileReadingWaitsForTheNextShow) {
  waiting(Message);
  const std::string newer = "Dora Eck on Line 04\r\nLater\r\nSee you";
  HookedHost reading;
  reading.data() = host.data();
  reading.hookKey = 'n';
  reading.onKey = [&] { ASSERT_EQ(WriteMessageFile(pathOf(2), newer), 0); };
  reading.addLocalKeys("\rn");
  reading.addLocalKey(Key::Escape);
  ASSERT_EQ(reading.run([this] { ShowWaitingMessage(run); }), TestHost::Outcome::Returned);
  // The screen keeps the message it loaded at the start, and Escape deletes only that one, so the
  // newer file is left for the next run.
  EXPECT_EQ(reading.textRow(5).substr(4, 26), "Subject..........: Lunch? ");
  EXPECT_EQ(ReadBytes(pathOf(2)), newer);

  TestHost next;
  next.data() = host.data();
  next.addLocalKeys("\r");
  next.addLocalKey(Key::Escape);
  ASSERT_EQ(next.run([this] { ShowWaitingMessage(run); }), TestHost::Outcome::Returned);
  EXPECT_EQ(next.textRow(4).substr(4, 40), "From / Node......: Dora Eck on Line 04  ");
  EXPECT_EQ(next.textRow(9).substr(9, 8), "See you ");
  EXPECT_TRUE(system.messageDirectoryNames().empty());
}

TEST_F(ReceiveAndShowTest, LocalReaderIgnoresTheCarrier) {
  waiting(Message);
  // The remote indicator is not set here, unlike in the lost carrier test, so the missing carrier
  // must not end the run.
  host.setCarrier(false);
  host.addLocalKeys("\r");
  host.addLocalKey(Key::Escape);
  ASSERT_EQ(show(), TestHost::Outcome::Returned);
  EXPECT_FALSE(fs::exists(pathOf(2)));
}

TEST_F(ReceiveAndShowTest, ReadingChangesNothingInTheFile) {
  waiting(Message);
  // Typed keys may reach the window, but nothing is written back, and without an Escape the file
  // also stays.
  host.addLocalKeys("\rtyped into the window");
  EXPECT_EQ(show(), TestHost::Outcome::ScriptExhausted);
  EXPECT_EQ(ReadBytes(pathOf(2)), Message);
}

}  // namespace
