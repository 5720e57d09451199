// SPDX-License-Identifier: MIT
#include "host/bbs/delivery_notice.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "message/mailbox.hpp"
#include "message/message_format.hpp"
#include "tests/host/scratch_directory.hpp"
#include "tests/host/sent_messages.hpp"

namespace {

TEST(DeliveryNotice, LinesToTellAreTheCallersTheMessagesAreFor) {
  // The list: Ann on line 1 (the sender), Carl on 3, Dora on 4.
  const std::vector<std::string> listed{"Ann Walker", "", "Carl Dorn", "Dora Fenn"};
  const struct {
    const char* what;
    std::vector<PlacedMessage> placed;
    std::vector<int> told;
  } cases[] = {
      {"by line", {{3, ""}}, {3}},
      {"by line, nobody on it", {{2, ""}}, {}},
      {"by line, beyond the list", {{9, ""}}, {}},
      {"by name, on another line now", {{2, "CARL DORN"}}, {3}},
      {"by name, nobody of that name", {{3, "Boris Keller"}}, {}},
      {"to all lines: each caller once, not the sender", {{1, ""}, {2, ""}, {3, ""}, {4, ""}}, {3, 4}},
      {"twice to one caller", {{3, ""}, {4, "carl dorn"}}, {3}},
      {"by name to the sender", {{2, "Ann Walker"}}, {}},
  };
  for (const auto& [what, placed, told] : cases) EXPECT_EQ(LinesToTell(placed, listed, 1), told) << what;
}

TEST(DeliveryNotice, TheNoticeNamesTheSenderAndTheReaderEntryInTheDoorsLanguage) {
  const struct {
    int language;
    std::string sender;
    std::string entry;
    std::string text;
  } cases[] = {
      {1, "Ann Walker", "Veldrin Inbox",
       "Veldrin: Ann Walker sent you a message - read it with Veldrin Inbox."},
      {0, "Ann Walker", "Veldrin Inbox",
       "Veldrin: Ann Walker sent you a message - read it with Veldrin Inbox."},
      {2, "J\x81rgen", "Posteingang",
       "Veldrin: J\x81rgen hat dir eine Nachricht geschickt - lies sie mit Posteingang."},
      // Neither a colour code nor a control character gets through.
      {1, "Ann |15\x1b[2JWalker", "Inbox|07\r\n",
       "Veldrin: Ann !15[2JWalker sent you a message - read it with Inbox!07."},
  };
  for (const auto& [language, sender, entry, text] : cases)
    EXPECT_EQ(DeliveryNoticeText(language, sender, entry), text) << sender;
}

// ---- which messages a run placed ----------------------------------------------------------

class PlacedMessages : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    ASSERT_EQ(mkdir((directory + "VELDRIN").c_str(), 0755), 0);
  }
  // A message as the door places it: a new file renamed over the line's.
  void Place(int line, const std::string& sender, int16_t senderLine, const std::string& recipient = "") {
    const std::string path = directory + "VELDRIN/VELDRIN." + std::to_string(line);
    if (!recipient.empty())
      Write("VELDRIN/VELDRIN." + std::to_string(line) + ".TO", RecipientFileBytes(recipient));
    Write("new", MessageFileBytes(sender, senderLine, "Lunch?", "At noon."));
    ASSERT_EQ(std::rename((directory + "new").c_str(), path.c_str()), 0);
  }
};

TEST_F(PlacedMessages, OnlyTheMessagesTheSenderPlacedSinceAreTaken) {
  Place(2, "Ann Walker", 1);  // before the run: an earlier message of the same sender
  Place(4, "Boris Keller", 5);
  const MessageFiles before = LookAtMessageFiles(directory, 8);
  Place(3, "Ann Walker", 1);
  Place(5, "Ann Walker", 1, "Carl Dorn");
  Place(4, "Ann Walker", 2);  // another line's Ann
  Place(6, "Boris Keller", 5);
  Place(2, "Ann Walker", 1);                            // again, over the earlier one
  Write("VELDRIN/VELDRIN.7", "Ann Walker on Line 01");  // no sender line ending: no message of hers
  EXPECT_EQ(MessagesPlacedSince(before, "Ann Walker", 1, {}),
            (std::vector<PlacedMessage>{{2, ""}, {3, ""}, {5, "Carl Dorn"}}));
  EXPECT_TRUE(MessagesPlacedSince(LookAtMessageFiles(directory, 8), "Ann Walker", 1, {}).empty())
      << "nothing placed since";
}

TEST_F(PlacedMessages, MessagesInTheMailboxesOfListedCallersAreTakenByTheNameListed) {
  SendMessages(directory, {{0, "Carl Dorn"}}, "Ann Walker", 1);  // before the run
  const MessageFiles before = LookAtMessageFiles(directory, 8);
  SendMessages(directory, {{3, ""}, {0, "carl dorn"}, {0, "Carl Dorn"}}, "Ann Walker", 1);
  SendMessages(directory, {{0, "Dora Fenn"}}, "Boris Keller", 5);
  SendMessages(directory, {{0, "Dora Fenn"}}, "Ann Walker", 2);  // another line's Ann
  SendMessages(directory, {{0, "Eve Marsh"}}, "Ann Walker", 1);  // to someone not listed (any more)
  SendMessages(directory, {{0, "Gil Moor"}}, "Ann Walker", 1);
  ClaimedMessage read;
  ASSERT_TRUE(read.claimOldest(directory, "Gil Moor"));
  read.remove();  // read already
  // Carl on lines 3 and 6: his mailbox is looked at once.
  const std::vector<std::string> listed{"Ann Walker", "",          "CARL DORN", "Dora Fenn",
                                        "",           "Carl Dorn", "Gil Moor"};
  EXPECT_EQ(MessagesPlacedSince(before, "Ann Walker", 1, listed),
            (std::vector<PlacedMessage>{{3, ""}, {0, "CARL DORN"}, {0, "CARL DORN"}}));
  EXPECT_EQ(LinesToTell(MessagesPlacedSince(before, "Ann Walker", 1, listed), listed, 1),
            (std::vector<int>{3, 6}));
}

}  // namespace
