// SPDX-License-Identifier: MIT
// Delivery by name: the recipient file beside a message, which caller's /L finds which
// message, and how sending, showing and removing keep message and recipient file together.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "message/compose_and_send.hpp"
#include "message/mailbox.hpp"
#include "message/message_delivery.hpp"
#include "message/receive_and_show.hpp"
#include "tests/message/message_screen_fixture.hpp"

namespace fs = std::filesystem;

namespace {

// A whole message file as it stands on disk: sender line, subject and body, parted by CR LF, with
// no break after the body. The finding tests only need the file to exist, the writing tests
// compare it byte for byte.
const char* const Message = "Carl Dorn on Line 03\r\nLunch?\r\nAt noon";

// ---- which message a caller reads ---------------------------------------------------------

// What stands on one line: a message, and the bytes of its recipient file if it has one.
struct LineFiles {
  // False together with recipientBytes lays down a recipient file alone, which must not count as a
  // message.
  bool message;
  const char* recipientBytes;  // nullptr: no recipient file
};

struct FindCase {
  const char* name;
  bool byName;
  // Keyed by line number; a line left out of the map gets no file at all.
  std::map<int, LineFiles> lines;
  int expected;  // the line whose message the caller on line 2, Anna Berg, reads; 0 none
};

const FindCase FindCases[] = {
    {"LineReadsTheOwnLinesMessage", false, {{2, {true, nullptr}}}, 2},
    {"LineIgnoresARecipientFileForAnother", false, {{2, {true, "Carl Dorn\r\n"}}}, 2},
    {"LineNeverLooksAtOtherLines", false, {{3, {true, "Anna Berg\r\n"}}}, 0},
    {"LineWithoutAnyMessage", false, {}, 0},
    {"NameWithoutRecipientFileIsAsByLine", true, {{2, {true, nullptr}}}, 2},
    {"NameForThisCallerInAnotherCaseAndWithBlanks", true, {{2, {true, "anna BERG  \r\n"}}}, 2},
    {"NameForAnotherCallerIsNotShown", true, {{2, {true, "Carl Dorn\r\n"}}}, 0},
    {"NameOfAnEmptyRecipientFileIsForAnyone", true, {{2, {true, "\r\n"}}}, 2},
    {"NameFoundOnTheLineTheCallerWasOn",
     true,
     {{2, {true, "Carl Dorn\r\n"}}, {3, {true, "Anna Berg\r\n"}}},
     3},
    {"NameOwnLineFirst", true, {{2, {true, nullptr}}, {3, {true, "Anna Berg\r\n"}}}, 2},
    {"NameOtherLinesMessageWithoutRecipientIsThatLines", true, {{3, {true, nullptr}}}, 0},
    {"NameOtherLinesMessageForAnother", true, {{4, {true, "Carl Dorn\r\n"}}}, 0},
    {"NameRecipientFileWithoutMessageIsNothing", true, {{3, {false, "Anna Berg\r\n"}}}, 0},
    {"NameAPrefixOfTheNameIsNotTheCaller", true, {{3, {true, "Anna\r\n"}}}, 0},
};

class FindMessage : public ::testing::TestWithParam<FindCase> {
 protected:
  // gtest builds the fixture anew for each case, so every case starts with its own ScratchSystem.
  ScratchSystem system;
};

TEST_P(FindMessage, TheCallersMessageIsFoundWhereItWaits) {
  const FindCase& test = GetParam();
  for (const auto& [line, files] : test.lines) {
    if (files.message) {
      ASSERT_TRUE(WriteBytes(*MessageFilePath(system.directory(), line), Message));
    }
    // No file and a file holding only a line break are separate cases, so the test is for nullptr
    // and not for empty text.
    if (files.recipientBytes != nullptr) {
      ASSERT_TRUE(WriteBytes(*RecipientFilePath(system.directory(), line), files.recipientBytes));
    }
  }
  const MessageReader reader{system.directory(), 2, 4, "Anna Berg", test.byName};
  EXPECT_EQ(FindMessageFor(reader), test.expected);
}

// The case name becomes part of the gtest name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FindMessage, ::testing::ValuesIn(FindCases),
                         [](const ::testing::TestParamInfo<FindCase>& param) { return param.param.name; });

// ---- writing ------------------------------------------------------------------------------

class DeliveryWrite : public ::testing::Test {
 protected:
  std::string messagePath(int line) { return *MessageFilePath(system.directory(), line); }
  std::string recipientPath(int line) { return *RecipientFilePath(system.directory(), line); }
  ScratchSystem system;
};

TEST_F(DeliveryWrite, ANamedMessageKeepsItsBytesAndGetsItsRecipientFileBeside) {
  ASSERT_EQ(WriteMessageToLine(system.directory(), 3, Message, std::string("Carl Dorn")), 0);
  EXPECT_EQ(ReadBytes(messagePath(3)), Message);
  EXPECT_EQ(ReadBytes(recipientPath(3)), "Carl Dorn\r\n");
  // Comparing the whole listing also shows that no temporary or lock file stays behind.
  EXPECT_EQ(system.messageDirectoryNames(), (std::vector<std::string>{"VELDRIN.3", "VELDRIN.3.TO"}));
}

TEST_F(DeliveryWrite, ANewerMessageReplacesOrRemovesTheEarlierRecipient) {
  ASSERT_EQ(WriteMessageToLine(system.directory(), 3, Message, std::string("Carl Dorn")), 0);
  ASSERT_EQ(WriteMessageToLine(system.directory(), 3, Message, std::string("Anna Berg")), 0);
  EXPECT_EQ(ReadBytes(recipientPath(3)), "Anna Berg\r\n");
  // Without a recipient argument the earlier recipient file has to go, or this message would still
  // count as addressed to Anna Berg.
  ASSERT_EQ(WriteMessageToLine(system.directory(), 3, "B on Line 01\r\nS\r\nb"), 0);
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.3"});
}

TEST_F(DeliveryWrite, AMessageToAllLinesIsForAnyone) {
  for (int line = 1; line <= 3; ++line)
    ASSERT_EQ(WriteMessageToLine(system.directory(), line, Message, std::string("Carl Dorn")), 0);
  // Each line still has Carl Dorn's recipient file here. One left in place would hide the message
  // to all from any other caller who reads by name.
  ASSERT_EQ(WriteMessageToAllLines(system.directory(), 3, "B on Line 01\r\nS (MESSAGE TO ALL)\r\nb"), 0);
  EXPECT_EQ(system.messageDirectoryNames(),
            (std::vector<std::string>{"VELDRIN.1", "VELDRIN.2", "VELDRIN.3"}));
}

TEST_F(DeliveryWrite, ARecipientFileThatCannotBeWrittenKeepsTheMessageOut) {
  ASSERT_EQ(WriteMessageToLine(system.directory(), 3, Message), 0);
  fs::create_directory(recipientPath(3));  // a directory cannot be renamed over
  // An entry inside keeps the directory from being removed as an empty one, so nothing can clear
  // the way for the recipient file.
  fs::create_directory(recipientPath(3) + "/x");
  EXPECT_EQ(WriteMessageToLine(system.directory(), 3, "B on Line 01\r\nS\r\nb", std::string("Anna Berg")),
            -1);
  EXPECT_EQ(ReadBytes(messagePath(3)), Message);
}

// ---- sending and showing ------------------------------------------------------------------

class DeliveryScreens : public MessageScreenTest {
 protected:
  DeliveryScreens() {
    host.data().lineNumber = 2;
    run.deliveryByName = true;
  }
  std::string recipientPath(int line) { return *RecipientFilePath(system.directory(), line); }
  // Queues the whole key script before the screen runs: the subject with Enter, the body, Escape
  // to leave the text and S to send. No Enter follows the body, so the stored message ends in
  // "text" without a line break.
  TestHost::Outcome send(int16_t line, const char* recipient, bool online) {
    run.targetLine = line;
    run.recipientName = recipient;
    run.recipientWholeName = recipient;
    run.recipientOnline = online;
    host.addLocalKeys("Hi\r");
    host.addLocalKeys("text");
    host.addLocalKey(Key::Escape);
    host.addLocalKeys("S");
    return host.run([this] { ComposeAndSend(run); });
  }
  TestHost::Outcome show() {
    host.addLocalKeys("\r");
    host.addLocalKey(Key::Escape);
    return host.run([this] { ShowWaitingMessage(run); });
  }
};

struct SendCase {
  const char* name;
  bool byName;
  const char* recipient;
  bool online;
  bool toMailbox;  // else the line's file
};

// The mailbox is used only when delivery is by name, the recipient is online and the name is
// surely complete. The long name has 35 characters and may have lost its end, so that message goes
// to the line's file, as do the other two exceptions.
const SendCase SendCases[] = {
    {"ByNameToACallerOnline", true, "Carl Dorn", true, true},
    {"ByNameToAnEmptyLine", true, "Next User", false, false},
    {"ByNameToANameThatMayBeCut", true, "Alexander Maximilian von Hohenzolle", true, false},
    {"ByLine", false, "Carl Dorn", true, false},
};

TEST_F(DeliveryScreens, SendingByNameGoesToTheMailboxOfSomeoneOnlineAndNowhereElse) {
  for (const SendCase& test : SendCases) {
    SCOPED_TRACE(test.name);
    fs::remove(pathOf(3));
    run.deliveryByName = test.byName;
    ASSERT_EQ(send(3, test.recipient, test.online), TestHost::Outcome::Returned);
    const std::string sent = "Anna Berg on Line 02\r\nHi\r\ntext";
    ClaimedMessage delivered;
    // Claiming is tried in the line cases too, where it must find nothing.
    EXPECT_EQ(delivered.claimOldest(system.directory(), test.recipient), test.toMailbox);
    if (test.toMailbox) {
      EXPECT_EQ(delivered.bytes(), sent);
      // Carl Dorn comes up again in the last case, which expects his mailbox to be empty.
      delivered.remove();
    }
    EXPECT_EQ(ReadBytes(pathOf(3)), test.toMailbox ? "" : sent);
    EXPECT_FALSE(fs::exists(recipientPath(3))) << "no recipient file is written any more";
  }
}

TEST_F(DeliveryScreens, AFullMailboxRefusesTheSendAndTheStatusRowSaysSo) {
  for (size_t i = 0; i < MailboxMessageLimit; ++i)
    ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "x"), Delivery::Delivered);
  EXPECT_EQ(send(3, "Carl Dorn", true), TestHost::Outcome::ScriptExhausted) << "waits for Enter";
  EXPECT_NE(host.textRow(21).find("ERROR: Message could not be saved !"), std::string::npos);
  EXPECT_FALSE(fs::exists(pathOf(3))) << "nor is it left on the line";
  // An unchanged count shows that the refused send was not added.
  EXPECT_EQ(CountMailbox(system.directory(), "Carl Dorn"), MailboxMessageLimit);
}

TEST_F(DeliveryScreens, AMessageOnTheCallersEarlierLineIsShownAndRemovedWithItsRecipient) {
  ASSERT_TRUE(WriteBytes(pathOf(2), Message));
  ASSERT_TRUE(WriteBytes(recipientPath(2), "Carl Dorn\r\n"));
  ASSERT_TRUE(WriteBytes(pathOf(3), "Carl Dorn on Line 03\r\nFor Anna\r\nHello"));
  ASSERT_TRUE(WriteBytes(recipientPath(3), "Anna Berg\r\n"));
  ASSERT_EQ(show(), TestHost::Outcome::Returned);
  // The 28 characters end in a blank after "Anna", so the subject's line break must not show up as
  // a glyph.
  EXPECT_EQ(host.textRow(5).substr(4, 28), "Subject..........: For Anna ");
  EXPECT_EQ(system.messageDirectoryNames(), (std::vector<std::string>{"VELDRIN.2", "VELDRIN.2.TO"}));
}

}  // namespace
